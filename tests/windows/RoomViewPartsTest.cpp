// The pieces of the room view on their own: where a room's table skin comes from (and that a
// process name never leads out of the program folder), the hall's table skins keeping their child
// order, the faces on chairs, the user list's texts and colours, the chat line, the badge and the
// placement of the user menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "room/ClientUserItem.h"
#include "tests/support/TestEnvironment.h"
#include "tests/windows/PlazaFrameTestSupport.h"
#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/Manager.h"
#include "toolkit/SkinBuilder.h"
#include "windows/plaza/RoomChat.h"
#include "windows/plaza/RoomTableTiles.h"
#include "windows/plaza/RoomUserList.h"
#include "windows/plaza/RoomUserMenu.h"

using namespace zenvo;
using namespace zenvo::windows;
namespace fs = std::filesystem;

namespace {

// Checks the base name taken from a process name. It is the text before the first dot, so
// "Game.v2.exe" gives "Game". It is empty when the name holds a slash, backslash, drive colon or
// wildcard, has nothing before the dot, is empty, or is 40 characters long.
TEST(RoomViewPartsTest, TheBaseNameOfSkinPathsIsAPlainFileName) {
  struct Case {
    std::u16string process;
    std::string base;
  };
  const std::vector<Case> cases = {
      {u"ZenvoChess.exe", "ZenvoChess"},
      {u"ZenvoLandlord", "ZenvoLandlord"},
      {u"Game.v2.exe", "Game"},
      {u"../../etc/passwd", ""},
      {u"..\\..\\Windows\\x.exe", ""},
      {u"games/chess.exe", ""},
      {u"C:chess.exe", ""},
      {u".exe", ""},
      {u"", ""},
      {u"a*b.exe", ""},
      {std::u16string(40, u'a'), ""},
  };
  for (const Case& c : cases) {
    // The process name is printed as UTF-8 so a failing expectation shows which case broke.
    EXPECT_EQ(TableSkinBaseName(c.process), c.base) << platform::Utf16ToUtf8(c.process);
  }
}

// A program folder of its own with the hall's skin folder and the folders of two games.
class TableSkinFolders : public ::testing::Test {
 protected:
  // Builds a fresh program folder. It holds the hall's four-chair and hundred skins under
  // skin/table, a ZenvoCards game folder with both skins, and an outside folder that is only
  // reachable through the ZenvoLinked link.
  void SetUp() override {
    const std::string root = test::FreshDirectory("table-skins");
    for (const char* file :
         {"program/skin/table/4/Table_4.xml", "program/skin/table/hundred/HunderdNN.xml",
          "program/ZenvoCards/Table_4.xml", "program/ZenvoCards/HunderdNN.xml", "outside/Table_4.xml"}) {
      fs::create_directories(fs::path(root + "/" + file).parent_path());
      test::PutFile(root + "/" + file, "<Container />");
    }
    // A game folder that is a link out of the program folder.
    fs::create_directory_symlink(root + "/outside", root + "/program/ZenvoLinked");
    // The resource root is a static setting of CManagerUI shared by every test, so it is saved
    // here and put back in TearDown.
    m_previousRoot = toolkit::CManagerUI::GetResourceRoot();
    toolkit::CManagerUI::SetResourceRoot(root + "/program");
    // Hall skin paths are relative to this skin folder, so a game's own skin is reached with a
    // leading "..\\".
    m_manager.SetSkinFolder(root + "/program/skin");
  }
  void TearDown() override { toolkit::CManagerUI::SetResourceRoot(m_previousRoot); }

