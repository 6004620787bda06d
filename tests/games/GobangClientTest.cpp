// The 五子棋 game client: the board as drawn, the window driven through its channel sink, the
// program on its own, and a whole game of the program against the server's table game through
// the hall's real bridge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bridge/ProcessManager.h"
#include "devserver/GobangGame.h"
#include "games/gobang/BoardWidget.h"
#include "games/gobang/GobangProtocol.h"
#include "games/gobang/GobangWindow.h"
#include "games/gobang/PlayerCard.h"
#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "room/GameLevelParser.h"
#include "tests/bridge/BridgeFakes.h"
#include "tests/support/TestEnvironment.h"

namespace zenvo::games::gobang {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Turns a protocol record into the byte payload that the window's OnGamePacket takes, via
// RecordBytes.
template <typename Record>
Bytes Of(const Record& record) {
  return RecordBytes(record);
}

// ---------------------------------------------------------------------------------------------
// The board as drawn.

bool Dark(QColor c) {
  // Near black in every channel, as at the centre of a black stone.
  return c.red() < 80 && c.green() < 80 && c.blue() < 80;
}
bool Light(QColor c) {
  // Near white; blue is allowed a little lower than red and green.
  return c.red() > 210 && c.green() > 210 && c.blue() > 200;
}
// Warm wood: clearly more red than green, more green than blue.
bool Wood(QColor c) {
  // For example (200, 160, 100) passes: 200 > 170, 200 > 160 + 20 and 160 > 100 + 30. A grey (150,
  // 150, 150) fails.
  return c.red() > 170 && c.red() > c.green() + 20 && c.green() > c.blue() + 30;
}

TEST(GobangBoardTest, DrawsDarkAndLightStonesOnWarmWoodWithARedLastMove) {
  BoardWidget board;
  board.resize(600, 600);
  GobangBoard position;
  position.Set(3, 3, Stone::kBlack);
  position.Set(11, 11, Stone::kWhite);
  position.Set(0, 14, Stone::kBlack);  // a corner stone stays on the board
  position.Set(7, 7, Stone::kWhite);
  board.SetPosition(position, Point{7, 7});
  // grab renders the widget into a pixmap, so the test works on pixels without needing a visible
  // window.
  const QImage image = board.grab().toImage();
  ASSERT_FALSE(image.isNull());
  const double cell = board.CellSize();
  // At 600 px a cell must exceed 30 px, so that half-cell offsets land clearly between the lines.
  ASSERT_GT(cell, 30.0);

  // Samples the pixel at the point rounded to whole pixels.
  auto at = [&](QPointF p) { return image.pixelColor(p.toPoint()); };
  EXPECT_TRUE(Dark(at(board.Centre({3, 3})))) << at(board.Centre({3, 3})).name().toStdString();
  EXPECT_TRUE(Dark(at(board.Centre({0, 14}))));
  EXPECT_TRUE(Light(at(board.Centre({11, 11})))) << at(board.Centre({11, 11})).name().toStdString();
  // Half a cell off a point lies between the grid lines: bare wood.
  for (Point p : {Point{5, 5}, Point{1, 12}, Point{12, 1}}) {
    // Half a cell right and down lands in the middle of a square, away from both lines through the
    // point.
    const QColor wood = at(board.Centre(p) + QPointF(cell / 2, cell / 2));
    EXPECT_TRUE(Wood(wood)) << p.x << "," << p.y << " " << wood.name().toStdString();
  }
  // The last move carries the red mark on its white stone.
  const QColor mark = at(board.Centre({7, 7}));
  EXPECT_GT(mark.red(), 180);
  EXPECT_LT(mark.green(), 90);
  // A grid line is dark brown, not wood.
  const QColor line = at(board.Centre({5, 5}) + QPointF(cell / 2, 0));
  EXPECT_LT(line.red(), 120) << line.name().toStdString();
}

TEST(GobangBoardTest, MapsPositionsToPointsAndClicksToMoves) {
  BoardWidget board;
  board.resize(500, 500);
  board.show();
  for (Point p : {Point{0, 0}, Point{14, 14}, Point{7, 3}}) {
    EXPECT_EQ(board.PointAt(board.Centre(p)), p);
    // 0.3 of a cell off in x and up in y still snaps to the same point.
    EXPECT_EQ(board.PointAt(board.Centre(p) + QPointF(board.CellSize() * 0.3, -board.CellSize() * 0.3)), p);
  }
  // Exactly half a cell diagonally off a point maps to no point at all.
  EXPECT_FALSE(board.PointAt(board.Centre({7, 7}) + QPointF(board.CellSize() / 2, board.CellSize() / 2)));
  // Pixel (2, 2) lies in the margin before the first point.
  EXPECT_FALSE(board.PointAt({2, 2}));

  std::vector<Point> clicks;
  // The callback records each point the board reports as clicked.
  board.SetOnPointClicked([&](Point p) { clicks.push_back(p); });
  GobangBoard position;
  position.Set(4, 4, Stone::kBlack);
  board.SetPosition(position, Point{4, 4});
  // SetPlayable has not been called yet, so this click must not reach the callback.
  QTest::mouseClick(&board, Qt::LeftButton, {}, board.Centre({6, 2}).toPoint());
  EXPECT_TRUE(clicks.empty()) << "not playable: clicks do nothing";
  board.SetPlayable(Stone::kWhite);
  // (4, 4) holds a black stone, so only the following click on the empty (6, 2) may be reported.
  QTest::mouseClick(&board, Qt::LeftButton, {}, board.Centre({4, 4}).toPoint());  // taken
  QTest::mouseClick(&board, Qt::LeftButton, {}, board.Centre({6, 2}).toPoint());
  EXPECT_EQ(clicks, std::vector<Point>{(Point{6, 2})});
}

// ---------------------------------------------------------------------------------------------
// The window, driven through its sink as the channel would.

GameUser User(std::uint32_t id, std::uint16_t chair, const std::u16string& name, std::int64_t score,
              std::uint8_t status = kUserStatusSit) {
  // Every user sits at table 5, matching info.tableId in Open. The face is id % 13, so user 1 gets
  // face 1 and user 2 gets face 2.
  GameUser user;
  user.userId = id;
  user.tableId = 5;
  user.chairId = chair;
  user.status = status;
  user.nickName = name;
  user.score.lScore = score;
  user.faceId = static_cast<std::uint16_t>(id % 13);
  return user;
}

// One command the window sent. The payload is copied out of the span, which only lives for the
// call.
struct SentCommand {
  std::uint16_t mainId, subId;
  Bytes payload;
};

class GobangWindowTest : public ::testing::Test {
 protected:
  // Builds the window and replays the hall's start-up in order: levels, server info, both users,
  // then config finished. The sender is set first, so anything the window sends during start-up
  // lands in `sent`.
  void Open(ClientOptions options = {}, std::uint16_t myChair = 0) {
    window = std::make_unique<GobangWindow>(options);
    window->SetSender([this](std::uint16_t m, std::uint16_t s, std::span<const std::uint8_t> payload) {
      sent.push_back({m, s, Bytes(payload.begin(), payload.end())});
      return true;
    });
    window->SetOnFinished([this] { finished = true; });
    window->resize(940, 680);
    window->show();
    GameServerInfo info;
    info.tableId = 5;
    info.chairId = myChair;
    info.userId = 1;
    info.kindId = 103;
    info.serverName = u"五子棋新手场";
    // Levels by score threshold. 60 falls in the 50 band and 200 in the 150 band, as the card
    // checks below expect.
    window->OnLevelList({{0, u"新手"}, {50, u"入门"}, {150, u"棋童"}});
    window->OnServerInfo(info);
    window->OnUserEnter(User(1, myChair, u"张三", 60));
    // The opponent takes whichever chair the local player does not: chair 1 for chair 0, chair 0
    // otherwise.
    window->OnUserEnter(User(2, myChair == 0 ? 1 : 0, u"李四", 200));
    window->OnConfigFinished();
  }
  template <typename Record>
  bool Server(std::uint16_t m, std::uint16_t s, const Record& record) {
    // Hands the encoded record to the window as if it came from the server. The result is whether
    // the window took it.
    const Bytes bytes = Of(record);
    return window->OnGamePacket(m, s, bytes.data(), static_cast<std::uint16_t>(bytes.size()));
  }
  QString Text(const char* name) { return window->findChild<QLabel*>(name)->text(); }
  QPushButton* Button(const char* name) { return window->findChild<QPushButton*>(name); }
  bool Visible(const char* name) { return window->findChild<QWidget*>(name)->isVisible(); }
  // PlayerCard has no meta-object of its own: found as a widget by name.
  const PlayerView& Card(const char* name) {
    // Returns a reference into the card's current view. Tests copy it, as at CARD_ME below, to
    // keep a fixed snapshot.
    return static_cast<PlayerCard*>(window->findChild<QWidget*>(name))->Player();
  }

