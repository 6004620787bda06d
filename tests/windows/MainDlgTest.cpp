// The launcher window against the stand-in update server: the update phase (up to date, one
// changed file, a broken download and its retry), the remembered accounts and their list, the
// sign-in and the hand-over to the stand-in hall, "log.dat" when there is no hall, and the
// closing steps.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <memory>
#include <set>

#include "devserver/WebServer.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "shell/HallCommandLine.h"
#include "shell/PlatformConfig.h"
#include "tests/windows/LauncherTestSupport.h"
#include "tests/windows/WindowChecks.h"
#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/ListUI.h"
#include "toolkit/Progress.h"
#include "toolkit/WebBrowser.h"
#include "update/GlobalUnits.h"
#include "update/HallHandOver.h"
#include "update/LauncherUpdate.h"
#include "windows/dialogs/BrowserLinks.h"
#include "windows/launcher/MainDlg.h"

namespace zenvo::windows {
namespace {

using namespace zenvo::test;
using namespace zenvo::test::launcher;
using toolkit::CButtonUI;
using toolkit::CEditUI;
using toolkit::CLabelUI;
using toolkit::CListUI;
using toolkit::COptionUI;
using toolkit::CProgressUI;

const FileSet kHall = {{"Halvix.dat", "hall v2"}, {"skin/hall.xml", "<Window/>"}};

// A quit posted by the window's closing steps; -7 when there was none. Leaves no quit behind.
int TakeQuit() {
  constexpr int kNone = -7;
  platform::PostQuit(kNone);
  const int code = platform::RunMessageLoop();
  if (code != kNone) platform::RunMessageLoop();  // the marker quit
  return code;
}

class MainDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = FreshDirectory("program");
    web = FreshDirectory("web");
    platform::SetProgramDirectory(program);
    platform::SetCurrentDirectory(program);
    toolkit::CManagerUI::SetResourceRoot(program);
    toolkit::CWebBrowserUI::SetEngineEnabled(false);
    CopyLauncherSkin(program);
    PutFile(program + "/Config.ini", "{}");
    ASSERT_TRUE(server.Start(web));
    ::setenv("ZENVO_UPDATE_URLS", (server.BaseUrl() + "/update").c_str(), 1);
    ForgetAllAccounts();
  }
  void TearDown() override {
    platform::UseVirtualTime(false);
    dlg.reset();
    units.reset();
    config.reset();
    TakeQuit();
    CHallHandOver::SetUpdatePending(false);
    ::unsetenv("ZENVO_UPDATE_URLS");
  }

  // The hall as the update server has it, and as it is installed here (`installed` replaces
  // files of it).
  void PublishAndInstall(const FileSet& installed) {
    Publish(web + "/update", "plaza", "1.0.0", kHall);
    FileSet local = kHall;
    for (const auto& [path, text] : installed) local[path] = text;
    Install(program, "plaza", local, "1.0.0");
  }

  // A fresh launcher process: configuration, units and the window with its update thread.
  void OpenLauncher(bool startUpdateThread = true) {
    config = std::make_unique<CPlatformConfig>();
    ASSERT_TRUE(config->Load());
    units = std::make_unique<CGlobalUnits>();
    dlg = std::make_unique<CMainDlg>();
    ASSERT_TRUE(dlg->Create(0, kLauncherCaption, kLauncherStyle, 0, 0, 0, kLauncherWidth, kLauncherHeight))
        << dlg->LastError();
    dlg->ShowWindow();
    if (startUpdateThread) {
      ASSERT_TRUE(StartLauncherUpdateThread(*units, *units->FindItem("plaza"), dlg->Handle()));
    }
  }
  bool WaitUntilReady() {
    return platform::PumpUntil([&] { return dlg->IsReady() || !dlg->IsWindow(); }, 60000);
  }

