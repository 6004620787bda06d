// The room view of the hall frame against a scripted game server on loopback: entering through
// the room tree, the tables and the user list (order and colours), sitting (the face at once, a
// refusal with the server's text), chat and messages with their colours, system messages that
// close the room, leaving with its question, quick join, the lock-icon room and the table
// password, the user menu, the way it follows the window's size, and the pictures of a busy
// room and a hundred-player room (docs/screenshots when ZENVO_SCREENSHOT_DIR names that folder).
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "shell/GlobalUserInfo.h"
#include "tests/windows/RoomViewTestSupport.h"
#include "tests/windows/WindowChecks.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "windows/plaza/RoomControls.h"
#include "windows/plaza/RoomUserMenu.h"
#include "windows/plaza/TablePasswordDlg.h"

using namespace zenvo;
using namespace zenvo::test;
using namespace zenvo::toolkit;
using namespace zenvo::windows;

namespace {

std::string ScreenshotPath(const std::string& name) {
  const char* folder = std::getenv("ZENVO_SCREENSHOT_DIR");
  return std::string(folder != nullptr ? folder : ScratchDirectory().c_str()) + "/" + name;
}

class PlazaRoomViewTest : public RoomViewTest {
 protected:
  // The signed-in user's panel and the game types, as after a sign-in (for the pictures).
  void DressTheHall() {
    CGlobalUserInfo& me = *m_stage.user;
    SetFixedText(me.nickname, u"张三");
    me.gameId = 800001;
    me.faceId = 3;
    me.memberOrder = 2;
    me.experience = 1200;
    me.score = 52000;
    me.panelScore = 52000;
    me.displayScore = 52000;
    m_frame.OnShowHall();
    CServerListData& catalogue = m_stage.proxy->GetServerListData();
    for (std::uint16_t type : {1, 2}) m_frame.OnCatalogItemInserted(catalogue.FindGameType(type));
  }
};

// Four users beside the signed-in one, who arrive in this order.
RoomScript CardRoom() {
  RoomScript script;
  script.tables = 3;
  script.chairs = 4;
  script.users = {Player(2001, u"甲", 0, 1, kUserStatusSit, 300, 0, 4),
                  Player(2002, u"乙", 1, 0, kUserStatusPlaying, 800, 5, 7),
                  Player(2003, u"丙", kInvalidTable, kInvalidChair, kUserStatusFree, 1200, 2, 13),
                  Player(2004, u"丁", 1, 2, kUserStatusPlaying, 20, 7, 9)};
  // Table 2 plays; table 3 is locked, which this room does not show.
  script.tableStates = {{0, 0}, {0, 1}, {1, 0}};
  return script;
}

TEST_F(PlazaRoomViewTest, EnteringShowsTheTablesAndTheUsersInOrderAndColour) {
  CServerItemProxy* room = Enter(CardRoom());
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(Calls("loading"),
            std::vector<std::string>{"loading 正在进入 [ 斗地主新手场 ] 游戏房间中，请稍后等待片刻..."});
  EXPECT_EQ(SelectedPage("TAB_SELECTGAME"), 1);
  EXPECT_FALSE(Visible("VLAY_NOTICES"));
  EXPECT_EQ(TextOf(m_frame, "LBL_PATH"), "斗地主 -> 斗地主新手场");
  EXPECT_FALSE(Visible("BTN_LOCKROOM"));

  // One tile per table from the hall's table of four chairs.
  auto* tiles = m_frame.FindControl<CContainerUI>("TILELAY_ROOMITEMS");
  ASSERT_EQ(tiles->GetCount(), 3);
  ASSERT_TRUE(Tables().GetSkin().has_value());
  EXPECT_EQ(Tables().GetSkin()->Path(), "table\\4\\Table_4.xml");
  for (std::uint16_t table = 0; table < 3; ++table) {
    CContainerUI* tile = Tables().Tile(table);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->GetName(), "table_" + std::to_string(table + 1));
    EXPECT_EQ(tile->GetTag(), table);
    EXPECT_EQ(tile->GetItemAt(8)->GetText(), "-" + std::to_string(table + 1) + "-");
    EXPECT_EQ(tile->GetBkImage(),
              table == 1 ? "file='table\\4\\table_Playing.png'" : "file='table\\4\\table_Normal.png'");
  }
  // The seated users' faces and names; face 13 draws the default face, the free user no chair.
  EXPECT_EQ(Face(0, 1), "file='face\\4.png' dest='2,2,60,58'");
  EXPECT_EQ(Name(0, 1), "甲");
  EXPECT_EQ(Face(1, 0), "file='face\\7.png' dest='2,2,60,58'");
  EXPECT_EQ(Name(1, 2), "丁");
  EXPECT_EQ(Face(0, 0), "");
  EXPECT_EQ(Name(2, 3), "");
  // The lock state of a table changes nothing in this room.
  EXPECT_EQ(Tables().LockIcon(2), nullptr);

