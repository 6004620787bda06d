// The hall controller: its window, the platform events it reacts to, the online-count timer in
// virtual time against the stand-in login server, sign-out and account switch.
#include <gtest/gtest.h>

#include "catalog/HallFlags.h"
#include "catalog/PlatformProxy.h"
#include "catalog/RoomlessPlazaSink.h"
#include "devserver/WebServer.h"
#include "platform/Clock.h"
#include "platform/DesktopServices.h"
#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "shell/GlobalUserInfo.h"
#include "shell/ParameterGlobal.h"
#include "tests/services/LogonTestSupport.h"
#include "transport/TransportClosing.h"
#include "update/GlobalUnits.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

// The hall frame: writes down what the controller tells it.
class RecordingPlaza : public CRoomlessPlazaSink {
 public:
  // Ordered log of the frame callbacks that record themselves; ConfirmWithParent,
  // MessageWithParent, RefreshUserPanel and the room and download callbacks never appear in it, so
  // tests can compare against exact sequences.
  std::vector<std::string> calls;
  // ConfirmBox returns this value, 1 by default, so any confirmation the controller asks for is
  // answered yes unless a test sets it to 0.
  int confirmAnswer = 1;
  // Counts OnOnlineCountsUpdated calls: SignIn waits for the first one, and each online timer
  // period is expected to add exactly one more.
  int onlineBatches = 0;
  std::vector<CGameServerItem*> entered;
  std::vector<CGameListItem*> updated;


  void OnShowHall() override { calls.push_back("show-hall"); }
  void OnAllRoomsClosed() override { calls.push_back("all-rooms-closed"); }
  // Answers 0 without logging, unlike ConfirmBox, which logs "confirm" and returns confirmAnswer.
  int ConfirmWithParent(platform::WindowHandle, std::u16string_view) override { return 0; }
  int ConfirmBox(std::u16string_view) override {
    calls.push_back("confirm");
    return confirmAnswer;
  }
  void MessageWithParent(platform::WindowHandle, std::u16string_view, std::uint32_t) override {}
  void MessageBoxOp(std::u16string_view, std::uint32_t flags) override {
    calls.push_back("message " + std::to_string(flags));
  }
  void RefreshUserPanel() override {}
  void HideLoading() override { calls.push_back("hide-loading"); }
  void OpenDownload(std::u16string_view, std::u16string_view, std::uint16_t, std::uint16_t) override {}
  void ShowMainWindow(int flag) override { calls.push_back("show-main " + std::to_string(flag)); }
  void EnterRoom(CGameServerItem* server) override { entered.push_back(server); }
  // Hands the record back unchanged.
  tagLevelProgress* UpdateLevelProgress(tagLevelProgress* record) override { return record; }
  void LeaveRoomView() override {}

  void OnCatalogFinished() override { calls.push_back("catalogue"); }
  void OnKindRoomsFinished(std::uint16_t) override {}
  void OnOnlineCountsUpdated() override { ++onlineBatches; }
  void OnCatalogItemInserted(CGameListItem*) override {}
  void OnCatalogItemUpdated(CGameListItem* item) override { updated.push_back(item); }
  void OnCatalogItemDeleted(CGameListItem*) override { calls.push_back("deleted"); }

  // True if the call was logged at least once, whatever its position or how many times it was
  // logged.
  bool Has(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
};

// Filled by the cookie hooks installed in SetUp; those hooks are lambdas without captures, so they
// record into globals rather than fixture members.
std::vector<std::string> g_clearedSites;
std::vector<std::string> g_cookies;

class PlatformProxyTest : public ::testing::Test {
 protected:
  // Order matters: the hooks are installed before anything can sign in, and the web server's URL
  // is exported before the config loads and the proxy exists. ProgramDirectoryFor takes the login
  // server's port, so the server must be created before it and before m_config.Load.
  void SetUp() override {
    ForgetAccounts();
    g_clearedSites.clear();
    g_cookies.clear();
    platform::SetCookieClearer([](const std::string& url) {
      g_clearedSites.push_back(url);
      return true;
    });
    platform::SetCookieWriter([](const std::string& url, const std::string& name, const std::string& value) {
      g_cookies.push_back(url + " " + name + "=" + value);
      return true;
    });
    // An update server that knows one game.
    const std::string web = ScratchDirectory() + "/web";
    std::filesystem::create_directories(web + "/zenvochess");
    std::ofstream(web + "/zenvochess/version.txt") << "1.0.0";
    ASSERT_TRUE(m_web.Start(web));
    ::setenv("ZENVO_UPDATE_URLS", m_web.BaseUrl().c_str(), 1);
    // Both flags start false, so the sign-out and switch tests can see which of them the
    // controller sets.
    SetRestartLauncher(false);
    SetClearAutoLogon(false);
    m_server = std::make_unique<LoginServer>(SmallWorld());
    ProgramDirectoryFor(m_server->server->Port());
    ASSERT_TRUE(m_config.Load());
    m_proxy = std::make_unique<CPlatformProxy>();
    // Both sinks are attached before CreateProxyWindow, so no callback from window creation can go
    // to a missing sink.
    m_proxy->SetPlazaSink(&m_plaza);
    m_proxy->SetLoginSink(&m_login);
    ASSERT_TRUE(m_proxy->CreateProxyWindow());
  }
  // The proxy is destroyed first, while the hooks, virtual time and environment it may use are
  // still in place; then each global setting is reset so the next test starts clean.
  void TearDown() override {
    m_proxy.reset();
    platform::UseVirtualTime(false);
    SetTransportClosing(false);
    platform::SetCookieClearer(nullptr);
    platform::SetCookieWriter(nullptr);
    ::unsetenv("ZENVO_UPDATE_URLS");
  }

