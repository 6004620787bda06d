// The game of a 五子棋 table on the stand-in game server: it starts when both players are
// ready, decides turns and the winner with the rules of games/gobang, keeps each move's clock
// (running out of time loses), ends the game on five in a row, a full board or a give-up, moves
// the score from the loser to the winner and plays for the room's bots. A player left alone at
// his table gets a bot of the room as opponent after the room's botJoinSeconds.
#pragma once

#include <QTimer>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "devserver/TableGame.h"
#include "games/gobang/GobangAi.h"
#include "games/gobang/GobangProtocol.h"
#include "games/gobang/GobangRules.h"

namespace zenvo::devserver {

// The kind id of 五子棋 rooms.
inline constexpr std::uint16_t kGobangKind = 103;

struct GobangSettings {
  std::uint16_t moveSeconds = games::gobang::kMoveSeconds;
  std::int64_t winScore = games::gobang::kDefaultWinScore;
  double botJoinSeconds = 5;
  // A bot thinks this long before each move (drawn anew each time), milliseconds.
  int botMinDelayMs = 500;
  int botMaxDelayMs = 1500;
  std::uint32_t seed = 1;

  // The settings of a room of the world.
  static GobangSettings ForRoom(const WorldRoom& room);
};

class GobangGame final : public TableGame {
 public:
  GobangGame(TableGameHost& host, std::uint16_t table, GobangSettings settings);
  ~GobangGame() override;

  // The factory for kind 103 rooms: each table's game takes its room's settings.
  static TableGameFactory Factory();

  // TableGame.
  void Start() override;
  void Stop() override;
  void OnPlayerCommand(std::uint16_t chair, bool lookOn, PacketCommand command,
                       std::span<const std::uint8_t> payload) override;
  bool StartsOnReady() const override { return true; }
  void OnSeatsChanged() override;

  // One second of the move clock passes (the game's clock timer calls it every second).
  void Tick();
  // The bot to move makes his move (the bot timer calls it after his thinking delay).
  void PlayBot();
  // The lone player's wait is over: a bot sits down opposite him (the join timer calls it).
  void JoinBot();

  bool Running() const { return m_running; }
  const games::gobang::GobangRules& Rules() const { return m_rules; }
  std::uint16_t BlackChair() const { return m_blackChair; }
  std::uint16_t CurrentChair() const { return m_currentChair; }
  std::uint16_t TimeLeft() const { return m_timeLeft; }
  bool BotMoveDue() const { return m_botTimer.isActive(); }
  bool BotJoinDue() const { return m_joinTimer.isActive(); }

 private:
  using Stone = games::gobang::Stone;
  using EndReason = games::gobang::EndReason;

  void OnMove(std::uint16_t chair, std::span<const std::uint8_t> payload);
  void Refuse(std::uint16_t chair, games::gobang::IllegalReason reason, std::uint8_t x, std::uint8_t y);
  // Puts the stone of the chair to move on (x, y), which must be legal, and goes on.
  void MakeMove(std::uint16_t chair, int x, int y);
  void NextTurn();
  void ScheduleBot();
  void End(EndReason reason, std::uint16_t winner);
  void SendStatus();
  games::gobang::GameStatusRecord Status() const;
  std::uint16_t ChairOf(Stone stone) const;
  Stone StoneOf(std::uint16_t chair) const;
  bool Ready(std::uint16_t chair) const;
  template <typename Record>
  void ToTable(std::uint16_t mainCommand, std::uint16_t subCommand, const Record& record);

  TableGameHost& m_host;
  std::uint16_t m_table;
  GobangSettings m_settings;
  games::gobang::GobangRules m_rules;
  games::gobang::GobangAi m_ai;
  std::mt19937 m_random;
  bool m_running = false;
  int m_gamesStarted = 0;
  std::uint16_t m_blackChair = games::gobang::kNoChair;
  std::uint16_t m_currentChair = games::gobang::kNoChair;
  std::uint16_t m_timeLeft = 0;
  bool m_ready[games::gobang::kChairCount] = {};
  QTimer m_clock;
  QTimer m_botTimer;
  QTimer m_joinTimer;
};

}  // namespace zenvo::devserver
