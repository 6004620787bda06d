// Layouts place controls where the skin says: fixed and stretching sizes, limits, padding,
// inset, child padding, floating controls, tiles, tabs and scrolling.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "toolkit/Container.h"
#include "toolkit/Manager.h"
#include "toolkit/SkinBuilder.h"

namespace zenvo::toolkit {
namespace {

// Builds `skin` as a window's root of `w` x `h` and lays it out.
std::unique_ptr<CManagerUI> Lay(const std::string& skin, int w, int h) {
  // A build failure fails the calling test through EXPECT_NE and returns a manager with no root,
  // whose FindControl calls then find nothing.
  auto manager = std::make_unique<CManagerUI>();
  std::string error;
  CSkinBuilder::Options options;
  options.error = &error;
  CControlUI* root = CSkinBuilder::Build(skin, manager.get(), nullptr, &options);
  EXPECT_NE(root, nullptr) << error;
  if (!root) return manager;
  manager->AttachRoot(root);
  // Positions exist only after UpdateLayout, which lays the root out at w x h.
  manager->SetInitSize(Size{w, h});
  manager->UpdateLayout();
  return manager;
}

// `what` names the case in failure messages; `expected` maps control names to their rectangles,
// and controls not named there are not checked.
struct LayoutCase {
  const char* what;
  const char* skin;
  Size size;
  std::map<std::string, Rect> expected;
};

class LayoutPlacement : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutPlacement, ControlsLandWhereTheSkinSays) {
  const LayoutCase& c = GetParam();
  auto manager = Lay(c.skin, c.size.cx, c.size.cy);
  for (const auto& [name, rect] : c.expected) {
    CControlUI* control = manager->FindControl(name);
    ASSERT_NE(control, nullptr) << name;
    const Rect& pos = control->GetPos();
    // The message prints the actual rectangle, because Rect itself may print unreadably.
    EXPECT_EQ(pos, rect) << c.what << ": " << name << " at " << pos.left << "," << pos.top << "," << pos.right
                         << "," << pos.bottom;
  }
}

// Vertical: 180 x 180 inside the inset; B stretches to 200 - 20 - 30 - 20 - 10 = 120, from 45 to
// 165. Horizontal: B's share of 75 is capped at 40, so C gets 110 less its 5 px margins. Minimum:
// A takes 150 of 200 before B gets its share. Floating: BOX starts at (5, 25), so pos 10,20 lands
// at (15, 45). Tiles: 3 columns in 200 px with 10 px gaps give 60 px cells, each centred 40 px
// item is offset 10. Without columns, 3 cells of 50 fit in 170, with no centring.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutPlacement,
    testing::Values(
        LayoutCase{"vertical: fixed, stretching, inset, child padding",
                   R"(<VerticalLayout inset="10,10,10,10" childpadding="5">
                        <Control name="A" height="30"/><Control name="B"/><Control name="C" height="20" width="50"/>
                      </VerticalLayout>)",
                   {200, 200},
                   {{"A", {10, 10, 190, 40}}, {"B", {10, 45, 190, 165}}, {"C", {10, 170, 60, 190}}}},
        LayoutCase{"horizontal: a maximum hands the rest to the others; padding is an outer margin",
                   R"(<HorizontalLayout>
                        <Control name="A" width="50"/><Control name="B" maxwidth="40"/>
                        <Control name="C" padding="5,5,5,5"/>
                      </HorizontalLayout>)",
                   {200, 100},
                   {{"A", {0, 0, 50, 100}}, {"B", {50, 0, 90, 100}}, {"C", {95, 5, 195, 95}}}},
        LayoutCase{
            "vertical: a minimum takes its share first",
            R"(<VerticalLayout><Control name="A" minheight="150"/><Control name="B"/></VerticalLayout>)",
            {100, 200},
            {{"A", {0, 0, 100, 150}}, {"B", {0, 150, 100, 200}}}},
        LayoutCase{
            "hidden children take no room",
            R"(<VerticalLayout><Control name="A" height="30" visible="false"/><Control name="B"/></VerticalLayout>)",
            {100, 100},
            {{"B", {0, 0, 100, 100}}}},
        LayoutCase{"floating controls sit at pos relative to their parent",
                   R"(<VerticalLayout inset="5,5,5,5"><Control height="20"/>
                        <Container name="BOX"><Button name="F" float="true" pos="10,20,60,45"/></Container>
                      </VerticalLayout>)",
                   {200, 200},
                   {{"BOX", {5, 25, 195, 195}}, {"F", {15, 45, 65, 70}}}},
        LayoutCase{"tile with columns: items centred in equal cells, row by row",
                   R"(<TileLayout columns="3" itemsize="40,30" childpadding="10">
                        <Control name="T0"/><Control name="T1"/><Control name="T2"/><Control name="T3"/>
                      </TileLayout>)",
                   {200, 200},
                   {{"T0", {10, 0, 50, 30}},
                    {"T1", {80, 0, 120, 30}},
                    {"T2", {150, 0, 190, 30}},
                    {"T3", {10, 40, 50, 70}}}},
        LayoutCase{"tile without columns: as many item cells as fit",
                   R"(<TileLayout itemsize="50,50" inset="0,10,0,10">
                        <Control name="T0"/><Control name="T1"/><Control name="T2"/><Control name="T3"/>
                      </TileLayout>)",
                   {170, 200},
                   {{"T2", {100, 10, 150, 60}}, {"T3", {0, 60, 50, 110}}}},
        LayoutCase{
            "tab: the selected page fills the tab",
            R"(<TabLayout selectedid="1" inset="2,2,2,2"><Control name="P0"/><Control name="P1"/></TabLayout>)",
            {100, 80},
            {{"P1", {2, 2, 98, 78}}}},
        LayoutCase{
            "container: children fill it, fixed sizes from the top-left",
            R"(<Container inset="4,4,4,4"><Control name="A"/><Control name="B" width="10" height="12"/></Container>)",
            {50, 40},
            {{"A", {4, 4, 46, 36}}, {"B", {4, 4, 14, 16}}}}));

