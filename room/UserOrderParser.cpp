/*
 * Keeps two maps from order number to name, one for member orders and one for master orders, each
 * seeded with default names when constructed. The Set calls replace a whole map from packed
 * 33-byte items through Fill. The Get calls either read one name back by number or copy a map out
 * into packed items through Export, so exported items come out in ascending order number.
 */
#include "room/UserOrderParser.h"

#include <algorithm>
#include <cstring>

namespace zenvo {

CUserOrderParser::CUserOrderParser()
    : m_member{{1, u"蓝钻会员"}, {2, u"黄钻会员"}, {3, u"红钻会员"}, {4, u"VIP会员"}},
      m_master{{1, u"游戏管理员"}, {2, u"中级管理员"}, {3, u"高级管理员"}} {}

// Hands out the parser under either interface it implements; any other guid or version gets null.
void* CUserOrderParser::QueryInterface(const Guid& guid, std::uint32_t version) {
  if (QueryMatches<IUserOrderParser>(guid, version)) return static_cast<IUserOrderParser*>(this);
  if (QueryMatches<IUnknownEx>(guid, version)) return static_cast<IUnknownEx*>(this);
  return nullptr;
}

std::uint16_t CUserOrderParser::Fill(OrderMap& map, const tagOrderItem* items, std::uint16_t count) {
  map.clear();
  // With a null `items` the loop never runs, so the map stays empty.
  for (std::uint16_t i = 0; items && i < count; ++i) {
    char16_t name[16];  // copied out: the name sits at an odd offset of the packed item
    std::memcpy(name, items[i].szOrderName, sizeof name);
    std::size_t n = 0;
    while (n < 16 && name[n] != 0) ++n;  // terminated inside the width, or cut there
    // A repeated order number keeps the name of its last item, since each assignment overwrites
    // the one before.
    map[items[i].cbOrder] = std::u16string(name, n);
  }
  return count;
}

std::uint8_t CUserOrderParser::Export(const OrderMap& map, tagOrderItem* items, std::uint16_t capacity) {
  std::uint8_t written = 0;
  for (const auto& [order, name] : map) {
    // Stops at the caller's capacity and at 255 items, the most the byte-sized result can count; a
    // null buffer gets nothing written.
    if (!items || written >= capacity || written == 0xFF) break;
    tagOrderItem& item = items[written++];
    // Zeroing first keeps the name terminated: a name of 20 characters copies only its first 15,
    // so the 16th slot stays 0.
    std::memset(&item, 0, sizeof item);
    item.cbOrder = order;
    std::memcpy(item.szOrderName, name.data(), std::min<std::size_t>(name.size(), 15) * sizeof(char16_t));
  }
  return written;
}

std::uint16_t CUserOrderParser::SetMemberOrders(const tagOrderItem* items, std::uint16_t count) {
  return Fill(m_member, items, count);
}
std::uint16_t CUserOrderParser::SetMasterOrders(const tagOrderItem* items, std::uint16_t count) {
  return Fill(m_master, items, count);
}

std::u16string CUserOrderParser::GetMemberOrderName(std::uint8_t order) const {
  auto it = m_member.find(order);
  return it == m_member.end() ? std::u16string() : it->second;
}
std::u16string CUserOrderParser::GetMasterOrderName(std::uint8_t order) const {
  auto it = m_master.find(order);
  return it == m_master.end() ? std::u16string() : it->second;
}

std::uint8_t CUserOrderParser::GetMemberOrders(tagOrderItem* items, std::uint16_t capacity) const {
  return Export(m_member, items, capacity);
}
std::uint8_t CUserOrderParser::GetMasterOrders(tagOrderItem* items, std::uint16_t capacity) const {
  return Export(m_master, items, capacity);
}

}  // namespace zenvo
