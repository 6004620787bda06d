// The hall frame on its own: its skin, the catalogue as it shows it (types, tiles, the room tree,
// the 30-second rule), the user panel, the web links, the window commands and the quit dialog.
// The catalogue is fed directly; the tests against the stand-in login server are elsewhere.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <cstring>
#include <functional>

#include "catalog/PlatformProxy.h"
#include "catalog/ServerListData.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "platform/TextCodec.h"
#include "shell/GlobalUserInfo.h"
#include "shell/KQRegKey.h"
#include "shell/PlatformConfig.h"
#include "shell/PlatformEvent.h"
#include "tests/windows/PlazaFrameTestSupport.h"
#include "tests/windows/WindowChecks.h"
#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/Progress.h"
#include "toolkit/RichEdit.h"
#include "toolkit/TreeViewUI.h"
#include "transport/TransportClosing.h"
#include "update/AmountText.h"
#include "windows/download/DownLoadWnd.h"
#include "windows/plaza/PlazaFrame.h"

using namespace zenvo;
using namespace zenvo::test;
using namespace zenvo::toolkit;
using zenvo::windows::CDuiPlazaFrame;

namespace {

// Fixture that builds a fresh hall frame for each test, with the catalogue, dialogs, room requests
// and web opener all routed into recorders the tests read back. Members are destroyed in reverse
// order of declaration, so m_frame, declared last, goes first. The user info, event registry and
// catalogue declared above it are still alive at that point.
class PlazaFrameTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, before any SetUp, so every frame in it loads its skin from the
  // source tree.
  static void SetUpTestSuite() { UseSourceSkins(); }

  // Each hook is installed before CreateFrame, so the frame is built with the recorders already in
  // place. The program directory is prepared before the config load, because the config is read
  // from that directory.
  void SetUp() override {
    PlazaProgramDirectory(6511);
    ASSERT_TRUE(m_config.Load());
    // The catalogue reports inserts, deletions and count updates to the frame, so each Insert,
    // Delete and Notify call below reaches the frame's catalogue view at once.
    m_catalogue.SetCatalogSink(&m_frame);
    m_frame.SetDialogs(&m_dialogs);
    // Kind ids are recorded here instead of being requested from a server. This lets the tests
    // check which kinds asked for their rooms, in what order, and how often.
    m_frame.GetCatalogView().SetKindRoomsRequester(
        [this](std::uint16_t kindId) { m_asked.push_back(kindId); });
    // Returning true tells the links that the page was opened. ALinkWithoutABrowserSaysSo swaps in
    // an opener that returns false to reach the fallback message.
    m_frame.GetWebLinks().SetOpener([this](const std::string& address) {
      m_opened.push_back(address);
      return true;
    });
    ASSERT_TRUE(m_frame.CreateFrame()) << m_frame.LastError();
  }
  // The frame is destroyed before the catalogue, so the sink is cleared first. Otherwise the
  // catalogue would keep a pointer to a destroyed frame. Virtual time and transport closing are
  // process-wide switches that some tests turn on, so they are reset here for the tests that
  // follow.
  void TearDown() override {
    m_catalogue.SetCatalogSink(nullptr);
    platform::UseVirtualTime(false);
    SetTransportClosing(false);
  }

  // Types 1 棋类 and 2 牌类, kinds 101 and 102 of type 1 and 201 of type 2.
  void FeedSmallCatalogue() {
    // TypeRecord takes the type id, the sort key and the name.
    const GameTypeRecord types[] = {TypeRecord(1, 1, u"棋类游戏"), TypeRecord(2, 2, u"牌类游戏")};
    for (const auto& t : types) ASSERT_TRUE(m_catalogue.InsertGameType(&t));
    // KindRecord takes the kind id, its type id, the sort key and the name. Both chess kinds hang
    // under type 1 and the landlord game under type 2.
    const GameKindRecord kinds[] = {KindRecord(101, 1, 0, u"中国象棋"), KindRecord(102, 1, 1, u"围棋"),
                                    KindRecord(201, 2, 2, u"斗地主")};
    for (const auto& k : kinds) ASSERT_TRUE(m_catalogue.InsertGameKind(&k));
  }
  void FeedRoom(const RoomSpec& room) {
    // A RoomSpec lists the server id, kind id, sort key, name, server type, online count, full
    // count and sitting score, as the room tables below use them.
    const GameServerRecord record = RoomRecord(room);
    ASSERT_TRUE(m_catalogue.InsertGameServer(&record));
  }

  CTabLayoutUI* Pages() const { return m_frame.FindControl<CTabLayoutUI>("TAB_GAMEITEMS"); }
  CContainerUI* Types() const { return m_frame.FindControl<CContainerUI>("VLAY_GAMETYPES"); }
  CTreeViewUI* Tree() const { return m_frame.FindControl<CTreeViewUI>("TREE_GAMEROOMS"); }
  // Reads the current index of the tab layout with the given name. Index 1 of TAB_SELECTGAME_ONE
  // is the tile view and index 0 is the room tree.
  int SelectedPage(std::string_view tab) const { return m_frame.FindControl<CTabLayoutUI>(tab)->GetCurSel(); }
  bool Visible(std::string_view name) const { return m_frame.FindControl<CControlUI>(name)->IsVisible(); }
  // The game button of the tile of `kindId` on page 0 (tiles are made for the games in view
  // when the page is laid out).
  CButtonUI* Tile(std::uint16_t kindId) const {
    // Tiles exist only after a layout pass, and only for the rows in view. A kind that is scrolled
    // out of view has no tile, and the helper then returns null.
    CContainerUI::LayOutPending();
    auto* all = dynamic_cast<CContainerUI*>(Pages()->GetItemAt(0));
    for (int i = 0; all != nullptr && i < all->GetCount(); ++i) {
      auto* tile = dynamic_cast<CContainerUI*>(all->GetItemAt(i));
      auto* button = dynamic_cast<CButtonUI*>(tile->GetItemAt(0));
      // Each game button's tag holds its CGameKindItem pointer stored as an integer, and is cast
      // back here to compare kind ids.
      auto* kind = reinterpret_cast<CGameKindItem*>(button->GetTag());
      if (kind != nullptr && kind->GetRecord().kindId == kindId) return button;
    }
    return nullptr;
  }
  // "name: start crowd" of every room node under the kind node (room rows get their controls
  // when they are laid out in view).
  std::vector<std::string> RoomRows() {
    // Room rows get their sub-controls only when laid out, so pending layout runs before any text
    // is read.
    CContainerUI::LayOutPending();
    std::vector<std::string> rows;
    // With no kind open, KindNode is null, the loop does not run, and the result is an empty
    // vector.
    CTreeNodeUI* kindNode = m_frame.GetCatalogView().KindNode();
    for (int i = 0; kindNode != nullptr && i < kindNode->GetCountChild(); ++i) {
      auto* element = dynamic_cast<CContainerUI*>(kindNode->GetChildNode(i)->GetItemAt(0));
      // A row reads "name: start crowd". A room whose start info and crowd word are empty, such as
      // a type-0 room, yields the name, a colon and two spaces, for example "斗地主练习场:  ".
      rows.push_back(element->FindSubControl("RoomName")->GetText() + ": " +
                     element->FindSubControl("StartInfo")->GetText() + " " +
                     element->FindSubControl("SignUpNum")->GetText());
    }
    return rows;
  }
  void Click(std::string_view name) {
    // Activate stands in for a mouse click on the button. A failed ASSERT inside this void helper
    // returns only from the helper, and the failure is still recorded against the test.
    auto* button = m_frame.FindControl<CButtonUI>(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->Activate()) << name;
  }

