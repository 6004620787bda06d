// Controls: attribute lists applied at run time, notifications with their names and senders,
// option groups, check boxes, edits (filters, limits, password) and progress bars.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "platform/MessageLoop.h"
#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/Progress.h"
#include "toolkit/Window.h"

namespace zenvo::toolkit {
namespace {

// GetSkinFile returns this markup itself rather than a file name. OPN_A and OPN_B share group
// GAME_TYPES, with OPN_A selected. OPN_C is alone in OTHER. TXT_NAME holds at most five
// characters, and PRO_TOTAL starts at 50 of 0..200. The Button default supplies the #FF333333 text
// colour that is checked later.
constexpr const char* kSkin = R"(<Window size="400,300">
  <Font id="0" name="微软雅黑" size="14" default="true" />
  <Font id="1" name="微软雅黑" size="12" bold="true" />
  <Default name="Button" value="textcolor=&quot;#FF333333&quot; height=&quot;30&quot;" />
  <VerticalLayout name="ROOT">
    <HorizontalLayout height="30">
      <Option name="OPN_A" group="GAME_TYPES" text="所有游戏" selected="true" />
      <Option name="OPN_B" group="GAME_TYPES" text="棋类" />
      <Option name="OPN_C" group="OTHER" text="其他" />
      <CheckBox name="CHK_REMEMBER" text="记住密码" />
    </HorizontalLayout>
    <Button name="BTN_OK" text="确定" />
    <Button name="BTN_OFF" text="不可用" enabled="false" />
    <Label name="LBL_MENU" height="20" menu="true" text="右键" />
    <Edit name="TXT_NAME" height="30" maxchar="5" prompttext="请输入账号" />
    <Edit name="TXT_NUM" height="30" numberonly="true" />
    <Edit name="TXT_PWD" height="30" password="true" />
    <Edit name="TXT_RO" height="30" readonly="true" text="只读" />
    <Progress name="PRO_TOTAL" height="10" min="0" max="200" value="50" />
  </VerticalLayout>
</Window>)";

// Window under test that logs each notification as "type:name" in heard and the sending control in
// senders. The two lists grow in step, so entry i of one matches entry i of the other.
class Recorder : public CWindowBase {
 public:
  std::string GetWindowClassName() const override { return "FrmControlTest"; }
  std::string GetSkinFile() override { return kSkin; }
  void Notify(TNotifyUI& msg) override {
    // Window init is not logged, so heard is empty after SetUp and tests can compare the whole
    // list.
    if (msg.sType == kNotifyWindowInit) return;
    heard.push_back(msg.sType + ":" + (msg.pSender ? msg.pSender->GetName() : "?"));
    senders.push_back(msg.pSender);
  }
  template <class T>
  T* Get(const char* name) {
    // A missing control records a non-fatal failure that names it, and the null pointer is still
    // returned.
    T* control = FindControl<T>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  std::vector<std::string> heard;
  std::vector<CControlUI*> senders;
};

// SetUp creates and lays out a fresh Recorder for each test, so logs and control states never
// carry over from one test to the next.
class ControlTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.Create(0, "控件", kStyleVisible)) << window.LastError();
    // Layout runs before any test so that controls have real positions and the clicks at (3,3)
    // land inside their widgets.
    window.GetManager().UpdateLayout();
  }
  void Click(CControlUI* control, Qt::MouseButton button = Qt::LeftButton) {
    // The click goes to the control's own widget, three pixels in from its top left corner, with
    // no modifier keys.
    QTest::mouseClick(control->GetWidget(), button, Qt::NoModifier, QPoint(3, 3));
  }
  Recorder window;
};

