// One user of a room: the user record as the game server describes him, his custom face
// picture, and what the hall keeps about him (relation, note, match marker, score snapshot).
// Objects are recycled through one process-wide pool (see PlazaUserManager.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "room/RoomRecords.h"
#include "transport/UnknownEx.h"

namespace zenvo {

// The size of a user's custom face picture.
inline constexpr std::size_t kCustomFaceSize = 9220;
using CustomFaceData = std::array<std::uint8_t, kCustomFaceSize>;

// Callers cannot delete through this interface because its destructor is protected. An item ends
// through Release, or by going back to the pool of the manager that holds it.
class IClientUserItem : public IUnknownEx {
 public:
  // QueryInterface matches this identifier together with kVersion.
  static constexpr Guid kGuid{0x7C3908C4, 0xA275, 0x4ABB, {0x8B, 0x78, 0x09, 0x4D, 0xC9, 0xF1, 0x29, 0x56}};
  static constexpr std::uint32_t kVersion = kInterfaceVersion;

  // 1,000 for a friend, + member order × 100, + master order × 10,000.
  virtual std::uint32_t GetListWeight() const = 0;
  // The pointer goes into the item itself. After DeleteUser it still points at the same object,
  // which may hold a zeroed record or a later user's record once AddUser reuses it.
  virtual const UserRecord* GetUserRecord() const = 0;
  virtual const CustomFaceData* GetCustomFace() const = 0;
  // Writable access to the 4-byte block that Reset zeroes; nothing else shown here reads or writes
  // it.
  virtual std::uint8_t* GetExtraBlock() = 0;
  virtual std::uint16_t GetFaceId() const = 0;
  virtual std::uint32_t GetCustomId() const = 0;
  virtual std::uint8_t GetGender() const = 0;
  virtual std::uint32_t GetUserId() const = 0;
  virtual std::uint32_t GetGameId() const = 0;
  virtual std::uint32_t GetGroupId() const = 0;
  virtual std::u16string GetNickName() const = 0;
  virtual std::u16string GetGroupName() const = 0;
  virtual std::u16string GetSignature() const = 0;
  virtual std::uint32_t GetUserMedal() const = 0;
  virtual std::uint32_t GetExperience() const = 0;
  virtual std::int32_t GetLoveliness() const = 0;
  virtual std::uint8_t GetMemberOrder() const = 0;
  virtual std::uint8_t GetMasterOrder() const = 0;
  // Holds the invalid marker after Reset until a record or a status update sets it.
  virtual std::uint16_t GetTableId() const = 0;
  virtual std::uint16_t GetChairId() const = 0;
  virtual std::uint8_t GetUserStatus() const = 0;
  virtual std::int64_t GetUserScore() const = 0;
  virtual std::int64_t GetUserGrade() const = 0;
  virtual std::int64_t GetUserInsure() const = 0;
  virtual std::int64_t GetUserMoney() const = 0;
  virtual std::uint32_t GetWinCount() const = 0;
  virtual std::uint32_t GetLostCount() const = 0;
  virtual std::uint32_t GetDrawCount() const = 0;
  virtual std::uint32_t GetFleeCount() const = 0;
  // Sum of the win, lost, draw and flee counts.
  virtual std::uint32_t GetTotalCount() const = 0;
  // Percentages from 0 to 100; 0 when he played no game.
  virtual float GetWinRate() const = 0;
  virtual float GetLostRate() const = 0;
  virtual float GetDrawRate() const = 0;
  virtual float GetFleeRate() const = 0;
  // The list weight adds 1000 only for the friend relation.
  virtual std::uint8_t GetRelation() const = 0;
  virtual void SetRelation(std::uint8_t relation) = 0;
  virtual std::u16string GetNoteText() const = 0;
  // Keeps at most 31 characters; a null text is ignored.
  virtual void SetNoteText(const char16_t* text) = 0;
  virtual std::uint32_t GetMatchMarker() const = 0;
  virtual void SetMatchMarker(std::uint32_t marker) = 0;
  virtual std::int64_t GetScoreSnapshot() const = 0;
  virtual void SetScoreSnapshot(std::int64_t score) = 0;
  // Replaces the whole record, including table, chair, status and score. The manager's updates
  // therefore copy the record, change their fields and write the copy back.
  virtual void SetUserRecord(const UserRecord& record) = 0;
  // Changes only the score field and sends no notification; the manager's UpdateUserScore goes
  // through SetUserRecord instead.
  virtual void SetUserScore(std::int64_t score) = 0;
  virtual void SetUserMoney(std::int64_t money) = 0;

