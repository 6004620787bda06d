// The game-server protocol of a packet room: command ids, the records the room session sends
// and receives, the user record kept for every user of a room and its score block. Packed,
// little-endian; texts are UTF-16 and always read through PackedText (they may sit at odd
// offsets and a peer may fill them to the brim).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "shell/FixedText.h"

namespace zenvo {

// No table or chair.
inline constexpr std::uint16_t kInvalidTable = 0xFFFF;
inline constexpr std::uint16_t kInvalidChair = 0xFFFF;
// The virtual chair "anywhere at this table" of hundred-player rooms; never stored in a table.
inline constexpr std::uint16_t kAnyChair = 300;
// The most chairs a table models.
inline constexpr std::uint16_t kMaxTableChairs = 300;
// The most tables a room may configure (the table view must stay drawable).
inline constexpr std::uint16_t kMaxRoomTables = 1024;

// User status values.
inline constexpr std::uint8_t kUserStatusNone = 0;  // a status command with 0: he left the room
inline constexpr std::uint8_t kUserStatusFree = 1;
inline constexpr std::uint8_t kUserStatusSit = 2;
inline constexpr std::uint8_t kUserStatusReady = 3;
inline constexpr std::uint8_t kUserStatusLookOn = 4;
inline constexpr std::uint8_t kUserStatusPlaying = 5;  // and above: in a game

// Relations the hall keeps about other users.
inline constexpr std::uint8_t kRelationNone = 0;
inline constexpr std::uint8_t kRelationFriend = 1;
inline constexpr std::uint8_t kRelationDetest = 2;

// Server rule bits of the room configuration.
inline constexpr std::uint32_t kRuleJoinPlaying = 0x10;          // a playing table may be joined
inline constexpr std::uint32_t kRuleHideUsers = 0x40;            // user details are hidden
inline constexpr std::uint32_t kRuleNoRuleRequest = 0x100000;    // no rule request after logon
inline constexpr std::uint32_t kRuleNoTablePassword = 0x200000;  // no password in the rule request
// Server type bits and values of the room configuration.
inline constexpr std::uint16_t kServerTypeScore = 1;
inline constexpr std::uint16_t kServerTypeCloseClientToMove = 0x4;
inline constexpr std::uint16_t kServerTypeNoHallScore = 8;

// User rights bits.
inline constexpr std::uint32_t kUserRightNoSit = 0x1;
inline constexpr std::uint32_t kUserRightNoLookOn = 0x2;

namespace room_cmd {
// Main commands.
inline constexpr std::uint16_t kMainKeepAlive = 0;
inline constexpr std::uint16_t kMainLogon = 1;
inline constexpr std::uint16_t kMainConfig = 2;
inline constexpr std::uint16_t kMainUser = 3;
inline constexpr std::uint16_t kMainStatus = 4;
inline constexpr std::uint16_t kMainGameNotice = 5;
inline constexpr std::uint16_t kMainService = 7;
inline constexpr std::uint16_t kMainFrame = 100;
inline constexpr std::uint16_t kMainGame = 200;
inline constexpr std::uint16_t kMainSystem = 1000;

// Main 1.
inline constexpr std::uint16_t kSubLogonRequest = 1;
inline constexpr std::uint16_t kSubLogonSuccess = 100;
inline constexpr std::uint16_t kSubLogonFailure = 101;
inline constexpr std::uint16_t kSubLogonFinished = 102;
// Main 2.
inline constexpr std::uint16_t kSubColumns = 100;
inline constexpr std::uint16_t kSubRoomConfig = 101;
inline constexpr std::uint16_t kSubProperties = 102;
inline constexpr std::uint16_t kSubConfigFinished = 103;
inline constexpr std::uint16_t kSubUserRights = 104;
// Main 3, sent.
inline constexpr std::uint16_t kSubRuleRequest = 1;
inline constexpr std::uint16_t kSubLookOn = 2;
inline constexpr std::uint16_t kSubSitDown = 3;
inline constexpr std::uint16_t kSubStandUp = 4;
inline constexpr std::uint16_t kSubExpel = 7;
inline constexpr std::uint16_t kSubKick = 8;
inline constexpr std::uint16_t kSubHornRequest = 305;
// Main 3, received.
inline constexpr std::uint16_t kSubGroupRelay = 12;
inline constexpr std::uint16_t kSubUserEnter = 100;
inline constexpr std::uint16_t kSubUserScore = 101;
inline constexpr std::uint16_t kSubUserStatus = 102;
inline constexpr std::uint16_t kSubRequestFailure = 103;
inline constexpr std::uint16_t kSubChat = 201;  // both ways
inline constexpr std::uint16_t kSubRoomMessage1 = 202;
inline constexpr std::uint16_t kSubRoomMessage2 = 203;
inline constexpr std::uint16_t kSubRoomMessage3 = 204;
inline constexpr std::uint16_t kSubRoomMessage4 = 301;
inline constexpr std::uint16_t kSubRoomMessage5 = 302;
inline constexpr std::uint16_t kSubHorn1 = 303;
inline constexpr std::uint16_t kSubHorn2 = 305;
// Main 4.
inline constexpr std::uint16_t kSubTableList = 100;
inline constexpr std::uint16_t kSubTableStatus = 101;
// Main 7.
inline constexpr std::uint16_t kSubServiceRequest = 402;
// Main 1000.
inline constexpr std::uint16_t kSubSystemMessage = 1;
inline constexpr std::uint16_t kSubActionMessage = 2;
}  // namespace room_cmd

// System message flag bits.
inline constexpr std::uint16_t kSystemChatLine = 0x0001;
inline constexpr std::uint16_t kSystemMessageBox = 0x0002;
inline constexpr std::uint16_t kSystemCloseRoom = 0x0100;
inline constexpr std::uint16_t kSystemCloseGame = 0x0200;
inline constexpr std::uint16_t kSystemCloseLink = 0x0400;

// Horn kind of the small horn.
inline constexpr std::uint32_t kHornKindSmall = 18;

// The versions the room logon announces.
inline constexpr std::uint32_t kRoomHallVersion = 0x06060003;
inline constexpr std::uint32_t kRoomFrameVersion = 0x06010000;

#pragma pack(push, 1)

// A user's scores as the game server carries them (60 bytes).
struct ScoreBlock {
  std::int64_t lScore;
  std::int64_t lGrade;
  std::int64_t lInsure;  // bank deposit
  std::uint32_t dwWinCount;
  std::uint32_t dwLostCount;
  std::uint32_t dwDrawCount;
  std::uint32_t dwFleeCount;
  std::uint32_t dwUserMedal;
  std::uint32_t dwExperience;
  std::int32_t lLoveLiness;
  std::int64_t lMoney;
};

// One user of a room as the hall keeps him (311 bytes). The first 52 bytes of the score block
// lie at 221, its money at 303.
struct UserRecord {
  std::uint32_t dwUserID;
  std::uint32_t dwGameID;
  std::uint32_t dwGroupID;
  char16_t szNickName[32];
  char16_t szGroupName[32];
  char16_t szUnderWrite[32];  // signature
  std::uint16_t wFaceID;
  std::uint32_t dwCustomID;
  std::uint8_t cbGender;
  std::uint8_t cbReserved0;
  std::uint8_t cbMemberOrder;
  std::uint8_t cbMasterOrder;
  std::uint16_t wTableID;
  std::uint16_t wReserved1;
  std::uint16_t wChairID;
  std::uint8_t cbUserStatus;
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
  std::uint8_t cbReserved2[30];
  std::int64_t lMoney;
};

// The fixed part of a user enter (main 3, sub 100): 86 bytes, extensions follow.
struct UserEnterRecord {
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
  ScoreBlock score;
};

// A 4-byte extension head: data length, type; the data follows.
struct ExtensionHead {
  std::uint16_t wDataSize;
  std::uint16_t wDataType;
};

// Room logon (main 1, sub 1).
struct RoomLogonRecord {
  std::uint16_t wServerID;
  std::uint32_t dwHallVersion;
  std::uint32_t dwFrameVersion;
  std::uint32_t dwProcessVersion;
  std::uint32_t dwUserID;
  char16_t szPassword[33];
  char16_t szMachineID[33];
  std::uint16_t wKindID;
};

// Room logon accepted (main 1, sub 100).
struct RoomLogonSuccess {
  std::uint32_t dwUserRight;
  std::uint32_t dwMasterRight;
  std::uint8_t cbCarried[18];
};

// The head of a logon failure (1, 101) and a request failure (3, 103): the text follows.
struct RoomFailureHead {
  std::int32_t lErrorCode;
};

// Room configuration (main 2, sub 101), the first 10 bytes.
struct RoomConfigRecord {
  std::uint16_t wTableCount;
  std::uint16_t wChairCount;
  std::uint16_t wServerType;
  std::uint32_t dwServerRule;
};

// A column (main 2, sub 100) and a property (main 2, sub 102), kept for the game client.
struct ColumnItem {
  std::uint8_t cbData[34];
};
struct PropertyItem {
  std::uint8_t cbData[38];
};

// User score (main 3, sub 101).
struct UserScoreRecord {
  std::uint32_t dwUserID;
  ScoreBlock score;
};

// User status (main 3, sub 102).
struct UserStatusRecord {
  std::uint32_t dwUserID;
  std::uint16_t wTableID;
  std::uint16_t wChairID;
  std::uint8_t cbUserStatus;
};

// Chat (main 3, sub 201): the head, then the text of wChatLength characters.
struct ChatHead {
  std::uint16_t wChatLength;
  std::uint32_t dwChatColor;
  std::uint32_t dwSendUserID;
  std::uint32_t dwTargetUserID;
};

// The chat request the hall sends (main 3, sub 201): the text follows, wChatLength characters
// with its terminating zero (at most 128).
struct ChatRequestHead {
  std::uint16_t wChatLength;
  std::uint32_t dwChatColor;
  std::uint32_t dwUserField;
};

// Room messages (main 3, subs 202–204, 301, 302).
struct RoomMessageRecord {
  std::uint16_t wMessageKind;
  std::uint32_t dwValue;
  char16_t szContent[256];
};

// Horns (main 3, subs 303, 305).
struct HornRecord {
  std::uint16_t wValue;
  std::uint32_t dwValue;
  std::uint32_t dwHornKind;
  char16_t szSenderName[32];
  char16_t szContent[128];
};

// The horn the hall sends for a game client (main 3, sub 305).
struct HornRequestRecord {
  std::uint8_t cbKind;  // always 2
  std::uint16_t wValue;
  std::uint32_t dwHornKind;
  char16_t szContent[128];
};

// All table states (main 4, sub 100): a 16-bit count, then one item per table.
struct TableStatusItem {
  std::uint8_t cbTableLock;
  std::uint8_t cbPlayStatus;
  std::uint8_t cbCarried[4];
};
// One table state (main 4, sub 101).
struct TableStatusRecord {
  std::uint16_t wTableID;
  std::uint8_t cbTableLock;
  std::uint8_t cbPlayStatus;
  std::uint8_t cbCarried[4];
};

// Seat requests (main 3).
struct LookOnRequest {
  std::uint16_t wTableID;
  std::uint16_t wChairID;
};
struct SitDownRequest {
  std::uint16_t wTableID;
  std::uint16_t wChairID;
  char16_t szPassword[33];
};
struct StandUpRequest {
  std::uint16_t wTableID;
  std::uint16_t wChairID;
  std::uint8_t cbForceLeave;
};
struct ExpelRequest {
  std::uint16_t wTableID;
  std::uint16_t wChairID;
  std::uint32_t dwLocalUserID;
  std::uint32_t dwTargetUserID;
};
struct KickRequest {
  std::uint32_t dwTargetUserID;
};

// The rule request (main 3, sub 1), the 13 fixed bytes; a password extension may follow.
struct RuleRequestRecord {
  std::uint8_t cbLimitFlags;
  std::uint16_t wMinWinRate;
  std::uint16_t wMaxFleeRate;
  std::int32_t lMaxGameScore;
  std::int32_t lMinGameScore;
};

// The head of a system message (1000, 1): flags, text length; the text follows.
struct SystemMessageHead {
  std::uint16_t wType;
  std::uint16_t wLength;
};
// The head of an action message (1000, 2): flags, length, 4 bytes; the text, then action items.
struct ActionMessageHead {
  std::uint16_t wType;
  std::uint16_t wLength;
  std::uint32_t dwCarried;
};
// The head of one action item: its 16-bit value at offset 4 is the length of the data after it.
struct ActionItemHead {
  std::uint8_t cbCarried0[4];
  std::uint16_t wDataLength;
  std::uint8_t cbCarried1;
};

#pragma pack(pop)

static_assert(sizeof(ScoreBlock) == 60 && offsetof(ScoreBlock, lLoveLiness) == 48 &&
              offsetof(ScoreBlock, lMoney) == 52);
static_assert(sizeof(UserRecord) == 311);
static_assert(offsetof(UserRecord, szNickName) == 12 && offsetof(UserRecord, szGroupName) == 76 &&
              offsetof(UserRecord, szUnderWrite) == 140 && offsetof(UserRecord, wFaceID) == 204 &&
              offsetof(UserRecord, dwCustomID) == 206 && offsetof(UserRecord, cbGender) == 210 &&
              offsetof(UserRecord, cbMemberOrder) == 212 && offsetof(UserRecord, cbMasterOrder) == 213 &&
              offsetof(UserRecord, wTableID) == 214 && offsetof(UserRecord, wChairID) == 218 &&
              offsetof(UserRecord, cbUserStatus) == 220 && offsetof(UserRecord, lScore) == 221 &&
              offsetof(UserRecord, lLoveLiness) == 269 && offsetof(UserRecord, cbReserved2) == 273 &&
              offsetof(UserRecord, lMoney) == 303);
static_assert(sizeof(UserEnterRecord) == 86 && offsetof(UserEnterRecord, dwUserID) == 4 &&
              offsetof(UserEnterRecord, wTableID) == 21 && offsetof(UserEnterRecord, cbUserStatus) == 25 &&
              offsetof(UserEnterRecord, score) == 26);
static_assert(sizeof(ExtensionHead) == 4);
static_assert(sizeof(RoomLogonRecord) == 152 && offsetof(RoomLogonRecord, dwUserID) == 14 &&
              offsetof(RoomLogonRecord, szPassword) == 18 && offsetof(RoomLogonRecord, szMachineID) == 84 &&
              offsetof(RoomLogonRecord, wKindID) == 150);
static_assert(sizeof(RoomLogonSuccess) == 26);
static_assert(sizeof(RoomConfigRecord) == 10);
static_assert(sizeof(ColumnItem) == 34 && sizeof(PropertyItem) == 38);
static_assert(sizeof(UserScoreRecord) == 64);
static_assert(sizeof(UserStatusRecord) == 9);
static_assert(sizeof(ChatHead) == 14 && sizeof(ChatRequestHead) == 10);
static_assert(sizeof(RoomMessageRecord) == 518);
static_assert(sizeof(HornRecord) == 330 && offsetof(HornRecord, szSenderName) == 10 &&
              offsetof(HornRecord, szContent) == 74);
static_assert(sizeof(HornRequestRecord) == 263);
static_assert(sizeof(TableStatusItem) == 6 && sizeof(TableStatusRecord) == 8);
static_assert(sizeof(LookOnRequest) == 4 && sizeof(SitDownRequest) == 70 && sizeof(StandUpRequest) == 5 &&
              sizeof(ExpelRequest) == 12 && sizeof(KickRequest) == 4);
static_assert(sizeof(RuleRequestRecord) == 13);
static_assert(sizeof(SystemMessageHead) == 4 && sizeof(ActionMessageHead) == 8 && sizeof(ActionItemHead) == 7);

// Record texts, read and written through their bytes.
inline std::u16string NickName(const UserRecord& record) {
  return PackedText<sizeof record.szNickName>(record.szNickName);
}

// The score block of a user record, assembled from its two places, and back.
inline ScoreBlock GetScoreBlock(const UserRecord& record) {
  ScoreBlock block;
  std::memcpy(&block, reinterpret_cast<const std::uint8_t*>(&record) + offsetof(UserRecord, lScore), 52);
  block.lMoney = record.lMoney;
  return block;
}

inline void SetScoreBlock(UserRecord& record, const ScoreBlock& block) {
  std::memcpy(reinterpret_cast<std::uint8_t*>(&record) + offsetof(UserRecord, lScore), &block, 52);
  record.lMoney = block.lMoney;
}

// A text of `units` UTF-16 units read from unaligned bytes, ending at its first zero.
inline std::u16string ReadWireText(const std::uint8_t* bytes, std::size_t units) {
  std::u16string text(units, u'\0');
  if (units != 0) std::memcpy(text.data(), bytes, units * sizeof(char16_t));
  const std::size_t end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  return text;
}

}  // namespace zenvo
