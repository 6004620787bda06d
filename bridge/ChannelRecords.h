// The message set between the hall and a game-client program: the channel packet that rides
// in a copy-data message, every main and sub id, and every record. Shared by the hall's bridge
// and the game-client kit. Packed, little-endian; texts are UTF-16 and always written and read
// through their bytes (SetPackedText / PackedText), since records put them at odd offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "room/ClientUserItem.h"
#include "room/GameLevelParser.h"
#include "room/RoomRecords.h"

namespace zenvo {

// The copy-data kind of a channel packet: the receiver queues a deferred packet and handles it
// after its copy-data handler returned; an immediate one is handled inside the handler, so the
// sender waits for the handling.
inline constexpr std::uint32_t kTransferDeferred = 0x0201;
inline constexpr std::uint32_t kTransferImmediate = 0x0101;

inline constexpr std::uint16_t kChannelVersion = 1;
inline constexpr std::uint16_t kChannelHeadSize = 8;
inline constexpr std::uint16_t kMaxChannelPacket = 10240;
inline constexpr std::uint16_t kMaxChannelPayload = kMaxChannelPacket - kChannelHeadSize;  // 10,232
// A game-server command relayed in one packet: its 4-byte head, then at most this many bytes.
inline constexpr std::uint16_t kMaxRelayPayload = kMaxChannelPayload - 4;  // 10,228

// The command line argument that hands a game client the hall's channel window.
inline constexpr char kTransmittalPrefix[] = "/Transmittal:";

namespace channel_cmd {
// Message groups.
inline constexpr std::uint16_t kMainRelay = 1;
inline constexpr std::uint16_t kMainControl = 2;
inline constexpr std::uint16_t kMainConfig = 3;
inline constexpr std::uint16_t kMainUser = 4;
inline constexpr std::uint16_t kMainNotice = 5;
inline constexpr std::uint16_t kMainService = 6;

// Main 1: game-server commands, client to server (1) and server to client (2).
inline constexpr std::uint16_t kSubRelayToServer = 1;
inline constexpr std::uint16_t kSubRelayToClient = 2;

// Main 2.
inline constexpr std::uint16_t kSubRegister = 1;        // client: here is my window
inline constexpr std::uint16_t kSubClientClosing = 2;   // client: I am closing
inline constexpr std::uint16_t kSubCloseRequest = 100;  // hall: close now (immediate transfer)
inline constexpr std::uint16_t kSubActivate = 101;      // hall: configuration done / own table chosen

// Main 3, hall to client.
inline constexpr std::uint16_t kSubLevelList = 100;
inline constexpr std::uint16_t kSubColumnList = 101;
inline constexpr std::uint16_t kSubServerInfo = 102;
inline constexpr std::uint16_t kSubPropertyList = 103;
inline constexpr std::uint16_t kSubConfigFinished = 104;
inline constexpr std::uint16_t kSubUserRight = 107;

// Main 4: 100–104 hall to client, 103 also client to hall, 105–106 client to hall.
inline constexpr std::uint16_t kSubUserEnter = 100;
inline constexpr std::uint16_t kSubUserScore = 101;
inline constexpr std::uint16_t kSubUserStatus = 102;
inline constexpr std::uint16_t kSubUserRelation = 103;
inline constexpr std::uint16_t kSubUserFace = 104;
inline constexpr std::uint16_t kSubKickUser = 105;
inline constexpr std::uint16_t kSubUserAccepted = 106;  // accepted, no effect

// Main 5: 102 hall to client, 104 both ways, 100 client to hall.
inline constexpr std::uint16_t kSubNoticeAccepted = 100;  // 68 bytes, accepted, no effect
inline constexpr std::uint16_t kSubMessage = 102;
inline constexpr std::uint16_t kSubHorn = 104;

// Main 6, client to hall.
inline constexpr std::uint16_t kSubServiceRequest = 100;
}  // namespace channel_cmd

// The payload size of (5, 100).
inline constexpr std::uint16_t kNoticeAcceptedSize = 68;

// Extensions of the client user record (4, 100), in the order they are appended.
inline constexpr std::uint16_t kUserExtNickName = 10;
inline constexpr std::uint16_t kUserExtGroupName = 11;
inline constexpr std::uint16_t kUserExtSignature = 12;
inline constexpr std::uint16_t kUserExtNoteText = 20;
inline constexpr std::uint16_t kUserExtCustomFace = 21;
// The room for extensions after the fixed part: with it the record fills one packet exactly.
inline constexpr std::uint16_t kMaxUserExtensionSize = 10145;

// List limits of the configuration sequence.
inline constexpr std::uint8_t kMaxLevelItems = 64;
inline constexpr std::uint8_t kMaxColumnItems = 32;
inline constexpr std::uint8_t kMaxPropertyItems = 128;

// The identifier of the 0x0464 message a channel window posts to itself for each queued packet.
inline constexpr std::uint32_t kWmChannelDeferred = 0x0464;

#pragma pack(push, 1)

// The 8 bytes in front of every payload.
struct ChannelPacketHead {
  std::uint16_t wVersion;     // kChannelVersion
  std::uint16_t wPacketSize;  // head + payload; equals the copy-data byte count
  std::uint16_t wMainCmdID;
  std::uint16_t wSubCmdID;
};

// Relay (1, 1) and (1, 2): the game-server command's ids; its payload follows.
struct RelayHead {
  std::uint16_t wMainCmdID;
  std::uint16_t wSubCmdID;
};

// Server record (3, 102).
struct ClientServerRecord {
  std::uint16_t wTableID;
  std::uint16_t wChairID;
  std::uint32_t dwUserID;
  std::uint32_t dwUserRight;
  std::uint32_t dwMasterRight;
  std::uint16_t wKindID;
  std::uint16_t wServerID;
  std::uint16_t wServerType;
  std::uint16_t wReserved0;
  std::uint32_t dwServerRule;
  char16_t szServerName[32];
  std::uint16_t wReserved1;
  std::uint16_t wReserved2;
  std::uint32_t dwReserved3;
};

// The fixed part of a client user record (4, 100); extensions follow (ExtensionHead + data).
struct ClientUserRecord {
  std::uint8_t cbRelation;  // the local user's relation to him
  std::uint32_t dwGameID;
  std::uint32_t dwUserID;
  std::uint32_t dwGroupID;
  std::uint16_t wFaceID;
  std::uint32_t dwCustomID;
  std::uint8_t cbGender;
  std::uint8_t cbMemberOrder;
  std::uint8_t cbMasterOrder;
  std::uint16_t wTableID;
  std::uint16_t wChairID;
  std::uint8_t cbUserStatus;
  // The first 52 bytes of his score block (the money balance is not carried).
  std::int64_t lScore;
  std::int64_t lGrade;
  std::int64_t lInsure;
  std::uint32_t dwWinCount;
  std::uint32_t dwLostCount;
  std::uint32_t dwDrawCount;
  std::uint32_t dwFleeCount;
  std::uint32_t dwUserMedal;
  std::uint32_t dwExperience;
  std::int32_t lLoveLiness;
  std::uint8_t cbReserved[8];
};

// User score (4, 101).
struct ClientUserScore {
  std::uint32_t dwUserID;
  ScoreBlock score;
};

// User status (4, 102): the user's new table, chair and status.
struct ClientUserStatus {
  std::uint32_t dwUserID;
  std::uint16_t wTableID;
  std::uint16_t wChairID;
  std::uint8_t cbUserStatus;
  std::uint8_t cbReserved[3];
};

// User relation (4, 103), both ways.
struct ClientUserRelation {
  std::uint32_t dwUserID;
  std::uint8_t cbRelation;
  std::uint8_t cbReserved[3];
};

// User face (4, 104).
struct ClientUserFace {
  std::uint32_t dwUserID;
  std::uint32_t dwCustomID;
  std::uint8_t cbFaceData[kCustomFaceSize];
};

// Kick request (4, 105).
struct ClientKickRequest {
  std::uint32_t dwUserID;
};

// Room message (5, 102).
struct ClientMessage {
  std::uint32_t dwValue;
  char16_t szContent[256];
};

// Horn message (5, 104), both ways.
struct ClientHorn {
  std::uint16_t wValue;
  std::uint16_t wReserved;
  std::uint32_t dwValue;
  std::uint32_t dwHornKind;
  char16_t szSenderName[32];
  char16_t szContent[128];
};

#pragma pack(pop)

static_assert(sizeof(ChannelPacketHead) == kChannelHeadSize);
static_assert(sizeof(RelayHead) == 4);
static_assert(sizeof(ClientServerRecord) == 100 && offsetof(ClientServerRecord, dwUserRight) == 8 &&
              offsetof(ClientServerRecord, dwMasterRight) == 12 &&
              offsetof(ClientServerRecord, wKindID) == 16 &&
              offsetof(ClientServerRecord, wServerType) == 20 &&
              offsetof(ClientServerRecord, dwServerRule) == 24 &&
              offsetof(ClientServerRecord, szServerName) == 28 &&
              offsetof(ClientServerRecord, wReserved1) == 92);
static_assert(sizeof(ClientUserRecord) == 87 && offsetof(ClientUserRecord, dwGameID) == 1 &&
              offsetof(ClientUserRecord, dwUserID) == 5 && offsetof(ClientUserRecord, dwGroupID) == 9 &&
              offsetof(ClientUserRecord, wFaceID) == 13 && offsetof(ClientUserRecord, dwCustomID) == 15 &&
              offsetof(ClientUserRecord, cbGender) == 19 && offsetof(ClientUserRecord, cbMemberOrder) == 20 &&
              offsetof(ClientUserRecord, cbMasterOrder) == 21 && offsetof(ClientUserRecord, wTableID) == 22 &&
              offsetof(ClientUserRecord, wChairID) == 24 && offsetof(ClientUserRecord, cbUserStatus) == 26 &&
              offsetof(ClientUserRecord, lScore) == 27 && offsetof(ClientUserRecord, lLoveLiness) == 75 &&
              offsetof(ClientUserRecord, cbReserved) == 79);
static_assert(sizeof(ClientUserRecord) + kMaxUserExtensionSize == kMaxChannelPayload);
static_assert(sizeof(ClientUserScore) == 64);
static_assert(sizeof(ClientUserStatus) == 12 && offsetof(ClientUserStatus, cbUserStatus) == 8);
static_assert(sizeof(ClientUserRelation) == 8);
static_assert(sizeof(ClientUserFace) == 9228);
static_assert(sizeof(ClientKickRequest) == 4);
static_assert(sizeof(ClientMessage) == 516);
static_assert(sizeof(ClientHorn) == 332 && offsetof(ClientHorn, dwValue) == 4 &&
              offsetof(ClientHorn, dwHornKind) == 8 && offsetof(ClientHorn, szSenderName) == 12 &&
              offsetof(ClientHorn, szContent) == 76);
static_assert(sizeof(tagLevelDescribe) == 36 && sizeof(ColumnItem) == 34 && sizeof(PropertyItem) == 38);
static_assert(1 + kMaxPropertyItems * sizeof(PropertyItem) <= kMaxChannelPayload);

}  // namespace zenvo
