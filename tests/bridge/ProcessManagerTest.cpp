// The process manager with real game-client processes (bridge_peer, built on the game kit):
// starting, registration, the configuration sequence as the client sees it, relays both ways,
// the watchdog in virtual time, closing, and packets of processes that are not the client.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bridge/ProcessManagerImpl.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "platform/Process.h"
#include "tests/bridge/BridgeFakes.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo;
using namespace zenvo::platform;
using zenvo::test::FakeLevels;
using zenvo::test::FakeUser;
using zenvo::test::ManagerSink;

namespace {

constexpr char kPeer[] = "bridge_peer.exe";  // found as the native "bridge_peer"
constexpr std::uint16_t kReportMain = 200;

bool ProcessGone(int pid) {
  return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

std::vector<std::uint8_t> Relay(std::uint16_t mainId, std::uint16_t subId, const std::string& payload = {}) {
  std::vector<std::uint8_t> bytes(sizeof(RelayHead) + payload.size());
  const RelayHead head{mainId, subId};
  std::memcpy(bytes.data(), &head, sizeof head);
  std::memcpy(bytes.data() + sizeof head, payload.data(), payload.size());
  return bytes;
}

class ProcessManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_programDirectory = ProgramDirectory();
    SetProgramDirectory(zenvo::test::TestBinDirectory());
    UseVirtualTime(true);
    m_manager = std::make_unique<CProcessManager>();
    ASSERT_TRUE(m_manager->SetManagerSink(&m_sink));
  }

  void TearDown() override {
    m_manager.reset();
    UseVirtualTime(false);
    SetProgramDirectory(m_programDirectory);
    ::unsetenv("ZENVO_BRIDGE_PEER_MODE");
  }

  bool Start(const char* mode) {
    ::setenv("ZENVO_BRIDGE_PEER_MODE", mode, 1);
    return m_manager->StartGameClient(kPeer);
  }

  // Starts a client and waits until it registered.
  void StartLinked(const char* mode) {
    ASSERT_TRUE(Start(mode));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Count("ready") == 1; }, 15000))
        << "the client never registered";
    ASSERT_TRUE(m_manager->IsClientLinked());
  }

  // Waits for the `count`-th report (200, sub) of the client and returns it.
  std::string WaitForReport(std::uint16_t subId, std::size_t count = 1) {
    PumpUntil([&] { return m_sink.Relays(kReportMain, subId).size() >= count; }, 15000);
    auto reports = m_sink.Relays(kReportMain, subId);
    return reports.size() >= count ? reports[count - 1] : "<no report>";
  }

  bool WaitForEvent(const std::string& event) {
    return PumpUntil([&] { return m_sink.Count(event) > 0; }, 15000);
  }

  bool SendRelay(const std::vector<std::uint8_t>& relay) {
    return m_manager->SendToClient(channel_cmd::kMainRelay, channel_cmd::kSubRelayToClient, relay.data(),
                                   static_cast<std::uint16_t>(relay.size()));
  }

  std::string m_programDirectory;
  ManagerSink m_sink;
  std::unique_ptr<CProcessManager> m_manager;
};

}  // namespace