  // The signed-in user first, then by member order, higher first.
  EXPECT_EQ(m_frame.GetRoomView().GetUserList().UserIds(),
            (std::vector<std::uint32_t>{1001, 2004, 2002, 2003, 2001}));
  struct Row {
    int index;
    std::vector<std::string> texts;
  };
  const std::vector<Row> rows = {
      {0,
       {"", "<i face_2.png 12 6>", "<c #000000>张三</c>", "<c #000000>5000</c>", "<c #000000>0</c>",
        "<c #000000>1</c>", "<c #000000>高手</c>"}},
      {1,
       {"<i vip.png 9 7>", "<i face_2.png 12 6>", "<c #E900F0>丁</c>", "<c #E900F0>20</c>",
        "<c #E900F0>2</c>", "<c #E900F0>0</c>", "<c #E900F0>新手</c>"}},
      {2,
       {"<i vip.png 9 5>", "<i face_2.png 12 6>", "<c #FF383B>乙</c>", "<c #FF383B>800</c>",
        "<c #FF383B>2</c>", "<c #FF383B>0</c>", "<c #FF383B>新手</c>"}},
      {3,
       {"<i vip.png 9 2>", "<i face_2.png 12 6>", "<c #033EF4>丙</c>", "<c #033EF4>1200</c>",
        "<c #033EF4>0</c>", "<c #033EF4>1</c>", "<c #033EF4>高手</c>"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    auto* element = dynamic_cast<CContainerUI*>(UserList()->GetItemAt(row.index));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetFixedHeight(), 24);
    for (int column = 0; column < 7; ++column) {
      // The frame is the list's text callback; each row shows what it answers.
      EXPECT_EQ(m_frame.GetItemText(element, row.index, column), row.texts[column]) << column;
      EXPECT_EQ(element->GetItemAt(column)->GetText(), row.texts[column]) << column;
    }
  }
  // A user who leaves the room goes from the list and from his chair.
  m_stage.Push(room_cmd::kMainUser, room_cmd::kSubUserStatus, UserStatus(2001, 0, 1, kUserStatusNone));
  EXPECT_EQ(m_frame.GetRoomView().GetUserList().UserIds(),
            (std::vector<std::uint32_t>{1001, 2004, 2002, 2003}));
  EXPECT_EQ(Face(0, 1), "");
  EXPECT_EQ(Name(0, 1), "");
}

TEST_F(PlazaRoomViewTest, SittingShowsTheFaceAtOnceAndARefusalShowsTheServersText) {
  ASSERT_NE(Enter(CardRoom()), nullptr);
  // A click on an empty chair: the user's face is there before the server answers.
  ASSERT_TRUE(Tables().ChairButton(0, 0)->Activate());
  EXPECT_EQ(Face(0, 0), "file='face\\default.png' dest='2,2,60,58'");
  EXPECT_EQ(Name(0, 0), "张三");
  ASSERT_TRUE(m_stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubSitDown));
  EXPECT_EQ(m_stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubSitDown)[0].payload[0], 0);
  // The server refuses: its text, and the chair is empty again.
  m_stage.Push(room_cmd::kMainUser, room_cmd::kSubRequestFailure,
               Failure(1, u"此位置已经有人了，请选择其他位置！"));
  EXPECT_EQ(Calls("message"), std::vector<std::string>{"message 此位置已经有人了，请选择其他位置！"});
  EXPECT_EQ(Face(0, 0), "");
  EXPECT_EQ(Name(0, 0), "");

  // A chair at a playing table is refused by the hall itself, with its text.
  ASSERT_TRUE(Tables().ChairButton(1, 1)->Activate());
  EXPECT_EQ(Calls("modal"), std::vector<std::string>{"modal 此游戏桌已经开始游戏了，暂时不能加入！"});
  EXPECT_EQ(Face(1, 1), "");

  // Sitting again; the server seats him and his row shows the table.
  ASSERT_TRUE(Tables().ChairButton(0, 2)->Activate());
  ASSERT_TRUE(m_stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubSitDown, 2));
  m_stage.Push(room_cmd::kMainUser, room_cmd::kSubUserStatus, UserStatus(kLocalUserId, 0, 2, kUserStatusSit));
  EXPECT_EQ(Name(0, 2), "张三");
  EXPECT_EQ(m_frame.GetItemText(UserList()->GetItemAt(0), 0, 4), "<c #000000>1</c>");
  EXPECT_EQ(UserList()->GetItemAt(0)->GetTag(), kLocalUserId);
  // Looking on at another table: his chair empties, the player there keeps his.
  m_stage.Push(room_cmd::kMainUser, room_cmd::kSubUserStatus,
               UserStatus(kLocalUserId, 1, 0, kUserStatusLookOn));
  EXPECT_EQ(Name(0, 2), "");
  EXPECT_EQ(Name(1, 0), "乙");
}

TEST_F(PlazaRoomViewTest, ChatLinesNoticesAndHornsAppearWithTheirColours) {
  m_stage.parameters->notifyUserInOut = true;
  ASSERT_NE(Enter(CardRoom()), nullptr);
  Messages()->Clear();
  m_stage.Push(room_cmd::kMainUser, room_cmd::kSubChat, ChatLine(2001, u" 甲: 大家好"));
  m_stage.Push(room_cmd::kMainUser, room_cmd::kSubUserEnter,
               Player(2005, u"新来的", kInvalidTable, kInvalidChair, kUserStatusFree, 0));
  m_stage.Push(room_cmd::kMainSystem, room_cmd::kSubSystemMessage, SystemMessage(1, u"比赛十分钟后开始"));
  HornRecord horn{};
  horn.dwHornKind = kHornKindSmall;
  SetPackedText<sizeof horn.szSenderName>(horn.szSenderName, u"管理员");
  SetPackedText<sizeof horn.szContent>(horn.szContent, u"欢迎光临");
  m_stage.Push(room_cmd::kMainUser, room_cmd::kSubHorn1, Bytes(horn));
  horn.dwHornKind = 0x0000FF;
  m_stage.Push(room_cmd::kMainUser, room_cmd::kSubHorn2, Bytes(horn));
  // A bulletin (type 0) as a stream room would bring it.
  const std::vector<std::uint8_t> bulletin = SystemMessage(0, u"祝您游戏愉快");
  m_frame.GetPlazaSink()->OnSystemMessage(m_frame.GetCurrentRoom(), bulletin.data(),
                                          static_cast<std::uint16_t>(bulletin.size()), false);

  const std::vector<ColouredText> expected = {
      {" 甲: 大家好", "#7D7D7D"},    {"[新来的]", "#0066CC"},         {" 进来了", "#7D7D7D"},
      {"【系统消息】", "#0000FF"},   {"比赛十分钟后开始", "#000000"}, {"[管理员]", "#0066CC"},
      {"发送小喇叭说：", "#7D7D7D"}, {"欢迎光临", "#120000"},         {"[管理员]", "#0066CC"},
      {"发送大喇叭说：", "#7D7D7D"}, {"欢迎光临", "#FF0000"},         {"【系统公告】", "#FF0000"},
      {"祝您游戏愉快", "#000000"}};
  EXPECT_EQ(ColouredPieces(*Messages()), expected);
  EXPECT_TRUE(Messages()->IsScrolledToEnd());
  // The newcomer is in the list too.
  EXPECT_NE(m_frame.GetRoomView().GetUserList().Row(2005), nullptr);
}

