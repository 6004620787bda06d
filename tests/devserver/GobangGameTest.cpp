// The 五子棋 table game: against a host that records what the game does, and inside a real room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "devserver/GameRoom.h"
#include "devserver/GobangGame.h"
#include "platform/MessageLoop.h"

namespace zenvo::devserver {
namespace {

using namespace games::gobang;
using Bytes = std::vector<std::uint8_t>;

// The one table number the game is built with; each host override checks it with EXPECT_EQ, so a
// send or lookup for any other table fails the test.
constexpr std::uint16_t kTable = 3;
// The chairs here are only 0 and 1, so this value cannot be mistaken for a chair in Sent::to.
constexpr std::uint16_t kTableWide = 0xFFFE;  // "sent to the table" in the record of sends

// One call the game made to the host; the payload is copied out of the span, so the record is
// still readable after the call returns.
struct Sent {
  std::uint16_t to;  // a chair, or kTableWide
  std::uint16_t mainCommand;
  std::uint16_t subCommand;
  Bytes payload;

  // Both command numbers must match, so a send with the right sub command under the wrong main
  // command does not count.
  bool Is(std::uint16_t m, std::uint16_t s) const { return mainCommand == m && subCommand == s; }
  // Reads the payload as a fixed-size record: a size mismatch fails the test, but only min(size,
  // sizeof) bytes are copied into a zeroed record, so a short payload leaves the rest zero instead
  // of reading past the buffer.
  template <typename Record>
  Record As() const {
    EXPECT_EQ(payload.size(), sizeof(Record));
    Record record{};
    std::memcpy(&record, payload.data(), std::min(payload.size(), sizeof record));
    return record;
  }
};

// A table of two chairs that behaves like the room: it starts the game when both chairs hold
// ready players (bots are always ready), and stops it on EndGame.
class FakeHost : public TableGameHost {
 public:
  // User ids in chairs 0 and 1; a 0 means the chair is empty, which ChairUser, IsBotChair and
  // SetReady all treat that way.
  std::uint32_t users[2] = {101, 102};
  // A chair marked here counts as ready without a ready command, and IsBotChair reports it only
  // while that chair has a user.
  bool bots[2] = {false, false};
  // Cleared when a game starts, so each later game again needs both chairs to be ready.
  bool ready[2] = {false, false};
  // The host's own view of the table; EndGame only calls Stop while it is set, so one game is
  // stopped at most once from here.
  bool playing = false;
  WorldRoom room{.id = 4, .kind = kGobangKind, .name = "五子棋"};
  // Must point at the game before any call can reach SetReady or EndGame; the fixture constructor
  // sets it.
  GobangGame* game = nullptr;
  std::vector<Sent> sent;
  std::vector<std::string> log;  // scores, ends and seats, in order

