/*
 * Checks how CServerListData builds the game catalogue from type, kind, node, page and server
 * records, linking each to its parent and reporting each change to a RecordingSink as a short
 * string: "+" for an insert, "~" for an update, "-" for a delete and "finished" at completion. A
 * record whose parent is unknown is kept as an orphan, up to a fixed limit, and is not adopted
 * when the parent arrives later. Server online and full counts add into their kind's totals. SetUp
 * attaches the sink to a fresh store, the Insert overloads add records, and each test then checks
 * lookups, counts and the event list.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "catalog/ServerListData.h"
#include "platform/Files.h"
#include "tests/catalog/CatalogFixtures.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo;
using namespace zenvo::test;
using Events = std::vector<std::string>;

class ServerListDataTest : public ::testing::Test {
 protected:
  // Attached before any insert, so every event from the first record on is logged.
  void SetUp() override { data.SetCatalogSink(&sink); }
  // Each typed insert must report success; a record kept as an orphan also counts as accepted, as
  // the orphan tests show.
  void Insert(const GameTypeRecord& r) { ASSERT_TRUE(data.InsertGameType(&r)); }
  void Insert(const GameKindRecord& r) { ASSERT_TRUE(data.InsertGameKind(&r)); }
  void Insert(const GameNodeRecord& r) { ASSERT_TRUE(data.InsertGameNode(&r)); }
  void Insert(const GamePageRecord& r) { ASSERT_TRUE(data.InsertGamePage(&r)); }
  void Insert(const GameServerRecord& r) { ASSERT_TRUE(data.InsertGameServer(&r)); }
  // Kinds 3 and 4 of type 1; servers 5 (1 online) and 9 (2) of kind 3, 12 (100) of kind 4.
  void InsertTwoKindsAndThreeServers() {
    Insert(Type(1));
    Insert(Kind(3, 1));
    Insert(Kind(4, 1));
    Insert(Server(5, 3, 1));
    Insert(Server(9, 3, 2));
    Insert(Server(12, 4, 100));
  }
  CServerListData data;
  RecordingSink sink;
};

TEST_F(ServerListDataTest, ItemsLinkToTheirParents) {
  Insert(Type(1));
  Insert(Type(2, 0, 1));
  Insert(Kind(10, 2));
  Insert(Kind(11, 2, u"Sub.exe", 10));
  Insert(Node(20, 10));
  Insert(Node(21, 10, 20));
  Insert(Page(30, 10, 0));
  Insert(Page(31, 0, 21));
  Insert(Page(32, 0, 0));  // top level
  Insert(Server(40, 10));
  Insert(Server(41, 10, 0, 0, 21));
  // A server insert announces its kind as updated before the server itself, since the kind's
  // totals change: "~kind10" comes before both "+server40" and "+server41".
  EXPECT_EQ(sink.events, (Events{"+type1", "+type2", "+kind10", "+kind11", "+node20", "+node21", "+page30",
                                 "+page31", "+page32", "~kind10", "+server40", "~kind10", "+server41"}));
  EXPECT_EQ(data.FindGameKind(11)->GetParentListItem(), data.FindGameKind(10));
  EXPECT_EQ(data.FindGameKind(10)->GetParentListItem(), data.FindGameType(2));
  EXPECT_EQ(data.FindGameNode(21)->GetParentListItem(), data.FindGameNode(20));
  EXPECT_EQ(data.FindGamePage(31)->GetParentListItem(), data.FindGameNode(21));
  EXPECT_EQ(data.FindGamePage(32)->GetParentListItem(), nullptr);
  EXPECT_EQ(data.FindGameServer(41)->GetParentListItem(), data.FindGameNode(21));
  EXPECT_EQ(data.FindGameServer(41)->m_kind, data.FindGameKind(10));  // the kind, beside a node parent
  EXPECT_EQ(data.GetOrphanCount(), 0u);
}

TEST_F(ServerListDataTest, RecordsBeforeTheirParentBecomeOrphans) {
  Insert(Kind(10, 1));  // type 1 has not arrived
  EXPECT_EQ(data.FindGameKind(10), nullptr);
  EXPECT_EQ(data.GetOrphanCount(), 1u);
  Insert(Type(1));
  // Inserting type 1 does not adopt the waiting kind; only the kind sent again is linked.
  EXPECT_EQ(data.FindGameKind(10), nullptr);  // the orphan is not looked at again
  Insert(Kind(10, 1));
  ASSERT_NE(data.FindGameKind(10), nullptr);
  EXPECT_EQ(sink.events, (Events{"+type1", "+kind10"}));

  // Parent rules that are required: node under an unknown kind, page under an unknown node,
  // server under an unknown node, type under an unknown parent type.
  Insert(Node(20, 99));
  Insert(Page(30, 0, 98));
  Insert(Server(40, 10, 0, 0, 97));
  Insert(Type(5, 0, 96));
  // Five orphans: the first copy of kind 10 stays counted even though it was later inserted for
  // real, plus these four.
  EXPECT_EQ(data.GetOrphanCount(), 5u);
  EXPECT_EQ(data.FindGameServer(40), nullptr);
  EXPECT_EQ(data.FindGameType(5), nullptr);
}

TEST_F(ServerListDataTest, AServerFloodingOrphansCannotExhaustMemory) {
  // Repeats of one id: the later record replaces the kept one.
  for (int i = 0; i < 100000; ++i) Insert(Server(7, 10, 0, 0, /*unknown node*/ 99));
  EXPECT_EQ(data.GetOrphanCount(), 1u);
  // Every id of every level under a parent that never comes: the total stays bounded.
  for (std::uint32_t id = 1; id <= 0xFFFF; ++id) {
    const auto key = static_cast<std::uint16_t>(id);
    Insert(Server(key, 10, 0, 0, 99));
    Insert(Node(key, 99));
    Insert(Page(key, 0, 98));
    Insert(Type(key, 0, 97));
  }
  EXPECT_EQ(data.GetOrphanCount(), CServerListData::kMaxOrphans);
  // Orphans are never announced to the sink.
  EXPECT_TRUE(sink.events.empty());
  // The real catalogue still goes in.
  Insert(Type(1));
  Insert(Kind(10, 1));
  ASSERT_NE(data.FindGameKind(10), nullptr);
  EXPECT_EQ(sink.events, (Events{"+type1", "+kind10"}));
}

