// The hall's login window against the stand-in login server with the demo world: signing in,
// the server's refusal, the remembered accounts, the self-update from a stand-in update server
// and the hand-over to the launcher after it.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalog/HallFlags.h"
#include "catalog/PlatformProxy.h"
#include "devserver/DemoWorld.h"
#include "devserver/LoginWorld.h"
#include "devserver/WebServer.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "platform/TextCodec.h"
#include "shell/GlobalUserInfo.h"
#include "shell/HallCommandLine.h"
#include "shell/KQRegKey.h"
#include "shell/ParameterGlobal.h"
#include "shell/PlatformConfig.h"
#include "shell/PlatformEvent.h"
#include "tests/services/LogonTestSupport.h"
#include "tests/windows/LauncherTestSupport.h"
#include "tests/windows/WindowChecks.h"
#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/ListUI.h"
#include "toolkit/Manager.h"
#include "toolkit/Progress.h"
#include "toolkit/WebBrowser.h"
#include "transport/TransportClosing.h"
#include "update/FileUtilities.h"
#include "update/GlobalUnits.h"
#include "windows/dialogs/CommonDialogs.h"
#include "windows/login/LoginWnd.h"

using namespace zenvo;
using namespace zenvo::test;
using namespace zenvo::toolkit;
using zenvo::windows::CDuiLoginWnd;

namespace {

// platform::FindWindow returns 0 when no window of the class is open, and the tests compare
// against 0 to tell whether a message box or the loading window is up.
constexpr char kMessageBoxClass[] = "FrmMessageBoxWnd";
constexpr char kLoadingClass[] = "FrmLoadingWnd";

// A parse failure of the demo world is a non-fatal failure carrying the parser's error; the test
// then goes on with an empty world instead of dereferencing the empty result.
devserver::LoginWorld DemoWorld() {
  std::string error;
  auto world = devserver::ParseWorld(devserver::DemoWorldText(), error);
  EXPECT_TRUE(world) << error;
  return world ? *world : devserver::LoginWorld{};
}

// A remembered account as the logon mission leaves it below "UserInfo".
void RememberAccount(std::uint32_t userId, const std::u16string& account, const std::u16string& password,
                     bool automatic) {
  // Unlike launcher::RememberAccount, this opens "UserInfo" through OpenItem, names the user key
  // with UserKeyName, always scrambles the password, adds FaceID and a subkey, and leaves
  // LastUserID to SetLastUser; only the opening and the key creation are asserted.
  CKQRegKey userInfo;
  ASSERT_TRUE(userInfo.OpenItem(u"UserInfo", true));
  CKQRegKey user = userInfo.CreateSubKey(UserKeyName(userId));
  ASSERT_TRUE(user);
  user.WriteString(u"UserAccount", account);
  user.WriteScrambledString(u"UserPassword", password);
  user.WriteDWORD(u"LogonAuto", automatic ? 1 : 0);
  user.WriteDWORD(u"FaceID", 3);
  // Something below the user's own key, which forgetting the account removes too.
  CKQRegKey below = user.CreateSubKey(u"Games");
  // The value makes "Games" a non-empty key, so ForgettingAnAccountRemovesOnlyItsKey has to remove
  // a user key that still has children.
  below.WriteDWORD(u"Count", 1);
}

// LastUserID sits on "UserInfo" itself, not below a user key; writing 0 names no account, which
// RemembersAccountsAndPreselectsTheLastOne expects to leave both edits empty.
void SetLastUser(std::uint32_t userId) {
  CKQRegKey userInfo;
  ASSERT_TRUE(userInfo.OpenItem(u"UserInfo", true));
  userInfo.WriteDWORD(u"LastUserID", userId);
}

// Gives false when "UserInfo" itself is missing, so after ForgetAccounts every id reads as absent.
bool UserKeyExists(std::uint32_t userId) {
  CKQRegKey userInfo;
  if (!userInfo.OpenItem(u"UserInfo", false)) return false;
  return static_cast<bool>(userInfo.OpenSubKey(UserKeyName(userId)));
}

// The text of the open message box, or nothing.
std::optional<std::string> MessageBoxText() {
  // The handle is turned into a window object only when one was found; a box without a TXT_CONTENT
  // control also gives nothing.
  const platform::WindowHandle box = platform::FindWindow(kMessageBoxClass);
  CWindowBase* window = box != 0 ? CWindowBase::FromHandle(box) : nullptr;
  if (window == nullptr) return std::nullopt;
  CControlUI* content = window->FindControl<CControlUI>("TXT_CONTENT");
  return content != nullptr ? std::optional<std::string>(content->GetText()) : std::nullopt;
}

void CloseMessageBox() {
  const platform::WindowHandle box = platform::FindWindow(kMessageBoxClass);
  // Closes at most the first box found, then waits up to 2000 ms for the class to vanish; the
  // wait's result is ignored, so TearDown goes on regardless.
  if (CWindowBase* window = box != 0 ? CWindowBase::FromHandle(box) : nullptr) window->Close(0);
  platform::PumpUntil([] { return platform::FindWindow(kMessageBoxClass) == 0; }, 2000);
}

// Answers the next message box as soon as it is shown (also inside its modal loop) and keeps
// its text.
class MessageBoxCloser {
 public:
  // The closer polls by posting kPoll to its own message window; because a posted message is
  // dispatched by whatever loop runs, the modal loop of the box also delivers it, and each poll
  // either closes the box or posts the next poll.
  MessageBoxCloser() {
    m_window.Create("ZenvoTestBoxCloser", "",
                    [this](std::uint32_t message, platform::WParam, platform::LParam) {
                      // Only the private poll message is handled; every other message is answered
                      // with 0.
                      if (message != kPoll) return platform::LResult{0};
                      if (const auto text = MessageBoxText()) {
                        shownText = *text;
                        // After a box is closed no further poll is posted, so one closer answers
                        // exactly one box.
                        CWindowBase::FromHandle(platform::FindWindow(kMessageBoxClass))->Close(0);
                      } else {
                        platform::PostMessage(m_window.Handle(), kPoll, 0, 0);
                      }
                      return platform::LResult{0};
                    });
    // Polling starts in the constructor, so the closer has to exist before the action that shows
    // the box; the tests build it just before Click.
    platform::PostMessage(m_window.Handle(), kPoll, 0, 0);
  }
  // Stays empty until a box with content was seen; tests pump until it holds a value and then
  // compare the text.
  std::optional<std::string> shownText;