  template <class T>
  T* Get(const char* name) {
    T* control = dlg->FindControl<T>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  void Type(const char* edit, const std::string& text) { Get<CEditUI>(edit)->SetText(text); }
  void Click(const char* name) { ASSERT_TRUE(Get<toolkit::CControlUI>(name)->Activate()) << name; }

  std::string program, web;
  devserver::WebServer server;
  std::unique_ptr<CPlatformConfig> config;
  std::unique_ptr<CGlobalUnits> units;
  std::unique_ptr<CMainDlg> dlg;
};

TEST_F(MainDlgTest, UpToDateClientBecomesReadyWithTheRememberedAccount) {
  PublishAndInstall({});
  RememberAccount(12, u"棋手小王", u"secret", false, true);
  OpenLauncher();
  EXPECT_EQ(dlg->GetTitle(), "Zenvo游戏中心");
  EXPECT_EQ(Get<CButtonUI>("LBL_DISP")->GetText(), "正在检查更新...");
  EXPECT_FALSE(Get<CButtonUI>("BTN_OK")->IsEnabled());
  EXPECT_TRUE(Get<CEditUI>("TXT_NAME")->IsFocused());
  EXPECT_EQ(Get<CEditUI>("TXT_NAME")->GetText(), "棋手小王");
  EXPECT_EQ(Get<CEditUI>("TXT_PWD")->GetText(), "secret");
  EXPECT_TRUE(Get<COptionUI>("OPN_JZMM")->IsSelected());
  EXPECT_FALSE(Get<COptionUI>("OPN_ZDDL")->IsSelected());

  ASSERT_TRUE(WaitUntilReady());
  ASSERT_TRUE(dlg->IsWindow());  // nothing else happens
  EXPECT_EQ(Get<CButtonUI>("LBL_DISP")->GetText(), "最新版本");
  EXPECT_EQ(Get<CProgressUI>("PRO_TOTAL")->GetValue(), 100);
  EXPECT_TRUE(Get<CButtonUI>("BTN_OK")->IsEnabled());
  EXPECT_EQ(Get<CLabelUI>("LBL_VERSION")->GetText(), "当前版本:,1.0.0");
  EXPECT_TRUE(units->FindItem("plaza")->DownloadList().empty());
  EXPECT_FALSE(fs::exists(program + "/__download/plaza"));
  EXPECT_FALSE(CHallHandOver::IsUpdatePending());

  const std::string picture = program + "/launcher.png";
  ASSERT_TRUE(dlg->SaveToPng(picture));
  EXPECT_GT(fs::file_size(picture), 10000u);
  if (const char* folder = std::getenv("ZENVO_SCREENSHOT_DIR"))
    dlg->SaveToPng(std::string(folder) + "/launcher.png");
}

TEST_F(MainDlgTest, ChangedFileIsDownloadedAloneInstalledAndHandedOverWithTheUpdateFolder) {
  PublishAndInstall({{"Halvix.dat", "hall v1"}});
  InstallStandInHall(program);
  OpenLauncher();
  std::set<std::string> shown;
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        if (dlg->IsWindow()) shown.insert(Get<CButtonUI>("LBL_DISP")->GetText());
        return dlg->IsReady();
      },
      60000));
  // One task, for the one file that differs.
  EXPECT_TRUE(shown.count("已经更新 0/1 个文件") || shown.count("已经更新 0/1 个文件 [Halvix.dat]"));
  for (const auto& text : shown) EXPECT_EQ(text.find("skin/hall.xml"), std::string::npos) << text;
  EXPECT_TRUE(CHallHandOver::IsUpdatePending());
  EXPECT_TRUE(platform::PumpUntil([&] { return FileText(program + "/Halvix.dat") == "hall v2"; }, 20000));
  EXPECT_EQ(Get<CButtonUI>("LBL_DISP")->GetText(), "最新版本");

  // Spaces typed before, inside and after are not handed over.
  Type("TXT_NAME", " 棋 手 ");
  Type("TXT_PWD", " p w ");
  Click("BTN_OK");
  EXPECT_EQ(Get<CEditUI>("TXT_NAME")->GetText(), " 棋 手 ");  // the edits keep what was typed
  const std::string started = HallStarted(program);
  ASSERT_EQ(started.substr(0, 2), "1\n");
  const std::string line = started.substr(2);
  EXPECT_EQ(line.rfind(R"( {"a":false,"c":"plaza","k":")", 0), 0u) << line;
  const std::string end = R"(","m":false,"n":"棋手"})"
                          "\n";
  ASSERT_GT(line.size(), end.size());
  EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
  const auto parsed = ParseHallCommandLine(line);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(TakeHandOverPassword(*parsed), u"pw");

  EXPECT_TRUE(platform::PumpUntil([&] { return !dlg->IsWindow(); }, 5000));
  EXPECT_FALSE(CHallHandOver::IsUpdatePending());
  EXPECT_EQ(TakeQuit(), 0);
}