  // Pumps for up to 5000 ms until the logon sink has seen "finish", the logon mission is idle and
  // exactly one batch of online counts has arrived. A fatal ASSERT here only returns from this
  // helper, so the calling test goes on after a failed sign-in.
  void SignIn() {
    ASSERT_TRUE(m_proxy->GetMissionLogon().LogonByAccount(u"alice", u"alice-pass", false, false));
    // Logon done, and the online counts that event 1 asked for have arrived.
    ASSERT_TRUE(platform::PumpUntil(
        [&] {
          return m_login.Has("finish") && !m_proxy->GetMissionLogon().IsActive() &&
                 m_plaza.onlineBatches == 1;
        },
        5000));
  }
  // Dispatches synchronously to the proxy's window, so the handler's effects are visible as soon
  // as this returns; the LParam defaults to 0.
  platform::LResult Send(std::uint32_t message, platform::WParam w, platform::LParam l = 0) {
    return platform::SendMessage(m_proxy->GetWindow(), message, w, l);
  }

  devserver::WebServer m_web;
  CPlatformConfig m_config;
  // The tests read these objects to see the controller's effects: m_user after sign-out or a face
  // change, m_units.FindItem after the catalogue, m_events.Windows for the registered window.
  CGlobalUnits m_units;
  CGlobalUserInfo m_user;
  CParameterGlobal m_parameters;
  CPlatformEvent m_events;
  std::unique_ptr<LoginServer> m_server;
  // Declared before m_proxy, so by the reverse order of destruction both sinks outlive the
  // controller that calls them.
  RecordingPlaza m_plaza;
  RecordingLogonSink m_login;
  std::unique_ptr<CPlatformProxy> m_proxy;
};

TEST_F(PlatformProxyTest, TheHiddenWindowIsTheHallsMainWindow) {
  const platform::WindowHandle window = m_proxy->GetWindow();
  EXPECT_EQ(platform::WindowClassName(window), "ZenvoHalvix");
  EXPECT_EQ(platform::WindowTitle(window), "Zenvo游戏中心");
  EXPECT_FALSE(m_proxy->IsHallVisible());
  EXPECT_EQ(m_events.Windows(), (std::vector<platform::WindowHandle>{window}));
  EXPECT_EQ(CPlatformProxy::Instance(), m_proxy.get());
  // Both missions share the controller's manager, the list mission first.
  EXPECT_EQ(m_proxy->GetMissionList().GetMissionManager(), &m_proxy->GetMissionManager());
  EXPECT_EQ(m_proxy->GetMissionLogon().GetMissionManager(), &m_proxy->GetMissionManager());

  Send(kWmShowHall, 0);
  Send(kWmSwallowed, 0);
  Send(platform::kWmActivate, 0);  // a second hall brings this one forward
  // Only two entries: kWmShowHall and kWmActivate each ask for the main window, and kWmSwallowed
  // adds nothing to the log.
  EXPECT_EQ(m_plaza.calls, (std::vector<std::string>{"show-main 1", "show-main 1"}));
}

TEST_F(PlatformProxyTest, LogonShowsTheHallAndRefreshesOnlineCountsEveryTenSeconds) {
  // With virtual time, the online timer fires only when AdvanceTime moves the clock, so each
  // period can be stepped exactly.
  platform::UseVirtualTime(true);
  SignIn();
  EXPECT_TRUE(m_plaza.Has("catalogue"));
  EXPECT_TRUE(m_plaza.Has("show-hall"));
  // The complete catalogue started the update check of each kind's item in the background.
  CUpdateItem* chess = m_units.FindItem("ZenvoChess");
  ASSERT_NE(chess, nullptr);
  // The background update check has to reach at least kCheckCurrent within 5 seconds of pumping.
  EXPECT_TRUE(platform::PumpUntil([&] { return chess->CheckStatus() >= kCheckCurrent; }, 5000));
  // "WriteCookie" is on by default: the web site's login cookies were stored.
  const std::string site = deployment::kWebSiteAddress;
  // The three cookies are written in this order to the same site; the password cookie carries the
  // user's stored digest converted to UTF-8.
  EXPECT_EQ(g_cookies, (std::vector<std::string>{
                           site + " UserID=7", site + " Accounts=alice",
                           site + " Password=" + platform::Utf16ToUtf8(FixedText(m_user.passwordDigest))}));

  CGameServerItem* room = m_proxy->GetServerListData().FindGameServer(40);
  ASSERT_NE(room, nullptr);
  // The unary + yields a plain integer copy of the record field for the vector; SignIn's batch
  // supplies this first count.
  std::vector<std::uint32_t> counts{+room->GetRecord().onlineCount};
  // Rounds start at 2 because SignIn already produced batch 1. One millisecond short of
  // kOnlineTimerMs no new batch may arrive; the last millisecond must bring one.
  for (int round = 2; round <= 3; ++round) {
    platform::AdvanceTime(kOnlineTimerMs - 1);
    platform::ProcessPendingMessages();
    EXPECT_EQ(m_plaza.onlineBatches, round - 1);
    platform::AdvanceTime(1);
    ASSERT_TRUE(platform::PumpUntil([&] { return m_plaza.onlineBatches == round; }, 5000));
    counts.push_back(+room->GetRecord().onlineCount);
  }
  // Three requests: one from the logon and one for each of the two timer rounds.
  EXPECT_EQ(m_server->handler->OnlineRequests(), 3);
  // The stand-in's counts move from one request to the next.
  EXPECT_NE(counts[0], counts[1]);
  EXPECT_NE(counts[1], counts[2]);
  // Kind 10's total equals its two servers' counts added, 40 and 41, after the latest batch.
  EXPECT_EQ(+m_proxy->GetServerListData().FindGameKind(10)->GetRecord().onlineCount,
            counts[2] + m_proxy->GetServerListData().FindGameServer(41)->GetRecord().onlineCount);
}

// One row of the installed-game table: the kind and server passed to RaiseInstalled, and whether a
// room is expected to be entered.
struct InstalledCase {
  const char* name;
  std::uint16_t kindId;
  std::uint16_t serverId;
  bool enters;
};

TEST_F(PlatformProxyTest, EventTwentyRefreshesTheKindAndEntersAKnownRoom) {
  SignIn();
  const InstalledCase cases[] = {{"known room", 10, 40, true},
                                 {"zero server only refreshes", 10, 0, false},
                                 {"unknown server", 10, 99, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_plaza.entered.clear();
    m_plaza.updated.clear();
    m_proxy->RaiseInstalled(c.kindId, c.serverId);
    // The kind's update is awaited first; ProcessPendingMessages then runs anything posted after
    // it, so an entry into the room, if any, is already logged before the check.
    ASSERT_TRUE(platform::PumpUntil([&] { return !m_plaza.updated.empty(); }, 5000));
    EXPECT_EQ(m_plaza.updated.front(), m_proxy->GetServerListData().FindGameKind(c.kindId));
    platform::ProcessPendingMessages();
    if (c.enters) {
      EXPECT_EQ(m_plaza.entered,
                (std::vector<CGameServerItem*>{m_proxy->GetServerListData().FindGameServer(40)}));
    } else {
      EXPECT_TRUE(m_plaza.entered.empty());
    }
  }
}

TEST_F(PlatformProxyTest, SwitchingAccountWithoutRoomsAsksNothing) {
  SignIn();
  // No room is open, so the switch goes through without asking for confirmation.
  EXPECT_FALSE(m_proxy->HasRooms());
  EXPECT_TRUE(m_proxy->SwitchAccount());
  EXPECT_FALSE(m_plaza.Has("confirm"));
  EXPECT_TRUE(m_plaza.Has("all-rooms-closed"));  // event 2 reached the controller
  EXPECT_EQ(m_user.userId, 0u);
  EXPECT_TRUE(FixedText(m_user.passwordDigest).empty());
  EXPECT_EQ(g_clearedSites, (std::vector<std::string>{deployment::kWebSiteAddress}));
  EXPECT_TRUE(IsRestartLauncher());
  EXPECT_TRUE(IsClearAutoLogon());
}

TEST_F(PlatformProxyTest, SignOutCommandResetsTheUserWithoutRestarting) {
  SignIn();
  // A marker in thirdBlock shows that sign-out resets the user id but leaves that block as it was.
  m_user.thirdBlock[0] = 0x77;
  Send(kWmCommand, kCommandSignOut);
  EXPECT_EQ(m_user.userId, 0u);
  EXPECT_EQ(m_user.thirdBlock[0], 0x77);
  EXPECT_TRUE(m_plaza.Has("all-rooms-closed"));
  EXPECT_EQ(g_clearedSites.size(), 1u);
  EXPECT_FALSE(IsRestartLauncher());
}

TEST_F(PlatformProxyTest, SetUserFaceChangesOnlyTheSignedInUser) {
  // Counts the events raised while it exists, starting from zero here.
  EventRecorder recorder;
  m_user.userId = 7;
  m_user.faceId = 1;
  m_user.customFaceId = 99;
  m_user.customFace[100] = 5;
  // User 8 is not the signed-in user 7, so nothing changes and no event is raised.
  m_proxy->SetUserFace(8, 4);
  EXPECT_EQ(m_user.faceId, 1);
  EXPECT_EQ(recorder.Count(kEventUserInfoChanged), 0);
  // For the signed-in user the face becomes 4, the custom face id and data are cleared, and
  // exactly one change event is raised.
  m_proxy->SetUserFace(7, 4);
  EXPECT_EQ(m_user.faceId, 4);
  EXPECT_EQ(m_user.customFaceId, 0u);
  EXPECT_EQ(m_user.customFace[100], 0);
  EXPECT_EQ(recorder.Count(kEventUserInfoChanged), 1);
}

TEST_F(PlatformProxyTest, DropCatalogServerDeletesTheRoom) {
  SignIn();
  EXPECT_TRUE(m_proxy->DropCatalogServer(10, 41));
  EXPECT_EQ(m_proxy->GetServerListData().FindGameServer(41), nullptr);
  EXPECT_TRUE(m_plaza.Has("deleted"));
}

TEST_F(PlatformProxyTest, ConfirmAndMessageGoToTheHallFrame) {
  // An answer of 0, not the default 1, shows that Confirm returns the frame's answer.
  m_plaza.confirmAnswer = 0;
  EXPECT_EQ(m_proxy->Confirm(u"确定？"), 0);
  m_proxy->Message(u"提示", 0);
  EXPECT_EQ(m_plaza.calls, (std::vector<std::string>{"confirm", "message 0"}));
  EXPECT_EQ(m_proxy->QueryHall(1, 2), 0);
}

TEST_F(PlatformProxyTest, TheBossHotKeyTogglesTheWindowOnlyWhenSignedIn) {
  // With userId 0 no one is signed in, so the hot key is ignored; once signed in only
  // kBossHotKeyId toggles, and the id after it has no effect.
  Send(platform::kWmHotKey, kBossHotKeyId);
  EXPECT_FALSE(m_proxy->IsHallVisible());
  m_user.userId = 7;
  Send(platform::kWmHotKey, kBossHotKeyId);
  EXPECT_TRUE(m_proxy->IsHallVisible());
  Send(platform::kWmHotKey, kBossHotKeyId + 1);
  EXPECT_TRUE(m_proxy->IsHallVisible());
  Send(platform::kWmHotKey, kBossHotKeyId);
  EXPECT_FALSE(m_proxy->IsHallVisible());
}

TEST_F(PlatformProxyTest, ExitHallSilencesTheTransportAndClosesTheWindow) {
  const platform::WindowHandle window = m_proxy->GetWindow();
  m_proxy->ExitHall();
  EXPECT_TRUE(IsTransportClosing());
  EXPECT_FALSE(platform::IsWindow(window));
  // The hall's loop ends with its window.
  EXPECT_EQ(platform::RunMessageLoop(), 0);
}

TEST_F(PlatformProxyTest, MessageHallQuitDestroysTheWindow) {
  const platform::WindowHandle window = m_proxy->GetWindow();
  // A WParam of 0 leaves the window alive; 1 destroys it.
  Send(kWmHallQuit, 0);
  EXPECT_TRUE(platform::IsWindow(window));
  Send(kWmHallQuit, 1);
  EXPECT_FALSE(platform::IsWindow(window));
  EXPECT_EQ(platform::RunMessageLoop(), 0);
}

}  // namespace