TEST_F(ControlTest, ClicksNotifyWithNameAndSender) {
  auto* ok = window.Get<CButtonUI>("BTN_OK");
  Click(ok);
  ASSERT_EQ(window.heard, (std::vector<std::string>{"click:BTN_OK"}));
  EXPECT_EQ(window.senders[0], ok);
  // Disabled buttons stay silent; so does a plain label on a left click.
  Click(window.Get<CButtonUI>("BTN_OFF"));
  Click(window.Get<CControlUI>("LBL_MENU"));
  // Only the first click on BTN_OK has been logged; the disabled button and the left-clicked label
  // added nothing.
  EXPECT_EQ(window.heard.size(), 1u);
  // A right click on a control with menu="true" sends "menu".
  QWidget* menuWidget = window.Get<CControlUI>("LBL_MENU")->GetWidget();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), menuWidget->mapToGlobal(QPoint(2, 2)));
  // sendEvent delivers the event synchronously, so the menu notification is already logged when
  // the next line checks it.
  QApplication::sendEvent(window.Get<CControlUI>("LBL_MENU")->GetWidget(), &menu);
  EXPECT_EQ(window.heard.back(), "menu:LBL_MENU");
  // Space on a focused button clicks it.
  QTest::keyClick(ok->GetWidget(), Qt::Key_Space);
  EXPECT_EQ(window.heard.back(), "click:BTN_OK");
}

TEST_F(ControlTest, OptionGroupsKeepOneSelected) {
  auto* a = window.Get<COptionUI>("OPN_A");
  auto* b = window.Get<COptionUI>("OPN_B");
  auto* c = window.Get<COptionUI>("OPN_C");
  EXPECT_TRUE(a->IsSelected());
  Click(b);
  // Selecting by a click logs selectchanged before click.
  EXPECT_EQ(window.heard, (std::vector<std::string>{"selectchanged:OPN_B", "click:OPN_B"}));
  EXPECT_FALSE(a->IsSelected());
  EXPECT_TRUE(b->IsSelected());
  // Clicking the selected option of a group keeps it selected and changes nothing.
  window.heard.clear();
  Click(b);
  EXPECT_EQ(window.heard, (std::vector<std::string>{"click:OPN_B"}));
  EXPECT_TRUE(b->IsSelected());
  // Another group is independent.
  c->Selected(true);
  EXPECT_TRUE(b->IsSelected());
  EXPECT_TRUE(c->IsSelected());
  // Selecting by code notifies unless asked not to.
  window.heard.clear();
  // The second argument false suppresses the notification, but the group rule still applies:
  // selecting OPN_A clears OPN_B.
  a->Selected(true, false);
  EXPECT_TRUE(window.heard.empty());
  EXPECT_FALSE(b->IsSelected());
}

TEST_F(ControlTest, CheckBoxToggles) {
  auto* check = window.Get<CCheckBoxUI>("CHK_REMEMBER");
  EXPECT_FALSE(check->GetCheck());
  Click(check);
  EXPECT_TRUE(check->GetCheck());
  Click(check);
  EXPECT_FALSE(check->GetCheck());
  // Each click logs selectchanged and then click, so two toggles give four entries in that order.
  EXPECT_EQ(window.heard, (std::vector<std::string>{"selectchanged:CHK_REMEMBER", "click:CHK_REMEMBER",
                                                    "selectchanged:CHK_REMEMBER", "click:CHK_REMEMBER"}));
}

