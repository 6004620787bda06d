// The room session against a scripted game server on loopback: entering, the payload rules,
// seats, the game client's start, chat and messages, system messages, reconnecting over the
// login servers and closing with its questions.
#include <gtest/gtest.h>

#include <random>

#include "platform/Clock.h"
#include "shell/ParameterGame.h"
#include "tests/room/RoomTestSupport.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

// The script gives 3 tables of 4 chairs and one other user, seated at table 1 chair 2 with a score
// of 300. The asserts below check the room against that script.
TEST(RoomSessionTest, EnteringBuildsTablesUsersAndJoinsTheOpenRooms) {
  RoomStage stage;
  RoomScript script;
  script.tables = 3;
  script.chairs = 4;
  script.users = {UserEnter(2001, u"棋乐无穷", 1, 2, kUserStatusSit, 300)};
  // Each pair is read as (locked, playing), as the checks at table 1 show. Table 1 is both; tables
  // 0 and 2 are neither.
  script.tableStates = {{0, 0}, {1, 1}, {0, 0}};
  CServerItemProxy* room = stage.Enter(script);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->GetSessionState(), kRoomStateService);
  EXPECT_EQ(room->GetTableCount(), 3);
  EXPECT_EQ(room->GetChairCount(), 4);
  ASSERT_NE(room->GetLocalUser(), nullptr);
  EXPECT_EQ(room->GetLocalUser()->GetUserId(), kLocalUserId);
  EXPECT_EQ(room->GetLocalUser()->GetNickName(), u"张三");
  IClientUserItem* seated = room->GetSeatUser(1, 2);
  ASSERT_NE(seated, nullptr);
  EXPECT_EQ(seated->GetNickName(), u"棋乐无穷");
  EXPECT_TRUE(room->IsTableLocked(1) && room->IsTablePlaying(1));
  EXPECT_FALSE(room->IsTableLocked(0) || room->IsTablePlaying(2));
  // The user record held outside the room takes the score the room received for the local user; a
  // later test shows a second enter overwriting it.
  EXPECT_EQ(stage.user->score, 5000);
  EXPECT_EQ(stage.proxy->FindRoom(kRoomServerId), room);
  // The entering slot is empty once the room is in service. FindRoom now returns it from the list
  // of open rooms.
  EXPECT_EQ(stage.proxy->GetEnteringRoom(), nullptr);
  // The count is 2: the local user plus the scripted one. The unary plus hands EXPECT_EQ a copied
  // value rather than a reference to the record's field.
  EXPECT_EQ(+stage.proxy->GetServerListData().FindGameServer(kRoomServerId)->GetRecord().onlineCount, 2u);
  // The room logon names the room and the user with his digest; the rules follow the logon.
  auto logons = stage.ReceivedOf(room_cmd::kMainLogon, room_cmd::kSubLogonRequest);
  ASSERT_EQ(logons.size(), 1u);
  ASSERT_EQ(logons[0].payload.size(), sizeof(RoomLogonRecord));
  RoomLogonRecord logon;
  // Copying into a local record avoids reading the byte buffer through a cast pointer, whose
  // alignment is not guaranteed.
  std::memcpy(&logon, logons[0].payload.data(), sizeof logon);
  EXPECT_EQ(+logon.wServerID, kRoomServerId);
  EXPECT_EQ(+logon.dwUserID, kLocalUserId);
  EXPECT_EQ(+logon.wKindID, kRoomKindId);
  EXPECT_NE(+logon.dwProcessVersion, 0u);
  EXPECT_EQ(PackedText<sizeof logon.szPassword>(logon.szPassword), u"0123456789ABCDEF0123456789ABCDEF");
  ASSERT_TRUE(stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubRuleRequest));
  // 13 bytes is the rule request with no table password; the request sent after SetTablePassword
  // is longer by the password extension.
  EXPECT_EQ(stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubRuleRequest)[0].payload.size(), 13u);
  // The frame's first recorded call is link-done, so the frame hears of the link only after the
  // logon and configuration have been handled.
  EXPECT_EQ(stage.plaza.calls.front(), "link-done");
}

