/*
 * Runs one two-chair 五子棋 table for its host. Players' ready flags let the host start a game, and
 * bots always count as ready. Each move goes through GobangRules and is sent to the whole table
 * before the turn passes. A repeating one-second timer drives the move clock, a single-shot timer
 * delays each bot move, and a single-shot join timer seats a bot opposite a lone player. End
 * settles the score through the host, clears the ready flags and sends the waiting status, while
 * Stop ends a game with no winner and no score.
 */
#include "devserver/GobangGame.h"

#include <algorithm>
#include <cmath>

namespace zenvo::devserver {

using namespace games::gobang;

namespace {

// The table has only chairs 0 and 1, so every chair other than 0 maps to 0, kNoChair included.
std::uint16_t OtherChair(std::uint16_t chair) {
  return chair == 0 ? 1 : 0;
}

}  // namespace

// Only winScore, botJoinSeconds and seed come from the room; moveSeconds and the bot delays keep
// their defaults. The room id is mixed into the seed so different rooms draw different sequences.
GobangSettings GobangSettings::ForRoom(const WorldRoom& room) {
  GobangSettings settings;
  settings.winScore = room.winScore;
  settings.botJoinSeconds = room.botJoinSeconds;
  settings.seed = 0x5EED0000u ^ room.id;
  return settings;
}

// The AI and the delay generator are both seeded from the settings seed combined with the table
// number, so tables of one room differ from each other but each repeats for a given seed.
GobangGame::GobangGame(TableGameHost& host, std::uint16_t table, GobangSettings settings)
    : m_host(host),
      m_table(table),
      m_settings(settings),
      m_ai(settings.seed ^ (table * 2654435761u)),
      m_random(settings.seed + table) {
  // The move clock repeats every second while it is started; the bot and join timers fire once for
  // each start.
  m_clock.setInterval(1000);
  QObject::connect(&m_clock, &QTimer::timeout, [this] { Tick(); });
  m_botTimer.setSingleShot(true);
  QObject::connect(&m_botTimer, &QTimer::timeout, [this] { PlayBot(); });
  m_joinTimer.setSingleShot(true);
  QObject::connect(&m_joinTimer, &QTimer::timeout, [this] { JoinBot(); });
}

GobangGame::~GobangGame() = default;

// Each table's game reads its settings from the host's room at the moment the game is created.
TableGameFactory GobangGame::Factory() {
  return [](TableGameHost& host, std::uint16_t table) -> std::unique_ptr<TableGame> {
    return std::make_unique<GobangGame>(host, table, GobangSettings::ForRoom(host.Settings()));
  };
}

template <typename Record>
void GobangGame::ToTable(std::uint16_t mainCommand, std::uint16_t subCommand, const Record& record) {
  const auto bytes = RecordBytes(record);
  m_host.SendToTable(m_table, mainCommand, subCommand, bytes);
}

// Maps a stone colour to its chair through m_blackChair; before the first game, or for an empty
// cell, the answer is kNoChair.
std::uint16_t GobangGame::ChairOf(Stone stone) const {
  if (m_blackChair == kNoChair || stone == Stone::kEmpty) return kNoChair;
  return stone == Stone::kBlack ? m_blackChair : OtherChair(m_blackChair);
}

// Chairs outside 0..1, and any chair before the first game has set m_blackChair, give kEmpty.
GobangGame::Stone GobangGame::StoneOf(std::uint16_t chair) const {
  if (m_blackChair == kNoChair || chair >= kChairCount) return Stone::kEmpty;
  return chair == m_blackChair ? Stone::kBlack : Stone::kWhite;
}

// Ready flags only mean something between games: while running, and for an empty chair, the answer
// is false, and a seated bot always counts as ready.
bool GobangGame::Ready(std::uint16_t chair) const {
  if (m_running || m_host.ChairUser(m_table, chair) == 0) return false;
  return m_ready[chair] || m_host.IsBotChair(m_table, chair);
}

// Builds the whole table state in one record, so a client that joins or comes back can redraw from
// it alone. Turn and time read kNoChair and 0 outside a game, and the last point is kNoPoint
// before the first stone.
GameStatusRecord GobangGame::Status() const {
  GameStatusRecord record{};
  record.cbStatus = m_running ? kStatusPlaying : kStatusWaiting;
  for (std::uint16_t chair = 0; chair < kChairCount; ++chair) record.cbReady[chair] = Ready(chair) ? 1 : 0;
  record.wBlackChair = m_blackChair;
  record.wCurrentChair = m_running ? m_currentChair : kNoChair;
  record.wTimeLeft = m_running ? m_timeLeft : 0;
  record.wMoveCount = static_cast<std::uint16_t>(m_rules.Moves().size());
  record.cbLastX = record.cbLastY = kNoPoint;
  if (const auto last = m_rules.LastMove()) {
    record.cbLastX = static_cast<std::uint8_t>(last->x);
    record.cbLastY = static_cast<std::uint8_t>(last->y);
  }
  for (int i = 0; i < kPoints; ++i) record.cbBoard[i] = static_cast<std::uint8_t>(m_rules.Board().Cells()[i]);
  return record;
}

void GobangGame::SendStatus() {
  ToTable(cmd::kMainFrame, cmd::kSubGameStatus, Status());
}

// A second call during a game does nothing. The join timer is stopped so that no bot is seated
// once play begins.
void GobangGame::Start() {
  if (m_running) return;
  m_joinTimer.stop();
  m_running = true;
  m_rules.Reset();
  // Black changes hands from game to game; chair 0 has it first.
  m_blackChair = static_cast<std::uint16_t>(m_gamesStarted++ % kChairCount);
  m_currentChair = m_blackChair;
  m_timeLeft = m_settings.moveSeconds;
  // Ready flags are cleared at the start, so the next game needs fresh ready messages.
  std::fill(std::begin(m_ready), std::end(m_ready), false);
  ToTable(cmd::kMainGame, cmd::kSubGameStart,
          GameStartRecord{m_blackChair, m_blackChair, m_settings.moveSeconds});
  m_clock.start();
  ScheduleBot();
}

void GobangGame::Stop() {
  if (!m_running) return;
  // The room ends the game because a player left it: nobody wins and no score moves.
  m_running = false;
  m_clock.stop();
  m_botTimer.stop();
  m_currentChair = kNoChair;
  ToTable(cmd::kMainGame, cmd::kSubGameEnd,
          GameEndRecord{static_cast<std::uint8_t>(EndReason::kPlayerLeft), kNoChair, {0, 0}});
}

void GobangGame::OnPlayerCommand(std::uint16_t chair, bool lookOn, PacketCommand command,
                                 std::span<const std::uint8_t> payload) {
  if (chair >= kChairCount) return;
  // Ready arrives as a frame command with an empty payload; a Ready that carries data matches
  // nothing below and is ignored.
  if (command.mainCommand == cmd::kMainFrame && command.subCommand == cmd::kSubReady && payload.empty()) {
    if (lookOn || m_running) {
      // A looker-on, or a player whose client came back: the position as it stands. Lookers-on
      // are reached through the table only.
      if (lookOn) {
        SendStatus();
      } else {
        const auto bytes = RecordBytes(Status());
        m_host.SendToChair(m_table, chair, cmd::kMainFrame, cmd::kSubGameStatus, bytes);
      }
      return;
    }
    m_ready[chair] = true;
    m_host.SetReady(m_table, chair);  // may start the game at once
    // If SetReady started the game, Start has already sent the start record; otherwise this tells
    // the table about the new ready flag.
    if (!m_running) SendStatus();
    return;
  }
  if (lookOn) return;  // lookers-on only watch
  if (command.mainCommand == cmd::kMainFrame && command.subCommand == cmd::kSubGiveUp && payload.empty()) {
    // Giving up hands the win to the other chair; outside a game the request is ignored.
    if (m_running) End(EndReason::kGiveUp, OtherChair(chair));
    return;
  }
  if (command.mainCommand == cmd::kMainGame && command.subCommand == cmd::kSubMove) OnMove(chair, payload);
}

void GobangGame::Refuse(std::uint16_t chair, IllegalReason reason, std::uint8_t x, std::uint8_t y) {
  const auto bytes = RecordBytes(IllegalMoveRecord{static_cast<std::uint8_t>(reason), x, y});
  m_host.SendToChair(m_table, chair, cmd::kMainGame, cmd::kSubIllegalMove, bytes);
}

void GobangGame::OnMove(std::uint16_t chair, std::span<const std::uint8_t> payload) {
  // A payload that does not parse as a MoveRecord is dropped without a refusal, because there are
  // no coordinates to echo back.
  const auto move = ReadRecord<MoveRecord>(payload);
  if (!move) return;
  // Each refusal goes only to the mover, echoes his coordinates and leaves the game state
  // unchanged.
  if (!m_running) return Refuse(chair, IllegalReason::kNotPlaying, move->cbX, move->cbY);
  if (chair != m_currentChair) return Refuse(chair, IllegalReason::kNotYourTurn, move->cbX, move->cbY);
  switch (m_rules.Play(StoneOf(chair), move->cbX, move->cbY)) {
    case MoveError::kNone:
      break;
    case MoveError::kOffBoard:
      return Refuse(chair, IllegalReason::kOffBoard, move->cbX, move->cbY);
    case MoveError::kOccupied:
      return Refuse(chair, IllegalReason::kOccupied, move->cbX, move->cbY);
    case MoveError::kNotYourTurn:
      return Refuse(chair, IllegalReason::kNotYourTurn, move->cbX, move->cbY);
    case MoveError::kGameOver:
      return Refuse(chair, IllegalReason::kNotPlaying, move->cbX, move->cbY);
  }
  NextTurn();
}

void GobangGame::MakeMove(std::uint16_t chair, int x, int y) {
  // Bot moves pass through the same rules; if the point is refused, nothing is sent and the bot
  // timer is not armed again.
  if (m_rules.Play(StoneOf(chair), x, y) == MoveError::kNone) NextTurn();
}

void GobangGame::NextTurn() {
  // NextTurn runs only after a successful Play, so LastMove holds the stone just placed.
  const Point last = *m_rules.LastMove();
  const std::uint16_t mover = m_currentChair;
  // The move record goes out before any end record, so clients place the winning stone first; on a
  // finished board it carries kNoChair and 0 seconds.
  const bool over = m_rules.IsOver();
  m_currentChair = over ? kNoChair : OtherChair(mover);
  m_timeLeft = over ? 0 : m_settings.moveSeconds;
  ToTable(cmd::kMainGame, cmd::kSubMoveMade,
          MoveMadeRecord{mover, static_cast<std::uint8_t>(last.x), static_cast<std::uint8_t>(last.y),
                         m_currentChair, m_timeLeft});
  switch (m_rules.Result()) {
    case Outcome::kPlaying:
      m_clock.start();  // a fresh second for the next player
      ScheduleBot();
      return;
    case Outcome::kBlackWins:
    case Outcome::kWhiteWins:
      // The mover placed the fifth stone, so he is the winner.
      return End(EndReason::kFive, mover);
    case Outcome::kDraw:
      return End(EndReason::kBoardFull, kNoChair);
  }
}

void GobangGame::ScheduleBot() {
  m_botTimer.stop();
  if (!m_running || !m_host.IsBotChair(m_table, m_currentChair)) return;
  // With a maximum below the minimum, the delay is always the minimum; with the defaults it is
  // drawn from 500 to 1500 ms.
  std::uniform_int_distribution<int> delay(m_settings.botMinDelayMs,
                                           std::max(m_settings.botMinDelayMs, m_settings.botMaxDelayMs));
  m_botTimer.start(delay(m_random));
}

void GobangGame::PlayBot() {
  m_botTimer.stop();
  // Rechecked when the timer fires. If the AI finds no move, the turn waits on the move clock,
  // which then times it out.
  if (!m_running || !m_host.IsBotChair(m_table, m_currentChair)) return;
  if (const auto move = m_ai.ChooseMove(m_rules.Board(), StoneOf(m_currentChair))) {
    MakeMove(m_currentChair, move->x, move->y);
  }
}

void GobangGame::Tick() {
  // A time of 0 means no move clock is running, so a tick that arrives after End does nothing.
  if (!m_running || m_timeLeft == 0) return;
  --m_timeLeft;
  if (m_timeLeft == kWarningSeconds)
    ToTable(cmd::kMainGame, cmd::kSubTimeWarning, TimeWarningRecord{m_currentChair, m_timeLeft});
  // When the count falls from 1 to 0, the chair to move loses on time and the other chair wins.
  if (m_timeLeft == 0) End(EndReason::kTimeOut, OtherChair(m_currentChair));
}

// winner is a chair for a decided game, or kNoChair for a draw.
void GobangGame::End(EndReason reason, std::uint16_t winner) {
  m_running = false;
  m_clock.stop();
  m_botTimer.stop();
  m_currentChair = kNoChair;
  m_timeLeft = 0;
  GameEndRecord record{static_cast<std::uint8_t>(reason), winner, {0, 0}};
  // The score is zero-sum: a winScore of 10 gives the winner +10 and the other chair -10, and a
  // draw leaves both at 0.
  if (winner < kChairCount) {
    record.lScoreChange[winner] = m_settings.winScore;
    record.lScoreChange[OtherChair(winner)] = -m_settings.winScore;
  }
  ToTable(cmd::kMainGame, cmd::kSubGameEnd, record);
  for (std::uint16_t chair = 0; chair < kChairCount; ++chair) {
    // Only occupied chairs are settled with the host.
    if (m_host.ChairUser(m_table, chair) == 0) continue;
    const auto outcome = winner >= kChairCount ? TableGameHost::Outcome::kDraw
                         : chair == winner     ? TableGameHost::Outcome::kWin
                                               : TableGameHost::Outcome::kLoss;
    m_host.ChangeScore(m_table, chair, record.lScoreChange[chair], outcome);
  }
  std::fill(std::begin(m_ready), std::end(m_ready), false);
  // EndGame comes before SendStatus, so the table receives the waiting status with cleared ready
  // flags.
  m_host.EndGame(m_table);
  SendStatus();
}

// Seat changes during a game leave the join timer alone, since Start has already stopped it.
void GobangGame::OnSeatsChanged() {
  if (m_running) return;
  int players = 0, empty = 0;
  for (std::uint16_t chair = 0; chair < kChairCount; ++chair) {
    const std::uint32_t user = m_host.ChairUser(m_table, chair);
    if (user == 0) {
      ++empty;
      m_ready[chair] = false;  // whoever comes next has not said he is ready
    } else if (!m_host.IsBotChair(m_table, chair)) {
      ++players;
    }
  }
  // The condition is exactly one human and one empty chair. A human facing a bot leaves no empty
  // chair, so the timer stops.
  if (players == 1 && empty == 1) {
    // A wait already running is not restarted, so other seat changes do not push the bot back.
    // Negative seconds clamp to 0, and 5 s gives 5000 ms.
    if (!m_joinTimer.isActive())
      m_joinTimer.start(static_cast<int>(std::lround(std::max(0.0, m_settings.botJoinSeconds) * 1000)));
  } else {
    m_joinTimer.stop();
  }
}

void GobangGame::JoinBot() {
  m_joinTimer.stop();
  // If a game started in the meantime, no bot is needed.
  if (m_running) return;
  // Finds the empty chair and counts the human players; bots count as neither. A failed SeatBot
  // retries after at least one second, so botJoinSeconds of 0.2 gives 1000 ms.
  std::uint16_t emptyChair = kNoChair;
  int players = 0;
  for (std::uint16_t chair = 0; chair < kChairCount; ++chair) {
    if (m_host.ChairUser(m_table, chair) == 0) {
      emptyChair = chair;
    } else if (!m_host.IsBotChair(m_table, chair)) {
      ++players;
    }
  }
  // No bot to spare right now: he waits on, and another one is looked for a little later.
  if (players == 1 && emptyChair != kNoChair && !m_host.SeatBot(m_table, emptyChair))
    m_joinTimer.start(static_cast<int>(std::lround(std::max(1.0, m_settings.botJoinSeconds) * 1000)));
}

}  // namespace zenvo::devserver
