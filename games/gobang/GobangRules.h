// The rules of 五子棋 (freestyle): a 15 × 15 board, black moves first, five or more stones of
// one colour in a row (across, down or along either diagonal) win, a full board is a draw.
// Plain C++, shared by the game client and the game server.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zenvo::games::gobang {

inline constexpr int kSize = 15;
inline constexpr int kPoints = kSize * kSize;

enum class Stone : std::uint8_t { kEmpty = 0, kBlack = 1, kWhite = 2 };

// The other colour; kEmpty stays kEmpty.
constexpr Stone Opponent(Stone stone) {
  return stone == Stone::kBlack ? Stone::kWhite : stone == Stone::kWhite ? Stone::kBlack : Stone::kEmpty;
}

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// The four line directions: across, down, down-right, down-left.
inline constexpr std::array<Point, 4> kDirections{{{1, 0}, {0, 1}, {1, 1}, {-1, 1}}};

// The stones on the board; knows nothing of turns.
class GobangBoard {
 public:
  static constexpr bool Inside(int x, int y) { return x >= 0 && y >= 0 && x < kSize && y < kSize; }

  Stone At(int x, int y) const { return Inside(x, y) ? m_cells[y * kSize + x] : Stone::kEmpty; }
  Stone At(Point p) const { return At(p.x, p.y); }
  bool IsEmpty(int x, int y) const { return Inside(x, y) && At(x, y) == Stone::kEmpty; }
  // Puts (or, with kEmpty, takes away) a stone; nothing off the board.
  void Set(int x, int y, Stone stone);
  void Clear();

  int StoneCount() const { return m_count; }
  bool IsFull() const { return m_count == kPoints; }

  // The number of stones of the colour at (x, y) in an unbroken line through it along
  // (dx, dy), both ways, the stone itself included; 0 for an empty point.
  int LineLength(int x, int y, int dx, int dy) const;
  // True when the stone at (x, y) is part of five or more in a row.
  bool MakesFive(int x, int y) const;
  // The length LineLength would give after a stone of `stone` is put on the empty point
  // (x, y); 0 when the point is taken or off the board.
  int LineLengthWith(int x, int y, Stone stone, int dx, int dy) const;
  // True when a stone of `stone` put on the empty point (x, y) would make five or more.
  bool WouldMakeFive(int x, int y, Stone stone) const;
  // The whole line of five or more through (x, y), end to end; empty when there is none.
  std::vector<Point> FiveLine(int x, int y) const;

  const std::array<Stone, kPoints>& Cells() const { return m_cells; }

 private:
  std::array<Stone, kPoints> m_cells{};
  int m_count = 0;
};

// Why a move was refused.
enum class MoveError { kNone, kOffBoard, kOccupied, kNotYourTurn, kGameOver };

enum class Outcome { kPlaying, kBlackWins, kWhiteWins, kDraw };

// One game: the board, whose turn it is and how the game ended.
class GobangRules {
 public:
  GobangRules() = default;

  // A new game: an empty board, black to move.
  void Reset();
  // `who` puts a stone on (x, y). The turn passes on unless the move ended the game.
  MoveError Play(Stone who, int x, int y);

  const GobangBoard& Board() const { return m_board; }
  Stone ToMove() const { return m_toMove; }
  Outcome Result() const { return m_outcome; }
  bool IsOver() const { return m_outcome != Outcome::kPlaying; }
  const std::vector<Point>& Moves() const { return m_moves; }
  std::optional<Point> LastMove() const;

 private:
  GobangBoard m_board;
  Stone m_toMove = Stone::kBlack;
  Outcome m_outcome = Outcome::kPlaying;
  std::vector<Point> m_moves;
};

}  // namespace zenvo::games::gobang