// Payloads that break their size rule are ignored whole; the connection stays open.
TEST(RoomSessionTest, PayloadsBreakingTheirSizeRuleAreIgnored) {
  RoomStage stage;
  RoomScript script;
  script.finish = false;
  // With no scripted users, the user count can change only through the cases pushed below.
  script.users = {};
  stage.onLogon = [&](devserver::PacketConnection& c) {
    // A logon success of 25 and 27 bytes first: neither counts.
    c.SendPacket(room_cmd::kMainLogon, room_cmd::kSubLogonSuccess, std::vector<std::uint8_t>(25));
    c.SendPacket(room_cmd::kMainLogon, room_cmd::kSubLogonSuccess, std::vector<std::uint8_t>(27));
  };
  CServerItemProxy* room =
      stage.proxy->EnterPacketRoom(stage.proxy->GetServerListData().FindGameServer(kRoomServerId));
  ASSERT_NE(room, nullptr);
  // Waits for the scripted server to accept the connection, because onLogon needs it to send the
  // two bad packets.
  ASSERT_TRUE(platform::PumpUntil([&] { return stage.connection != nullptr; }, 3000));
  // A predicate that is never true pumps the full 200 ms, so both bad packets are surely handled
  // before the state is checked.
  platform::PumpUntil([] { return false; }, 200);
  EXPECT_EQ(room->GetSessionState(), kRoomStateLogonSent);
  EXPECT_FALSE(stage.plaza.Has("link-done"));
  // Only now does the script run on the same connection. With its defaults it brings the room to
  // the 4 tables of 2 chairs that the loop below asserts.
  stage.Serve(*stage.connection, script);
  ASSERT_TRUE(platform::PumpUntil([&] { return room->GetTableCount() == 4; }, 3000));

  struct Case {
    const char* what;
    std::uint16_t main, sub;
    std::vector<std::uint8_t> payload;
  };
  // The count byte says 40, and exactly 40 items follow, so the size itself is consistent; only
  // the count is above what the room keeps.
  std::vector<std::uint8_t> columns40(1 + 40 * sizeof(ColumnItem));
  columns40[0] = 40;
  std::vector<std::uint8_t> shortEnter = UserEnter(3001, u"短", 0, 0, kUserStatusSit);
  // The enter is cut to 85 bytes, which is too short for the enter rule. No user may be added from
  // it.
  shortEnter.resize(85);
  std::vector<std::uint8_t> runaway = UserEnter(3002, u"越界", kInvalidTable, kInvalidChair, kUserStatusFree);
  runaway[86] = 0xFF;  // the nickname extension claims more bytes than follow
  runaway[87] = 0x00;
  std::vector<std::uint8_t> shortStatus = UserStatus(kLocalUserId, 0, 0, kUserStatusSit);
  // The last byte is dropped, leaving 8 bytes where the status rule wants 9.
  shortStatus.pop_back();
  const std::vector<Case> cases = {
      {"room message of 517 bytes", room_cmd::kMainUser, room_cmd::kSubRoomMessage1,
       std::vector<std::uint8_t>(517, 0x41)},
      {"user enter of 85 bytes", room_cmd::kMainUser, room_cmd::kSubUserEnter, shortEnter},
      {"user at a table beyond the room", room_cmd::kMainUser, room_cmd::kSubUserEnter,
       UserEnter(3003, u"远方", 9, 0, kUserStatusSit)},
      {"user at a chair beyond the table", room_cmd::kMainUser, room_cmd::kSubUserEnter,
       UserEnter(3004, u"远方", 0, 2, kUserStatusSit)},
      {"status of 8 bytes", room_cmd::kMainUser, room_cmd::kSubUserStatus, shortStatus},
      {"table state of 7 bytes", room_cmd::kMainStatus, room_cmd::kSubTableStatus,
       std::vector<std::uint8_t>(7, 1)},
      {"table list with a wrong count", room_cmd::kMainStatus, room_cmd::kSubTableList,
       std::vector<std::uint8_t>{3, 0, 1, 1, 0, 0, 0, 0}},
      {"room of 2,000 tables", room_cmd::kMainConfig, room_cmd::kSubRoomConfig,
       Bytes(RoomConfigRecord{2000, 2, 2, 0})},
      {"room of 301 chairs", room_cmd::kMainConfig, room_cmd::kSubRoomConfig,
       Bytes(RoomConfigRecord{1, 301, 2, 0})},
      {"chat longer than its length", room_cmd::kMainUser, room_cmd::kSubChat, std::vector<std::uint8_t>(16)},
      {"system message of 4 bytes", room_cmd::kMainSystem, room_cmd::kSubSystemMessage,
       std::vector<std::uint8_t>{1, 0, 0, 0}},
  };
  // For each malformed packet, the frame messages, the frame calls and the user count are taken
  // first. All three must be unchanged after the push, and the room must keep its 4 tables of 2
  // chairs.
  for (const Case& c : cases) {
    // SCOPED_TRACE adds the case name to any failure inside this iteration.
    SCOPED_TRACE(c.what);
    const std::size_t messages = stage.plaza.messages.size();
    const std::size_t calls = stage.plaza.calls.size();
    const std::uint32_t users = room->GetUserManager()->GetUserCount();
    // Each case is pushed from the scripted server and given time to be handled before the checks.
    stage.Push(c.main, c.sub, c.payload, 80);
    EXPECT_EQ(stage.plaza.messages.size(), messages);
    EXPECT_EQ(stage.plaza.calls.size(), calls);
    EXPECT_EQ(room->GetUserManager()->GetUserCount(), users);
    EXPECT_EQ(room->GetTableCount(), 4);
    EXPECT_EQ(room->GetChairCount(), 2);
    // The 7-byte table state is all ones. If it were accepted, it would mark table 0 as playing.
    EXPECT_FALSE(room->IsTablePlaying(0));
  }
  // A user whose extension runs past the payload enters without the broken extension.
  stage.Push(room_cmd::kMainUser, room_cmd::kSubUserEnter, runaway);
  // The fixed part of the record is complete, so user 3002 is added. Only the nickname read from
  // the broken extension is left out.
  IClientUserItem* partial = room->GetUserManager()->FindUserById(3002);
  ASSERT_NE(partial, nullptr);
  EXPECT_EQ(partial->GetNickName(), u"");
  // 40 columns in a payload that holds 40: 32 are kept.
  stage.Push(room_cmd::kMainConfig, room_cmd::kSubColumns, columns40);
  // After all the refused payloads, the socket is still open and the room is not closed. The late
  // link-done shows the configuration finished normally.
  ASSERT_NE(stage.connection, nullptr);
  EXPECT_NE(room->GetSessionState(), kRoomStateClosed);
  EXPECT_TRUE(stage.plaza.Has("link-done"));
}

