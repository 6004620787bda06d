/*
 * Tests a tree view whose nodes are built from small item skins or nested in the window skin.
 * Children show up as rows right after their parent, in child order, and nodes can be found by tag
 * or removed. A click anywhere on a node collapses or expands it and notifies with the node as
 * sender. The fixture's SetUp builds the window and finds the tree first; MakeNode builds nodes
 * against that window's manager, and RowTags reads the tree's flat rows.
 */
#include <gtest/gtest.h>

#include "tests/toolkit/ListTestSupport.h"
#include "toolkit/SkinBuilder.h"
#include "toolkit/TreeViewUI.h"

namespace zenvo::toolkit {
namespace {

using test::ClickControl;
using test::SkinWindow;

// Item skin for top-level "kind" nodes (tags 7 and 8): a name label beside a button 40 pixels
// wide.
constexpr const char* kRootItem = R"(<HorizontalLayout>
  <Label name="RoomName" /><Button name="BTN_RETURN_GLIST" width="40" /></HorizontalLayout>)";
// Item skin for room nodes; its StartInfo label is the target in the click test, which shows that
// a click on an inner element counts as the node's click.
constexpr const char* kRoomItem = R"(<ListContainerElement>
  <Label name="RoomName" width="80" /><Label name="StartInfo" /><Button name="bt_enterroom" width="30" visible="false" />
</ListContainerElement>)";

// The selected-row colour is green, so a selected node's own background gives way to it.
constexpr const char* kTreeSkin = R"(<Window size="200,300"><VerticalLayout>
  <TreeView name="TREE_GAMEROOMS" itemselectedbkcolor="#FF00FF00" /></VerticalLayout></Window>)";

class TreeViewTest : public ::testing::Test {
 protected:
  // A fatal ASSERT here stops the test body from running, so no test reaches a null window or
  // tree.
  void SetUp() override {
    const std::string folder =
        test::MakeSkinFolder("trees", {{"MatchRootItem.xml", kRootItem}, {"MatchRoomItem.xml", kRoomItem}});
    window = std::make_unique<SkinWindow>(kTreeSkin, folder);
    ASSERT_TRUE(window->Create(0, "tree")) << window->LastError();
    window->ShowWindow(true, false);
    tree = window->FindControl<CTreeViewUI>("TREE_GAMEROOMS");
    ASSERT_NE(tree, nullptr);
  }
  // A node as the plaza frame builds them: tag, height 28, an element from an item skin.
  CTreeNodeUI* MakeNode(const char* itemSkin, std::uintptr_t tag, const std::string& name) {
    auto* node = new CTreeNodeUI;
    node->SetTag(tag);
    node->SetFixedHeight(28);
    CControlUI* element = CSkinBuilder::Build(itemSkin, &window->GetManager(), node);
    EXPECT_NE(element, nullptr);
    node->FindSubControl("RoomName")->SetText(name);
    return node;
  }
  // The tree's items list every node depth-first, collapsed or not, so a tag list shows both order
  // and nesting.
  std::vector<std::uintptr_t> RowTags() const {
    std::vector<std::uintptr_t> tags;
    for (int i = 0; i < tree->GetCount(); ++i) tags.push_back(tree->GetItemAt(i)->GetTag());
    return tags;
  }
  std::unique_ptr<SkinWindow> window;
  CTreeViewUI* tree = nullptr;
  test::ResourceRootReset reset;
};

TEST_F(TreeViewTest, NodesAreFoundByTagWithTheirChildrenInOrder) {
  CTreeNodeUI* kind = MakeNode("MatchRootItem.xml", 7, "五子棋");
  ASSERT_TRUE(tree->Add(kind));
  // Rooms arrive out of order and are placed by position among the kind's children.
  CTreeNodeUI* room3 = MakeNode("MatchRoomItem.xml", 103, "三号房");
  ASSERT_TRUE(kind->AddChildNode(room3));
  ASSERT_TRUE(kind->AddChildNodeAt(MakeNode("MatchRoomItem.xml", 101, "一号房"), 0));
  ASSERT_TRUE(kind->AddChildNodeAt(MakeNode("MatchRoomItem.xml", 102, "二号房"), 1));
  ASSERT_TRUE(tree->Add(MakeNode("MatchRootItem.xml", 8, "象棋")));
  // Trace: room3 goes in first as [103], then 101 at position 0 gives [101,103], then 102 at
  // position 1 gives [101,102,103]; all of them come before the next kind, 8.
  EXPECT_EQ(RowTags(), (std::vector<std::uintptr_t>{7, 101, 102, 103, 8}));
  // Adding a node that is already in the tree fails.
  EXPECT_FALSE(kind->AddChildNode(room3)) << "a node has one place";

  CTreeNodeUI* found = tree->FindNodeByTag(102);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->FindSubControl("RoomName")->GetText(), "二号房");
  EXPECT_EQ(found->GetParentNode(), kind);
  EXPECT_EQ(found->GetTreeLevel(), 1);
  EXPECT_EQ(kind->GetCountChild(), 3);
  EXPECT_EQ(tree->FindNodeByTag(999), nullptr);

  // Removing a child drops only its row; removing the kind then also drops its remaining children
  // 101 and 103.
  ASSERT_TRUE(kind->RemoveChildNode(found));
  EXPECT_EQ(RowTags(), (std::vector<std::uintptr_t>{7, 101, 103, 8}));
  ASSERT_TRUE(tree->Remove(kind));
  EXPECT_EQ(RowTags(), (std::vector<std::uintptr_t>{8}));
}

