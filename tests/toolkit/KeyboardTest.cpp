// The keyboard in skin windows: Tab and Shift+Tab walk the tab stops in skin order, typed text
// reaches only the focused edit, Enter and Escape press the skin's default and cancel buttons,
// and a double click on the caption maximises a window that may maximise.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/MessageLoop.h"
#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/Edit.h"
#include "toolkit/Window.h"

namespace zenvo::toolkit {
namespace {

// Tab stops in skin order: BTN_HELP, TXT_NAME, TXT_PWD, OPN_REMEMBER, BTN_OK, BTN_CANCEL. Not
// visited: the hidden edit, the disabled button, the read-only edit, the button that refuses the
// mouse, the buttons inside the hidden layout and the labels.
constexpr const char* kFormSkin = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="360,260" caption="0,0,0,30" defaultbutton="BTN_OK" cancelbutton="BTN_CANCEL">
  <Font id="0" name="微软雅黑" size="14" default="true" />
  <VerticalLayout name="ROOT" bkcolor="#FFFBF7F2">
    <HorizontalLayout height="30">
      <Label name="LBL_TITLE" text="登录" />
      <Button name="BTN_HELP" width="40" text="?" />
    </HorizontalLayout>
    <Edit name="TXT_NAME" height="30" />
    <Edit name="TXT_HIDDEN" height="30" visible="false" />
    <Edit name="TXT_PWD" height="30" password="true" />
    <Edit name="TXT_NOTE" height="30" readonly="true" text="只读" />
    <Option name="OPN_REMEMBER" height="24" text="记住密码" />
    <Button name="BTN_PICTURE" height="20" mouse="false" />
    <HorizontalLayout height="30" visible="false">
      <Button name="BTN_SECRET" text="隐藏" />
    </HorizontalLayout>
    <HorizontalLayout height="40">
      <Button name="BTN_DISABLED" width="60" text="停用" enabled="false" />
      <Button name="BTN_OK" width="80" text="确定" />
      <Button name="BTN_CANCEL" width="80" text="取消" />
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

// Closes with 1 on BTN_OK, 0 on BTN_CANCEL; writes down notifications and size messages.
class FormWindow : public CWindowBase {
 public:
  // The skin string is the window's skin text itself, handed back unchanged by GetSkinFile; every
  // test that passes nothing gets kFormSkin.
  explicit FormWindow(std::string skin = kFormSkin) : m_skin(std::move(skin)) {}
  std::string GetWindowClassName() const override { return "FrmKeyboardTest"; }
  std::string GetSkinFile() override { return m_skin; }
  // Focus and window-init notifications are dropped so that `heard` holds only the events the
  // tests compare; each entry reads "type:name", with an empty name when there is no sender.
  void Notify(TNotifyUI& msg) override {
    if (msg.sType == kNotifySetFocus || msg.sType == kNotifyKillFocus || msg.sType == kNotifyWindowInit)
      return;
    heard.push_back(msg.sType + ":" + (msg.pSender ? msg.pSender->GetName() : std::string()));
    // Only clicks go on past here, so pSender is dereferenced only for clicks; BTN_OK closes with
    // 1 and BTN_CANCEL with 0.
    if (msg.sType != kNotifyClick) return;
    if (msg.pSender->GetName() == "BTN_OK") Close(1);
    if (msg.pSender->GetName() == "BTN_CANCEL") Close(0);
  }
  platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam,
                                  bool& handled) override {
    // The close message's wParam is kept as the result; closeResult stays -1 until a close message
    // arrives.
    if (message == platform::kWmClose) closeResult = static_cast<int>(wParam);
    if (message == platform::kWmSize) {
      // The size message packs the width into the low 16 bits of lParam and the height into the
      // next 16: a 1920 x 1080 client area comes as (1080 << 16) | 1920.
      sizes.push_back({static_cast<int>(wParam), static_cast<int>(lParam & 0xFFFF),
                       static_cast<int>((lParam >> 16) & 0xFFFF)});
    }
    // Recording never marks the message handled; the base class still handles every message as
    // usual.
    return CWindowBase::HandleMessage(message, wParam, lParam, handled);
  }
  CEditUI* Edit(std::string_view name) const { return FindControl<CEditUI>(name); }

  struct SizeMessage {
    int state, width, height;
  };
  std::vector<std::string> heard;
  std::vector<SizeMessage> sizes;
  int closeResult = -1;