TEST(RoomSessionTest, ASecondConfigurationFinishedKeepsTheRoomAndItsLevels) {
  RoomStage stage;
  CServerItemProxy* room = stage.Enter();
  ASSERT_NE(room, nullptr);
  // A second configuration-finished arrives while the room is already in service. It must not ask
  // a question or close the room.
  stage.Push(room_cmd::kMainConfig, room_cmd::kSubConfigFinished, {}, 300);
  EXPECT_TRUE(stage.plaza.confirms.empty());
  EXPECT_FALSE(stage.plaza.Has("gone"));
  // The level table from the first configuration still answers. A score of 1500 maps to the
  // scripted level name.
  EXPECT_EQ(room->GetLevelParser()->GetLevelName(1500), u"高手");
}

TEST(RoomSessionTest, SittingShowsTheSeatAtOnceAndStartsTheGameClientWhenTheServerSeatsHim) {
  RoomStage stage;
  CServerItemProxy* room = stage.Enter();
  ASSERT_NE(room, nullptr);
  std::u16string message;
  // ClickSeat reports its refusal text through message, which is printed if the assert fails.
  ASSERT_TRUE(room->ClickSeat(2, 1, message)) << platform::Utf16ToUtf8(message);
  // The seat shows the local user before the server has answered.
  EXPECT_EQ(room->GetSeatUser(2, 1), room->GetLocalUser());
  // The pending seat cannot be clicked again.
  EXPECT_FALSE(room->ClickSeat(2, 1, message));
  ASSERT_TRUE(stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubSitDown));
  const auto sit = stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubSitDown)[0];
  // The sit-down request is 70 bytes. The table is at byte 0 and the chair at byte 2, each as a
  // 16-bit little-endian value.
  ASSERT_EQ(sit.payload.size(), 70u);
  EXPECT_EQ(sit.payload[0], 2);
  EXPECT_EQ(sit.payload[2], 1);
  // The server's status seats the local user at the same place. This clears the pending request
  // and starts the game client.
  stage.Push(room_cmd::kMainUser, room_cmd::kSubUserStatus, UserStatus(kLocalUserId, 2, 1, kUserStatusSit));
  EXPECT_EQ(room->GetLocalUser()->GetTableId(), 2);
  EXPECT_EQ(room->GetRequestTable(), kInvalidTable);
  ASSERT_FALSE(stage.clientLog.empty());
  EXPECT_EQ(stage.clientLog.front(), "start ZenvoChess.exe");
  // The client registers: the configuration sequence in its order.
  stage.clientLog.clear();
  // The stub process manager's sink stands in for the client announcing itself. The room answers
  // by sending its configuration in a fixed order.
  stage.processManager->Sink()->OnGameClientReady(false);
  const std::vector<std::string> sequence = {"levels",          "columns 0",       "properties 0",
                                             "server-info 2,1", "user-enter 1001", "send 3/104"};
  EXPECT_EQ(stage.clientLog, sequence);
  // Game traffic is relayed; the client's own relay goes to the server.
  stage.clientLog.clear();
  // A game packet from the server is passed on to the client. The logged size of 7 is the 3
  // payload bytes plus a 4-byte head of the kind the client's relay below carries.
  stage.Push(room_cmd::kMainGame, 5, {1, 2, 3});
  EXPECT_EQ(stage.clientLog, std::vector<std::string>{"send 1/2 7"});
  // The relay starts with a 4-byte head, main command 200 then sub command 9 as 16-bit values,
  // followed by the data. The server receives only the data byte, under that command.
  const std::uint8_t relay[] = {200, 0, 9, 0, 0xAB};
  EXPECT_TRUE(stage.processManager->Sink()->OnGameClientData(1, 1, relay, sizeof relay));
  ASSERT_TRUE(stage.WaitReceived(room_cmd::kMainGame, 9));
  EXPECT_EQ(stage.ReceivedOf(room_cmd::kMainGame, 9)[0].payload, std::vector<std::uint8_t>{0xAB});
  // The client ends: the user is stood up with force.
  stage.processManager->Sink()->OnGameClientClosed(0);
  ASSERT_TRUE(stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubStandUp));
  EXPECT_EQ(stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubStandUp)[0].payload,
            (std::vector<std::uint8_t>{2, 0, 1, 0, 1}));
}

TEST(RoomSessionTest, ARefusedSeatClearsTheShownSeatAndShowsTheServersText) {
  RoomStage stage;
  CServerItemProxy* room = stage.Enter();
  ASSERT_NE(room, nullptr);
  std::u16string message;
  // SitDown with true shows the seat at once, as ClickSeat does.
  ASSERT_TRUE(room->SitDown(0, 0, true, message));
  EXPECT_EQ(room->GetSeatUser(0, 0), room->GetLocalUser());
  // A request failure with code 1 only undoes the pending seat; code 200 in a later test also
  // removes the room.
  stage.Push(room_cmd::kMainUser, room_cmd::kSubRequestFailure,
             Failure(1, u"此位置已经有人了，请选择其他位置！"));
  EXPECT_EQ(room->GetSeatUser(0, 0), nullptr);
  EXPECT_EQ(room->GetRequestChair(), kInvalidChair);
  ASSERT_EQ(stage.plaza.messages.size(), 1u);
  EXPECT_EQ(stage.plaza.messages[0], u"此位置已经有人了，请选择其他位置！");
  // The failure text is recorded so that the frame can recognise and consume it as the answer to
  // the room's own request.
  EXPECT_TRUE(room->ConsumeRequestFailure(stage.plaza.messages[0]));
  // No game client was started, since the server never seated the user.
  EXPECT_TRUE(stage.clientLog.empty());
}

