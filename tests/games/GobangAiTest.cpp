#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "games/gobang/GobangAi.h"

namespace zenvo::games::gobang {
namespace {

// A position drawn as rows of 'X' (black), 'O' (white) and '.', its top-left at (left, top).
GobangBoard Position(const std::vector<std::string>& rows, int left = 3, int top = 3) {
  GobangBoard board;
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      const char c = rows[y][x];
      if (c == 'X' || c == 'O')
        board.Set(left + static_cast<int>(x), top + static_cast<int>(y),
                  c == 'X' ? Stone::kBlack : Stone::kWhite);
    }
  }
  return board;
}

// True when `stone` has a move that makes an open four (two points to complete five).
bool HasOpenFourMove(const GobangBoard& board, Stone stone) {
  GobangBoard trial = board;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (!board.IsEmpty(x, y)) continue;
      trial.Set(x, y, stone);
      const bool openFour = GobangAi::FiveCompletions(trial, {x, y}, stone) >= 2;
      trial.Set(x, y, Stone::kEmpty);
      if (openFour) return true;
    }
  }
  return false;
}

bool HasFiveMove(const GobangBoard& board, Stone stone) {
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (board.WouldMakeFive(x, y, stone)) return true;
    }
  }
  return false;
}

struct Situation {
  std::string name;
  std::vector<std::string> rows;
  Stone toMove;
  std::vector<Point> expected;  // any of these (board coordinates)
};

class AiAnswers : public ::testing::TestWithParam<Situation> {};

TEST_P(AiAnswers, WithTheMoveThePositionCallsFor) {
  const Situation& s = GetParam();
  const GobangBoard board = Position(s.rows);
  for (std::uint32_t seed : {1u, 2u, 77u}) {
    GobangAi ai(seed);
    const auto move = ai.ChooseMove(board, s.toMove);
    ASSERT_TRUE(move.has_value());
    EXPECT_NE(std::find(s.expected.begin(), s.expected.end(), *move), s.expected.end())
        << "seed " << seed << " played " << move->x << "," << move->y;
  }
}

// Rows start at (3, 3): column c of row r is the point (3 + c, 3 + r).
INSTANTIATE_TEST_SUITE_P(
    Positions, AiAnswers,
    ::testing::Values(
        // White could block, but black wins at once: across with a gap.
        Situation{"TakesTheWinInAGap",
                  {"XX.XX....", "OOO......", ".........", "O........"},
                  Stone::kBlack,
                  {{5, 3}}},
        // Black's open three is tempting to block; white's own open four wins first.
        Situation{"WinsRatherThanBlocks",
                  {".........", "..XXX....", ".........", "OOOO.X...", "X........"},
                  Stone::kWhite,
                  {{2, 6}, {7, 6}}},
        // Down the diagonal, from the edge of the drawing: white's closed four needs the far end.
        Situation{"BlocksAClosedFour",
                  {"X........", ".O.......", "..O......", "...O.....", "....O....", ".........", "XX......."},
                  Stone::kBlack,
                  {{8, 8}}},
        // Black's broken four X X . X X must be stopped in the gap.
        Situation{"BlocksABrokenFour",
                  {"..XX.XX..", ".........", "...O.O...", "O........", "........."},
                  Stone::kWhite,
                  {{7, 3}}},
        // An open four cannot be stopped, but the AI still blocks one end instead of wandering.
        Situation{"BlocksOneEndOfAnOpenFour",
                  {"..........", "..OOOO....", "X.X.......", "X........."},
                  Stone::kBlack,
                  {{4, 4}, {9, 4}}},
        // White's open three down the column: black takes one of the two ends next to it.
        Situation{"BlocksAnOpenThree",
                  {"X........", ".........", "....O....", "....O....", "....O....", ".........", ".........",
                   "X.......X"},
                  Stone::kBlack,
                  {{7, 4}, {7, 8}}},
        // Black has an open three of his own while white has one too: making the open four wins.
        Situation{"MakesItsOwnOpenFourFirst",
                  {".........", "..XXX....", ".........", "...OOO...", "........."},
                  Stone::kBlack,
                  {{4, 4}, {8, 4}}}),
    [](const auto& info) { return info.param.name; });

TEST(GobangAiTest, AfterBlockingABrokenThreeNoOpenFourIsLeft) {
  // White's broken three . O O . O . on row 7: any block must leave white without an open four.
  const GobangBoard board = Position({"X.....", ".OO.O.", "......", "X....X"}, 4, 6);
  ASSERT_TRUE(HasOpenFourMove(board, Stone::kWhite));
  for (std::uint32_t seed = 1; seed <= 5; ++seed) {
    GobangAi ai(seed);
    const auto move = ai.ChooseMove(board, Stone::kBlack);
    ASSERT_TRUE(move.has_value());
    GobangBoard after = board;
    after.Set(move->x, move->y, Stone::kBlack);
    EXPECT_FALSE(HasOpenFourMove(after, Stone::kWhite))
        << "seed " << seed << " played " << move->x << "," << move->y;
  }
}

