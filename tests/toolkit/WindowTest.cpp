// Skin windows: creation from skin text, required controls, notifications, modal runs,
// finding the window by class name, timers and PNG rendering.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QTest>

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
  explicit TestDialog(std::string className = "FrmTestDialog", std::string skin = kDialogSkin)
      : m_className(std::move(className)), m_skin(std::move(skin)) {}
  std::string GetWindowClassName() const override { return m_className; }
  std::string GetSkinFile() override { return m_skin; }
  void InitWindow() override {
    ok = Require<CButtonUI>("BTN_OK");
    name = Require<CEditUI>("TXT_NAME");
    for (const auto& required : extraRequired) Require<CButtonUI>(required);
  }
  void Notify(TNotifyUI& msg) override {
    heard.push_back(msg.sType + ":" + (msg.pSender ? msg.pSender->GetName() : std::string()));
    if (msg.sType == kNotifyClick && msg.pSender->GetName() == "BTN_OK") Close(1);
    if (msg.sType == kNotifyClick && msg.pSender->GetName() == "BTN_CANCEL") Close(0);
  }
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

void Click(CControlUI* control) {
  QTest::mouseClick(control->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

TEST(WindowTest, SkinTextBuildsTheWindowAndAClickClosesItWithTheResult) {
  TestDialog dialog;
  ASSERT_TRUE(dialog.Create(0, "确认", 0, 0, 0, 0, 800, 572)) << dialog.LastError();
  EXPECT_EQ(dialog.GetClientRect(), (Rect{0, 0, 300, 200}));  // the skin's size wins
  ASSERT_NE(dialog.ok, nullptr);
  EXPECT_EQ(dialog.ok->GetPos(), (Rect{0, 60, 80, 100}));
  dialog.ShowWindow();
  Click(dialog.ok);
  ASSERT_FALSE(dialog.heard.empty());
  EXPECT_EQ(dialog.heard.back(), "click:BTN_OK");
  EXPECT_TRUE(platform::PumpUntil([&] { return !dialog.IsWindow(); }, 2000));
}

}  // namespace
}  // namespace zenvo::toolkit
