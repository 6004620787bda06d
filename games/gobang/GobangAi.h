// A computer player of 五子棋 for bots and the client's autoplay. In order: it wins when it
// can, blocks the opponent's five (his open or closed four), makes an open four of its own,
// blocks the opponent's open three, and otherwise takes the point whose five-point windows
// weigh most for both sides. Ties are broken by its own random generator, so the same seed and
// the same positions give the same moves.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "games/gobang/GobangRules.h"

namespace zenvo::games::gobang {

class GobangAi {
 public:
  explicit GobangAi(std::uint32_t seed) : m_random(seed) {}

  // The point `me` plays on `board`; nothing when no point is left.
  std::optional<Point> ChooseMove(const GobangBoard& board, Stone me);

  // The empty points that would complete five in a line through `at` (which must hold one of
  // `stone`'s stones), that line included: 1 for a four, 2 or more for an open four.
  static int FiveCompletions(const GobangBoard& board, Point at, Stone stone);
  // The weight of the five-point windows through the empty point `p` for `me`: own chances
  // and the opponent's, each counted in windows the other side has no stone in.
  static std::int64_t Score(const GobangBoard& board, Point p, Stone me);

 private:
  // The candidate among `points` with the highest score; ties drawn at random.
  Point Best(const GobangBoard& board, const std::vector<Point>& points, Stone me);

  std::mt19937 m_random;
};

}  // namespace zenvo::games::gobang
