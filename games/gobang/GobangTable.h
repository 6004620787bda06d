// The game client's picture of the game at its table, kept from the game server's commands:
// the position, the colours, whose move it is, the move clock as last announced and how the
// last game ended. Plain C++; the window draws from it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "games/gobang/GobangProtocol.h"
#include "games/gobang/GobangRules.h"

namespace zenvo::games::gobang {

class GobangTable {
 public:
  // What a game-server command changed.
  enum class Event { kIgnored, kStatus, kStart, kMove, kIllegal, kEnd, kWarning };

  // Applies a game-server command (main 100 or 200). A record of the wrong size, or one that
  // contradicts the position, changes nothing and gives kIgnored.
  Event OnServerCommand(std::uint16_t mainId, std::uint16_t subId, std::span<const std::uint8_t> payload);

  // The local player's chair; kNoChair for a looker-on until he is told otherwise.
  void SetMyChair(std::uint16_t chair) { m_myChair = chair; }
  std::uint16_t MyChair() const { return m_myChair; }
  bool IsPlayer() const { return m_myChair < kChairCount; }

  bool Playing() const { return m_playing; }
  // True from the first game start on.
  bool HasPlayed() const { return m_blackChair != kNoChair; }
  const GobangBoard& Board() const { return m_board; }
  std::optional<Point> LastMove() const { return m_last; }
  int MoveCount() const { return m_moveCount; }
  std::uint16_t BlackChair() const { return m_blackChair; }
  std::uint16_t CurrentChair() const { return m_currentChair; }
  // The seconds the player to move had left when the server last said so.
  std::uint16_t TimeLeft() const { return m_timeLeft; }
  std::uint16_t MoveSeconds() const { return m_moveSeconds; }
  bool Ready(std::uint16_t chair) const { return chair < kChairCount && m_ready[chair]; }

  // The colour of a chair in the current (or last) game; kEmpty before the first one.
  Stone ColourOf(std::uint16_t chair) const;
  Stone MyColour() const { return ColourOf(m_myChair); }
  bool MyTurn() const { return m_playing && IsPlayer() && m_currentChair == m_myChair; }

  // The last game's end, and the refusal of the last illegal move.
  const std::optional<GameEndRecord>& LastEnd() const { return m_end; }
  const std::optional<IllegalMoveRecord>& LastIllegal() const { return m_illegal; }
  // The five (or more) of the game's winning move; empty otherwise.
  std::vector<Point> WinningLine() const;

 private:
  Event OnStatus(const GameStatusRecord& record);
  Event OnStart(const GameStartRecord& record);
  Event OnMove(const MoveMadeRecord& record);
  Event OnEnd(const GameEndRecord& record);

  std::uint16_t m_myChair = kNoChair;
  bool m_playing = false;
  GobangBoard m_board;
  std::optional<Point> m_last;
  int m_moveCount = 0;
  std::uint16_t m_blackChair = kNoChair;
  std::uint16_t m_currentChair = kNoChair;
  std::uint16_t m_timeLeft = 0;
  std::uint16_t m_moveSeconds = kMoveSeconds;
  bool m_ready[kChairCount] = {};
  std::optional<GameEndRecord> m_end;
  std::optional<IllegalMoveRecord> m_illegal;
};

}  // namespace zenvo::games::gobang
