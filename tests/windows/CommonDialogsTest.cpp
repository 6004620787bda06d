// The hall's common dialogs, headless: the shared loading window and its widening rule, the
// single message box, the confirm and quit results of modal runs driven by queued clicks, and a
// quit that ends a modal run and travels on.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "platform/TextCodec.h"
#include "shell/PlatformConfig.h"
#include "tests/support/TestEnvironment.h"
#include "toolkit/Button.h"
#include "toolkit/Label.h"
#include "toolkit/Window.h"
#include "windows/dialogs/CommonDialogs.h"
#include "windows/dialogs/ConfirmWnd.h"
#include "windows/dialogs/LoadingWnd.h"
#include "windows/dialogs/MessageBoxWnd.h"
#include "windows/dialogs/QuitWnd.h"

namespace zenvo::windows {
namespace {

namespace fs = std::filesystem;
using toolkit::CWindowBase;

// A plain window to own the dialogs.
class COwnerWnd : public CWindowBase {
 public:
  // The class name differs from every dialog's class, so a FindWindow for a dialog never returns
  // the owner.
  std::string GetWindowClassName() const override { return "DialogOwnerTestWnd"; }
  // The skin is inline, a 640 by 480 white window, so the owner needs no skin file.
  std::string GetSkinFile() override {
    return R"(<Window size="640,480"><Control bkcolor="#FFFFFFFF" /></Window>)";
  }
};

// The Show* functions create their dialogs internally, so the tests reach them by class name.
CWindowBase* WindowOf(const char* className) {
  return CWindowBase::FromHandle(platform::FindWindow(className));
}

// "<missing>" stands for an absent window or label, so a failed lookup shows up as a readable
// mismatch.
std::string TextOf(const char* className, const char* control) {
  CWindowBase* window = WindowOf(className);
  auto* label = window ? window->FindControl<toolkit::CLabelUI>(control) : nullptr;
  return label ? label->GetText() : std::string("<missing>");
}

// Clicks the buttons of the window of `className` one after the other, each from its own
// queued call, as the user would while the modal loop runs. A click on a window that is gone
// is recorded in `missed`.
void ClickLater(const char* className, std::vector<std::string> names, std::vector<std::string>* missed) {
  // With no names left the chain ends.
  if (names.empty()) return;
  // Each click runs in its own queued call and queues the next one only after it has run, so the
  // dialog handles one click, for example a refused account change, before the next arrives; the
  // captured names are copied and the lambda is mutable so it can drop the front name.
  QTimer::singleShot(0, [className, names, missed]() mutable {
    CWindowBase* window = WindowOf(className);
    auto* button = window ? window->FindControl<toolkit::CButtonUI>(names.front()) : nullptr;
    // A name is recorded as missed when the window or button cannot be found or Activate reports
    // failure.
    if (!button || !button->Activate()) missed->push_back(names.front());
    names.erase(names.begin());
    ClickLater(className, std::move(names), missed);
  });
}

class CommonDialogsTest : public testing::Test {
 protected:
  // The suite runs this once; the copy is skipped when the scratch directory already holds the
  // skin from an earlier run.
  static void SetUpTestSuite() {
    // The program directory of a hall install: the skin folder beside the configuration.
    s_programDir = test::ScratchDirectory() + "/dialogs-program";
    fs::create_directories(s_programDir);
    if (!fs::exists(s_programDir + "/skin")) {
      fs::copy(test::SourceDirectory() + "/skin", s_programDir + "/skin", fs::copy_options::recursive);
    }
  }

  // Process-wide settings are reset for each test; the address opener only records the address and
  // reports success, so no browser starts.
  void SetUp() override {
    platform::SetProgramDirectory(s_programDir);
    toolkit::CManagerUI::SetDefaultSkinFolder(s_programDir + "/skin");
    toolkit::CManagerUI::SetResourceRoot(s_programDir);
    CQuitWnd::SetChangeAccountHandler({});
    CQuitWnd::SetAddressOpener([this](const std::string& address) {
      m_opened.push_back(address);
      return true;
    });
  }