TEST_F(ProcessManagerTest, TheClientSeesTheConfigurationSequenceAndItsUpdates) {
  const FakeLevels levels(70);
  std::vector<ColumnItem> columns(2);
  columns[0].cbData[0] = 42;
  std::vector<PropertyItem> properties(200);
  tagClientServerInfo info;
  info.wTableID = 12;
  info.wChairID = 3;
  info.dwUserID = 4242;
  info.dwUserRight = 17;
  info.dwMasterRight = 34;
  info.wKindID = 100;
  info.wServerID = 7;
  info.wServerType = kServerTypeScore;
  info.dwServerRule = kRuleJoinPlaying;
  info.serverName = u"五子棋房间";
  FakeUser me;
  me.userId = 4242;
  me.gameId = 1001;
  me.tableId = 12;
  me.chairId = 3;
  me.status = kUserStatusPlaying;
  me.score.lScore = 1500;
  me.score.lLoveLiness = 3;
  me.nickName = u"我自己";
  FakeUser other;
  other.userId = 777;
  other.gameId = 0x01020304;
  other.relation = kRelationFriend;
  other.tableId = 12;
  other.chairId = 1;
  other.status = kUserStatusPlaying;
  other.score.lScore = -5000;
  other.score.lLoveLiness = -14;
  other.customId = 55;
  other.nickName = u"棋手";
  other.groupName = u"同乡会";
  other.signature = u"落子无悔";
  other.noteText = u"老朋友";

  m_sink.onReady = [&](bool wasRunning) {
    if (!wasRunning) {
      m_manager->SendLevelList(levels);
      m_manager->SendColumnList(columns.data(), 2);
      m_manager->SendPropertyList(properties.data(), 200);
    }
    m_manager->SendServerInfo(info);
    m_manager->SendUserEnter(me);
    m_manager->SendUserEnter(other);
    m_manager->SendToClient(channel_cmd::kMainConfig, channel_cmd::kSubConfigFinished);
  };
  StartLinked("echo");
  EXPECT_EQ(WaitForReport(1),
            "levels=64 first=0:级别A last=6300:级别L\n"
            "columns=2 column0=42\n"
            "properties=128\n"
            "server=12,3,4242,17,34,100,7,1,16,五子棋房间\n"
            "user=4242,1001,0,12,3,5,1500,3,我自己,,,,0\n"
            "user=777,16909060,1,12,1,5,-5000,-14,棋手,同乡会,落子无悔,老朋友,9220");
  // (2, 101) follows the sequence; the client runs in the program directory.
  EXPECT_EQ(WaitForReport(2), "cwd=" + std::filesystem::canonical(zenvo::test::TestBinDirectory()).string());

  ScoreBlock score{};
  score.lScore = 8000;
  EXPECT_TRUE(m_manager->SendUserScore(777, score));
  EXPECT_TRUE(m_manager->SendUserRelation(777, kRelationDetest));
  CustomFaceData face;
  face.fill(0x3C);
  EXPECT_TRUE(m_manager->SendUserFace(777, 66, face));
  EXPECT_TRUE(m_manager->SendUserStatus(777, 13, 0, kUserStatusFree));
  const std::uint32_t right = 0x80;
  EXPECT_TRUE(
      m_manager->SendToClient(channel_cmd::kMainConfig, channel_cmd::kSubUserRight, &right, sizeof right));
  ClientMessage message{};
  message.dwValue = 5;
  SetPackedText<sizeof message.szContent>(message.szContent, u"欢迎光临");
  EXPECT_TRUE(
      m_manager->SendToClient(channel_cmd::kMainNotice, channel_cmd::kSubMessage, &message, sizeof message));
  ClientHorn horn{};
  horn.dwHornKind = kHornKindSmall;
  SetPackedText<sizeof horn.szSenderName>(horn.szSenderName, u"张三");
  SetPackedText<sizeof horn.szContent>(horn.szContent, u"大家好");
  EXPECT_TRUE(m_manager->SendToClient(channel_cmd::kMainNotice, channel_cmd::kSubHorn, &horn, sizeof horn));
  ASSERT_TRUE(SendRelay(Relay(kReportMain, 4)));
  EXPECT_EQ(WaitForReport(4),
            "score 777 8000\n"
            "relation 777 2\n"
            "face 777 66 9220 60\n"
            "status 777 13 0 1 users=1\n"
            "right 128\n"
            "message 5 欢迎光临\n"
            "horn 18 张三 大家好\n");
}

