/*
 * Runs a landlord card game at one table. Player messages under main command 200 go to the game
 * object, which deals, takes bids and plays cards. This class redeals void hands, sends each chair
 * its own view of the table and settles the scores when a hand ends. One single-shot timer covers
 * a human's turn and another a bot's thinking delay, and both play the turn with the AI, so a
 * human who runs out of time has a move made for him. A third timer seats bots beside waiting
 * players, and AfterMove decides after each accepted move whether to redeal, finish or schedule
 * the next turn.
 */
#include "devserver/LandlordGame.h"

#include <algorithm>
#include <cmath>

#include "games/landlord/rules/LandlordAi.h"

namespace zenvo::devserver {

using namespace games::landlord;

namespace {

// Game messages of a stream room reach the table as game commands of this main command.
constexpr std::uint16_t kMainGame = 200;

// Clamps to 0..3600 seconds before converting: 2.5 gives 2500, -1 gives 0, and anything above an
// hour gives 3600000.
int Milliseconds(double seconds) {
  return static_cast<int>(std::lround(std::clamp(seconds, 0.0, 3600.0) * 1000));
}

}  // namespace

// Starts from the factory's settings. The room's winScore becomes the base score, the bot wait is
// the shorter of the two (10 and 5 give 5), and the room id is mixed into the seed.
LandlordSettings LandlordSettings::ForRoom(const WorldRoom& room) const {
  LandlordSettings settings = *this;
  settings.baseScore = room.winScore;
  settings.botJoinSeconds = std::min(botJoinSeconds, room.botJoinSeconds);
  settings.seed = seed ^ (0x1A2D0000u + room.id);
  return settings;
}

// The generator's seed has the table mixed in, so each table deals differently but repeats for a
// given seed.
LandlordGame::LandlordGame(TableGameHost& host, std::uint16_t table, LandlordSettings settings, NameOf names)
    : m_host(host),
      m_table(table),
      m_settings(settings),
      m_names(std::move(names)),
      m_random(settings.seed + table * 7919u) {
  m_turnTimer.setSingleShot(true);
  // The turn timer and the bot timer both end in PlayForTurn, so the AI picks the move in either
  // case.
  QObject::connect(&m_turnTimer, &QTimer::timeout, [this] { PlayForTurn(); });
  m_botTimer.setSingleShot(true);
  QObject::connect(&m_botTimer, &QTimer::timeout, [this] { PlayForTurn(); });
  m_joinTimer.setSingleShot(true);
  QObject::connect(&m_joinTimer, &QTimer::timeout, [this] { JoinBots(); });
}

LandlordGame::~LandlordGame() = default;

TableGameFactory LandlordGame::Factory(LandlordSettings settings, NameOf names) {
  return [settings, names](TableGameHost& host, std::uint16_t table) -> std::unique_ptr<TableGame> {
    return std::make_unique<LandlordGame>(host, table, settings.ForRoom(host.Settings()), names);
  };
}

// The redeal count starts again with each hand, and no bots join once a hand is on.
void LandlordGame::Start() {
  m_running = true;
  m_redeals = 0;
  m_joinTimer.stop();
  Deal();
}

void LandlordGame::Stop() {
  // A player left the running hand (or it ended): nothing more happens at this table.
  m_running = false;
  m_turnTimer.stop();
  m_botTimer.stop();
}

void LandlordGame::Deal() {
  // The game takes a fresh shuffle seed and a random starting chair from the table's generator.
  m_game.Deal(static_cast<std::uint32_t>(m_random()), static_cast<int>(m_random() % kPlayers));
  SendTables();
  ScheduleTurn();
}

void LandlordGame::OnPlayerCommand(std::uint16_t chair, bool lookOn, PacketCommand command,
                                   std::span<const std::uint8_t> payload) {
  // Lookers-on, chairs beyond the three seats and other main commands are dropped.
  if (lookOn || chair >= kPlayers || command.mainCommand != kMainGame) return;
  switch (command.subCommand) {
    case msg::kReady:
      // If SetReady started the hand, Deal has already sent the tables; otherwise the player gets
      // the table back showing his ready state.
      if (!m_running) m_host.SetReady(m_table, chair);  // may start the hand
      if (!m_running) SendTable(chair);
      return;
    case msg::kBid: {
      const auto bid = ReadRecord<BidRecord>(payload);
      // A payload that does not parse is refused as a bad bid instead of being dropped, so the
      // client still receives the table.
      const Refusal result = bid ? m_game.Bid(chair, bid->cbPoints) : Refusal::kBadBid;
      if (result != Refusal::kNone) return Refuse(chair, result);
      AfterMove();
      return;
    }
    case msg::kPlay: {
      const auto play = ReadRecord<PlayRecord>(payload);
      // A malformed play, or one whose cards cannot be read, is refused as cards not held.
      const auto cards = play ? PlayCards(*play) : std::nullopt;
      const Refusal result = cards ? m_game.Play(chair, *cards) : Refusal::kNotHeld;
      if (result != Refusal::kNone) return Refuse(chair, result);
      AfterMove();
      return;
    }
    default:
      return;  // not a message of this game
  }
}

void LandlordGame::Refuse(std::uint16_t chair, Refusal reason) {
  // Each refusal is counted and sent with its reason, followed by the current table so the
  // client's view matches the game again.
  ++m_refused;
  const RefusedRecord record{static_cast<std::uint8_t>(reason)};
  m_host.SendToChair(m_table, chair, kMainGame, msg::kRefused, RecordBytes(record));
  SendTable(chair);  // the player sees the table as it stands
}

void LandlordGame::AfterMove() {
  if (!m_running) return;
  // A hand where everyone passed in bidding is void. With maxRedeals 2, the first and second void
  // hands are redealt and the third forces a landlord.
  if (m_game.GetPhase() == Phase::kWaiting && m_game.AllPassed()) {
    if (++m_redeals <= m_settings.maxRedeals) return Deal();
    // Too many void deals: the player who bid first this time takes the hand for 1 point.
    int first = 0;
    // The loop keeps the highest chair whose last action was a bid, or chair 0 when no one bid.
    for (int chair = 0; chair < kPlayers; ++chair) {
      if (m_game.LastAction(chair) == Action::kBid) first = chair;
    }
    m_game.ForceLandlord(first);
  }
  // Finish sends the tables itself, so the ordinary send and schedule are skipped.
  if (m_game.GetPhase() == Phase::kEnded) return Finish();
  SendTables();
  ScheduleTurn();
}

void LandlordGame::ScheduleTurn() {
  // Both timers are stopped first, so at most one is pending for the turn.
  m_turnTimer.stop();
  m_botTimer.stop();
  const int chair = m_game.Turn();
  if (chair == kNoPlayer) return;
  m_turnStarted.start();
  if (m_host.IsBotChair(m_table, static_cast<std::uint16_t>(chair))) {
    // Bots move after the fixed delay, with a negative delay treated as 0; humans get the full
    // turn time.
    m_botTimer.start(std::max(0, m_settings.botDelayMs));
  } else {
    m_turnTimer.start(Milliseconds(m_settings.turnSeconds));
  }
}

// Rechecked when the timer fires: the hand may have been stopped, or no one may be due to move.
void LandlordGame::PlayForTurn() {
  if (!m_running) return;
  const int chair = m_game.Turn();
  if (chair == kNoPlayer) return;
  if (m_game.GetPhase() == Phase::kBidding) {
    m_game.Bid(chair, ChooseBid(m_game.Hand(chair), m_game.HighestBid()));
  } else {
    // For the landlord both other chairs are opponents; for a farmer only the landlord is. fewest
    // starts at a full hand, so a chair that is not an opponent never lowers it.
    int fewest = kMaxHand;
    for (int other = 0; other < kPlayers; ++other) {
      const bool opponent = other != chair && (chair == m_game.Landlord() || other == m_game.Landlord());
      if (opponent) fewest = std::min(fewest, static_cast<int>(m_game.Hand(other).size()));
    }
    // When the last play was this chair's own, or none has been made yet, the AI leads with
    // nothing to beat.
    const bool leading = m_game.LastPlayer() == chair || m_game.LastPlay().empty();
    const PlayContext context{m_game.Hand(chair), leading ? Cards{} : m_game.LastPlay(),
                              m_game.LastPlayByPartner(chair), fewest};
    m_game.Play(chair, ChoosePlay(context));
  }
  AfterMove();
}

void LandlordGame::Finish() {
  m_turnTimer.stop();
  m_botTimer.stop();
  SendTables();  // with the result
  const auto changes = m_game.ScoreChanges(m_settings.baseScore);
  // The farmers win or lose together: a chair won when its side, landlord or not, matches the
  // winning side.
  const bool landlordWon = m_game.Winner() == m_game.Landlord();
  for (int chair = 0; chair < kPlayers; ++chair) {
    const bool won = (chair == m_game.Landlord()) == landlordWon;
    m_host.ChangeScore(m_table, static_cast<std::uint16_t>(chair), changes[chair],
                       won ? TableGameHost::Outcome::kWin : TableGameHost::Outcome::kLoss);
  }
  // EndGame is called only after every chair's score is booked.
  m_host.EndGame(m_table);
}

// Rounds up to whole seconds: with a 15 s turn and 1200 ms gone, 13800 ms are left and shown as
// 14. Past the limit it shows 0. Bot turns are measured against the same turn time.
std::uint16_t LandlordGame::SecondsLeft() const {
  if (!m_turnStarted.isValid() || m_game.Turn() == kNoPlayer) return 0;
  const std::int64_t left = Milliseconds(m_settings.turnSeconds) - m_turnStarted.elapsed();
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>((left + 999) / 1000, 0, 0xFFFF));
}