  // Chairs past 1 read as empty.
  std::uint32_t ChairUser(std::uint16_t table, std::uint16_t chair) const override {
    EXPECT_EQ(table, kTable);
    return chair < 2 ? users[chair] : 0;
  }
  void SendToChair(std::uint16_t table, std::uint16_t chair, std::uint16_t m, std::uint16_t s,
                   std::span<const std::uint8_t> payload) override {
    EXPECT_EQ(table, kTable);
    sent.push_back({chair, m, s, Bytes(payload.begin(), payload.end())});
  }
  void SendToTable(std::uint16_t table, std::uint16_t m, std::uint16_t s,
                   std::span<const std::uint8_t> payload) override {
    EXPECT_EQ(table, kTable);
    sent.push_back({kTableWide, m, s, Bytes(payload.begin(), payload.end())});
  }
  // Logs every call, even with no game running, and then stops the game from inside the game's own
  // end path. The test for five in a row checks that the score lines come before "end game".
  void EndGame(std::uint16_t) override {
    log.push_back("end game");
    if (!playing) return;
    playing = false;
    game->Stop();
  }
  const WorldRoom& Settings() const override { return room; }
  bool IsBotChair(std::uint16_t, std::uint16_t chair) const override {
    return chair < 2 && bots[chair] && users[chair] != 0;
  }
  // The game starts once both chairs have users and each chair is ready or a bot. Example: with
  // bots[1] set, Ready(0) sets ready[0], `all` becomes true and the game starts at once.
  void SetReady(std::uint16_t, std::uint16_t chair) override {
    ready[chair] = true;
    const bool all = (ready[0] || bots[0]) && (ready[1] || bots[1]) && users[0] != 0 && users[1] != 0;
    if (all && !playing) {
      playing = true;
      ready[0] = ready[1] = false;
      game->Start();
    }
  }
  // Logs each request and answers with botToSpare, so a test can make seating fail and check that
  // the game tries again.
  bool SeatBot(std::uint16_t, std::uint16_t chair) override {
    log.push_back("seat bot " + std::to_string(chair));
    return botToSpare;
  }
  bool botToSpare = true;
  // Logs "score <chair> <change> <outcome>"; any outcome other than win or loss prints as draw.
  void ChangeScore(std::uint16_t, std::uint16_t chair, std::int64_t change, Outcome outcome) override {
    const char* what = outcome == Outcome::kWin ? "win" : outcome == Outcome::kLoss ? "loss" : "draw";
    log.push_back("score " + std::to_string(chair) + " " + std::to_string(change) + " " + what);
  }

  // Hands back every send since the last Take and empties the record, so each check sees only what
  // the step it follows produced.
  std::vector<Sent> Take() { return std::exchange(sent, {}); }
};

// Default settings except a one-second bot wait.
GobangSettings TestSettings() {
  GobangSettings settings;
  settings.botJoinSeconds = 1;
  return settings;
}

class GobangGameTest : public ::testing::Test {
 protected:
  // host is declared before game, so it is built first and can be handed to the game's
  // constructor; the back pointer is set afterwards.
  GobangGameTest() : game(host, kTable, TestSettings()) { host.game = &game; }

  // Feeds one packet to the game as if it came from the chair; lookOn marks the sender as a
  // looker-on.
  void Command(std::uint16_t chair, std::uint16_t m, std::uint16_t s, const Bytes& payload = {},
               bool lookOn = false) {
    game.OnPlayerCommand(chair, lookOn, PacketCommand{m, s}, payload);
  }
  void Ready(std::uint16_t chair) { Command(chair, cmd::kMainFrame, cmd::kSubReady); }
  // The move record is two bytes, x then y; values above 255 would be cut down by the cast.
  void Move(std::uint16_t chair, int x, int y) {
    Command(chair, cmd::kMainGame, cmd::kSubMove,
            Bytes{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)});
  }
  // Readies both chairs so FakeHost::SetReady starts the game, then drops the status and start
  // sends so the test sees only later traffic.
  void StartBoth() {
    Ready(0);
    Ready(1);
    ASSERT_TRUE(game.Running());
    host.Take();
  }

  FakeHost host;
  GobangGame game;
};

TEST_F(GobangGameTest, BothReadyStartsAGameWithBlackOnChairZeroAndThirtySeconds) {
  Ready(0);
  EXPECT_FALSE(game.Running());
  auto sent = host.Take();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].Is(cmd::kMainFrame, cmd::kSubGameStatus));
  EXPECT_EQ(sent[0].to, kTableWide);
  const auto waiting = sent[0].As<GameStatusRecord>();
  // The unary plus turns byte fields into int, so gtest prints them as numbers instead of
  // characters.
  EXPECT_EQ(+waiting.cbStatus, kStatusWaiting);
  EXPECT_EQ(+waiting.cbReady[0], 1);
  EXPECT_EQ(+waiting.cbReady[1], 0);
  EXPECT_EQ(+waiting.wBlackChair, kNoChair);

  Ready(1);
  ASSERT_TRUE(game.Running());
  sent = host.Take();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].Is(cmd::kMainGame, cmd::kSubGameStart));
  const auto start = sent[0].As<GameStartRecord>();
  EXPECT_EQ(+start.wBlackChair, 0);
  EXPECT_EQ(+start.wFirstChair, 0);
  EXPECT_EQ(+start.wMoveSeconds, 30);
  EXPECT_EQ(game.CurrentChair(), 0);
  EXPECT_EQ(game.TimeLeft(), 30);
}

