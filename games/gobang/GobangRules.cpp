/*
 * Implements the board and one game's rules. GobangBoard stores its cells row by row (index y * 15
 * + x) with a running stone count. It measures lines both for stones already on the board and for
 * a stone not yet placed on an empty point. GobangRules runs a game on top of it: it checks each
 * Play, records the move and then decides between a win, a draw and passing the turn.
 */
#include "games/gobang/GobangRules.h"

namespace zenvo::games::gobang {

void GobangBoard::Set(int x, int y, Stone stone) {
  // Keeps m_count in step with the cells: it rises only when an empty point gets a stone and falls
  // only when a stone is taken away, so replacing black by white leaves it unchanged.
  if (!Inside(x, y)) return;
  Stone& cell = m_cells[y * kSize + x];
  if (cell == Stone::kEmpty && stone != Stone::kEmpty) ++m_count;
  if (cell != Stone::kEmpty && stone == Stone::kEmpty) --m_count;
  cell = stone;
}

void GobangBoard::Clear() {
  m_cells.fill(Stone::kEmpty);
  m_count = 0;
}

// Counts outward from (x, y) both ways up to a point of another colour or the edge; e.g. black on
// columns 3 to 7 of a row gives 1 + 2 + 2 = 5 from column 5.
int GobangBoard::LineLength(int x, int y, int dx, int dy) const {
  const Stone stone = At(x, y);
  if (stone == Stone::kEmpty) return 0;
  int length = 1;
  for (int sign : {1, -1}) {
    int cx = x + sign * dx, cy = y + sign * dy;
    while (Inside(cx, cy) && At(cx, cy) == stone) {
      ++length;
      cx += sign * dx;
      cy += sign * dy;
    }
  }
  return length;
}

bool GobangBoard::MakesFive(int x, int y) const {
  for (const Point& d : kDirections) {
    if (LineLength(x, y, d.x, d.y) >= 5) return true;
  }
  return false;
}

int GobangBoard::LineLengthWith(int x, int y, Stone stone, int dx, int dy) const {
  if (!IsEmpty(x, y) || stone == Stone::kEmpty) return 0;
  int length = 1;
  for (int sign : {1, -1}) {
    int cx = x + sign * dx, cy = y + sign * dy;
    while (Inside(cx, cy) && At(cx, cy) == stone) {
      ++length;
      cx += sign * dx;
      cy += sign * dy;
    }
  }
  return length;
}

bool GobangBoard::WouldMakeFive(int x, int y, Stone stone) const {
  for (const Point& d : kDirections) {
    if (LineLengthWith(x, y, stone, d.x, d.y) >= 5) return true;
  }
  return false;
}

std::vector<Point> GobangBoard::FiveLine(int x, int y) const {
  const Stone stone = At(x, y);
  if (stone == Stone::kEmpty) return {};
  for (const Point& d : kDirections) {
    if (LineLength(x, y, d.x, d.y) < 5) continue;
    // Walks back to the first stone of the run, then collects forward, so six in a row returns all
    // six points.
    int sx = x, sy = y;
    while (At(sx - d.x, sy - d.y) == stone) {
      sx -= d.x;
      sy -= d.y;
    }
    std::vector<Point> line;
    for (int cx = sx, cy = sy; Inside(cx, cy) && At(cx, cy) == stone; cx += d.x, cy += d.y)
      line.push_back({cx, cy});
    return line;
  }
  return {};
}

void GobangRules::Reset() {
  m_board.Clear();
  m_toMove = Stone::kBlack;
  m_outcome = Outcome::kPlaying;
  m_moves.clear();
}

MoveError GobangRules::Play(Stone who, int x, int y) {
  // Checks run in this order, so a finished game reports kGameOver even for an off-board or
  // occupied point.
  if (IsOver()) return MoveError::kGameOver;
  if (who != m_toMove) return MoveError::kNotYourTurn;
  if (!GobangBoard::Inside(x, y)) return MoveError::kOffBoard;
  if (m_board.At(x, y) != Stone::kEmpty) return MoveError::kOccupied;
  m_board.Set(x, y, who);
  m_moves.push_back({x, y});
  if (m_board.MakesFive(x, y)) {
    m_outcome = who == Stone::kBlack ? Outcome::kBlackWins : Outcome::kWhiteWins;
  } else if (m_board.IsFull()) {
    m_outcome = Outcome::kDraw;
  } else {
    m_toMove = Opponent(who);
  }
  return MoveError::kNone;
}

std::optional<Point> GobangRules::LastMove() const {
  if (m_moves.empty()) return std::nullopt;
  return m_moves.back();
}

}  // namespace zenvo::games::gobang
