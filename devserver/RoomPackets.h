// The payloads the stand-in game server sends to a room's clients, built from the room's state
// (records of room/RoomRecords.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "devserver/GameRoom.h"

namespace zenvo::devserver {

using Payload = std::vector<std::uint8_t>;

// Request and logon failures: RoomFailureHead, then the text with its terminating zero.
Payload FailurePayload(std::int32_t code, std::u16string_view text);
// (1, 100): no user rights, no master rights.
Payload LogonSuccessPayload();
// (2, 100): the count, then that many column items (zeros with their index in the first byte).
Payload ColumnsPayload(const GameRoom& room);
// (2, 101): tables, chairs, server type and rule.
Payload RoomConfigPayload(const GameRoom& room);
// (2, 102): the count, then that many property items (zeros with their index in the first byte).
Payload PropertiesPayload(const GameRoom& room);
// (3, 100): UserEnterRecord, then the nickname, group name (when there is one) and signature.
// `matchMarker` goes into the score block's lLoveLiness.
Payload UserEnterPayload(const RoomUser& user, std::int32_t matchMarker);
// (3, 102).
Payload UserStatusPayload(const RoomUser& user);
// (4, 100): every table's lock and playing bytes; (4, 101): one table's.
Payload TableListPayload(const GameRoom& room);
Payload TableStatusPayload(const GameRoom& room, std::uint16_t table);
// (3, 202): a room message of `kind`.
Payload RoomMessagePayload(std::uint16_t kind, std::u16string_view text);
// (3, 303): a horn of `kind` from `sender`.
Payload HornPayload(std::uint32_t kind, std::u16string_view sender, std::u16string_view text);
// (1000, 1): flags, length and the text (its terminating zero counted in the length).
Payload SystemMessagePayload(std::uint16_t flags, std::u16string_view text);

// The longest system message text sent.
inline constexpr std::size_t kMaxSystemMessageChars = 1024;

}  // namespace zenvo::devserver