TEST_F(GobangGameTest, FiveInARowEndsTheGameAndMovesTheScore) {
  StartBoth();
  // Black (chair 0) builds row 7 from x = 3; white answers on row 9.
  for (int i = 0; i < 4; ++i) {
    Move(0, 3 + i, 7);
    Move(1, 3 + i, 9);
  }
  auto sent = host.Take();
  ASSERT_EQ(sent.size(), 8u);
  // Sends alternate between chair 0 and chair 1, and move i lands at x = 3 + i / 2. For example, i
  // = 5 is chair 1 at (5, 9), with chair 0 next.
  for (std::size_t i = 0; i < sent.size(); ++i) {
    ASSERT_TRUE(sent[i].Is(cmd::kMainGame, cmd::kSubMoveMade)) << i;
    EXPECT_EQ(sent[i].to, kTableWide);
    const auto made = sent[i].As<MoveMadeRecord>();
    EXPECT_EQ(+made.wChair, i % 2);
    EXPECT_EQ(+made.cbX, 3 + i / 2);
    EXPECT_EQ(+made.cbY, i % 2 == 0 ? 7 : 9);
    EXPECT_EQ(+made.wNextChair, (i + 1) % 2);
    EXPECT_EQ(+made.wTimeLeft, 30);
  }
  // Eight stones in, no score and no end yet.
  EXPECT_TRUE(host.log.empty());

  // Black's row 7 now runs from x = 3 to x = 7, which is five in a row.
  Move(0, 7, 7);
  EXPECT_FALSE(game.Running());
  sent = host.Take();
  // Three sends: the last move, the end of the game, and the table's waiting status.
  ASSERT_EQ(sent.size(), 3u);
  const auto last = sent[0].As<MoveMadeRecord>();
  EXPECT_EQ(+last.wChair, 0);
  EXPECT_EQ(+last.wNextChair, kNoChair);
  EXPECT_EQ(+last.wTimeLeft, 0);
  ASSERT_TRUE(sent[1].Is(cmd::kMainGame, cmd::kSubGameEnd));
  const auto end = sent[1].As<GameEndRecord>();
  EXPECT_EQ(+end.cbReason, static_cast<std::uint8_t>(EndReason::kFive));
  EXPECT_EQ(+end.wWinnerChair, 0);
  EXPECT_EQ(+end.lScoreChange[0], 20);
  EXPECT_EQ(+end.lScoreChange[1], -20);
  // The scores move before the table stops; then everybody sees the table waiting.
  EXPECT_EQ(host.log, (std::vector<std::string>{"score 0 20 win", "score 1 -20 loss", "end game"}));
  ASSERT_TRUE(sent[2].Is(cmd::kMainFrame, cmd::kSubGameStatus));
  const auto status = sent[2].As<GameStatusRecord>();
  EXPECT_EQ(+status.cbStatus, kStatusWaiting);
  // Nine moves: four black, four white and the winning stone. Board cells are indexed y * 15 + x,
  // so black's (5, 7) is cell 110, and the status still shows the finished board.
  EXPECT_EQ(+status.wMoveCount, 9);
  EXPECT_EQ(+status.cbLastX, 7);
  EXPECT_EQ(+status.cbBoard[7 * 15 + 5], kCellBlack);
  EXPECT_EQ(+status.cbBoard[9 * 15 + 5], kCellWhite);

  // The next game gives black to chair 1.
  StartBoth();
  // Black passes to the other chair for the next game, and black moves first.
  EXPECT_EQ(game.BlackChair(), 1);
  EXPECT_EQ(game.CurrentChair(), 1);
  EXPECT_EQ(game.Rules().Board().StoneCount(), 0);
}