 private:
  // A message number above the user base, so it cannot be mistaken for a system message the window
  // also receives.
  static constexpr std::uint32_t kPoll = platform::kWmUser + 1;
  platform::MessageWindow m_window;
};

class LoginWndTest : public ::testing::Test {
 protected:
  // The program folder is derived from the server's port, so the server has to be running before
  // m_programDir is set and the skin copied into it.
  void SetUp() override {
    // The browser control's engine is off for the tests; SkinHasEveryControlTheWindowNeeds still
    // reads the URL the control was given.
    CWebBrowserUI::SetEngineEnabled(false);
    // Skins and pictures come from the program folder of each test.
    CManagerUI::SetResourceRoot("");
    ForgetAccounts();
    m_server = std::make_unique<LoginServer>(DemoWorld());
    m_programDir = ProgramDirectoryFor(m_server->server->Port());
    // Copied whole and without overwrite options, into the folder that belongs to this server's
    // port.
    std::filesystem::copy(SourceDirectory() + "/skin", m_programDir + "/skin",
                          std::filesystem::copy_options::recursive);
    // Both process-wide switches are reset before every test, so one test's setting cannot carry
    // into the next.
    SetRestartLauncher(false);
    SetClearAutoLogon(false);
  }

  // Loading window and message box go first, then the window before the proxy it was handed to as
  // login sink.
  void TearDown() override {
    windows::HideLoading();
    CloseMessageBox();
    m_window.reset();
    m_proxy.reset();
    // Process state a test may change: the transport-closing flag, and the update address that
    // LoginSelfUpdateTest::Publish sets.
    SetTransportClosing(false);
    ::unsetenv("ZENVO_UPDATE_URLS");
  }

  // The process-wide objects of the hall, the controller and the window.
  void Open() {
    // Open runs again in the loop tests after m_window and m_proxy were reset, so configuration is
    // reloaded and a fresh proxy and window are built each pass; the sink is set before the window
    // is created.
    ASSERT_TRUE(m_config.Load());
    m_proxy = std::make_unique<CPlatformProxy>();
    ASSERT_TRUE(m_proxy->CreateProxyWindow());
    m_window = std::make_unique<CDuiLoginWnd>();
    m_proxy->SetLoginSink(m_window.get());
    // The size constants give the 595 by 409 client area that SkinHasEveryControlTheWindowNeeds
    // and TheWindowKeepsItsSizeAndItsControls check.
    ASSERT_TRUE(m_window->Create(0, windows::kLoginWindowTitle, windows::kLoginWindowStyle, 0, 0, 0,
                                 windows::kLoginWindowWidth, windows::kLoginWindowHeight))
        << m_window->LastError();
    m_window->ShowWindow(true);
  }

  // The start-up check of "plaza" ended with `status`, as the update server answered it.
  void CheckEnded(int status) {
    // Marks the plaza item answered with `status`, calls the window's result handler with no
    // sender and 0, and processes pending messages so posted work lands before returning;
    // CheckEnded(kCheckCurrent) leaves IsReady true and the progress at 100.
    m_units.FindItem(kPlazaItemName)->SetServerAnswered(true);
    m_units.FindItem(kPlazaItemName)->SetCheckStatus(status);
    m_window->OnUpdateCheckResult(nullptr, 0);
    platform::ProcessPendingMessages();
  }

