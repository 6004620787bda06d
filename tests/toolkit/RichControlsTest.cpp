// The Text, RichEdit and Combo controls inside a skin window: link clicks, coloured lines with
// link detection and a line bound, items from attribute lists and "itemselect".
#include <gtest/gtest.h>

#include <QImage>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include "toolkit/Combo.h"
#include "toolkit/Container.h"
#include "toolkit/RichEdit.h"
#include "toolkit/Text.h"
#include "toolkit/Window.h"

namespace zenvo::toolkit {
namespace {

// The Text line mixes the {a}…{/a} link form with an escaped <a url>…</a> link. The RichEdit turns
// on address detection and keeps at most five lines. The Combo's dropboxsize gives a drop box
// height of 150, which a test below checks.
constexpr const char* kSkin = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="400,300">
  <Font id="0" name="WenQuanYi Micro Hei" size="14" default="true" />
  <Font id="1" name="WenQuanYi Micro Hei" size="20" bold="true" />
  <VerticalLayout bkcolor="#FFFFFFFF">
    <Text name="TXT_LINKS" height="30" align="left" text="前往{a}官网{/a}或&lt;a http://127.0.0.1/pay&gt;充值&lt;/a&gt;" />
    <RichEdit name="REDIT_MSG" height="120" autourl="true" maxlines="5" />
    <Combo name="CMB_AMOUNT" height="26" dropboxsize="0,150" itemfont="1" itemtextcolor="#FF336699" />
    <Control />
  </VerticalLayout>
</Window>)";

class RichWindow : public CWindowBase {
 public:
  std::string GetWindowClassName() const override { return "FrmRichTest"; }
  std::string GetSkinFile() override { return kSkin; }
  void InitWindow() override {
    // Require looks the controls up by their skin names; the tests then reach them through these
    // fields.
    text = Require<CTextUI>("TXT_LINKS");
    edit = Require<CRichEditUI>("REDIT_MSG");
    combo = Require<CComboUI>("CMB_AMOUNT");
  }
  void Notify(TNotifyUI& msg) override {
    // Window init is skipped so that `heard` holds only control notifications, which the tests
    // compare exactly.
    if (msg.sType == kNotifyWindowInit) return;
    // Each entry reads "type:name:wParam:lParam", e.g. "link:TXT_LINKS:1:0" for a click on the
    // second link of the Text.
    heard.push_back(msg.sType + ":" + msg.pSender->GetName() + ":" + std::to_string(msg.wParam) + ":" +
                    std::to_string(msg.lParam));
    // A window may drop the control that is telling it something.
    if (removeSender) {
      // The field is cleared after removal so that a test can see which sender was dropped.
      msg.pSender->GetParent()->Remove(msg.pSender);
      if (msg.pSender == edit) edit = nullptr;
      if (msg.pSender == combo) combo = nullptr;
    }
  }

  CTextUI* text = nullptr;
  CRichEditUI* edit = nullptr;
  CComboUI* combo = nullptr;
  std::vector<std::string> heard;
  bool removeSender = false;
};

class RichControls : public testing::Test {
 protected:
  void SetUp() override {
    // Create builds the window from kSkin, and LastError says why it failed. The window is shown
    // before each test, and the tests then click and paint its controls.
    ASSERT_TRUE(window.Create(0, "测试")) << window.LastError();
    window.ShowWindow();
  }
  RichWindow window;
};

// The centre of the first occurrence of `text` in the rich edit, in its viewport.
QPoint CentreOf(QTextBrowser* browser, const QString& text) {
  // find gives a cursor that selects the first match.
  const QTextCursor found = browser->document()->find(text);
  // Two copies are collapsed to the selection's start and end. Their caret rectangles mark both
  // ends of the text, and the x midpoint is its horizontal centre on the first line.
  QTextCursor start = found;
  start.setPosition(found.selectionStart());
  QTextCursor end = found;
  end.setPosition(found.selectionEnd());
  const QRect a = browser->cursorRect(start);
  const QRect b = browser->cursorRect(end);
  return QPoint((a.left() + b.left()) / 2, a.center().y());
}

TEST_F(RichControls, TextLinksAreHitAndClickedByIndex) {
  CTextUI* text = window.text;
  // Both link forms count. The <a url> link's content is its address, and an index past the end
  // gives an empty string.
  ASSERT_EQ(text->GetLinkCount(), 2);
  EXPECT_EQ(text->GetLinkContent(0), "官网");
  EXPECT_EQ(text->GetLinkContent(1), "http://127.0.0.1/pay");
  EXPECT_EQ(text->GetLinkContent(2), "");

  // find both links by scanning the control's middle row
  const int y = text->GetHeight() / 2;
  // Each link's leftmost x on the middle row is recorded, and -1 means it was not found.
  int first = -1;
  int second = -1;
  for (int x = 0; x < text->GetWidth(); ++x) {
    const int link = text->LinkAt(x, y);
    if (link == 0 && first < 0) first = x;
    if (link == 1 && second < 0) second = x;
  }
  // "前往" comes before the first link, so the first hit cannot be at x 0.
  ASSERT_GT(first, 0);  // "前往" comes first
  ASSERT_GT(second, first);
  EXPECT_EQ(text->LinkAt(1, y), -1);

  // The clicks go second link, plain text, first link. The plain click sends nothing, and each
  // link click carries its index as wParam, so the order in `heard` proves that clicks map to the
  // right index.
  QTest::mouseClick(text->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(second + 3, y));
  QTest::mouseClick(text->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(1, y));  // no link
  QTest::mouseClick(text->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(first + 3, y));
  EXPECT_EQ(window.heard, (std::vector<std::string>{"link:TXT_LINKS:1:0", "link:TXT_LINKS:0:0"}));

  // new text, new links
  text->SetText("{a}清除{/a}");
  // SetText parses the text again, so the two old links are replaced by the one new link.
  EXPECT_EQ(text->GetLinkCount(), 1);
  EXPECT_EQ(text->GetLinkContent(0), "清除");
}

TEST_F(RichControls, TextPaintsItsColours) {
  // The <c #RRGGBB> span colours the text. The grabbed widget must hold more than 30 strongly red
  // pixels, which shows the colour reaches the paint.
  window.text->SetText("<c #FF0000>红色红色红色</c>");
  const QImage image = window.text->GetWidget()->grab().toImage();
  int red = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
    }
  }
  EXPECT_GT(red, 30);
}

