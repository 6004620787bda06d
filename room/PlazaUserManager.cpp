/*
 * Keeps one room's users as raw pointers in arrival order, with ownership passing to and from a
 * process-wide pool of CClientUserItem objects. AddUser takes or allocates an object, fills it,
 * then tells the sink. DeleteUser returns the object to the pool before telling the sink. The
 * update methods change a field and then pass the previous value to the sink. Lookups are linear
 * scans that return the first match.
 */
#include "room/PlazaUserManager.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace zenvo {
namespace {

// Unused user objects of every manager of the process. Never destroyed: a pooled object keeps
// its memory until the process ends, and a manager going away late still finds the pool.
std::vector<std::unique_ptr<CClientUserItem>>& UserPool() {
  static auto* pool = new std::vector<std::unique_ptr<CClientUserItem>>();
  return *pool;
}

// A linear scan comparing addresses across the whole pool.
bool InPool(const CClientUserItem* item) {
  const auto& pool = UserPool();
  return std::any_of(pool.begin(), pool.end(), [item](const auto& pooled) { return pooled.get() == item; });
}

}  // namespace

CPlazaUserManager::~CPlazaUserManager() {
  auto& pool = UserPool();
  // Each unique_ptr in the pool takes ownership of a raw pointer from the list.
  for (CClientUserItem* item : m_users) pool.emplace_back(item);
  m_users.clear();
}

std::size_t CPlazaUserManager::PoolSize() {
  return UserPool().size();
}

void* CPlazaUserManager::QueryInterface(const Guid& guid, std::uint32_t version) {
  if (QueryMatches<IPlazaUserManager>(guid, version)) return static_cast<IPlazaUserManager*>(this);
  if (QueryMatches<IUnknownEx>(guid, version)) return static_cast<IUnknownEx*>(this);
  return nullptr;
}

bool CPlazaUserManager::SetServerItem(IUnknownEx* serverItem) {
  if (serverItem == nullptr) {
    m_serverItem = nullptr;
    return true;
  }
  // When the given object answers nothing for kServerItemGuid, the earlier pointer is overwritten
  // with nullptr and the call returns false.
  m_serverItem = static_cast<IUnknownEx*>(serverItem->QueryInterface(kServerItemGuid, kInterfaceVersion));
  return m_serverItem != nullptr;
}

bool CPlazaUserManager::SetUserManagerSink(IUnknownEx* sink) {
  if (sink == nullptr) {
    m_sink = nullptr;
    return true;
  }
  // As with the server item, a failed query leaves no sink and returns false.
  m_sink = QueryInterfaceOf<IUserManagerSink>(sink);
  return m_sink != nullptr;
}

IClientUserItem* CPlazaUserManager::AddUser(const UserRecord& record, const CustomFaceData& faceData) {
  auto& pool = UserPool();
  std::unique_ptr<CClientUserItem> item;
  if (!pool.empty()) {
    item = std::move(pool.back());
    pool.pop_back();
  } else {
    item.reset(new (std::nothrow) CClientUserItem());
    if (!item) return nullptr;
  }
  try {
    // The pointer is stored before ownership is released, so a failed push_back returns the object
    // to the pool.
    m_users.push_back(item.get());
  } catch (const std::bad_alloc&) {
    pool.push_back(std::move(item));
    return nullptr;
  }
  CClientUserItem* user = item.release();
  // A reused object still carries its previous user's relation and note, so both are set again
  // here.
  user->SetRelation(kRelationNone);
  user->SetNoteText(u"");
  user->SetUserRecord(record);
  user->CustomFace() = faceData;
  // The sink is told only after the record and face are in place.
  if (m_sink) m_sink->OnUserAdded(user);
  return user;
}