  template <class T>
  T* Control(const char* name) {
    // A missing control is recorded as a non-fatal failure naming it, and null is returned.
    T* control = m_window->FindControl<T>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  // The click goes straight through the manager as a notification, with no mouse input involved.
  void Click(const char* name) { m_window->GetManager().SendNotify(Control<CControlUI>(name), kNotifyClick); }
  // Text is set on the edits directly rather than typed, so no focus or key handling takes part.
  void Type(const char* account, const char* password) {
    Control<CEditUI>("TXT_NAME")->SetText(account);
    Control<CEditUI>("TXT_PWD")->SetText(password);
  }
  CListUI* List() { return Control<CListUI>("LIST_USERLIST"); }

  // These members stand in for the hall's process-wide objects: the window sees them without being
  // given them, m_units holds the plaza item CheckEnded edits, and m_user shows the signed-in id.
  CPlatformConfig m_config;
  CGlobalUnits m_units;
  CGlobalUserInfo m_user;
  CPlatformEvent m_events;
  CParameterGlobal m_parameters;
  std::unique_ptr<LoginServer> m_server;
  std::string m_programDir;
  std::unique_ptr<CPlatformProxy> m_proxy;
  std::unique_ptr<CDuiLoginWnd> m_window;
};

TEST_F(LoginWndTest, SkinHasEveryControlTheWindowNeeds) {
  Open();
  EXPECT_TRUE(m_window->MissingControls().empty());
  EXPECT_EQ(m_window->GetWindowRect().Width(), 595);
  EXPECT_EQ(m_window->GetWindowRect().Height(), 409);
  // Sign-in stays disabled until a start-up check has ended.
  EXPECT_FALSE(Control<CButtonUI>("BTN_OK")->IsEnabled());
  // The login page is looked up inside the program folder of this test, not in the source tree.
  EXPECT_EQ(Control<CWebBrowserUI>("WEB_LOGIN")->GetUrl(), m_programDir + "/skin/web/hall/loginS.html");
  // No hall program in this folder: version 0.0.0.0, and "ver" of the user settings.
  EXPECT_EQ(Control<CLabelUI>("LBL_VERSION")->GetText(), "当前版本：0.0.0.0,0");
}

// The window as the player sees it with a remembered account once the files are current;
// ZENVO_SCREENSHOT_DIR names where the picture goes (docs/screenshots), else the scratch folder.
TEST_F(LoginWndTest, RendersWithARememberedAccount) {
  RememberAccount(1001, u"zhangsan", u"zs123456", false);
  SetLastUser(1001);
  // The hall program of this folder and the platform version it last installed.
  std::filesystem::copy_file(ProgramBinDirectory() + "/Halvix", m_programDir + "/Halvix");
  std::ofstream(m_programDir + "/UserSet.ini") << R"({"ver": "1.0.3"})";
  Open();
  CheckEnded(kCheckCurrent);
  EXPECT_EQ(Control<CLabelUI>("LBL_VERSION")->GetText(),
            CDuiLoginWnd::VersionText(platform::ReadFileVersion(m_programDir + "/Halvix"), "1.0.3"));
  EXPECT_NE(platform::ReadFileVersion(m_programDir + "/Halvix"), 0u);
  // Taken from the environment when set, else the scratch folder.
  const char* folder = std::getenv("ZENVO_SCREENSHOT_DIR");
  const std::string path =
      std::string(folder != nullptr ? folder : ScratchDirectory().c_str()) + "/login.png";
  ASSERT_TRUE(m_window->SaveToPng(path));
  // More than 10000 bytes shows that a real picture was drawn, not an empty file.
  EXPECT_GT(std::filesystem::file_size(path), 10000u);
}

TEST(LoginVersionText, FormatsTheFourPartsAndThePlatformVersion) {
  EXPECT_EQ(CDuiLoginWnd::VersionText(0x0001000200030004ull, "1.0.3"), "当前版本：1.2.3.4,1.0.3");
  EXPECT_EQ(CDuiLoginWnd::VersionText(0x000A000000000FFFull, ""), "当前版本：10.0.0.4095,0");
}

TEST_F(LoginWndTest, SignInHidesTheWindowAndTheControllerGetsTheCatalogue) {
  Open();
  // Sign-in is only accepted once IsReady holds, so the check has to end before typing.
  CheckEnded(kCheckCurrent);
  ASSERT_TRUE(m_window->IsReady());
  EXPECT_EQ(Control<CLabelUI>("LBL_DISP")->GetText(), "最新版本");
  EXPECT_EQ(Control<CProgressUI>("PRO_TOTAL")->GetValue(), 100);
  Type("zhangsan", "zs123456");
  Click("BTN_OK");
  // The window hides and the loading window takes over at once.
  EXPECT_FALSE(m_window->IsWindowVisible());
  EXPECT_NE(platform::FindWindow(kLoadingClass), 0u);
  // Waits for both the window's signed-in state and the server having received the sign-in query,
  // for up to 5000 ms.
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return m_window->IsSignedIn() && m_server->Find(kMainUserService, kSubSignInQuery) != nullptr; },
      5000));
  EXPECT_FALSE(m_window->IsWindowVisible());
  EXPECT_EQ(platform::FindWindow(kLoadingClass), 0u);
  EXPECT_EQ(m_user.userId, 1001u);
  const CServerListData& catalogue = m_proxy->GetServerListData();
  EXPECT_GT(catalogue.GetGameKindCount(), 0u);
  EXPECT_NE(catalogue.FindGameServer(1), nullptr);
  CKQRegKey userInfo;
  ASSERT_TRUE(userInfo.OpenItem(u"UserInfo", false));
  // A successful sign-in stores the signed-in id 1001 as LastUserID.
  EXPECT_EQ(userInfo.ReadDWORD(u"LastUserID", 0), 1001u);
}

TEST_F(LoginWndTest, WrongPasswordShowsTheServersMessageAndKeepsTheWindow) {
  Open();
  CheckEnded(kCheckCurrent);
  Type("zhangsan", "wrong-password");
  Click("BTN_OK");
  // Not modal: the pump comes back while the box is open.
  ASSERT_TRUE(platform::PumpUntil([] { return MessageBoxText().has_value(); }, 5000));
  // The text is the server's refusal message unchanged.
  EXPECT_EQ(*MessageBoxText(), devserver::kLogonRefusedMessage);
  EXPECT_TRUE(m_window->IsWindowVisible());
  EXPECT_FALSE(m_window->IsSignedIn());
  EXPECT_EQ(platform::FindWindow(kLoadingClass), 0u);
  // The user id stays 0 after a refusal.
  EXPECT_EQ(m_user.userId, 0u);
}