  // Dialogs left open by a failing test are closed so that the next test's FindWindow cannot pick
  // them up, and the pending messages are run so that the closes take effect.
  void TearDown() override {
    HideLoading();
    for (const char* cls : {kMessageBoxWndClass, kConfirmWndClass, kQuitWndClass}) {
      for (platform::WindowHandle handle : platform::FindWindows(cls))
        platform::SendMessage(handle, platform::kWmClose, 0, 0);
    }
    CQuitWnd::SetChangeAccountHandler({});
    CQuitWnd::SetAddressOpener({});
    platform::ProcessPendingMessages();
  }

  static inline std::string s_programDir;
  std::vector<std::string> m_opened;
  std::vector<std::string> m_missed;
};

// Up to 15 characters the skin's width of 200 stays; beyond that the width is characters*230/15,
// so 16 gives 245 and 30 gives 460, and the left edge moves by half the growth ((245-200)/2 = 22,
// (460-200)/2 = 130) while top and height stay.
TEST_F(CommonDialogsTest, LoadingWindowWidensForLongTextsAboutItsCentre) {
  ShowLoading(0, u"请稍候");
  CWindowBase* loading = WindowOf(kLoadingWndClass);
  ASSERT_NE(loading, nullptr);
  const toolkit::Rect base = loading->GetWindowRect();
  ASSERT_EQ(base.Width(), 200) << "the skin's width";
  HideLoading();

  struct Case {
    std::size_t characters;
    int width;
    int leftShift;
  };
  for (const Case& c : {Case{15, 200, 0}, Case{16, 245, 22}, Case{30, 460, 130}}) {
    SCOPED_TRACE(c.characters);
    // The text is n copies of one character, so only its length varies.
    const std::u16string text(c.characters, u'等');
    ShowLoading(0, text);
    CWindowBase* window = WindowOf(kLoadingWndClass);
    ASSERT_NE(window, nullptr);
    const toolkit::Rect rc = window->GetWindowRect();
    EXPECT_EQ(rc.Width(), c.width);
    EXPECT_EQ(rc.left, base.left - c.leftShift);
    EXPECT_EQ(rc.top, base.top);
    EXPECT_EQ(rc.Height(), base.Height());
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(TextOf(kLoadingWndClass, "LBL_DESP"), platform::Utf16ToUtf8(text));
    HideLoading();
  }
}

TEST_F(CommonDialogsTest, LoadingWithoutOwnerOnlyChangesTheTextOtherwiseReopens) {
  ShowLoading(0, u"正在登录…");
  const platform::WindowHandle first = platform::FindWindow(kLoadingWndClass);
  ASSERT_NE(first, 0u);
  // The shared loading window's title; the private one at the end keeps the title it is given.
  EXPECT_EQ(CWindowBase::FromHandle(first)->GetTitle(), "等待");

  // Same window, new text; a window already wider than 300 keeps its width.
  ShowLoading(0, u"正在读取游戏列表，请稍候，马上就好了，请不要关闭窗口");
  EXPECT_EQ(platform::FindWindow(kLoadingWndClass), first);
  ShowLoading(0, u"正在读取房间列表，请稍候，马上就好了，请不要关闭窗口，谢谢您的耐心");
  EXPECT_EQ(platform::FindWindow(kLoadingWndClass), first);
  EXPECT_EQ(CWindowBase::FromHandle(first)->GetWindowRect().Width(), 26 * 230 / 15);
  EXPECT_EQ(TextOf(kLoadingWndClass, "LBL_DESP"),
            "正在读取房间列表，请稍候，马上就好了，请不要关闭窗口，谢谢您的耐心");

  // With an owner: the old window goes, a new one opens over the owner.
  COwnerWnd owner;
  ASSERT_TRUE(owner.Create(0, "大厅", toolkit::kStyleVisible)) << owner.LastError();
  // Passing an owner destroys the ownerless window and opens one owned by it, and only one loading
  // window exists afterwards.
  ShowLoading(owner.Handle(), u"正在进入房间…");
  const platform::WindowHandle second = platform::FindWindow(kLoadingWndClass);
  EXPECT_NE(second, first);
  EXPECT_FALSE(platform::IsWindow(first));
  EXPECT_EQ(platform::FindWindows(kLoadingWndClass).size(), 1u);
  EXPECT_EQ(CWindowBase::FromHandle(second)->GetOwner(), owner.Handle());

  // Back to no owner: the owned window is replaced too.
  ShowLoading(0, u"正在连接服务器…");
  const platform::WindowHandle third = platform::FindWindow(kLoadingWndClass);
  EXPECT_NE(third, second);
  EXPECT_FALSE(platform::IsWindow(second));
  EXPECT_EQ(TextOf(kLoadingWndClass, "LBL_DESP"), "正在连接服务器…");
}

TEST_F(CommonDialogsTest, HideLoadingClosesTheWindowAtOnce) {
  HideLoading();  // none open: nothing happens
  ShowLoading(0, u"正在连接服务器…");
  const platform::WindowHandle handle = platform::FindWindow(kLoadingWndClass);
  ASSERT_NE(handle, 0u);
  HideLoading();
  EXPECT_FALSE(platform::IsWindow(handle));
  EXPECT_EQ(platform::FindWindow(kLoadingWndClass), 0u);
  HideLoading();

  // A loading window closed from outside is forgotten too: the next request opens a new one.
  ShowLoading(0, u"正在连接服务器…");
  const platform::WindowHandle again = platform::FindWindow(kLoadingWndClass);
  ASSERT_NE(again, 0u);
  // The window is closed without HideLoading, and the next ShowLoading notices it is gone and
  // opens a new one.
  platform::SendMessage(again, platform::kWmClose, 0, 0);
  ShowLoading(0, u"正在登录…");
  EXPECT_NE(platform::FindWindow(kLoadingWndClass), 0u);
  EXPECT_NE(platform::FindWindow(kLoadingWndClass), again);
}

TEST_F(CommonDialogsTest, SecondMessageBoxBringsTheFirstForwardAndDropsItsText) {
  // With false the box is not modal, so the call returns 0 at once and the box stays open.
  EXPECT_EQ(ShowMessageBox(0, u"您的帐号已在别处登录。", false), 0);
  CWindowBase* first = WindowOf(kMessageBoxWndClass);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsWindowVisible());
  EXPECT_EQ(first->GetTitle(), "确认");
  first->ShowWindow(false);  // pushed behind: as good as out of sight