TEST_F(MainDlgTest, BrokenDownloadShowsTheRetryLinkAndClosingHandsTheUpdateOver) {
  PublishAndInstall({{"Halvix.dat", "hall v1"}});
  InstallStandInHall(program);
  const std::string published = web + "/update/plaza/1_0_0/Halvix.dat";
  ASSERT_EQ(FileText(published), "hall v2");
  PutFile(published, "damaged in transit");  // its MD5 no longer matches the list
  OpenLauncher();

  auto* status = Get<CButtonUI>("LBL_DISP");
  ASSERT_TRUE(platform::PumpUntil([&] { return status->IsEnabled(); }, 60000));
  EXPECT_EQ(status->GetText(), "<u><a>更新失败[99],已更新 0/1 个文件 [Halvix.dat] 点击重试</a></u>");
  EXPECT_FALSE(dlg->IsReady());
  EXPECT_FALSE(Get<CButtonUI>("BTN_OK")->IsEnabled());
  EXPECT_EQ(FileText(program + "/Halvix.dat"), "hall v1");

  PutFile(published, "hall v2");
  Click("LBL_DISP");
  EXPECT_FALSE(status->IsEnabled());
  ASSERT_TRUE(WaitUntilReady());
  EXPECT_EQ(status->GetText(), "最新版本");
  EXPECT_TRUE(CHallHandOver::IsUpdatePending());

  // Closing without a sign-in still lets the hall move the update into place.
  Click("BTN_CLOSE");
  EXPECT_TRUE(platform::PumpUntil([&] { return !dlg->IsWindow(); }, 5000));
  EXPECT_EQ(HallStarted(program), "1\n {\"c\":\"plaza\"}\n");
  EXPECT_EQ(TakeQuit(), 0);
}

TEST_F(MainDlgTest, AutomaticSignInHandsOverWithoutAClick) {
  PublishAndInstall({});
  InstallStandInHall(program);
  RememberAccount(7, u"老王", u"older", false, false);
  RememberAccount(12, u"棋手小王", u"secret", true, true);
  OpenLauncher();
  EXPECT_TRUE(Get<COptionUI>("OPN_ZDDL")->IsSelected());
  const std::string started = HallStarted(program);
  const auto parsed = ParseHallCommandLine(started.substr(std::min<std::size_t>(2, started.size())));
  ASSERT_TRUE(parsed) << started;
  EXPECT_EQ(parsed->account, std::optional<std::string>("棋手小王"));
  EXPECT_EQ(SecretFoundIn(started, u"secret"), "") << started;
  EXPECT_EQ(TakeHandOverPassword(*parsed), u"secret");
  EXPECT_TRUE(parsed->remember);
  EXPECT_TRUE(parsed->automatic);
  EXPECT_TRUE(parsed->updateFolder.empty());
  EXPECT_TRUE(platform::PumpUntil([&] { return !dlg->IsWindow(); }, 5000));
}

// The advertisement page: asked for at once, except while an automatic sign-in may still
// close the launcher; then only once the launcher stays on screen.
struct AdvertisementCase {
  const char* id;
  bool automatic;
  bool hall;          // the stand-in hall is there to start
  bool download;      // a file differs from the update server's
  bool askedAtOnce;   // the page is asked for as the window opens
  bool askedByReady;  // ... by the end of the update phase (or the download's start)
};

void PrintTo(const AdvertisementCase& c, std::ostream* out) {
  *out << c.id;
}

class MainDlgAdvertisementTest : public MainDlgTest, public ::testing::WithParamInterface<AdvertisementCase> {};