TEST_F(RichControls, RichEditAppendsColouredLinesAndDetectsLinks) {
  CRichEditUI* edit = window.edit;
  RichTextStyle notice;
  // A COLORREF keeps blue in its high byte, so 0x0000FF is red. ColorFromColorRef swaps the bytes
  // into ARGB with full alpha, so 0xCC6600 becomes 0xFF0066CC, as checked below.
  notice.color = CRichEditUI::ColorFromColorRef(0x0000FF);  // COLORREF red
  notice.fontName = "宋体";
  notice.fontSize = 16;
  edit->AppendText("【系统公告】", notice);
  RichTextStyle body;
  body.color = CRichEditUI::ColorFromColorRef(0x7D7D7D);
  edit->AppendText("请访问 http://127.0.0.1/news. 谢谢\n", body);
  EXPECT_EQ(edit->GetText(), "【系统公告】请访问 http://127.0.0.1/news. 谢谢\n");
  EXPECT_EQ(CRichEditUI::ColorFromColorRef(0xCC6600), 0xFF0066CCu);

  QTextBrowser* browser = edit->GetTextBrowser();
  QTextCursor cursor(browser->document());
  // The selection from position 2 to 3 covers one character of "【系统公告】", which must carry the
  // notice style: red, 16 pixels.
  cursor.setPosition(2);
  cursor.setPosition(3, QTextCursor::KeepAnchor);
  EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(cursor.charFormat().font().pixelSize(), 16);
  // the address is a link without the full stop after it
  const QTextCursor address = browser->document()->find("http://127.0.0.1/news");
  ASSERT_FALSE(address.isNull());
  QTextCursor inside(browser->document());
  // A character inside the address must carry the link, and its href stops before the ". " that
  // follows, so the full stop is not part of the address.
  inside.setPosition(address.selectionStart() + 3);
  EXPECT_EQ(inside.charFormat().anchorHref(), "http://127.0.0.1/news");

  // A click at the address's centre in the viewport gives exactly one notification. The edit also
  // remembers which address was clicked.
  const QPoint at = CentreOf(browser, "127.0.0.1/news");
  QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_EQ(window.heard.size(), 1u);
  // rfind at position 0 acts as a starts-with check, so wParam and lParam are not pinned down
  // here.
  EXPECT_EQ(window.heard[0].rfind("link:REDIT_MSG", 0), 0u);
  EXPECT_EQ(edit->GetClickedLink(), "http://127.0.0.1/news");

  // without detection the same text stays plain
  edit->SetAutoUrlDetect(false);
  // The edit is cleared after detection is turned off, so the check sees only the newly appended
  // text.
  edit->Clear();
  edit->AppendText("www.example.com");
  QTextCursor plain(browser->document());
  plain.setPosition(3);
  EXPECT_FALSE(plain.charFormat().isAnchor());
  EXPECT_TRUE(edit->IsReadOnly());
}