 private:
  std::string m_skin;
};

std::string FocusedName(const CWindowBase& window) {
  const CControlUI* focus = window.GetManager().GetFocus();
  return focus ? focus->GetName() : std::string("<none>");
}

// The widget that gets the window's keys (the keys of the tests go where a player's would).
QWidget* KeyTarget(const CWindowBase& window) {
  // Falls back to the host widget when no child widget has Qt focus, so the keys always go
  // somewhere in the window.
  QWidget* focus = window.GetHostWidget()->focusWidget();
  return focus ? focus : window.GetHostWidget();
}

// A single press and release of one key through Qt's test event path.
void Press(const CWindowBase& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(KeyTarget(window), key, modifiers);
}

class KeyboardTest : public ::testing::Test {
 protected:
  // The window must be active before keys are sent, or Qt would not deliver them to it. Focusing
  // TXT_NAME gives every test the same start, second in the tab order.
  void SetUp() override {
    ASSERT_TRUE(m_form.Create(0, "登录", kStyleVisible)) << m_form.LastError();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.GetHostWidget()));
    m_form.Edit("TXT_NAME")->SetFocus();
  }
  FormWindow m_form;
};

TEST_F(KeyboardTest, TabAndShiftTabWalkTheTabStopsInSkinOrderRoundTheWindow) {
  std::vector<std::string> stops;
  // The manager's list is read directly, to check the order before any key is pressed.
  for (const CControlUI* stop : m_form.GetManager().GetTabStops()) stops.push_back(stop->GetName());
  const std::vector<std::string> expected = {"BTN_HELP",     "TXT_NAME", "TXT_PWD",
                                             "OPN_REMEMBER", "BTN_OK",   "BTN_CANCEL"};
  EXPECT_EQ(stops, expected);

  std::vector<std::string> forward;
  // Six presses from TXT_NAME pass the end of the list: after BTN_CANCEL the focus wraps to
  // BTN_HELP and then comes back to TXT_NAME.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    Press(m_form, Qt::Key_Tab);
    forward.push_back(FocusedName(m_form));
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"TXT_PWD", "OPN_REMEMBER", "BTN_OK", "BTN_CANCEL", "BTN_HELP",
                                               "TXT_NAME"}));
  // Focus moved by Tab is marked as keyboard focus, as opposed to the SetFocus call below.
  EXPECT_TRUE(m_form.GetManager().IsFocusFromKeyboard());

  std::vector<std::string> backward;
  // From TXT_NAME backwards: BTN_HELP first, then wrap to the last stop BTN_CANCEL, then BTN_OK.
  for (int i = 0; i < 3; ++i) {
    Press(m_form, Qt::Key_Backtab, Qt::ShiftModifier);
    backward.push_back(FocusedName(m_form));
  }
  EXPECT_EQ(backward, (std::vector<std::string>{"BTN_HELP", "BTN_CANCEL", "BTN_OK"}));

  // A click is no keyboard focus: no focus ring then.
  m_form.Edit("TXT_PWD")->SetFocus();
  EXPECT_FALSE(m_form.GetManager().IsFocusFromKeyboard());
}

// The content is 10 x 50 = 500 px in a 120 px view, so most buttons start out of view.
TEST(KeyboardScrollTest, TabToAControlOutOfViewScrollsItIn) {
  // Ten 50 px buttons in a 120 px scrolled layout.
  std::string skin = R"(<Window size="200,120"><VerticalLayout name="V" vscrollbar="true">)";
  for (int i = 0; i < 10; ++i) skin += "<Button name=\"B" + std::to_string(i) + "\" height=\"50\"/>";
  skin += "</VerticalLayout></Window>";
  FormWindow window(skin);
  ASSERT_TRUE(window.Create(0, "滚动", kStyleVisible)) << window.LastError();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.GetHostWidget()));
  auto* list = window.FindControl<CContainerUI>("V");
  // Focus is set directly on B0, so each Tab below moves exactly one button down.
  window.FindControl<CControlUI>("B0")->SetFocus();
  for (int i = 1; i < 10; ++i) {
    SCOPED_TRACE(i);
    Press(window, Qt::Key_Tab);
    ASSERT_EQ(FocusedName(window), "B" + std::to_string(i));
    // After every Tab the focused button must lie wholly inside the list's rectangle, i.e. the
    // list scrolled just enough to show it.
    const Rect& at = window.GetManager().GetFocus()->GetPos();
    EXPECT_GE(at.top, list->GetPos().top);
    EXPECT_LE(at.bottom, list->GetPos().bottom);
  }
  // Showing the last button fully needs the largest scroll position.
  EXPECT_EQ(list->GetScrollPos(), list->GetScrollRange());
  // Round to the first again: back to the top.
  Press(window, Qt::Key_Tab);
  EXPECT_EQ(FocusedName(window), "B0");
  EXPECT_EQ(list->GetScrollPos(), 0);
}