  std::unique_ptr<GobangWindow> window;
  std::vector<SentCommand> sent;
  bool finished = false;
};

TEST_F(GobangWindowTest, ReadiesPlaysAndShowsTheResult) {
  Open();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("五子棋 - 五子棋新手场"));
  EXPECT_TRUE(Visible("BTN_START"));
  EXPECT_FALSE(Visible("BTN_GIVEUP"));
  EXPECT_FALSE(Visible("PNL_RESULT"));
  EXPECT_TRUE(sent.empty()) << "nobody gets ready without the player";

  QTest::mouseClick(Button("BTN_START"), Qt::LeftButton);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].mainId, cmd::kMainFrame);
  EXPECT_EQ(sent[0].subId, cmd::kSubReady);
  EXPECT_TRUE(sent[0].payload.empty());
  EXPECT_FALSE(Button("BTN_START")->isEnabled());
  EXPECT_EQ(Text("LBL_TURN"), QStringLiteral("已准备，等待对方准备…"));

  // With the local chair 0, this start makes it black and to move with 30 seconds, as the checks
  // below show.
  ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubGameStart, GameStartRecord{0, 0, 30}));
  EXPECT_EQ(Text("LBL_TURN"), QStringLiteral("轮到您落子"));
  EXPECT_EQ(Text("LBL_CLOCK"), QStringLiteral("30 秒"));
  EXPECT_TRUE(Visible("BTN_GIVEUP"));
  EXPECT_FALSE(Visible("BTN_START"));
  EXPECT_EQ(window->Board().Playable(), Stone::kBlack);

  // A click on the board sends the move; the board waits for the server's answer.
  sent.clear();
  QTest::mouseClick(&window->Board(), Qt::LeftButton, {}, window->Board().Centre({7, 7}).toPoint());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].subId, cmd::kSubMove);
  // A move's payload is two bytes: x, then y.
  EXPECT_EQ(sent[0].payload, (Bytes{7, 7}));
  // The board locks after sending, until the server confirms the move.
  EXPECT_EQ(window->Board().Playable(), Stone::kEmpty);

  // Chair 0's stone lands at 7,7 and chair 1 moves next, so the local player now waits.
  ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubMoveMade, MoveMadeRecord{0, 7, 7, 1, 30}));
  EXPECT_EQ(Text("LBL_TURN"), QStringLiteral("等待对方落子"));
  EXPECT_EQ(window->Table().Board().At(7, 7), Stone::kBlack);
  ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubMoveMade, MoveMadeRecord{1, 8, 8, 0, 30}));
  EXPECT_EQ(window->Table().Board().At(8, 8), Stone::kWhite);
  // The occupied point 8,8 is reported back; the window shows its note but the board keeps its
  // stones.
  ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubIllegalMove, IllegalMoveRecord{2, 8, 8}));
  EXPECT_EQ(Text("LBL_NOTE"), QStringLiteral("这里已经有棋子了，请另选位置。"));
  ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubTimeWarning, TimeWarningRecord{0, 10}));
  EXPECT_EQ(Text("LBL_NOTE"), QStringLiteral("请尽快落子，还剩 10 秒。"));
  EXPECT_EQ(Text("LBL_CLOCK"), QStringLiteral("10 秒"));

  // The deciding move: nobody is to move while the end is on its way.
  ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubMoveMade, MoveMadeRecord{0, 9, 9, kNoChair, 0}));
  EXPECT_EQ(Text("LBL_TURN"), QStringLiteral("本局结束"));
  EXPECT_FALSE(Visible("LBL_CLOCK"));
  EXPECT_FALSE(Visible("BTN_GIVEUP"));
  ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubGameEnd,
                     GameEndRecord{static_cast<std::uint8_t>(EndReason::kFive), 0, {20, -20}}));
  EXPECT_TRUE(Visible("PNL_RESULT"));
  EXPECT_EQ(Text("LBL_RESULT_TITLE"), QStringLiteral("您赢了！"));
  EXPECT_EQ(Text("LBL_RESULT_REASON"), QStringLiteral("五子连珠"));
  EXPECT_EQ(Text("LBL_RESULT_SCORE"), QStringLiteral("积分 +20"));
  EXPECT_FALSE(Visible("BTN_GIVEUP"));
  // The count goes up once per end record received.
  EXPECT_EQ(window->GamesPlayed(), 1);

  sent.clear();
  // Playing again sends a fresh ready and hides the result panel.
  QTest::mouseClick(Button("BTN_AGAIN"), Qt::LeftButton);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].subId, cmd::kSubReady);
  EXPECT_FALSE(Visible("PNL_RESULT"));
}

