#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "games/gobang/GobangRules.h"

namespace zenvo::games::gobang {
namespace {

// Plays alternate moves, black first; every move must be accepted.
void PlayAll(GobangRules& rules, const std::vector<Point>& moves) {
  for (const Point& p : moves) {
    ASSERT_EQ(rules.Play(rules.ToMove(), p.x, p.y), MoveError::kNone) << p.x << "," << p.y;
  }
}

// Black plays `line`, white answers with `replies` (one fewer or as many), interleaved.
std::vector<Point> Interleave(const std::vector<Point>& black, const std::vector<Point>& white) {
  std::vector<Point> moves;
  for (std::size_t i = 0; i < black.size(); ++i) {
    moves.push_back(black[i]);
    if (i < white.size()) moves.push_back(white[i]);
  }
  return moves;
}

std::vector<Point> Line(Point start, Point step, int count) {
  std::vector<Point> points;
  for (int i = 0; i < count; ++i) points.push_back({start.x + i * step.x, start.y + i * step.y});
  return points;
}

struct FiveCase {
  std::string name;
  Point start;
  Point step;
  std::vector<int> order;  // the order the five stones are played in (indices along the line)
};

class FiveInARow : public ::testing::TestWithParam<FiveCase> {};

TEST_P(FiveInARow, BlackWinsWithTheFifthStoneAndNotBefore) {
  const FiveCase& c = GetParam();
  const std::vector<Point> line = Line(c.start, c.step, 5);
  std::vector<Point> black;
  for (int i : c.order) black.push_back(line[i]);
  // White's stones stay far away in the middle column, out of every line tested.
  const std::vector<Point> white{{7, 0}, {7, 2}, {7, 4}, {7, 10}};
  GobangRules rules;
  PlayAll(rules, Interleave({black.begin(), black.end() - 1}, white));
  EXPECT_FALSE(rules.IsOver()) << "four stones must not win";
  EXPECT_EQ(rules.Play(Stone::kBlack, black.back().x, black.back().y), MoveError::kNone);
  EXPECT_EQ(rules.Result(), Outcome::kBlackWins);
  const Point last = black.back();
  const std::vector<Point> five = rules.Board().FiveLine(last.x, last.y);
  EXPECT_EQ(five.size(), 5u);
  for (const Point& p : line)
    EXPECT_NE(std::find(five.begin(), five.end(), p), five.end()) << p.x << "," << p.y;
  EXPECT_EQ(rules.Play(Stone::kWhite, 0, 14), MoveError::kGameOver);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, FiveInARow,
    ::testing::Values(FiveCase{"Across", {1, 8}, {1, 0}, {0, 1, 2, 3, 4}},
                      FiveCase{"Down", {2, 3}, {0, 1}, {4, 3, 2, 1, 0}},
                      FiveCase{"DownRight", {0, 0}, {1, 1}, {0, 1, 3, 4, 2}},       // corner, gap filled last
                      FiveCase{"DownLeft", {14, 5}, {-1, 1}, {0, 2, 4, 1, 3}},      // from the right border
                      FiveCase{"BottomBorder", {10, 14}, {1, 0}, {4, 3, 1, 0, 2}},  // ends in the corner
                      FiveCase{"UpRightToCorner", {10, 4}, {1, -1}, {0, 1, 2, 3, 4}}),
    [](const auto& info) { return info.param.name; });

TEST(GobangRulesTest, SixInARowWins) {
  GobangRules rules;
  // Black: 2..4 and 6..7 on row 6, then 5 joins them into six.
  PlayAll(rules,
          Interleave({{2, 6}, {3, 6}, {4, 6}, {6, 6}, {7, 6}}, {{0, 0}, {0, 2}, {0, 4}, {0, 8}, {0, 10}}));
  ASSERT_FALSE(rules.IsOver());
  EXPECT_EQ(rules.Play(Stone::kBlack, 5, 6), MoveError::kNone);
  EXPECT_EQ(rules.Result(), Outcome::kBlackWins);
  EXPECT_EQ(rules.Board().FiveLine(5, 6).size(), 6u);
}

TEST(GobangRulesTest, WhiteWinsToo) {
  GobangRules rules;
  PlayAll(rules,
          Interleave({{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}}, {{5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}}));
  EXPECT_EQ(rules.Result(), Outcome::kWhiteWins);
  EXPECT_EQ(rules.Moves().size(), 10u) << "the game ended with white's fifth stone";
}

TEST(GobangRulesTest, BrokenOrBlockedLinesDoNotWin) {
  GobangRules rules;
  // Four black stones, a white one, and another black one: 4 + 1 in the same row.
  PlayAll(rules, Interleave({{0, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 3}}, {{4, 3}, {9, 9}, {9, 11}, {9, 13}}));
  EXPECT_FALSE(rules.IsOver());
  EXPECT_EQ(rules.Board().LineLength(3, 3, 1, 0), 4);
  EXPECT_FALSE(rules.Board().MakesFive(3, 3));
  // Lines do not wrap around the board's edge.
  GobangRules wrap;
  PlayAll(wrap, Interleave({{12, 2}, {13, 2}, {14, 2}, {0, 3}, {1, 3}}, {{7, 7}, {7, 9}, {7, 11}, {7, 13}}));
  EXPECT_FALSE(wrap.IsOver());
}

TEST(GobangRulesTest, IllegalMovesChangeNothing) {
  GobangRules rules;
  PlayAll(rules, {{7, 7}});
  struct Case {
    Stone who;
    Point p;
    MoveError error;
  };
  const Case cases[] = {
      {Stone::kWhite, {7, 7}, MoveError::kOccupied},    {Stone::kWhite, {-1, 4}, MoveError::kOffBoard},
      {Stone::kWhite, {4, 15}, MoveError::kOffBoard},   {Stone::kWhite, {15, 0}, MoveError::kOffBoard},
      {Stone::kBlack, {8, 8}, MoveError::kNotYourTurn}, {Stone::kEmpty, {8, 8}, MoveError::kNotYourTurn},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rules.Play(c.who, c.p.x, c.p.y), c.error) << c.p.x << "," << c.p.y;
  }
  EXPECT_EQ(rules.Moves().size(), 1u);
  EXPECT_EQ(rules.Board().StoneCount(), 1);
  EXPECT_EQ(rules.ToMove(), Stone::kWhite);
  EXPECT_EQ(rules.Board().At(7, 7), Stone::kBlack);
  EXPECT_EQ(rules.Play(Stone::kWhite, 0, 14), MoveError::kNone);
}

// Fills the board so that no colour ever has five: pairs of colours across, each row the one
// above shifted by two, so runs are at most two long in every direction.
TEST(GobangRulesTest, AFullBoardWithoutFiveIsADraw) {
  auto colourAt = [](int x, int y) {
    return ((x + 2 * (y % 2)) / 2) % 2 == 0 ? Stone::kBlack : Stone::kWhite;
  };
  std::vector<Point> black, white;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) (colourAt(x, y) == Stone::kBlack ? black : white).push_back({x, y});
  }
  // Black has one stone more than white on an odd board; the pattern gives 113 and 112.
  ASSERT_EQ(black.size(), 113u);
  ASSERT_EQ(white.size(), 112u);
  GobangRules rules;
  PlayAll(rules, Interleave(black, white));
  EXPECT_TRUE(rules.Board().IsFull());
  EXPECT_EQ(rules.Result(), Outcome::kDraw);
  EXPECT_EQ(rules.Play(rules.ToMove(), 0, 0), MoveError::kGameOver);

  rules.Reset();
  EXPECT_EQ(rules.Board().StoneCount(), 0);
  EXPECT_EQ(rules.Result(), Outcome::kPlaying);
  EXPECT_EQ(rules.ToMove(), Stone::kBlack);
  EXPECT_FALSE(rules.LastMove().has_value());
}

TEST(GobangRulesTest, WouldMakeFiveLooksAtEveryDirection) {
  GobangBoard board;
  // Black pieces around (7, 7), four along the anti-diagonal with (7, 7) missing in the middle.
  for (Point p : {Point{9, 5}, Point{8, 6}, Point{6, 8}, Point{5, 9}}) board.Set(p.x, p.y, Stone::kBlack);
  EXPECT_TRUE(board.WouldMakeFive(7, 7, Stone::kBlack));
  EXPECT_FALSE(board.WouldMakeFive(7, 7, Stone::kWhite));
  EXPECT_FALSE(board.WouldMakeFive(9, 5, Stone::kBlack)) << "an occupied point";
  EXPECT_FALSE(board.WouldMakeFive(4, 10, Stone::kBlack)) << "only four in a row there";
  board.Set(9, 5, Stone::kEmpty);
  EXPECT_EQ(board.StoneCount(), 3);
}

}  // namespace
}  // namespace zenvo::games::gobang