TEST_F(ServerListDataTest, AKnownItemWhoseParentVanishedStaysIndexedAndSilent) {
  Insert(Type(1));
  Insert(Kind(10, 1));
  sink.events.clear();
  // The re-sent kind replaces the known one silently: it stays findable with no parent and is not
  // counted as an orphan.
  Insert(Kind(10, 7));  // now names a type that does not exist
  EXPECT_TRUE(sink.events.empty());
  ASSERT_NE(data.FindGameKind(10), nullptr);
  EXPECT_EQ(data.FindGameKind(10)->GetParentListItem(), nullptr);
  EXPECT_EQ(data.GetOrphanCount(), 0u);  // owned once, by its map
}

TEST_F(ServerListDataTest, NewServersSumIntoTheirKindResentOnesDoNot) {
  Insert(Type(1));
  Insert(Kind(3, 1));
  Insert(Server(5, 3, 10, 100));
  Insert(Server(9, 3, 20, 200));
  // Kind totals after two new servers: online 10 + 20 = 30, full 100 + 200 = 300.
  EXPECT_EQ(+data.FindGameKind(3)->GetRecord().onlineCount, 30u);
  EXPECT_EQ(+data.FindGameKind(3)->GetRecord().fullCount, 300u);
  sink.events.clear();
  Insert(Server(9, 3, 50, 500));  // re-sent: replaced and announced as an update, totals kept
  EXPECT_EQ(sink.events, (Events{"~server9"}));
  EXPECT_EQ(+data.FindGameServer(9)->GetRecord().onlineCount, 50u);
  EXPECT_EQ(+data.FindGameKind(3)->GetRecord().onlineCount, 30u);
  // A new server that turns out an orphan still counts towards its kind.
  Insert(Server(11, 3, 1, 1, 77));
  // A new server makes the kind sum the servers it now has: 10 (server 5) + 50 (re-sent server 9)
  // + 1 (server 11) = 61.
  EXPECT_EQ(+data.FindGameKind(3)->GetRecord().onlineCount, 61u);
}