// The launcher handed "zhangsan" over while "lisi" is the last remembered account: after the
// server's refusal the window shows the account the player typed, with the password selected.
TEST_F(LoginWndTest, ARefusedHandOverLeavesTheTypedAccountInTheField) {
  RememberAccount(1002, u"lisi", u"ls123456", false);
  SetLastUser(1002);
  Open();
  CheckEnded(kCheckCurrent);
  // LastUserID 1002 preselects the other account before the hand-over.
  ASSERT_EQ(Control<CEditUI>("TXT_NAME")->GetText(), "lisi");
  m_window->ShowWindow(false);
  // The hand-over signs in directly with the window hidden; its third argument is true, and the
  // remember option is then expected selected.
  m_window->LogonWith(u"zhangsan", u"wrong-password", true, false);
  ASSERT_TRUE(platform::PumpUntil([] { return MessageBoxText().has_value(); }, 5000));
  EXPECT_EQ(*MessageBoxText(), devserver::kLogonRefusedMessage);
  EXPECT_TRUE(m_window->IsWindowVisible());
  EXPECT_EQ(Control<CEditUI>("TXT_NAME")->GetText(), "zhangsan");
  EXPECT_EQ(Control<CEditUI>("TXT_PWD")->GetText(), "wrong-password");
  // Focus lands in the password edit so the player can retype it.
  EXPECT_EQ(FocusedName(*m_window), "TXT_PWD");
  EXPECT_TRUE(Control<COptionUI>("OPN_JZMM")->IsSelected());
}

// Tab walks the form as it reads: account, password, sign-in, the options, the account list's
// arrow and the links, then the caption; typed keys land in the edit that has the keyboard.
TEST_F(LoginWndTest, TabWalksAccountPasswordAndSignInAndTypedTextLandsThere) {
  Open();
  CheckEnded(kCheckCurrent);
  // Key events only reach an active window, so the test waits for the host widget first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_window->GetHostWidget()));
  EXPECT_EQ(FocusedName(*m_window), "TXT_NAME");
  QTest::keyClicks(KeyTarget(*m_window), "zhangsan");
  // TabWalk returns the names focused after each of n Tab presses, and with true walks backwards;
  // after the caption's close button focus wraps to the account edit.
  EXPECT_EQ(TabWalk(*m_window, 2), (std::vector<std::string>{"TXT_PWD", "BTN_OK"}));
  EXPECT_EQ(TabWalk(*m_window, 12),
            (std::vector<std::string>{"OPN_JZMM", "OPN_ZDDL", "BTN_DOWNUSERS", "BTN_ZHUCE", "BTN_WJMM",
                                      "BTN_JIESUO_BENJI", "BTN_GFWZ", "BTN_CZZX", "BTN_ZXKF", "BTN_MIN",
                                      "BTN_CLOSE", "TXT_NAME"}));
  EXPECT_EQ(TabWalk(*m_window, 2, true), (std::vector<std::string>{"BTN_CLOSE", "BTN_MIN"}));
  // From the minimise button four Tabs pass the close button and wrap round to the sign-in button.
  EXPECT_EQ(TabWalk(*m_window, 4), (std::vector<std::string>{"BTN_CLOSE", "TXT_NAME", "TXT_PWD", "BTN_OK"}));
  // One step back from the sign-in button lands on the password edit, where the typed password
  // goes.
  TabWalk(*m_window, 1, true);
  QTest::keyClicks(KeyTarget(*m_window), "zs123456");
  EXPECT_EQ(Control<CEditUI>("TXT_NAME")->GetText(), "zhangsan");
  EXPECT_EQ(Control<CEditUI>("TXT_PWD")->GetText(), "zs123456");
  // Enter in the password signs in.
  QTest::keyClick(KeyTarget(*m_window), Qt::Key_Return);
  EXPECT_FALSE(m_window->IsWindowVisible());
  EXPECT_TRUE(platform::PumpUntil([&] { return m_window->IsSignedIn(); }, 5000));
}

// The login window keeps its size: nothing to stretch or maximise.
TEST_F(LoginWndTest, TheWindowKeepsItsSizeAndItsControls) {
  Open();
  // Neither resizing nor maximising may change the client area.
  EXPECT_FALSE(m_window->CanMaximize());
  m_window->ResizeClient(1200, 900);
  m_window->Maximize();
  // The wait is expected to time out; its result is ignored and it only gives the window time to
  // apply any change.
  platform::PumpUntil([&] { return m_window->GetClientRect().Width() != 595; }, 300);
  EXPECT_EQ(m_window->GetClientRect(), (Rect{0, 0, 595, 409}));
  // No control may lie outside the client area.
  EXPECT_EQ(ControlsOutside(*m_window), std::vector<std::string>{});
}