TEST_F(RichControls, RichEditKeepsItsNewestLinesAndScrollsToTheEnd) {
  CRichEditUI* edit = window.edit;
  ASSERT_EQ(edit->GetMaxLines(), 5);
  for (int i = 0; i < 40; ++i) edit->AppendText("第" + std::to_string(i) + "行\n");
  EXPECT_LE(edit->GetLineCount(), 5);
  const std::string text = edit->GetText();
  EXPECT_NE(text.find("第39行"), std::string::npos);
  EXPECT_EQ(text.find("第0行"), std::string::npos);
  // With the bound raised, 60 lines overflow the 120-pixel edit. A scroll range appears, and the
  // view must stay at its end after the appends.
  edit->SetMaxLines(100);
  for (int i = 0; i < 60; ++i) edit->AppendText("更多的行\n");
  EXPECT_GT(edit->GetTextBrowser()->verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(edit->IsScrolledToEnd());
  edit->Clear();
  EXPECT_EQ(edit->GetLineCount(), 0);
  EXPECT_EQ(edit->GetText(), "");
}

TEST_F(RichControls, ComboItemsFromAttributeListsAndItemSelect) {
  CComboUI* combo = window.combo;
  for (int amount : {1, 5, 10, 50, 100, 500, 1000}) {
    // Each item is an attribute list read like skin attributes; textpadding becomes a Rect in the
    // order written.
    combo->AddItem("text=\"" + std::to_string(amount) + "\" height=\"20\" textpadding=\"5,1,1,1\"");
  }
  ASSERT_EQ(combo->GetCount(), 7);
  EXPECT_EQ(combo->GetItemAt(2)->height, 20);
  EXPECT_EQ(combo->GetItemAt(2)->textPadding, (Rect{5, 1, 1, 1}));
  // Adding items selects nothing, so the selection is -1 and the text is empty.
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_EQ(combo->GetText(), "");

  // SelectItem returns true for a valid index even when that item is already chosen, but only an
  // actual change notifies. Index 7 equals the count and is rejected. The one notification carries
  // the new index 0 and the old index -1.
  EXPECT_TRUE(combo->SelectItem(0));
  EXPECT_EQ(combo->GetText(), "1");
  EXPECT_TRUE(combo->SelectItem(0));  // unchanged: no notification
  EXPECT_FALSE(combo->SelectItem(7));
  EXPECT_EQ(window.heard, (std::vector<std::string>{"itemselect:CMB_AMOUNT:0:-1"}));

  // the drop box opens on a click, shows the items and a chosen row selects
  QTest::mouseClick(combo->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  ASSERT_TRUE(combo->IsDropBoxOpen());
  QListWidget* drop = combo->GetDropBox();
  ASSERT_EQ(drop->count(), 7);
  EXPECT_EQ(drop->item(4)->text(), "100");
  EXPECT_EQ(drop->height(), 150);
  const QRect row = drop->visualItemRect(drop->item(3));
  // Clicking row 3 closes the box and selects "50". The old index, 0, is the earlier choice.
  QTest::mouseClick(drop->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  EXPECT_FALSE(combo->IsDropBoxOpen());
  EXPECT_EQ(combo->GetCurSel(), 3);
  EXPECT_EQ(combo->GetText(), "50");
  EXPECT_EQ(window.heard.back(), "itemselect:CMB_AMOUNT:3:0");

  // keys move the choice; removing the chosen item clears it
  combo->SetFocus();
  // Down moves the choice from 3 to 4 ("100"). Removing item 1, which comes before the choice,
  // shifts the choice to 3 but keeps its text. Removing the chosen item itself clears the
  // selection.
  QTest::keyClick(combo->GetWidget(), Qt::Key_Down);
  EXPECT_EQ(combo->GetCurSel(), 4);
  EXPECT_TRUE(combo->RemoveAt(1));
  EXPECT_EQ(combo->GetCurSel(), 3);
  EXPECT_EQ(combo->GetText(), "100");
  EXPECT_TRUE(combo->RemoveAt(3));
  EXPECT_EQ(combo->GetCurSel(), -1);
  combo->RemoveAll();
  EXPECT_EQ(combo->GetCount(), 0);
  // ShowDropBox refuses to open when there are no items.
  EXPECT_FALSE(combo->ShowDropBox());

  // "selected" in the attribute list chooses the item without a notification
  const std::size_t heard = window.heard.size();
  // AddString adds a plain item. The next item's selected="true" makes it current at index 1, and
  // `heard` does not grow.
  combo->AddString("您母亲的姓名是");
  combo->AddItem("text=\"您父亲的姓名是\" selected=\"true\"");
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(window.heard.size(), heard);
}

TEST_F(RichControls, ControlsMayBeRemovedWhileTheyNotify) {
  window.edit->AppendText("http://127.0.0.1/a");
  window.combo->AddString("一");
  window.combo->AddString("二");
  // With this set, Notify removes each control from its parent while that control is still
  // notifying.
  window.removeSender = true;
  QTextBrowser* browser = window.edit->GetTextBrowser();
  QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(browser, "127.0.0.1/a"));
  EXPECT_EQ(window.edit, nullptr);
  // The combo is still present after the edit was removed, and ShowDropBox opens its box directly.
  ASSERT_TRUE(window.combo->ShowDropBox());
  QListWidget* drop = window.combo->GetDropBox();
  QTest::mouseClick(drop->viewport(), Qt::LeftButton, Qt::NoModifier,
                    drop->visualItemRect(drop->item(1)).center());
  EXPECT_EQ(window.combo, nullptr);
  // Both notifications were recorded before their senders were removed: the edit's link at index
  // 0, then combo item 1 chosen with no earlier selection.
  EXPECT_EQ(window.heard, (std::vector<std::string>{"link:REDIT_MSG:0:0", "itemselect:CMB_AMOUNT:1:-1"}));
  // Posted deferred deletions are run now, so objects queued with deleteLater are destroyed inside
  // this test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace zenvo::toolkit