TEST(LayoutTest, TabShowsExactlyOnePage) {
  auto manager = Lay(
      R"(<TabLayout name="TAB" selectedid="1"><Control name="P0"/><Control name="P1"/><Control name="P2"/></TabLayout>)",
      100, 100);
  auto* tab = dynamic_cast<CTabLayoutUI*>(manager->FindControl("TAB"));
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->GetCurSel(), 1);
  auto shown = [&] {
    std::string pages;
    for (int i = 0; i < tab->GetCount(); ++i) pages += tab->GetItemAt(i)->IsVisible() ? "1" : "0";
    return pages;
  };
  EXPECT_EQ(shown(), "010");
  EXPECT_TRUE(tab->SelectItem(2));
  EXPECT_EQ(shown(), "001");
  EXPECT_EQ(tab->GetItemAt(2)->GetPos(), (Rect{0, 0, 100, 100}));
  // Index 3 is out of range: SelectItem returns false and the selection stays on 2.
  EXPECT_FALSE(tab->SelectItem(3));
  EXPECT_EQ(tab->GetCurSel(), 2);
  // Removing the shown page shows its neighbour.
  EXPECT_TRUE(tab->Remove(tab->GetItemAt(2)));
  EXPECT_EQ(tab->GetCurSel(), 1);
  EXPECT_EQ(shown(), "01");
}

TEST(LayoutTest, OverflowingContentGetsAScrollBarAndScrolls) {
  auto manager = Lay(R"(<VerticalLayout name="V" vscrollbar="true">
      <Control name="A" height="50"/><Control height="50"/><Control height="50"/><Control height="50"/>
    </VerticalLayout>)",
                     100, 120);
  auto* list = dynamic_cast<CContainerUI*>(manager->FindControl("V"));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->IsVScrollBarShown());
  // 4 x 50 = 200 px of content in a 120 px view gives a range of 200 - 120 = 80.
  EXPECT_EQ(list->GetContentHeight(), 200);
  EXPECT_EQ(list->GetScrollRange(), 80);
  // The bar takes its width from the children.
  EXPECT_LT(manager->FindControl("A")->GetPos().right, 100);
  list->SetScrollPos(500);  // kept within the range
  EXPECT_EQ(list->GetScrollPos(), 80);
  // Scrolling moves the children: the first child sits 80 px above the top of the layout.
  EXPECT_EQ(manager->FindControl("A")->GetPos().top, -80);
  // Content that fits again needs no bar.
  list->RemoveAll();
  EXPECT_FALSE(list->IsVScrollBarShown());
  // With no content, both the bar and the scroll position are reset.
  EXPECT_EQ(list->GetScrollPos(), 0);
}

TEST(LayoutTest, SizeChangesAtRunTimeLayOutAgain) {
  auto manager = Lay(
      R"(<HorizontalLayout><Control name="A" width="30"/><Control name="B"/></HorizontalLayout>)", 100, 20);
  // No UpdateLayout follows; the test expects these setters to lay the controls out again
  // themselves.
  manager->FindControl("A")->SetFixedWidth(60);
  // B stretches into what is left: 100 - 60 = 40 px.
  EXPECT_EQ(manager->FindControl("B")->GetPos(), (Rect{60, 0, 100, 20}));
  manager->FindControl("A")->SetVisible(false);
  EXPECT_EQ(manager->FindControl("B")->GetPos(), (Rect{0, 0, 100, 20}));
}


// Numbered items of which a tile layout makes only the ones in view.
class NumberTiles : public ITileSource {
 public:
  // count can be changed later, which the test does before calling TilesChanged.
  explicit NumberTiles(int count) : count(count) {}
  int GetTileCount() const override { return count; }
  // created counts tile controls made by the layout; the layout takes the returned pointer.
  CControlUI* CreateTile() override {
    ++created;
    return new CControlUI;
  }
  // bound counts every bind; the tile's text is its item index, which ShownTiles reads back.
  void BindTile(CControlUI* tile, int index) override {
    ++bound;
    tile->SetText(std::to_string(index));
  }
  int count;
  int created = 0;
  int bound = 0;
};

