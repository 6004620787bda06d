/*
 * Tests for the list control and for the item-skin cache. Each ListTest first writes an item skin
 * into a scratch skin folder in SetUp; Open then builds a SkinWindow on that folder, and rows are
 * built from the item skin by CSkinBuilder. The window records its notifications in `notes`, and
 * Of(type) picks out those of one type; ClickControl drives the mouse at a control. The checks
 * cover row indices and owners, selection and its notifications, scrolling rows into view, telling
 * only rows in view that they are shown, callback texts, painted row positions and the freeing of
 * rows.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include <map>
#include <set>

#include "tests/toolkit/ListTestSupport.h"
#include "toolkit/Button.h"
#include "toolkit/ItemSkin.h"
#include "toolkit/ListUI.h"
#include "toolkit/SkinBuilder.h"

namespace zenvo::toolkit {
namespace {

using test::ClickControl;
using test::SkinWindow;

// The set {first, ..., first + count - 1}; empty when count is 0 or less.
std::set<int> RowsFrom(int first, int count) {
  std::set<int> rows;
  for (int i = first; i < first + count; ++i) rows.insert(i);
  return rows;
}

// One saved-account row: a 250 x 30 container holding a label and a clear button.
constexpr const char* kUserItem = R"(<?xml version="1.0" encoding="utf-8"?>
<ListContainerElement width="250" height="30" inset="5,0,0,0">
  <HorizontalLayout>
    <Label name="LBL_ACCOUNT" width="190" />
    <Button name="BTN_CLEAR" width="30" height="30" showhtml="true" text="{a}清除{/a}" />
  </HorizontalLayout>
</ListContainerElement>)";

// A list like the login window's saved accounts, 300 pixels high.
constexpr const char* kAccountSkin = R"(<Window size="260,300">
  <VerticalLayout>
    <List name="LIST_USERLIST" header="hidden" vscrollbar="true" itemselectedbkcolor="#FF00C000"
          itemhotbkcolor="#FFE0E0E0" />
  </VerticalLayout>
</Window>)";

class ListTest : public ::testing::Test {
 protected:
  // The folder must exist before Open, because windows and their rows read item skins from it.
  void SetUp() override { folder = test::MakeSkinFolder("lists", {{"UserlistItem.xml", kUserItem}}); }
  std::unique_ptr<SkinWindow> Open(const std::string& skin) {
    auto window = std::make_unique<SkinWindow>(skin, folder);
    // Created with no style, position or size, then shown and laid out, so that row positions are
    // valid when tests read them.
    EXPECT_TRUE(window->Create(0, "list", 0, 0, 0, 0, 0, 0)) << window->LastError();
    window->ShowWindow(true, false);
    window->GetManager().UpdateLayout();
    return window;
  }
  // An entry as the login window builds it: user data = account, tag = user id.
  CControlUI* AddAccount(SkinWindow& window, CListUI* list, const std::string& account, int userId,
                         int at = -1) {
    CControlUI* row = CSkinBuilder::Build("UserlistItem.xml", &window.GetManager());
    EXPECT_NE(row, nullptr);
    if (!row) return nullptr;
    row->SetUserData(account);
    row->SetTag(static_cast<std::uintptr_t>(userId));
    // The cast assumes the item skin's root is a container, as kUserItem's ListContainerElement
    // is.
    static_cast<CContainerUI*>(row)->FindSubControl("LBL_ACCOUNT")->SetText(account);
    static_cast<CContainerUI*>(row)
        ->FindSubControl("BTN_CLEAR")
        ->SetTag(reinterpret_cast<std::uintptr_t>(row));
    EXPECT_TRUE(at < 0 ? list->Add(row) : list->AddAt(row, at));
    return row;
  }
  std::string folder;
  test::ResourceRootReset reset;
};

TEST_F(ListTest, RowsFromAnItemSkinKeepTheirControlsApartAndFollowInsertions) {
  auto window = Open(kAccountSkin);
  auto* list = window->FindControl<CListUI>("LIST_USERLIST");
  ASSERT_NE(list, nullptr);
  // Each new entry at the top, as the saved accounts are shown.
  for (auto [account, id] : std::vector<std::pair<std::string, int>>{{"甲", 7}, {"乙", 12}, {"丙", 30}}) {
    // Inserting each entry at 0 reverses the order, so the last one added comes first.
    AddAccount(*window, list, account, id, 0);
  }
  ASSERT_EQ(list->GetCount(), 3);
  const std::vector<std::string> expected{"丙", "乙", "甲"};
  for (int i = 0; i < 3; ++i) {
    auto* row = dynamic_cast<CListContainerElementUI*>(list->GetItemAt(i));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetIndex(), i);
    EXPECT_EQ(row->GetOwner(), list);
    EXPECT_EQ(row->FindSubControl("LBL_ACCOUNT")->GetText(), expected[i]);
    EXPECT_EQ(row->GetUserData(), expected[i]);
    EXPECT_EQ(reinterpret_cast<CControlUI*>(row->FindSubControl("BTN_CLEAR")->GetTag()), row);
  }
  // The rows stack at their own height (30) from the top of the list.
  EXPECT_EQ(list->GetItemAt(1)->GetPos().top - list->GetItemAt(0)->GetPos().top, 30);
  EXPECT_EQ(list->GetItemAt(0)->GetPos().top, list->GetPos().top);

  ASSERT_TRUE(list->Remove(list->GetItemAt(1)));
  ASSERT_EQ(list->GetCount(), 2);
  // Removing the middle row leaves the row with id 7, now renumbered as index 1.
  EXPECT_EQ(list->GetItemAt(1)->GetTag(), 7u);
  EXPECT_EQ(dynamic_cast<IListItemUI*>(list->GetItemAt(1))->GetIndex(), 1);
  EXPECT_EQ(list->GetItemAt(1)->GetPos().top - list->GetItemAt(0)->GetPos().top, 30);
  // Index 5 is past the two rows, so RemoveAt reports failure.
  EXPECT_FALSE(list->RemoveAt(5));
  EXPECT_EQ(list->GetItemIndex(list->GetHeader()), -1) << "the header is not a row";
}

TEST_F(ListTest, ClicksSelectAndNotifyByName) {
  auto window = Open(kAccountSkin);
  auto* list = window->FindControl<CListUI>("LIST_USERLIST");
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < 3; ++i) AddAccount(*window, list, "user" + std::to_string(i), 100 + i);
  window->GetManager().UpdateLayout();
  auto* second = static_cast<CListContainerElementUI*>(list->GetItemAt(1));

  // A click on the label inside the row is a click on the row.
  ClickControl(second->FindSubControl("LBL_ACCOUNT"));
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_TRUE(second->IsSelected());
  // For itemselect, wParam is the new index and lParam the previous one; -1 means nothing was
  // selected before.
  ASSERT_EQ(window->Of("itemselect").size(), 1u);
  EXPECT_EQ(window->Of("itemselect")[0].sender, list);
  EXPECT_EQ(window->Of("itemselect")[0].wParam, 1);
  EXPECT_EQ(window->Of("itemselect")[0].lParam, -1);
  ASSERT_EQ(window->Of("itemclick").size(), 1u);
  EXPECT_EQ(window->Of("itemclick")[0].sender, second);

  // The row's own button clicks for itself.
  window->notes.clear();
  ClickControl(second->FindSubControl("BTN_CLEAR"));
  ASSERT_EQ(window->Of("click").size(), 1u);
  EXPECT_EQ(window->Of("click")[0].sender->GetName(), "BTN_CLEAR");
  EXPECT_TRUE(window->Of("itemclick").empty());

  // A double click activates the row; clicking the selected row again selects nothing new.
  window->notes.clear();
  // The row is already selected, so this click activates it but sends no itemselect.
  ClickControl(second, true);
  ASSERT_EQ(window->Of("itemactivate").size(), 1u);
  EXPECT_EQ(window->Of("itemactivate")[0].sender, second);
  EXPECT_TRUE(window->Of("itemselect").empty());

  // Selection follows removals; the removed selected row leaves no selection behind.
  ASSERT_TRUE(list->SelectItem(2));
  ASSERT_TRUE(list->RemoveAt(0));
  EXPECT_EQ(list->GetCurSel(), 1);
  ASSERT_TRUE(list->RemoveAt(1));
  EXPECT_EQ(list->GetCurSel(), -1);
  // Indices past the end or below -1 are refused.
  EXPECT_FALSE(list->SelectItem(4));
  EXPECT_FALSE(list->SelectItem(-2));
  window->notes.clear();
  ASSERT_TRUE(list->SelectItem(0));
  // -1 clears the selection and still notifies: new index -1, previous 0.
  ASSERT_TRUE(list->SelectItem(-1));
  ASSERT_EQ(window->Of("itemselect").size(), 2u);
  EXPECT_EQ(window->Of("itemselect")[1].wParam, -1);
  EXPECT_EQ(window->Of("itemselect")[1].lParam, 0);
}

TEST_F(ListTest, SelectingARowBelowTheViewScrollsItIn) {
  auto window =
      Open(R"(<Window size="200,100"><List name="L" vscrollbar="true" itemheight="20" /></Window>)");
  auto* list = window->FindControl<CListUI>("L");
  ASSERT_NE(list, nullptr);
  // 40 rows at 20 px give 800 px of rows in a window only 100 px high.
  for (int i = 0; i < 40; ++i) list->Add(new CListLabelElementUI);
  window->GetManager().UpdateLayout();
  ASSERT_TRUE(list->SelectItem(30));
  const Rect& view = list->GetList()->GetPos();
  const Rect& row = list->GetItemAt(30)->GetPos();
  EXPECT_GE(row.top, view.top);
  EXPECT_LE(row.bottom, view.bottom);
  EXPECT_GT(list->GetList()->GetScrollPos(), 0);
}

TEST_F(ListTest, OnlyTheRowsInViewAreToldTheyAreShown) {
  auto window =
      Open(R"(<Window size="200,100"><List name="L" vscrollbar="true" itemheight="20" /></Window>)");
  auto* list = window->FindControl<CListUI>("L");
  ASSERT_NE(list, nullptr);
  std::set<int> shown;
  list->SetRowShownHandler([&](CControlUI* row) { shown.insert(list->GetItemIndex(row)); });
  for (int i = 0; i < 1000; ++i) list->Add(new CListLabelElementUI);
  window->GetManager().UpdateLayout();
  const int view = list->GetList()->GetPos().Height();
  ASSERT_GT(view, 0);
  // Rounds up, so a partly visible last row counts: a 90 px view gives (90 + 19) / 20 = 5 rows.
  const int rowsInView = (view + 19) / 20;
  EXPECT_EQ(shown, RowsFrom(0, rowsInView));

  // Scrolled to row 500: the rows there, and no others.
  shown.clear();
  // 500 rows x 20 px puts row 500 at the top.
  list->GetList()->SetScrollPos(500 * 20);
  window->GetManager().UpdateLayout();
  EXPECT_EQ(shown, RowsFrom(500, rowsInView));
  // Rows out of view stay rows (visible, in place) but keep their widgets hidden.
  for (const int row : {0, 499, 500, 500 + rowsInView}) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(list->GetItemAt(row)->IsVisible());
    EXPECT_EQ(list->GetItemAt(row)->GetWidget()->isVisible(), shown.count(row) == 1);
  }
  // Unshown rows keep their place: 100 rows x 20 px = 2000 px between rows 500 and 600.
  EXPECT_EQ(list->GetItemAt(600)->GetPos().top, list->GetItemAt(500)->GetPos().top + 100 * 20);
  // Selecting a row out of view (the Down key does) brings it in, shown and focused.
  ASSERT_TRUE(list->SelectItem(600, true));
  EXPECT_EQ(shown.count(600), 1u);
  EXPECT_TRUE(list->GetItemAt(600)->GetWidget()->isVisible());
  EXPECT_TRUE(list->GetItemAt(600)->IsFocused());
}

// The room user list: texts come from the window through the list's callback.
class Users : public IListCallbackUI {
 public:
  // Looks the name up by the element's tag; an unknown tag gets an empty string, otherwise
  // "name/index/column".
  std::string GetItemText(CControlUI* element, int index, int subItem) override {
    ++asked;
    const auto it = names.find(element->GetTag());
    if (it == names.end()) return {};
    return it->second + "/" + std::to_string(index) + "/" + std::to_string(subItem);
  }
  std::map<std::uintptr_t, std::string> names;
  int asked = 0;
};

TEST_F(ListTest, TextElementsTakeTheirColumnsFromTheCallback) {
  auto window = Open(R"(<Window size="300,200"><VerticalLayout>
      <List name="RoomUserList" header="hidden" itemheight="24">
        <ListHeader><ListHeaderItem width="40" /><ListHeaderItem width="60" /><ListHeaderItem /></ListHeader>
      </List></VerticalLayout></Window>)");
  auto* list = window->FindControl<CListUI>("RoomUserList");
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->GetHeader()->IsVisible());
  EXPECT_EQ(list->GetHeader()->GetCount(), 3);
  // The first two columns take their 40 and 60 px, and the unsized last one runs to the given
  // width of 300.
  const auto spans = list->GetColumnSpans(300);
  EXPECT_EQ(spans, (std::vector<std::pair<int, int>>{{0, 40}, {40, 100}, {100, 300}}));

  Users users;
  users.names = {{5, "老王"}, {9, "小李"}};
  // 77 has no name in `names`, so its texts come back empty.
  for (std::uintptr_t id : {5u, 9u, 77u}) {
    auto* row = new CListTextElementUI;
    row->SetTag(id);
    list->Add(row);
  }
  auto* row = static_cast<CListTextElementUI*>(list->GetItemAt(1));
  row->SetText(2, "own text");
  EXPECT_EQ(row->GetText(2), "own text") << "without a callback the element's own texts";
  list->SetTextCallback(&users);
  // Once a callback is set it wins over the element's own text.
  EXPECT_EQ(row->GetText(2), "小李/1/2");
  EXPECT_EQ(static_cast<CListTextElementUI*>(list->GetItemAt(0))->GetText(0), "老王/0/0");
  EXPECT_EQ(static_cast<CListTextElementUI*>(list->GetItemAt(2))->GetText(1), "");
  // Painting asks for every column of every row.
  users.asked = 0;
  ASSERT_FALSE(test::Render(*window, "callback").isNull());
  // Three rows of three columns need at least 9 calls.
  EXPECT_GE(users.asked, 9);
}

// Rows at the item height, own heights winning, the selected row in the selected colour.
TEST_F(ListTest, RenderedRowsSitAtTheItemHeight) {
  auto window = Open(R"(<Window size="120,200"><VerticalLayout>
      <List name="L" header="hidden" itemheight="20" itemselectedbkcolor="#FF00FF00" /></VerticalLayout></Window>)");
  auto* list = window->FindControl<CListUI>("L");
  ASSERT_NE(list, nullptr);
  // Red and blue alternate, so every row boundary shows as a change of colour.
  const std::vector<std::string> colours{"#FFFF0000", "#FF0000FF", "#FFFF0000", "#FF0000FF"};
  for (const auto& colour : colours) {
    auto* row = new CListLabelElementUI;
    row->ApplyAttributeList("bkcolor=\"" + colour + "\"");
    list->Add(row);
  }
  // Rows 0 to 2 take 20 px each, at 0, 20 and 40; row 3 keeps its own 40 px, from 60 to 100. Row 2
  // is selected, so it paints green over its red.
  list->GetItemAt(3)->SetFixedHeight(40);
  list->SelectItem(2);
  const QImage image = test::Render(*window, "list");
  ASSERT_FALSE(image.isNull());
  const int top = list->GetPos().top;
  // 60 px into the list, well inside every row.
  const int x = list->GetPos().left + 60;
  const std::vector<std::pair<int, QRgb>> expected{
      {0, qRgb(255, 0, 0)},  {19, qRgb(255, 0, 0)}, {20, qRgb(0, 0, 255)}, {39, qRgb(0, 0, 255)},
      {40, qRgb(0, 255, 0)}, {59, qRgb(0, 255, 0)}, {60, qRgb(0, 0, 255)}, {99, qRgb(0, 0, 255)}};
  for (const auto& [y, colour] : expected) {
    EXPECT_EQ(image.pixel(x, top + y), colour) << "at y " << y;
  }
  EXPECT_NE(image.pixel(x, top + 100), qRgb(0, 0, 255)) << "the tall row ends at 100";
}

// A kind that counts its living controls, to see that emptied lists free their rows.
struct CountedLabel : CLabelUI {
  CountedLabel() { ++alive; }
  ~CountedLabel() override { --alive; }
  // Rises in the constructor and falls in the destructor, so it reads 0 once every label has been
  // freed.
  static inline int alive = 0;
};

TEST_F(ListTest, RemoveAllFreesEveryRow) {
  // Registering the kind lets the CountedLabel tag in the item skin below build this class.
  CSkinBuilder::RegisterControlKind("CountedLabel", [] { return new CountedLabel; });
  test::MakeSkinFolder("lists", {{"CountedItem.xml",
                                  "<ListContainerElement height=\"30\"><CountedLabel name=\"A\" />"
                                  "<CountedLabel name=\"B\" /></ListContainerElement>"}});
  auto window = Open(kAccountSkin);
  auto* list = window->FindControl<CListUI>("LIST_USERLIST");
  ASSERT_NE(list, nullptr);
  // Counts the Qt widgets under the list's view; the count with no rows is the baseline every
  // round must return to.
  const auto widgets = [&] { return list->GetList()->GetWidget()->findChildren<QWidget*>().size(); };
  const auto emptyWidgets = widgets();
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 100; ++i)
      ASSERT_NE(CSkinBuilder::Build("CountedItem.xml", &window->GetManager(), list), nullptr);
    // A selection is set so that RemoveAll must clear it as well.
    list->SelectItem(50);
    EXPECT_EQ(CountedLabel::alive, 200);
    list->RemoveAll();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(CountedLabel::alive, 0);
    // Three rounds in a row would show rows or widgets left behind by an earlier round.
    EXPECT_EQ(widgets(), emptyWidgets);
  }
}

}  // namespace
}  // namespace zenvo::toolkit

namespace zenvo::toolkit {
namespace {

TEST(ItemSkinCacheTest, BuildsLikeTheFileAndRereadsAChangedFile) {
  test::ResourceRootReset reset;
  const std::string folder =
      test::MakeSkinFolder("itemcache", {{"Row.xml", "<Label name=\"A\" text=\"one\" />"}});
  // The cache is emptied first so CachedCount counts only this test's file.
  CItemSkinCache::Clear();
  CManagerUI manager;
  manager.SetSkinFolder(folder);
  std::unique_ptr<CControlUI> first(CItemSkinCache::Build("Row.xml", &manager));
  std::unique_ptr<CControlUI> second(CItemSkinCache::Build("Row.xml", &manager));
  ASSERT_TRUE(first && second);
  // Two builds of one file give two separate controls, but the cache holds a single entry for the
  // file.
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(second->GetName(), "A");
  EXPECT_EQ(second->GetText(), "one");
  EXPECT_EQ(CItemSkinCache::CachedCount(), 1u);

  // Rewriting the file must be noticed by the next Build, which gives the changed text.
  std::ofstream(std::filesystem::path(folder) / "Row.xml") << "<Label name=\"A\" text=\"changed\" />";
  std::unique_ptr<CControlUI> third(CItemSkinCache::Build("Row.xml", &manager));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->GetText(), "changed");

  // Failures read as CSkinBuilder's: the error names the file.
  std::ofstream(std::filesystem::path(folder) / "Broken.xml") << "<Label name=\"A\">";
  std::string error;
  CSkinBuilder::Options options;
  options.error = &error;
  EXPECT_EQ(CItemSkinCache::Build("Broken.xml", &manager, nullptr, &options), nullptr);
  EXPECT_NE(error.find("Broken.xml"), std::string::npos) << error;
  EXPECT_EQ(CItemSkinCache::Build("Missing.xml", &manager), nullptr);
  // A path leading out of the skin folder gives no control, just like a missing file.
  EXPECT_EQ(CItemSkinCache::Build("../../outside.xml", &manager), nullptr);
}

}  // namespace
}  // namespace zenvo::toolkit