  std::string m_previousRoot;
  toolkit::CManagerUI m_manager;
};

// Four chairs map to Table_4.xml and 300 chairs to HunderdNN.xml, while 5 or 0 chairs find no skin
// at all. A game with its own folder gets its own skin, and any other falls back to the hall's.
// "../outside.exe" has an empty base name, so it also falls back. ZenvoLinked points out of the
// program folder and is passed over even though Table_4.xml exists behind it.
TEST_F(TableSkinFolders, TheGamesOwnSkinComesFirstElseTheHallsDefault) {
  struct Case {
    std::u16string process;
    std::uint16_t chairs;
    std::optional<std::string> path;
    bool gameOwn;
  };
  const std::vector<Case> cases = {
      {u"ZenvoCards.exe", 4, "..\\ZenvoCards\\Table_4.xml", true},
      {u"ZenvoCards.exe", 300, "..\\ZenvoCards\\HunderdNN.xml", true},
      {u"ZenvoOther.exe", 4, "table\\4\\Table_4.xml", false},
      {u"ZenvoOther.exe", 300, "table\\hundred\\HunderdNN.xml", false},
      {u"../outside.exe", 4, "table\\4\\Table_4.xml", false},
      {u"ZenvoLinked.exe", 4, "table\\4\\Table_4.xml", false},
      {u"ZenvoCards.exe", 5, std::nullopt, false},
      {u"ZenvoCards.exe", 0, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.process) + " " + std::to_string(c.chairs));
    const std::optional<TableSkin> skin = FindTableSkin(m_manager, c.process, c.chairs);
    // ASSERT stops at the first case whose presence differs, so the dereferences below only run on
    // found skins.
    ASSERT_EQ(skin.has_value(), c.path.has_value());
    if (!skin) continue;
    EXPECT_EQ(skin->Path(), *c.path);
    EXPECT_EQ(skin->gameOwn, c.gameOwn);
  }
  // Both images sit in the skin's own folder under lower-case names, even though the skin file is
  // Table_4.xml.
  const TableSkin own = *FindTableSkin(m_manager, u"ZenvoCards.exe", 4);
  EXPECT_EQ(own.NormalImage(), "file='..\\ZenvoCards\\table_Normal.png'");
  EXPECT_EQ(own.PlayingImage(), "file='..\\ZenvoCards\\table_Playing.png'");
}

// The hall's table skins keep the child order the room view relies on.
TEST(RoomViewPartsTest, TheHallsTableSkinsKeepTheirChildOrder) {
  const std::string previousRoot = toolkit::CManagerUI::GetResourceRoot();
  // The hall's real skins are read from the source tree, with the same root save-and-restore as
  // the fixture.
  toolkit::CManagerUI::SetResourceRoot(test::SourceDirectory());
  toolkit::CManagerUI manager;
  manager.SetSkinFolder(test::SourceDirectory() + "/skin");
  for (std::uint16_t chairs : {2, 3, 4, 6}) {
    SCOPED_TRACE(chairs);
    const std::optional<TableSkin> skin = FindTableSkin(manager, u"NoSuchGame.exe", chairs);
    ASSERT_TRUE(skin.has_value());
    std::string error;
    toolkit::CSkinBuilder::Options options;
    options.error = &error;
    std::unique_ptr<toolkit::CControlUI> built(
        toolkit::CSkinBuilder::Build(skin->Path(), &manager, nullptr, &options));
    auto* tile = dynamic_cast<toolkit::CContainerUI*>(built.get());
    ASSERT_NE(tile, nullptr) << error;
    EXPECT_EQ(tile->GetFixedWidth(), kTableTileWidth);
    EXPECT_EQ(tile->GetFixedHeight(), kTableTileHeight);
    // A tile with n chairs has 2n + 1 children, or 2n + 2 when n is 2. Four chairs gives 9
    // children and two chairs gives 6.
    ASSERT_EQ(tile->GetCount(), 2 * chairs + (chairs == 2 ? 2 : 1));
    for (int i = 0; i < tile->GetCount(); ++i) {
      toolkit::CControlUI* child = tile->GetItemAt(i);
      // The first n children are the chair buttons, and every child after them is an unnamed
      // non-button.
      const bool chair = i < chairs;
      EXPECT_EQ(child->GetName(), chair ? kChairButtonName : "") << i;
      EXPECT_EQ(dynamic_cast<toolkit::CButtonUI*>(child) != nullptr, chair) << i;
      if (chair) {
        // A chair's tag is its index, so the fourth child carries tag 3.
        EXPECT_EQ(child->GetTag(), static_cast<std::uintptr_t>(i));
      }
      // Chairs and labels stay inside the tile.
      const toolkit::Rect pos = child->GetFloatPos();
      EXPECT_TRUE(pos.left >= 0 && pos.top >= 0 && pos.right <= kTableTileWidth &&
                  pos.bottom <= kTableTileHeight)
          << i;
    }
    // The images that NormalImage and PlayingImage name must exist beside each hall skin.
    EXPECT_TRUE(
        fs::exists(test::SourceDirectory() + "/skin/table/" + std::to_string(chairs) + "/table_Normal.png"));
    EXPECT_TRUE(
        fs::exists(test::SourceDirectory() + "/skin/table/" + std::to_string(chairs) + "/table_Playing.png"));
  }
  toolkit::CManagerUI::SetResourceRoot(previousRoot);
}

// Faces 4 and 12 get their own picture, 0 and 13 get the default, and 14 gets 1.png. The dest
// rectangle is the same for all of them.
TEST(RoomViewPartsTest, FacesOnChairs) {
  const std::vector<std::pair<std::uint16_t, std::string>> cases = {
      {0, "file='face\\default.png' dest='2,2,60,58'"}, {4, "file='face\\4.png' dest='2,2,60,58'"},
      {12, "file='face\\12.png' dest='2,2,60,58'"},     {13, "file='face\\default.png' dest='2,2,60,58'"},
      {14, "file='face\\1.png' dest='2,2,60,58'"},
  };
  for (const auto& [face, image] : cases) EXPECT_EQ(SeatFaceImage(face), image) << face;
}