TEST_F(ServerListDataTest, ServerCountsUpdateTheKindSum) {
  InsertTwoKindsAndThreeServers();
  sink.events.clear();
  // Server counts 7 and 8 give kind 3 a total of 15; each change announces the server and then its
  // kind, and the unknown id 99 changes nothing.
  data.SetServerOnlineCount(5, 7);
  data.SetServerOnlineCount(9, 8);
  data.SetServerOnlineCount(99, 8);  // unknown: nothing
  EXPECT_EQ(+data.FindGameKind(3)->GetRecord().onlineCount, 15u);
  EXPECT_EQ(+data.FindGameKind(4)->GetRecord().onlineCount, 100u);
  EXPECT_EQ(sink.events, (Events{"~server5", "~kind3", "~server9", "~kind3"}));
  // Sets the kind's total directly, replacing the sum; the unknown kind 44 is ignored.
  data.SetKindOnlineCount(4, 3);
  data.SetKindOnlineCount(44, 3);
  EXPECT_EQ(+data.FindGameKind(4)->GetRecord().onlineCount, 3u);
}

TEST_F(ServerListDataTest, KindSumsFollowResentMovedAndDeletedServers) {
  InsertTwoKindsAndThreeServers();
  Insert(Server(9, 4, 20));  // re-sent under kind 4: counts there from now on
  data.DeleteGameServer(12);
  struct Step {
    std::uint16_t serverId;
    std::uint32_t count;
    std::uint16_t kindId;
    std::uint32_t kindOnline;
  };
  // Server 5 alone now counts for kind 3 (6); server 9 counts for kind 4 (30); server 12 is
  // deleted, so its new count leaves kind 4 at 30.
  for (const Step& step : {Step{5, 6, 3, 6}, Step{9, 30, 4, 30}, Step{12, 50, 4, 30}}) {
    data.SetServerOnlineCount(step.serverId, step.count);
    EXPECT_EQ(+data.FindGameKind(step.kindId)->GetRecord().onlineCount, step.kindOnline) << step.serverId;
  }
  // A new server of kind 4 sums the servers still there, itself included.
  Insert(Server(13, 4, 1, 2));
  // 30 from server 9 plus 1 from the new server 13.
  EXPECT_EQ(+data.FindGameKind(4)->GetRecord().onlineCount, 31u);
  EXPECT_EQ(+data.FindGameKind(4)->GetRecord().fullCount, 2u);
}

TEST_F(ServerListDataTest, DeleteAnnouncesFirstAndOnlyOnce) {
  Insert(Type(1));
  Insert(Kind(3, 1));
  Insert(Server(5, 3));
  // Records whether server 5 can still be found while its deletion is being announced.
  struct DeleteProbe : RecordingSink {
    CServerListData* data = nullptr;
    bool stillThere = false;
    void OnCatalogItemDeleted(CGameListItem* item) override {
      stillThere = data->FindGameServer(5) == item;  // announced before it goes
      RecordingSink::OnCatalogItemDeleted(item);
    }
  } probe;
  probe.data = &data;
  data.SetCatalogSink(&probe);
  data.DeleteGameServer(5);
  // The second delete finds no server, so only one "-server5" event is logged.
  data.DeleteGameServer(5);
  EXPECT_TRUE(probe.stillThere);
  EXPECT_EQ(probe.events, (Events{"-server5"}));
  EXPECT_EQ(data.FindGameServer(5), nullptr);
}