// Sign-in opens whether or not the update server answered the start-up check, and the status
// line says which.
TEST_F(LoginWndTest, TheStatusLineSaysWhetherTheUpdateServerAnswered) {
  // Each pass builds its own window and proxy and resets them at the end, so the next Open starts
  // fresh.
  for (const bool answered : {true, false}) {
    SCOPED_TRACE(answered);
    Open();
    m_units.FindItem(kPlazaItemName)->SetServerAnswered(answered);
    m_units.FindItem(kPlazaItemName)->SetCheckStatus(kCheckCurrent);
    m_window->OnUpdateCheckResult(nullptr, 0);
    platform::ProcessPendingMessages();
    EXPECT_TRUE(m_window->IsReady());
    EXPECT_TRUE(Control<CButtonUI>("BTN_OK")->IsEnabled());
    EXPECT_EQ(Control<CLabelUI>("LBL_DISP")->GetText(),
              answered ? "最新版本" : "无法连接更新服务器，未能检查更新");
    m_window.reset();
    m_proxy.reset();
  }
}

TEST_F(LoginWndTest, ALostConnectionReportsTheFailureAndShowsTheWindowAgain) {
  // Set before Open, so the sign-in link is lost and the connection-failure text is expected.
  m_server->closeOnLink = true;
  Open();
  CheckEnded(kCheckCurrent);
  Type("zhangsan", "zs123456");
  // Built before the click because the failure box is shown inside its modal loop.
  MessageBoxCloser closer;
  Click("BTN_OK");
  EXPECT_FALSE(m_window->IsWindowVisible());
  ASSERT_TRUE(platform::PumpUntil([&] { return closer.shownText.has_value(); }, 5000));
  EXPECT_EQ(*closer.shownText, "服务器连接失败，请检查网络配置以及网络连接情况");
  EXPECT_TRUE(m_window->IsWindowVisible());
  EXPECT_FALSE(m_window->IsSignedIn());
  EXPECT_EQ(platform::FindWindow(kLoadingClass), 0u);
}

// `name` becomes the parameter's part of the test name and `text` is the message the box must
// show.
struct HostileCase {
  const char* name;
  Hostility hostility;
  const char* text;
};

class LoginHostileServerTest : public LoginWndTest, public ::testing::WithParamInterface<HostileCase> {
 protected:
  void SetUp() override {
    // The base SetUp starts m_server and copies the skin to its folder; m_programDir is then
    // replaced by the hostile server's folder.
    LoginWndTest::SetUp();
    // A quit an earlier test of this program left queued would end the message box's modal
    // loop at once: take every one of them, up to a quit of our own.
    constexpr int kOwnQuit = -7;
    // RunMessageLoop returns the code of the quit that ended it, so each leftover quit ends one
    // run with its own code and -7 marks that all were taken.
    platform::PostQuit(kOwnQuit);
    while (platform::RunMessageLoop() != kOwnQuit) {
    }
    m_hostile = std::make_unique<HostileLoginServer>(GetParam().hostility);
    m_programDir = ProgramDirectoryFor(m_hostile->server.Port());
    std::filesystem::copy(SourceDirectory() + "/skin", m_programDir + "/skin",
                          std::filesystem::copy_options::recursive);
  }
  std::unique_ptr<HostileLoginServer> m_hostile;
};

// A login server that stays silent, answers nonsense or never finishes the catalogue does not
// keep the player on the loading window: the login window comes back with a message.
TEST_P(LoginHostileServerTest, ThePlayerGetsTheLoginWindowBackWithAMessage) {
  const HostileCase& c = GetParam();
  Open();
  CheckEnded(kCheckCurrent);
  // Short deadlines: the loading window is up until the first of them passes.
  m_proxy->GetMissionManager().SetHandshakeDeadline(c.hostility == Hostility::Silent ? 30 : 60000);
  m_proxy->GetMissionLogon().SetDeadlines(c.hostility == Hostility::MalformedReplies ? 30 : 60000,
                                          c.hostility == Hostility::EndlessCatalogue ? 30 : 60000);
  Type("zhangsan", "zs123456");
  MessageBoxCloser closer;
  Click("BTN_OK");
  EXPECT_FALSE(m_window->IsWindowVisible());
  EXPECT_NE(platform::FindWindow(kLoadingClass), 0u);
  ASSERT_TRUE(platform::PumpUntil([&] { return closer.shownText.has_value(); }, 5000));
  EXPECT_EQ(*closer.shownText, c.text);
  EXPECT_TRUE(m_window->IsWindowVisible());
  EXPECT_FALSE(m_window->IsSignedIn());
  EXPECT_EQ(platform::FindWindow(kLoadingClass), 0u);
  // Within 5000 ms the hostile server must hold no connection from the client any more.
  EXPECT_TRUE(platform::PumpUntil([&] { return m_hostile->server.Connections().empty(); }, 5000));
}

