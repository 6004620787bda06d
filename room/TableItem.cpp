/*
 * Keeps one table's seats: a chair count capped at kMaxTableChairs and one user pointer per chair,
 * where null marks a free chair; out-of-range chairs read as empty and refuse writes.
 */
#include "room/TableItem.h"

#include <algorithm>

namespace zenvo {

// Counts null chairs; firstFree gets the lowest free index, e.g. chairs {A, null, null} return 2
// with firstFree 1, while a full table leaves kInvalidChair.
std::uint16_t CTableItem::CountFreeChairs(std::uint16_t& firstFree) const {
  firstFree = kInvalidChair;
  std::uint16_t count = 0;
  for (std::uint16_t chair = 0; chair < m_chairCount; ++chair) {
    if (m_chairs[chair] != nullptr) continue;
    if (count == 0) firstFree = chair;
    ++count;
  }
  return count;
}

void CTableItem::InitTable(std::uint16_t tableId, std::uint16_t chairCount) {
  m_tableId = tableId;
  m_chairCount = std::min(chairCount, kMaxTableChairs);
}

IClientUserItem* CTableItem::GetChairUser(std::uint16_t chair) const {
  return chair < m_chairCount ? m_chairs[chair] : nullptr;
}

bool CTableItem::SetChairUser(std::uint16_t chair, IClientUserItem* user) {
  if (chair >= m_chairCount) return false;
  m_chairs[chair] = user;
  return true;
}

}  // namespace zenvo
