#include "games/gobang/GobangAi.h"

#include <array>

namespace zenvo::games::gobang {
namespace {

// Weights of a five-point window by the stones of one side in it (the other side having none),
// counted before the point itself is taken. Own chances weigh more than the opponent's of the
// same size, so the player keeps the initiative unless a threat must be answered.
constexpr std::array<std::int64_t, 5> kOwnWindow{35, 800, 15000, 800000, 10000000};
constexpr std::array<std::int64_t, 5> kOpponentWindow{15, 400, 1800, 100000, 5000000};
constexpr std::int64_t kEmptyWindow = 7;

// Empty points within two lines of a stone: the only ones worth looking at.
std::vector<Point> Candidates(const GobangBoard& board) {
  std::vector<Point> points;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (board.At(x, y) != Stone::kEmpty) continue;
      bool near = false;
      for (int dy = -2; dy <= 2 && !near; ++dy) {
        for (int dx = -2; dx <= 2 && !near; ++dx) {
          if ((dx != 0 || dy != 0) && board.At(x + dx, y + dy) != Stone::kEmpty) near = true;
        }
      }
      if (near) points.push_back({x, y});
    }
  }
  return points;
}

}  // namespace

int GobangAi::FiveCompletions(const GobangBoard& board, Point at, Stone stone) {
  int count = 0;
  for (const Point& d : kDirections) {
    for (int sign : {1, -1}) {
      // Along one side: past own stones, the first empty point is the only one whose five
      // includes `at`.
      for (int step = 1; step <= 4; ++step) {
        const int x = at.x + sign * step * d.x, y = at.y + sign * step * d.y;
        if (board.At(x, y) == stone && GobangBoard::Inside(x, y)) continue;
        if (board.LineLengthWith(x, y, stone, d.x, d.y) >= 5) ++count;
        break;
      }
    }
  }
  return count;
}

std::int64_t GobangAi::Score(const GobangBoard& board, Point p, Stone me) {
  const Stone other = Opponent(me);
  std::int64_t score = 0;
  for (const Point& d : kDirections) {
    for (int start = -4; start <= 0; ++start) {
      const int x0 = p.x + start * d.x, y0 = p.y + start * d.y;
      const int x4 = x0 + 4 * d.x, y4 = y0 + 4 * d.y;
      if (!GobangBoard::Inside(x0, y0) || !GobangBoard::Inside(x4, y4)) continue;
      int own = 0, theirs = 0;
      for (int i = 0; i < 5; ++i) {
        const Stone s = board.At(x0 + i * d.x, y0 + i * d.y);
        own += s == me;
        theirs += s == other;
      }
      if (own == 0 && theirs == 0) {
        score += kEmptyWindow;
      } else if (theirs == 0) {
        score += kOwnWindow[own];
      } else if (own == 0) {
        score += kOpponentWindow[theirs];
      }
    }
  }
  return score;
}

Point GobangAi::Best(const GobangBoard& board, const std::vector<Point>& points, Stone me) {
  std::int64_t best = -1;
  std::vector<Point> ties;
  for (const Point& p : points) {
    const std::int64_t score = Score(board, p, me);
    if (score > best) {
      best = score;
      ties.assign(1, p);
    } else if (score == best) {
      ties.push_back(p);
    }
  }
  std::uniform_int_distribution<std::size_t> pick(0, ties.size() - 1);
  return ties[pick(m_random)];
}

std::optional<Point> GobangAi::ChooseMove(const GobangBoard& board, Stone me) {
  if (board.IsFull() || me == Stone::kEmpty) return std::nullopt;
  if (board.StoneCount() == 0) return Point{kSize / 2, kSize / 2};
  const Stone other = Opponent(me);
  std::vector<Point> candidates = Candidates(board);
  if (candidates.empty()) {
    // Every stone is fenced in by full lines: any empty point will do.
    for (int i = 0; i < kPoints; ++i) {
      if (board.Cells()[i] == Stone::kEmpty) candidates.push_back({i % kSize, i / kSize});
    }
  }

  std::vector<Point> wins, blocks, openFours, threeBlocks;
  for (const Point& p : candidates) {
    if (board.WouldMakeFive(p.x, p.y, me)) wins.push_back(p);
    if (board.WouldMakeFive(p.x, p.y, other)) blocks.push_back(p);
  }
  if (!wins.empty()) return Best(board, wins, me);
  if (!blocks.empty()) return Best(board, blocks, me);

  GobangBoard trial = board;
  for (const Point& p : candidates) {
    trial.Set(p.x, p.y, me);
    if (FiveCompletions(trial, p, me) >= 2) openFours.push_back(p);
    trial.Set(p.x, p.y, other);
    if (FiveCompletions(trial, p, other) >= 2) threeBlocks.push_back(p);
    trial.Set(p.x, p.y, Stone::kEmpty);
  }
  if (!openFours.empty()) return Best(board, openFours, me);
  if (!threeBlocks.empty()) return Best(board, threeBlocks, me);
  return Best(board, candidates, me);
}

}  // namespace zenvo::games::gobang