TEST_F(ProcessManagerTest, RelaysGoBothWaysUpToAFullPacket) {
  StartLinked("echo");
  std::string full(kMaxRelayPayload, '\0');
  for (std::size_t i = 0; i < full.size(); ++i) full[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(SendRelay(Relay(kReportMain, 3, full)));
  const std::string echoed = WaitForReport(3);  // echoed back as (1, 1) with the same command
  EXPECT_EQ(echoed.size(), full.size());
  EXPECT_TRUE(echoed == full);

  // One byte more does not fit a channel packet: refused with a log line, never sent.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SendRelay(Relay(kReportMain, 5, full + "x")));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("zenvo: game command (200, 5) with 10229 payload bytes does not fit"), std::string::npos)
      << log;
  ASSERT_TRUE(SendRelay(Relay(kReportMain, 6)));  // handled in order: after it nothing came of the large one
  WaitForReport(6);
  EXPECT_TRUE(m_sink.Relays(kReportMain, 5).empty());

  // A relay with no payload at all: the client gets the command with a null payload.
  ASSERT_TRUE(SendRelay(Relay(kReportMain, 7)));
  EXPECT_EQ(WaitForReport(7), "");
}

TEST_F(ProcessManagerTest, AClientThatNeverRegistersIsEndedAfter100Seconds) {
  ASSERT_TRUE(Start("silent"));
  const int pid = m_manager->GetClientProcessId();
  ASSERT_GT(pid, 0);
  PumpUntil([] { return false; }, 200);
  AdvanceTime(99999);
  EXPECT_TRUE(m_sink.events.empty());
  EXPECT_FALSE(ProcessGone(pid));
  AdvanceTime(1);
  EXPECT_EQ(m_sink.events, std::vector<std::string>{"lost"});
  EXPECT_TRUE(ProcessGone(pid));
  EXPECT_EQ(m_manager->GetClientProcessId(), 0);
  AdvanceTime(200000);  // the watchdog stopped
  EXPECT_EQ(m_sink.events.size(), 1u);
}

TEST_F(ProcessManagerTest, AClientThatCrashesIsLostAtTheNextLook) {
  StartLinked("crash");
  const int pid = m_manager->GetClientProcessId();
  const WindowHandle client = m_manager->GetClientWindow();
  AdvanceTime(10000);  // a live client passes the look
  EXPECT_EQ(m_sink.Count("lost"), 0);
  ASSERT_TRUE(SendRelay(Relay(kReportMain, 99)));
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(client); }, 15000));
  EXPECT_FALSE(m_manager->IsClientLinked());
  AdvanceTime(9999);
  EXPECT_EQ(m_sink.Count("lost"), 0);
  AdvanceTime(1);
  EXPECT_EQ(m_sink.Count("lost"), 1);
  EXPECT_TRUE(ProcessGone(pid));
  EXPECT_EQ(m_manager->GetClientWindow(), 0u);
}

TEST_F(ProcessManagerTest, AStartRequestWhileTheClientRunsStartsNothing) {
  ASSERT_TRUE(Start("silent"));
  const int pid = m_manager->GetClientProcessId();
  const WindowHandle control = m_manager->GetControlWindow();
  EXPECT_TRUE(Start("silent"));
  EXPECT_EQ(m_manager->GetClientProcessId(), pid);
  EXPECT_EQ(m_manager->GetControlWindow(), control);
  EXPECT_TRUE(m_sink.events.empty());
  EXPECT_TRUE(m_manager->CloseGameClient(false));
  EXPECT_TRUE(ProcessGone(pid));

  // Linked: the session hears the client is ready again, and the client is activated again.
  StartLinked("echo");
  const int linkedPid = m_manager->GetClientProcessId();
  WaitForReport(2);
  EXPECT_TRUE(Start("echo"));
  EXPECT_EQ(m_manager->GetClientProcessId(), linkedPid);
  EXPECT_EQ(m_sink.events, (std::vector<std::string>{"ready", "ready running"}));
  EXPECT_NE(WaitForReport(2, 2), "<no report>");
}

TEST_F(ProcessManagerTest, StartRequestsThatCannotStartAnything) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(m_manager->StartGameClient("../bridge_peer"));
  EXPECT_FALSE(m_manager->StartGameClient("no_such_game.exe"));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("not a plain file name"), std::string::npos) << log;
  EXPECT_NE(log.find("could not be started"), std::string::npos) << log;
  EXPECT_EQ(m_manager->GetClientProcessId(), 0);

  CProcessManager withoutSink;
  EXPECT_FALSE(withoutSink.StartGameClient(kPeer));
  EXPECT_EQ(withoutSink.GetControlWindow(), 0u);
}