TEST_F(ControlTest, EditsLimitFilterAndNotify) {
  auto* name = window.Get<CEditUI>("TXT_NAME");
  QTest::keyClicks(name->GetLineEdit(), "abcdefg");
  EXPECT_EQ(name->GetText(), "abcde");
  EXPECT_EQ(window.heard.back(), "textchanged:TXT_NAME");
  QTest::keyClick(name->GetLineEdit(), Qt::Key_Return);
  EXPECT_EQ(window.heard.back(), "return:TXT_NAME");
  name->SetText("1234567");  // text set by code is held to the limit as well
  EXPECT_EQ(name->GetText(), "12345");
  EXPECT_EQ(name->GetPromptText(), "请输入账号");

  auto* num = window.Get<CEditUI>("TXT_NUM");
  QTest::keyClicks(num->GetLineEdit(), "12a3-4");
  // With numberonly, the letter a and the minus sign are dropped from "12a3-4", leaving "1234".
  EXPECT_EQ(num->GetText(), "1234");

  num->SetNumberOnly(false);
  num->SetText("");
  // The filter returns true for characters to keep, so spaces and the full-width stop are refused.
  num->SetCharFilter([](char32_t c) { return c != U' ' && c != U'。'; });
  for (QChar c : QString::fromUtf8("a b。中")) {  // typed one key at a time, as an input method does
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(num->GetLineEdit(), &press);
  }
  // From "a b。中" the space and the stop are refused, leaving "ab中".
  EXPECT_EQ(num->GetText(), "ab中");

  auto* pwd = window.Get<CEditUI>("TXT_PWD");
  EXPECT_TRUE(pwd->IsPasswordMode());
  QTest::keyClicks(pwd->GetLineEdit(), "secret");
  EXPECT_EQ(pwd->GetText(), "secret");
  // GetText still returns "secret" while the line edit displays it in masked form.
  EXPECT_NE(pwd->GetLineEdit()->displayText().toStdString(), "secret");

  auto* ro = window.Get<CEditUI>("TXT_RO");
  QTest::keyClicks(ro->GetLineEdit(), "xyz");
  EXPECT_EQ(ro->GetText(), "只读");
}

TEST_F(ControlTest, FocusMovesWithKillAndSetNotifications) {
  auto* name = window.Get<CEditUI>("TXT_NAME");
  auto* pwd = window.Get<CEditUI>("TXT_PWD");
  name->SetFocus();
  EXPECT_TRUE(name->IsFocused());
  window.heard.clear();
  pwd->SetFocus();
  EXPECT_TRUE(pwd->IsFocused());
  EXPECT_FALSE(name->IsFocused());
  // Moving focus logs the loss on the old edit before the gain on the new one.
  EXPECT_EQ(window.heard, (std::vector<std::string>{"killfocus:TXT_NAME", "setfocus:TXT_PWD"}));
}

TEST_F(ControlTest, AttributeListsApplyAtRunTime) {
  auto* b = window.Get<COptionUI>("OPN_B");
  b->ApplyAttributeList(
      R"(text="所有游戏" font="1" height="50" textcolor="#00000000" selectedtextcolor="#00FFFFFF" )"
      R"(disabledtextcolor="#FFA7A6AA" align="center" normalimage="file='opn_1.png' source='0,0,174,44'" )"
      R"(selectedimage="file='opn_1.png' source='0,100,174,150'" tag="12" userdata="type" visible="true")");
  EXPECT_EQ(b->GetText(), "所有游戏");
  EXPECT_EQ(b->GetFont(), 1);
  EXPECT_EQ(b->GetFixedHeight(), 50);
  EXPECT_EQ(b->GetTag(), 12u);
  EXPECT_EQ(b->GetUserData(), "type");
  EXPECT_EQ(b->GetImage(ImageSlot::Normal), "file='opn_1.png' source='0,0,174,44'");
  EXPECT_EQ(b->GetImage(ImageSlot::Selected), "file='opn_1.png' source='0,100,174,150'");
  // Only the horizontal alignment bits are compared, so the vertical bits already in the text
  // style do not affect the check.
  EXPECT_EQ(b->GetTextStyle() & (kAlignLeft | kAlignCenter | kAlignRight), kAlignCenter);
  // Text colours with alpha 00 draw with their colour, not invisibly; selected wins when selected.
  b->Selected(true);
  // With the option selected, the selected colour 0x00FFFFFF is returned as written, alpha 00
  // included.
  EXPECT_EQ(b->CurrentTextColor(), 0x00FFFFFFu);
  b->SetEnabled(false);
  // Disabled then takes precedence over selected, giving disabledtextcolor.
  EXPECT_EQ(b->CurrentTextColor(), 0xFFA7A6AAu);

  // Defaults of the kind came before the element's own attributes.
  EXPECT_EQ(window.Get<CButtonUI>("BTN_OK")->GetTextColor(), std::optional<Color>(0xFF333333u));

  // Layout attributes take effect on the next pass.
  auto* ok = window.Get<CButtonUI>("BTN_OK");
  // pos gives left, top, right and bottom; the control reports the new rectangle only after
  // UpdateLayout runs.
  ok->ApplyAttributeList(R"(float="true" pos="10,200,90,230")");
  window.GetManager().UpdateLayout();
  EXPECT_EQ(ok->GetPos(), (Rect{10, 200, 90, 230}));
}