TEST_F(GobangWindowTest, TellsEachEndInItsOwnWords) {
  struct Case {
    EndReason reason;
    std::uint16_t winner;
    std::int64_t mine;
    const char* title;
    const char* why;
    const char* score;
  };
  // The same reason reads differently depending on whether the winner is the local chair 0. The
  // draw and the opponent-left cases name no winner.
  const Case cases[] = {
      {EndReason::kFive, 1, -20, "您输了", "五子连珠", "积分 -20"},
      {EndReason::kBoardFull, kNoChair, 0, "和棋", "棋盘已满，双方和棋", "积分 0"},
      {EndReason::kGiveUp, 0, 20, "您赢了！", "对方认输", "积分 +20"},
      {EndReason::kGiveUp, 1, -20, "您输了", "您认输了", "积分 -20"},
      {EndReason::kTimeOut, 1, -20, "您输了", "您落子超时", "积分 -20"},
      {EndReason::kTimeOut, 0, 50, "您赢了！", "对方落子超时", "积分 +50"},
      {EndReason::kPlayerLeft, kNoChair, 0, "本局结束", "对方离开了游戏", "积分 0"},
  };
  Open();
  for (const Case& c : cases) {
    // Each case starts a new game in which chair 1 is black and to move, so the local player is
    // waiting when the end arrives.
    ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubGameStart, GameStartRecord{1, 1, 30}));
    EXPECT_EQ(Text("LBL_TURN"), QStringLiteral("等待对方落子"));
    ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubGameEnd,
                       GameEndRecord{static_cast<std::uint8_t>(c.reason), c.winner, {c.mine, -c.mine}}));
    EXPECT_EQ(Text("LBL_RESULT_TITLE"), QString::fromUtf8(c.title));
    EXPECT_EQ(Text("LBL_RESULT_REASON"), QString::fromUtf8(c.why));
    EXPECT_EQ(Text("LBL_RESULT_SCORE"), QString::fromUtf8(c.score));
  }
  // Records of the wrong size are not taken.
  const Bytes shortEnd(5, 0);
  // A five-byte end record is refused.
  EXPECT_FALSE(window->OnGamePacket(cmd::kMainGame, cmd::kSubGameEnd, shortEnd.data(), 5));
  // A move record with no bytes is refused.
  EXPECT_FALSE(window->OnGamePacket(cmd::kMainGame, cmd::kSubMoveMade, nullptr, 0));
  // An unknown sub-command, 77, is refused even though it carries bytes.
  EXPECT_FALSE(window->OnGamePacket(cmd::kMainGame, 77, shortEnd.data(), 5));
}