TEST(GobangAiTest, OpensInTheCentreAndNeverPlaysAnOccupiedPoint) {
  GobangAi ai(5);
  EXPECT_EQ(ai.ChooseMove(GobangBoard{}, Stone::kBlack), (Point{7, 7}));

  // Random crowded positions, including nearly full boards.
  std::mt19937 random(12345);
  for (int round = 0; round < 60; ++round) {
    GobangBoard board;
    const int stones = 10 + round * 3;
    for (int i = 0; i < stones; ++i) {
      const int x = static_cast<int>(random() % kSize), y = static_cast<int>(random() % kSize);
      board.Set(x, y, random() % 2 ? Stone::kBlack : Stone::kWhite);
    }
    for (Stone me : {Stone::kBlack, Stone::kWhite}) {
      const auto move = ai.ChooseMove(board, me);
      if (board.IsFull()) {
        EXPECT_FALSE(move.has_value());
        continue;
      }
      ASSERT_TRUE(move.has_value());
      EXPECT_TRUE(board.IsEmpty(move->x, move->y)) << "round " << round << ": " << move->x << "," << move->y;
    }
  }
  GobangBoard full;
  for (int i = 0; i < kPoints; ++i) full.Set(i % kSize, i / kSize, i % 3 ? Stone::kBlack : Stone::kWhite);
  EXPECT_FALSE(ai.ChooseMove(full, Stone::kBlack).has_value());
}

// Plays one game between two AIs; returns the moves.
std::vector<Point> PlayAiGame(std::uint32_t blackSeed, std::uint32_t whiteSeed, Outcome& outcome) {
  GobangAi black(blackSeed), white(whiteSeed);
  GobangRules rules;
  while (!rules.IsOver()) {
    GobangAi& ai = rules.ToMove() == Stone::kBlack ? black : white;
    const auto move = ai.ChooseMove(rules.Board(), rules.ToMove());
    if (!move) break;
    const MoveError error = rules.Play(rules.ToMove(), move->x, move->y);
    EXPECT_EQ(error, MoveError::kNone);
    if (error != MoveError::kNone) break;
  }
  outcome = rules.Result();
  return rules.Moves();
}

TEST(GobangAiTest, TwoAisPlayAGameToItsEndTheSameWayForTheSameSeeds) {
  Outcome first = Outcome::kPlaying, again = Outcome::kPlaying;
  const std::vector<Point> moves = PlayAiGame(3, 4, first);
  EXPECT_NE(first, Outcome::kPlaying);
  EXPECT_GE(moves.size(), 9u) << "no side can win with fewer than five stones each";
  EXPECT_LE(moves.size(), static_cast<std::size_t>(kPoints));
  EXPECT_EQ(PlayAiGame(3, 4, again), moves);
  EXPECT_EQ(again, first);
}

TEST(GobangAiTest, BeatsAPlayerWhoPlacesStonesAtRandom) {
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    for (Stone aiColour : {Stone::kBlack, Stone::kWhite}) {
      GobangAi ai(seed);
      std::mt19937 random(seed * 31);
      GobangRules rules;
      while (!rules.IsOver()) {
        Point p;
        if (rules.ToMove() == aiColour) {
          p = *ai.ChooseMove(rules.Board(), aiColour);
        } else {
          do {
            p = {static_cast<int>(random() % kSize), static_cast<int>(random() % kSize)};
          } while (!rules.Board().IsEmpty(p.x, p.y));
        }
        ASSERT_EQ(rules.Play(rules.ToMove(), p.x, p.y), MoveError::kNone);
      }
      EXPECT_EQ(rules.Result(), aiColour == Stone::kBlack ? Outcome::kBlackWins : Outcome::kWhiteWins)
          << "seed " << seed;
    }
  }
}

TEST(GobangAiTest, FiveCompletionsCountsFoursAndOpenFours) {
  // Three lines far enough apart not to help each other.
  GobangBoard board = Position({".XXXX.", "", "", "", "OXXXX.", "", "", "", "..XXX."}, 2, 2);
  EXPECT_EQ(GobangAi::FiveCompletions(board, {3, 2}, Stone::kBlack), 2);   // open four
  EXPECT_EQ(GobangAi::FiveCompletions(board, {3, 6}, Stone::kBlack), 1);   // closed by white
  EXPECT_EQ(GobangAi::FiveCompletions(board, {5, 10}, Stone::kBlack), 0);  // a three
  EXPECT_FALSE(HasFiveMove(Position({"XXX.X"}), Stone::kWhite));
  EXPECT_TRUE(HasFiveMove(Position({"XXX.X"}), Stone::kBlack));
}

}  // namespace
}  // namespace zenvo::games::gobang
