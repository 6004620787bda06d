// Skin windows: creation from skin text, required controls, notifications, modal runs,
// finding the window by class name, timers and PNG rendering.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "tests/support/TestEnvironment.h"
#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/Window.h"

namespace zenvo::toolkit {
namespace {

// Rows stack from the top: title 30, edit 30, then the 40-high button row at y 60. The root's
// #336699 background is what the PNG test samples.
constexpr const char* kDialogSkin = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,200" caption="0,0,0,30">
  <Font id="0" name="微软雅黑" size="14" default="true" />
  <VerticalLayout name="ROOT" bkcolor="#FF336699">
    <Label name="LBL_TITLE" height="30" text="确认" />
    <Edit name="TXT_NAME" height="30" />
    <HorizontalLayout height="40">
      <Button name="BTN_OK" text="确定" width="80" />
      <Button name="BTN_CANCEL" text="取消" width="80" />
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

// A dialog that closes with 1 on BTN_OK and 0 on BTN_CANCEL and records what it hears.
class TestDialog : public CWindowBase {
 public:
  // The class name and skin can be set, so tests can find each window by its own class or feed in
  // broken skins.
  explicit TestDialog(std::string className = "FrmTestDialog", std::string skin = kDialogSkin)
      : m_className(std::move(className)), m_skin(std::move(skin)) {}
  std::string GetWindowClassName() const override { return m_className; }
  std::string GetSkinFile() override { return m_skin; }
  // Each Require that finds no control, or a control of the wrong kind, makes Create fail with a
  // message naming it. extraRequired must be filled before Create.
  void InitWindow() override {
    ok = Require<CButtonUI>("BTN_OK");
    name = Require<CEditUI>("TXT_NAME");
    for (const auto& required : extraRequired) Require<CButtonUI>(required);
  }
  // Every notification is logged as "type:sender name", with an empty name when there is no
  // sender. An OK click closes with 1 and a Cancel click with 0; that value is what ShowModal
  // returns.
  void Notify(TNotifyUI& msg) override {
    heard.push_back(msg.sType + ":" + (msg.pSender ? msg.pSender->GetName() : std::string()));
    if (msg.sType == kNotifyClick && msg.pSender->GetName() == "BTN_OK") Close(1);
    if (msg.sType == kNotifyClick && msg.pSender->GetName() == "BTN_CANCEL") Close(0);
  }
  // Timer ids arrive in wParam. kWmUser + 7 is the only message answered (42, marked handled);
  // everything else returns 0 and leaves handled as it was.
  platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam,
                                  bool& handled) override {
    if (message == platform::kWmTimer) timers.push_back(static_cast<int>(wParam));
    if (message == platform::kWmUser + 7) {
      handled = true;
      return 42;
    }
    return 0;
  }

  CButtonUI* ok = nullptr;
  CEditUI* name = nullptr;
  std::vector<std::string> extraRequired;
  std::vector<std::string> heard;
  std::vector<int> timers;

