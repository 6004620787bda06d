// Names of member orders (paid membership grades) and master orders (manager grades).
// The hall creates one parser at start through CUserOrderParserHelper.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "transport/UnknownEx.h"

namespace zenvo {

#pragma pack(push, 1)
// One order and its name, as orders are imported and exported.
struct tagOrderItem {
  std::uint8_t cbOrder;
  char16_t szOrderName[16];
};
#pragma pack(pop)
static_assert(sizeof(tagOrderItem) == 33);

class IUserOrderParser : public IUnknownEx {
 public:
  static constexpr Guid kGuid{0xEFF89495, 0xE9DA, 0x4EA3, {0x83, 0x64, 0xAA, 0xB2, 0xAF, 0x7F, 0x03, 0xCE}};
  static constexpr std::uint32_t kVersion = kInterfaceVersion;

  virtual std::uint16_t GetMemberOrderCount() const = 0;
  virtual std::uint16_t GetMasterOrderCount() const = 0;
  // Empty the map and fill it from the items; returns the count.
  virtual std::uint16_t SetMemberOrders(const tagOrderItem* items, std::uint16_t count) = 0;
  virtual std::uint16_t SetMasterOrders(const tagOrderItem* items, std::uint16_t count) = 0;
  // The name, or an empty text for an unknown order.
  virtual std::u16string GetMemberOrderName(std::uint8_t order) const = 0;
  virtual std::u16string GetMasterOrderName(std::uint8_t order) const = 0;
  // Writes at most `capacity` items (names cut to 15 characters); returns the number written.
  virtual std::uint8_t GetMemberOrders(tagOrderItem* items, std::uint16_t capacity) const = 0;
  virtual std::uint8_t GetMasterOrders(tagOrderItem* items, std::uint16_t capacity) const = 0;

 protected:
  ~IUserOrderParser() = default;
};

class CUserOrderParser final : public IUserOrderParser {
 public:
  CUserOrderParser();

  void Release() override { delete this; }
  void* QueryInterface(const Guid& guid, std::uint32_t version) override;

  std::uint16_t GetMemberOrderCount() const override { return static_cast<std::uint16_t>(m_member.size()); }
  std::uint16_t GetMasterOrderCount() const override { return static_cast<std::uint16_t>(m_master.size()); }
  std::uint16_t SetMemberOrders(const tagOrderItem* items, std::uint16_t count) override;
  std::uint16_t SetMasterOrders(const tagOrderItem* items, std::uint16_t count) override;
  std::u16string GetMemberOrderName(std::uint8_t order) const override;
  std::u16string GetMasterOrderName(std::uint8_t order) const override;
  std::uint8_t GetMemberOrders(tagOrderItem* items, std::uint16_t capacity) const override;
  std::uint8_t GetMasterOrders(tagOrderItem* items, std::uint16_t capacity) const override;

 private:
  ~CUserOrderParser() = default;
  using OrderMap = std::map<std::uint8_t, std::u16string>;
  static std::uint16_t Fill(OrderMap& map, const tagOrderItem* items, std::uint16_t count);
  static std::uint8_t Export(const OrderMap& map, tagOrderItem* items, std::uint16_t capacity);

  OrderMap m_member;
  OrderMap m_master;
};

using CUserOrderParserHelper = CTempldateHelperStatic<IUserOrderParser, CUserOrderParser>;

}  // namespace zenvo
