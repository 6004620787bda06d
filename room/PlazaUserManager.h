// The users of one room in arrival order. The manager tells its owner (the room session)
// about every change through IUserManagerSink. User objects come from and go back to one
// process-wide pool shared by every manager.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "room/ClientUserItem.h"
#include "transport/UnknownEx.h"

namespace zenvo {

#pragma pack(push, 1)
// A user's table, chair and status (the previous values told to the sink, and the new ones).
struct tagUserStatus {
  std::uint16_t wTableID;
  std::uint16_t wChairID;
  std::uint8_t cbUserStatus;
};
#pragma pack(pop)
static_assert(sizeof(tagUserStatus) == 5);

class IUserManagerSink : public IUnknownEx {
 public:
  static constexpr Guid kGuid{0x28E4435E, 0xDCB8, 0x4AD1, {0x8A, 0x58, 0x60, 0xE8, 0xC4, 0xD4, 0x94, 0xC7}};
  static constexpr std::uint32_t kVersion = kInterfaceVersion;

  virtual void OnUserAdded(IClientUserItem* user) = 0;
  virtual void OnUserDeleted(IClientUserItem* user) = 0;
  virtual void OnUserFaceChanged(IClientUserItem* user) = 0;
  virtual void OnUserRelationChanged(IClientUserItem* user, const std::uint8_t* previousRelation) = 0;
  virtual void OnUserStatusChanged(IClientUserItem* user, const tagUserStatus& previous) = 0;
  virtual void OnUserScoreChanged(IClientUserItem* user, const ScoreBlock& previous) = 0;

 protected:
  ~IUserManagerSink() = default;
};

// The interface SetServerItem keeps from the room it is given (never used by the hall).
inline constexpr Guid kServerItemGuid{0xB3BCAC27, 0x7E21, 0x479A, {0xB7, 0x49, 0xA3, 0xDC, 0x79, 0xFE, 0x8D, 0xD1}};

class IPlazaUserManager : public IUnknownEx {
 public:
  static constexpr Guid kGuid{0xA2992AB9, 0x2FDD, 0x4F9F, {0xBB, 0xAC, 0xCF, 0x8B, 0x60, 0x70, 0x80, 0xCD}};
  static constexpr std::uint32_t kVersion = kInterfaceVersion;

  virtual bool SetServerItem(IUnknownEx* serverItem) = 0;
  virtual bool SetUserManagerSink(IUnknownEx* sink) = 0;
  virtual bool DeleteUser(IClientUserItem* user) = 0;
  virtual IClientUserItem* AddUser(const UserRecord& record, const CustomFaceData& faceData) = 0;
  virtual bool UpdateUserScore(IClientUserItem* user, const ScoreBlock& score) = 0;
  virtual bool UpdateUserStatus(IClientUserItem* user, const tagUserStatus& status) = 0;
  virtual bool UpdateUserRelation(IClientUserItem* user, const std::uint8_t* relation) = 0;
  virtual bool UpdateUserFace(IClientUserItem* user, std::uint32_t customId, const CustomFaceData& faceData) = 0;
  virtual IClientUserItem* GetUserAt(std::uint16_t index) const = 0;
  virtual IClientUserItem* FindUserById(std::uint32_t userId) const = 0;
  virtual IClientUserItem* FindUserByGameId(std::uint32_t gameId) const = 0;
  virtual IClientUserItem* FindUserByNickname(std::u16string_view nickname) const = 0;
  virtual std::uint32_t GetUserCount() const = 0;

 protected:
  ~IPlazaUserManager() = default;
};

class CPlazaUserManager final : public IPlazaUserManager {
 public:
  CPlazaUserManager() = default;
  // Moves every user into the pool without notifications.
  ~CPlazaUserManager();
  CPlazaUserManager(const CPlazaUserManager&) = delete;
  CPlazaUserManager& operator=(const CPlazaUserManager&) = delete;

  void Release() override { delete this; }
  void* QueryInterface(const Guid& guid, std::uint32_t version) override;

  bool SetServerItem(IUnknownEx* serverItem) override;
  bool SetUserManagerSink(IUnknownEx* sink) override;
  bool DeleteUser(IClientUserItem* user) override;
  IClientUserItem* AddUser(const UserRecord& record, const CustomFaceData& faceData) override;
  bool UpdateUserScore(IClientUserItem* user, const ScoreBlock& score) override;
  bool UpdateUserStatus(IClientUserItem* user, const tagUserStatus& status) override;
  bool UpdateUserRelation(IClientUserItem* user, const std::uint8_t* relation) override;
  bool UpdateUserFace(IClientUserItem* user, std::uint32_t customId, const CustomFaceData& faceData) override;
  IClientUserItem* GetUserAt(std::uint16_t index) const override;
  IClientUserItem* FindUserById(std::uint32_t userId) const override;
  IClientUserItem* FindUserByGameId(std::uint32_t gameId) const override;
  IClientUserItem* FindUserByNickname(std::u16string_view nickname) const override;
  std::uint32_t GetUserCount() const override { return static_cast<std::uint32_t>(m_users.size()); }

  // Objects waiting in the process-wide pool (for tests).
  static std::size_t PoolSize();

 private:
  std::vector<CClientUserItem*> m_users;
  IUnknownEx* m_serverItem = nullptr;
  IUserManagerSink* m_sink = nullptr;
};

using CPlazaUserManagerHelper = CTempldateHelperStatic<IPlazaUserManager, CPlazaUserManager>;

}  // namespace zenvo
