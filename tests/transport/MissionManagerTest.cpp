/*
 * Drives CMissionManager against a local test server to check how the missions registered with one
 * manager share its single socket. TestMission records each callback as a text event ("link N",
 * "shut N", "read main/sub size"), so tests can compare whole event lists, and its onLink and
 * onShut hooks let a callback call back into the manager. The fixture points the program directory
 * at a fresh scratch directory and writes Config.ini, and optionally a scrambled serverinfo.ini,
 * before CPlatformConfig loads. The manager only connects after that. Each test keeps the returned
 * config alive for its whole run. Waits go through platform::PumpUntil with a 5000 limit, and the
 * idle-hold test uses virtual time so that hold periods pass at once.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Random.h"
#include "platform/TextCodec.h"
#include "shell/KQEncrypt.h"
#include "shell/ParameterGlobal.h"
#include "shell/PlatformConfig.h"
#include "tests/support/TestEnvironment.h"
#include "tests/transport/SocketTestSupport.h"
#include "transport/MissionManager.h"
#include "transport/TransportClosing.h"

using namespace zenvo;
using namespace zenvo::test;
namespace fs = std::filesystem;

namespace {

class TestMission : public CMissionItem {
 public:
  std::vector<std::string> events;
  std::function<void(std::uint8_t)> onShut;
  std::function<void()> onLink;

  // Each handler appends its event before running the hook, so a hook that re-enters the manager
  // sees its own event already recorded; every handler returns true.
  bool OnMissionLink(int errorCode) override {
    events.push_back("link " + std::to_string(errorCode));
    if (onLink) onLink();
    return true;
  }
  bool OnMissionShut(std::uint8_t reason) override {
    events.push_back("shut " + std::to_string(reason));
    if (onShut) onShut(reason);
    return true;
  }
  bool OnMissionRead(PacketCommand command, const void*, std::uint16_t size) override {
    events.push_back("read " + std::to_string(command.mainCommand) + "/" +
                     std::to_string(command.subCommand) + " " + std::to_string(size));
    return true;
  }
  bool Has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
  // False when the event has not arrived within the 5000 limit; callers wrap it in ASSERT so a
  // missing event stops the test.
  bool WaitFor(const std::string& e) const {
    return platform::PumpUntil([&] { return Has(e); }, 5000);
  }
};

// Binds an ephemeral loopback port, reads back the number the system chose and closes the socket
// without listening, so a connect to that port finds no listener.
std::uint16_t RefusingPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

class MissionManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static counter gives each test its own directory (missions1, missions2, …), so no test
    // sees another test's Config.ini or serverinfo.ini.
    static int count = 0;
    m_dir = ScratchDirectory() + "/missions" + std::to_string(++count);
    fs::create_directories(m_dir);
    platform::SetProgramDirectory(m_dir);
    ::unsetenv("ZENVO_LOGIN_HOST");
  }
  void TearDown() override {
    // Transport closing and virtual time are switched through free functions and outlive the test,
    // so they are reset here even when the test fails midway.
    SetTransportClosing(false);
    platform::UseVirtualTime(false);
    ::unsetenv("ZENVO_LOGIN_HOST");
  }

  // The platform configuration: the login server on `port`, optionally a list of hosts.
  std::unique_ptr<CPlatformConfig> Configure(std::uint16_t port, const std::string& hosts = {}) {
    std::ofstream(m_dir + "/Config.ini") << R"({"server": "127.0.0.1", "ports": {"login": )" << port << "}}";
    if (!hosts.empty()) {
      std::u16string scrambled;
      // The host list is stored scrambled in the "ipconfig" field; an empty `hosts` writes no
      // serverinfo.ini at all.
      EXPECT_TRUE(CKQEncrypt::Scramble(platform::Utf8ToUtf16(hosts), scrambled, 1024));
      std::ofstream(m_dir + "/serverinfo.ini")
          << R"([{"ipconfig": ")" << platform::Utf16ToUtf8(scrambled) << "\"}]";
    }
    auto config = std::make_unique<CPlatformConfig>();
    EXPECT_TRUE(config->Load());
    return config;
  }

  // The server's end of the first connection, once the server has checked the handshake.
  devserver::PacketConnection* ServerEnd() {
    // m_log.linked only gains an entry after the server has checked the handshake, so a non-null
    // result is a fully linked connection; it is nullptr after the 5000 limit.
    if (!platform::PumpUntil([&] { return !m_log.linked.empty(); }, 5000)) return nullptr;
    return m_log.linked.front();
  }

  std::string m_dir;
  ServerLog m_log;
  // Tests change connection settings through this member, for example idleHoldTime.
  CParameterGlobal m_parameters;
};

}  // namespace

TEST_F(MissionManagerTest, MissionsShareOneConnectionAndHearEveryPacket) {
  auto server = StartServer(m_log, {.keepAliveMs = 0});
  auto config = Configure(server->Port());
  TestMission first, second, third, idle;
  CMissionManager manager;
  for (auto* m : {&first, &second, &third, &idle}) ASSERT_TRUE(manager.InsertMission(*m));
  // Inserting a mission a second time still returns true, but the count stays 4: a duplicate is
  // not added.
  EXPECT_TRUE(manager.InsertMission(first));  // already registered
  EXPECT_EQ(manager.GetMissionCount(), 4u);

  // The second mission joins while the first one's connect is under way.
  first.onLink = [&] { manager.SendData(1, 2, "logon", 5); };
  ASSERT_TRUE(manager.ActivateMission(first, false));
  ASSERT_TRUE(manager.ActivateMission(second, false));
  // The second activation starts no second connect: the socket is still connecting, and second
  // gets its "link 0" from the same connect.
  EXPECT_EQ(manager.GetMissionSocket().GetSocketStatus(), SocketConnecting);
  ASSERT_TRUE(first.WaitFor("link 0"));
  EXPECT_EQ(second.events, (std::vector<std::string>{"link 0"}));

  // A mission activated while the link is up starts at once, on the same connection.
  ASSERT_TRUE(manager.ActivateMission(third, false));
  EXPECT_EQ(third.events, (std::vector<std::string>{"link 0"}));
  ASSERT_TRUE(platform::PumpUntil([&] { return !m_log.commands.empty(); }, 5000));
  EXPECT_EQ(m_log.commands[0].command.subCommand, 2);
  // Three activated missions, one accepted connection.
  EXPECT_EQ(server->AcceptedCount(), 1);

  // Every registered mission, active or not, hears every packet, in registration order.
  m_log.linked.front()->SendPacket(2, 100, std::vector<std::uint8_t>(10, 1));
  ASSERT_TRUE(idle.WaitFor("read 2/100 10"));
  for (auto* m : {&first, &second, &third}) EXPECT_TRUE(m->Has("read 2/100 10"));
  // idle was never activated, so it hears the packet but has no "link" event.
  EXPECT_TRUE(idle.events == std::vector<std::string>{"read 2/100 10"});

  // Concluding keeps the connection while another mission is active; the last one closes it.
  EXPECT_FALSE(manager.ConcludeMission(first, false));
  EXPECT_FALSE(manager.ConcludeMission(second, false));
  EXPECT_EQ(manager.GetMissionSocket().GetSocketStatus(), SocketConnected);
  EXPECT_FALSE(manager.ConcludeMission(third, false));
  EXPECT_EQ(manager.GetMissionSocket().GetSocketStatus(), SocketIdle);
  // A second conclusion of the same mission changes nothing and returns false.
  EXPECT_FALSE(manager.ConcludeMission(third, false));  // not active any more
  EXPECT_FALSE(third.Has("shut 1"));                    // concluded missions hear no close
  ASSERT_TRUE(platform::PumpUntil([&] { return server->Connections().empty(); }, 5000));
}

TEST_F(MissionManagerTest, IdleHoldKeepsTheConnectionForReuse) {
  auto server = StartServer(m_log, {.keepAliveMs = 0});
  auto config = Configure(server->Port());
  // A hold of 30 seconds corresponds to 30000 in AdvanceTime: after 29000 the socket is still
  // connected.
  m_parameters.idleHoldTime = 30;
  platform::UseVirtualTime(true);
  TestMission first, second;
  CMissionManager manager;
  manager.InsertMission(first);
  manager.InsertMission(second);
  ASSERT_TRUE(manager.ActivateMission(first, false));
  ASSERT_TRUE(first.WaitFor("link 0"));

  // Deleting the active last mission holds the connection open for 30 s.
  ASSERT_TRUE(manager.DeleteMission(first));
  EXPECT_FALSE(manager.DeleteMission(first));
  // Deleting a mission also detaches it, so GetMissionManager gives nullptr and a second delete
  // returns false.
  EXPECT_EQ(first.GetMissionManager(), nullptr);
  EXPECT_TRUE(manager.IsClosePending());
  platform::AdvanceTime(29000);
  EXPECT_EQ(manager.GetMissionSocket().GetSocketStatus(), SocketConnected);

  // Activating another mission within the hold reuses the open connection.
  ASSERT_TRUE(manager.ActivateMission(second, false));
  EXPECT_EQ(second.events, (std::vector<std::string>{"link 0"}));
  // Reactivating within the hold cancels the pending close; even 60000 later the socket stays
  // connected, and the server has still accepted only one connection.
  EXPECT_FALSE(manager.IsClosePending());
  platform::AdvanceTime(60000);
  EXPECT_EQ(manager.GetMissionSocket().GetSocketStatus(), SocketConnected);
  EXPECT_EQ(server->AcceptedCount(), 1);

  // Deleted again: after 30 s the connection is closed.
  ASSERT_TRUE(manager.DeleteMission(second));
  platform::AdvanceTime(29999);
  EXPECT_EQ(manager.GetMissionSocket().GetSocketStatus(), SocketConnected);
  // 29999 plus 1 reaches exactly 30000, the first moment at which the held connection is closed.
  platform::AdvanceTime(1);
  EXPECT_EQ(manager.GetMissionSocket().GetSocketStatus(), SocketIdle);
  EXPECT_FALSE(manager.IsClosePending());
  EXPECT_FALSE(second.Has("shut 1"));
}

TEST_F(MissionManagerTest, WithoutAHoldTimeDeletingClosesAtOnce) {
  auto server = StartServer(m_log, {.keepAliveMs = 0});
  auto config = Configure(server->Port());
  TestMission mission;
  CMissionManager manager;
  manager.InsertMission(mission);
  ASSERT_TRUE(manager.ActivateMission(mission, false));
  ASSERT_TRUE(mission.WaitFor("link 0"));
  ASSERT_TRUE(manager.DeleteMission(mission));
  // m_parameters keeps its idleHoldTime here, and deleting the last active mission leaves the
  // socket idle at once.
  EXPECT_EQ(manager.GetMissionSocket().GetSocketStatus(), SocketIdle);
}

TEST_F(MissionManagerTest, ConnectErrorIsOnlyAShutAndASingleServerHasNoNext) {
  auto config = Configure(RefusingPort());
  TestMission mission;
  CMissionManager manager;
  manager.InsertMission(mission);
  bool retried = true;
  // The retry happens inside the shut callback; with a single configured server,
  // ActivateMission(…, true) returns false.
  mission.onShut = [&](std::uint8_t) { retried = manager.ActivateMission(mission, true); };
  ASSERT_TRUE(manager.ActivateMission(mission, false));
  // Shut reason 3 follows the refused connect, with no "link" event before it.
  ASSERT_TRUE(mission.WaitFor("shut 3"));
  EXPECT_EQ(mission.events, (std::vector<std::string>{"shut 3"}));
  EXPECT_FALSE(retried);  // one server only: no next one
  EXPECT_FALSE(mission.IsActive());
}

TEST_F(MissionManagerTest, RetryGoesToTheNextLoginServer) {
  // Two hosts on the loopback network; the server listens on the one that is not current.
  // The same seed gives the same list and index to both loads.
  ::setenv("ZENVO_LOGIN_HOST", "127.0.0.2", 1);
  // Seeding identically before both loads makes the probe and the real config pick the same
  // current host, so the server can listen on the other one.
  platform::SeedRandom(2024);
  auto probe = Configure(0, "127.0.0.1");
  fs::remove(m_dir + "/serverinfo.ini");
  ASSERT_EQ(probe->GetServerCount(), 2);
  const std::string current = probe->GetCurrentLoginServer();
  // Of the two loopback hosts, the one the probe did not choose.
  const std::string other = current == "127.0.0.1" ? "127.0.0.2" : "127.0.0.1";
  auto server = StartServer(m_log, {.host = other, .keepAliveMs = 0});
  probe.reset();
  platform::SeedRandom(2024);
  auto config = Configure(server->Port(), "127.0.0.1");
  fs::remove(m_dir + "/serverinfo.ini");
  ASSERT_EQ(config->GetCurrentLoginServer(), current);

  TestMission mission;
  CMissionManager manager;
  manager.InsertMission(mission);
  // A close by request is not retried; the refused connect to the current host (shut 3) is retried
  // on the next host, which links, giving the event list "shut 3", "link 0".
  mission.onShut = [&](std::uint8_t reason) {
    if (reason != ShutByRequest) {
      EXPECT_TRUE(manager.ActivateMission(mission, true));
    }
  };
  ASSERT_TRUE(manager.ActivateMission(mission, false));
  ASSERT_TRUE(mission.WaitFor("link 0"));
  EXPECT_EQ(mission.events, (std::vector<std::string>{"shut 3", "link 0"}));
  // The socket ended on the other host, and only that server accepted a connection.
  EXPECT_EQ(platform::Utf16ToUtf8(manager.GetMissionSocket().GetHost()), other);
  EXPECT_EQ(server->AcceptedCount(), 1);
}

TEST_F(MissionManagerTest, LostConnectionDeactivatesAndTellsTheActiveMissions) {
  auto server = StartServer(m_log, {.keepAliveMs = 0});
  auto config = Configure(server->Port());
  TestMission active, inactive;
  CMissionManager manager;
  manager.InsertMission(active);
  manager.InsertMission(inactive);
  ASSERT_TRUE(manager.ActivateMission(active, false));
  ASSERT_TRUE(active.WaitFor("link 0"));
  ASSERT_NE(ServerEnd(), nullptr);
  // Closing from the server side deactivates the active mission with shut reason 2; the inactive
  // mission hears nothing.
  ServerEnd()->Close();
  ASSERT_TRUE(active.WaitFor("shut 2"));
  EXPECT_FALSE(active.IsActive());
  EXPECT_TRUE(inactive.events.empty());
  EXPECT_TRUE(manager.SendData(1, 1));  // nothing connected: still true
}

TEST_F(MissionManagerTest, ClosingFlagSilencesEverything) {
  auto server = StartServer(m_log, {.keepAliveMs = 0});
  auto config = Configure(server->Port());
  TestMission mission, later;
  CMissionManager manager;
  manager.InsertMission(mission);
  ASSERT_TRUE(manager.ActivateMission(mission, false));
  ASSERT_TRUE(mission.WaitFor("link 0"));

  ASSERT_NE(ServerEnd(), nullptr);
  // With the closing flag set, the packet sent next is not delivered; activation returns true
  // without activating, and conclusion returns true while leaving the mission active and the
  // socket connected.
  SetTransportClosing(true);
  ServerEnd()->SendPacket(2, 100, std::vector<std::uint8_t>(4, 0));
  // The predicate is always false, so this only pumps for the full 100 to give the packet time to
  // arrive.
  platform::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(mission.events, (std::vector<std::string>{"link 0"}));
  EXPECT_TRUE(manager.ActivateMission(later, false));  // not even registered: still true
  EXPECT_FALSE(later.IsActive());
  EXPECT_TRUE(manager.ConcludeMission(mission, false));
  EXPECT_TRUE(mission.IsActive());  // returned at once
  EXPECT_EQ(manager.GetMissionSocket().GetSocketStatus(), SocketConnected);
}

TEST_F(MissionManagerTest, UnregisteredMissionsAreRefusedAndDestroyedOnesForgotten) {
  auto server = StartServer(m_log, {.keepAliveMs = 0});
  auto config = Configure(server->Port());
  CMissionManager manager;
  TestMission stranger;
  // A mission that was never inserted cannot be activated or deleted.
  EXPECT_FALSE(manager.ActivateMission(stranger, false));
  EXPECT_FALSE(manager.DeleteMission(stranger));
  EXPECT_FALSE(stranger.IsActive());
  {
    TestMission shortLived;
    manager.InsertMission(shortLived);
    ASSERT_TRUE(manager.ActivateMission(shortLived, false));
    ASSERT_TRUE(shortLived.WaitFor("link 0"));
  }
  EXPECT_EQ(manager.GetMissionCount(), 0u);
  EXPECT_EQ(manager.GetMissionSocket().GetSocketStatus(), SocketIdle);
}