TEST_F(GobangWindowTest, ShowsBothPlayersWithLevelAndColour) {
  Open({}, 1);
  ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubGameStart, GameStartRecord{0, 0, 30}));
  // The local player (chair 1) has white and waits; his card is at the bottom.
  EXPECT_EQ(Text("LBL_TURN"), QStringLiteral("等待对方落子"));
  // Black went to chair 0, so the local chair 1 plays white.
  EXPECT_EQ(window->Table().MyColour(), Stone::kWhite);
  const PlayerView mine = Card("CARD_ME");
  const PlayerView other = Card("CARD_OPPONENT");
  EXPECT_EQ(mine.nickname, QStringLiteral("张三"));
  // 60 points reaches the 50 threshold but not 150.
  EXPECT_EQ(mine.level, QStringLiteral("入门"));  // 60 points
  EXPECT_EQ(mine.colour, Stone::kWhite);
  EXPECT_EQ(mine.role, QStringLiteral("您"));
  EXPECT_FALSE(mine.toMove);
  EXPECT_EQ(other.nickname, QStringLiteral("李四"));
  EXPECT_EQ(other.level, QStringLiteral("棋童"));  // 200 points
  EXPECT_EQ(other.colour, Stone::kBlack);
  EXPECT_TRUE(other.toMove);

  // A new score from the hall shows at once.
  window->OnUserScore(User(1, 1, u"张三", 170));
  EXPECT_EQ(Card("CARD_ME").score, 170);
  EXPECT_EQ(Card("CARD_ME").level, QStringLiteral("棋童"));
  // The opponent leaves the table: his card empties.
  window->OnUserStatus(2, kInvalidTable, kInvalidChair, kUserStatusFree);
  EXPECT_FALSE(Card("CARD_OPPONENT").present);
  EXPECT_TRUE(Card("CARD_ME").present);
  EXPECT_FALSE(finished);
  // The player himself stood up: the game closes.
  window->OnUserStatus(1, kInvalidTable, kInvalidChair, kUserStatusFree);
  EXPECT_TRUE(finished);
}

TEST_F(GobangWindowTest, AutoplayReadiesMovesAndStopsAfterItsGames) {
  ClientOptions options;
  options.autoplay = true;
  options.autoplayDelayMs = 0;
  options.autoplayGames = 2;
  Open(options);
  // PumpUntil runs the message loop until the predicate holds or 5000 passes. Autoplay sends its
  // ready from the loop, with no click.
  ASSERT_TRUE(platform::PumpUntil([&] { return !sent.empty(); }, 5000));
  EXPECT_EQ(sent[0].subId, cmd::kSubReady);
  EXPECT_EQ(window->Board().Playable(), Stone::kEmpty) << "autoplay takes no clicks";

  ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubGameStart, GameStartRecord{0, 0, 30}));
  ASSERT_TRUE(platform::PumpUntil([&] { return sent.size() == 2; }, 5000));
  EXPECT_EQ(sent[1].subId, cmd::kSubMove);
  // On an empty board autoplay opens at 7,7, the centre.
  EXPECT_EQ(sent[1].payload, (Bytes{7, 7}));
  ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubMoveMade, MoveMadeRecord{0, 7, 7, 1, 30}));
  ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubMoveMade, MoveMadeRecord{1, 7, 8, 0, 30}));
  ASSERT_TRUE(platform::PumpUntil([&] { return sent.size() == 3; }, 5000));
  ASSERT_EQ(sent[2].payload.size(), 2u);
  // The second autoplay move has to be a point still empty on the client's own board.
  EXPECT_TRUE(window->Table().Board().IsEmpty(sent[2].payload[0], sent[2].payload[1]));

  // The first game ends: it gets ready again for its second and last one.
  const GameEndRecord lost{static_cast<std::uint8_t>(EndReason::kGiveUp), 1, {-20, 20}};
  // A give-up loss ends game one of two. Autoplay then readies for the second.
  ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubGameEnd, lost));
  ASSERT_TRUE(platform::PumpUntil([&] { return sent.size() == 4; }, 5000));
  EXPECT_EQ(sent[3].subId, cmd::kSubReady);
  ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubGameStart, GameStartRecord{1, 1, 30}));
  ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubGameEnd, lost));
  // Pumps the whole 100, because the predicate is never true, giving autoplay every chance to send
  // something more.
  platform::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(sent.size(), 4u) << "two games played: no more readiness";
  EXPECT_EQ(window->GamesPlayed(), 2);
}

