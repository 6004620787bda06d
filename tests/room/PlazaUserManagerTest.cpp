/*
 * Tests a plaza user manager that keeps its users in arrival order, takes user objects from a pool
 * shared by every manager (the static PoolSize) and gives them back to it, and tells a registered
 * sink of each add, delete and change. RecordingSink copies the user's values at the moment of
 * each call, so a test can compare what the record held while the sink was told with what it holds
 * afterwards. Fixture tests get a manager created through the helper with the recording sink
 * already set. The life tests build managers directly to check destruction, the interface checks
 * and a sink that adds a user again. Because the pool is process-wide, every pool check is
 * relative to a size read just before the step.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "room/PlazaUserManager.h"

using namespace zenvo;

namespace {

// What the sink saw, with the user's values at the moment of the call.
struct SinkEvent {
  // One of "added", "deleted", "face", "relation", "status" or "score", set from the callback that
  // made the event.
  std::string kind;
  IClientUserItem* user = nullptr;
  std::uint32_t userId = 0;
  // The previous* fields are filled only by the callbacks that pass a previous value; in other
  // events they stay zero.
  ScoreBlock previousScore{};
  std::int64_t currentScore = 0;
  tagUserStatus previousStatus{};
  std::uint8_t currentStatus = 0;
  std::uint8_t previousRelation = 0;
  std::uint8_t currentRelation = 0;
};

// Answers both the sink interface and IUnknownEx, so SetUserManagerSink accepts it. Release does
// nothing because the sink is a member or a local of the test.
class RecordingSink final : public IUserManagerSink {
 public:
  void Release() override {}
  void* QueryInterface(const Guid& guid, std::uint32_t version) override {
    if (QueryMatches<IUserManagerSink>(guid, version)) return static_cast<IUserManagerSink*>(this);
    if (QueryMatches<IUnknownEx>(guid, version)) return static_cast<IUnknownEx*>(this);
    return nullptr;
  }

  void OnUserAdded(IClientUserItem* user) override { events.push_back(Event("added", user)); }
  void OnUserDeleted(IClientUserItem* user) override { events.push_back(Event("deleted", user)); }
  void OnUserFaceChanged(IClientUserItem* user) override { events.push_back(Event("face", user)); }
  // Copies the byte the manager points to, so the event keeps the relation from before the change.
  void OnUserRelationChanged(IClientUserItem* user, const std::uint8_t* previousRelation) override {
    SinkEvent event = Event("relation", user);
    event.previousRelation = *previousRelation;
    events.push_back(event);
  }
  void OnUserStatusChanged(IClientUserItem* user, const tagUserStatus& previous) override {
    SinkEvent event = Event("status", user);
    event.previousStatus = previous;
    events.push_back(event);
  }
  void OnUserScoreChanged(IClientUserItem* user, const ScoreBlock& previous) override {
    SinkEvent event = Event("score", user);
    event.previousScore = previous;
    events.push_back(event);
  }

  std::vector<SinkEvent> events;

 private:
  // Reads the current values through the user's getters while the callback runs, so the current*
  // fields show the record as it stands at that moment. For example, the deleted user still reads
  // id 1 here, though afterwards the object reads 0.
  static SinkEvent Event(const char* kind, IClientUserItem* user) {
    SinkEvent event;
    event.kind = kind;
    event.user = user;
    event.userId = user->GetUserId();
    event.currentScore = user->GetUserScore();
    event.currentStatus = user->GetUserStatus();
    event.currentRelation = user->GetRelation();
    return event;
  }
};

// An object with no interface but IUnknownEx, and one that also answers the server item id.
class PlainObject final : public IUnknownEx {
 public:
  // With false the object answers only IUnknownEx, so the manager must refuse it as sink and as
  // server item. With true it also answers kServerItemGuid at a compatible version, returning its
  // IUnknownEx pointer.
  explicit PlainObject(bool isServerItem) : m_isServerItem(isServerItem) {}
  void Release() override {}
  void* QueryInterface(const Guid& guid, std::uint32_t version) override {
    if (m_isServerItem && guid == kServerItemGuid && InterfaceVersionCompatible(version, kInterfaceVersion)) {
      return static_cast<IUnknownEx*>(this);
    }
    if (QueryMatches<IUnknownEx>(guid, version)) return static_cast<IUnknownEx*>(this);
    return nullptr;
  }

 private:
  bool m_isServerItem;
};

// The record starts zeroed, then gets an invalid table and chair and the free status, so a new
// user is unseated. The status test relies on these values as the previous status.
UserRecord MakeRecord(std::uint32_t userId, std::uint32_t gameId, std::u16string_view nickname) {
  UserRecord record{};
  record.dwUserID = userId;
  record.dwGameID = gameId;
  SetPackedText<sizeof record.szNickName>(record.szNickName, nickname);
  record.wTableID = kInvalidTable;
  record.wChairID = kInvalidChair;
  record.cbUserStatus = kUserStatusFree;
  return record;
}

// Every byte of the face is set to fill, so two faces compare equal only when they were made with
// the same fill.
CustomFaceData MakeFace(std::uint8_t fill) {
  CustomFaceData face;
  face.fill(fill);
  return face;
}

class PlazaUserManagerTest : public testing::Test {
 protected:
  // An ASSERT in SetUp stops the test when the instance cannot be created or the sink is refused,
  // so no test body runs against a null manager.
  void SetUp() override {
    ASSERT_TRUE(m_helper.CreateInstance());
    manager = m_helper.GetInterface();
    ASSERT_TRUE(manager->SetUserManagerSink(&sink));
  }

  CPlazaUserManagerHelper m_helper;
  IPlazaUserManager* manager = nullptr;
  RecordingSink sink;
};

}  // namespace

TEST_F(PlazaUserManagerTest, AddUserKeepsRecordAndFaceAndTellsTheSink) {
  const CustomFaceData face = MakeFace(0x5A);
  IClientUserItem* user = manager->AddUser(MakeRecord(1001, 501, u"小明"), face);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->GetUserId(), 1001u);
  EXPECT_EQ(user->GetGameId(), 501u);
  EXPECT_EQ(user->GetNickName(), u"小明");
  EXPECT_EQ(*user->GetCustomFace(), face);
  EXPECT_EQ(manager->GetUserCount(), 1u);
  EXPECT_EQ(manager->GetUserAt(0), user);
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].kind, "added");
  EXPECT_EQ(sink.events[0].user, user);
  EXPECT_EQ(sink.events[0].userId, 1001u);  // the record is in place when the sink hears of him
}

TEST_F(PlazaUserManagerTest, ADeletedUsersObjectIsReusedCleared) {
  IClientUserItem* first = manager->AddUser(MakeRecord(1, 11, u"甲"), MakeFace(1));
  ASSERT_NE(first, nullptr);
  first->SetRelation(kRelationFriend);
  first->SetNoteText(u"同事");
  // Read after the add, because the pool is shared by all tests and its absolute size depends on
  // what ran before.
  const std::size_t poolBefore = CPlazaUserManager::PoolSize();

  ASSERT_TRUE(manager->DeleteUser(first));
  // Deleting gives the object back to the pool, which grows by exactly one.
  EXPECT_EQ(CPlazaUserManager::PoolSize(), poolBefore + 1);
  EXPECT_EQ(manager->GetUserCount(), 0u);
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(sink.events[1].kind, "deleted");
  EXPECT_EQ(sink.events[1].user, first);
  EXPECT_EQ(sink.events[1].userId, 1u);  // still his record during the call
  EXPECT_EQ(sink.events[1].currentRelation, kRelationFriend);
  // Afterwards the pooled object is cleared (the pool keeps its memory).
  EXPECT_EQ(first->GetUserId(), 0u);
  // The clearing also resets the relation set before the deletion.
  EXPECT_EQ(first->GetRelation(), kRelationNone);

  IClientUserItem* second = manager->AddUser(MakeRecord(2, 22, u"乙"), MakeFace(2));
  EXPECT_EQ(second, first);  // the last object of the pool
  // Taking the object back out shrinks the pool to its size before the deletion.
  EXPECT_EQ(CPlazaUserManager::PoolSize(), poolBefore);
  EXPECT_EQ(second->GetUserId(), 2u);
  EXPECT_EQ(second->GetNickName(), u"乙");
  EXPECT_EQ(second->GetRelation(), kRelationNone);
  // Neither the note text nor the relation of the earlier user carries over to the new one.
  EXPECT_EQ(second->GetNoteText(), u"");
  EXPECT_EQ(*second->GetCustomFace(), MakeFace(2));
}

TEST_F(PlazaUserManagerTest, DeleteKeepsTheOrderOfTheOthers) {
  IClientUserItem* a = manager->AddUser(MakeRecord(1, 11, u"甲"), MakeFace(0));
  IClientUserItem* b = manager->AddUser(MakeRecord(2, 22, u"乙"), MakeFace(0));
  IClientUserItem* c = manager->AddUser(MakeRecord(3, 33, u"丙"), MakeFace(0));
  ASSERT_TRUE(a && b && c);
  ASSERT_TRUE(manager->DeleteUser(b));
  EXPECT_EQ(manager->GetUserCount(), 2u);
  EXPECT_EQ(manager->GetUserAt(0), a);
  EXPECT_EQ(manager->GetUserAt(1), c);
  // An index past the end, here 2 with two users left, gives nullptr.
  EXPECT_EQ(manager->GetUserAt(2), nullptr);
}

TEST_F(PlazaUserManagerTest, DeletingAUserItDoesNotHoldChangesNothing) {
  IClientUserItem* mine = manager->AddUser(MakeRecord(1, 11, u"甲"), MakeFace(0));
  // A second, independent manager; foreign belongs only to it.
  CPlazaUserManager other;
  IClientUserItem* foreign = other.AddUser(MakeRecord(2, 22, u"乙"), MakeFace(0));
  ASSERT_TRUE(mine && foreign);
  sink.events.clear();
  const std::size_t poolBefore = CPlazaUserManager::PoolSize();

  // A user of another manager and null are both refused, with no event and no change to the pool.
  EXPECT_FALSE(manager->DeleteUser(foreign));
  EXPECT_FALSE(manager->DeleteUser(nullptr));
  ASSERT_TRUE(manager->DeleteUser(mine));
  EXPECT_FALSE(manager->DeleteUser(mine));  // already gone
  ASSERT_EQ(sink.events.size(), 1u);        // only the one real deletion
  EXPECT_EQ(CPlazaUserManager::PoolSize(), poolBefore + 1);
  // The refused deletion left the foreign user's record and its manager's list untouched.
  EXPECT_EQ(foreign->GetUserId(), 2u);
  EXPECT_EQ(other.GetUserCount(), 1u);
}

TEST_F(PlazaUserManagerTest, TheSinkHearsThePreviousScoreStatusAndRelation) {
  UserRecord record = MakeRecord(7, 70, u"丁");
  // These values come back as the previous score in the score event: 500, 9 and 4.
  record.lScore = 500;
  record.lMoney = 9;
  record.dwWinCount = 4;
  IClientUserItem* user = manager->AddUser(record, MakeFace(0));
  ASSERT_NE(user, nullptr);
  sink.events.clear();

  ScoreBlock score{};
  score.lScore = 800;
  score.dwWinCount = 5;
  score.lMoney = -2;
  EXPECT_TRUE(manager->UpdateUserScore(user, score));
  // Table 4, chair 1, playing; afterwards the previous status must be the unseated free one from
  // MakeRecord.
  EXPECT_TRUE(manager->UpdateUserStatus(user, tagUserStatus{4, 1, kUserStatusPlaying}));
  const std::uint8_t detest = kRelationDetest;
  EXPECT_TRUE(manager->UpdateUserRelation(user, &detest));

  ASSERT_EQ(sink.events.size(), 3u);
  const SinkEvent& scoreEvent = sink.events[0];
  EXPECT_EQ(scoreEvent.kind, "score");
  // Unary plus turns each field into a promoted prvalue, so EXPECT_EQ compares and prints a plain
  // value rather than binding a reference to the member.
  EXPECT_EQ(+scoreEvent.previousScore.lScore, 500);
  EXPECT_EQ(+scoreEvent.previousScore.lMoney, 9);
  EXPECT_EQ(+scoreEvent.previousScore.dwWinCount, 4u);
  EXPECT_EQ(scoreEvent.currentScore, 800);
  const SinkEvent& statusEvent = sink.events[1];
  EXPECT_EQ(statusEvent.kind, "status");
  EXPECT_EQ(+statusEvent.previousStatus.wTableID, kInvalidTable);
  EXPECT_EQ(+statusEvent.previousStatus.wChairID, kInvalidChair);
  EXPECT_EQ(+statusEvent.previousStatus.cbUserStatus, kUserStatusFree);
  EXPECT_EQ(statusEvent.currentStatus, kUserStatusPlaying);
  const SinkEvent& relationEvent = sink.events[2];
  EXPECT_EQ(relationEvent.kind, "relation");
  EXPECT_EQ(relationEvent.previousRelation, kRelationNone);
  EXPECT_EQ(relationEvent.currentRelation, kRelationDetest);

  EXPECT_EQ(user->GetUserScore(), 800);
  EXPECT_EQ(user->GetUserMoney(), -2);
  EXPECT_EQ(user->GetWinCount(), 5u);
  EXPECT_EQ(user->GetTableId(), 4);
  EXPECT_EQ(user->GetChairId(), 1);
  EXPECT_EQ(user->GetRelation(), kRelationDetest);
  EXPECT_EQ(user->GetNickName(), u"丁");  // the rest of the record stays
}

TEST_F(PlazaUserManagerTest, UpdateUserFaceStoresIdAndPicture) {
  IClientUserItem* user = manager->AddUser(MakeRecord(7, 70, u"丁"), MakeFace(0));
  ASSERT_NE(user, nullptr);
  sink.events.clear();
  // Both the custom id 0xABCD and the picture are stored, and the sink hears a single face event.
  EXPECT_TRUE(manager->UpdateUserFace(user, 0xABCD, MakeFace(0x77)));
  EXPECT_EQ(user->GetCustomId(), 0xABCDu);
  EXPECT_EQ(*user->GetCustomFace(), MakeFace(0x77));
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].kind, "face");
  EXPECT_EQ(sink.events[0].user, user);
}

TEST_F(PlazaUserManagerTest, SearchesReturnTheFirstMatchInArrivalOrder) {
  IClientUserItem* a = manager->AddUser(MakeRecord(1, 100, u"张三"), MakeFace(0));
  IClientUserItem* b = manager->AddUser(MakeRecord(2, 200, u"李四"), MakeFace(0));
  // twin repeats b's user id and a's nickname, so each search has two candidates.
  IClientUserItem* twin = manager->AddUser(MakeRecord(2, 300, u"张三"), MakeFace(0));
  ASSERT_TRUE(a && b && twin);
  // b comes back and not twin, because the search takes the first match in arrival order.
  EXPECT_EQ(manager->FindUserById(2), b);
  EXPECT_EQ(manager->FindUserById(9), nullptr);
  EXPECT_EQ(manager->FindUserByGameId(300), twin);
  EXPECT_EQ(manager->FindUserByGameId(1), nullptr);
  EXPECT_EQ(manager->FindUserByNickname(u"张三"), a);
  EXPECT_EQ(manager->FindUserByNickname(u"张"), nullptr);  // exact comparison
  // An empty nickname matches no one, since every user here has a non-empty one.
  EXPECT_EQ(manager->FindUserByNickname(u""), nullptr);
}

// Destroying the manager pools both users and tells the sink nothing.
TEST(PlazaUserManagerLifeTest, DestroyingAManagerPoolsItsUsersSilently) {
  RecordingSink sink;
  auto manager = std::make_unique<CPlazaUserManager>();
  ASSERT_TRUE(manager->SetUserManagerSink(&sink));
  IClientUserItem* a = manager->AddUser(MakeRecord(1, 11, u"甲"), MakeFace(0));
  IClientUserItem* b = manager->AddUser(MakeRecord(2, 22, u"乙"), MakeFace(0));
  ASSERT_TRUE(a && b);
  sink.events.clear();
  const std::size_t poolBefore = CPlazaUserManager::PoolSize();
  manager.reset();
  EXPECT_EQ(CPlazaUserManager::PoolSize(), poolBefore + 2);
  EXPECT_TRUE(sink.events.empty());

  // Another manager picks the pooled objects up again, the last pooled first.
  CPlazaUserManager next;
  // b was pooled last and comes back first, so the pool hands out its most recent object first.
  EXPECT_EQ(next.AddUser(MakeRecord(3, 33, u"丙"), MakeFace(0)), b);
  EXPECT_EQ(next.AddUser(MakeRecord(4, 44, u"丁"), MakeFace(0)), a);
  EXPECT_EQ(CPlazaUserManager::PoolSize(), poolBefore);
}

TEST(PlazaUserManagerLifeTest, SinkAndServerItemAreTakenOnlyWithTheirInterfaces) {
  CPlazaUserManager manager;
  PlainObject plain(false);
  PlainObject serverItem(true);
  RecordingSink sink;
  // plain lacks the sink interface and is refused; the sink setter then takes the real sink, and
  // null clears it.
  EXPECT_FALSE(manager.SetUserManagerSink(&plain));
  EXPECT_TRUE(manager.SetUserManagerSink(&sink));
  EXPECT_TRUE(manager.SetUserManagerSink(nullptr));
  // Without a sink, changes are made and nobody is told.
  IClientUserItem* user = manager.AddUser(MakeRecord(1, 11, u"甲"), MakeFace(0));
  ASSERT_NE(user, nullptr);
  EXPECT_TRUE(manager.DeleteUser(user));
  EXPECT_TRUE(sink.events.empty());

  // The same interface check holds for the server item: only the object that answers
  // kServerItemGuid is taken.
  EXPECT_FALSE(manager.SetServerItem(&plain));
  EXPECT_TRUE(manager.SetServerItem(&serverItem));
  EXPECT_TRUE(manager.SetServerItem(nullptr));

  // The manager answers its own interfaces but not the sink interface.
  EXPECT_EQ(QueryInterfaceOf<IPlazaUserManager>(&manager), static_cast<IPlazaUserManager*>(&manager));
  EXPECT_EQ(QueryInterfaceOf<IUnknownEx>(&manager), static_cast<IUnknownEx*>(&manager));
  EXPECT_EQ(QueryInterfaceOf<IUserManagerSink>(&manager), nullptr);
}

namespace {
// A sink that lets a user in again while it hears of a deletion.
class ReaddingSink final : public IUserManagerSink {
 public:
  void Release() override {}
  void* QueryInterface(const Guid& guid, std::uint32_t version) override {
    if (QueryMatches<IUserManagerSink>(guid, version)) return static_cast<IUserManagerSink*>(this);
    return nullptr;
  }
  void OnUserAdded(IClientUserItem*) override {}
  // Adds a user from inside the deletion callback, while the manager is still carrying out
  // DeleteUser.
  void OnUserDeleted(IClientUserItem*) override {
    readded = manager->AddUser(MakeRecord(9, 99, u"回来"), MakeFace(0));
  }
  void OnUserFaceChanged(IClientUserItem*) override {}
  void OnUserRelationChanged(IClientUserItem*, const std::uint8_t*) override {}
  void OnUserStatusChanged(IClientUserItem*, const tagUserStatus&) override {}
  void OnUserScoreChanged(IClientUserItem*, const ScoreBlock&) override {}

  // Must be set before the sink hears a deletion.
  IPlazaUserManager* manager = nullptr;
  IClientUserItem* readded = nullptr;
};
}  // namespace

TEST(PlazaUserManagerLifeTest, AUserAddedWhileADeletionIsToldKeepsHisRecord) {
  CPlazaUserManager manager;
  ReaddingSink sink;
  sink.manager = &manager;
  IClientUserItem* user = manager.AddUser(MakeRecord(1, 11, u"甲"), MakeFace(0));
  ASSERT_NE(user, nullptr);
  // The sink is set only after the add; ReaddingSink ignores adds anyway.
  ASSERT_TRUE(manager.SetUserManagerSink(&sink));
  ASSERT_TRUE(manager.DeleteUser(user));
  ASSERT_EQ(sink.readded, user);  // the pooled object came straight back
  // Whatever the manager does to the deleted object after the callback, the record of the re-added
  // user survives: it reads id 9 and can be found.
  EXPECT_EQ(sink.readded->GetUserId(), 9u);
  EXPECT_EQ(manager.FindUserById(9), sink.readded);
}