TEST(RoomSessionTest, AGameClientThatCannotStartStandsTheUserUpAndTheRoomStays) {
  RoomStage stage;
  CServerItemProxy* room = stage.Enter();
  ASSERT_NE(room, nullptr);
  // Making the client start fail sends the stand-up path through the room's handling of a
  // successful seat.
  stage.processManager->startSucceeds = false;
  std::u16string message;
  ASSERT_TRUE(room->SitDown(1, 0, true, message));
  stage.Push(room_cmd::kMainUser, room_cmd::kSubUserStatus, UserStatus(kLocalUserId, 1, 0, kUserStatusSit));
  ASSERT_TRUE(stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubStandUp));
  ASSERT_FALSE(stage.plaza.messages.empty());
  EXPECT_EQ(stage.plaza.messages.back(), room_text::kClientStartFailed);
  // The failed start is shown as a message only. The session stays in service and the socket stays
  // open.
  EXPECT_EQ(room->GetSessionState(), kRoomStateService);
  ASSERT_NE(stage.connection, nullptr);
}

// Seat decisions before anything is sent, against a room the server described.
TEST(RoomSessionTest, SeatDecisions) {
  RoomStage stage;
  RoomScript script;
  script.tables = 4;
  script.chairs = 4;
  // 2 flee games of 10 (20 %) at table 1; a 70 % winner at table 2; table 3 playing.
  std::vector<std::uint8_t> fleer = UserEnter(2001, u"逃跑者", 1, 0, kUserStatusSit);
  UserEnterRecord record;
  std::memcpy(&record, fleer.data(), sizeof record);
  record.score.dwWinCount = 8;
  record.score.dwFleeCount = 2;
  std::memcpy(fleer.data(), &record, sizeof record);
  std::vector<std::uint8_t> winner = UserEnter(2002, u"常胜", 2, 0, kUserStatusSit);
  std::memcpy(&record, winner.data(), sizeof record);
  record.score.dwWinCount = 7;
  record.score.dwLostCount = 3;
  std::memcpy(winner.data(), &record, sizeof record);
  script.users = {fleer, winner};
  script.tableStates = {{0, 0}, {0, 0}, {0, 0}, {0, 1}};
  CServerItemProxy* room = stage.Enter(script);
  ASSERT_NE(room, nullptr);
  CParameterGame* limits = room->GetGameParameters();
  ASSERT_NE(limits, nullptr);
  // Rates are compared on the scale given in the case comment, where 70 % is 70,000. So 20 % fled
  // (20,000) is above the 5,000 limit, and 70 % won passes the 5,000 minimum.
  limits->limitFleeRate = true;
  limits->maxFleeRate = 5000;
  limits->limitWinRate = true;
  limits->minWinRate = 5000;

  struct Case {
    std::uint16_t table, chair;
    bool ok;
    std::u16string message;
  };
  const std::vector<Case> cases = {
      {0, 0, true, u""},
      {1, 1, false, u"[ 逃跑者 ] 的逃率太高了，与您的设置不符！"},
      // 70 % is 70,000, above 5,000: the cut to 16 bits (4,464) would have refused it.
      {2, 1, true, u""},
      {3, 0, false, u"此游戏桌已经开始游戏了，暂时不能加入！"},
      {4, 0, false, u""},
      {0, 4, false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.table) + "," + std::to_string(c.chair));
    std::u16string message;
    EXPECT_EQ(room->CheckSeat(c.table, c.chair, false, message), c.ok);
    EXPECT_EQ(message, c.message);
  }
  // Quick join: tables with someone at them, starting at 0; the first acceptable is table 2.
  tagSearchTable search{};
  search.cbNotAllNull = 1;
  room->FindFreeSeat(search);
  EXPECT_EQ(+search.wResultTableID, 2);
  EXPECT_EQ(+search.wResultChairID, 1);
  // No rule accepts an empty table unless asked.
  tagSearchTable none{};
  room->FindFreeSeat(none);
  EXPECT_EQ(+none.wResultTableID, kInvalidTable);
  // Clicking an occupied chair looks on; the user's rights can forbid sitting.
  std::u16string message;
  // Clicking the fleer's own chair sends a look-on request instead of a sit-down, and it succeeds
  // even though sitting next to him was refused.
  EXPECT_TRUE(room->ClickSeat(1, 0, message));
  ASSERT_TRUE(stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubLookOn));
}

