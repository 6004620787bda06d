// The place where a game's logic plugs into the stand-in game server: one TableGame per table of
// a room whose kind has a game. The room starts it when the table is full (a hundred-player
// table: when its first player sits; a game that starts on ready: when every chair holds a ready
// player), stops it when a player leaves the running game, and hands it the frame and game
// commands (main 100 and 200) of the users at its table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "devserver/LoginWorld.h"
#include "transport/PacketCodec.h"

namespace zenvo::devserver {

// What a table's game may do with its table.
class TableGameHost {
 public:
  virtual ~TableGameHost() = default;
  // The user id sitting at a chair of the table, 0 for an empty chair.
  virtual std::uint32_t ChairUser(std::uint16_t table, std::uint16_t chair) const = 0;
  // Sends a packet to the user at a chair (nothing for an empty chair or a bot).
  virtual void SendToChair(std::uint16_t table, std::uint16_t chair, std::uint16_t mainCommand,
                           std::uint16_t subCommand, std::span<const std::uint8_t> payload) = 0;
  // Sends a packet to everybody at the table, lookers-on included.
  virtual void SendToTable(std::uint16_t table, std::uint16_t mainCommand, std::uint16_t subCommand,
                           std::span<const std::uint8_t> payload) = 0;
  // The game at the table is over: the table stops playing and its players sit again.
  virtual void EndGame(std::uint16_t table) = 0;

  // The room the table belongs to, as the world lays it out.
  virtual const WorldRoom& Settings() const = 0;
  // True when the user at a chair is one of the room's bots: the game plays for him.
  virtual bool IsBotChair(std::uint16_t table, std::uint16_t chair) const = 0;
  // The player at a chair is ready for the next game (status 3). A table whose game starts on
  // ready starts playing here once every chair holds a ready player.
  virtual void SetReady(std::uint16_t table, std::uint16_t chair) = 0;
  // Sits a bot of the room who is not playing on an empty chair; false when none could.
  virtual bool SeatBot(std::uint16_t table, std::uint16_t chair) = 0;
  // Adds `change` to the score of the user at a chair and counts the game as his win, loss or
  // draw; the room hears his new scores (3, 101).
  enum class Outcome { kWin, kLoss, kDraw };
  virtual void ChangeScore(std::uint16_t table, std::uint16_t chair, std::int64_t change,
                           Outcome outcome) = 0;
};

class TableGame {
 public:
  virtual ~TableGame() = default;
  // The table has started playing; its players have status 5.
  virtual void Start() = 0;
  // The table has stopped playing (EndGame, or a player left the running game).
  virtual void Stop() = 0;
  // A frame or game command (main 100 or 200) from the user at `chair` (a looker-on's chair is
  // the one he watches).
  virtual void OnPlayerCommand(std::uint16_t chair, bool lookOn, PacketCommand command,
                               std::span<const std::uint8_t> payload) = 0;
  // True: the table starts when every chair holds a player who is ready (bots are ready as soon
  // as they sit and again after each game), not as soon as it is full.
  virtual bool StartsOnReady() const { return false; }
  // Somebody sat down at the table or left it while it was not playing.
  virtual void OnSeatsChanged() {}
};

// Makes the game of one table; kept by the room for the room's whole life.
using TableGameFactory = std::function<std::unique_ptr<TableGame>(TableGameHost& host, std::uint16_t table)>;

}  // namespace zenvo::devserver
