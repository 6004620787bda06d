// One table of a room: the users on its chairs and its playing and locked flags.
#pragma once

#include <array>
#include <cstdint>

#include "room/ClientUserItem.h"
#include "room/RoomRecords.h"

namespace zenvo {

class ITableItem {
 public:
  // The number of empty chairs; `firstFree` is the first of them or 0xFFFF.
  virtual std::uint16_t CountFreeChairs(std::uint16_t& firstFree) const = 0;
  virtual void InitTable(std::uint16_t tableId, std::uint16_t chairCount) = 0;
  // Null for an empty chair or one beyond the chair count.
  virtual IClientUserItem* GetChairUser(std::uint16_t chair) const = 0;
  // False for a chair beyond the chair count.
  virtual bool SetChairUser(std::uint16_t chair, IClientUserItem* user) = 0;
  virtual void SetTableState(std::uint8_t playing, std::uint8_t locked) = 0;
  virtual std::uint8_t IsPlaying() const = 0;
  virtual std::uint8_t IsLocked() const = 0;
  virtual ~ITableItem() = default;
  virtual void Release() = 0;
};

class CTableItem final : public ITableItem {
 public:
  std::uint16_t CountFreeChairs(std::uint16_t& firstFree) const override;
  void InitTable(std::uint16_t tableId, std::uint16_t chairCount) override;
  IClientUserItem* GetChairUser(std::uint16_t chair) const override;
  bool SetChairUser(std::uint16_t chair, IClientUserItem* user) override;
  void SetTableState(std::uint8_t playing, std::uint8_t locked) override {
    m_playing = playing;
    m_locked = locked;
  }
  std::uint8_t IsPlaying() const override { return m_playing; }
  std::uint8_t IsLocked() const override { return m_locked; }
  void Release() override { delete this; }

  std::uint16_t GetTableId() const { return m_tableId; }
  std::uint16_t GetChairCount() const { return m_chairCount; }

 private:
  std::uint8_t m_locked = 0;
  std::uint8_t m_playing = 0;
  std::uint16_t m_tableId = 0;
  std::uint16_t m_chairCount = 0;
  std::array<IClientUserItem*, kMaxTableChairs> m_chairs{};  // not owned
};

}  // namespace zenvo