TEST(RoomSessionTest, HundredPlayerRoomsJoinChairThreeHundredWithoutLookingAtTables) {
  RoomStage stage;
  RoomScript script;
  script.tables = 1;
  script.chairs = 300;
  // The join-playing rule lets a seat be sought even though the single table is marked as playing.
  script.rule = kRuleJoinPlaying;
  script.tableStates = {{0, 1}};
  CServerItemProxy* room = stage.Enter(script);
  ASSERT_NE(room, nullptr);
  tagSearchTable search{};
  room->FindFreeSeat(search);
  EXPECT_EQ(+search.wResultTableID, 0);
  // With this rule the search does not scan the chairs; it returns kAnyChair and leaves the server
  // to pick the real chair.
  EXPECT_EQ(+search.wResultChairID, kAnyChair);
  std::u16string message;
  ASSERT_TRUE(room->ClickSeat(0, kAnyChair, message));
  ASSERT_TRUE(stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubSitDown));
  // The virtual chair is never stored in the table.
  std::uint16_t firstFree = 0;
  // After the sit-down for kAnyChair, all 300 chairs still count as free. firstFree is an output
  // of the call, and its value is not checked here.
  EXPECT_EQ(room->CountFreeChairs(0, firstFree), 300);
}

// A prompt answering the table-password question.
class AnswerPrompt final : public ITablePasswordPrompt {
 public:
  std::optional<std::u16string> answer;
  // Counts how many times the room asked, so a test can tell that a cancel happened and was not
  // skipped.
  int asked = 0;
  bool AskTablePassword(std::u16string_view, std::u16string_view prompt, std::u16string& password) override {
    ++asked;
    EXPECT_EQ(prompt, room_text::kPasswordPrompt);
    // With no answer set, the prompt returns false, which the room treats as the user cancelling.
    if (!answer) return false;
    password = *answer;
    return true;
  }
};

TEST(RoomSessionTest, ALockedTableAsksForItsPasswordAndCancellingSendsNothing) {
  RoomStage stage;
  RoomScript script;
  script.tableStates = {{0, 0}, {1, 0}};
  CServerItemProxy* room = stage.Enter(script);
  ASSERT_NE(room, nullptr);
  AnswerPrompt prompt;
  room->SetPasswordPrompt(&prompt);
  std::u16string message;
  // Table 1 is locked. The cancelled question makes ClickSeat fail, and the 100 ms pump then shows
  // that no sit-down went out.
  EXPECT_FALSE(room->ClickSeat(1, 0, message));
  EXPECT_EQ(prompt.asked, 1);
  platform::PumpUntil([] { return false; }, 100);
  EXPECT_TRUE(stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubSitDown).empty());
  prompt.answer = u"1234";
  EXPECT_TRUE(room->ClickSeat(1, 0, message));
  ASSERT_TRUE(stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubSitDown));
  const auto sit = stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubSitDown)[0];
  SitDownRequest request;
  std::memcpy(&request, sit.payload.data(), sizeof request);
  // The typed password is carried in the sit-down request's password field.
  EXPECT_EQ(PackedText<sizeof request.szPassword>(request.szPassword), u"1234");
  // Locking his own table sends the rules again with the password extension.
  room->SetTablePassword(u"abc");
  ASSERT_TRUE(stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubRuleRequest, 2));
  // The 12 extra bytes are "abc" and its terminating zero as four 16-bit characters (8 bytes),
  // plus 4 bytes that the extension adds.
  EXPECT_EQ(stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubRuleRequest)[1].payload.size(),
            13u + 4u + 8u);
}

TEST(RoomSessionTest, ChatHornsAndRoomMessagesReachTheFrame) {
  RoomStage stage;
  RoomScript script;
  script.users = {UserEnter(2001, u"快乐小猪", kInvalidTable, kInvalidChair, kUserStatusFree)};
  CServerItemProxy* room = stage.Enter(script);
  ASSERT_NE(room, nullptr);
  // Chats recorded while entering are cleared, so only the three pushed below are compared.
  stage.plaza.chats.clear();
  auto chat = [](std::uint32_t sender, std::uint32_t target, std::u16string_view text) {
    std::vector<std::uint8_t> bytes =
        Bytes(ChatHead{static_cast<std::uint16_t>(text.size()), 0, sender, target});
    const auto t = TextBytes(text, false);
    Append(bytes, t.data(), t.size());
    return bytes;
  };
  stage.Push(room_cmd::kMainUser, room_cmd::kSubChat, chat(2001, 0, u" 快乐小猪: 大家好"));
  // Sender 9999 is not in the room, and the next chat targets 9999. Both are dropped, so only the
  // first chat reaches the frame.
  stage.Push(room_cmd::kMainUser, room_cmd::kSubChat, chat(9999, 0, u"不在房间的人"));
  stage.Push(room_cmd::kMainUser, room_cmd::kSubChat, chat(2001, 9999, u"给不在的人"));
  EXPECT_EQ(stage.plaza.chats, std::vector<std::u16string>{u" 快乐小猪: 大家好"});
  EXPECT_EQ(room->GetLastChatSender(), 2001u);
  // Sending: 10 bytes and the text with its zero.
  ASSERT_TRUE(room->SendChat(u"你好", 255, 0));
  ASSERT_TRUE(stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubChat));
  EXPECT_EQ(stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubChat)[0].payload.size(), 10u + 6u);
  // A small horn and a room message.
  HornRecord horn{};
  horn.dwHornKind = kHornKindSmall;
  SetPackedText<sizeof horn.szSenderName>(horn.szSenderName, u"管理员");
  SetPackedText<sizeof horn.szContent>(horn.szContent, u"欢迎光临");
  stage.Push(room_cmd::kMainUser, room_cmd::kSubHorn1, Bytes(horn));
  EXPECT_TRUE(stage.plaza.Has("small-horn 管理员 欢迎光临"));
  RoomMessageRecord notice{};
  notice.wMessageKind = 1;
  // A text filling its whole field still reads as a terminated text.
  std::u16string full(256, u'字');
  // All 256 characters fill the field with no room left for a terminator. The room still shows
  // only the first 255.
  std::memcpy(notice.szContent, full.data(), sizeof notice.szContent);
  stage.Push(room_cmd::kMainUser, room_cmd::kSubRoomMessage1, Bytes(notice));
  ASSERT_FALSE(stage.plaza.messages.empty());
  EXPECT_EQ(stage.plaza.messages.back(), std::u16string(255, u'字'));
}