TEST_F(ProcessManagerTest, ClosingAsksTheClientAndEndsOneThatDoesNotListen) {
  struct Case {
    const char* mode;
    bool notify;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"echo", true, {"ready", "closed 7"}},          // it ends by itself with its own code
      {"echo", false, {"ready"}},                     // the same, untold
      {"ignore-close", true, {"ready", "closed 0"}},  // ended after a second, counted as 0
  };
  for (const auto& c : cases) {
    m_sink.events.clear();
    StartLinked(c.mode);
    const int pid = m_manager->GetClientProcessId();
    EXPECT_TRUE(m_manager->CloseGameClient(c.notify));
    EXPECT_EQ(m_sink.events, c.events) << c.mode;
    EXPECT_TRUE(ProcessGone(pid)) << c.mode;
    EXPECT_FALSE(m_manager->IsClientLinked());
    EXPECT_EQ(m_manager->GetClientWindow(), 0u);
    EXPECT_EQ(m_manager->GetClientProcessId(), 0);
  }
  // A client that never registered is ended at once.
  m_sink.events.clear();
  ASSERT_TRUE(Start("silent"));
  const int pid = m_manager->GetClientProcessId();
  EXPECT_TRUE(m_manager->CloseGameClient(true));
  EXPECT_EQ(m_sink.events, std::vector<std::string>{"closed 0"});
  EXPECT_TRUE(ProcessGone(pid));
  EXPECT_TRUE(m_manager->CloseGameClient(true));  // nothing left to close
  EXPECT_EQ(m_sink.events.size(), 1u);
}

TEST_F(ProcessManagerTest, AClientThatLeavesIsDroppedAndOneLeftAloneNoticesTheHallIsGone) {
  m_sink.onReady = [&](bool) {
    m_manager->SendToClient(channel_cmd::kMainConfig, channel_cmd::kSubConfigFinished);
  };
  ASSERT_TRUE(Start("leave"));  // it may be gone again by the time we look
  ASSERT_TRUE(WaitForEvent("closed 0"));
  EXPECT_EQ(m_sink.events, (std::vector<std::string>{"ready", "closed 0"}));
  EXPECT_EQ(m_manager->GetClientProcessId(), 0);
  EXPECT_FALSE(m_sink.Relays(kReportMain, 1).empty());  // its last report came before its close

  // Dropped, a client keeps running; when the hall's window goes, it ends by itself.
  m_sink.onReady = nullptr;
  m_sink.events.clear();
  StartLinked("echo");
  const int pid = m_manager->GetClientProcessId();
  EXPECT_TRUE(m_manager->DropGameClient(false));
  EXPECT_TRUE(m_sink.events == std::vector<std::string>{"ready"});
  EXPECT_FALSE(ProcessGone(pid));
  m_manager.reset();
  EXPECT_TRUE(PumpUntil([&] { return ProcessGone(pid); }, 15000));
}

TEST_F(ProcessManagerTest, RegistrationRules) {
  ASSERT_TRUE(Start("silent"));
  const auto pid = static_cast<std::uint64_t>(m_manager->GetClientProcessId());
  const WindowHandle first = (pid << 32) | 0x7001;
  const WindowHandle second = (pid << 32) | 0x7002;
  const WindowHandle foreign = (static_cast<std::uint64_t>(::getpid()) << 32) | 0x7001;
  const std::uint8_t data[4] = {1, 0, 2, 0};
  using namespace channel_cmd;

  // Before any registration the client's windows are heard; other processes are not.
  EXPECT_TRUE(m_manager->OnControlData(kMainRelay, kSubRelayToServer, data, 4, second));
  EXPECT_FALSE(m_manager->OnControlData(kMainRelay, kSubRelayToServer, data, 4, foreign));
  EXPECT_FALSE(m_manager->OnControlData(kMainControl, kSubRegister, nullptr, 0, foreign));
  EXPECT_EQ(m_manager->GetClientWindow(), 0u);
  ASSERT_EQ(m_sink.packets.size(), 1u);

  EXPECT_TRUE(m_manager->OnControlData(kMainControl, kSubRegister, nullptr, 0, first));
  EXPECT_EQ(m_manager->GetClientWindow(), first);
  EXPECT_FALSE(m_manager->OnControlData(kMainControl, kSubRegister, nullptr, 0, first));
  EXPECT_FALSE(m_manager->OnControlData(kMainControl, kSubRegister, nullptr, 0, second));
  EXPECT_EQ(m_manager->GetClientWindow(), first);
  EXPECT_EQ(m_sink.events, std::vector<std::string>{"ready"});

  // After it only the registered window is heard.
  EXPECT_FALSE(m_manager->OnControlData(kMainRelay, kSubRelayToServer, data, 4, second));
  EXPECT_TRUE(m_manager->OnControlData(4, 105, data, 4, first));
  ASSERT_EQ(m_sink.packets.size(), 2u);
  EXPECT_EQ(m_sink.packets[1].mainId, 4);
  EXPECT_EQ(m_sink.packets[1].subId, 105);

  // Its close announcement lets the process go without ending it.
  EXPECT_FALSE(m_manager->OnControlData(kMainControl, kSubClientClosing, nullptr, 0, second));
  EXPECT_TRUE(m_manager->OnControlData(kMainControl, kSubClientClosing, nullptr, 0, first));
  EXPECT_EQ(m_sink.events, (std::vector<std::string>{"ready", "closed 0"}));
  EXPECT_EQ(m_manager->GetClientProcessId(), 0);
  EXPECT_FALSE(ProcessGone(static_cast<int>(pid)));
  ::kill(static_cast<int>(pid), SIGKILL);

  // With no client at all nothing is heard.
  EXPECT_FALSE(m_manager->OnControlData(kMainRelay, kSubRelayToServer, data, 4, first));
  EXPECT_TRUE(m_manager->SetManagerSink(nullptr));
  EXPECT_FALSE(m_manager->OnControlData(kMainRelay, kSubRelayToServer, data, 4, first));
}