// Matches by address against this manager's own objects; any other pointer returns false.
bool CPlazaUserManager::DeleteUser(IClientUserItem* user) {
  const auto it = std::find_if(m_users.begin(), m_users.end(), [user](CClientUserItem* item) {
    return static_cast<IClientUserItem*>(item) == user;
  });
  if (it == m_users.end()) return false;
  CClientUserItem* item = *it;
  m_users.erase(it);
  // The pool owns the object before the sink hears of it, so during the callback the user is
  // already gone from the list and from GetUserCount.
  UserPool().emplace_back(item);
  if (m_sink) m_sink->OnUserDeleted(item);
  // The sink may have added a user again and got this very object back from the pool.
  if (InPool(item)) {
    item->SetRelation(kRelationNone);
    // Zeroing the record also clears table and chair to 0, not to the markers Reset would set.
    std::memset(&item->Record(), 0, sizeof(UserRecord));
  }
  return true;
}

bool CPlazaUserManager::UpdateUserScore(IClientUserItem* user, const ScoreBlock& score) {
  if (user == nullptr) return false;
  // Works on any IClientUserItem, not only this manager's objects, because it goes through the
  // interface's getter and SetUserRecord.
  UserRecord record = *user->GetUserRecord();
  const ScoreBlock previous = GetScoreBlock(record);
  SetScoreBlock(record, score);
  user->SetUserRecord(record);
  // The sink receives the old score block while the user already holds the new one.
  if (m_sink) m_sink->OnUserScoreChanged(user, previous);
  return true;
}

bool CPlazaUserManager::UpdateUserStatus(IClientUserItem* user, const tagUserStatus& status) {
  if (user == nullptr) return false;
  UserRecord record = *user->GetUserRecord();
  // Captured before the change so the sink can compare the old and new seat.
  const tagUserStatus previous{record.wTableID, record.wChairID, record.cbUserStatus};
  record.wTableID = status.wTableID;
  record.wChairID = status.wChairID;
  record.cbUserStatus = status.cbUserStatus;
  user->SetUserRecord(record);
  if (m_sink) m_sink->OnUserStatusChanged(user, previous);
  return true;
}

bool CPlazaUserManager::UpdateUserRelation(IClientUserItem* user, const std::uint8_t* relation) {
  if (user == nullptr || relation == nullptr) return false;
  const std::uint8_t previous = user->GetRelation();
  user->SetRelation(*relation);
  // The pointer refers to a local copy and is valid only during the call.
  if (m_sink) m_sink->OnUserRelationChanged(user, &previous);
  return true;
}

bool CPlazaUserManager::UpdateUserFace(IClientUserItem* user, std::uint32_t customId,
                                       const CustomFaceData& faceData) {
  // The face data has no setter on the interface: only this manager's own objects take it.
  const auto it = std::find_if(m_users.begin(), m_users.end(), [user](CClientUserItem* item) {
    return static_cast<IClientUserItem*>(item) == user;
  });
  if (user == nullptr || it == m_users.end()) return false;
  CClientUserItem* item = *it;
  item->Record().dwCustomID = customId;
  item->CustomFace() = faceData;
  if (m_sink) m_sink->OnUserFaceChanged(item);
  return true;
}

IClientUserItem* CPlazaUserManager::GetUserAt(std::uint16_t index) const {
  // An index at or past the count returns nullptr.
  return index < m_users.size() ? m_users[index] : nullptr;
}

IClientUserItem* CPlazaUserManager::FindUserById(std::uint32_t userId) const {
  for (CClientUserItem* item : m_users) {
    // Returns the first user with this id in arrival order; a later duplicate is never found.
    if (item->GetUserId() == userId) return item;
  }
  return nullptr;
}

IClientUserItem* CPlazaUserManager::FindUserByGameId(std::uint32_t gameId) const {
  for (CClientUserItem* item : m_users) {
    if (item->GetGameId() == gameId) return item;
  }
  return nullptr;
}

IClientUserItem* CPlazaUserManager::FindUserByNickname(std::u16string_view nickname) const {
  for (CClientUserItem* item : m_users) {
    // Compares the whole converted nickname for exact, case-sensitive equality.
    if (item->GetNickName() == nickname) return item;
  }
  return nullptr;
}

}  // namespace zenvo
