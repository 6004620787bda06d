/*
 * Implements one room user around a single fixed-layout record. Most getters read record fields
 * directly. Nickname, group name and signature are converted from fixed arrays by PackedText,
 * using the byte size of each field. The four rates are each the matching count as a share of all
 * games. The constructor runs Reset, and Reset is the only place that puts the item into its
 * starting state.
 */
#include "room/ClientUserItem.h"

#include <cstring>

namespace zenvo {

// The member initializers zero the record, but Reset also sets the table and chair to their
// invalid markers.
CClientUserItem::CClientUserItem() {
  Reset();
}

void* CClientUserItem::QueryInterface(const Guid& guid, std::uint32_t version) {
  // Asking for this item's own interface or for IUnknownEx returns this object; any other guid or
  // version returns nullptr.
  if (QueryMatches<IClientUserItem>(guid, version)) return static_cast<IClientUserItem*>(this);
  if (QueryMatches<IUnknownEx>(guid, version)) return static_cast<IUnknownEx*>(this);
  return nullptr;
}

void CClientUserItem::Reset() {
  // The record is zeroed first and the table and chair are set afterwards, because the memset
  // would wipe them.
  std::memset(&m_record, 0, sizeof m_record);
  m_record.wTableID = kInvalidTable;
  m_record.wChairID = kInvalidChair;
  m_customFace.fill(0);
  m_extra.fill(0);
  m_relation = kRelationNone;
  std::memset(m_noteText, 0, sizeof m_noteText);
  m_matchMarker = 0;
  m_scoreSnapshot = 0;
}

std::uint32_t CClientUserItem::GetListWeight() const {
  // Example: a friend with member order 2 and master order 1 weighs 1000 + 200 + 10000 = 11200.
  const std::uint32_t friendWeight = m_relation == kRelationFriend ? 1000u : 0u;
  return friendWeight + m_record.cbMemberOrder * 100u + m_record.cbMasterOrder * 10000u;
}

std::u16string CClientUserItem::GetNickName() const {
  return PackedText<sizeof m_record.szNickName>(m_record.szNickName);
}
std::u16string CClientUserItem::GetGroupName() const {
  return PackedText<sizeof m_record.szGroupName>(m_record.szGroupName);
}
std::u16string CClientUserItem::GetSignature() const {
  return PackedText<sizeof m_record.szUnderWrite>(m_record.szUnderWrite);
}

std::uint32_t CClientUserItem::GetTotalCount() const {
  return m_record.dwWinCount + m_record.dwLostCount + m_record.dwDrawCount + m_record.dwFleeCount;
}

float CClientUserItem::Rate(std::uint32_t count) const {
  // Summed wide, so that counts near the 32-bit limit still give a share between 0 and 100.
  const std::uint64_t total =
      std::uint64_t{m_record.dwWinCount} + m_record.dwLostCount + m_record.dwDrawCount + m_record.dwFleeCount;
  // Example: 3 wins out of 12 games give 3 × 100 / 12 = 25.0.
  if (total == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(count) * 100.0 / static_cast<double>(total));
}

float CClientUserItem::GetWinRate() const {
  return Rate(m_record.dwWinCount);
}
float CClientUserItem::GetLostRate() const {
  return Rate(m_record.dwLostCount);
}
float CClientUserItem::GetDrawRate() const {
  return Rate(m_record.dwDrawCount);
}
float CClientUserItem::GetFleeRate() const {
  return Rate(m_record.dwFleeCount);
}

std::u16string CClientUserItem::GetNoteText() const {
  return std::u16string(FixedText(m_noteText));
}

void CClientUserItem::SetNoteText(const char16_t* text) {
  if (text == nullptr) return;
  // Never read further than the note can hold: the text may come from a fixed field.
  std::size_t length = 0;
  while (length < std::size(m_noteText) - 1 && text[length] != u'\0') ++length;
  SetFixedText(m_noteText, std::u16string_view(text, length));
}

}  // namespace zenvo