TEST_F(PlazaRoomViewTest, TheChatInputSendsWhatItHoldsWithTheNickname) {
  ASSERT_NE(Enter(CardRoom()), nullptr);
  auto* input = m_frame.FindControl<CEditUI>("TXT_CHATTOANYONE");
  struct Case {
    const char* input;
    bool byReturn;
    const char16_t* sent;  // null: nothing is sent
  };
  const std::vector<Case> cases = {
      {"你好", false, u" 张三: 你好"},
      {"晚上好", true, u" 张三: 晚上好"},
      {" ", false, nullptr},
      {"", true, u" 张三: "},
  };
  std::size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    input->SetText(c.input);
    if (c.byReturn) {
      input->SetFocus();
      QTest::keyClick(input->GetLineEdit(), Qt::Key_Return);
    } else {
      Click("BTN_SENDMESSAGETOANYBODY");
    }
    EXPECT_EQ(input->GetText(), c.sent != nullptr ? " " : c.input);
    EXPECT_EQ(m_frame.GetManager().GetFocus(), input);
    if (c.sent == nullptr) {
      platform::PumpUntil([] { return false; }, 100);
      EXPECT_EQ(m_stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubChat).size(), sent);
      continue;
    }
    ASSERT_TRUE(m_stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubChat, ++sent));
    const std::vector<std::uint8_t> body =
        m_stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubChat).back().payload;
    const std::u16string text(c.sent);
    ASSERT_EQ(body.size(), 10u + 2 * (text.size() + 1));
    std::uint16_t length = 0;
    std::uint32_t colour = 0;
    std::memcpy(&length, body.data(), 2);
    std::memcpy(&colour, body.data() + 2, 4);
    EXPECT_EQ(length, text.size() + 1);
    EXPECT_EQ(colour, 255u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(body.data() + 10), text.size()), text);
  }
}

// In a room, Tab reaches the chat line and then its send button, and nothing of the hidden game
// list; typed text goes into the chat line and Enter sends it.
TEST_F(PlazaRoomViewTest, TabReachesTheChatLineThenItsSendButtonAndEnterSends) {
  ASSERT_NE(Enter(CardRoom()), nullptr);
  m_frame.ShowWindow(true);
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.GetHostWidget()));
  std::vector<std::string> stops;
  for (const CControlUI* stop : m_frame.GetManager().GetTabStops()) stops.push_back(stop->GetName());
  const auto at = [&](const char* name) {
    return std::find(stops.begin(), stops.end(), name) - stops.begin();
  };
  ASSERT_LT(at("TXT_CHATTOANYONE"), static_cast<long>(stops.size()));
  EXPECT_EQ(at("BTN_SENDMESSAGETOANYBODY"), at("TXT_CHATTOANYONE") + 1);
  EXPECT_LT(at("BTN_KSJR"), at("TXT_CHATTOANYONE"));
  for (const char* hidden : {"BTN_BACK", "BTN_GAMEITEM", "BTN_LOCKROOM"}) {
    EXPECT_EQ(at(hidden), static_cast<long>(stops.size())) << hidden;
  }

  // From the stop before it: the chat line, then its button.
  m_frame.GetManager().GetTabStops()[at("TXT_CHATTOANYONE") - 1]->SetFocus();
  EXPECT_EQ(TabWalk(m_frame, 2), (std::vector<std::string>{"TXT_CHATTOANYONE", "BTN_SENDMESSAGETOANYBODY"}));
  EXPECT_EQ(TabWalk(m_frame, 1, true), (std::vector<std::string>{"TXT_CHATTOANYONE"}));
  QTest::keyClicks(KeyTarget(m_frame), "hello");
  QTest::keyClick(KeyTarget(m_frame), Qt::Key_Return);
  ASSERT_TRUE(m_stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubChat, 1));
  const std::vector<std::uint8_t> body =
      m_stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubChat).back().payload;
  const std::u16string text = u" 张三: hello";
  ASSERT_GE(body.size(), 10u + 2 * text.size());
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(body.data() + 10), text.size()), text);
}