// SetUp focused TXT_NAME, so the first letters go there.
TEST_F(KeyboardTest, TypedTextReachesOnlyTheFocusedEdit) {
  QTest::keyClicks(KeyTarget(m_form), "zhang");
  Press(m_form, Qt::Key_Tab);
  QTest::keyClicks(KeyTarget(m_form), "pw");
  // The second Tab moves from TXT_PWD to the option.
  Press(m_form, Qt::Key_Tab);  // the option: letters typed there go nowhere
  ASSERT_EQ(FocusedName(m_form), "OPN_REMEMBER");
  QTest::keyClicks(KeyTarget(m_form), "xyz");
  EXPECT_EQ(m_form.Edit("TXT_NAME")->GetText(), "zhang");
  EXPECT_EQ(m_form.Edit("TXT_PWD")->GetText(), "pw");
  // The hidden edit never had focus and the read-only edit keeps its skin text, so neither
  // changes.
  EXPECT_EQ(m_form.Edit("TXT_HIDDEN")->GetText(), "");
  EXPECT_EQ(m_form.Edit("TXT_NOTE")->GetText(), "只读");

  // Space toggles the focused option; hiding the focused control leaves the keyboard to nothing.
  Press(m_form, Qt::Key_Space);
  EXPECT_TRUE(m_form.FindControl<COptionUI>("OPN_REMEMBER")->IsSelected());
  // Hiding the focused control takes the focus away with it, so the letters after this reach no
  // edit.
  m_form.FindControl<CControlUI>("OPN_REMEMBER")->SetVisible(false);
  EXPECT_EQ(FocusedName(m_form), "<none>");
  QTest::keyClicks(KeyTarget(m_form), "abc");
  EXPECT_EQ(m_form.Edit("TXT_NAME")->GetText(), "zhang");
  EXPECT_EQ(m_form.Edit("TXT_PWD")->GetText(), "pw");
}

TEST_F(KeyboardTest, EnterPressesTheDefaultButtonAfterReturnAndAFocusedButtonPressesItself) {
  // focus is the control to focus before the key, heard the notifications expected in order,
  // result the close value expected.
  struct Case {
    const char* focus;  // nullptr: no control has the focus
    Qt::Key key;
    std::vector<std::string> heard;
    int result;
  };
  // Return or keypad Enter from an edit or option first notifies from the focused control (from
  // ROOT when nothing is focused) and then clicks BTN_OK. A focused button takes Return itself,
  // with no return notification. Escape behaves the same way with BTN_CANCEL.
  const Case cases[] = {
      {"TXT_NAME", Qt::Key_Return, {"return:TXT_NAME", "click:BTN_OK"}, 1},
      {"OPN_REMEMBER", Qt::Key_Enter, {"return:OPN_REMEMBER", "click:BTN_OK"}, 1},
      {nullptr, Qt::Key_Return, {"return:ROOT", "click:BTN_OK"}, 1},
      {"BTN_CANCEL", Qt::Key_Return, {"click:BTN_CANCEL"}, 0},
      {"TXT_PWD", Qt::Key_Escape, {"escape:TXT_PWD", "click:BTN_CANCEL"}, 0},
      {nullptr, Qt::Key_Escape, {"escape:ROOT", "click:BTN_CANCEL"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.focus ? c.focus : "no focus") + " " + std::to_string(c.key));
    // Each case gets a fresh window because every case closes the one it uses.
    FormWindow form;
    ASSERT_TRUE(form.Create(0, "登录", kStyleVisible)) << form.LastError();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.GetHostWidget()));
    if (c.focus) {
      form.FindControl<CControlUI>(c.focus)->SetFocus();
    } else {
      form.GetManager().SetFocus(nullptr);
    }
    Press(form, c.key);
    EXPECT_EQ(form.heard, c.heard);
    // The close may happen after the key event returns, so events are pumped for up to 2000 ms
    // until the window is gone.
    EXPECT_TRUE(platform::PumpUntil([&] { return !form.IsWindow(); }, 2000));
    EXPECT_EQ(form.closeResult, c.result);
  }
}

TEST_F(KeyboardTest, WithoutDefaultOrCancelButtonsEnterAndEscapeOnlyNotify) {
  std::string skin = kFormSkin;
  // 49 is the exact length of the removed text, leading space included; changing those attributes
  // in kFormSkin means changing this count too.
  skin.replace(skin.find(R"( defaultbutton="BTN_OK" cancelbutton="BTN_CANCEL")"), 49, "");
  FormWindow plain(skin);
  ASSERT_TRUE(plain.Create(0, "登录", kStyleVisible)) << plain.LastError();
  ASSERT_TRUE(QTest::qWaitForWindowActive(plain.GetHostWidget()));
  plain.Edit("TXT_NAME")->SetFocus();
  Press(plain, Qt::Key_Return);
  Press(plain, Qt::Key_Escape);
  // Without those attributes the keys only notify: no click follows, and the window stays open.
  EXPECT_EQ(plain.heard, (std::vector<std::string>{"return:TXT_NAME", "escape:TXT_NAME"}));
  EXPECT_TRUE(plain.IsWindow());
}