TEST_F(GobangWindowTest, ALookerOnAsksForTheGameAndSeesIt) {
  // Built by hand to seat a looker-on: user 3, in chair 1, with look-on status.
  window = std::make_unique<GobangWindow>(ClientOptions{});
  window->SetSender([this](std::uint16_t m, std::uint16_t s, std::span<const std::uint8_t> payload) {
    sent.push_back({m, s, Bytes(payload.begin(), payload.end())});
    return true;
  });
  GameServerInfo info;
  info.tableId = 5;
  info.chairId = 1;
  info.userId = 3;
  window->OnServerInfo(info);
  window->OnUserEnter(User(1, 0, u"张三", 60));
  window->OnUserEnter(User(2, 1, u"李四", 200));
  window->OnUserEnter(User(3, 1, u"王五", 0, kUserStatusLookOn));
  window->OnConfigFinished();
  // The looker-on asks for the game with a single ready as soon as config finishes.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].subId, cmd::kSubReady);

  GameStatusRecord status{};
  status.cbStatus = kStatusPlaying;
  status.wBlackChair = 1;
  status.wCurrentChair = 0;
  status.wTimeLeft = 12;
  status.wMoveCount = 1;
  status.cbLastX = 2;
  status.cbLastY = 3;
  // Cells are row-major, 15 to a row, so (2, 3) is index 3 * 15 + 2 = 47.
  status.cbBoard[3 * 15 + 2] = kCellBlack;
  ASSERT_TRUE(Server(cmd::kMainFrame, cmd::kSubGameStatus, status));
  EXPECT_FALSE(window->Table().IsPlayer());
  EXPECT_EQ(window->Table().Board().At(2, 3), Stone::kBlack);
  // Black is chair 1 and chair 0 is current, so white is to move.
  EXPECT_EQ(Text("LBL_TURN"), QStringLiteral("白方落子"));
  EXPECT_FALSE(Button("BTN_START")->isVisibleTo(window.get()));
  EXPECT_FALSE(Button("BTN_GIVEUP")->isVisibleTo(window.get()));
  // A board cell outside the colours makes the record unusable.
  status.cbBoard[0] = 7;
  EXPECT_FALSE(Server(cmd::kMainFrame, cmd::kSubGameStatus, status));
}

TEST_F(GobangWindowTest, SnapshotsAfterMovesAndAtTheEnd) {
  ClientOptions options;
  options.snapshotDirectory = QString::fromStdString(test::FreshDirectory("gobang-snapshots"));
  Open(options);
  ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubGameStart, GameStartRecord{0, 0, 30}));
  const QString game = options.snapshotDirectory + QStringLiteral("/ZenvoGobang-game.png");
  const QString result = options.snapshotDirectory + QStringLiteral("/ZenvoGobang-result.png");
  // The game picture is not written at the start, only after a move.
  EXPECT_FALSE(QFile::exists(game));
  ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubMoveMade, MoveMadeRecord{0, 7, 7, 1, 30}));
  const QImage picture(game);
  ASSERT_FALSE(picture.isNull());
  // The picture is the window in device pixels: its size times the pixel ratio.
  EXPECT_EQ(picture.size(), window->size() * window->devicePixelRatio());
  EXPECT_FALSE(QFile::exists(result));
  ASSERT_TRUE(Server(cmd::kMainGame, cmd::kSubGameEnd,
                     GameEndRecord{static_cast<std::uint8_t>(EndReason::kGiveUp), 0, {20, -20}}));
  EXPECT_FALSE(QImage(result).isNull());
}

// A game in play as the player sees it, with the hall's face pictures; kept as a picture for
// review where ZENVO_SNAPSHOT_DIR points.
TEST_F(GobangWindowTest, DrawsAGameInPlayWithFacesAndThePreviewStone) {
  const std::string folder = test::FreshDirectory("gobang-faces");
  // The source skin folder is linked into a fresh program directory, which is where the face
  // pictures are loaded from.
  std::filesystem::create_directory_symlink(test::SourceDirectory() + "/skin", folder + "/skin");
  platform::SetProgramDirectory(folder);
  Open();
  GameStatusRecord status{};
  status.cbStatus = kStatusPlaying;
  status.wBlackChair = 0;
  status.wCurrentChair = 0;
  status.wTimeLeft = 24;
  // Eight stones each, so 16 moves. The last move, (6, 7), is a white stone, and black chair 0 is
  // again to move.
  const Point black[] = {{7, 7}, {8, 6}, {6, 8}, {8, 8}, {9, 7}, {6, 6}, {5, 9}, {9, 5}};
  const Point white[] = {{8, 7}, {7, 6}, {9, 9}, {7, 8}, {10, 8}, {5, 5}, {4, 10}, {6, 7}};
  for (Point p : black) status.cbBoard[p.y * 15 + p.x] = kCellBlack;
  for (Point p : white) status.cbBoard[p.y * 15 + p.x] = kCellWhite;
  status.wMoveCount = 16;
  status.cbLastX = 6;
  status.cbLastY = 7;
  ASSERT_TRUE(Server(cmd::kMainFrame, cmd::kSubGameStatus, status));
  EXPECT_EQ(Text("LBL_TURN"), QStringLiteral("轮到您落子"));
  EXPECT_FALSE(Card("CARD_ME").face.isNull()) << "the hall's face picture";
  EXPECT_FALSE(Card("CARD_OPPONENT").face.isNull());
  // Hovering over the empty (10, 4) draws the preview stone there.
  QTest::mouseMove(&window->Board(), window->Board().Centre({10, 4}).toPoint());

  const QImage image = window->grab().toImage();
  // Where the board sits in the window. Board coordinates are shifted by this to index the
  // window's image.
  const QPoint boardAt = window->Board().mapTo(window.get(), QPoint(0, 0));
  const QColor mark = image.pixelColor((window->Board().Centre({6, 7}) + boardAt).toPoint());
  EXPECT_GT(mark.red(), 180) << "the last move's red mark";
  EXPECT_LT(mark.green(), 90);
  // The preview stone is a faint black: darker than the wood around it, lighter than a stone.
  // (Looked at off the grid lines, which cross at the point itself.)
  const QPointF inside(window->Board().CellSize() * 0.2, window->Board().CellSize() * 0.25);
  const QColor preview = image.pixelColor((window->Board().Centre({10, 4}) + inside + boardAt).toPoint());
  const QColor stone = image.pixelColor((window->Board().Centre({9, 5}) + inside + boardAt).toPoint());
  EXPECT_LT(preview.red(), 180) << preview.name().toStdString();
  // The preview must be over 60 redder than the real black stone at (9, 5), so it reads as faint.
  EXPECT_GT(preview.red(), stone.red() + 60)
      << preview.name().toStdString() << " " << stone.name().toStdString();
  // The picture is only kept when the variable is set and not empty.
  if (const char* keep = std::getenv("ZENVO_SNAPSHOT_DIR"); keep != nullptr && *keep != '\0')
    image.save(QString::fromLocal8Bit(keep) + QStringLiteral("/ZenvoGobang-play.png"));
}