// A room that closes by itself takes the view back to the game list with its text.
TEST_F(PlazaRoomViewTest, ARoomThatClosesReturnsToTheGameListWithItsText) {
  struct Case {
    const char* what;
    std::function<void(RoomStage&)> close;
    const char* shown;
    bool sessionGoes;  // the room closes itself; a lost connection leaves it to the hall
  };
  const std::vector<Case> cases = {
      {"system message 0x0102",
       [](RoomStage& stage) {
         stage.Push(room_cmd::kMainSystem, room_cmd::kSubSystemMessage,
                    SystemMessage(0x0102, u"您已被管理员请出房间"), 300);
       },
       "modal 您已被管理员请出房间", true},
      {"connection lost", [](RoomStage& stage) { stage.connection->Close(); },
       "message 与游戏服务器的连接中断了", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_dialogs.calls.clear();
    ASSERT_NE(Enter(CardRoom()), nullptr);
    c.close(m_stage);
    EXPECT_TRUE(platform::PumpUntil([&] { return SelectedPage("TAB_SELECTGAME") == 0; }, 3000));
    EXPECT_EQ(Calls(c.shown), std::vector<std::string>{c.shown});
    EXPECT_EQ(SelectedPage("TAB_SELECTGAME_ONE"), 0);
    EXPECT_TRUE(Visible("VLAY_NOTICES"));
    EXPECT_EQ(m_frame.GetCurrentRoom(), nullptr);
    EXPECT_EQ(UserList()->GetCount(), 0);
    EXPECT_EQ(m_frame.FindControl<CContainerUI>("TILELAY_ROOMITEMS")->GetCount(), 0);
    if (c.sessionGoes) {
      EXPECT_TRUE(
          platform::PumpUntil([&] { return m_stage.proxy->FindRoom(kCardServerId) == nullptr; }, 3000));
    }
  }
}

TEST_F(PlazaRoomViewTest, LeavingAsksTheForceQuitQuestionOnlyWhenPlaying) {
  struct Case {
    const char* button;
    bool playing;
    int answer;
    bool left;
  };
  const std::vector<Case> cases = {
      {"BTN_TUICHU", false, 1, true}, {"BTN_TUICHU", true, 0, false}, {"BTN_TUICHU", true, 1, true},
      {"BTN_RETURN", false, 1, true}, {"BTN_RETURN", true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + (c.playing ? " playing" : "") + " answer " +
                 std::to_string(c.answer));
    m_dialogs.calls.clear();
    m_dialogs.confirmAnswer = c.answer;
    CServerItemProxy* room = m_frame.GetCurrentRoom();
    if (room == nullptr) room = Enter(CardRoom());
    ASSERT_NE(room, nullptr);
    if (c.playing) {
      m_stage.Push(room_cmd::kMainUser, room_cmd::kSubUserStatus,
                   UserStatus(kLocalUserId, 0, 0, kUserStatusPlaying));
    }
    Click(c.button);
    const std::vector<std::string> asked =
        c.playing ? std::vector<std::string>{"confirm 您正在游戏中，强行退出将被扣分，确实要强退吗？"}
                  : std::vector<std::string>{};
    EXPECT_EQ(Calls("confirm"), asked);
    EXPECT_EQ(m_frame.GetCurrentRoom() == nullptr, c.left);
    EXPECT_EQ(SelectedPage("TAB_SELECTGAME"), c.left ? 0 : 1);
    if (!c.left) continue;
    EXPECT_EQ(UserList()->GetCount(), 0);
    EXPECT_EQ(m_stage.proxy->FindRoom(kCardServerId), nullptr);
    // Leaving goes back to the game's rooms, returning to the game list.
    EXPECT_EQ(SelectedPage("TAB_SELECTGAME_ONE"), std::string(c.button) == "BTN_TUICHU" ? 0 : 1);
    if (c.playing) {
      // The forced leave stands the user up before the room closes.
      EXPECT_TRUE(m_stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubStandUp));
    }
  }
}

TEST_F(PlazaRoomViewTest, QuickJoinSitsAtTheFirstSuitableTableAndHighlightsItsChair) {
  RoomScript script = CardRoom();
  script.tables = 4;
  // Locked, playing, locked: table 4 is the first the quick join takes, below the view.
  script.tableStates = {{1, 0}, {0, 1}, {1, 0}, {0, 0}};
  ASSERT_NE(Enter(script), nullptr);
  // The highlight's frames follow the platform clock, which the test moves by hand.
  platform::UseVirtualTime(true);
  Click("BTN_KSJR");
  // Its first chair, shown at once and scrolled into the view.
  ASSERT_TRUE(m_stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubSitDown));
  const auto sit = m_stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubSitDown)[0].payload;
  EXPECT_EQ(sit[0], 3);
  EXPECT_EQ(sit[2], 0);
  EXPECT_EQ(Name(3, 0), "张三");
  m_frame.GetManager().UpdateLayout();
  const Rect view = m_frame.FindControl<CControlUI>("TILELAY_ROOMITEMS")->GetPos();
  const Rect chair = Tables().ChairButton(3, 0)->GetPos();
  EXPECT_TRUE(chair.top >= view.top && chair.bottom <= view.bottom)
      << chair.top << " in " << view.top << "-" << view.bottom;
  // The highlight: 80 pixels around the chair, 4 fewer each frame, frame k held 40 - 2k ms.
  CControlUI* highlight = m_frame.FindControl<CControlUI>("CTL_SEATHIGHLIGHT");
  for (int k = 20; k >= 0; --k) {
    SCOPED_TRACE(k);
    m_frame.GetManager().UpdateLayout();
    ASSERT_TRUE(highlight->IsVisible());
    const Rect frame = highlight->GetPos();
    EXPECT_EQ(chair.left - frame.left, 4 * k);
    EXPECT_EQ(frame.bottom - chair.bottom, 4 * k);
    const int hold = 40 - 2 * k;
    if (hold > 1) {
      platform::AdvanceTime(hold - 1);
      EXPECT_EQ(highlight->GetPos().left, frame.left);
    }
    platform::AdvanceTime(1);
  }
  EXPECT_FALSE(highlight->IsVisible());
  platform::UseVirtualTime(false);

  // No suitable seat: nothing happens.
  RoomScript full;
  full.tables = 1;
  full.chairs = 2;
  full.users = {Player(2001, u"甲", 0, 0, kUserStatusSit, 0), Player(2002, u"乙", 0, 1, kUserStatusSit, 0)};
  full.tableStates = {{0, 0}};
  Click("BTN_TUICHU");
  ASSERT_NE(Enter(full), nullptr);
  const std::size_t sits = m_stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubSitDown).size();
  Click("BTN_KSJR");
  platform::PumpUntil([] { return false; }, 150);
  EXPECT_EQ(m_stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubSitDown).size(), sits);
  EXPECT_FALSE(highlight->IsVisible());
}