TEST_F(GobangGameTest, IllegalMovesAreAnsweredToTheMoverAlone) {
  // The reply to this early move (not playing) is dropped by the Take below.
  Move(0, 7, 7);  // before any game
  Ready(0);
  Ready(1);
  host.Take();
  // Black opens at (7, 7), so white is to move in every case below.
  Move(0, 7, 7);
  host.Take();
  struct Case {
    std::uint16_t chair;
    Bytes payload;
    IllegalReason reason;
  };
  // In order: chair 0 moves out of turn; white plays on black's stone; x = 15 is past a 15-wide
  // row; y = 200 is off the board.
  const Case cases[] = {
      {0, {8, 8}, IllegalReason::kNotYourTurn},
      {1, {7, 7}, IllegalReason::kOccupied},
      {1, {15, 3}, IllegalReason::kOffBoard},
      {1, {2, 200}, IllegalReason::kOffBoard},
  };
  for (const Case& c : cases) {
    Command(c.chair, cmd::kMainGame, cmd::kSubMove, c.payload);
    const auto sent = host.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, c.chair);
    ASSERT_TRUE(sent[0].Is(cmd::kMainGame, cmd::kSubIllegalMove));
    const auto refused = sent[0].As<IllegalMoveRecord>();
    EXPECT_EQ(+refused.cbReason, static_cast<std::uint8_t>(c.reason));
    EXPECT_EQ(+refused.cbX, c.payload[0]);
    EXPECT_EQ(+refused.cbY, c.payload[1]);
  }
  // Records of the wrong size, and moves of lookers-on, get no answer at all.
  for (const Bytes& bad : {Bytes{}, Bytes{1}, Bytes{1, 2, 3}}) Command(1, cmd::kMainGame, cmd::kSubMove, bad);
  // The same move sent as a looker-on is ignored.
  Command(1, cmd::kMainGame, cmd::kSubMove, Bytes{8, 8}, true);
  // A give-up that carries a payload is ignored too: the game is still running below.
  Command(1, cmd::kMainFrame, cmd::kSubGiveUp, Bytes{1});
  EXPECT_TRUE(host.Take().empty());
  // Only black's opening stands, and white is still to move.
  EXPECT_EQ(game.Rules().Moves().size(), 1u);
  EXPECT_EQ(game.CurrentChair(), 1);
  EXPECT_TRUE(game.Running());
}

TEST_F(GobangGameTest, IllegalMoveBeforeTheGameSaysSo) {
  Move(1, 7, 7);
  const auto sent = host.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].As<IllegalMoveRecord>().cbReason, static_cast<std::uint8_t>(IllegalReason::kNotPlaying));
}

TEST_F(GobangGameTest, GivingUpLetsTheOtherWin) {
  StartBoth();
  Move(0, 7, 7);
  host.Take();
  Command(0, cmd::kMainFrame, cmd::kSubGiveUp);  // black gives up although white is to move
  EXPECT_FALSE(game.Running());
  const auto sent = host.Take();
  // Only the first send is checked, so extra sends after the end are allowed.
  ASSERT_GE(sent.size(), 1u);
  const auto end = sent[0].As<GameEndRecord>();
  EXPECT_EQ(+end.cbReason, static_cast<std::uint8_t>(EndReason::kGiveUp));
  EXPECT_EQ(+end.wWinnerChair, 1);
  EXPECT_EQ(+end.lScoreChange[0], -20);
  EXPECT_EQ(+end.lScoreChange[1], 20);
  // Scores are reported chair 0 first, whichever chair lost.
  EXPECT_EQ(host.log, (std::vector<std::string>{"score 0 -20 loss", "score 1 20 win", "end game"}));
}

