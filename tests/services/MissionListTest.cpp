// The catalogue mission against the stand-in login server on loopback.
#include <gtest/gtest.h>

#include <cstring>

#include "catalog/ServerListData.h"
#include "platform/Clock.h"
#include "services/MissionList.h"
#include "services/MissionLogon.h"
#include "shell/GlobalUserInfo.h"
#include "shell/ParameterGlobal.h"
#include "tests/services/LogonTestSupport.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

// Drives the catalogue mission against a login server on loopback. Each test starts that server
// with a chosen world, signs in as alice so the catalogue arrives, then checks the result.
// CountingSink receives the callbacks that CServerListData raises while it fills: it counts
// finished catalogues, online-count batches and inserted items, and records which kinds finished.
// The tests check the parent of each item, the online-count request for a world of 1500 rooms, and
// the ten-minute retry after a lost or refused connection, using virtual time.
class CountingSink : public IServerListDataSink {
 public:
  // Google Test builds a fresh fixture for every test, so these counters start at zero in each
  // test.
  int finished = 0, onlineBatches = 0, inserted = 0;
  // Kept in arrival order, because the first test compares it against an exact sequence.
  std::vector<std::uint16_t> kindsFinished;
  void OnCatalogFinished() override { ++finished; }
  void OnKindRoomsFinished(std::uint16_t kindId) override { kindsFinished.push_back(kindId); }
  void OnOnlineCountsUpdated() override { ++onlineBatches; }
  void OnCatalogItemInserted(CGameListItem*) override { ++inserted; }
  void OnCatalogItemUpdated(CGameListItem*) override {}
  void OnCatalogItemDeleted(CGameListItem*) override {}
};

class MissionListTest : public ::testing::Test {
 protected:
  // The order matters. Stored accounts are cleared first. The config is loaded only after the
  // program directory names the new server's port. The sink is set before the missions join the
  // manager. A failing ASSERT here returns from Start only, so the test itself keeps running.
  void Start(devserver::LoginWorld world) {
    ForgetAccounts();
    m_server = std::make_unique<LoginServer>(std::move(world));
    ProgramDirectoryFor(m_server->server->Port());
    ASSERT_TRUE(m_config.Load());
    m_catalogue.SetCatalogSink(&m_sink);
    m_manager.InsertMission(m_list);
    m_manager.InsertMission(m_logon);
  }
  // Each test that turns virtual time on relies on this to give the next test real time again.
  void TearDown() override { platform::UseVirtualTime(false); }

  // Waits up to 5000 ms for the logon mission to go inactive. The catalogue checks that follow
  // assume it has fully arrived by then. User id 7 is alice in this world.
  void SignIn() {
    ASSERT_TRUE(m_logon.LogonByAccount(u"alice", u"alice-pass", false, false));
    ASSERT_TRUE(platform::PumpUntil([&] { return !m_logon.IsActive(); }, 5000));
    ASSERT_EQ(m_user.userId, 7u);
  }

  CPlatformConfig m_config;
  CGlobalUserInfo m_user;
  CParameterGlobal m_parameters;
  CPlatformEvent m_events;
  CServerListData m_catalogue;
  CountingSink m_sink;
  std::unique_ptr<LoginServer> m_server;
  CMissionList m_list;
  CMissionLogon m_logon;
  // Declared last, so it is destroyed first, before the missions handed to it in Start.
  CMissionManager m_manager;
};

