// The catalogue records the login server sends (main command 2): packed, little-endian,
// UTF-16 names zero-terminated inside their fixed width. Bytes the hall does not interpret are
// carried unchanged so that copies handed on stay byte-identical.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "shell/FixedText.h"

namespace zenvo {

#pragma pack(push, 1)

struct GameTypeRecord {
  std::uint16_t parentId;  // 0: top level
  std::uint16_t sortId;
  std::uint16_t typeId;
  char16_t name[32];
};

struct GameKindRecord {
  std::uint16_t typeId;
  std::uint16_t parentId;  // 0: hangs under its type
  std::uint16_t sortId;
  std::uint16_t kindId;
  std::uint8_t carried0[2];
  std::uint32_t onlineCount;
  std::uint32_t fullCount;
  char16_t name[32];
  char16_t processName[32];  // the game client's executable, e.g. "ZenvoChess.exe"
};

struct GameNodeRecord {
  std::uint16_t kindId;
  std::uint16_t parentId;  // 0: hangs under its kind
  std::uint16_t sortId;
  std::uint16_t nodeId;
  std::uint8_t carried[64];
};

struct GamePageRecord {
  std::uint16_t pageId;
  std::uint16_t kindId;  // 0: none
  std::uint16_t nodeId;  // 0: none
  std::uint16_t sortId;
  std::uint8_t carried[586];
};

struct GameServerRecord {
  std::uint16_t kindId;
  std::uint16_t nodeId;  // 0: hangs under its kind
  std::uint16_t sortId;
  std::uint8_t carried0[2];
  std::uint16_t serverId;  // 0: the room is closed
  std::uint8_t carried1[2];
  std::uint16_t serverType;  // 1: the room list shows the minimum sitting score; 8: no enter/leave notices
  std::uint8_t carried2[1];
  std::uint32_t onlineCount;
  std::uint8_t carried3[4];
  std::uint32_t fullCount;
  std::int64_t minSitScore;
  std::uint8_t carried4[8];
  std::uint8_t carried5[64];
  char16_t serverName[32];
};

#pragma pack(pop)

static_assert(sizeof(GameTypeRecord) == 70);
static_assert(sizeof(GameKindRecord) == 146);
static_assert(offsetof(GameKindRecord, onlineCount) == 10 && offsetof(GameKindRecord, name) == 18 &&
              offsetof(GameKindRecord, processName) == 82);
static_assert(sizeof(GameNodeRecord) == 72);
static_assert(sizeof(GamePageRecord) == 594);
static_assert(sizeof(GameServerRecord) == 171);
static_assert(offsetof(GameServerRecord, serverId) == 8 && offsetof(GameServerRecord, serverType) == 12 &&
              offsetof(GameServerRecord, onlineCount) == 15 && offsetof(GameServerRecord, fullCount) == 23 &&
              offsetof(GameServerRecord, minSitScore) == 27 && offsetof(GameServerRecord, serverName) == 107);

// The room name of a server record. It lies at an odd offset, so it is copied out rather
// than read in place.
inline std::u16string GameServerName(const GameServerRecord& record) {
  return PackedText<sizeof record.serverName>(record.serverName);
}

// Server room types.
inline constexpr std::uint16_t kServerTypeShowsSitScore = 1;
inline constexpr std::uint16_t kServerTypeQuiet = 8;

}  // namespace zenvo