  CPlatformConfig m_config;
  CGlobalUserInfo m_user;
  CPlatformEvent m_events;
  // The frame is attached to this catalogue as its sink in SetUp. Every record fed through it
  // reaches the frame's view synchronously.
  CServerListData m_catalogue;
  AnsweringDialogs m_dialogs;
  // Kind ids passed to the rooms requester, in the order the requests were made.
  std::vector<std::uint16_t> m_asked;
  // Every address given to the web opener, query string included.
  std::vector<std::string> m_opened;
  CDuiPlazaFrame m_frame;
};

// Checks the frame right after CreateFrame, before anything is fed or shown: hidden, 1024 by 728,
// with no game types.
TEST_F(PlazaFrameTest, TheSkinLoadsHiddenWithTheCatalogueEmpty) {
  EXPECT_EQ(platform::WindowClassName(m_frame.Handle()), "CDuiPlazaFrame");
  EXPECT_EQ(platform::WindowTitle(m_frame.Handle()), "Zenvo游戏中心");
  EXPECT_EQ(m_frame.GetClientRect().Width(), 1024);
  EXPECT_EQ(m_frame.GetClientRect().Height(), 728);
  EXPECT_FALSE(m_frame.IsWindowVisible());
  EXPECT_FALSE(Visible("BTN_BACK"));
  EXPECT_EQ(Types()->GetCount(), 0);
  EXPECT_EQ(SelectedPage("TAB_SELECTGAME"), 0);
  EXPECT_EQ(SelectedPage("TAB_SELECTGAME_ONE"), 1);
  EXPECT_EQ(SelectedPage("TAB_GAMEITEMS"), 0);
  // The room user list takes its cell texts from the frame itself.
  EXPECT_EQ(m_frame.FindControl<CListUI>("RoomUserList")->GetTextCallback(), &m_frame);
  EXPECT_EQ(m_frame.FindControl<CRichEditUI>("REDIT_SYSTEMMSG")->GetAutoUrlDetect(), true);
  const std::string page = m_frame.FindControl<CWebBrowserUI>("WEB_HALL")->GetUrl();
  EXPECT_TRUE(page.ends_with("/skin/web/hall/hallLR.html")) << page;
  // Registered for platform events; no skin number stored: background 0.
  EXPECT_NE(std::find(m_events.Windows().begin(), m_events.Windows().end(), m_frame.Handle()),
            m_events.Windows().end());
  // No skin number is stored for any user, so the background is taken from folder 0.
  EXPECT_EQ(m_frame.FindControl<CControlUI>("VLAY_BACK")->GetBkImage(),
            "file='0\\bkg.jpg' corner='1010,710,1,1'");
}

// A shown hall outside any stream room has nothing to dispatch: its dispatcher timer is off.
TEST_F(PlazaFrameTest, AShownIdleHallRunsNoDispatcherTimer) {
  m_frame.ShowWindow(true, false);
  // Pending messages are processed after the frame turns visible, so any timer work queued by
  // showing runs before the timer checks.
  ASSERT_TRUE(platform::PumpUntil([&] { return m_frame.IsWindowVisible(); }, 5000));
  platform::ProcessPendingMessages();
  EXPECT_FALSE(m_frame.GetStreamRoom().IsTicking());
  EXPECT_FALSE(platform::IsTimerSet(m_frame.Handle(), windows::kStreamDispatchTimer));
}

TEST_F(PlazaFrameTest, ASkinWithoutARequiredControlFailsToLoad) {
  // The override replaces the whole skin with one label, so every other control the frame requires
  // is missing.
  class BrokenFrame : public CDuiPlazaFrame {
   public:
    std::string GetSkinFile() override {
      return R"(<Window size="100,100"><VerticalLayout><Label name="LBL_NICKNAME" /></VerticalLayout></Window>)";
    }
  } broken;
  EXPECT_FALSE(broken.CreateFrame());
  // Creation fails rather than running with a missing control, and the error names the LBL_JINBI
  // label.
  EXPECT_NE(broken.LastError().find("LBL_JINBI"), std::string::npos) << broken.LastError();
}

TEST_F(PlazaFrameTest, GameTypesFollowTheirSortKeysAfterAllGames) {
  struct Case {
    std::uint16_t typeId, sortId;
    std::u16string name;
  };
  // The sort keys arrive out of order as 5, 2, 9, 5, 1. Types 2 and 4 share key 5, and type 2
  // arrives first.
  const Case arrivals[] = {{2, 5, u"牌类游戏"},
                           {1, 2, u"棋类游戏"},
                           {3, 9, u"休闲游戏"},
                           {4, 5, u"麻将游戏"},
                           {5, 1, u"热门推荐"}};
  for (const auto& c : arrivals) {
    const GameTypeRecord record = TypeRecord(c.typeId, c.sortId, c.name);
    ASSERT_TRUE(m_catalogue.InsertGameType(&record));
  }
  std::vector<std::string> texts;
  std::vector<std::uintptr_t> pageTags;
  for (int i = 0; i < Types()->GetCount(); ++i) texts.push_back(Types()->GetItemAt(i)->GetText());
  for (int i = 0; i < Pages()->GetCount(); ++i) pageTags.push_back(Pages()->GetItemAt(i)->GetTag());
  // An equal key goes after the ones already there.
  EXPECT_EQ(texts, (std::vector<std::string>{"所有游戏", "热门推荐", "棋类游戏", "牌类游戏", "麻将游戏",
                                             "休闲游戏"}));
  // The all-games page carries the tag -1, cast to uintptr_t. Each other page carries its type id
  // in display order: sorted keys 1, 2, 5, 5, 9 give types 5, 1, 2, 4, 3.
  EXPECT_EQ(pageTags, (std::vector<std::uintptr_t>{static_cast<std::uintptr_t>(-1), 5, 1, 2, 4, 3}));
  // The all-games option is created selected. It belongs to the GAME_TYPES group, along with the
  // type options tested below.
  auto* all = dynamic_cast<COptionUI*>(Types()->GetItemAt(0));
  ASSERT_NE(all, nullptr);
  EXPECT_TRUE(all->IsSelected());
  EXPECT_EQ(all->GetGroup(), "GAME_TYPES");

  // Choosing a type shows its page of tiles.
  auto* cards = dynamic_cast<COptionUI*>(Types()->GetItemAt(3));
  // Option 3 is 牌类游戏 in the order checked above (all, 热门, 棋类, 牌类), so page 3 is shown. The outer
  // tab stays on the tile view, index 1.
  ASSERT_TRUE(cards->Activate());
  EXPECT_EQ(SelectedPage("TAB_GAMEITEMS"), 3);
  EXPECT_EQ(SelectedPage("TAB_SELECTGAME_ONE"), 1);
}

