// The record types on the route between the stream link, the hall's dispatcher and the game
// client of a stream room. A stream message's type and a channel record's type are the same
// number.
#pragma once

#include <cstdint>

#include "room/proto/StreamMessages.h"

namespace zenvo {

// From the game client: it is up (the frame answers with its seat, type 8000).
inline constexpr std::uint32_t kRecordGameUp = 0;
// From the stream link: its state, the code carried as the record's length (payload zeros).
// After a failed connect the close reason and then the socket error; after the close of an
// established connection the close reason.
inline constexpr std::uint32_t kRecordLinkState = 2;
// From the game client: requests the frame handles (4 running, 5 safe box, 6 exchange, 7 shop).
inline constexpr std::uint32_t kRecordGameRunning = 4;
inline constexpr std::uint32_t kRecordSafeBox = 5;
inline constexpr std::uint32_t kRecordExchange = 6;
inline constexpr std::uint32_t kRecordShop = 7;
// From the game client: it is leaving; to the service (empty): the game client is gone.
inline constexpr std::uint32_t kRecordGameGone = stream::kMsgLeave;

// The keep-alive is sent at most this often, on a dispatcher tick.
inline constexpr std::uint64_t kStreamKeepAliveMs = 20000;
// How long a game client whose window is gone may take to end before it is ended.
inline constexpr int kStreamGameExitWaitMs = 1000;

// Game-client records the hall handles itself; every other type goes on to the service.
constexpr bool IsHallRecordFromGame(std::int32_t type) {
  return type == static_cast<std::int32_t>(kRecordGameUp) ||
         type == static_cast<std::int32_t>(kRecordGameRunning) ||
         type == static_cast<std::int32_t>(kRecordSafeBox) ||
         type == static_cast<std::int32_t>(kRecordExchange) ||
         type == static_cast<std::int32_t>(kRecordShop) || type == static_cast<std::int32_t>(kRecordGameGone);
}

}  // namespace zenvo