TEST(CaptionTest, ADoubleClickOnTheCaptionMaximisesAndRestoresOnlyAWindowThatMayMaximise) {
  // The same steps run with and without the maximise box. Without it the first wait below simply
  // times out, and its result is ignored on purpose.
  for (const bool mayMaximise : {true, false}) {
    SCOPED_TRACE(mayMaximise ? "maximise box" : "no maximise box");
    FormWindow form;
    ASSERT_TRUE(form.Create(0, "登录", kStyleVisible | (mayMaximise ? kStyleMaximizeBox : 0u)))
        << form.LastError();
    QWidget* host = form.GetHostWidget();
    const QPoint caption(150, 10);  // on the caption row, away from its button
    QTest::mouseDClick(host, Qt::LeftButton, Qt::NoModifier, caption);
    // Waits up to 1000 ms for the window to grow past its skin width of 360.
    platform::PumpUntil([&] { return form.GetClientRect().Width() > 360; }, 1000);
    EXPECT_EQ(form.IsMaximized(), mayMaximise);
    if (mayMaximise) {
      // The test expects a maximised client area of 1920 x 1080.
      EXPECT_EQ(form.GetClientRect(), (Rect{0, 0, 1920, 1080}));
      ASSERT_FALSE(form.sizes.empty());
      // Only the last size message is checked, since showing the window may send earlier ones.
      EXPECT_EQ(form.sizes.back().state, static_cast<int>(platform::kSizeMaximized));
      EXPECT_EQ(form.sizes.back().width, 1920);
      QTest::mouseDClick(host, Qt::LeftButton, Qt::NoModifier, caption);
      // A second double click on the caption restores the skin size 360 x 260.
      platform::PumpUntil([&] { return form.GetClientRect().Width() == 360; }, 1000);
      EXPECT_FALSE(form.IsMaximized());
      EXPECT_EQ(form.GetClientRect(), (Rect{0, 0, 360, 260}));
      EXPECT_EQ(form.sizes.back().state, static_cast<int>(platform::kSizeRestored));
      EXPECT_EQ(form.sizes.back().width, 360);
      EXPECT_EQ(form.sizes.back().height, 260);
    }
    // A double click below the caption does nothing.
    QTest::mouseDClick(host, Qt::LeftButton, Qt::NoModifier, QPoint(150, 250));
    // Events are pumped for 200 ms so that a wrong maximise would have time to show.
    platform::PumpUntil([&] { return form.IsMaximized(); }, 200);
    EXPECT_FALSE(form.IsMaximized());
  }
}

// mouse="false" on a layout leaves its children clickable, while mouse="false" on a button stops
// clicks on that button itself.
TEST(MouseTest, ALayoutThatRefusesTheMouseStillLetsItsButtonsBeClicked) {
  FormWindow form(R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,120">
  <VerticalLayout name="ROOT" bkcolor="#FFFFFFFF">
    <HorizontalLayout height="40" mouse="false" bkcolor="#FFEEEEEE">
      <Label name="LBL_NAME" text="五子棋" mouse="false" />
      <Button name="BTN_INNER" width="80" text="返回" />
    </HorizontalLayout>
    <Button name="BTN_OUTER" height="40" text="外面" mouse="false" />
  </VerticalLayout>
</Window>)");
  ASSERT_TRUE(form.Create(0, "测试", kStyleVisible)) << form.LastError();
  // The layout runs before the control rectangles are read, so the click points are real
  // positions.
  form.GetManager().UpdateLayout();
  QWidget* host = form.GetHostWidget();
  // Clicks go in through the window, as the player's do, so that Qt chooses the widget.
  const Rect inner = form.FindControl<CControlUI>("BTN_INNER")->GetPos();
  // Clicks land in the centre of each button's rectangle, for example (left + right) / 2 across.
  QTest::mouseClick(host->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    QPoint((inner.left + inner.right) / 2, (inner.top + inner.bottom) / 2));
  const Rect outer = form.FindControl<CControlUI>("BTN_OUTER")->GetPos();
  QTest::mouseClick(host->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    QPoint((outer.left + outer.right) / 2, (outer.top + outer.bottom) / 2));
  // Only the inner button clicked: the outer one refuses the mouse, and neither label produces a
  // notification.
  EXPECT_EQ(form.heard, (std::vector<std::string>{"click:BTN_INNER"}));
}

}  // namespace
}  // namespace zenvo::toolkit