// The counts add up to the 15 insertions: 2 types, 4 kinds, 2 nodes, 3 pages and 4 servers. An
// orphan count of zero means every item found its parent.
TEST_F(MissionListTest, TheCatalogueHoldsTheWorldWithItsParents) {
  Start(SmallWorld());
  SignIn();
  EXPECT_EQ(m_sink.finished, 1);
  EXPECT_EQ(m_catalogue.GetGameTypeCount(), 2u);
  EXPECT_EQ(m_catalogue.GetGameKindCount(), 4u);
  EXPECT_EQ(m_catalogue.GetGameNodeCount(), 2u);
  EXPECT_EQ(m_catalogue.GetGamePageCount(), 3u);
  EXPECT_EQ(m_catalogue.GetGameServerCount(), 4u);
  EXPECT_EQ(m_catalogue.GetOrphanCount(), 0u);
  EXPECT_EQ(m_sink.inserted, 15);

  struct Parent {
    CGameListItem* item;
    CGameListItem* parent;
  };
  // A null parent marks a top-level item. Types can nest under types, and kinds under kinds. Pages
  // and servers can hang under either a kind or a node.
  const Parent parents[] = {
      {m_catalogue.FindGameType(1), nullptr},
      {m_catalogue.FindGameType(2), m_catalogue.FindGameType(1)},
      {m_catalogue.FindGameKind(10), m_catalogue.FindGameType(1)},
      {m_catalogue.FindGameKind(12), m_catalogue.FindGameKind(10)},
      {m_catalogue.FindGameNode(21), m_catalogue.FindGameNode(20)},
      {m_catalogue.FindGamePage(30), m_catalogue.FindGameKind(10)},
      {m_catalogue.FindGamePage(31), m_catalogue.FindGameNode(21)},
      {m_catalogue.FindGamePage(32), nullptr},
      {m_catalogue.FindGameServer(40), m_catalogue.FindGameKind(10)},
      {m_catalogue.FindGameServer(41), m_catalogue.FindGameNode(21)},
      {m_catalogue.FindGameServer(43), m_catalogue.FindGameKind(7100)},
  };
  for (const auto& p : parents) {
    // ASSERT, not EXPECT, so that a missing id stops the test before it dereferences a null item.
    ASSERT_NE(p.item, nullptr);
    EXPECT_EQ(p.item->GetParentListItem(), p.parent);
  }
  // The reference points into the catalogue's own item, so it stays valid only while the catalogue
  // keeps that item.
  const GameServerRecord& chess = m_catalogue.FindGameServer(40)->GetRecord();
  EXPECT_EQ(GameServerName(chess), u"象棋");
  // Packed fields are read as values (unary +) before comparing: no references to odd offsets.
  EXPECT_EQ(+chess.serverType, 1);
  EXPECT_EQ(+chess.minSitScore, 100);
  EXPECT_EQ(FixedText(m_catalogue.FindGameKind(10)->GetRecord().processName), u"ZenvoChess.exe");
  EXPECT_EQ(+m_catalogue.FindGameKind(10)->GetRecord().onlineCount, 40u);  // the sum over its rooms
  // Sub 201 named every kind.
  EXPECT_EQ(m_sink.kindsFinished, (std::vector<std::uint16_t>{10, 11, 12, 7100}));
}

// Rebuilds the world as 1500 rooms of kind 10, with ids 1 to 1500, so there are more rooms than
// one count request carries.
TEST_F(MissionListTest, OnlineCountsAskForTheFirst1024Rooms) {
  devserver::LoginWorld world = SmallWorld();
  world.rooms.clear();
  for (std::uint16_t id = 1; id <= 1500; ++id) {
    world.rooms.push_back({.id = id, .kind = 10, .name = "房间", .online = 3, .full = 9});
  }
  Start(std::move(world));
  SignIn();
  ASSERT_EQ(m_catalogue.GetGameServerCount(), 1500u);

  m_list.UpdateOnLineCount();
  // Done once exactly one batch of counts has come back and the list mission has gone idle.
  ASSERT_TRUE(platform::PumpUntil([&] { return m_sink.onlineBatches == 1 && !m_list.IsActive(); }, 5000));
  // Main command 2, sub-command 3 is the online-count request as the server recorded it.
  const ReceivedCommand* request = m_server->Find(2, 3);
  ASSERT_NE(request, nullptr);
  // The payload is a 2-byte count followed by 1024 two-byte ids: 2 + 2 * 1024 = 2050 bytes. The
  // 1025-entry vector below holds exactly that much.
  ASSERT_EQ(request->payload.size(), 2u + 2u * 1024u);
  std::vector<std::uint16_t> ids(1025);
  std::memcpy(ids.data(), request->payload.data(), request->payload.size());
  // The count is 1024 although 1500 rooms exist. The ids that follow are 1 to 1024 in order, the
  // first rooms only.
  EXPECT_EQ(ids[0], 1024);
  for (std::uint16_t i = 1; i <= 1024; ++i) ASSERT_EQ(ids[i], i);
  // The wanted flag clears once the batch has been answered.
  EXPECT_FALSE(m_list.IsOnlineWanted());
}