// ---------------------------------------------------------------------------------------------
// The program.

struct ProgramRun {
  // -1 means popen failed or the program did not exit normally.
  int exitCode = -1;
  std::string output;
};

// Runs the client through the shell with stderr joined to stdout. The arguments go in as given,
// without quoting.
ProgramRun RunClient(const std::string& arguments) {
  const std::string command =
      test::ShellQuote(test::ProgramBinDirectory() + "/ZenvoGobang") + " " + arguments + " 2>&1";
  ProgramRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  const int status = ::pclose(pipe);
  // WIFEXITED and WEXITSTATUS separate a normal exit code from ending by a signal.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(GobangProgramTest, WithoutTheHallItSaysWhereToStartAndEnds) {
  const ProgramRun alone = RunClient("");
  EXPECT_EQ(alone.exitCode, 1);
  EXPECT_NE(alone.output.find("请从游戏大厅进入游戏。"), std::string::npos) << alone.output;
  // A window handle that matches nothing still fails with a pointer to the hall.
  const ProgramRun stale = RunClient("/Transmittal:12345");  // no such window
  EXPECT_EQ(stale.exitCode, 1);
  EXPECT_NE(stale.output.find("游戏大厅"), std::string::npos) << stale.output;
  const ProgramRun help = RunClient("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("ZENVO_GAME_AUTOPLAY"), std::string::npos);
}

// The hall and the game server in one: the real bridge starts the program, hands it the room
// and relays its commands to a table game, whose second chair is a bot.
class HallTable final : public devserver::TableGameHost, public IProcessManagerSink {
 public:
  // The chair 0 user, who is the program under test.
  static constexpr std::uint32_t kPlayer = 11;
  static constexpr std::uint32_t kBot = 900401;

  // Room 4 of the gobang kind. Bot moves come 10 to 40 ms apart, and the game is hosted on this
  // object at table 0. The bot starts as a copy of the player, so it shares gameId, table, status
  // and 12 wins, and then gets its own id, chair 1, face, name and 1520 points.
  HallTable() {
    room.id = 4;
    room.kind = devserver::kGobangKind;
    room.name = "五子棋";
    devserver::GobangSettings settings;
    settings.botMinDelayMs = 10;
    settings.botMaxDelayMs = 40;
    game = std::make_unique<devserver::GobangGame>(*this, 0, settings);
    me.userId = kPlayer;
    me.gameId = 8001;
    me.tableId = 0;
    me.chairId = 0;
    me.status = kUserStatusSit;
    me.faceId = 3;
    me.nickName = u"张三";
    me.score.lScore = 860;
    me.score.dwWinCount = 12;
    bot = me;
    bot.userId = kBot;
    bot.chairId = 1;
    bot.faceId = 8;
    bot.nickName = u"棋友小白";
    bot.score.lScore = 1520;
    // The level list sent to the client is read from the source tree.
    levels.LoadLevelFile(test::SourceDirectory() + "/games/levels/ZenvoGobang/GameLevel.ini");
  }

  // IUnknownEx.
  void Release() override {}
  // Hands out only the sink and the base interface; any other request gets null.
  void* QueryInterface(const Guid& guid, std::uint32_t version) override {
    if (QueryMatches<IProcessManagerSink>(guid, version)) return static_cast<IProcessManagerSink*>(this);
    if (QueryMatches<IUnknownEx>(guid, version)) return static_cast<IUnknownEx*>(this);
    return nullptr;
  }

  // IProcessManagerSink.
  bool OnGameClientLost() override {
    // Ends the long wait in the end-to-end test early.
    lost = true;
    return true;
  }
  bool OnGameClientClosed(std::uint32_t exitCode) override {
    closedWith = static_cast<int>(exitCode);
    return true;
  }
  // The client is up: send the same start-up sequence the window tests replay, with config
  // finished last.
  bool OnGameClientReady(bool) override {
    tagClientServerInfo info;
    info.wTableID = 0;
    info.wChairID = 0;
    info.dwUserID = kPlayer;
    info.wKindID = devserver::kGobangKind;
    info.wServerID = room.id;
    info.serverName = u"五子棋新手场";
    manager->SendLevelList(levels);
    manager->SendServerInfo(info);
    manager->SendUserEnter(me);
    manager->SendUserEnter(bot);
    manager->SendToClient(channel_cmd::kMainConfig, channel_cmd::kSubConfigFinished);
    return true;
  }
  bool OnGameClientData(std::uint16_t mainId, std::uint16_t subId, const void* data,
                        std::uint16_t size) override {
    // Only relayed-to-server commands with a full head are passed on. Everything else is dropped
    // but still reported as handled.
    if (mainId != channel_cmd::kMainRelay || subId != channel_cmd::kSubRelayToServer ||
        size < sizeof(RelayHead))
      return true;
    RelayHead head;
    // The head is copied out rather than read in place, so the data pointer needs no particular
    // alignment.
    std::memcpy(&head, data, sizeof head);
    const auto* bytes = static_cast<const std::uint8_t*>(data) + sizeof head;
    fromClient.push_back({head.wMainCmdID, head.wSubCmdID, Bytes(bytes, bytes + size - sizeof head)});
    // Every client command goes to the game as chair 0's, with its bytes after the head.
    game->OnPlayerCommand(0, false, PacketCommand{head.wMainCmdID, head.wSubCmdID},
                          std::span<const std::uint8_t>(bytes, size - sizeof head));
    return true;
  }

  // TableGameHost.
  std::uint32_t ChairUser(std::uint16_t, std::uint16_t chair) const override {
    // Chair 0 is the player, chair 1 the bot, and any other chair is empty (0).
    return chair == 0 ? kPlayer : chair == 1 ? kBot : 0;
  }
  void SendToChair(std::uint16_t, std::uint16_t chair, std::uint16_t m, std::uint16_t s,
                   std::span<const std::uint8_t> payload) override {
    // Messages for the bot's chair 1 go nowhere. Only chair 0 has a client.
    if (chair == 0) Relay(m, s, payload);
  }
  void SendToTable(std::uint16_t, std::uint16_t m, std::uint16_t s,
                   std::span<const std::uint8_t> payload) override {
    Relay(m, s, payload);
  }
  void EndGame(std::uint16_t) override {
    // Stops the game and puts the player back to sitting, telling the client, so that a later
    // ready could start again.
    playing = false;
    game->Stop();
    me.status = kUserStatusSit;
    manager->SendUserStatus(kPlayer, 0, 0, kUserStatusSit);
  }
  const devserver::WorldRoom& Settings() const override { return room; }
  bool IsBotChair(std::uint16_t, std::uint16_t chair) const override { return chair == 1; }
  void SetReady(std::uint16_t, std::uint16_t chair) override {
    // Only the player's ready starts a game, and `playing` keeps a second ready from starting
    // another one during play.
    if (chair != 0 || playing) return;
    playing = true;
    manager->SendUserStatus(kPlayer, 0, 0, kUserStatusPlaying);
    manager->SendUserStatus(kBot, 0, 1, kUserStatusPlaying);
    game->Start();
  }
  // Refuses every bot seat; the bot is fixed in chair 1.
  bool SeatBot(std::uint16_t, std::uint16_t) override { return false; }
  void ChangeScore(std::uint16_t, std::uint16_t chair, std::int64_t change, Outcome outcome) override {
    // Applies the change to whichever user sits in the chair, counts a win or loss, and sends the
    // new score to the client.
    test::FakeUser& user = chair == 0 ? me : bot;
    user.score.lScore += change;
    if (outcome == Outcome::kWin) ++user.score.dwWinCount;
    if (outcome == Outcome::kLoss) ++user.score.dwLostCount;
    manager->SendUserScore(user.userId, user.score);
  }

  // Records the command in toClient, then wraps it as a RelayHead followed by the payload. A
  // 2-byte move becomes sizeof(RelayHead) + 2 bytes.
  void Relay(std::uint16_t m, std::uint16_t s, std::span<const std::uint8_t> payload) {
    toClient.push_back({m, s, Bytes(payload.begin(), payload.end())});
    Bytes packet(sizeof(RelayHead) + payload.size());
    const RelayHead head{m, s};
    std::memcpy(packet.data(), &head, sizeof head);
    // The copy is skipped for an empty payload, whose data pointer may be null.
    if (!payload.empty()) std::memcpy(packet.data() + sizeof head, payload.data(), payload.size());
    manager->SendToClient(channel_cmd::kMainRelay, channel_cmd::kSubRelayToClient, packet.data(),
                          static_cast<std::uint16_t>(packet.size()));
  }
  // Counts the commands in the list with both main and sub id matching.
  int Count(std::uint16_t m, std::uint16_t s, const std::vector<SentCommand>& list) const {
    int n = 0;
    for (const auto& c : list) n += c.mainId == m && c.subId == s ? 1 : 0;
    return n;
  }

  devserver::WorldRoom room;
  std::unique_ptr<devserver::GobangGame> game;
  ProcessManagerPtr manager = CreateProcessManager();
  test::FakeUser me, bot;
  CGameLevelParser levels;
  bool playing = false;
  bool lost = false;
  int closedWith = -1;
  // fromClient holds the commands the client sent, toClient those relayed to it. The test counts
  // readies, moves and ends in them.
  std::vector<SentCommand> fromClient, toClient;
};

TEST(GobangProgramTest, PlaysAWholeGameOnItsOwnAgainstABotThroughTheHall) {
  // A program folder with the client and the hall's skin (for the face pictures).
  const std::string folder = test::FreshDirectory("gobang-program");
  std::filesystem::create_symlink(test::ProgramBinDirectory() + "/ZenvoGobang", folder + "/ZenvoGobang");
  std::filesystem::create_directory_symlink(test::SourceDirectory() + "/skin", folder + "/skin");
  // The pictures are kept where ZENVO_SNAPSHOT_DIR points (for review), else in scratch.
  const char* keep = std::getenv("ZENVO_SNAPSHOT_DIR");
  const std::string snapshots =
      keep != nullptr && *keep != '\0' ? keep : test::FreshDirectory("gobang-e2e-snapshots");
  ::setenv("ZENVO_PROGRAM_DIR", folder.c_str(), 1);
  platform::SetProgramDirectory(folder);
  ::setenv("ZENVO_GAME_AUTOPLAY", "1", 1);
  ::setenv("ZENVO_GAME_AUTOPLAY_DELAY_MS", "20", 1);
  ::setenv("ZENVO_SNAPSHOT_DIR", snapshots.c_str(), 1);

  HallTable hall;
  // The sink has to be set before the client starts, since every callback above goes through it.
  ASSERT_TRUE(hall.manager->SetManagerSink(&hall));
  ASSERT_TRUE(hall.manager->StartGameClient("ZenvoGobang"));

  // It gets ready by itself, the game starts with it as black, and is played out.
  const auto ends = [&] { return hall.Count(cmd::kMainGame, cmd::kSubGameEnd, hall.toClient); };
  // Waits up to 90000 for one end record, or stops early if the client is lost.
  ASSERT_TRUE(platform::PumpUntil([&] { return ends() == 1 || hall.lost; }, 90000));
  EXPECT_FALSE(hall.lost);
  EXPECT_FALSE(hall.game->Running());
  EXPECT_EQ(hall.Count(cmd::kMainFrame, cmd::kSubReady, hall.fromClient), 1);
  // The player in chair 0 was given black.
  EXPECT_EQ(hall.game->BlackChair(), 0);
  // Five moves at least, since a five needs five stones.
  EXPECT_GE(hall.Count(cmd::kMainGame, cmd::kSubMove, hall.fromClient), 5);
  EXPECT_EQ(hall.Count(cmd::kMainGame, cmd::kSubIllegalMove, hall.toClient), 0) << "every move was legal";
  const auto end = std::find_if(hall.toClient.begin(), hall.toClient.end(), [](const SentCommand& c) {
    return c.mainId == cmd::kMainGame && c.subId == cmd::kSubGameEnd;
  });
  ASSERT_NE(end, hall.toClient.end());
  GameEndRecord record{};
  // The end record travels as raw bytes of exactly the record's size.
  ASSERT_EQ(end->payload.size(), sizeof record);
  std::memcpy(&record, end->payload.data(), sizeof record);
  // A played-out game ends only by five in a row or a full board; nobody gave up or ran out of
  // time.
  EXPECT_TRUE(record.cbReason == static_cast<std::uint8_t>(EndReason::kFive) ||
              record.cbReason == static_cast<std::uint8_t>(EndReason::kBoardFull))
      << int(record.cbReason);
  // Unary plus promotes both sides to plain integers. ChangeScore applied chair 0's change to the
  // starting 860.
  EXPECT_EQ(+hall.me.score.lScore, 860 + +record.lScoreChange[0]);

  // The client drew the game and its result.
  const std::string result = snapshots + "/ZenvoGobang-result.png";
  ASSERT_TRUE(platform::PumpUntil([&] { return std::filesystem::exists(result); }, 10000));
  EXPECT_FALSE(QImage(QString::fromStdString(result)).isNull());
  EXPECT_FALSE(QImage(QString::fromStdString(snapshots + "/ZenvoGobang-game.png")).isNull());

  // One game was asked for: it does not get ready again. The hall closes it; it ends with 0.
  platform::PumpUntil([] { return false; }, 300);
  EXPECT_EQ(hall.Count(cmd::kMainFrame, cmd::kSubReady, hall.fromClient), 1);
  // The exit code arrives through OnGameClientClosed; 0 means the client closed cleanly.
  ASSERT_TRUE(hall.manager->CloseGameClient(true));
  EXPECT_EQ(hall.closedWith, 0);
  // The sink is detached before `hall` goes out of scope.
  hall.manager->SetManagerSink(nullptr);

  for (const char* name :
       {"ZENVO_PROGRAM_DIR", "ZENVO_GAME_AUTOPLAY", "ZENVO_GAME_AUTOPLAY_DELAY_MS", "ZENVO_SNAPSHOT_DIR"})
    ::unsetenv(name);
  if (keep == nullptr) ::unsetenv("ZENVO_SNAPSHOT_DIR");
}

}  // namespace
}  // namespace zenvo::games::gobang