// Member order 0 is black, 1 to 3 blue, 4 and 5 red, and 6 and above, as 9 shows, magenta.
TEST(RoomViewPartsTest, TheUserListsColoursFollowTheMemberOrder) {
  const std::vector<std::pair<std::uint8_t, std::string>> cases = {
      {0, "#000000"}, {1, "#033EF4"}, {3, "#033EF4"}, {4, "#FF383B"},
      {5, "#FF383B"}, {6, "#E900F0"}, {9, "#E900F0"}};
  // The unary plus prints the uint8_t as a number, not a character.
  for (const auto& [order, colour] : cases) EXPECT_EQ(MemberOrderColour(order), colour) << +order;

  // A nickname is shown as text: its brackets open no tag.
  UserRecord record{};
  record.dwUserID = 7;
  record.cbMemberOrder = 1;
  record.wTableID = kInvalidTable;
  record.lScore = -25;
  SetFixedText(record.szNickName, u"<b>小{c}</b>");
  CClientUserItem user;
  user.SetUserRecord(record);
  // Column 0 is the badge image and column 2 the nickname. In the nickname, angle brackets and
  // braces become their fullwidth forms, so it is shown as text. Columns 3 to 5 show the score and
  // zeros in the order's colour, and column 7 is empty.
  EXPECT_EQ(UserListText(user, nullptr, 0), "<i vip.png 9 1>");
  EXPECT_EQ(UserListText(user, nullptr, 2), "<c #033EF4>＜b＞小｛c｝＜/b＞</c>");
  EXPECT_EQ(UserListText(user, nullptr, 3), "<c #033EF4>-25</c>");
  EXPECT_EQ(UserListText(user, nullptr, 4), "<c #033EF4>0</c>");
  EXPECT_EQ(UserListText(user, nullptr, 5), "<c #033EF4>0</c>");
  EXPECT_EQ(UserListText(user, nullptr, 7), "");
}

// A line is a space, the sender, ": " and the input. Empty input and two spaces still make a line,
// but a lone space makes none.
TEST(RoomViewPartsTest, TheChatLineOfTheInput) {
  struct Case {
    const char* input;
    std::optional<std::u16string> line;
  };
  const std::vector<Case> cases = {{"你好", u" 张三: 你好"},
                                   {"", u" 张三: "},
                                   {" ", std::nullopt},
                                   {"  ", u" 张三:   "},
                                   {" x", u" 张三:  x"}};
  // The sender and input are given as UTF-8 while the line is compared as UTF-16.
  for (const Case& c : cases) EXPECT_EQ(ComposeChatLine("张三", c.input), c.line) << "[" << c.input << "]";
}

TEST(RoomViewPartsTest, TheUserCardAndWhereTheMenuGoes) {
  // The badge picks a 25 by 12 cell from vip.png at x = order * 25, so order 5 takes 125 to 150.
  EXPECT_EQ(MemberBadgeImage(0), "file='vip.png' source='0,0,25,12'");
  EXPECT_EQ(MemberBadgeImage(5), "file='vip.png' source='125,0,150,12'");
  const toolkit::Rect bounds{0, 0, 1000, 700};
  struct Case {
    toolkit::Rect box, placed;
  };
  // The box is shifted without resizing. Bottom 806 against 700 moves it up by 106 to 494..700,
  // and right 1140 against 1000 moves it left by 140 to 760. A box 850 tall, taller than the 700
  // bounds, is set to top 0 and overhangs the bottom.
  const std::vector<Case> cases = {
      {{100, 100, 340, 306}, {100, 100, 340, 306}},    // fits
      {{100, 600, 340, 806}, {100, 494, 340, 700}},    // moved up
      {{900, 100, 1140, 306}, {760, 100, 1000, 306}},  // moved left
      {{900, 650, 1140, 856}, {760, 494, 1000, 700}},  // both
      {{100, 50, 340, 900}, {100, 0, 340, 850}},       // taller than the bounds: to the top
  };
  for (const Case& c : cases) {
    const toolkit::Rect placed = KeepInside(c.box, bounds);
    // Rect is compared field by field, and the message prints the placed rectangle.
    EXPECT_TRUE(placed.left == c.placed.left && placed.top == c.placed.top &&
                placed.right == c.placed.right && placed.bottom == c.placed.bottom)
        << placed.left << "," << placed.top << "," << placed.right << "," << placed.bottom;
  }
}

}  // namespace