TEST_F(PlazaRoomViewTest, TheLockIconRoomShowsLockedTablesAndTheTableLock) {
  RoomScript script;
  script.tables = 3;
  script.chairs = 2;
  script.tableStates = {{0, 0}, {1, 0}, {0, 1}};
  ASSERT_NE(Enter(script, kRoomKindId, kRoomServerId), nullptr);
  EXPECT_EQ(TextOf(m_frame, "LBL_PATH"), "中国象棋 -> 象棋");
  EXPECT_TRUE(m_frame.GetRoomView().IsLockIconRoom());
  EXPECT_TRUE(Visible("BTN_LOCKROOM"));
  EXPECT_EQ(m_frame.FindControl<CControlUI>("TitleHorizontalLayout")->GetFixedWidth(), 217);
  // Child 5 of a two-chair tile is the lock.
  ASSERT_EQ(Tables().LockIcon(1), Tables().Tile(1)->GetItemAt(5));
  struct Step {
    bool push;  // false: the state the room was entered with
    std::uint16_t table;
    std::uint8_t locked, playing;
  };
  for (const Step& step : {Step{false, 1, 1, 0}, Step{true, 0, 1, 1}, Step{true, 1, 0, 0}}) {
    SCOPED_TRACE(step.table);
    if (step.push) {
      m_stage.Push(room_cmd::kMainStatus, room_cmd::kSubTableStatus,
                   Bytes(TableStatusRecord{step.table, step.locked, step.playing, {}}));
    }
    EXPECT_EQ(Tables().LockIcon(step.table)->IsVisible(), step.locked == 1);
    EXPECT_EQ(Tables().Tile(step.table)->GetBkImage(),
              step.playing == 1 ? "file='table\\2\\table_Playing.png'" : "file='table\\2\\table_Normal.png'");
  }

  // The table lock: the dialog, a password, the rules sent again with it.
  const std::size_t rules = m_stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubRuleRequest).size();
  Click("BTN_LOCKROOM");
  CDuiFRMRoomPassSetDlg* dialog = CDuiFRMRoomPassSetDlg::Find();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetTitle(), "锁定房间");
  EXPECT_EQ(TextOf(*dialog, "LOCKWARNNING"), "请输入您要进入房间的密码(解除密码请清空)~~");
  dialog->FindControl<CEditUI>("TXT_PASSWORD_ROOM")->SetText("abc");
  ASSERT_TRUE(dialog->FindControl<CButtonUI>("BTN_PASSS_ENTER")->Activate());
  ASSERT_TRUE(m_stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubRuleRequest, rules + 1));
  EXPECT_EQ(m_stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubRuleRequest).back().payload.size(),
            13u + 4u + 8u);
  EXPECT_TRUE(platform::PumpUntil([] { return CDuiFRMRoomPassSetDlg::Find() == nullptr; }, 3000));
  // Escape closes it without touching the table.
  Click("BTN_LOCKROOM");
  dialog = CDuiFRMRoomPassSetDlg::Find();
  ASSERT_NE(dialog, nullptr);
  dialog->FindControl<CEditUI>("TXT_PASSWORD_ROOM")->SetFocus();
  QTest::keyClick(dialog->FindControl<CEditUI>("TXT_PASSWORD_ROOM")->GetLineEdit(), Qt::Key_Escape);
  EXPECT_TRUE(platform::PumpUntil([] { return CDuiFRMRoomPassSetDlg::Find() == nullptr; }, 3000));
  EXPECT_EQ(m_stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubRuleRequest).size(), rules + 1);
}

// Elsewhere a locked table of two chairs keeps its lock icon hidden, and there is no table lock.
TEST_F(PlazaRoomViewTest, OtherRoomsShowNoLockIcon) {
  RoomScript script;
  script.tables = 2;
  script.chairs = 2;
  script.tableStates = {{1, 0}, {0, 0}};
  ASSERT_NE(Enter(script), nullptr);
  EXPECT_FALSE(m_frame.GetRoomView().IsLockIconRoom());
  EXPECT_FALSE(Visible("BTN_LOCKROOM"));
  EXPECT_EQ(m_frame.FindControl<CControlUI>("TitleHorizontalLayout")->GetFixedWidth(), 145);
  ASSERT_NE(Tables().LockIcon(0), nullptr);
  EXPECT_FALSE(Tables().LockIcon(0)->IsVisible());
  m_stage.Push(room_cmd::kMainStatus, room_cmd::kSubTableStatus, Bytes(TableStatusRecord{1, 1, 1, {}}));
  EXPECT_FALSE(Tables().LockIcon(1)->IsVisible());
  EXPECT_EQ(Tables().Tile(1)->GetBkImage(), "file='table\\2\\table_Playing.png'");
}

