// The bots of one room of the stand-in game server: made-up users that are in the room from
// the start and, on a randomised timer, sit down, stand up, leave and come back, and let the
// tables only they occupy play for a while. Everything they do goes through the room, so the
// room's clients see it like any user's doing.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "devserver/GameRoom.h"

class QTimer;

namespace zenvo::devserver {

class RoomBots {
 public:
  // Makes the room's bots and lets them enter; `seed` makes their choices repeatable.
  RoomBots(GameRoom& room, std::uint32_t seed);
  ~RoomBots();
  RoomBots(const RoomBots&) = delete;
  RoomBots& operator=(const RoomBots&) = delete;

  // Acts every `seconds` to 2.5 × `seconds` (randomised); 0 stops the timer.
  void Start(double seconds);
  // One bot action now; false when no bot could do anything.
  bool Act();

  // The bot users of a room, as they enter (ids, nicknames, faces, scores, member orders).
  static std::vector<RoomUser> MakeBots(const WorldRoom& room, std::uint32_t seed);

 private:
  enum class Action { kSit, kStand, kLeave, kComeBack, kStartTable, kStopTable };

  std::vector<Action> PossibleActions() const;
  void Do(Action action);
  bool SitSomewhere(std::uint32_t botId);
  // A seat a bot may take: never at a locked or (unless the room allows it) playing table,
  // and never the last free chair of a table where a player sits — that one is left for him.
  bool BotMayTake(std::uint16_t table) const;
  bool BotsOnlyFull(std::uint16_t table) const;
  std::vector<std::uint32_t> BotsWith(std::uint8_t status) const;
  template <typename T>
  const T& Pick(const std::vector<T>& items);
  void ScheduleNext();

  GameRoom& m_room;
  std::vector<RoomUser> m_bots;
  std::vector<std::uint16_t> m_playingTables;  // tables the bots set playing
  std::mt19937 m_random;
  std::unique_ptr<QTimer> m_timer;
  double m_seconds = 0;
};

}  // namespace zenvo::devserver