// The items the layout's tiles show, with the top of each.
std::map<int, int> ShownTiles(const CTileLayoutUI& tiles) {
  // Hidden tiles are skipped because the layout keeps unused tiles hidden rather than removing
  // them. The result maps each item index to its tile's top edge.
  std::map<int, int> shown;
  for (int i = 0; i < tiles.GetCount(); ++i) {
    const CControlUI* tile = tiles.GetItemAt(i);
    if (!tile->IsVisible()) continue;
    // The layout's own index for a tile must match the index last bound into it.
    EXPECT_EQ(std::to_string(tiles.GetTileIndex(tile)), tile->GetText());
    shown[std::stoi(tile->GetText())] = tile->GetPos().top;
  }
  return shown;
}

TEST(LayoutTest, ATileSourceGetsTilesOnlyForTheRowsInView) {
  // The tile page starts hidden behind another page of the tab.
  auto manager = Lay(R"(<TabLayout name="TAB" selectedid="1"><TileLayout name="T" columns="3" itemsize="30,30"
      childpadding="10" vscrollbar="true"/><Control name="OTHER"/></TabLayout>)",
                     100, 100);
  auto* tab = dynamic_cast<CTabLayoutUI*>(manager->FindControl("TAB"));
  auto* tiles = dynamic_cast<CTileLayoutUI*>(manager->FindControl("T"));
  ASSERT_NE(tiles, nullptr);
  // 60000 items at 3 per row make 20000 rows.
  auto source = std::make_unique<NumberTiles>(20000 * 3);
  NumberTiles& items = *source;
  tiles->SetTileSource(std::move(source));
  manager->UpdateLayout();
  // The tile page is hidden behind OTHER, so no tile is made yet.
  EXPECT_EQ(tiles->GetCount(), 0);
  EXPECT_EQ(items.created, 0);

  // Shown: 100 px show rows 0..2 of 40 px rows (30 px tiles, 10 px gap), and a spare row.
  ASSERT_TRUE(tab->SelectItem(0));
  manager->UpdateLayout();
  // Rows are 30 + 10 = 40 px apart and the last row has no gap after it: 20000 x 40 - 10 = 799990.
  EXPECT_EQ(tiles->GetContentHeight(), 20000 * 40 - 10);  // every item counts for the scrolling
  EXPECT_TRUE(tiles->IsVScrollBarShown());
  std::map<int, int> shown = ShownTiles(*tiles);
  // Rows 0 to 2 fall in the 100 px view at tops 0, 40 and 80, plus one spare row: 4 x 3 = 12
  // tiles. Item 4 sits in row 1, at top 40.
  ASSERT_EQ(shown.size(), 12u);
  EXPECT_EQ(shown.begin()->first, 0);
  EXPECT_EQ(shown.rbegin()->first, 11);
  EXPECT_EQ(shown[4], 40);
  EXPECT_EQ(items.created, 12);

  // Far down: the tiles show the rows there (a spare row each side), at their scrolled places.
  tiles->SetScrollPos(400000);
  manager->UpdateLayout();
  shown = ShownTiles(*tiles);
  EXPECT_EQ(shown.size(), 15u);
  EXPECT_EQ(shown.begin()->first, 9999 * 3);
  EXPECT_EQ(shown[10000 * 3], 0);
  // Only 3 more tiles are made for the extra spare row; the rest are reused.
  EXPECT_EQ(items.created, 15);

  // One row further: only the new row's tiles are bound.
  const int boundBefore = items.bound;
  // One row further: row 10001 comes to the top and the new bottom row 10004 takes its 3 binds.
  tiles->SetScrollPos(400040);
  manager->UpdateLayout();
  EXPECT_EQ(ShownTiles(*tiles)[10001 * 3], 0);
  EXPECT_EQ(items.bound - boundBefore, 3);
  // The tiles stay in the order of their items, so Tab goes through them as they are seen.
  std::vector<int> order;
  for (int i = 0; i < tiles->GetCount(); ++i) order.push_back(tiles->GetTileIndex(tiles->GetItemAt(i)));
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << order.front() << " .. " << order.back();

  // The items changed: the tiles in view are bound again; what the view does not need is hidden.
  items.count = 4;
  tiles->TilesChanged();
  manager->UpdateLayout();
  EXPECT_EQ(tiles->GetScrollPos(), 0);
  EXPECT_EQ(ShownTiles(*tiles), (std::map<int, int>{{0, 0}, {1, 0}, {2, 0}, {3, 40}}));
  EXPECT_EQ(items.created, 15);
}

}  // namespace
}  // namespace zenvo::toolkit