TEST(RoomSessionTest, SystemMessageWithCloseFlagsShowsABoxClosesTheRoomAndReturnsToTheList) {
  RoomStage stage;
  CServerItemProxy* room = stage.Enter();
  ASSERT_NE(room, nullptr);
  const std::u16string text = u"您已被管理员请出房间";
  // The 0x0102 flag word is the one this test's name describes as carrying the close flags. The
  // second field is the text length in characters.
  std::vector<std::uint8_t> message =
      Bytes(SystemMessageHead{0x0102, static_cast<std::uint16_t>(text.size())});
  const auto t = TextBytes(text, false);
  Append(message, t.data(), t.size());
  stage.Push(room_cmd::kMainSystem, room_cmd::kSubSystemMessage, message, 300);
  EXPECT_TRUE(stage.plaza.Has("system box 您已被管理员请出房间"));
  // One system message drives three frame steps: a box, leaving the view and the room going, after
  // which FindRoom no longer finds it.
  EXPECT_TRUE(stage.plaza.Has("leave-view"));
  EXPECT_TRUE(stage.plaza.Has("gone"));
  EXPECT_EQ(stage.proxy->FindRoom(kRoomServerId), nullptr);
}

TEST(RoomSessionTest, ALogonRefusedWithCode200DropsTheRoomFromTheCatalogue) {
  RoomStage stage;
  stage.onLogon = [](devserver::PacketConnection& c) {
    // Failure code 200 closes the room and also removes its server from the server list, as the
    // checks below show.
    c.SendPacket(room_cmd::kMainLogon, room_cmd::kSubLogonFailure, Failure(200, u"此游戏房间已经关闭"));
  };
  ASSERT_NE(stage.proxy->EnterPacketRoom(stage.proxy->GetServerListData().FindGameServer(kRoomServerId)),
            nullptr);
  ASSERT_TRUE(platform::PumpUntil([&] { return stage.plaza.Has("gone"); }, 3000));
  EXPECT_TRUE(stage.plaza.Has("request-failure"));
  EXPECT_EQ(stage.proxy->GetServerListData().FindGameServer(kRoomServerId), nullptr);
  EXPECT_EQ(stage.proxy->GetEnteringRoom(), nullptr);
}

// Three login servers whose game port refuses: the first attempt and five retries, then the
// room closes with its text.
TEST(RoomSessionTest, ARoomThatCannotConnectGivesUpAfterTheSixthAttemptWithThreeServers) {
  std::uint16_t closedPort = 0;
  {
    devserver::PacketServer probe;
    ASSERT_TRUE(probe.Listen());
    closedPort = probe.Port();
  }
  RoomStage stage;
  devserver::ClientConfigOptions config;
  config.loginHost = "127.0.0.1";
  config.loginPort = 1;
  config.gamePort = closedPort;
  devserver::WriteClientConfig(stage.directory, config);
  // The two hosts in serverinfo.ini plus the configured login host make the three servers checked
  // below.
  std::ofstream(stage.directory + "/serverinfo.ini", std::ios::binary)
      << devserver::ServerInfoText("127.0.0.2;127.0.0.3");
  stage.platformConfig->Load();
  ASSERT_EQ(stage.platformConfig->GetServerCount(), 3);
  ASSERT_NE(stage.proxy->EnterPacketRoom(stage.proxy->GetServerListData().FindGameServer(kRoomServerId)),
            nullptr);
  // Six failed attempts over three servers can take a while, hence the 10 s limit.
  ASSERT_TRUE(platform::PumpUntil([&] { return stage.plaza.Has("gone"); }, 10000));
  const std::string closed = "closed 3 " + platform::Utf16ToUtf8(room_text::kLinkFailed);
  EXPECT_TRUE(stage.plaza.Has(closed));
  // Exactly one "closed" call is made. The room reports its failure once, after the last attempt,
  // and not after each retry.
  EXPECT_EQ(std::count_if(stage.plaza.calls.begin(), stage.plaza.calls.end(),
                          [](const std::string& c) { return c.rfind("closed", 0) == 0; }),
            1);
}

