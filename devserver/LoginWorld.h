// The stand-in platform's world: its accounts, its game catalogue and how each room of the
// game server is laid out, read from a JSON world file (size-capped and validated) or built in
// code by tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenvo::devserver {

struct WorldAccount {
  std::string account;   // at most 31 characters
  std::string password;  // kept by the stand-in only to check the client's digest
  std::uint32_t userId = 0;
  std::uint32_t gameId = 0;
  std::string nickname;
  std::uint16_t faceId = 0;
  std::uint8_t gender = 0;
  std::int64_t score = 0;
  std::int64_t insureScore = 0;
  std::uint8_t memberOrder = 0;
  std::string signature;  // at most 32 characters
  std::uint32_t experience = 0;
  // The day of the last daily sign-in: "YYYY-MM-DD", "today", "yesterday" or empty (never).
  std::string signedIn;
  std::int64_t gold = 0;      // exchanged into beans at the login server
  std::int64_t vouchers = 0;
  // The safe-box password a new account database starts with; empty: the logon password.
  std::string safePassword;
};

struct WorldType {
  std::uint16_t id = 0, parent = 0, sort = 0;
  std::string name;
};

struct WorldKind {
  std::uint16_t id = 0, type = 0, parent = 0, sort = 0;
  std::string name;
  std::string process;  // the game client's executable
};

struct WorldNode {
  std::uint16_t id = 0, kind = 0, parent = 0, sort = 0;
};

struct WorldPage {
  std::uint16_t id = 0, kind = 0, node = 0, sort = 0;
};

// Bounds of a room's layout on the game server.
inline constexpr std::uint16_t kMaxWorldTables = 1024;
inline constexpr std::uint16_t kMaxWorldChairs = 300;
inline constexpr std::uint8_t kMaxWorldColumns = 32;
inline constexpr std::uint8_t kMaxWorldProperties = 128;
inline constexpr std::uint16_t kMaxWorldBots = 50;
inline constexpr std::size_t kMaxTablePasswordChars = 32;
// Bots of room R are users kBotUserIdBase + R × kBotIdsPerRoom + i.
inline constexpr std::uint32_t kBotUserIdBase = 900000;
inline constexpr std::uint32_t kBotIdsPerRoom = 100;

struct WorldRoom {
  std::uint16_t id = 0, kind = 0, node = 0, sort = 0;
  std::string name;
  std::uint16_t serverType = 0;  // in the catalogue; 1: the room list shows the minimum sitting score
  std::uint32_t online = 0, full = 0;
  std::int64_t minSitScore = 0;

  // The game server's layout of the room.
  std::uint16_t tables = 20;
  std::optional<std::uint16_t> chairs;    // none: by the room's kind (RoomChairs)
  std::uint32_t rule = 0;                 // server rule bits of the room configuration
  std::optional<std::uint16_t> roomType;  // server type of the room configuration; none: serverType
  std::uint8_t columns = 0;               // opaque column items announced to the game client
  std::uint8_t properties = 0;            // opaque property items announced to the game client
  std::map<std::uint16_t, std::string> tablePasswords;  // tables locked from the start
  std::uint16_t bots = 4;
  bool closed = false;  // the room logon is refused
  bool match = false;   // a match room: a player enters with a match marker
  // Tables of a game that starts on ready: a player alone at a table gets a bot of the room as
  // his opponent after this many seconds.
  double botJoinSeconds = 5;
  // The score a game moves from its loser to its winner.
  std::int64_t winScore = 20;
};

// The chairs per table of a room: its own count, else 2 for the chess-like kinds 101–104, 3 for
// 201 and 7001 and 4 for every other kind.
std::uint16_t RoomChairs(const WorldRoom& room);
// The server type the game server announces in the room configuration.
std::uint16_t RoomConfigType(const WorldRoom& room);
// The user id of bot `index` of a room.
std::uint32_t BotUserId(const WorldRoom& room, std::uint16_t index);

struct LoginWorld {
  std::uint16_t idleHoldSeconds = 30;  // announced in the logon-finished reply
  // Room bots act every botSeconds to 2.5 × botSeconds (0: they stay where they are).
  double botSeconds = 2.0;
  std::vector<WorldAccount> accounts;
  std::vector<WorldType> types;
  std::vector<WorldKind> kinds;
  std::vector<WorldNode> nodes;
  std::vector<WorldPage> pages;
  std::vector<WorldRoom> rooms;

  const WorldAccount* FindAccount(const std::string& account) const;
  const WorldAccount* FindUser(std::uint32_t userId) const;
  const WorldRoom* FindRoom(std::uint16_t roomId) const;
};

// The digest the client sends for an account's password (32 uppercase hex digits of the MD5 of
// its GBK bytes); true when `digest` is that of `account`.
bool MatchesPasswordDigest(const WorldAccount& account, std::u16string_view digest);

// The largest world file read.
inline constexpr std::size_t kMaxWorldFileSize = 4 * 1024 * 1024;

// Parses and validates a world; nothing with a description of the first fault in `error`.
std::optional<LoginWorld> ParseWorld(const std::string& json, std::string& error);
std::optional<LoginWorld> LoadWorldFile(const std::string& path, std::string& error);
// The same checks for a world built in code.
bool ValidateWorld(const LoginWorld& world, std::string& error);

}  // namespace zenvo::devserver