// The name function turns each case's name into the test's suffix, such as Silent.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginHostileServerTest,
    ::testing::Values(HostileCase{"Silent", Hostility::Silent,
                                  "服务器连接失败，请检查网络配置以及网络连接情况"},
                      HostileCase{"MalformedReplies", Hostility::MalformedReplies,
                                  "连接服务器超时，登录失败，请稍后再次重试！"},
                      HostileCase{"EndlessCatalogue", Hostility::EndlessCatalogue,
                                  "连接服务器超时，游戏列表加载失败，请稍后再次重试！"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginWndTest, EnterOrSignInBeforeTheFilesAreKnownCurrentDoesNothing) {
  // The check had already ended when the window opened: the button is enabled, sign-in not.
  m_units.FindItem(kPlazaItemName)->SetCheckStatus(kCheckCurrent);
  Open();
  EXPECT_TRUE(Control<CButtonUI>("BTN_OK")->IsEnabled());
  EXPECT_FALSE(m_window->IsReady());
  Type("zhangsan", "zs123456");
  Click("BTN_OK");
  // Return in the password edit, the keyboard path to sign-in, is refused the same way.
  m_window->GetManager().SendNotify(Control<CEditUI>("TXT_PWD"), kNotifyReturn);
  EXPECT_FALSE(m_proxy->GetMissionLogon().IsActive());
  EXPECT_TRUE(m_window->IsWindowVisible());
  EXPECT_EQ(platform::FindWindow(kLoadingClass), 0u);
}

TEST_F(LoginWndTest, RemembersAccountsAndPreselectsTheLastOne) {
  struct Case {
    std::uint32_t lastUserId;
    const char* account;
    const char* password;
    bool remember;
    bool automatic;
  };
  // Last id 1002 preselects the account saved with automatic sign-in, 1001 the one without, and 0
  // preselects none, leaving both edits empty and both options off.
  const Case cases[] = {
      {1002, "lisi", "ls123456", true, true},
      {1001, "zhangsan", "zs123456", true, false},
      {0, "", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastUserId);
    ForgetAccounts();
    RememberAccount(1001, u"zhangsan", u"zs123456", false);
    RememberAccount(1002, u"lisi", u"ls123456", true);
    SetLastUser(c.lastUserId);
    Open();
    EXPECT_EQ(Control<CEditUI>("TXT_NAME")->GetText(), c.account);
    EXPECT_EQ(Control<CEditUI>("TXT_PWD")->GetText(), c.password);
    EXPECT_EQ(Control<COptionUI>("OPN_JZMM")->IsSelected(), c.remember);
    EXPECT_EQ(Control<COptionUI>("OPN_ZDDL")->IsSelected(), c.automatic);
    // Both accounts are listed whatever LastUserID says; their order is not relied on, so the
    // names go into a set, each entry carrying the account as user data and the user id as tag.
    ASSERT_EQ(List()->GetCount(), 2);
    std::set<std::string> listed;
    for (int i = 0; i < 2; ++i) {
      CControlUI* entry = List()->GetItemAt(i);
      listed.insert(entry->GetUserData());
      auto* label = dynamic_cast<CContainerUI*>(entry)->FindSubControl("LBL_ACCOUNT");
      EXPECT_EQ(label->GetText(), entry->GetUserData());
      EXPECT_EQ(entry->GetTag(), entry->GetUserData() == "zhangsan" ? 1001u : 1002u);
    }
    EXPECT_EQ(listed, (std::set<std::string>{"zhangsan", "lisi"}));
    m_window.reset();
    m_proxy.reset();
  }
}

TEST_F(LoginWndTest, ListIsThirtyPixelsPerAccountAndFiveUnderTheAccountEdit) {
  // With 3 accounts the list is 30 * 3 + 5 = 95 pixels tall, with 0 it is 5; its top is 2 pixels
  // below the edit and its sides match the edit's.
  for (int accounts : {0, 1, 3}) {
    SCOPED_TRACE(accounts);
    ForgetAccounts();
    for (int i = 0; i < accounts; ++i)
      RememberAccount(2000 + i, u"player" + platform::Utf8ToUtf16(std::to_string(i)), u"pw", false);
    Open();
    EXPECT_FALSE(List()->IsVisible());
    // The arrow button toggles the list: the first click shows it and the second hides it.
    Click("BTN_DOWNUSERS");
    ASSERT_TRUE(List()->IsVisible());
    const Rect edit = Control<CEditUI>("TXT_NAME")->GetPos();
    const Rect list = List()->GetPos();
    EXPECT_EQ(list.Height(), 30 * accounts + 5);
    EXPECT_EQ(list.top, edit.bottom + 2);
    EXPECT_EQ(list.left, edit.left);
    EXPECT_EQ(list.right, edit.right);
    EXPECT_EQ(List()->GetCount(), accounts);
    Click("BTN_DOWNUSERS");
    EXPECT_FALSE(List()->IsVisible());
    m_window.reset();
    m_proxy.reset();
  }
}

TEST_F(LoginWndTest, PickingAnAccountFillsTheEditsAndClosesTheList) {
  RememberAccount(1001, u"zhangsan", u"zs123456", false);
  RememberAccount(1003, u"wangwu", u"ww123456", false);
  Open();
  Click("BTN_DOWNUSERS");
  CControlUI* wangwu = nullptr;
  // The entry is found by its tag, the user id, since the list order is not fixed.
  for (int i = 0; i < List()->GetCount(); ++i) {
    if (List()->GetItemAt(i)->GetTag() == 1003u) wangwu = List()->GetItemAt(i);
  }
  ASSERT_NE(wangwu, nullptr);
  // The item click fills the account and the unscrambled password, then hides the list.
  m_window->GetManager().SendNotify(wangwu, kNotifyItemClick);
  EXPECT_EQ(Control<CEditUI>("TXT_NAME")->GetText(), "wangwu");
  EXPECT_EQ(Control<CEditUI>("TXT_PWD")->GetText(), "ww123456");
  EXPECT_FALSE(List()->IsVisible());
}

TEST_F(LoginWndTest, ForgettingAnAccountRemovesOnlyItsKey) {
  RememberAccount(1001, u"zhangsan", u"zs123456", false);
  RememberAccount(1002, u"lisi", u"ls123456", true);
  SetLastUser(1002);
  Open();
  Click("BTN_DOWNUSERS");
  ASSERT_EQ(List()->GetCount(), 2);
  // The entry of user 1002 is chosen by tag, whichever position it has.
  CControlUI* lisi = List()->GetItemAt(0)->GetTag() == 1002u ? List()->GetItemAt(0) : List()->GetItemAt(1);
  CControlUI* clear = dynamic_cast<CContainerUI*>(lisi)->FindSubControl("BTN_CLEAR");
  ASSERT_NE(clear, nullptr);
  m_window->GetManager().SendNotify(clear, kNotifyClick);
  EXPECT_EQ(List()->GetCount(), 1);
  EXPECT_EQ(List()->GetItemAt(0)->GetUserData(), "zhangsan");
  // Only that user's key goes, together with its "Games" subkey.
  EXPECT_FALSE(UserKeyExists(1002));
  EXPECT_TRUE(UserKeyExists(1001));
  CKQRegKey userInfo;
  ASSERT_TRUE(userInfo.OpenItem(u"UserInfo", false));
  // LastUserID keeps 1002 even though that account was forgotten.
  EXPECT_EQ(userInfo.ReadDWORD(u"LastUserID", 0), 1002u);
  std::u16string name;
  // Index 0 gives the one key left and index 1 fails, so exactly one user key remains.
  EXPECT_TRUE(userInfo.EnumSubKey(0, name, 17));
  EXPECT_EQ(name, u"1001");
  EXPECT_FALSE(userInfo.EnumSubKey(1, name, 17));
}

TEST(LoginLauncherCommandLine, RemovesSpacesHandsThePasswordOverPrivatelyAndNamesThePlazaUpdate) {
  // Spaces are removed from account and password, and the line starts with a space and has no
  // other; the password is found neither in clear nor scrambled nor in a JSON member, yet
  // TakeHandOverPassword recovers it.
  const std::string line = CDuiLoginWnd::LauncherCommandLine(u" zhang san ", u" zs 123 456", true, false);
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.front(), ' ');
  EXPECT_EQ(line.find(' ', 1), std::string::npos) << line;
  EXPECT_EQ(line.find(' ', 1), std::string::npos) << line;
  const auto parsed = ParseHallCommandLine(line);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->account, "zhangsan");
  EXPECT_EQ(launcher::SecretFoundIn(line, u"zs123456"), "") << line;
  EXPECT_EQ(TakeHandOverPassword(*parsed), u"zs123456");
  EXPECT_EQ(parsed->updateFolder, "plaza");
  EXPECT_TRUE(parsed->remember);
  EXPECT_FALSE(parsed->automatic);
}