TEST_F(PlazaFrameTest, EachKindGetsATileOnAllGamesAndOnItsTypesPage) {
  FeedSmallCatalogue();
  // Kind 999 is fed after the small catalogue, under type 2 with sort key 0.
  const GameKindRecord unknown = KindRecord(999, 2, 0, u"神秘游戏");  // no icon; sort 0 goes first
  ASSERT_TRUE(m_catalogue.InsertGameKind(&unknown));
  struct Expected {
    std::uint16_t kindId;
    std::string icon;
    std::string name;
  };
  // The expected order puts 999 ahead of 101, although both have sort key 0 and 999 arrived last.
  // A kind without its own icon falls back to the default picture.
  const Expected tiles[] = {{999, "ItemIcon\\default.png", "神秘游戏"},
                            {101, "ItemIcon\\item_101.png", "中国象棋"},
                            {102, "ItemIcon\\item_102.png", "围棋"},
                            {201, "ItemIcon\\item_201.png", "斗地主"}};
  CContainerUI::LayOutPending();
  auto* all = dynamic_cast<CContainerUI*>(Pages()->GetItemAt(0));
  ASSERT_EQ(all->GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(tiles[i].name);
    auto* tile = dynamic_cast<CContainerUI*>(all->GetItemAt(i));
    CControlUI* button = tile->GetItemAt(0);
    EXPECT_EQ(button->GetName(), "BTN_GAMEITEM");
    EXPECT_EQ(reinterpret_cast<CGameKindItem*>(button->GetTag())->GetRecord().kindId, tiles[i].kindId);
    // The three button states cut one icon strip into three slices of 97 pixels: normal 0–97, hot
    // 97–194, pushed 194–291, each 126 pixels high.
    EXPECT_EQ(button->GetImage(ImageSlot::Normal), "file='" + tiles[i].icon + "' source='0,0,97,126'");
    EXPECT_EQ(button->GetImage(ImageSlot::Hot), "file='" + tiles[i].icon + "' source='97,0,194,126'");
    EXPECT_EQ(button->GetImage(ImageSlot::Pushed), "file='" + tiles[i].icon + "' source='194,0,291,126'");
    EXPECT_EQ(button->GetToolTip(), tiles[i].name);
    EXPECT_EQ(tile->GetItemAt(1)->GetText(), tiles[i].name);
  }
  // Type pages: 棋类 holds 101 and 102, 牌类 holds 999 and 201.
  for (int page : {1, 2}) {
    // KindsOnPage(1) is the 棋类 page and KindsOnPage(2) is the 牌类 page. Each holds two kinds, which
    // shows that 999 went to its own type's page.
    const auto* kinds = m_frame.GetCatalogView().KindsOnPage(page);
    ASSERT_NE(kinds, nullptr);
    EXPECT_EQ(kinds->size(), 2u);
  }
  // Every new kind's rooms were asked for once, and the kind remembers it.
  EXPECT_EQ(m_asked, (std::vector<std::uint16_t>{101, 102, 201, 999}));
  EXPECT_TRUE(m_catalogue.FindGameKind(101)->m_roomsRequested);
}

TEST_F(PlazaFrameTest, ACatalogueLongerThanThePageShowsTheGamesScrolledToAndOpensThem) {
  FeedSmallCatalogue();
  // 300 kinds under type 2, all with sort key 1000, so they follow the three small-catalogue
  // kinds. Their names carry k, and kind ids run from 1000 to 1299.
  for (std::uint16_t k = 0; k < 300; ++k) {
    const GameKindRecord kind = KindRecord(1000 + k, 2, 1000, u"游戏" + platform::Utf8ToUtf16(std::to_string(k)));
    ASSERT_TRUE(m_catalogue.InsertGameKind(&kind));
  }
  CContainerUI::LayOutPending();
  auto* all = dynamic_cast<CTileLayoutUI*>(Pages()->GetItemAt(0));
  const auto* kinds = m_frame.GetCatalogView().KindsOnPage(0);
  ASSERT_TRUE(all != nullptr && kinds != nullptr);
  // 3 kinds from the small catalogue plus 300 fed here.
  ASSERT_EQ(kinds->size(), 303u);
  EXPECT_LT(all->GetCount(), 60);  // tiles only for the rows in view

  // Wheeled far down: each tile in view shows the game at its place.
  all->SetScrollPos(all->GetScrollRange() / 2);
  CContainerUI::LayOutPending();
  CButtonUI* middle = nullptr;
  const int wanted = 150;
  for (int i = 0; i < all->GetCount(); ++i) {
    auto* tile = dynamic_cast<CContainerUI*>(all->GetItemAt(i));
    // A tile control that is not mapped to a position in the list reports a negative index and is
    // skipped.
    const int index = all->GetTileIndex(tile);
    if (index < 0) continue;
    const CGameKindItem* kind = (*kinds)[static_cast<std::size_t>(index)];
    auto* button = dynamic_cast<CButtonUI*>(tile->GetItemAt(0));
    EXPECT_EQ(button->GetTag(), reinterpret_cast<std::uintptr_t>(kind)) << index;
    // The name shown must match the kind bound to that place. For example, kind 1150 must show
    // "游戏150".
    EXPECT_EQ(tile->GetItemAt(1)->GetText(), "游戏" + std::to_string(kind->GetRecord().kindId - 1000)) << index;
    if (index == wanted) middle = button;
  }
  ASSERT_NE(middle, nullptr);

  // Tab walks from game to game and the page follows, past what the first view held.
  middle->SetFocus();
  // The focused control is the game button, and its parent is the tile, whose place in the list is
  // looked up. With no focus, or a parentless focus, the result is -1.
  const auto tileIndexOf = [&](CControlUI* focus) {
    return focus != nullptr && focus->GetParent() != nullptr ? all->GetTileIndex(focus->GetParent()) : -1;
  };
  // Forty Tab presses must land on places 151 through 190 in turn, each button lying fully inside
  // the page's rectangle. This shows the page scrolls to follow focus past the tiles the first
  // view held.
  for (int step = 1; step <= 40; ++step) {
    ASSERT_TRUE(m_frame.GetManager().MoveFocus(true));
    CControlUI* focus = m_frame.GetManager().GetFocus();
    ASSERT_EQ(tileIndexOf(focus), wanted + step);
    const Rect& view = all->GetPos();
    EXPECT_GE(focus->GetPos().top, view.top) << step;
    EXPECT_LE(focus->GetPos().bottom, view.bottom) << step;
  }

  // The game Tab arrived at opens.
  ASSERT_TRUE(m_frame.GetManager().GetFocus()->Activate());
  ASSERT_NE(m_frame.GetCatalogView().KindNode(), nullptr);
  // The kind node's tag holds the kind id. The one opened is the kind at place 190, where Tab
  // stopped.
  EXPECT_EQ(m_frame.GetCatalogView().KindNode()->GetTag(), (*kinds)[wanted + 40]->GetRecord().kindId);
}