TEST_F(GobangGameTest, RunningOutOfTimeLosesAfterAWarning) {
  StartBoth();
  Move(0, 7, 7);
  host.Take();
  // Each Tick takes one second off the mover's clock: 19 ticks bring white from 30 to 11 with
  // nothing sent.
  for (int i = 0; i < 19; ++i) game.Tick();
  EXPECT_TRUE(host.Take().empty());
  EXPECT_EQ(game.TimeLeft(), 11);
  // The 20th tick reaches 10 seconds and warns white, the chair to move.
  game.Tick();
  auto sent = host.Take();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].Is(cmd::kMainGame, cmd::kSubTimeWarning));
  EXPECT_EQ(sent[0].As<TimeWarningRecord>().wChair, 1);
  EXPECT_EQ(sent[0].As<TimeWarningRecord>().wTimeLeft, 10);
  // Nine more ticks leave 1 second; the 30th tick ends the game on time, with black winning.
  for (int i = 0; i < 9; ++i) game.Tick();
  EXPECT_TRUE(game.Running());
  game.Tick();
  EXPECT_FALSE(game.Running());
  sent = host.Take();
  ASSERT_GE(sent.size(), 1u);
  const auto end = sent[0].As<GameEndRecord>();
  EXPECT_EQ(+end.cbReason, static_cast<std::uint8_t>(EndReason::kTimeOut));
  EXPECT_EQ(+end.wWinnerChair, 0);
  EXPECT_EQ(+end.lScoreChange[0], 20);
  // A tick after the end sends nothing.
  game.Tick();
  EXPECT_TRUE(host.Take().empty());
}

TEST_F(GobangGameTest, AMoveResetsTheClock) {
  StartBoth();
  // 25 ticks leave black 5 seconds; the move restarts the clock at 30 for white.
  for (int i = 0; i < 25; ++i) game.Tick();
  Move(0, 7, 7);
  EXPECT_EQ(game.TimeLeft(), 30);
  EXPECT_EQ(game.CurrentChair(), 1);
}

TEST_F(GobangGameTest, StopInTheMiddleTellsTheTableOnceAndThenNothingMore) {
  StartBoth();
  Move(0, 7, 7);
  host.Take();
  // The host is told first that it is no longer playing, as a room that stops the game itself
  // would be, so EndGame cannot call Stop a second time.
  host.playing = false;
  game.Stop();  // a player left: the room stops the game
  auto sent = host.Take();
  ASSERT_EQ(sent.size(), 1u);
  const auto end = sent[0].As<GameEndRecord>();
  EXPECT_EQ(+end.cbReason, static_cast<std::uint8_t>(EndReason::kPlayerLeft));
  EXPECT_EQ(+end.wWinnerChair, kNoChair);
  EXPECT_EQ(+end.lScoreChange[0], 0);
  EXPECT_EQ(+end.lScoreChange[1], 0);
  EXPECT_TRUE(host.log.empty()) << "no score moves when a player leaves";

  // A second Stop, more ticks, a bot move and a give-up after the end must all stay silent.
  game.Stop();
  for (int i = 0; i < 40; ++i) game.Tick();
  game.PlayBot();
  Command(1, cmd::kMainFrame, cmd::kSubGiveUp);
  EXPECT_FALSE(game.Running());
  EXPECT_TRUE(host.Take().empty());
  EXPECT_TRUE(host.log.empty());
}