 protected:
  ~IClientUserItem() = default;
};

// The single implementation of the interface. Besides the record it holds the face picture and the
// hall's own data, which the record never overwrites.
class CClientUserItem final : public IClientUserItem {
 public:
  CClientUserItem();
  // The destructor is public here so that the pool's unique_ptr and Release can delete the object.
  ~CClientUserItem() = default;

  // Frees the object outright rather than returning it to the pool.
  void Release() override { delete this; }
  void* QueryInterface(const Guid& guid, std::uint32_t version) override;

  std::uint32_t GetListWeight() const override;
  const UserRecord* GetUserRecord() const override { return &m_record; }
  const CustomFaceData* GetCustomFace() const override { return &m_customFace; }
  std::uint8_t* GetExtraBlock() override { return m_extra.data(); }
  std::uint16_t GetFaceId() const override { return m_record.wFaceID; }
  std::uint32_t GetCustomId() const override { return m_record.dwCustomID; }
  std::uint8_t GetGender() const override { return m_record.cbGender; }
  std::uint32_t GetUserId() const override { return m_record.dwUserID; }
  std::uint32_t GetGameId() const override { return m_record.dwGameID; }
  std::uint32_t GetGroupId() const override { return m_record.dwGroupID; }
  std::u16string GetNickName() const override;
  std::u16string GetGroupName() const override;
  std::u16string GetSignature() const override;
  std::uint32_t GetUserMedal() const override { return m_record.dwUserMedal; }
  std::uint32_t GetExperience() const override { return m_record.dwExperience; }
  std::int32_t GetLoveliness() const override { return m_record.lLoveLiness; }
  std::uint8_t GetMemberOrder() const override { return m_record.cbMemberOrder; }
  std::uint8_t GetMasterOrder() const override { return m_record.cbMasterOrder; }
  std::uint16_t GetTableId() const override { return m_record.wTableID; }
  std::uint16_t GetChairId() const override { return m_record.wChairID; }
  std::uint8_t GetUserStatus() const override { return m_record.cbUserStatus; }
  std::int64_t GetUserScore() const override { return m_record.lScore; }
  std::int64_t GetUserGrade() const override { return m_record.lGrade; }
  std::int64_t GetUserInsure() const override { return m_record.lInsure; }
  std::int64_t GetUserMoney() const override { return m_record.lMoney; }
  std::uint32_t GetWinCount() const override { return m_record.dwWinCount; }
  std::uint32_t GetLostCount() const override { return m_record.dwLostCount; }
  std::uint32_t GetDrawCount() const override { return m_record.dwDrawCount; }
  std::uint32_t GetFleeCount() const override { return m_record.dwFleeCount; }
  std::uint32_t GetTotalCount() const override;
  float GetWinRate() const override;
  float GetLostRate() const override;
  float GetDrawRate() const override;
  float GetFleeRate() const override;
  std::uint8_t GetRelation() const override { return m_relation; }
  void SetRelation(std::uint8_t relation) override { m_relation = relation; }
  std::u16string GetNoteText() const override;
  void SetNoteText(const char16_t* text) override;
  std::uint32_t GetMatchMarker() const override { return m_matchMarker; }
  void SetMatchMarker(std::uint32_t marker) override { m_matchMarker = marker; }
  std::int64_t GetScoreSnapshot() const override { return m_scoreSnapshot; }
  void SetScoreSnapshot(std::int64_t score) override { m_scoreSnapshot = score; }
  void SetUserRecord(const UserRecord& record) override { m_record = record; }
  void SetUserScore(std::int64_t score) override { m_record.lScore = score; }
  void SetUserMoney(std::int64_t money) override { m_record.lMoney = money; }

  // For the user manager: the face data, the record and the table/chair/status in place.
  CustomFaceData& CustomFace() { return m_customFace; }
  // This mutable access is not part of the interface; UpdateUserFace and DeleteUser write the
  // record through it.
  UserRecord& Record() { return m_record; }
  // Back to a new item's state: no record, table and chair 0xFFFF, nothing kept.
  void Reset();

 private:
  // Shared by the four rate getters: count × 100 divided by the sum of the four counts.
  float Rate(std::uint32_t count) const;

  // Table and chair start at zero here; Reset sets them to their invalid markers.
  UserRecord m_record{};
  // A fixed 9220-byte array, copied whole by AddUser and UpdateUserFace.
  CustomFaceData m_customFace{};
  std::array<std::uint8_t, 4> m_extra{};
  std::uint8_t m_relation = kRelationNone;
  // 32 slots: at most 31 characters plus the terminator.
  char16_t m_noteText[32]{};
  std::uint32_t m_matchMarker = 0;
  // Stored and returned as given; nothing here derives it from the score.
  std::int64_t m_scoreSnapshot = 0;
};

}  // namespace zenvo