TEST_F(PlazaFrameTest, OpeningAKindShowsItsRoomsInSortOrderWithCrowdWordsAndSittingScores) {
  FeedSmallCatalogue();
  const RoomSpec rooms[] = {
      {3, 201, 3, u"斗地主高级场", 1, 80, 100, 20000},  // 0.8: full
      {1, 201, 1, u"斗地主新手场", 1, 10, 100, 0},      // 0.1: smooth
      {2, 201, 2, u"斗地主初级场", 1, 50, 100, 1000},   // 0.5: busy
      {4, 201, 4, u"斗地主比赛场", 1, 5, 0, 500},       // no capacity: full
      {5, 201, 0, u"斗地主练习场", 0, 1, 100, 300},     // type 0: name only
      {6, 101, 1, u"象棋", 1, 1, 100, 100},             // another kind
  };
  for (const auto& r : rooms) FeedRoom(r);
  // Only kind 201's rooms may appear. The 象棋 room of kind 101 must stay out of the tree.
  ASSERT_TRUE(Tile(201)->Activate());

  // Index 0 of TAB_SELECTGAME_ONE is the room tree, and the back button appears with it.
  EXPECT_EQ(SelectedPage("TAB_SELECTGAME_ONE"), 0);
  EXPECT_TRUE(Visible("BTN_BACK"));
  CTreeNodeUI* kindNode = m_frame.GetCatalogView().KindNode();
  ASSERT_NE(kindNode, nullptr);
  EXPECT_EQ(kindNode->GetTag(), 201u);
  EXPECT_EQ(kindNode->GetFixedHeight(), 28);
  EXPECT_EQ(dynamic_cast<CContainerUI*>(kindNode->GetItemAt(0))->FindSubControl("RoomName")->GetText(),
            "斗地主");
  EXPECT_EQ(Tree()->GetCurSel(), 0);
  // Rows follow the sort keys 0, 1, 2, 3, 4, not the order in which the rooms arrived. The type-0
  // room leads, with empty start info and crowd word.
  EXPECT_EQ(RoomRows(), (std::vector<std::string>{
                            "斗地主练习场:  ", "斗地主新手场: 0豆入座 流畅", "斗地主初级场: 1000豆入座 火爆",
                            "斗地主高级场: 20000豆入座 爆满", "斗地主比赛场: 500豆入座 爆满"}));
  for (int i = 0; i < kindNode->GetCountChild(); ++i) {
    CTreeNodeUI* node = kindNode->GetChildNode(i);
    auto* room = reinterpret_cast<CGameServerItem*>(node->GetTag());
    auto* element = dynamic_cast<CContainerUI*>(node->GetItemAt(0));
    CControlUI* enter = element->FindSubControl("bt_enterroom");
    // Only server type 1 shows the enter button. That button's tag carries the room node's tag,
    // and hidden buttons keep the tag 0.
    const bool showsScore = room->GetRecord().serverType == 1;
    EXPECT_EQ(enter->IsVisible(), showsScore) << i;
    EXPECT_EQ(enter->GetTag(), showsScore ? node->GetTag() : 0u) << i;
    if (showsScore) {
      // The sign-up label's tag keeps the room's full count. The unary plus promotes the count to
      // an arithmetic type before comparison.
      EXPECT_EQ(element->FindSubControl("SignUpNum")->GetTag(), +room->GetRecord().fullCount);
    }
  }

  // Back to the tiles empties the tree.
  Click("BTN_BACK");
  // Going back selects the tile view again, hides the back button and removes every node from the
  // tree.
  EXPECT_EQ(SelectedPage("TAB_SELECTGAME_ONE"), 1);
  EXPECT_FALSE(Visible("BTN_BACK"));
  EXPECT_EQ(Tree()->GetCount(), 0);
}

// The room tree's "返回游戏列表" lies in a layout that leaves the mouse to its buttons: a click on
// it returns to the game list; a click on the game's name beside it does not.
TEST_F(PlazaFrameTest, TheRoomTreesWayBackTakesAMouseClick) {
  FeedSmallCatalogue();
  FeedRoom({1, 201, 1, u"斗地主新手场", 1, 10, 100, 0});
  m_frame.ShowWindow(true);
  // Waiting for the final client size makes the layout positions real before clicks are sent
  // through the window at those positions.
  ASSERT_TRUE(WaitForClientSize(m_frame, 1024, 728));
  ASSERT_TRUE(Tile(201)->Activate());
  // The tree's controls get their positions only after a layout pass. ClickThroughWindow needs
  // those positions to find where to click.
  m_frame.GetManager().UpdateLayout();
  auto* element = dynamic_cast<CContainerUI*>(m_frame.GetCatalogView().KindNode()->GetItemAt(0));
  ASSERT_NE(element, nullptr);

  // A click on the game's name beside the way back changes nothing: the room tree stays open.
  ClickThroughWindow(m_frame, *element->FindSubControl("RoomName"));
  EXPECT_EQ(SelectedPage("TAB_SELECTGAME_ONE"), 0);
  EXPECT_TRUE(Visible("BTN_BACK"));

  // The same element's BTN_RETURN_GLIST receives the mouse, and clicking it closes the tree.
  ClickThroughWindow(m_frame, *element->FindSubControl("BTN_RETURN_GLIST"));
  EXPECT_EQ(SelectedPage("TAB_SELECTGAME_ONE"), 1);
  EXPECT_FALSE(Visible("BTN_BACK"));
  EXPECT_EQ(Tree()->GetCount(), 0);
}

TEST_F(PlazaFrameTest, TheOpenKindFollowsNewRoomsCountsAndDeletions) {
  FeedSmallCatalogue();
  FeedRoom({1, 201, 1, u"新手场", 1, 10, 100, 0});
  FeedRoom({3, 201, 3, u"高级场", 1, 10, 100, 5000});
  ASSERT_TRUE(Tile(201)->Activate());
  // A room arriving while the tree is open goes to its sort position; another kind's does not.
  FeedRoom({2, 201, 2, u"初级场", 1, 10, 100, 100});
  FeedRoom({9, 101, 1, u"象棋", 1, 10, 100, 100});
  EXPECT_EQ(RoomRows(), (std::vector<std::string>{"新手场: 0豆入座 流畅", "初级场: 100豆入座 流畅",
                                                  "高级场: 5000豆入座 流畅"}));
  // Fresh online counts redraw the rooms already shown.
  m_catalogue.SetServerOnlineCount(3, 90);
  m_catalogue.SetServerOnlineCount(1, 40);
  m_catalogue.NotifyOnlineCountsUpdated();
  EXPECT_EQ(RoomRows(), (std::vector<std::string>{"新手场: 0豆入座 火爆", "初级场: 100豆入座 流畅",
                                                  "高级场: 5000豆入座 爆满"}));
  // A deleted room leaves the tree before the catalogue destroys it.
  m_catalogue.DeleteGameServer(2);
  EXPECT_EQ(RoomRows(), (std::vector<std::string>{"新手场: 0豆入座 火爆", "高级场: 5000豆入座 爆满"}));
  // The kind node's own way back.
  auto* root = dynamic_cast<CContainerUI*>(m_frame.GetCatalogView().KindNode()->GetItemAt(0));
  auto* back = dynamic_cast<CButtonUI*>(root->FindSubControl("BTN_RETURN_GLIST"));
  ASSERT_NE(back, nullptr);
  // The way-back button's tag holds the kind node's pointer, which ties the button to the node it
  // closes.
  EXPECT_EQ(back->GetTag(), reinterpret_cast<std::uintptr_t>(m_frame.GetCatalogView().KindNode()));
  ASSERT_TRUE(back->Activate());
  EXPECT_EQ(SelectedPage("TAB_SELECTGAME_ONE"), 1);
}