TEST(RoomSessionTest, AKnownUserEnteringAgainChangesOnlyTheLocalUsersMatchValues) {
  RoomStage stage;
  RoomScript script;
  script.users = {UserEnter(2001, u"老朋友", kInvalidTable, kInvalidChair, kUserStatusFree, 100)};
  CServerItemProxy* room = stage.Enter(script);
  ASSERT_NE(room, nullptr);
  stage.Push(room_cmd::kMainUser, room_cmd::kSubUserEnter,
             UserEnter(2001, u"改名了", kInvalidTable, kInvalidChair, kUserStatusFree, 999));
  IClientUserItem* other = room->GetUserManager()->FindUserById(2001);
  EXPECT_EQ(other->GetNickName(), u"老朋友");
  EXPECT_EQ(other->GetUserScore(), 100);
  std::vector<std::uint8_t> again =
      UserEnter(kLocalUserId, u"张三", kInvalidTable, kInvalidChair, kUserStatusFree, 7777);
  UserEnterRecord record;
  std::memcpy(&record, again.data(), sizeof record);
  // For the local user, the loveliness field of a second enter becomes his match marker.
  record.score.lLoveLiness = 42;
  std::memcpy(again.data(), &record, sizeof record);
  stage.Push(room_cmd::kMainUser, room_cmd::kSubUserEnter, again);
  EXPECT_EQ(room->GetLocalUser()->GetMatchMarker(), 42u);
  EXPECT_EQ(room->GetLocalUser()->GetScoreSnapshot(), 7777);
  EXPECT_EQ(stage.user->score, 7777);
  // The second enters update existing users; neither adds a new one, so the count stays at the two
  // users.
  EXPECT_EQ(room->GetUserManager()->GetUserCount(), 2u);
}

TEST(RoomSessionTest, LeavingAMatchRoomWithoutPlayingAsksAndNoKeepsTheRoom) {
  RoomStage stage;
  CServerItemProxy* room = stage.Enter();
  ASSERT_NE(room, nullptr);
  // A nonzero match marker marks the user as being in a match. This is what makes closing the room
  // ask first.
  room->GetLocalUser()->SetMatchMarker(5);
  stage.plaza.confirmAnswer = 0;
  // The close command is posted to the room's window, so it runs only when the pump handles it.
  platform::PostMessage(room->GetWindow(), 0x0111, kRoomCommandClose, 0);
  platform::PumpUntil([] { return false; }, 100);
  ASSERT_EQ(stage.plaza.confirms.size(), 1u);
  EXPECT_EQ(stage.plaza.confirms[0], room_text::kMatchQuit);
  EXPECT_EQ(stage.proxy->FindRoom(kRoomServerId), room);
  stage.plaza.confirmAnswer = 1;
  platform::PostMessage(room->GetWindow(), 0x0111, kRoomCommandClose, 0);
  ASSERT_TRUE(platform::PumpUntil([&] { return stage.plaza.Has("gone"); }, 2000));
  // Once the room has gone after the yes answer, the user record outside the room shows a score of
  // 0.
  EXPECT_EQ(stage.user->score, 0);
}

TEST(RoomSessionTest, SignOutAsksToLeaveARunningGameAndARefusalKeepsTheRoom) {
  RoomStage stage;
  CServerItemProxy* room = stage.Enter();
  ASSERT_NE(room, nullptr);
  stage.Push(room_cmd::kMainUser, room_cmd::kSubUserStatus,
             UserStatus(kLocalUserId, 0, 0, kUserStatusPlaying));
  stage.plaza.confirmAnswer = 0;
  // The checks follow straight after each call, so the logout event is handled, question included,
  // before SendPlatformEvent returns.
  stage.events->SendPlatformEvent(kEventLogout, 0);
  EXPECT_EQ(stage.proxy->FindRoom(kRoomServerId), room);
  EXPECT_FALSE(stage.plaza.Has("all-rooms-closed"));
  stage.plaza.confirmAnswer = 1;
  stage.events->SendPlatformEvent(kEventLogout, 0);
  EXPECT_TRUE(stage.plaza.Has("all-rooms-closed"));
  EXPECT_EQ(stage.proxy->FindRoom(kRoomServerId), nullptr);
  // Leaving the running game stood him up with force before the room closed.
  ASSERT_TRUE(stage.WaitReceived(room_cmd::kMainUser, room_cmd::kSubStandUp));
  // The stand-up's last byte is 1, the forced form, as when the game client closes.
  EXPECT_EQ(stage.ReceivedOf(room_cmd::kMainUser, room_cmd::kSubStandUp)[0].payload.back(), 1);
}

}  // namespace