  // A second request opens no new box and keeps the first box's text, but shows the hidden box
  // again.
  EXPECT_EQ(ShowMessageBox(0, u"第二条消息", false), 0);
  EXPECT_EQ(platform::FindWindows(kMessageBoxWndClass).size(), 1u);
  EXPECT_EQ(WindowOf(kMessageBoxWndClass), first);
  EXPECT_TRUE(first->IsWindowVisible());
  EXPECT_EQ(TextOf(kMessageBoxWndClass, "TXT_CONTENT"), "您的帐号已在别处登录。");

  // Its button closes it; then a new message box can open.
  ClickLater(kMessageBoxWndClass, {"BTN_OK"}, &m_missed);
  // The click is queued, so the loop is pumped (for at most 5000 ms) until the box has gone.
  EXPECT_TRUE(platform::PumpUntil([] { return platform::FindWindow(kMessageBoxWndClass) == 0; }, 5000));
  EXPECT_EQ(ShowMessageBox(0, u"第二条消息", false), 0);
  EXPECT_EQ(TextOf(kMessageBoxWndClass, "TXT_CONTENT"), "第二条消息");
  EXPECT_TRUE(m_missed.empty());
}

TEST_F(CommonDialogsTest, ModalMessageBoxEndsWithZeroOnEitherButton) {
  COwnerWnd owner;
  ASSERT_TRUE(owner.Create(0, "大厅", toolkit::kStyleVisible)) << owner.LastError();
  for (const char* button : {"BTN_OK", "BTN_CLOSE"}) {
    SCOPED_TRACE(button);
    bool ownerDisabled = false;
    // Queued before the click, this check runs first inside the modal loop and sees the owner
    // disabled while the box is up.
    QTimer::singleShot(0, [&] { ownerDisabled = !owner.IsWindowEnabled(); });
    ClickLater(kMessageBoxWndClass, {button}, &m_missed);
    EXPECT_EQ(ShowMessageBox(owner.Handle(), u"保险箱密码修改成功！", true), 0);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(platform::FindWindow(kMessageBoxWndClass), 0u);
  }
  EXPECT_TRUE(m_missed.empty());
}

TEST_F(CommonDialogsTest, ConfirmAnswersByButton) {
  COwnerWnd owner;
  ASSERT_TRUE(owner.Create(0, "大厅", toolkit::kStyleVisible)) << owner.LastError();
  struct Case {
    const char* button;
    int result;
  };
  // OK answers 1, while Cancel and the close button both answer 0; the text is captured while the
  // dialog is showing.
  for (const Case& c : {Case{"BTN_OK", 1}, Case{"BTN_CANCEL", 0}, Case{"BTN_CLOSE", 0}}) {
    SCOPED_TRACE(c.button);
    std::string shown;
    QTimer::singleShot(0, [&] { shown = TextOf(kConfirmWndClass, "TXT_CONTENT"); });
    ClickLater(kConfirmWndClass, {c.button}, &m_missed);
    EXPECT_EQ(ShowConfirm(owner.Handle(), u"确实要关闭游戏房间吗？"), c.result);
    EXPECT_EQ(shown, "确实要关闭游戏房间吗？");
    EXPECT_EQ(platform::FindWindow(kConfirmWndClass), 0u);
    EXPECT_TRUE(owner.IsWindowEnabled());
  }
  EXPECT_TRUE(m_missed.empty());
}

TEST_F(CommonDialogsTest, QuitDialogResults) {
  COwnerWnd owner;
  ASSERT_TRUE(owner.Create(0, "大厅", toolkit::kStyleVisible)) << owner.LastError();
  struct Case {
    const char* name;
    std::vector<std::string> clicks;
    bool accountChanges;
    int result;
    int changeCalls;
  };
  // Quit answers 0 and Cancel or Close answer -1; an accepted account change ends the dialog with
  // 0, while a refused one leaves it open for the next click.
  const std::vector<Case> cases = {
      {"quit", {"BTN_QUIT"}, false, 0, 0},
      {"cancel", {"BTN_CANCEL"}, false, -1, 0},
      {"close", {"BTN_CLOSE"}, false, -1, 0},
      {"change accepted", {"BTN_CHANGEUSER"}, true, 0, 1},
      // Refused: the dialog stays and answers the next click.
      {"change refused", {"BTN_CHANGEUSER", "BTN_CANCEL"}, false, -1, 1},
      {"change refused, then quit", {"BTN_CHANGEUSER", "BTN_QUIT"}, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int changeCalls = 0;
    // The handler counts its calls, one for each BTN_CHANGEUSER click, and answers with the case's
    // accountChanges.
    CQuitWnd::SetChangeAccountHandler([&] {
      ++changeCalls;
      return c.accountChanges;
    });
    ClickLater(kQuitWndClass, c.clicks, &m_missed);
    EXPECT_EQ(ShowQuitDialog(owner.Handle()), c.result);
    EXPECT_EQ(changeCalls, c.changeCalls);
    EXPECT_EQ(platform::FindWindow(kQuitWndClass), 0u);
    EXPECT_TRUE(m_missed.empty());
  }
}

// Enter takes each dialog's default button and Escape cancels it, whichever control (if any)
// has the keyboard; a focused button takes Enter itself.
TEST_F(CommonDialogsTest, EachDialogAnswersEnterAndEscape) {
  COwnerWnd owner;
  ASSERT_TRUE(owner.Create(0, "大厅", toolkit::kStyleVisible)) << owner.LastError();
  struct Case {
    const char* className;
    Qt::Key key;
    const char* focus;  // nullptr: the keyboard is on no control
    int result;
  };
  const Case cases[] = {
      {kMessageBoxWndClass, Qt::Key_Return, nullptr, 0}, {kMessageBoxWndClass, Qt::Key_Escape, nullptr, 0},
      {kConfirmWndClass, Qt::Key_Return, nullptr, 1},    {kConfirmWndClass, Qt::Key_Enter, nullptr, 1},
      {kConfirmWndClass, Qt::Key_Escape, nullptr, 0},    {kConfirmWndClass, Qt::Key_Return, "BTN_CANCEL", 0},
      {kQuitWndClass, Qt::Key_Return, nullptr, 0},       {kQuitWndClass, Qt::Key_Escape, nullptr, -1},
      {kQuitWndClass, Qt::Key_Escape, "BTN_QUIT", -1},   {kQuitWndClass, Qt::Key_Return, "BTN_CANCEL", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + " key " + std::to_string(c.key) + " on " +
                 (c.focus ? c.focus : "-"));
    bool pressed = false;
    QTimer::singleShot(0, [&] {
      CWindowBase* dialog = WindowOf(c.className);
      if (dialog == nullptr) return;
      // Giving a button the focus lets it take Enter itself, so Enter on BTN_CANCEL of the confirm
      // answers 0; Escape still cancels even with BTN_QUIT focused.
      if (c.focus != nullptr) dialog->FindControl<toolkit::CControlUI>(c.focus)->SetFocus();
      // With no focused widget the keys go to the host widget itself.
      QWidget* target = dialog->GetHostWidget()->focusWidget();  // where the keys of the window go
      QTest::keyClick(target != nullptr ? target : dialog->GetHostWidget(), c.key);
      pressed = true;
    });
    // -2 is not a result of any case, so a call that never ran would show up as a mismatch.
    int result = -2;
    if (std::string_view(c.className) == kMessageBoxWndClass) {
      result = ShowMessageBox(owner.Handle(), u"保险箱密码修改成功！", true);
    } else if (std::string_view(c.className) == kConfirmWndClass) {
      result = ShowConfirm(owner.Handle(), u"确实要关闭游戏房间吗？");
    } else {
      result = ShowQuitDialog(owner.Handle());
    }
    EXPECT_TRUE(pressed);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(platform::FindWindow(c.className), 0u);
  }
}

// The message box says what it is: "提示" on its caption (its window title stays "确认").
TEST_F(CommonDialogsTest, TheMessageBoxCaptionReadsInformation) {
  EXPECT_EQ(ShowMessageBox(0, u"领取成功", false), 0);
  CWindowBase* box = WindowOf(kMessageBoxWndClass);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetTitle(), "确认");
  EXPECT_EQ(TextOf(kMessageBoxWndClass, "LBL_TITLE"), "提示");
}

TEST_F(CommonDialogsTest, QuitDialogOpensTheSitePageAndStays) {
  {
    // The configuration is written as JSON with the site address and loaded before the dialog
    // opens; it is removed at the end so that later tests read their own.
    std::ofstream config(s_programDir + "/Config.ini");
    config << R"({"product": "Zenvo游戏中心", "web": {"site": "http://127.0.0.1:6580/index.html"}})";
  }
  CPlatformConfig platformConfig;
  ASSERT_TRUE(platformConfig.Load());
  // Each BTN_LINK click opens the address and leaves the dialog open; only the cancel click ends
  // it with -1.
  ClickLater(kQuitWndClass, {"BTN_LINK", "BTN_LINK", "BTN_CANCEL"}, &m_missed);
  EXPECT_EQ(ShowQuitDialog(0), -1);
  EXPECT_EQ(m_opened, (std::vector<std::string>{"http://127.0.0.1:6580/index.html",
                                                "http://127.0.0.1:6580/index.html"}));
  EXPECT_TRUE(m_missed.empty());
  fs::remove(s_programDir + "/Config.ini");
}

// 官方网站 without a browser: a message box says so over the quit dialog, which stays.
TEST_F(CommonDialogsTest, QuitDialogSaysWhenNoBrowserCanBeStarted) {
  {
    std::ofstream config(s_programDir + "/Config.ini");
    config << R"({"product": "Zenvo游戏中心", "web": {"site": "http://127.0.0.1:6580/web/site.html"}})";
  }
  CPlatformConfig platformConfig;
  ASSERT_TRUE(platformConfig.Load());
  // An opener that fails makes the dialog show a message box with the address.
  CQuitWnd::SetAddressOpener([](const std::string&) { return false; });
  std::string said;
  QTimer::singleShot(0, [&] {
    CWindowBase* quit = WindowOf(kQuitWndClass);
    ASSERT_NE(quit, nullptr);
    ASSERT_TRUE(quit->FindControl<toolkit::CButtonUI>("BTN_LINK")->Activate());
    // Activate returns before the box is answered, so its text can be read at once while the quit
    // dialog is still open.
    said = TextOf(kMessageBoxWndClass, "TXT_CONTENT");
    EXPECT_TRUE(quit->IsWindow());
    // The box is closed first, and then Cancel ends the quit dialog's run.
    platform::SendMessage(platform::FindWindow(kMessageBoxWndClass), platform::kWmClose, 0, 0);
    quit->FindControl<toolkit::CButtonUI>("BTN_CANCEL")->Activate();
  });
  EXPECT_EQ(ShowQuitDialog(0), -1);
  EXPECT_EQ(said, "无法启动浏览器，请在浏览器中打开：http://127.0.0.1:6580/web/site.html");
  fs::remove(s_programDir + "/Config.ini");
}

TEST_F(CommonDialogsTest, QuitDuringModalRunEndsTheDialogAndIsPassedOn) {
  struct Case {
    const char* name;
    std::function<int()> run;
    const char* className;
    int result;
  };
  const std::vector<Case> cases = {
      {"confirm", [] { return ShowConfirm(0, u"确实要退出吗？"); }, kConfirmWndClass, 0},
      {"quit dialog", [] { return ShowQuitDialog(0); }, kQuitWndClass, -1},
      {"message box", [] { return ShowMessageBox(0, u"连接已断开", true); }, kMessageBoxWndClass, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The quit is posted from inside the dialog's modal loop; the dialog ends with its cancel
    // result and passes the quit on, so the outer loop that follows returns 7.
    QTimer::singleShot(0, [] { platform::PostQuit(7); });
    EXPECT_EQ(c.run(), c.result);
    EXPECT_EQ(platform::FindWindow(c.className), 0u);
    // The quit reached the loop around the dialog.
    EXPECT_EQ(platform::RunMessageLoop(), 7);
  }
}

TEST_F(CommonDialogsTest, PrivateLoadingWindowKeepsItsOwnTitle) {
  CLoadingWnd loading;
  // A privately owned loading window keeps its own title and is not the window that ShowLoading
  // and HideLoading manage.
  ASSERT_TRUE(loading.Open(0, "保险箱")) << loading.LastError();
  loading.ShowText(u"正在存入游戏币…");
  EXPECT_EQ(loading.GetTitle(), "保险箱");
  EXPECT_EQ(TextOf(kLoadingWndClass, "LBL_TITLE"), "保险箱");
  EXPECT_TRUE(loading.IsWindowVisible());
  // The hall's loading window is another one.
  HideLoading();
  EXPECT_TRUE(loading.IsWindow());
}

// Writes the dialogs' pictures into the build folder for review.
TEST_F(CommonDialogsTest, RendersEveryDialog) {
  // The pictures go to the build folder's screenshots directory; a file of more than 1000 bytes
  // shows that something was drawn.
  const std::string folder = test::TestBinDirectory() + "/screenshots";
  fs::create_directories(folder);
  auto save = [&](CWindowBase& window, const char* name) {
    const std::string path = folder + "/" + name + ".png";
    EXPECT_TRUE(window.SaveToPng(path)) << name;
    EXPECT_GT(fs::file_size(path), 1000u) << name;
  };
  CLoadingWnd loading;
  ASSERT_TRUE(loading.Open(0)) << loading.LastError();
  loading.ShowText(u"正在连接服务器，请稍候…");
  save(loading, "loading");
  CMessageBoxWnd box(u"您的游戏币不足，无法进入该房间。请先到保险箱取出游戏币，或者选择其他房间。");
  ASSERT_TRUE(box.Open(0, kMessageBoxWndTitle, kDialogStyle)) << box.LastError();
  box.ShowWindow(true);
  save(box, "messagebox");
  CConfirmWnd confirm(u"所有的游戏房间即将关闭，确实要“切换帐号”吗？");
  ASSERT_TRUE(confirm.Open(0, kConfirmWndTitle, kDialogStyle)) << confirm.LastError();
  confirm.ShowWindow(true);
  save(confirm, "confirm");
  CQuitWnd quit;
  // The quit window is created with kQuitCreateWidth and kQuitCreateHeight, but its width of 440
  // comes from the skin.
  ASSERT_TRUE(quit.Open(0, kQuitWndTitle, kQuitDialogStyle, kQuitCreateWidth, kQuitCreateHeight))
      << quit.LastError();
  quit.ShowWindow(true);
  EXPECT_EQ(quit.GetWindowRect().Width(), 440) << "the skin sets the size";
  save(quit, "quit");
}

}  // namespace
}  // namespace zenvo::windows