TEST_P(MainDlgAdvertisementTest, WaitsWhileAnAutomaticSignInIsUnderWay) {
  const AdvertisementCase& c = GetParam();
  PublishAndInstall(c.download ? FileSet{{"Halvix.dat", "hall v1"}} : FileSet{});
  if (c.hall) InstallStandInHall(program);
  const std::string page = program + "/skin/web/hall/loginS.html";
  PutFile(page, "<html><body>ad</body></html>");
  RememberAccount(12, u"棋手小王", u"secret", c.automatic, true);
  // The page is held back at most kAdvertisementHoldMs: on virtual time that never passes here,
  // so only what the launcher does opens it (the download case needs the real clock for its
  // progress timer).
  if (!c.download) platform::UseVirtualTime(true);
  OpenLauncher(false);
  auto* ad = Get<toolkit::CWebBrowserUI>("WEB_LOGIN");
  ASSERT_NE(ad, nullptr);
  platform::ProcessPendingMessages();
  EXPECT_EQ(ad->GetUrl(), c.askedAtOnce ? page : "");

  ASSERT_TRUE(StartLauncherUpdateThread(*units, *units->FindItem("plaza"), dlg->Handle()));
  std::string asked;
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        if (!dlg->IsWindow()) return true;
        asked = ad->GetUrl();
        return dlg->IsReady();
      },
      60000));
  EXPECT_EQ(asked, c.askedByReady ? page : "");
  if (c.automatic && c.hall) {
    EXPECT_NE(HallStarted(program), "");
    EXPECT_TRUE(platform::PumpUntil([&] { return !dlg->IsWindow(); }, 5000));
  } else {
    EXPECT_TRUE(dlg->IsWindow());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, MainDlgAdvertisementTest,
    ::testing::Values(AdvertisementCase{"NoAutomaticSignIn", false, true, false, true, true},
                      AdvertisementCase{"HandedOver", true, true, false, false, false},
                      AdvertisementCase{"HallCannotStart", true, false, false, false, true},
                      AdvertisementCase{"UpdateToDownload", true, true, true, false, true}),
    [](const ::testing::TestParamInfo<AdvertisementCase>& info) { return std::string(info.param.id); });

// An update check that does not answer keeps the launcher on screen: the page opens after a
// while all the same.
TEST_F(MainDlgTest, AStalledAutomaticSignInShowsTheAdvertisement) {
  PutFile(program + "/skin/web/hall/loginS.html", "<html><body>ad</body></html>");
  RememberAccount(12, u"棋手小王", u"secret", true, true);
  platform::UseVirtualTime(true);
  OpenLauncher(false);
  auto* ad = Get<toolkit::CWebBrowserUI>("WEB_LOGIN");
  ASSERT_NE(ad, nullptr);
  platform::ProcessPendingMessages();
  platform::AdvanceTime(kAdvertisementHoldMs - 1);
  EXPECT_EQ(ad->GetUrl(), "");
  platform::AdvanceTime(1);
  EXPECT_EQ(ad->GetUrl(), program + "/skin/web/hall/loginS.html");
  EXPECT_FALSE(dlg->IsReady());
}

TEST_F(MainDlgTest, MissingHallWritesLogDatAndKeepsTheWindow) {
  PublishAndInstall({});
  OpenLauncher();
  ASSERT_TRUE(WaitUntilReady());

  // An account of spaces only starts nothing (a start attempt would leave "log.dat").
  Type("TXT_NAME", "   ");
  Type("TXT_PWD", "pw");
  Click("BTN_OK");
  EXPECT_TRUE(Get<CEditUI>("TXT_NAME")->IsFocused());
  Type("TXT_NAME", "棋手");
  Type("TXT_PWD", "  ");
  Click("BTN_OK");
  EXPECT_TRUE(Get<CEditUI>("TXT_PWD")->IsFocused());
  EXPECT_FALSE(fs::exists(program + "/log.dat"));

  Type("TXT_PWD", "pw");
  Click("BTN_OK");
  EXPECT_EQ(FileText(program + "/log.dat"), "CreateProcess error: 2");
  platform::ProcessPendingMessages();
  EXPECT_TRUE(dlg->IsWindow());
  EXPECT_TRUE(Get<CButtonUI>("BTN_OK")->IsEnabled());
  EXPECT_EQ(TakeQuit(), -7);
}