void LandlordGame::SendTable(std::uint16_t chair) {
  std::array<std::string, kPlayers> names;
  for (int seat = 0; seat < kPlayers; ++seat) {
    const std::uint32_t user = m_host.ChairUser(m_table, static_cast<std::uint16_t>(seat));
    // Names are filled only for occupied seats, and only when a lookup was given; the rest stay
    // empty.
    if (user != 0 && m_names) names[seat] = m_names(user);
  }
  // The record is built for this chair, and SendTables sends one such record to each chair.
  const TableRecord record = MakeTableRecord(m_game, chair, SecondsLeft(), m_settings.baseScore, names);
  m_host.SendToChair(m_table, chair, kMainGame, msg::kTable, RecordBytes(record));
}

void LandlordGame::SendTables() {
  // A new turn starts with its full time on the clock.
  m_turnStarted.start();
  for (std::uint16_t chair = 0; chair < kPlayers; ++chair) SendTable(chair);
}

void LandlordGame::OnSeatsChanged() {
  if (m_running) return;
  int players = 0, empty = 0;
  for (std::uint16_t chair = 0; chair < kPlayers; ++chair) {
    if (m_host.ChairUser(m_table, chair) == 0) {
      ++empty;
    } else if (!m_host.IsBotChair(m_table, chair)) {
      ++players;
    }
  }
  // Any waiting human beside an empty chair starts the join timer once; a full table, or one with
  // only bots, stops it.
  if (players > 0 && empty > 0) {
    if (!m_joinTimer.isActive()) m_joinTimer.start(Milliseconds(m_settings.botJoinSeconds));
  } else {
    m_joinTimer.stop();
  }
}

void LandlordGame::JoinBots() {
  if (m_running) return;
  int players = 0;
  for (std::uint16_t chair = 0; chair < kPlayers; ++chair) {
    if (m_host.ChairUser(m_table, chair) != 0 && !m_host.IsBotChair(m_table, chair)) ++players;
  }
  // A table holding only bots or empty chairs gets no more bots.
  if (players == 0) return;
  // Every empty chair is tried, so one failed seat does not stop the others. If any seat stays
  // empty, the retry waits at least one second, and only while no hand has started.
  bool missing = false;
  for (std::uint16_t chair = 0; chair < kPlayers; ++chair) {
    if (m_host.ChairUser(m_table, chair) == 0 && !m_host.SeatBot(m_table, chair)) missing = true;
  }
  // No bot to spare right now: another one is looked for a little later.
  if (missing && !m_running) m_joinTimer.start(std::max(1000, Milliseconds(m_settings.botJoinSeconds)));
}

}  // namespace zenvo::devserver