// A room without an enter button (it does not show a sitting score) is entered by a double click.
TEST_F(PlazaRoomViewTest, ADoubleClickOnARoomOfTheTreeEntersIt) {
  CServerListData& catalogue = m_stage.proxy->GetServerListData();
  catalogue.FindGameServer(kCardServerId)->GetRecord().serverType = 2;
  m_frame.GetCatalogView().OpenKind(catalogue.FindGameKind(kCardKindId));
  CContainerUI::LayOutPending();
  CTreeNodeUI* node = m_frame.GetCatalogView().RoomNode(catalogue.FindGameServer(kCardServerId));
  ASSERT_NE(node, nullptr);
  EXPECT_FALSE(dynamic_cast<CContainerUI*>(node->GetItemAt(0))->FindSubControl("bt_enterroom")->IsVisible());
  const RoomScript script = CardRoom();
  m_stage.onLogon = [this, script](devserver::PacketConnection& c) { m_stage.Serve(c, script); };
  // A double click on the game's own node does nothing.
  m_frame.GetCatalogView().KindNode()->SendNotify(kNotifyItemActivate);
  EXPECT_EQ(m_stage.proxy->GetEnteringRoom(), nullptr);
  node->SendNotify(kNotifyItemActivate);
  EXPECT_TRUE(platform::PumpUntil([&] { return m_frame.GetCurrentRoom() != nullptr; }, 5000));
  EXPECT_EQ(SelectedPage("TAB_SELECTGAME"), 1);
}

TEST_F(PlazaRoomViewTest, ALockedTableAsksForItsPasswordInTheDialog) {
  RoomScript script;
  script.tables = 2;
  script.chairs = 2;
  script.tableStates = {{0, 0}, {1, 0}};
  ASSERT_NE(Enter(script, kRoomKindId, kRoomServerId), nullptr);
  struct Case {
    const char* typed;
    const char* button;  // null: Escape
    bool sent;
  };
  for (const Case& c : {Case{"9999", nullptr, false}, Case{"1234", "BTN_PASSS_ENTER", true}}) {
    SCOPED_TRACE(c.typed);
    std::string title, prompt;
    // The dialog runs modally; the user answers it while it runs.
    QTimer::singleShot(0, [&] {
      CDuiFRMRoomPassSetDlg* dialog = CDuiFRMRoomPassSetDlg::Find();
      ASSERT_NE(dialog, nullptr);
      title = dialog->GetTitle();
      prompt = TextOf(*dialog, "LOCKWARNNING");
      auto* edit = dialog->FindControl<CEditUI>("TXT_PASSWORD_ROOM");
      edit->SetText(c.typed);
      if (c.button != nullptr) {
        dialog->FindControl<CButtonUI>(c.button)->Activate();
      } else {
        edit->SetFocus();
        QTest::keyClick(edit->GetLineEdit(), Qt::Key_Escape);
      }
    });
    Tables().ChairButton(1, 0)->Activate();
    EXPECT_EQ(title, "进入房间");
    EXPECT_EQ(prompt, "该桌已设置进入密码，请输入密码。");
    platform::PumpUntil([] { return false; }, 150);
    const auto sits = m_stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubSitDown);
    ASSERT_EQ(sits.size(), c.sent ? 1u : 0u);
    if (c.sent) {
      SitDownRequest request;
      std::memcpy(&request, sits[0].payload.data(), sizeof request);
      EXPECT_EQ(PackedText<sizeof request.szPassword>(request.szPassword), u"1234");
      EXPECT_EQ(Name(1, 0), "张三");
    } else {
      EXPECT_EQ(Name(1, 0), "");
    }
  }
}

TEST_F(PlazaRoomViewTest, TheUserMenuShowsTheCardOverItsShadowAndClosesOnEscape) {
  ASSERT_NE(Enter(CardRoom()), nullptr);
  // A right click on 乙's row picks the row and opens his card at the click.
  CControlUI* row = m_frame.GetRoomView().GetUserList().Row(2002);
  ASSERT_NE(row, nullptr);
  row->SendNotify(kNotifyMenu, row->GetPos().left + 20, row->GetPos().top + 10);
  CMenuWnd* menu = CMenuWnd::Find();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(m_frame.GetRoomView().GetUserList().SelectedUserId(), 2002u);
  EXPECT_EQ(TextOf(*menu, "LBL_NICHENG"), "乙");
  EXPECT_EQ(TextOf(*menu, "LBL_YONGHUID"), "802002");
  EXPECT_EQ(TextOf(*menu, "LBL_XINGYUNDOU"), "800");
  EXPECT_EQ(TextOf(*menu, "LBL_DENGJI"), "0");
  EXPECT_EQ(menu->FindControl<CButtonUI>("BTN_VIP")->GetBkImage(), "file='vip.png' source='125,0,150,12'");
  const Rect frame = m_frame.GetWindowRect();
  const Rect place = menu->GetWindowRect();
  EXPECT_EQ(menu->GetShadow().GetWindowRect().left, place.left);
  EXPECT_EQ(menu->GetShadow().GetWindowRect().bottom, place.bottom);
  EXPECT_GE(place.left, frame.left);
  EXPECT_LE(place.right, frame.right);
  EXPECT_LE(place.bottom, frame.bottom);
  // The menu keeps its own copy of the user.
  EXPECT_NE(&menu->GetUser(), m_frame.GetCurrentRoom()->GetUserManager()->FindUserById(2002));

  // Escape from the focused button reaches the menu.
  auto* gift = menu->FindControl<CButtonUI>("BTN_ZENGSONG");
  gift->SetFocus();
  QTest::keyClick(gift->GetWidget(), Qt::Key_Escape);
  EXPECT_TRUE(platform::PumpUntil([] { return CMenuWnd::Find() == nullptr; }, 3000));

  // The gift asks the frame for the gift window (AccountFrameTest), then the menu closes.
  row->SendNotify(kNotifyMenu, row->GetPos().left + 20, row->GetPos().top + 10);
  ASSERT_NE(CMenuWnd::Find(), nullptr);
  ASSERT_TRUE(CMenuWnd::Find()->FindControl<CButtonUI>("BTN_ZENGSONG")->Activate());
  EXPECT_TRUE(platform::PumpUntil([&] { return m_frame.GetRoomView().GetGiftNickname() == u"乙"; }, 3000));
  EXPECT_TRUE(platform::PumpUntil([] { return CMenuWnd::Find() == nullptr; }, 3000));
}