TEST_F(ServerListDataTest, EnumerationVisitsEveryServerOnce) {
  std::uint32_t position = 0;
  // An empty store returns null and leaves the position at 0.
  EXPECT_EQ(data.EnumGameServer(position), nullptr);
  EXPECT_EQ(position, 0u);
  Insert(Type(1));
  Insert(Kind(3, 1));
  // The ids include the extreme 65535 and arrive unsorted; enumeration order is not assumed, so
  // the ids seen are sorted before comparing.
  for (std::uint16_t id : {7, 65535, 2, 300}) Insert(Server(id, 3));
  std::vector<std::uint16_t> seen;
  // The position goes back to 0 after the last server, which ends the loop; each call must return
  // a server until then.
  do {
    CGameServerItem* item = data.EnumGameServer(position);
    ASSERT_NE(item, nullptr);
    seen.push_back(item->GetRecord().serverId);
  } while (position != 0);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{2, 7, 300, 65535}));
}

TEST_F(ServerListDataTest, InstalledVersionComesFromThePlainExecutableName) {
  namespace fs = std::filesystem;
  const std::string dir = ScratchDirectory() + "/prog";
  fs::create_directories(dir);
  // The platform peer is stamped 2.3.4.5.
  fs::copy_file(TestBinDirectory() + "/platform_peer", dir + "/ZenvoChess",
                fs::copy_options::overwrite_existing);
  const std::string before = platform::CurrentDirectory();
  // Run in the scratch directory, where the kind's executable is looked up in this test.
  ASSERT_TRUE(platform::SetCurrentDirectory(dir));
  Insert(Type(1));
  Insert(Kind(3, 1, u"ZenvoChess.exe"));
  Insert(Kind(4, 1, u"Missing.exe"));
  Insert(Kind(5, 1, u"../prog/ZenvoChess"));  // a folder part from the server is not followed
  EXPECT_EQ(data.FindGameKind(3)->m_installedVersion, 0x02030405u);
  EXPECT_EQ(data.FindGameKind(4)->m_installedVersion, 0u);
  EXPECT_EQ(data.FindGameKind(5)->m_installedVersion, 0u);
  fs::remove(dir + "/ZenvoChess");
  // Reading the version again after the file is removed gives 0 and announces the kind as updated.
  data.RefreshKindVersion(3);
  EXPECT_EQ(data.FindGameKind(3)->m_installedVersion, 0u);
  EXPECT_EQ(sink.events.back(), "~kind3");
  platform::SetCurrentDirectory(before);
}

TEST_F(ServerListDataTest, CompletionTellsTheListenerThenStartsUpdateChecks) {
  // Static so the capture-free lambda can reach it; cleared because a static keeps its contents
  // between runs.
  static std::vector<std::string> started;
  started.clear();
  data.SetKindUpdateStarter([](const std::string& name) { started.push_back(name); });
  Insert(Type(1));
  Insert(Kind(3, 1, u"ZenvoChess.exe"));
  Insert(Kind(4, 1, u"象棋大师.exe"));
  Insert(Kind(5, 1, u"NoDot"));
  // Completion reports "finished" to the sink and then calls the starter once per kind, with the
  // part from the dot on dropped; a name without a dot is passed whole.
  data.OnCatalogComplete();
  EXPECT_EQ(sink.events.back(), "finished");
  std::sort(started.begin(), started.end());
  EXPECT_EQ(started, (std::vector<std::string>{"NoDot", "ZenvoChess", "\xCF\xF3\xC6\xE5\xB4\xF3\xCA\xA6"}));
}

TEST(ServerListDataInstanceTest, FirstConstructedIsTheProcessWideOne) {
  // There is no instance before any store is constructed.
  EXPECT_EQ(CServerListData::Instance(), nullptr);
  {
    CServerListData first;
    CServerListData second;
    // The first of two live stores is the instance; once both are destroyed, Instance returns null
    // again.
    EXPECT_EQ(CServerListData::Instance(), &first);
  }
  EXPECT_EQ(CServerListData::Instance(), nullptr);
}