// Online counts redraw only the rooms whose counts came in: a room whose record changed without
// news from the catalogue keeps what it shows, and rooms of other kinds are not looked at.
TEST_F(PlazaFrameTest, OnlineCountsRedrawOnlyTheRoomsTheyName) {
  FeedSmallCatalogue();
  FeedRoom({1, 201, 1, u"新手场", 1, 10, 100, 0});
  FeedRoom({2, 201, 2, u"初级场", 1, 10, 100, 100});
  FeedRoom({3, 201, 3, u"高级场", 1, 10, 100, 5000});
  FeedRoom({4, 101, 1, u"象棋", 1, 10, 100, 100});
  ASSERT_TRUE(Tile(201)->Activate());
  CContainerUI::LayOutPending();  // the rows are shown
  // Room 1's record now reads 90/100, but nothing tells the catalogue or the frame. Its row must
  // keep showing 流畅 until the count is announced.
  m_catalogue.FindGameServer(1)->GetRecord().onlineCount = 90;  // behind the catalogue's back
  struct Step {
    std::uint16_t serverId;
    std::uint32_t online;
    std::vector<std::string> rows;
  };
  // Room 2 at 50/100 turns 火爆 and room 3 at 95/100 turns 爆满. Room 4 belongs to kind 101, which is
  // not open, so its update leaves every row as it was.
  const Step steps[] = {
      {2, 50, {"新手场: 0豆入座 流畅", "初级场: 100豆入座 火爆", "高级场: 5000豆入座 流畅"}},
      {3, 95, {"新手场: 0豆入座 流畅", "初级场: 100豆入座 火爆", "高级场: 5000豆入座 爆满"}},
      {4, 99, {"新手场: 0豆入座 流畅", "初级场: 100豆入座 火爆", "高级场: 5000豆入座 爆满"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.serverId);
    m_catalogue.SetServerOnlineCount(step.serverId, step.online);
    m_catalogue.NotifyOnlineCountsUpdated();
    EXPECT_EQ(RoomRows(), step.rows);
  }
  // Once its count is announced, the first room shows it too.
  m_catalogue.SetServerOnlineCount(1, 90);
  m_catalogue.NotifyOnlineCountsUpdated();
  EXPECT_EQ(RoomRows()[0], "新手场: 0豆入座 爆满");
}

TEST_F(PlazaFrameTest, AKindsRoomsAreAskedForAtMostEveryThirtySeconds) {
  // Virtual time makes AdvanceTime move the clock the request check reads, so the 30-second rule
  // is tested without waiting.
  platform::UseVirtualTime(true);
  FeedSmallCatalogue();
  // Feeding the kinds already asked once for each kind, at time 0. Those requests are dropped so
  // that the count starts from zero.
  m_asked.clear();  // the kinds' first requests
  struct Step {
    std::uint64_t advanceMs;
    std::size_t asked;
  };
  // The request time is kept in whole seconds: 29 s after a request never asks again, 31 s always.
  const Step steps[] = {{0, 0}, {29'000, 0}, {2'000, 1}, {0, 1}, {29'000, 1}, {2'000, 2}};
  for (const auto& step : steps) {
    platform::AdvanceTime(step.advanceMs);
    // Each step reopens kind 101 and closes it again with BTN_BACK, so every step is a fresh
    // opening.
    ASSERT_TRUE(Tile(101)->Activate());
    EXPECT_EQ(m_asked.size(), step.asked) << "after " << step.advanceMs;
    Click("BTN_BACK");
  }
  EXPECT_EQ(m_asked, (std::vector<std::uint16_t>{101, 101}));
}

TEST(PlazaCrowdWordTest, RatioOfUsersToCapacity) {
  struct Case {
    std::uint32_t online, full;
    const char* word;
  };
  // The word depends on online over full: 32% is 流畅, while 34% and 74% are 火爆. From 75% up,
  // including more users than capacity, it is 爆满. A capacity of 0 always gives 爆满.
  const Case cases[] = {{0, 100, "流畅"},  {32, 100, "流畅"}, {34, 100, "火爆"},
                        {74, 100, "火爆"}, {75, 100, "爆满"}, {100, 100, "爆满"},
                        {0, 0, "爆满"},    {7, 0, "爆满"},    {150, 100, "爆满"}};
  for (const auto& c : cases)
    EXPECT_EQ(windows::CrowdWord(c.online, c.full), c.word) << c.online << "/" << c.full;
}

TEST(PlazaLevelProgressTest, ThresholdsGiveLevelDistanceAndPercent) {
  struct Case {
    std::uint32_t experience;
    std::int32_t level;
    std::uint32_t toNext;
    std::int32_t percent;
  };
  // For 35 experience, level 1 starts at 10 and ends at 60, which leaves 25 to go. That is
  // (35−10)/50 = 50%. From 13000 up, no further level exists: index −1, distance 0, percent 0.
  const Case cases[] = {{0, 0, 10, 0},      {9, 0, 1, 90},     {10, 1, 50, 0},    {35, 1, 25, 50},
                        {1200, 4, 300, 70}, {12999, 7, 1, 99}, {13000, -1, 0, 0}, {99999, -1, 0, 0}};
  for (const auto& c : cases) {
    const tagLevelProgress p = windows::ComputeLevelProgress(c.experience);
    EXPECT_EQ(p.levelIndex, c.level) << c.experience;
    EXPECT_EQ(p.toNextLevel, c.toNext) << c.experience;
    EXPECT_EQ(p.progress, c.percent) << c.experience;
  }
}

struct PanelCase {
  // score feeds the wallet label, panelScore the gold label and displayScore the voucher label.
  std::int64_t score, panelScore, displayScore;
  std::uint16_t faceId;
  // memberOrder picks the VIP badge slice, and machineBound picks which of the bind and unbind
  // buttons shows.
  std::uint8_t memberOrder, machineBound;
  const char* wallet;
  const char* gold;
  const char* vouchers;
  const char* face;
  const char* badge;
};

TEST_F(PlazaFrameTest, TheFullUserPanelShowsTheSignedInUser) {
  // Amounts are grouped by four digits: 12345 becomes "1,2345". Vouchers show only the low 32 bits
  // as a signed number, so 0x1'0000'0007 shows "7" and 0xFFFFFFFF shows "-1". Faces 27 and 13
  // reduce mod 13 to 1 and 0, and 0 shows the default picture. Badges are 25-pixel slices at
  // memberOrder×25, so order 9 gives 225–250.
  const PanelCase cases[] = {
      {0, 1000, 5, 3, 2, 0, "0", "1000", "5", "face\\3.png", "source='50,0,75,12'"},
      {12345, 123456789, 0x1'0000'0007LL, 13, 0, 1, "1,2345", "1,2345,6789", "7", "face\\default.png",
       "source='0,0,25,12'"},
      {52000, 0, -3, 0, 9, 0, "5,2000", "0", "-3", "face\\default.png", "source='225,0,250,12'"},
      {1, 1, 0xFFFF'FFFFLL, 27, 1, 0, "1", "1", "-1", "face\\1.png", "source='25,0,50,12'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wallet);
    m_user.userId = 1001;
    m_user.gameId = 800001;
    m_user.experience = 1200;
    SetFixedText(m_user.nickname, u"张三");
    m_user.score = c.score;
    m_user.panelScore = c.panelScore;
    m_user.displayScore = c.displayScore;
    m_user.faceId = c.faceId;
    m_user.memberOrder = c.memberOrder;
    m_user.machineBound = c.machineBound;
    // OnShowHall both fills the panel and shows the frame. Each case calls it again on the same
    // frame, so a second showing must repaint every value.
    m_frame.OnShowHall();
    EXPECT_TRUE(m_frame.IsWindowVisible());
    EXPECT_EQ(TextOf(m_frame, "LBL_NICKNAME"), "张三");
    EXPECT_EQ(TextOf(m_frame, "LBL_USERID"), "800001");
    EXPECT_EQ(TextOf(m_frame, "LBL_QIANBAO"), c.wallet);
    EXPECT_EQ(m_frame.FindControl<CControlUI>("LBL_QIANBAO")->GetTag(),
              static_cast<std::uintptr_t>(static_cast<std::uint32_t>(c.score)));
    EXPECT_EQ(TextOf(m_frame, "LBL_JINBI"), c.gold);
    EXPECT_EQ(TextOf(m_frame, "LBL_JIANGQUAN"), c.vouchers);
    auto* face = m_frame.FindControl<CButtonUI>("BTN_USERFACE");
    EXPECT_NE(face->GetImage(ImageSlot::Normal).find(std::string("file='") + c.face + "'"), std::string::npos)
        << face->GetImage(ImageSlot::Normal);
    EXPECT_EQ(face->GetTag(), c.faceId % 13u);
    const std::string badge = m_frame.FindControl<CControlUI>("BTN_LEAVEL_SHOW")->GetBkImage();
    EXPECT_NE(badge.find("Signin\\vip.png"), std::string::npos);
    EXPECT_NE(badge.find(c.badge), std::string::npos) << badge;
    EXPECT_EQ(Visible("BTN_BD"), c.machineBound == 0);
    EXPECT_EQ(Visible("BTN_JB"), c.machineBound != 0);
    // Experience 1200 is level 4 at 70%, per the level table above, and the bar shows that
    // percent.
    EXPECT_EQ(m_frame.FindControl<CProgressUI>("UP_PROGRESS")->GetValue(), 70);
  }
  // The notices: welcome with the product name twice and the service number, then the box ends.
  const std::string notices = m_frame.FindControl<CRichEditUI>("REDIT_SYSTEMMSG")->GetText();
  EXPECT_EQ(notices,
            "【系统公告】尊敬的 "
            "张三，欢迎您来到Zenvo游戏中心，我们将竭诚为您提供最优的服务，打造公平，公正的娱乐平台！"
            "Zenvo游戏中心祝您游戏愉快!"
            "\n【系统公告】请您保管好自己的账号和密码，避免不法分子盗取您的财产，客服人员不会以"
            "任何形式向您索取密码，请您认准官方客服QQ：400-000-0000");
}

// The panel writes its three amounts one way, grouped by four digits, and an account without a
// game id as "—".
TEST_F(PlazaFrameTest, ThePanelGroupsEveryAmountAndShowsNoGameIdAsADash) {
  struct Case {
    std::uint32_t gameId;
    std::int64_t amount;
    const char* id;
    const char* grouped;
  };
  const Case cases[] = {
      {800001, 52000, "800001", "5,2000"}, {0, 1234567, "—", "123,4567"}, {7, 999, "7", "999"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grouped);
    m_user.gameId = c.gameId;
    m_user.score = m_user.panelScore = m_user.displayScore = c.amount;
    m_frame.OnShowHall();
    EXPECT_EQ(TextOf(m_frame, "LBL_USERID"), c.id);
    // All three amount labels take the same grouping, whichever score field they come from.
    for (const char* amount : {"LBL_JINBI", "LBL_QIANBAO", "LBL_JIANGQUAN"}) {
      EXPECT_EQ(TextOf(m_frame, amount), c.grouped) << amount;
    }
  }
}

TEST_F(PlazaFrameTest, TheShortPanelRefreshesAmountsButNotTheGameId) {
  m_user.gameId = 800001;
  m_user.faceId = 4;
  m_user.score = 10;
  m_frame.OnShowHall();
  // The game id changes after the first showing, but the short refreshes must keep the old 800001
  // on the panel.
  m_user.gameId = 1;
  m_user.score = 20000;
  // 13 mod 13 is 0, which shows the default face. The check below sees that the face picture is
  // refreshed too.
  m_user.faceId = 13;  // now without a picture of its own
  m_user.machineBound = 1;
  struct Trigger {
    const char* name;
    std::function<void()> run;
  };
  // Three routes lead to the same short refresh: the direct call, the platform event that user
  // data changed, and a user-info reply with no payload.
  const Trigger triggers[] = {
      {"RefreshUserPanel", [&] { m_frame.RefreshUserPanel(); }},
      {"user data changed", [&] { m_frame.SendMessage(kWmPlatformEvent, kEventUserInfoChanged); }},
      {"user-info reply", [&] { m_frame.OnUserInfoReply(nullptr, 0); }},
  };
  for (const auto& trigger : triggers) {
    SCOPED_TRACE(trigger.name);
    // The score rises before each trigger, so a label the trigger did not redraw would still show
    // the previous value and fail.
    m_user.score += 1;
    trigger.run();
    EXPECT_EQ(TextOf(m_frame, "LBL_QIANBAO"), platform::Utf16ToUtf8(GroupDigits(m_user.score)));
    EXPECT_EQ(TextOf(m_frame, "LBL_USERID"), "800001");
    EXPECT_TRUE(Visible("BTN_JB"));
    EXPECT_NE(
        m_frame.FindControl<CButtonUI>("BTN_USERFACE")->GetImage(ImageSlot::Normal).find("face\\default.png"),
        std::string::npos);
  }
}

TEST_F(PlazaFrameTest, WebLinksCarryTheTokenTheShopCodeAndNoPassword) {
  m_user.userId = 1001;
  m_user.gameId = 800001;
  // The password digest is set so the expected addresses can show it never appears in any link.
  SetFixedText(m_user.passwordDigest, u"0123456789ABCDEF0123456789ABCDEF");
  const std::string web = "http://127.0.0.1:6580/web/";
  struct Case {
    const char* button;
    std::string address;
  };
  const Case cases[] = {
      {"BTN_PAY", web + "pay.html?pbkey=PBKEY-7"},
      {"BTN_KHZX", web + "service.html?pbkey=PBKEY-7"},
      // MD5 of "1001+800001+7302418".
      {"BTN_SHANGCHENG", web + "shop.html?userid=1001&code=AF8D8CE6E7C0B1789A06EE5CF024FFD4&pbkey=PBKEY-7"},
      {"BTN_YXGW", deployment::kWebSiteAddress},
  };
  for (const auto& c : cases) {
    m_opened.clear();
    Click(c.button);
    EXPECT_EQ(m_opened, (std::vector<std::string>{c.address})) << c.button;
  }
  for (const char* page : {"wish", "award", "active"}) {
    // User pages carry the game id as UserID, not the user id.
    EXPECT_EQ(windows::CPlazaWebLinks::UserPageAddress(page),
              web + page + ".html?UserID=800001&pbkey=PBKEY-7");
  }
  // A page name the links don't know yields an empty address.
  EXPECT_EQ(windows::CPlazaWebLinks::PageAddress("nosuchpage"), "");
}

// Without a browser the player is told so, with the page's address (not its token); a page
// that is not configured opens nothing and says nothing.
TEST_F(PlazaFrameTest, ALinkWithoutABrowserSaysSo) {
  // This opener reports failure, as when no browser can be started.
  m_frame.GetWebLinks().SetOpener([this](const std::string& address) {
    m_opened.push_back(address);
    return false;
  });
  Click("BTN_PAY");
  EXPECT_EQ(m_opened, (std::vector<std::string>{"http://127.0.0.1:6580/web/pay.html?pbkey=PBKEY-7"}));
  // The message gives the page's address without its query string, so the token is not shown to
  // the player.
  EXPECT_EQ(m_dialogs.calls,
            (std::vector<std::string>{
                "message 无法启动浏览器，请在浏览器中打开：http://127.0.0.1:6580/web/pay.html"}));
  m_dialogs.calls.clear();
  m_opened.clear();
  m_frame.GetWebLinks().SetOpener([this](const std::string& address) {
    m_opened.push_back(address);
    return true;
  });
  // With an opener that succeeds, the link opens once and no dialog is raised.
  Click("BTN_KHZX");
  EXPECT_EQ(m_opened.size(), 1u);
  EXPECT_TRUE(m_dialogs.calls.empty());
}

TEST_F(PlazaFrameTest, CopyPutsNicknameAndGameIdOnTheClipboard) {
  SetFixedText(m_user.nickname, u"张三");
  m_user.gameId = 800001;
  m_frame.OnShowHall();
  Click("BTN_FUZHI");
  // The clipboard holds the nickname in brackets, a space, then the game id.
  EXPECT_EQ(CDuiPlazaFrame::GetClipboardText(), "[张三] 800001");
}

TEST_F(PlazaFrameTest, TheBackgroundAdvancesThroughTheSkinNumbersAndIsStored) {
  // The stored skin is kept per user: LastUserID names the subkey, and that subkey's SkinID picks
  // the background.
  CKQRegKey userInfo;
  ASSERT_TRUE(userInfo.OpenItem(u"UserInfo", true));
  ASSERT_TRUE(userInfo.WriteDWORD(u"LastUserID", 1001));
  CKQRegKey user = userInfo.CreateSubKey(u"1001");
  ASSERT_TRUE(user.WriteDWORD(u"SkinID", 3));
  // A second frame is created here because m_frame was built in SetUp, before the skin number was
  // stored. The stored number is seen at creation.
  CDuiPlazaFrame frame;
  frame.SetDialogs(&m_dialogs);
  ASSERT_TRUE(frame.CreateFrame());
  auto* back = frame.FindControl<CControlUI>("VLAY_BACK");
  EXPECT_EQ(back->GetBkImage(), "file='3\\bkg.jpg' corner='1010,710,1,1'");
  // 4 exists; 5 does not, so 0 follows.
  for (std::uint32_t expected : {4u, 0u, 1u}) {
    // Each press moves to the next skin folder and writes the new number back under the same user.
    // The read uses 99 as the default, so a missing value would fail the check.
    ASSERT_TRUE(frame.FindControl<CButtonUI>("BTN_CHANGESKIN")->Activate());
    EXPECT_EQ(back->GetBkImage(), "file='" + std::to_string(expected) + "\\bkg.jpg' corner='1010,710,1,1'");
    EXPECT_EQ(userInfo.OpenSubKey(u"1001").ReadDWORD(u"SkinID", 99), expected);
  }
  // Both values are removed, so later tests find no stored skin and start from background 0.
  userInfo.DeleteKey(u"1001");
  userInfo.DeleteValue(u"LastUserID");
}

TEST_F(PlazaFrameTest, SignedInForTheDayChangesTheSignInButton) {
  auto* signin = m_frame.FindControl<CButtonUI>("BTN_Signin");
  // Before the event, the normal image comes from btn-0.
  EXPECT_NE(signin->GetImage(ImageSlot::Normal).find("activity/btn-0.png"), std::string::npos);
  // The platform event with value 1 marks the day as signed in. The button switches to btn-1, cut
  // into three 54-pixel slices for normal, hot and pushed.
  m_events.SendPlatformEvent(kEventSignedInToday, 1);
  EXPECT_EQ(signin->GetImage(ImageSlot::Normal),
            "file='activity\\btn-1.png' dest='0,5,54,76' source='0,0,54,71'");
  EXPECT_EQ(signin->GetImage(ImageSlot::Hot),
            "file='activity\\btn-1.png' dest='0,5,54,76' source='54,0,108,71'");
  EXPECT_EQ(signin->GetImage(ImageSlot::Pushed),
            "file='activity\\btn-1.png' dest='0,5,54,76' source='108,0,162,71'");
}

// Maximise, restore and resize, by the caption buttons, a double click on the caption and the
// window's border: every control stays inside the window, the left column follows the width
// and the skin button keeps to the caption buttons' column.
TEST_F(PlazaFrameTest, MaximiseRestoreAndResizeKeepEveryControlInsideTheWindow) {
  FeedSmallCatalogue();
  m_frame.ShowWindow(true);
  ASSERT_TRUE(WaitForClientSize(m_frame, 1024, 728));
  const auto doubleClickCaption = [&] {
    // The point (340, 60) lies on the caption, so the double click toggles between maximised and
    // restored.
    QTest::mouseDClick(m_frame.GetHostWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(340, 60));
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    int width, height;
    bool maximized;
  };
  // A restore returns to the last restored size, so maximising after the drag to 1300 by 820
  // restores to 1300 by 820, not 1024 by 728.
  const Step steps[] = {
      {"shown", [] {}, 1024, 728, false},
      {"maximised by its button", [&] { Click("BT_MAX"); }, kTestScreenWidth, kTestScreenHeight, true},
      {"restored by its button", [&] { Click("BT_RESTORE"); }, 1024, 728, false},
      {"maximised by a double click", doubleClickCaption, kTestScreenWidth, kTestScreenHeight, true},
      {"restored by a double click", doubleClickCaption, 1024, 728, false},
      {"dragged larger by its border", [&] { m_frame.ResizeClient(1300, 820); }, 1300, 820, false},
      {"maximised from there", [&] { Click("BT_MAX"); }, kTestScreenWidth, kTestScreenHeight, true},
      {"restored to the dragged size", [&] { Click("BT_RESTORE"); }, 1300, 820, false},
      {"dragged back to the smallest size", [&] { m_frame.ResizeClient(1024, 728); }, 1024, 728, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    ASSERT_TRUE(WaitForClientSize(m_frame, step.width, step.height)) << m_frame.GetClientRect().Width();
    EXPECT_EQ(m_frame.IsMaximized(), step.maximized);
    EXPECT_EQ(ControlsOutside(m_frame), std::vector<std::string>{});
    EXPECT_EQ(Visible("BT_MAX"), !step.maximized);
    EXPECT_EQ(Visible("BT_RESTORE"), step.maximized);
    // The left column scales with the width by integer division. At 1300 wide that is
    // 1300×230/1024 = 291, and at 1024 it is 230.
    EXPECT_EQ(m_frame.FindControl<CControlUI>("VLAY_RIGHT")->GetWidth(), step.width * 230 / 1024);
    const Rect skin = m_frame.FindControl<CControlUI>("BTN_CHANGESKIN")->GetPos();
    // The skin button is 31 pixels wide and sits a fixed distance from the right edge, so it moves
    // with the width but keeps its size.
    EXPECT_EQ(skin.left, step.width - 140);
    EXPECT_EQ(skin.right, step.width - 109);
    EXPECT_EQ(skin.bottom, 24);
    // The skin button lies on none of the tool or caption buttons.
    for (const char* other : {"BTN_YXGW", "BTN_Signin", "BT_MIN", "BT_MAX", "BT_RESTORE", "BT_CLOSE"}) {
      const CControlUI* control = m_frame.FindControl<CControlUI>(other);
      if (!control->IsVisible()) continue;
      const Rect pos = control->GetPos();
      // Two rectangles are apart when one lies wholly to one side of the other. Hidden buttons are
      // skipped because their positions are not shown.
      EXPECT_TRUE(pos.right <= skin.left || pos.left >= skin.right || pos.bottom <= skin.top ||
                  pos.top >= skin.bottom)
          << other;
    }
  }
  Click("BT_MIN");
  // Minimising goes through the window system, so the test pumps messages until the state changes.
  EXPECT_TRUE(platform::PumpUntil([&] { return m_frame.IsMinimized(); }, 2000));
}

TEST_F(PlazaFrameTest, TheQuitDialogDecidesWhetherTheHallEnds) {
  // The proxy window stands for the hall controller. Quitting must destroy it, while staying must
  // leave it alive.
  CPlatformProxy proxy;
  ASSERT_TRUE(proxy.CreateProxyWindow());
  const platform::WindowHandle hall = proxy.GetWindow();
  struct Case {
    const char* how;
    std::function<void()> close;
  };
  const Case ways[] = {
      {"BT_CLOSE", [&] { Click("BT_CLOSE"); }},
      {"window close", [&] { m_frame.SendMessage(platform::kWmClose); }},
      {"system command", [&] { m_frame.SendMessage(windows::kWmSysCommand, windows::kScClose); }}};
  // Staying keeps everything.
  m_dialogs.quitAnswer = -1;
  for (const auto& way : ways) {
    m_dialogs.calls.clear();
    way.close();
    EXPECT_EQ(m_dialogs.calls, (std::vector<std::string>{"quit"})) << way.how;
    EXPECT_TRUE(m_frame.IsWindow()) << way.how;
    EXPECT_TRUE(platform::IsWindow(hall)) << way.how;
  }
  // Quitting ends the hall through the controller.
  m_dialogs.quitAnswer = 0;
  Click("BT_CLOSE");
  EXPECT_FALSE(platform::IsWindow(hall));
  EXPECT_TRUE(IsTransportClosing());
}

TEST_F(PlazaFrameTest, DialogOperationsGoThroughTheCommonDialogs) {
  m_dialogs.confirmAnswer = 0;
  EXPECT_EQ(m_frame.ConfirmBox(u"确实要强退吗？"), 0);
  m_dialogs.confirmAnswer = 1;
  EXPECT_EQ(m_frame.ConfirmWithParent(m_frame.Handle(), u"切换帐号？"), 1);
  m_frame.MessageBoxOp(u"游戏未安装或文件错误，无法进入游戏！", 0);
  m_frame.MessageWithParent(m_frame.Handle(), u"房间消息", 1);
  m_frame.HideLoading();
  // A refused room logon: the text after the 4-byte code.
  std::vector<std::uint8_t> failure(4 + 2 * 6, 0);
  const std::u16string text = u"房间已满";
  std::memcpy(failure.data() + 4, text.data(), text.size() * 2);
  m_frame.OnRoomRequestFailure(nullptr, failure.data(), static_cast<std::uint16_t>(failure.size()));
  // A payload holding only the code hides the loading view but raises no message, as the recorded
  // calls show.
  std::uint8_t codeOnly[4] = {1, 0, 0, 0};
  m_frame.OnRoomRequestFailure(nullptr, codeOnly, sizeof codeOnly);
  // The safe box cannot be opened from inside a room.
  Click("BTN_BXG");
  m_frame.FindControl<CTabLayoutUI>("TAB_SELECTGAME")->SelectItem(1);
  Click("BTN_BXG");
  m_frame.LeaveRoomView();
  EXPECT_EQ(SelectedPage("TAB_SELECTGAME"), 0);
  // Every operation records through the common dialogs in call order. The payload with text gives
  // hide-loading and then its message, and the code-only payload gives hide-loading alone.
  EXPECT_EQ(m_dialogs.calls,
            (std::vector<std::string>{"confirm 确实要强退吗？", "confirm 切换帐号？",
                                      "message 游戏未安装或文件错误，无法进入游戏！", "modal 房间消息",
                                      "hide-loading", "hide-loading", "message 房间已满", "hide-loading",
                                      "message 游戏房间内无法对保险柜进行操作，请先退出房间！"}));
}

TEST_F(PlazaFrameTest, ShowMainWindowShowsTheFrameOnlyWhenSignedIn) {
  LoginWindowStandIn login;
  m_frame.SetLoginWindow(&login);
  // Not signed in: the login window is shown with the same argument and the frame stays hidden.
  m_frame.ShowMainWindow(1);
  EXPECT_EQ(login.shown, 1);
  EXPECT_FALSE(m_frame.IsWindowVisible());
  login.signedIn = true;
  login.shown = -1;
  // Once signed in, the frame is shown and the login window is left alone, so its shown value
  // keeps the −1 set above.
  m_frame.ShowMainWindow(1);
  EXPECT_TRUE(m_frame.IsWindowVisible());
  m_frame.ShowMainWindow(0);
  EXPECT_FALSE(m_frame.IsWindowVisible());
  EXPECT_EQ(login.shown, -1);
}

TEST_F(PlazaFrameTest, OpenDownloadOpensTheDownloadWindowOverTheFrame) {
  using windows::CDownLoadWnd;
  ASSERT_EQ(CDownLoadWnd::Find(), nullptr);
  FeedSmallCatalogue();
  // The download window is opened from the plaza sink and owned by the frame, as the owner check
  // shows.
  m_frame.GetPlazaSink()->OpenDownload(u"landlord", u"landlord.exe", 201, 40);
  CDownLoadWnd* window = CDownLoadWnd::Find();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetOwner(), m_frame.Handle());
  window->Close(0);
  // After Close, messages are pumped until Find returns null, so the check does not depend on the
  // window going away at once.
  EXPECT_TRUE(platform::PumpUntil([] { return CDownLoadWnd::Find() == nullptr; }, 5000));
}

TEST_F(PlazaFrameTest, LevelProgressIsReportedAndShown) {
  m_user.experience = 35;
  tagLevelProgress record;
  // The method fills the record passed in and returns the same pointer. For 35 experience that is
  // level 1, with 25 to go, at 50%.
  EXPECT_EQ(m_frame.UpdateLevelProgress(&record), &record);
  EXPECT_EQ(record.levelIndex, 1);
  EXPECT_EQ(record.toNextLevel, 25u);
  EXPECT_EQ(record.progress, 50);
  EXPECT_EQ(m_frame.FindControl<CProgressUI>("UP_PROGRESS")->GetValue(), 50);
  m_frame.ShowLockRoomButton(true);
  // With the lock-room button shown the title row is 217 wide. Hidden, it is 145 wide and the
  // button is invisible.
  EXPECT_EQ(m_frame.FindControl<CControlUI>("TitleHorizontalLayout")->GetFixedWidth(), 217);
  m_frame.ShowLockRoomButton(false);
  EXPECT_EQ(m_frame.FindControl<CControlUI>("TitleHorizontalLayout")->GetFixedWidth(), 145);
  EXPECT_FALSE(m_frame.FindControl<CControlUI>("BTN_LOCKROOM")->IsVisible());
}

}  // namespace
