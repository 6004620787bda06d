/*
 * Turns game-server commands into the client's table state. OnServerCommand matches the main and
 * sub ids, reads the record only when the payload has exactly its size, and passes it to one
 * handler per command. Each handler checks the record against the chair count and the current
 * position before writing any field, so a rejected record gives kIgnored and changes nothing. A
 * status record replaces the whole position, a start clears it, and each move adds one stone. An
 * end record is kept, so the finished position and its winning line stay on show until the next
 * start.
 */
#include "games/gobang/GobangTable.h"

namespace zenvo::games::gobang {

GobangTable::Event GobangTable::OnServerCommand(std::uint16_t mainId, std::uint16_t subId,
                                                std::span<const std::uint8_t> payload) {
  if (mainId == cmd::kMainFrame && subId == cmd::kSubGameStatus) {
    if (auto record = ReadRecord<GameStatusRecord>(payload)) return OnStatus(*record);
    return Event::kIgnored;
  }
  if (mainId != cmd::kMainGame) return Event::kIgnored;
  switch (subId) {
    case cmd::kSubGameStart:
      if (auto record = ReadRecord<GameStartRecord>(payload)) return OnStart(*record);
      return Event::kIgnored;
    case cmd::kSubMoveMade:
      if (auto record = ReadRecord<MoveMadeRecord>(payload)) return OnMove(*record);
      return Event::kIgnored;
    case cmd::kSubIllegalMove:
      // The refusal is only stored; the position stays as it was.
      if (auto record = ReadRecord<IllegalMoveRecord>(payload)) {
        m_illegal = *record;
        return Event::kIllegal;
      }
      return Event::kIgnored;
    case cmd::kSubGameEnd:
      if (auto record = ReadRecord<GameEndRecord>(payload)) return OnEnd(*record);
      return Event::kIgnored;
    case cmd::kSubTimeWarning:
      if (auto record = ReadRecord<TimeWarningRecord>(payload)) {
        // A warning counts only for the chair to move in a running game; its seconds replace the
        // clock value.
        if (!m_playing || record->wChair != m_currentChair) return Event::kIgnored;
        m_timeLeft = record->wTimeLeft;
        return Event::kWarning;
      }
      return Event::kIgnored;
    default:
      return Event::kIgnored;
  }
}

GobangTable::Event GobangTable::OnStatus(const GameStatusRecord& record) {
  // Every check comes before any field is written, so a rejected record changes nothing.
  if (record.cbStatus != kStatusWaiting && record.cbStatus != kStatusPlaying) return Event::kIgnored;
  if (record.wBlackChair != kNoChair && record.wBlackChair >= kChairCount) return Event::kIgnored;
  const bool playing = record.cbStatus == kStatusPlaying;
  if (playing && (record.wBlackChair == kNoChair || record.wCurrentChair >= kChairCount))
    return Event::kIgnored;
  for (std::uint8_t cell : record.cbBoard) {
    if (cell > kCellWhite) return Event::kIgnored;
  }
  m_playing = playing;
  for (std::uint16_t chair = 0; chair < kChairCount; ++chair) m_ready[chair] = record.cbReady[chair] != 0;
  // A waiting table keeps the last game's position on show; a playing one is taken as sent.
  if (playing || record.wBlackChair != kNoChair) {
    m_blackChair = record.wBlackChair;
    m_board.Clear();
    // Loaded through Set so the board's stone count matches the sent cells.
    for (int i = 0; i < kPoints; ++i)
      m_board.Set(i % kSize, i / kSize, static_cast<Stone>(record.cbBoard[i]));
    m_moveCount = record.wMoveCount;
    m_last.reset();
    // kNoPoint lies off the board, so no last move is kept before the first stone.
    if (GobangBoard::Inside(record.cbLastX, record.cbLastY)) m_last = Point{record.cbLastX, record.cbLastY};
  }
  m_currentChair = playing ? record.wCurrentChair : kNoChair;
  m_timeLeft = playing ? record.wTimeLeft : 0;
  return Event::kStatus;
}

GobangTable::Event GobangTable::OnStart(const GameStartRecord& record) {
  if (record.wBlackChair >= kChairCount || record.wFirstChair >= kChairCount) return Event::kIgnored;
  m_playing = true;
  m_board.Clear();
  m_last.reset();
  m_moveCount = 0;
  m_blackChair = record.wBlackChair;
  m_currentChair = record.wFirstChair;
  m_moveSeconds = record.wMoveSeconds;
  m_timeLeft = record.wMoveSeconds;
  // Ready flags, the last end and the last refusal belong to the previous game.
  m_ready[0] = m_ready[1] = false;
  m_end.reset();
  m_illegal.reset();
  return Event::kStart;
}

GobangTable::Event GobangTable::OnMove(const MoveMadeRecord& record) {
  // A stone on a taken point is refused, so a repeated move record adds nothing.
  if (!m_playing || record.wChair >= kChairCount || !m_board.IsEmpty(record.cbX, record.cbY))
    return Event::kIgnored;
  m_board.Set(record.cbX, record.cbY, ColourOf(record.wChair));
  m_last = Point{record.cbX, record.cbY};
  ++m_moveCount;
  // kNoChair here means the move ended the game; Playing stays true until the end record arrives.
  m_currentChair = record.wNextChair < kChairCount ? record.wNextChair : kNoChair;
  m_timeLeft = record.wTimeLeft;
  m_illegal.reset();
  return Event::kMove;
}

GobangTable::Event GobangTable::OnEnd(const GameEndRecord& record) {
  if (record.wWinnerChair != kNoChair && record.wWinnerChair >= kChairCount) return Event::kIgnored;
  // The board and last move are kept, so the finished position and its winning line remain on
  // show.
  m_playing = false;
  m_currentChair = kNoChair;
  m_timeLeft = 0;
  m_end = record;
  return Event::kEnd;
}

Stone GobangTable::ColourOf(std::uint16_t chair) const {
  if (chair >= kChairCount || m_blackChair == kNoChair) return Stone::kEmpty;
  return chair == m_blackChair ? Stone::kBlack : Stone::kWhite;
}

std::vector<Point> GobangTable::WinningLine() const {
  // The five is found from the last move, the one that completed it.
  if (!m_end || static_cast<EndReason>(m_end->cbReason) != EndReason::kFive || !m_last) return {};
  return m_board.FiveLine(m_last->x, m_last->y);
}

}  // namespace zenvo::games::gobang