namespace {

// Random packets of every command the session reads while in service: sizes around each rule,
// random bytes. Nothing crashes, refused payloads change nothing, and what is kept stays inside
// the room's model (the commands that close the room are tested above).
TEST(RoomSessionTest, RandomPacketsNeverBreakTheSession) {
  RoomStage stage;
  RoomScript script;
  script.users = {UserEnter(2001, u"棋乐无穷", 1, 0, kUserStatusSit)};
  CServerItemProxy* room = stage.Enter(script);
  ASSERT_NE(room, nullptr);
  // With the start succeeding, a status that seats the local user takes the client-start path, not
  // the failure path tested earlier.
  stage.processManager->startSucceeds = true;
  // A fixed seed makes every run send the same sequence of packets.
  std::mt19937 random(20261213);
  struct Rule {
    PacketCommand command;
    std::size_t pivot;
  };
  // Each pivot is the size around which packets for that command are built. Some commands appear
  // twice, to test two sizes.
  const Rule rules[] = {{{1, 100}, 26},  {{1, 102}, 0},   {{2, 100}, 35},  {{2, 101}, 10},  {{2, 102}, 39},
                        {{2, 103}, 0},   {{2, 104}, 4},   {{3, 12}, 4},    {{3, 100}, 86},  {{3, 100}, 160},
                        {{3, 101}, 64},  {{3, 102}, 9},   {{3, 103}, 6},   {{3, 201}, 20},  {{3, 202}, 518},
                        {{3, 303}, 330}, {{4, 100}, 14},  {{4, 101}, 8},   {{5, 1}, 2},     {{100, 1}, 8},
                        {{200, 3}, 16}};
  constexpr int kRuns = 30000;
  int accepted = 0;
  for (int i = 0; i < kRuns; ++i) {
    const Rule& rule = rules[random() % std::size(rules)];
    std::size_t size = rule.pivot + random() % 9;
    // The size is pivot + 0..8 minus 4, giving pivot−4 to pivot+4. For example, a pivot of 26
    // gives 22 to 30. Sizes below 4 are kept as they are, so a pivot of 0 gives 0 to 4.
    size = size >= 4 ? size - 4 : size;
    // In one case of five, the size is replaced by any value from 0 to 699. This value still fits
    // the 16-bit length passed to OnSocketRead.
    if (random() % 5 == 0) size = random() % 700;
    std::vector<std::uint8_t> payload(size);
    for (auto& b : payload) b = static_cast<std::uint8_t>(random());
    // Often plausible users and seats, so that the deeper paths run too.
    if (rule.command.mainCommand == 3 && size >= 9 && random() % 2 == 0) {
      // Ids 2001 to 2040 include the scripted user. Tables 0 to 4 and chairs 0 to 2 include places
      // just outside the default 4 tables of 2 chairs.
      const std::uint32_t id = 2001 + random() % 40;
      const std::uint16_t table = random() % 5, chair = random() % 3;
      // The user id sits at byte 4 for sub 100 and at byte 0 for the others. The seat goes at
      // bytes 21 and 23 for sub 100, and at bytes 4 and 6 for sub 102.
      const std::size_t idAt = rule.command.subCommand == 100 ? 4 : 0;
      if (size >= idAt + 4) std::memcpy(&payload[idAt], &id, 4);
      if (rule.command.subCommand == 100 && size >= 26) {
        std::memcpy(&payload[21], &table, 2);
        std::memcpy(&payload[23], &chair, 2);
      }
      if (rule.command.subCommand == 102) {
        std::memcpy(&payload[4], &table, 2);
        std::memcpy(&payload[6], &chair, 2);
      }
    }
    if (rule.command.mainCommand == 2 && rule.command.subCommand == 101 && size >= 10) {
      // Table and chair counts range past kMaxRoomTables and kMaxTableChairs, so the limits
      // checked below are tested.
      const std::uint16_t tables = random() % 2000, chairs = random() % 400;
      std::memcpy(&payload[0], &tables, 2);
      std::memcpy(&payload[2], &chairs, 2);
    }
    const std::uint32_t usersBefore = room->GetUserManager()->GetUserCount();
    // Every packet is read without dropping the connection, whatever its size or content.
    ASSERT_TRUE(room->OnSocketRead(0, rule.command, payload.data(), static_cast<std::uint16_t>(size)));
    const std::uint32_t users = room->GetUserManager()->GetUserCount();
    if (rule.command.mainCommand == 3 && rule.command.subCommand == 100) {
      // An enter may add at most one user, and only when the packet holds a whole enter record. A
      // status may remove at most one, and only when it is whole. All other commands leave the
      // count unchanged.
      ASSERT_TRUE(users == usersBefore || (size >= sizeof(UserEnterRecord) && users == usersBefore + 1));
      accepted += users != usersBefore;
    } else if (rule.command.mainCommand == 3 && rule.command.subCommand == 102) {
      ASSERT_TRUE(users == usersBefore || (size >= sizeof(UserStatusRecord) && users + 1 == usersBefore));
    } else {
      ASSERT_EQ(users, usersBefore);
    }
    ASSERT_LE(room->GetTableCount(), kMaxRoomTables);
    ASSERT_LE(room->GetChairCount(), kMaxTableChairs);
    for (std::uint16_t u = 0; IClientUserItem* user = room->GetUserManager()->GetUserAt(u); ++u) {
      // Names and signatures that are kept stay under 32 characters, however long the bytes claim
      // they are.
      ASSERT_LT(user->GetNickName().size(), 32u);
      ASSERT_LT(user->GetSignature().size(), 32u);
    }
    // Every 50 packets, each seated user must be the same object the user manager holds under his
    // id.
    for (std::uint16_t t = 0; i % 50 == 0 && t < room->GetTableCount(); ++t) {
      for (std::uint16_t c = 0; c < room->GetChairCount(); ++c) {
        if (IClientUserItem* seated = room->GetSeatUser(t, c)) {
          ASSERT_EQ(room->GetUserManager()->FindUserById(seated->GetUserId()), seated);
        }
      }
    }
    // Every 500 packets, the queue is pumped briefly so that any posted close would run and record
    // "gone".
    if (i % 500 == 0) {
      platform::PumpUntil([] { return false; }, 1);
      ASSERT_FALSE(stage.plaza.Has("gone")) << "the room closed after packet " << i;
    }
  }
  // More than 40 accepted enters shows that the planted ids and seats reach the deeper paths, not
  // only the size checks.
  EXPECT_GT(accepted, 40);
  EXPECT_NE(room->GetSessionState(), kRoomStateClosed);
}

}  // namespace