TEST_F(TreeViewTest, AClickOnANodeTogglesItAndNamesItAsSender) {
  CTreeNodeUI* kind = MakeNode("MatchRootItem.xml", 7, "五子棋");
  ASSERT_TRUE(tree->Add(kind));
  for (std::uintptr_t tag : {101u, 102u})
    ASSERT_TRUE(kind->AddChildNode(MakeNode("MatchRoomItem.xml", tag, "房")));
  CTreeNodeUI* other = MakeNode("MatchRootItem.xml", 8, "象棋");
  ASSERT_TRUE(tree->Add(other));
  // Positions are only valid after a layout pass.
  window->GetManager().UpdateLayout();
  const int top = tree->GetPos().top;
  // Rows are 28 pixels each: kind, 101 and 102 sit above "other", so it starts at 3 * 28.
  EXPECT_EQ(other->GetPos().top, top + 3 * 28);

  // A click on the label inside the kind collapses it, so "other" moves up to sit just below the
  // kind's single row.
  ClickControl(kind->FindSubControl("RoomName"));
  EXPECT_FALSE(kind->IsExpanded());
  EXPECT_FALSE(tree->FindNodeByTag(101)->IsVisible());
  EXPECT_EQ(other->GetPos().top, top + 28) << "collapsed children take no room";
  ASSERT_EQ(window->Of("itemclick").size(), 1u);
  EXPECT_EQ(window->Of("itemclick")[0].sender, kind);
  // Row 0 is the kind itself.
  EXPECT_EQ(tree->GetCurSel(), 0);

  ClickControl(kind);
  EXPECT_TRUE(kind->IsExpanded());
  EXPECT_TRUE(tree->FindNodeByTag(102)->IsVisible());
  EXPECT_EQ(other->GetPos().top, top + 3 * 28);

  // A click on a room row (an element inside the node) is the node's click.
  window->notes.clear();
  CTreeNodeUI* room = tree->FindNodeByTag(102);
  ClickControl(room->FindSubControl("StartInfo"));
  ASSERT_EQ(window->Of("itemclick").size(), 1u);
  EXPECT_EQ(window->Of("itemclick")[0].sender, room);
  // Rows are 7, 101, 102, so room 102 is row index 2.
  EXPECT_EQ(tree->GetCurSel(), 2);
}

TEST_F(TreeViewTest, NestedNodesOfASkinBecomeRowsAndRender) {
  // The fixture window is replaced by one whose tree comes wholly from inline skin text, with an
  // empty skin folder.
  window.reset();
  const std::string folder = test::MakeSkinFolder("trees", {});
  window = std::make_unique<SkinWindow>(R"(<Window size="100,200"><VerticalLayout>
      <TreeView name="T" itemselectedbkcolor="#FF00FF00">
        <TreeNode tag="1" height="28" bkcolor="#FFFF0000">
          <TreeNode tag="2" height="28" bkcolor="#FF0000FF" />
          <TreeNode tag="3" height="28" bkcolor="#FF0000FF" expanded="false"><TreeNode tag="4" height="28" /></TreeNode>
        </TreeNode>
        <TreeNode tag="5" height="28" bkcolor="#FFFF0000" />
      </TreeView></VerticalLayout></Window>)",
                                        folder);
  ASSERT_TRUE(window->Create(0, "tree")) << window->LastError();
  tree = window->FindControl<CTreeViewUI>("T");
  ASSERT_NE(tree, nullptr);
  // Nested TreeNode elements become rows depth-first, including 4 under the collapsed node 3.
  EXPECT_EQ(RowTags(), (std::vector<std::uintptr_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(tree->FindNodeByTag(4)->GetParentNode(), tree->FindNodeByTag(3));
  EXPECT_FALSE(tree->FindNodeByTag(4)->IsVisible()) << "under a collapsed node";
  // Row 1 is tag 2, so it paints green instead of its blue.
  tree->SelectItem(1);

  const QImage image = test::Render(*window, "tree");
  ASSERT_FALSE(image.isNull());
  const int top = tree->GetPos().top;
  const int x = tree->GetPos().left + 50;
  // Samples at y 1 and 27 stay clear of row edges at multiples of 28. Tag 4 is hidden and takes no
  // room, so tag 5's red follows tag 3's blue directly at y 84.
  const std::vector<std::pair<int, QRgb>> expected{
      {1, qRgb(255, 0, 0)},  {27, qRgb(255, 0, 0)}, {29, qRgb(0, 255, 0)}, {55, qRgb(0, 255, 0)},
      {57, qRgb(0, 0, 255)}, {83, qRgb(0, 0, 255)}, {85, qRgb(255, 0, 0)}, {111, qRgb(255, 0, 0)}};
  for (const auto& [y, colour] : expected) EXPECT_EQ(image.pixel(x, top + y), colour) << "at y " << y;

  // Removing node 1 also removes its descendants 2, 3 and 4.
  ASSERT_TRUE(tree->Remove(tree->FindNodeByTag(1)));
  EXPECT_EQ(RowTags(), (std::vector<std::uintptr_t>{5}));
}

}  // namespace
}  // namespace zenvo::toolkit