TEST_F(MissionListTest, ALostConnectionIsRetriedTenMinutesLater) {
  Start(SmallWorld());
  SignIn();
  platform::UseVirtualTime(true);
  // From here on, the server drops each new connection as soon as it is made.
  m_server->closeOnLink = true;
  m_list.UpdateServerInfo(11);
  m_list.UpdateOnLineCount();  // joins the same activation
  ASSERT_TRUE(platform::PumpUntil([&] { return m_list.IsRetryPending(); }, 5000));
  // The awaited kind went back to be asked again; the count request had already been sent.
  EXPECT_EQ(m_list.KindsToAsk(), (std::set<std::uint16_t>{11}));
  EXPECT_TRUE(m_list.KindsAwaited().empty());

  // The server accepts connections again, so the retry can succeed. The current request count is
  // kept to prove that the retry does not resend the count request.
  m_server->closeOnLink = false;
  const int before = m_server->handler->OnlineRequests();
  // One millisecond short of the delay, the retry is still pending and the mission stays inactive.
  // The last millisecond fires it.
  platform::AdvanceTime(CMissionList::kRetryDelayMs - 1);
  EXPECT_TRUE(m_list.IsRetryPending());
  EXPECT_FALSE(m_list.IsActive());
  platform::AdvanceTime(1);
  EXPECT_FALSE(m_list.IsRetryPending());
  // The retried activation moves kind 11 from the kinds to ask to the kinds awaited.
  ASSERT_TRUE(platform::PumpUntil([&] { return m_list.KindsAwaited().count(11) == 1; }, 5000));
  EXPECT_TRUE(m_list.KindsToAsk().empty());
  EXPECT_TRUE(m_list.IsActive());  // waits for the kind's rooms
  // Unchanged, because the count request went out before the connection was lost.
  EXPECT_EQ(m_server->handler->OnlineRequests(), before);

  // The server finishes the kind: the mission concludes.
  const std::uint16_t kind = 11;
  // The test feeds the sub-201 reply directly, with the 2-byte kind id as its whole payload, as if
  // the server had finished kind 11.
  ASSERT_TRUE(m_list.OnMissionRead({2, 201}, &kind, sizeof kind));
  EXPECT_TRUE(m_list.KindsAwaited().empty());
  EXPECT_FALSE(m_list.IsActive());
}

TEST_F(MissionListTest, ARequestWhoseConnectionFailsIsRetried) {
  Start(SmallWorld());
  // Destroying the server leaves its port without a listener, so the connection attempt fails
  // before any sign-in.
  m_server.reset();  // nobody listens any more
  platform::UseVirtualTime(true);
  m_list.UpdateOnLineCount();
  ASSERT_TRUE(platform::PumpUntil([&] { return m_list.IsRetryPending(); }, 5000));
  // The request is still marked as wanted, so the retry will send it.
  EXPECT_TRUE(m_list.IsOnlineWanted());
  m_list.UpdateOnLineCount();  // already wanted: ignored, the retry stays
  EXPECT_TRUE(m_list.IsRetryPending());
}

}  // namespace