// The stand-in update server publishes version 1.0.1 of "plaza" with one file the program
// folder does not have.
class LoginSelfUpdateTest : public LoginWndTest {
 protected:
  void Publish(bool withFile) {
    // Each call gets a fresh root through s_count, so no two publications share files.
    const std::string root = ScratchDirectory() + "/update" + std::to_string(++s_count);
    std::filesystem::create_directories(root + "/plaza/1_0_1/data");
    std::ofstream(root + "/plaza/version.txt") << "1.0.1";
    const std::string content = "新版本公告：周末斗地主擂台赛开赛！\n";
    const std::string scratch = root + "/news.txt";
    // Written first to a scratch file so its MD5 can go into files.txt; with `withFile` false the
    // listed file is never published and its download fails.
    std::ofstream(scratch, std::ios::binary) << content;
    std::ofstream(root + "/plaza/1_0_1/files.txt")
        << "data/news.txt " << CGlobalUnits::FileMd5(scratch) << "\n";
    if (withFile) std::filesystem::copy_file(scratch, root + "/plaza/1_0_1/data/news.txt");
    // The update address is passed to the hall through the environment; TearDown removes it again.
    ASSERT_TRUE(m_web.Start(root));
    ::setenv("ZENVO_UPDATE_URLS", m_web.BaseUrl().c_str(), 1);
  }

  // The start-up check on the test's thread: "plaza" needs one file.
  void CheckAndPrepare() {
    // Runs the check and preparation synchronously after Publish and Open: one file, the news
    // file, is missing from the program folder.
    CUpdateItem* plaza = m_units.FindItem(kPlazaItemName);
    ASSERT_EQ(m_units.CheckItem(plaza), kCheckUpdate);
    ASSERT_EQ(m_units.PrepareItem(plaza, false), kSyncFiles);
    ASSERT_EQ(plaza->DownloadList().size(), 1u);
  }

  // Runs the self-update to its end, writing down every status text shown.
  std::vector<std::string> RunSelfUpdate(const std::string& last) {
    std::vector<std::string> texts;
    // Starts the update through the same handler the start-up check calls.
    m_window->OnUpdateCheckResult(nullptr, 0);
    platform::ProcessPendingMessages();
    // Each sample keeps a text only when it differs from the last one, so repeats count once; the
    // timeout result is ignored, so callers check texts.back().
    platform::PumpUntil(
        [&] {
          const std::string text = Control<CLabelUI>("LBL_DISP")->GetText();
          if (texts.empty() || texts.back() != text) texts.push_back(text);
          return text == last;
        },
        20000);
    return texts;
  }

  devserver::WebServer m_web;
  // Shared by every test of the fixture in the process, so each Publish picks a new folder.
  static inline int s_count = 0;
};