TEST_F(GobangGameTest, ABotPlaysItsChairToTheEnd) {
  host.bots[1] = true;
  Ready(0);  // the bot is ready already
  ASSERT_TRUE(game.Running());
  // The bot holds white because black goes to chair 0 in the first game.
  EXPECT_FALSE(game.BotMoveDue()) << "the player has black";
  // GobangAi(99) chooses black's moves; the loop is capped at kPoints turns, so it cannot run
  // forever.
  GobangAi player(99);
  int moves = 0;
  while (game.Running() && moves < kPoints) {
    if (game.CurrentChair() == 0) {
      const auto p = player.ChooseMove(game.Rules().Board(), Stone::kBlack);
      ASSERT_TRUE(p.has_value());
      Move(0, p->x, p->y);
    } else {
      // Every white turn must have a bot move due, and PlayBot makes it.
      ASSERT_TRUE(game.BotMoveDue());
      game.PlayBot();
    }
    ++moves;
  }
  EXPECT_FALSE(game.Running());
  const auto sent = host.Take();
  const auto end = std::find_if(sent.begin(), sent.end(),
                                [](const Sent& s) { return s.Is(cmd::kMainGame, cmd::kSubGameEnd); });
  ASSERT_NE(end, sent.end());
  const auto record = end->As<GameEndRecord>();
  EXPECT_NE(+record.cbReason, static_cast<std::uint8_t>(EndReason::kPlayerLeft));
  int botMoves = 0;
  for (const Sent& s : sent) {
    if (s.Is(cmd::kMainGame, cmd::kSubMoveMade) && s.As<MoveMadeRecord>().wChair == 1) ++botMoves;
  }
  // No ticks run and nobody gives up, so the game ends on five in a row: black needs at least five
  // stones to win, and white always moves right after black, so white has made at least four moves
  // either way.
  EXPECT_GE(botMoves, 4);
  EXPECT_EQ(host.log.back(), "end game");
  // Two score lines, then "end game".
  EXPECT_EQ(host.log.size(), 3u);
}

TEST_F(GobangGameTest, ALonePlayerGetsABotAfterTheWait) {
  // Chair 1 is emptied, and the seat change makes a bot join due.
  host.users[1] = 0;
  game.OnSeatsChanged();
  EXPECT_TRUE(game.BotJoinDue());
  host.botToSpare = false;
  // SeatBot fails, so the join stays due.
  game.JoinBot();
  EXPECT_EQ(host.log, std::vector<std::string>{"seat bot 1"});
  EXPECT_TRUE(game.BotJoinDue()) << "no bot to spare: it looks again later";
  host.botToSpare = true;
  // SeatBot succeeds, so the join is no longer due.
  game.JoinBot();
  EXPECT_EQ(host.log, (std::vector<std::string>{"seat bot 1", "seat bot 1"}));
  EXPECT_FALSE(game.BotJoinDue());

  // Two players, or nobody: no bot is called.
  host.log.clear();
  // Both chairs are filled again.
  host.users[1] = 102;
  game.OnSeatsChanged();
  EXPECT_FALSE(game.BotJoinDue());
  game.JoinBot();
  host.users[0] = host.users[1] = 0;
  game.OnSeatsChanged();
  EXPECT_FALSE(game.BotJoinDue());
  game.JoinBot();
  EXPECT_TRUE(host.log.empty());
}

TEST_F(GobangGameTest, ALookerOnAsksForThePosition) {
  StartBoth();
  Move(0, 4, 5);
  host.Take();
  Command(1, cmd::kMainFrame, cmd::kSubReady, {}, true);
  const auto sent = host.Take();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].Is(cmd::kMainFrame, cmd::kSubGameStatus));
  const auto status = sent[0].As<GameStatusRecord>();
  EXPECT_EQ(+status.cbStatus, kStatusPlaying);
  EXPECT_EQ(+status.wCurrentChair, 1);
  EXPECT_EQ(+status.wBlackChair, 0);
  EXPECT_EQ(+status.cbBoard[5 * 15 + 4], kCellBlack);
  EXPECT_EQ(+status.wMoveCount, 1);
  EXPECT_TRUE(game.Running());
}

