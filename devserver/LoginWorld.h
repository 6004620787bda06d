// The stand-in login server's world: its accounts and its game catalogue, read from a JSON
// world file (size-capped and validated) or built in code by tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

struct WorldRoom {
  std::uint16_t id = 0, kind = 0, node = 0, sort = 0;
  std::string name;
  std::uint16_t serverType = 0;  // 1: the room list shows the minimum sitting score
  std::uint32_t online = 0, full = 0;
  std::int64_t minSitScore = 0;
};

struct LoginWorld {
  std::uint16_t idleHoldSeconds = 30;  // announced in the logon-finished reply
  std::vector<WorldAccount> accounts;
  std::vector<WorldType> types;
  std::vector<WorldKind> kinds;
  std::vector<WorldNode> nodes;
  std::vector<WorldPage> pages;
  std::vector<WorldRoom> rooms;

  const WorldAccount* FindAccount(const std::string& account) const;
  const WorldAccount* FindUser(std::uint32_t userId) const;
};

// The largest world file read.
inline constexpr std::size_t kMaxWorldFileSize = 4 * 1024 * 1024;

// Parses and validates a world; nothing with a description of the first fault in `error`.
std::optional<LoginWorld> ParseWorld(const std::string& json, std::string& error);
std::optional<LoginWorld> LoadWorldFile(const std::string& path, std::string& error);
// The same checks for a world built in code.
bool ValidateWorld(const LoginWorld& world, std::string& error);

}  // namespace zenvo::devserver