TEST_F(LoginSelfUpdateTest, OneChangedFileIsFetchedInstalledAndTheHallBecomesStale) {
  Publish(true);
  Open();
  CheckAndPrepare();
  const std::vector<std::string> texts = RunSelfUpdate("最新版本");
  ASSERT_FALSE(texts.empty());
  // The first text counts zero of one file before any download; later progress texts name the file
  // in brackets.
  EXPECT_EQ(texts.front(), "已经更新 0/1 个文件");
  EXPECT_EQ(texts.back(), "最新版本");
  for (const std::string& text : texts) {
    if (text.rfind("已经更新 ", 0) == 0 && text != texts.front()) {
      EXPECT_NE(text.find(" [data/news.txt]"), std::string::npos) << text;
    }
  }
  EXPECT_TRUE(m_window->IsReady());
  // A successful self-update leaves a restart pending while sign-in opens.
  EXPECT_TRUE(m_window->IsRestartPending());
  EXPECT_EQ(Control<CProgressUI>("PRO_TOTAL")->GetValue(), 100);
  EXPECT_TRUE(Control<CButtonUI>("BTN_OK")->IsEnabled());
  // The installation may still be moving the file into place.
  EXPECT_TRUE(
      platform::PumpUntil([&] { return std::filesystem::exists(m_programDir + "/data/news.txt"); }, 5000));
}

TEST_F(LoginSelfUpdateTest, AFailedDownloadKeepsSignInClosed) {
  Publish(false);
  Open();
  CheckAndPrepare();
  // The exact failure text, including its bracketed number and the file that could not be fetched.
  const std::string failed = "更新失败[22],已经更新 0/1 个文件 [data/news.txt]";
  const std::vector<std::string> texts = RunSelfUpdate(failed);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), failed);
  // After the failure the window is not ready and no restart is pending, so sign-in stays closed.
  EXPECT_FALSE(m_window->IsReady());
  EXPECT_FALSE(m_window->IsRestartPending());
  Type("zhangsan", "zs123456");
  Click("BTN_OK");
  EXPECT_FALSE(m_proxy->GetMissionLogon().IsActive());
}

TEST_F(LoginSelfUpdateTest, AStaleHallHandsTheTypedAccountToTheLauncher) {
  // The launcher of this folder writes down how it was started.
  std::filesystem::copy_file(TestBinDirectory() + "/startup_peer", m_programDir + "/Dired");
  Publish(true);
  Open();
  CheckAndPrepare();
  RunSelfUpdate("最新版本");
  ASSERT_TRUE(m_window->IsRestartPending());
  // Spaces are typed on purpose, to be stripped; automatic sign-in is selected while remember
  // stays off.
  Type(" zhang san ", " zs123 456 ");
  Control<COptionUI>("OPN_ZDDL")->Selected(true);
  Click("BTN_OK");
  // No sign-in: the hall ends through the controller.
  EXPECT_FALSE(m_proxy->GetMissionLogon().IsActive());
  EXPECT_FALSE(m_window->IsRestartPending());
  // The controller's window is gone and the message loop ends with 0.
  EXPECT_FALSE(platform::IsWindow(m_proxy->GetWindow()));
  EXPECT_EQ(platform::RunMessageLoop(), 0);
  // The launcher writes its argument count on a line, then the arguments.
  const std::string record = m_programDir + "/Dired.started";
  std::string count;
  std::string line;
  // The record is re-read each time since the launcher may still be writing; a count of "1" means
  // the whole command line arrived as one argument.
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        std::ifstream in(record, std::ios::binary);
        count.clear();
        std::getline(in, count);
        line.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return count == "1" && ParseHallCommandLine(line).has_value();
      },
      5000))
      << count << line;
  // No space after the leading one: the typed spaces were removed.
  EXPECT_EQ(line.find(' ', 1), std::string::npos) << line;
  const auto parsed = ParseHallCommandLine(line);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->account, "zhangsan");
  EXPECT_EQ(launcher::SecretFoundIn(line, u"zs123456"), "") << line;
  EXPECT_EQ(TakeHandOverPassword(*parsed), u"zs123456");
  EXPECT_EQ(parsed->updateFolder, "plaza");
  EXPECT_FALSE(parsed->remember);
  EXPECT_TRUE(parsed->automatic);
}

TEST_F(LoginSelfUpdateTest, ClosingAStaleHallStartsTheLauncherWithTheUpdateOnly) {
  std::filesystem::copy_file(TestBinDirectory() + "/startup_peer", m_programDir + "/Dired");
  Publish(true);
  Open();
  CheckAndPrepare();
  RunSelfUpdate("最新版本");
  ASSERT_TRUE(m_window->IsRestartPending());
  // Closing without signing in still starts the launcher, which gets only the update folder and no
  // account.
  m_window->Close(0);
  ASSERT_TRUE(platform::PumpUntil([&] { return !platform::IsWindow(m_proxy->GetWindow()); }, 2000));
  EXPECT_EQ(platform::RunMessageLoop(), 0);
  const std::string record = m_programDir + "/Dired.started";
  std::string line;
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        std::ifstream in(record, std::ios::binary);
        std::string count;
        std::getline(in, count);
        line.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return count == "1" && ParseHallCommandLine(line).has_value();
      },
      5000));
  const auto parsed = ParseHallCommandLine(line);
  EXPECT_EQ(parsed->updateFolder, "plaza");
  EXPECT_FALSE(parsed->account.has_value());
}

}  // namespace
