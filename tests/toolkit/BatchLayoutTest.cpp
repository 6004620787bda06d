// Containers lay their children out once for many changes: a batch of inserts is placed when a
// position is read, when the event loop runs or when asked, and lands exactly where inserting
// the children one by one (each laid out at once) puts them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <vector>

#include "toolkit/Container.h"
#include "toolkit/Label.h"
#include "toolkit/TreeViewUI.h"

namespace zenvo::toolkit {
namespace {

// A tile layout that counts how often it places its children.
class CountingTiles : public CTileLayoutUI {
 public:
  int layouts = 0;

 protected:
  int LayoutChildren(const Rect& client) override {
    ++layouts;
    return CTileLayoutUI::LayoutChildren(client);
  }
};

// A tile: a vertical layout holding a picture and a caption, like a game's tile.
CControlUI* NewTile(int i) {
  auto* tile = new CVerticalLayoutUI;
  auto* picture = new CControlUI;
  picture->SetFixedHeight(100 + i % 3);
  tile->Add(picture);
  auto* caption = new CLabelUI;
  caption->SetText("game " + std::to_string(i));
  tile->Add(caption);
  return tile;
}

std::vector<Rect> PositionsBelow(CContainerUI& container) {
  std::vector<Rect> positions;
  std::function<void(CContainerUI&)> walk = [&](CContainerUI& c) {
    for (int i = 0; i < c.GetCount(); ++i) {
      positions.push_back(c.GetItemAt(i)->GetPos());
      if (auto* inner = dynamic_cast<CContainerUI*>(c.GetItemAt(i))) walk(*inner);
    }
  };
  walk(container);
  return positions;
}

TEST(BatchLayoutTest, ABatchOfTilesIsLaidOutOnceWhereOneByOneInsertsPutThem) {
  constexpr int kTiles = 200;
  struct Case {
    const char* what;
    std::function<void(CountingTiles&, CControlUI*, int)> insert;
  };
  const Case cases[] = {
      {"appended", [](CountingTiles& page, CControlUI* tile, int) { page.Add(tile); }},
      {"inserted at the front", [](CountingTiles& page, CControlUI* tile, int) { page.AddAt(tile, 0); }},
      {"inserted in the middle",
       [](CountingTiles& page, CControlUI* tile, int) { page.AddAt(tile, page.GetCount() / 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountingTiles oneByOne;
    CountingTiles batch;
    for (CountingTiles* page : {&oneByOne, &batch}) {
      page->ApplyAttributeList(R"(inset="0,10,0,10" columns="3" itemsize="140,140" vscrollbar="true")");
      page->SetPos(Rect{10, 20, 460, 620});
      page->LayOutPending();
      page->layouts = 0;
    }
    for (int i = 0; i < kTiles; ++i) {
      c.insert(oneByOne, NewTile(i), i);
      oneByOne.Relayout();
    }
    for (int i = 0; i < kTiles; ++i) c.insert(batch, NewTile(i), i);
    EXPECT_TRUE(batch.IsLayoutNeeded());
    EXPECT_EQ(batch.layouts, 0);

    // Reading a position lays the batch out, once (twice when the scroll bar comes).
    const std::vector<Rect> expected = PositionsBelow(oneByOne);
    const std::vector<Rect> actual = PositionsBelow(batch);
    EXPECT_FALSE(batch.IsLayoutNeeded());
    EXPECT_LE(batch.layouts, 2);
    EXPECT_GE(oneByOne.layouts, kTiles);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(batch.GetContentHeight(), oneByOne.GetContentHeight());
    EXPECT_EQ(batch.IsVScrollBarShown(), oneByOne.IsVScrollBarShown());
    EXPECT_TRUE(batch.IsVScrollBarShown());
  }
}

TEST(BatchLayoutTest, TheEventLoopLaysOutWhatIsDue) {
  CountingTiles page;
  page.ApplyAttributeList(R"(columns="3" itemsize="140,140")");
  page.SetPos(Rect{0, 0, 420, 300});
  page.LayOutPending();
  page.layouts = 0;
  for (int i = 0; i < 50; ++i) page.Add(NewTile(i));
  // A removal in the same batch is part of it too.
  page.Remove(page.GetItemAt(0));
  QCoreApplication::processEvents();
  EXPECT_FALSE(page.IsLayoutNeeded());
  EXPECT_EQ(page.layouts, 1);
  EXPECT_EQ(page.GetCount(), 49);
  EXPECT_EQ(page.GetItemAt(3)->GetPos(), (Rect{0, 140, 140, 280}));
}

TEST(BatchLayoutTest, ChildNodesAddedInABatchTakeTheRowsOfOneByOneInserts) {
  CTreeViewUI oneByOne;
  CTreeViewUI batch;
  CTreeNodeUI* roots[2] = {};
  for (int t = 0; t < 2; ++t) {
    CTreeViewUI& tree = t == 0 ? oneByOne : batch;
    tree.SetPos(Rect{0, 0, 300, 400});
    roots[t] = new CTreeNodeUI;
    roots[t]->SetFixedHeight(28);
    tree.Add(roots[t]);
  }
  for (int i = 0; i < 120; ++i) {
    for (int t = 0; t < 2; ++t) {
      auto* node = new CTreeNodeUI;
      node->SetFixedHeight(28);
      node->SetTag(static_cast<std::uintptr_t>(i));
      // Every third room goes before the others, the rest after the last one.
      ASSERT_TRUE(roots[t]->AddChildNodeAt(node, i % 3 == 0 ? 0 : roots[t]->GetCountChild()));
      if (t == 0) oneByOne.LayOutPending();
    }
  }
  ASSERT_EQ(batch.GetCount(), 121);
  for (int row = 0; row < batch.GetCount(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(batch.GetItemAt(row)->GetTag(), oneByOne.GetItemAt(row)->GetTag());
    EXPECT_EQ(batch.GetItemIndex(batch.GetItemAt(row)), row);
    EXPECT_EQ(batch.GetItemAt(row)->GetPos(), oneByOne.GetItemAt(row)->GetPos());
  }
  EXPECT_EQ(batch.GetItemAt(120)->GetPos(), (Rect{0, 120 * 28, 300, 121 * 28}));
}

}  // namespace
}  // namespace zenvo::toolkit