// A sign-in that starts nothing says why in the status line (no message box) and gives the
// empty edit the keyboard; typing brings the status back.
TEST_F(MainDlgTest, AnEmptySignInSaysWhatIsMissing) {
  PublishAndInstall({});
  OpenLauncher();
  ASSERT_TRUE(WaitUntilReady());
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg->GetHostWidget()));
  struct Case {
    const char* account;
    const char* password;
    const char* focused;
    const char* says;
  };
  const Case cases[] = {
      {"", "pw", "TXT_NAME", "请输入帐号后再登录"},
      {"   ", "pw", "TXT_NAME", "请输入帐号后再登录"},
      {"棋手", "", "TXT_PWD", "请输入密码后再登录"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Type("TXT_NAME", c.account);
    Type("TXT_PWD", c.password);
    Click("BTN_OK");
    EXPECT_EQ(FocusedName(*dlg), c.focused);
    EXPECT_NE(Get<CButtonUI>("LBL_DISP")->GetText().find(c.says), std::string::npos)
        << Get<CButtonUI>("LBL_DISP")->GetText();
    QTest::keyClicks(KeyTarget(*dlg), "x");
    EXPECT_EQ(Get<CButtonUI>("LBL_DISP")->GetText(), "最新版本");
  }
  EXPECT_EQ(platform::FindWindow("FrmMessageBoxWnd"), 0u);
  EXPECT_FALSE(fs::exists(program + "/log.dat"));
}

// The web links of the title row open the configured pages; without a browser a message box
// says so with the page's address.
TEST_F(MainDlgTest, TheWebLinksSayWhenNoBrowserCanBeStarted) {
  PutFile(program + "/Config.ini", R"({"web": {"site": "http://127.0.0.1:6580/web/site.html",)"
                                   R"( "pay": "http://127.0.0.1:6580/web/pay.html"}})");
  OpenLauncher(false);
  std::vector<std::string> opened;
  bool browser = true;
  SetBrowserOpener([&](const std::string& address) {
    opened.push_back(address);
    return browser;
  });
  Click("BTN_GFWZ");
  EXPECT_EQ(platform::FindWindow("FrmMessageBoxWnd"), 0u);
  browser = false;
  Click("BTN_CZZX");
  Click("BTN_ZXKF");  // not configured: nothing to open
  SetBrowserOpener({});
  EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.1:6580/web/site.html",
                                              "http://127.0.0.1:6580/web/pay.html"}));
  const platform::WindowHandle box = platform::FindWindow("FrmMessageBoxWnd");
  ASSERT_NE(box, 0u);
  toolkit::CWindowBase* window = toolkit::CWindowBase::FromHandle(box);
  EXPECT_EQ(window->FindControl<CLabelUI>("TXT_CONTENT")->GetText(),
            "无法启动浏览器，请在浏览器中打开：http://127.0.0.1:6580/web/pay.html");
  window->Close(0);
  platform::PumpUntil([] { return platform::FindWindow("FrmMessageBoxWnd") == 0; }, 2000);
}

// No update address answers: sign-in opens all the same, and the status line says so instead
// of "最新版本".
TEST_F(MainDlgTest, AnUnreachableUpdateServerIsSaidPlainly) {
  PublishAndInstall({});
  server.Stop();
  OpenLauncher();
  ASSERT_TRUE(WaitUntilReady());
  EXPECT_EQ(Get<CButtonUI>("LBL_DISP")->GetText(), "无法连接更新服务器，未能检查更新");
  EXPECT_TRUE(Get<CButtonUI>("BTN_OK")->IsEnabled());
}

// The launcher keeps its size: a window manager can neither stretch nor maximise it, so its
// floating controls stay where the skin puts them.
TEST_F(MainDlgTest, TheWindowKeepsItsSizeAndItsControls) {
  OpenLauncher(false);
  EXPECT_FALSE(dlg->CanMaximize());
  dlg->ResizeClient(1200, 900);
  dlg->Maximize();
  platform::PumpUntil([&] { return dlg->GetClientRect().Width() != kLauncherWidth; }, 300);
  EXPECT_EQ(dlg->GetClientRect(), (toolkit::Rect{0, 0, kLauncherWidth, kLauncherHeight}));
  EXPECT_EQ(ControlsOutside(*dlg), std::vector<std::string>{});
}