// The card shows "—" for a user without a game id (the room's computer players), and the
// signature where there is one; without one its row goes.
TEST_F(PlazaRoomViewTest, TheCardShowsNoGameIdAsADashAndTheSignature) {
  struct Case {
    std::uint32_t gameId;
    const char16_t* signature;
    const char* shownId;
  };
  const Case cases[] = {{0, u"棋如人生，落子无悔", "—"}, {802002, u"", "802002"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shownId);
    UserRecord record{};
    record.dwUserID = 2002;
    record.dwGameID = c.gameId;
    record.lScore = 52000;
    SetPackedText<sizeof record.szNickName>(record.szNickName, u"乙");
    SetPackedText<sizeof record.szUnderWrite>(record.szUnderWrite, c.signature);
    auto user = std::make_unique<CClientUserItem>();
    user->SetUserRecord(record);
    auto* menu = new CMenuWnd(std::move(user), 3, {});
    ASSERT_TRUE(menu->Popup(m_frame.Handle(), 100, 100, m_frame.GetWindowRect())) << menu->LastError();
    menu->GetManager().UpdateLayout();
    EXPECT_EQ(TextOf(*menu, "LBL_YONGHUID"), c.shownId);
    auto* signature = menu->FindControl<CLabelUI>("LBL_QIANMING");
    ASSERT_NE(signature, nullptr);
    const bool hasSignature = c.signature[0] != 0;
    EXPECT_EQ(signature->GetText(), platform::Utf16ToUtf8(c.signature));
    EXPECT_EQ(signature->GetParent()->IsVisible(), hasSignature);
    EXPECT_EQ(test::ControlsOutside(*menu), std::vector<std::string>{});
    // Every row keeps its height: nothing is squeezed to make room.
    EXPECT_EQ(menu->FindControl<CControlUI>("LBL_JINGYANZHI")->GetHeight(), 22);
    EXPECT_EQ(menu->FindControl<CControlUI>("BTN_ZENGSONG")->GetHeight(), 30);
    CMenuWnd::CloseOpen();
    ASSERT_TRUE(platform::PumpUntil([] { return CMenuWnd::Find() == nullptr; }, 3000));
  }
}

TEST_F(PlazaRoomViewTest, RoomsThatCannotBeEnteredSaySo) {
  struct Case {
    const char* button;  // the enter buttons of the room tree, of a room page and of the room settings
    std::uintptr_t tag;
    const char* shown;
  };
  // (A stream room is entered through the frame's stream room: PlazaStreamRoomTest.)
  const std::vector<Case> cases = {
      {"bt_enterroom", 0, "modal 房间没有找到"},
      {"BTN_GOROOM", 0x1234, "modal 房间没有找到"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + c.shown);
    m_dialogs.calls.clear();
    CButtonUI* button = EnterButton(kStreamKindId, kStreamServerId);
    ASSERT_NE(button, nullptr);
    button->SetName(c.button);
    button->SetTag(c.tag);
    ASSERT_TRUE(button->Activate());
    EXPECT_EQ(m_dialogs.calls, std::vector<std::string>{c.shown});
    EXPECT_EQ(m_stage.proxy->GetEnteringRoom(), nullptr);
    EXPECT_EQ(m_frame.GetCurrentRoom(), nullptr);
  }
}

TEST_F(PlazaRoomViewTest, TheRoomKeepsEveryControlInsideTheWindowAtEverySize) {
  ASSERT_NE(Enter(CardRoom()), nullptr);
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1024, 728}, Size{1280, 800}, Size{1600, 1000}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    m_frame.ResizeClient(size.width, size.height);
    m_frame.GetManager().UpdateLayout();
    const Rect client = m_frame.GetClientRect();
    for (const char* name :
         {"LBL_PATH", "BTN_RETURN", "BTN_TUICHU", "BTN_KSJR", "TILELAY_ROOMITEMS", "RoomUserList",
          "REDIT_ROOMMSG", "TXT_CHATTOANYONE", "BTN_SENDMESSAGETOANYBODY"}) {
      const Rect pos = m_frame.FindControl<CControlUI>(name)->GetPos();
      EXPECT_TRUE(pos.left >= client.left && pos.top >= client.top && pos.right <= client.right &&
                  pos.bottom <= client.bottom && pos.Width() > 0 && pos.Height() > 0)
          << name << " " << pos.left << "," << pos.top << "," << pos.right << "," << pos.bottom;
    }
    // Whole tiles only, side by side as many as fit.
    auto* tiles = m_frame.FindControl<CContainerUI>("TILELAY_ROOMITEMS");
    const Rect view = tiles->GetPos();
    int columns = 0;
    for (int i = 0; i < tiles->GetCount(); ++i) {
      const Rect tile = tiles->GetItemAt(i)->GetPos();
      EXPECT_EQ(tile.Width(), 320);
      EXPECT_EQ(tile.Height(), 340);
      EXPECT_TRUE(tile.left >= view.left && tile.right <= view.right) << i;
      if (tile.top == tiles->GetItemAt(0)->GetPos().top) ++columns;
    }
    EXPECT_GE(columns, 1);
    EXPECT_TRUE(columns == tiles->GetCount() || (columns + 1) * (320 + 6) - 6 > view.Width()) << columns;
  }
  m_frame.ResizeClient(1024, 728);
}

