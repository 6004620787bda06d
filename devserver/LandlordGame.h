// The game of a 视频斗地主 table on the stand-in stream service, and its referee: it deals when
// the three players are ready, runs the bidding and the turns with a deadline each (when time
// runs out the service plays for the player), checks every bid and play with the rules of
// games/landlord (a play the rules refuse is refused, whoever sends it), plays for the room's
// bots, sends each player the table as he may see it after every change and moves the scores
// at the end. A player alone at a table gets bots of the room on the empty chairs.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>

#include "devserver/TableGame.h"
#include "games/landlord/rules/LandlordProtocol.h"
#include "games/landlord/rules/LandlordTable.h"

namespace zenvo::devserver {

struct LandlordSettings {
  double turnSeconds = games::landlord::kTurnSeconds;
  // A bot thinks this long before each bid or play, milliseconds.
  int botDelayMs = 900;
  double botJoinSeconds = 3;
  std::int64_t baseScore = games::landlord::kDefaultBaseScore;
  // Void deals (everybody passed) in a row before the first bidder is made the landlord.
  int maxRedeals = 3;
  std::uint32_t seed = 1;

  // These settings for a room of the world: its win score is the base score.
  LandlordSettings ForRoom(const WorldRoom& room) const;
};

class LandlordGame final : public TableGame {
 public:
  // The nickname of a user (UTF-8), for the table's picture.
  using NameOf = std::function<std::string(std::uint32_t userId)>;

  LandlordGame(TableGameHost& host, std::uint16_t table, LandlordSettings settings, NameOf names);
  ~LandlordGame() override;

  // The factory for the tables of a room: each takes the room's settings.
  static TableGameFactory Factory(LandlordSettings settings, NameOf names);

  // TableGame.
  void Start() override;
  void Stop() override;
  // Game messages arrive as (200, stream type).
  void OnPlayerCommand(std::uint16_t chair, bool lookOn, PacketCommand command,
                       std::span<const std::uint8_t> payload) override;
  bool StartsOnReady() const override { return true; }
  void OnSeatsChanged() override;

  // The player to move ran out of time: the service plays for him (the turn timer calls it).
  void PlayForTurn();
  // Bots join a player who waits alone (the join timer calls it).
  void JoinBots();

  bool Running() const { return m_running; }
  const games::landlord::LandlordTable& Table() const { return m_game; }
  int Redeals() const { return m_redeals; }
  std::uint32_t RefusedCount() const { return m_refused; }

 private:
  void Deal();
  void AfterMove();
  void ScheduleTurn();
  void Finish();
  void Refuse(std::uint16_t chair, games::landlord::Refusal reason);
  void SendTable(std::uint16_t chair);
  void SendTables();
  std::uint16_t SecondsLeft() const;

  TableGameHost& m_host;
  std::uint16_t m_table;
  LandlordSettings m_settings;
  NameOf m_names;
  games::landlord::LandlordTable m_game;
  std::mt19937 m_random;
  bool m_running = false;
  int m_redeals = 0;
  std::uint32_t m_refused = 0;
  QTimer m_turnTimer;
  QTimer m_botTimer;
  QTimer m_joinTimer;
  QElapsedTimer m_turnStarted;
};

}  // namespace zenvo::devserver