 private:
  std::string m_className;
  std::string m_skin;
};

// Point (5,5) lies inside any of the skin's 80x40 buttons.
void Click(CControlUI* control) {
  QTest::mouseClick(control->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

TEST(WindowTest, SkinTextBuildsTheWindowAndAClickClosesItWithTheResult) {
  TestDialog dialog;
  // An 800x572 size is requested, but the skin's 300x200 is what the window gets.
  ASSERT_TRUE(dialog.Create(0, "确认", 0, 0, 0, 0, 800, 572)) << dialog.LastError();
  EXPECT_EQ(dialog.GetClientRect(), (Rect{0, 0, 300, 200}));  // the skin's size wins
  ASSERT_NE(dialog.ok, nullptr);
  // The button row starts at 30 + 30 = 60 and ends at 60 + 40 = 100.
  EXPECT_EQ(dialog.ok->GetPos(), (Rect{0, 60, 80, 100}));
  dialog.ShowWindow();
  Click(dialog.ok);
  ASSERT_FALSE(dialog.heard.empty());
  EXPECT_EQ(dialog.heard.back(), "click:BTN_OK");
  // Close(1) takes effect as the loop runs, so the window is polled for up to two seconds.
  EXPECT_TRUE(platform::PumpUntil([&] { return !dialog.IsWindow(); }, 2000));
}

TEST(WindowTest, ModalRunReturnsTheCloseResultAndReEnablesTheOwner) {
  TestDialog owner("FrmTestOwner");
  ASSERT_TRUE(owner.Create(0, "主窗口", kStyleVisible)) << owner.LastError();
  TestDialog dialog;
  ASSERT_TRUE(dialog.Create(owner.Handle(), "确认")) << dialog.LastError();
  dialog.CenterWindow();
  bool ownerDisabledWhileModal = false;
  // The zero-delay timer fires inside ShowModal's loop, so it sees the owner while it is disabled
  // and then clicks OK.
  QTimer::singleShot(0, [&] {
    ownerDisabledWhileModal = !owner.IsWindowEnabled();
    Click(dialog.ok);
  });
  EXPECT_EQ(dialog.ShowModal(), 1);
  EXPECT_TRUE(ownerDisabledWhileModal);
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_FALSE(dialog.IsWindow());
  // Once closed, the dialog's class is no longer found.
  EXPECT_EQ(platform::FindWindow("FrmTestDialog"), 0u);
}

TEST(WindowTest, AQuitEndsTheModalRunClosesTheWindowAndIsPassedOn) {
  TestDialog dialog;
  ASSERT_TRUE(dialog.Create(0, "确认")) << dialog.LastError();
  // The quit is posted during the modal run: ShowModal returns its code 7 and passes it on, so the
  // next message loop also returns 7.
  QTimer::singleShot(0, [] { platform::PostQuit(7); });
  EXPECT_EQ(dialog.ShowModal(), 7);
  EXPECT_FALSE(dialog.IsWindow());
  // The enclosing loop sees the same quit.
  EXPECT_EQ(platform::RunMessageLoop(), 7);
}

TEST(WindowTest, FoundByClassNameAndAnswersShowRequestsTimersAndUserMessages) {
  TestDialog dialog("FrmFindMe");
  ASSERT_TRUE(dialog.Create(0, "查找我")) << dialog.LastError();
  const platform::WindowHandle found = platform::FindWindow("FrmFindMe");
  ASSERT_NE(found, 0u);
  EXPECT_EQ(found, dialog.Handle());
  EXPECT_EQ(platform::FindWindow("", "查找我"), dialog.Handle());
  EXPECT_EQ(platform::WindowClassName(found), "FrmFindMe");

  EXPECT_FALSE(dialog.IsWindowVisible());
  platform::ShowWindow(found, platform::kSwShow);
  EXPECT_TRUE(dialog.IsWindowVisible());
  platform::ShowWindow(found, platform::kSwHide);
  EXPECT_FALSE(dialog.IsWindowVisible());
  platform::BringWindowToFront(found);
  EXPECT_TRUE(dialog.IsWindowVisible());

  // SendMessage is delivered to HandleMessage, which answers 42.
  EXPECT_EQ(platform::SendMessage(found, platform::kWmUser + 7, 0, 0), 42);

  // With virtual time, advancing 2500 ms fires the 1000 ms timer at 1000 and 2000 only. After
  // KillTimer, a further 2000 ms adds nothing.
  platform::UseVirtualTime(true);
  ASSERT_TRUE(dialog.SetTimer(5, 1000));
  platform::AdvanceTime(2500);
  EXPECT_EQ(dialog.timers, (std::vector<int>{5, 5}));
  dialog.KillTimer(5);
  platform::AdvanceTime(2000);
  EXPECT_EQ(dialog.timers.size(), 2u);
  platform::UseVirtualTime(false);
}

TEST(WindowTest, RequiredControlsAreCheckedWhenTheSkinLoads) {
  TestDialog missing("FrmMissing");
  missing.extraRequired = {"BTN_HELP"};
  // A failed Create leaves no window of that class behind.
  EXPECT_FALSE(missing.Create(0, "缺少"));
  EXPECT_NE(missing.LastError().find("BTN_HELP (Button)"), std::string::npos) << missing.LastError();
  EXPECT_EQ(platform::FindWindow("FrmMissing"), 0u);

  TestDialog wrongKind("FrmWrongKind");
  wrongKind.extraRequired = {"TXT_NAME"};  // an edit, not a button
  EXPECT_FALSE(wrongKind.Create(0, "错误"));
  // The message names the control, the kind required and the kind found.
  EXPECT_NE(wrongKind.LastError().find("TXT_NAME (Button), found a Edit"), std::string::npos)
      << wrongKind.LastError();
}

// Each skin is either inline XML or a file name. A name that climbs out of the skin folder is
// refused before any read is tried.
TEST(WindowTest, BrokenSkinsAreClearErrors) {
  struct Case {
    const char* skin;
    const char* says;
  } cases[] = {
      {"<Window><VerticalLayout><Blink/></VerticalLayout></Window>", "unknown element kind \"Blink\""},
      {"<Window><VerticalLayout></Window>", "not well-formed"},
      {"<Window><Button><Label/></Button></Window>", "holds none"},
      {"../../etc/passwd", "not a file name inside the skin folder"},
      {"NoSuchSkin.xml", "cannot be read"},
      {"<Window><Font id=\"0\" size=\"12\"/></Window>", "holds no control"},
  };
  for (const Case& c : cases) {
    TestDialog dialog("FrmBroken", c.skin);
    EXPECT_FALSE(dialog.Create(0, "坏"));
    EXPECT_NE(dialog.LastError().find(c.says), std::string::npos) << c.skin << " -> " << dialog.LastError();
  }
}

TEST(WindowTest, PngShowsTheSkinsBackgroundColour) {
  TestDialog dialog;
  ASSERT_TRUE(dialog.Create(0, "确认")) << dialog.LastError();
  const std::string path = test::ScratchDirectory() + "/dialog.png";
  ASSERT_TRUE(dialog.SaveToPng(path));
  QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(300, 200));
  // Below the controls only the root's background shows.
  EXPECT_EQ(image.pixel(290, 190), qRgb(0x33, 0x66, 0x99));
}

TEST(WindowTest, ClipboardTextRoundTrips) {
  CWindowBase::SetClipboardText("账号 demo01");
  EXPECT_EQ(CWindowBase::GetClipboardText(), "账号 demo01");
}

TEST(WindowTest, GallerySkinBuildsFromItsFolderAndRenders) {
  class Gallery : public CWindowBase {
   public:
    std::string GetWindowClassName() const override { return "FrmGallery"; }
    std::string GetSkinFile() override { return "Gallery.xml"; }
    // Gallery.xml is read from the source tree, with the resource root pointing there only while
    // Create runs.
    std::string GetSkinFolder() override { return test::SourceDirectory() + "/tests/toolkit/skins"; }
    void InitWindow() override {
      Require<CButtonUI>("BTN_OK");
      Require<CEditUI>("TXT_PWD");
      Require<CTileLayoutUI>("TILELAY_GAMEITEMS");
    }
  } gallery;
  CManagerUI::SetResourceRoot(test::SourceDirectory());
  ASSERT_TRUE(gallery.Create(0, "控件一览")) << gallery.LastError();
  CManagerUI::SetResourceRoot("");
  EXPECT_EQ(gallery.GetClientRect(), (Rect{0, 0, 560, 440}));
  // Password mode comes from the skin's attributes.
  EXPECT_TRUE(gallery.FindControl<CEditUI>("TXT_PWD")->IsPasswordMode());
  const std::string path = test::ScratchDirectory() + "/gallery.png";
  ASSERT_TRUE(gallery.SaveToPng(path));
  QImage image(QString::fromStdString(path));
  ASSERT_EQ(image.size(), QSize(560, 440));
  // The caption's gradient starts with the accent colour at its top.
  const QColor top = image.pixelColor(280, 2);
  EXPECT_NEAR(top.red(), 0xF0, 4);
  EXPECT_NEAR(top.green(), 0x8A, 4);
  EXPECT_NEAR(top.blue(), 0x3C, 4);
}

}  // namespace
}  // namespace zenvo::toolkit