// Tab walks account, password and sign-in first, then the rest of the panel and the title
// row; hidden and disabled controls are skipped; typed text lands in the edit with the keyboard.
TEST_F(MainDlgTest, TabWalksAccountPasswordAndSignIn) {
  PublishAndInstall({});
  OpenLauncher();
  ASSERT_TRUE(WaitUntilReady());
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg->GetHostWidget()));
  Get<CEditUI>("TXT_NAME")->SetFocus();
  QTest::keyClicks(KeyTarget(*dlg), "laowang");
  EXPECT_EQ(TabWalk(*dlg, 2), (std::vector<std::string>{"TXT_PWD", "BTN_OK"}));
  EXPECT_EQ(TabWalk(*dlg, 11), (std::vector<std::string>{"OPN_JZMM", "BTN_JIESUO_BENJI", "BTN_DOWNUSERS",
                                                         "BTN_ZHUCE", "BTN_WJMM", "BTN_GFWZ", "BTN_CZZX",
                                                         "BTN_ZXKF", "BTN_MIN", "BTN_CLOSE", "TXT_NAME"}));
  EXPECT_EQ(TabWalk(*dlg, 1, true), (std::vector<std::string>{"BTN_CLOSE"}));
  TabWalk(*dlg, 2);
  QTest::keyClicks(KeyTarget(*dlg), "pw");
  EXPECT_EQ(Get<CEditUI>("TXT_NAME")->GetText(), "laowang");
  EXPECT_EQ(Get<CEditUI>("TXT_PWD")->GetText(), "pw");
  // Space on the focused option ticks it; the keys never reach an edit without the keyboard.
  TabWalk(*dlg, 2);
  ASSERT_EQ(FocusedName(*dlg), "OPN_JZMM");
  const bool remembered = Get<COptionUI>("OPN_JZMM")->IsSelected();
  QTest::keyClick(KeyTarget(*dlg), Qt::Key_Space);
  EXPECT_NE(Get<COptionUI>("OPN_JZMM")->IsSelected(), remembered);
  EXPECT_EQ(Get<CEditUI>("TXT_PWD")->GetText(), "pw");
}

TEST_F(MainDlgTest, AccountListShowsPicksAndForgetsRememberedAccounts) {
  const std::u16string longAccount = u"abcdefghijklmnopqr";  // 18 characters
  RememberAccount(7, longAccount, u"pw7", false, false);
  RememberAccount(12, u"棋手小王", u"", false, true);
  OpenLauncher(false);
  EXPECT_EQ(Get<CEditUI>("TXT_NAME")->GetText(), "棋手小王");
  EXPECT_FALSE(Get<COptionUI>("OPN_JZMM")->IsSelected());  // no password remembered

  auto* list = Get<CListUI>("LIST_USERLIST");
  EXPECT_FALSE(list->IsVisible());
  for (int round = 0; round < 2; ++round) {  // showing, hiding and showing again
    Click("BTN_DOWNUSERS");
    ASSERT_TRUE(list->IsVisible());
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetItemAt(0)->GetTag(), 12u);
    EXPECT_EQ(list->GetItemAt(1)->GetTag(), 7u);
    EXPECT_EQ(list->GetItemAt(0)->FindControl("LBL_ACCOUNT")->GetText(), "棋手小王");
    EXPECT_EQ(list->GetFloatPos(), (toolkit::Rect{183, 54, 415, 54 + 65}));
    if (round == 0) {
      Click("BTN_DOWNUSERS");
      EXPECT_FALSE(list->IsVisible());
    }
  }

  // Picking an entry fills the edits, whole, and hides the list.
  ASSERT_TRUE(list->GetItemAt(1)->Activate());
  EXPECT_FALSE(list->IsVisible());
  EXPECT_EQ(Get<CEditUI>("TXT_NAME")->GetText(), "abcdefghijklmnopqr");
  EXPECT_EQ(Get<CEditUI>("TXT_PWD")->GetText(), "pw7");

  Click("BTN_DOWNUSERS");
  ASSERT_TRUE(list->GetItemAt(0)->FindControl("BTN_CLEAR")->Activate());
  EXPECT_FALSE(AccountKeyExists(12));
  EXPECT_TRUE(AccountKeyExists(7));
  ASSERT_TRUE(list->IsVisible());
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->GetFloatPos().Height(), 35);
  ASSERT_TRUE(list->GetItemAt(0)->FindControl("BTN_CLEAR")->Activate());
  EXPECT_FALSE(AccountKeyExists(7));
  EXPECT_FALSE(list->IsVisible());
  EXPECT_TRUE(dlg->SavedAccounts().Accounts().empty());
  Click("BTN_DOWNUSERS");  // nothing left to show
  EXPECT_FALSE(list->IsVisible());
  EXPECT_EQ(Get<CEditUI>("TXT_NAME")->GetText(), "abcdefghijklmnopqr");  // the edits stay
}

}  // namespace
}  // namespace zenvo::windows
