// The place where a game's logic plugs into the stand-in game server: one TableGame per table of
// a room whose kind has a game. The room starts it when the table is full (a hundred-player
// table: when its first player sits), stops it when a player leaves the running game, and hands
// it the frame and game commands (main 100 and 200) of the users at its table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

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
};

// Makes the game of one table; kept by the room for the room's whole life.
using TableGameFactory = std::function<std::unique_ptr<TableGame>(TableGameHost& host, std::uint16_t table)>;

}  // namespace zenvo::devserver