// Room 4 sets winScore 50 and a 0.5-second wait; room 5 leaves both out and gets 20 and 5. A
// negative wait makes parsing fail, with the field named in the error.
TEST(GobangSettingsTest, TheRoomSetsTheScoreAndTheWait) {
  std::string error;
  const auto world =
      ParseWorld(R"({"kinds": [{"id": 103, "type": 1, "name": "五子棋", "process": "ZenvoGobang.exe"}],
      "types": [{"id": 1, "name": "棋类"}],
      "rooms": [{"id": 4, "kind": 103, "name": "五子棋", "winScore": 50, "botJoinSeconds": 0.5},
                {"id": 5, "kind": 103, "name": "五子棋二"}]})",
                 error);
  ASSERT_TRUE(world.has_value()) << error;
  const GobangSettings custom = GobangSettings::ForRoom(world->rooms[0]);
  EXPECT_EQ(custom.winScore, 50);
  EXPECT_DOUBLE_EQ(custom.botJoinSeconds, 0.5);
  const GobangSettings plain = GobangSettings::ForRoom(world->rooms[1]);
  EXPECT_EQ(plain.winScore, 20);
  EXPECT_DOUBLE_EQ(plain.botJoinSeconds, 5);
  EXPECT_FALSE(
      ParseWorld(R"({"rooms": [{"id": 4, "kind": 103, "name": "x", "botJoinSeconds": -1}]})", error));
  EXPECT_NE(error.find("botJoinSeconds"), std::string::npos);
}