// The picture of a busy room: players at most tables, some playing, messages in the box.
TEST_F(PlazaRoomViewTest, ThePictureOfABusyRoom) {
  m_stage.parameters->notifyUserInOut = true;
  DressTheHall();
  RoomScript script;
  script.tables = 8;
  script.chairs = 4;
  const char16_t* names[] = {u"棋乐无穷", u"快乐小猪", u"牌场老手", u"一路顺风", u"天天向上", u"小明",
                             u"春风得意", u"云淡风轻", u"好运来",   u"夜猫子",   u"王者归来"};
  const std::pair<std::uint16_t, std::uint16_t> seats[] = {{0, 0}, {0, 1}, {0, 3}, {1, 0}, {1, 1}, {1, 2},
                                                           {1, 3}, {2, 2}, {3, 0}, {3, 1}, {4, 2}};
  for (std::uint32_t i = 0; i < std::size(names); ++i) {
    const auto [table, chair] = seats[i];
    script.users.push_back(Player(2001 + i, names[i], table, chair,
                                  table == 1 ? kUserStatusPlaying : kUserStatusSit, 1000 * (i + 1) + 37 * i,
                                  static_cast<std::uint8_t>(i % 8), static_cast<std::uint16_t>(1 + i)));
  }
  script.users.push_back(
      Player(2100, u"路过看看", kInvalidTable, kInvalidChair, kUserStatusFree, 500, 1, 12));
  script.tableStates = {{0, 0}, {0, 1}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
  ASSERT_NE(Enter(script), nullptr);
  m_stage.Push(room_cmd::kMainUser, room_cmd::kSubChat, ChatLine(2002, u" 快乐小猪: 三缺一，快来呀！"));
  m_stage.Push(room_cmd::kMainUser, room_cmd::kSubUserEnter,
               Player(2101, u"新手上路", kInvalidTable, kInvalidChair, kUserStatusFree, 100, 0, 5));
  m_stage.Push(room_cmd::kMainSystem, room_cmd::kSubSystemMessage,
               SystemMessage(1, u"今晚八点斗地主大赛开始报名。"));
  HornRecord horn{};
  horn.dwHornKind = kHornKindSmall;
  SetPackedText<sizeof horn.szSenderName>(horn.szSenderName, u"牌场老手");
  SetPackedText<sizeof horn.szContent>(horn.szContent, u"高手局，等你来战！");
  m_stage.Push(room_cmd::kMainUser, room_cmd::kSubHorn1, Bytes(horn));
  ASSERT_TRUE(Tables().ChairButton(0, 2)->Activate());
  m_frame.ShowWindow(true);
  const std::string picture = ScreenshotPath("room.png");
  ASSERT_TRUE(m_frame.SaveToPng(picture));
  EXPECT_GT(std::filesystem::file_size(picture), 50'000u);
  EXPECT_EQ(UserList()->GetCount(), 14);
}

// A hundred-player room: one element over the dark view; its button joins any free place.
TEST_F(PlazaRoomViewTest, AHundredPlayerRoomJoinsAnyPlaceAndItsPicture) {
  RoomScript script;
  script.tables = 1;
  script.chairs = 300;
  script.rule = kRuleJoinPlaying;
  script.tableStates = {{0, 1}};
  const char16_t* names[] = {u"财神到", u"好运连连",   u"庄家克星", u"一把梭哈", u"稳中求胜", u"幸运星",
                             u"大赢家", u"快乐每一天", u"金多多",   u"步步高",   u"万事如意", u"旗开得胜"};
  for (std::uint32_t i = 0; i < std::size(names); ++i) {
    script.users.push_back(Player(3001 + i, names[i], 0, static_cast<std::uint16_t>(i), kUserStatusPlaying,
                                  5000 * (i + 3), static_cast<std::uint8_t>((i * 3) % 9),
                                  static_cast<std::uint16_t>(i)));
  }
  DressTheHall();
  ASSERT_NE(Enter(script, kCardKindId, kHundredServerId), nullptr);
  m_stage.Push(room_cmd::kMainSystem, room_cmd::kSubSystemMessage,
               SystemMessage(1, u"百人场每局开始前都可以加入。"));
  m_stage.Push(room_cmd::kMainUser, room_cmd::kSubChat, ChatLine(3002, u" 好运连连: 这把押庄！"));
  auto* tiles = m_frame.FindControl<CContainerUI>("TILELAY_ROOMITEMS");
  ASSERT_EQ(tiles->GetCount(), 1);
  EXPECT_EQ(tiles->GetBkImage(), "black.png");
  EXPECT_TRUE(Tables().IsHundredRoom());
  EXPECT_EQ(Tables().Tile(0), nullptr);
  // The element fills the view; nothing of it is cut off.
  m_frame.GetManager().UpdateLayout();
  const Rect view = tiles->GetPos();
  const Rect element = tiles->GetItemAt(0)->GetPos();
  EXPECT_TRUE(element.left >= view.left && element.right <= view.right && element.bottom <= view.bottom);
  auto* join = dynamic_cast<CButtonUI*>(m_frame.FindControl<CControlUI>(kChairButtonName));
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(join->GetTag(), 300u);
  m_frame.ShowWindow(true);
  const std::string picture = ScreenshotPath("room-hundred.png");
  ASSERT_TRUE(m_frame.SaveToPng(picture));
  EXPECT_GT(std::filesystem::file_size(picture), 50'000u);
  ASSERT_TRUE(join->Activate());
  ASSERT_TRUE(m_stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubSitDown));
  const auto sit = m_stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubSitDown)[0].payload;
  EXPECT_EQ(sit[0] | sit[1] << 8, 0);
  EXPECT_EQ(sit[2] | sit[3] << 8, 300);
}

}  // namespace