TEST(AttributeTest, ListsValuesAndColoursParse) {
  // The bare word broken has no value and is dropped, leaving three pairs. Spaces around = are
  // allowed, and single quotes keep the double quotes inside the value.
  auto list = ParseAttributeList(R"(a="1" b='x "y"'  c = "3" broken)");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1], (std::pair<std::string, std::string>{"b", "x \"y\""}));
  EXPECT_EQ(list[2].first, "c");
  EXPECT_EQ(ParseColor("#FF336699"), std::optional<Color>(0xFF336699u));
  // Six hex digits get alpha FF; a missing # or a non-hex digit gives nullopt.
  EXPECT_EQ(ParseColor("#336699"), std::optional<Color>(0xFF336699u));
  EXPECT_EQ(ParseColor("#00000000"), std::optional<Color>(0u));
  EXPECT_EQ(ParseColor("336699"), std::nullopt);
  EXPECT_EQ(ParseColor("#GG0000"), std::nullopt);
  // A missing trailing number becomes 0, while a fifth number or a non-number makes the whole rect
  // fail.
  EXPECT_EQ(ParseRect("1,2,3"), (std::optional<Rect>(Rect{1, 2, 3, 0})));
  EXPECT_EQ(ParseRect("1,2,3,4,5"), std::nullopt);
  EXPECT_EQ(ParseRect("1,x"), std::nullopt);
  // The second argument is the current style. A horizontal word replaces only the horizontal bits
  // and a vertical word only the vertical ones, so "vcenter" keeps kAlignRight.
  EXPECT_EQ(ParseAlign("center", kAlignLeft | kAlignVCenter), kAlignCenter | kAlignVCenter);
  EXPECT_EQ(ParseAlign("right bottom", kAlignLeft | kAlignVCenter), kAlignRight | kAlignBottom);
  EXPECT_EQ(ParseAlign("vcenter", kAlignRight | kAlignTop), kAlignRight | kAlignVCenter);
}

TEST_F(ControlTest, ProgressKeepsItsValueInRange) {
  auto* progress = window.Get<CProgressUI>("PRO_TOTAL");
  EXPECT_EQ(progress->GetValue(), 50);
  // A value of 50 in 0..200 fills a quarter of the length: 400 * 50 / 200 = 100.
  EXPECT_EQ(progress->FilledLength(400), 100);
  progress->SetValue(500);
  // Values are clamped to the range: 500 becomes the max 200, and -5 becomes the min 0.
  EXPECT_EQ(progress->GetValue(), 200);
  progress->SetValue(-5);
  EXPECT_EQ(progress->GetValue(), 0);
  progress->SetMaxValue(0);  // an empty range fills nothing
  EXPECT_EQ(progress->FilledLength(400), 0);
}

TEST_F(ControlTest, ASenderRemovedWhileNotifyingIsSafe) {
  // A window that removes the clicked button from its container while handling the click.
  class Remover : public INotifyUI {
   public:
    void Notify(TNotifyUI& msg) override {
      // The clicked button is taken out of its parent while its own click is still being
      // delivered.
      if (msg.sType == kNotifyClick) msg.pSender->GetParent()->Remove(msg.pSender);
    }
  } remover;
  window.GetManager().AddNotifier(&remover);
  auto* ok = window.Get<CButtonUI>("BTN_OK");
  Click(ok);
  EXPECT_EQ(window.FindControl<CButtonUI>("BTN_OK"), nullptr);
  // The notifier is a local object, so it is unregistered before the test returns.
  window.GetManager().RemoveNotifier(&remover);
  // Runs queued messages so that any work posted while the button was removed is handled inside
  // this test.
  platform::ProcessPendingMessages();
}

}  // namespace
}  // namespace zenvo::toolkit