// The same game inside a room: seats, readiness, bots and scores as the room's users see them.
struct RoomRecorder : RoomEvents {
  // Text log of the room's events and sends, searched with Saw.
  std::vector<std::string> lines;
  // Each score the room reports, tagged with the user id.
  std::vector<std::pair<std::uint32_t, ScoreBlock>> scores;
  void OnUserEntered(GameRoom&, const RoomUser&) override {}
  void OnUserStatus(GameRoom&, const RoomUser& user) override {
    lines.push_back("status " + std::to_string(user.userId) + " " + std::to_string(user.status));
  }
  void OnTableStatus(GameRoom& room, std::uint16_t table) override {
    lines.push_back("table " + std::to_string(table) + (room.IsPlaying(table) ? " playing" : " waiting"));
  }
  void OnUserScore(GameRoom&, const RoomUser& user) override { scores.emplace_back(user.userId, user.score); }
  void SendToUser(GameRoom&, std::uint32_t userId, std::uint16_t m, std::uint16_t s,
                  std::span<const std::uint8_t>) override {
    // Records "to <user> <main>/<sub>", so tests match sends by those two numbers and ignore the
    // payload.
    lines.push_back("to " + std::to_string(userId) + " " + std::to_string(m) + "/" + std::to_string(s));
  }
  bool Saw(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

// Builds a room user with the given id and score; bot users get the bot flag and a different
// nickname.
RoomUser Player(std::uint32_t id, std::int64_t score, bool bot = false) {
  RoomUser user;
  user.userId = id;
  user.nickname = bot ? u"机器人" : u"玩家";
  user.score.lScore = score;
  user.bot = bot;
  return user;
}

TEST(GobangRoomTest, TheTableStartsOnReadyAndTheScoresReachTheRoom) {
  RoomRecorder events;
  // No bots, and no winScore, so the room uses the default score of 20.
  WorldRoom settings{.id = 4, .kind = kGobangKind, .name = "五子棋", .tables = 2, .chairs = 2, .bots = 0};
  GameRoom room(settings, events, GobangGame::Factory());
  ASSERT_TRUE(room.Enter(Player(1, 100)));
  ASSERT_TRUE(room.Enter(Player(2, 500)));
  ASSERT_TRUE(room.SitDown(1, 0, 0, {}).Granted());
  ASSERT_TRUE(room.SitDown(2, 0, 1, {}).Granted());
  EXPECT_FALSE(room.IsPlaying(0)) << "a full table waits for both players to be ready";

  room.OnGameCommand(1, {cmd::kMainFrame, cmd::kSubReady}, {});
  EXPECT_EQ(room.FindUser(1)->status, kUserStatusReady);
  EXPECT_FALSE(room.IsPlaying(0));
  room.OnGameCommand(2, {cmd::kMainFrame, cmd::kSubReady}, {});
  ASSERT_TRUE(room.IsPlaying(0));
  EXPECT_EQ(room.FindUser(2)->status, kUserStatusPlaying);
  EXPECT_TRUE(events.Saw("to 1 200/100"));
  EXPECT_TRUE(events.Saw("to 2 200/100"));

  // User 2 gives up, so user 1 wins: 100 + 20 = 120, and 500 - 20 = 480.
  room.OnGameCommand(2, {cmd::kMainFrame, cmd::kSubGiveUp}, {});
  EXPECT_FALSE(room.IsPlaying(0));
  ASSERT_EQ(events.scores.size(), 2u);
  EXPECT_EQ(events.scores[0].first, 1u);
  EXPECT_EQ(+events.scores[0].second.lScore, 120);
  EXPECT_EQ(+events.scores[0].second.dwWinCount, 1u);
  EXPECT_EQ(events.scores[1].first, 2u);
  EXPECT_EQ(+events.scores[1].second.lScore, 480);
  EXPECT_EQ(+events.scores[1].second.dwLostCount, 1u);
  EXPECT_EQ(+room.FindUser(1)->score.lScore, 120);
  // After the game both users are back to sitting, not playing.
  EXPECT_EQ(room.FindUser(1)->status, kUserStatusSit);
  EXPECT_EQ(room.FindUser(2)->status, kUserStatusSit);

  // Standing up in the middle of the next game ends it for the other without a score.
  room.OnGameCommand(1, {cmd::kMainFrame, cmd::kSubReady}, {});
  room.OnGameCommand(2, {cmd::kMainFrame, cmd::kSubReady}, {});
  ASSERT_TRUE(room.IsPlaying(0));
  events.lines.clear();
  // Standing up in the middle of a game ends it; the score list stays at two entries.
  room.StandUp(1);
  EXPECT_FALSE(room.IsPlaying(0));
  EXPECT_TRUE(events.Saw("to 2 200/103"));
  EXPECT_EQ(events.scores.size(), 2u);
  EXPECT_EQ(room.FindUser(2)->status, kUserStatusSit);
}

TEST(GobangRoomTest, ABotJoinsALonePlayerIsReadyAndPlays) {
  RoomRecorder events;
  WorldRoom settings{.id = 4, .kind = kGobangKind, .name = "五子棋", .tables = 2, .chairs = 2, .bots = 1};
  // A wait of zero seconds, so the bot joins on the next turn of the loop.
  settings.botJoinSeconds = 0;
  GameRoom room(settings, events, GobangGame::Factory());
  // The user id the room gives its first bot; that user enters as a bot with a score of 1000.
  const std::uint32_t botId = BotUserId(settings, 0);
  ASSERT_TRUE(room.Enter(Player(botId, 1000, true)));
  ASSERT_TRUE(room.Enter(Player(1, 100)));
  // The player sits in chair 0 of table 1.
  ASSERT_TRUE(room.SitDown(1, 1, 0, {}).Granted());
  room.OnGameCommand(1, {cmd::kMainFrame, cmd::kSubReady}, {});
  EXPECT_EQ(room.ChairUser(1, 1), 0u) << "the bot comes after the wait, not at once";

  // The wait of 0 seconds runs out on the next turn of the event loop.
  ASSERT_TRUE(platform::PumpUntil([&] { return room.ChairUser(1, 1) == botId; }, 5000));
  EXPECT_TRUE(room.IsPlaying(1)) << "the player was ready and the bot is ready at once";
  EXPECT_TRUE(events.Saw("status " + std::to_string(botId) + " " + std::to_string(kUserStatusReady)));

  // The player (black) moves; the bot answers after its thinking time.
  room.OnGameCommand(1, {cmd::kMainGame, cmd::kSubMove}, Bytes{7, 7});
  // Cleared after the move, so Saw below only matches sends that come after the player's stone.
  events.lines.clear();
  ASSERT_TRUE(platform::PumpUntil([&] { return events.Saw("to 1 200/101"); }, 5000));

  // When the player leaves, the game ends and the bot goes back to the room.
  room.Leave(1);
  EXPECT_FALSE(room.IsPlaying(1));
  EXPECT_EQ(room.ChairUser(1, 1), 0u);
  EXPECT_EQ(room.FindUser(botId)->status, kUserStatusFree);
}

}  // namespace
}  // namespace zenvo::devserver