TEST_F(ProcessManagerTest, PacketsOfAnotherProcessAreRefused) {
  auto foreign = [&](WindowHandle claimed) {
    auto process =
        Process::Start(zenvo::test::TestBinDirectory() + "/bridge_peer",
                       {"foreign", std::to_string(m_manager->GetControlWindow()), std::to_string(claimed)});
    EXPECT_TRUE(process != nullptr);
    if (!process) return -1;
    PumpUntil([&] { return !process->IsRunning(); }, 15000);
    PumpUntil([] { return false; }, 200);  // let queued packets come out
    return process->ExitCode().value_or(-1);
  };

  // Before registration: its own window, honestly named. The channel queues the deferred
  // packets, but the manager hears nothing of them, nor of the immediate ones.
  ASSERT_TRUE(Start("silent"));
  EXPECT_EQ(foreign(0), 2);
  EXPECT_TRUE(m_sink.events.empty());
  EXPECT_TRUE(m_sink.packets.empty());
  EXPECT_EQ(m_manager->GetClientWindow(), 0u);
  EXPECT_TRUE(m_manager->CloseGameClient(false));

  // After registration: naming the client's own window as the sender is refused by the desktop
  // before the channel sees anything.
  StartLinked("echo");
  WaitForReport(2);  // the activation's report is the last thing it sends by itself
  const WindowHandle client = m_manager->GetClientWindow();
  const std::size_t heard = m_sink.packets.size();
  EXPECT_EQ(foreign(client), 0);
  EXPECT_EQ(m_sink.packets.size(), heard);
  EXPECT_EQ(m_sink.events, std::vector<std::string>{"ready"});
  EXPECT_EQ(m_manager->GetClientWindow(), client);
  ASSERT_TRUE(SendRelay(Relay(kReportMain, 8, "still here")));  // the real client is still heard
  EXPECT_EQ(WaitForReport(8), "still here");
}

TEST(ProcessManagerFactoryTest, AnswersItsInterfaces) {
  ProcessManagerPtr manager = CreateProcessManager();
  ASSERT_TRUE(manager);
  EXPECT_EQ(manager->QueryInterface(IProcessManager::kGuid, kInterfaceVersion), manager.get());
  auto* sink = static_cast<IProcessControlSink*>(
      manager->QueryInterface(IProcessControlSink::kGuid, kInterfaceVersion));
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(static_cast<IProcessManager*>(static_cast<CProcessManager*>(sink)), manager.get());
  EXPECT_NE(manager->QueryInterface(IUnknownEx::kGuid, kInterfaceVersion), nullptr);
  EXPECT_EQ(manager->QueryInterface(IProcessManagerSink::kGuid, kInterfaceVersion), nullptr);
  EXPECT_EQ(manager->QueryInterface(IProcessManager::kGuid, 0x07010100), nullptr);

  // Without a client the typed sends do nothing; SendToClient needs the channel first.
  EXPECT_FALSE(manager->IsClientLinked());
  EXPECT_FALSE(manager->SendToClient(2, 101));
  EXPECT_FALSE(manager->SendUserRelation(1, 1));
  EXPECT_TRUE(manager->CloseGameClient(true));
  EXPECT_TRUE(manager->DropGameClient(false));
  zenvo::test::ControlSink notAManagerSink;
  EXPECT_FALSE(manager->SetManagerSink(&notAManagerSink));
}
