/*
 * Turns a JSON world file into a LoginWorld and answers lookups on it. ParseWorld caps the input
 * size, parses the JSON and reads the top-level settings and each list in a fixed order (accounts,
 * types, kinds, nodes, pages, rooms), each entry through its own Reader. Every Reader writes into
 * one shared error string that keeps only the first fault, and every list loop stops once it is
 * set. ValidateWorld then checks the rules that span entries (unique ids, known parents and
 * references, room bounds, bot id ranges); worlds built in code get the same checks. LoadWorldFile
 * reads a file and hands it to ParseWorld.
 */
#include "devserver/LoginWorld.h"

#include <json/json.h>

#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <sstream>

#include "platform/TextCodec.h"
#include "shell/KQEncrypt.h"

namespace zenvo::devserver {

namespace {

// Reads the fields of one JSON object, remembering the first fault.
class Reader {
 public:
  // `where` prefixes every message, such as "accounts[2]". A value that is not a JSON object fails
  // at once, so every later read on this Reader returns without touching its output.
  Reader(const Json::Value& object, std::string where, std::string& error)
      : m_object(object), m_where(std::move(where)), m_error(error) {
    if (!object.isObject()) Fail("is not an object");
  }

  // True while the shared error is empty, so a fault from an earlier Reader also stops this one.
  bool Ok() const { return m_error.empty(); }

  // Reads a whole value within [low, high], which defaults to the full range of T. An absent or
  // null key leaves `out` at its default and fails only when required. A value outside int64, a
  // fraction or one out of range fails and also leaves `out` as it was.
  template <typename T>
  void Integer(const char* key, T& out, bool required, std::int64_t low = std::numeric_limits<T>::min(),
               std::int64_t high = std::numeric_limits<T>::max()) {
    if (!Ok()) return;
    const Json::Value& v = m_object[key];
    if (v.isNull()) {
      if (required) Fail(std::string("needs \"") + key + "\"");
      return;
    }
    if (!v.isInt64() || v.asInt64() < low || v.asInt64() > high) {
      Fail(std::string("\"") + key + "\" must be a whole number from " + std::to_string(low) + " to " +
           std::to_string(high));
      return;
    }
    // The cast is exact because the range check above kept the value within T's range.
    out = static_cast<T>(v.asInt64());
  }

  // A text of at most `maxChars` UTF-16 characters.
  void Text(const char* key, std::string& out, bool required, std::size_t maxChars) {
    // The length limit counts UTF-16 units, not UTF-8 bytes. An empty text fails only when the
    // field is required, and the message names the 1-to-max range either way.
    if (!Ok()) return;
    const Json::Value& v = m_object[key];
    if (v.isNull()) {
      if (required) Fail(std::string("needs \"") + key + "\"");
      return;
    }
    if (!v.isString()) {
      Fail(std::string("\"") + key + "\" must be a text");
      return;
    }
    out = v.asString();
    if (platform::Utf8ToUtf16(out).size() > maxChars || (required && out.empty())) {
      Fail(std::string("\"") + key + "\" must have 1 to " + std::to_string(maxChars) + " characters");
    }
  }

  // An absent flag keeps its default. Any non-boolean value, including 0 or 1, is a fault.
  void Bool(const char* key, bool& out) {
    if (!Ok()) return;
    const Json::Value& v = m_object[key];
    if (v.isNull()) return;
    if (!v.isBool()) return Fail(std::string("\"") + key + "\" must be true or false");
    out = v.asBool();
  }

  // A number (fractions allowed) from `low` to `high`.
  void Number(const char* key, double& out, double low, double high) {
    if (!Ok()) return;
    const Json::Value& v = m_object[key];
    if (v.isNull()) return;
    // isNumeric accepts integers and fractions alike. Both ends of the range are inclusive.
    if (!v.isNumeric() || v.asDouble() < low || v.asDouble() > high) {
      return Fail(std::string("\"") + key + "\" must be a number from " + std::to_string(low) + " to " +
                  std::to_string(high));
    }
    out = v.asDouble();
  }

  // An object of table numbers (as text, below `tables`) and their passwords.
  void TablePasswords(const char* key, std::map<std::uint16_t, std::string>& out) {
    if (!Ok()) return;
    const Json::Value& v = m_object[key];
    if (v.isNull()) return;
    if (!v.isObject()) return Fail(std::string("\"") + key + "\" must be an object of table numbers");
    for (const std::string& name : v.getMemberNames()) {
      // Keys must be one to four decimal digits, which keeps std::stoi within int range (at most
      // 9999). The key is then checked against kMaxWorldTables only; ValidateWorld later checks it
      // against the room's own table count.
      const bool digits =
          !name.empty() && name.size() <= 4 && name.find_first_not_of("0123456789") == std::string::npos;
      if (!digits || std::stoi(name) >= kMaxWorldTables) {
        return Fail(std::string("\"") + key + "\" names table \"" + name + "\", not a table number");
      }
      const Json::Value& password = v[name];
      if (!password.isString() || password.asString().empty() ||
          platform::Utf8ToUtf16(password.asString()).size() > kMaxTablePasswordChars) {
        return Fail(std::string("\"") + key + "\" needs a text of 1 to " +
                    std::to_string(kMaxTablePasswordChars) + " characters for table " + name);
      }
      // A later key naming the same number, such as "07" after "7", overwrites the earlier
      // password.
      out[static_cast<std::uint16_t>(std::stoi(name))] = password.asString();
    }
  }

  // An optional whole number.
  template <typename T>
  void Optional(const char* key, std::optional<T>& out, std::int64_t low, std::int64_t high) {
    // An absent key leaves `out` empty. A present key must pass the same checks as a required
    // Integer.
    if (!Ok() || m_object[key].isNull()) return;
    T value{};
    // `out` is set only if this read passed, so a bad value never leaves `out` half-set.
    Integer(key, value, true, low, high);
    if (Ok()) out = value;
  }

  // Only the first fault is kept; later calls do nothing.
  void Fail(const std::string& what) {
    if (m_error.empty()) m_error = m_where + " " + what;
  }

 private:
  const Json::Value& m_object;
  std::string m_where;
  // The error string is owned by the caller and shared by every Reader of one parse, which is how
  // a fault in one entry stops all the later reads.
  std::string& m_error;
};

// Name fields hold 31 characters, leaving room for the terminator of a 32-unit field.
constexpr std::size_t kNameChars = 31;  // 32-character fields with their terminator
constexpr std::size_t kSignatureChars = 32;
constexpr std::size_t kPasswordChars = 32;
// The most entries any one top-level list may hold.
constexpr std::size_t kMaxItems = 8192;

// An absent list reads as empty. A non-list or an over-long list also reads as empty, and it
// records a fault only if none is set yet, so the first fault wins.
const Json::Value& ListOf(const Json::Value& root, const char* key, std::string& error) {
  // A static empty array, so the returned reference stays valid after the call.
  static const Json::Value kEmpty(Json::arrayValue);
  const Json::Value& v = root[key];
  if (v.isNull()) return kEmpty;
  if (!v.isArray()) {
    if (error.empty()) error = std::string("\"") + key + "\" must be a list";
    return kEmpty;
  }
  if (v.size() > kMaxItems) {
    if (error.empty())
      error = std::string("\"") + key + "\" has more than " + std::to_string(kMaxItems) + " entries";
    return kEmpty;
  }
  return v;
}

// An empty value means the account has never signed in. Otherwise only the shape is checked: four
// digits, a dash, two digits, a dash and two digits. It does not check that the month or day
// exists.
bool IsDate(const std::string& text) {
  if (text.empty() || text == "today" || text == "yesterday") return true;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// Labels a list entry for error messages, for example "rooms" with index 3 gives "rooms[3]".
std::string Where(const char* list, Json::ArrayIndex index) {
  return std::string(list) + "[" + std::to_string(index) + "]";
}

}  // namespace

// A linear scan that returns the first match. In a validated world account names and user ids are
// unique, so that is the only match.
const WorldAccount* LoginWorld::FindAccount(const std::string& account) const {
  for (const auto& a : accounts) {
    if (a.account == account) return &a;
  }
  return nullptr;
}

const WorldAccount* LoginWorld::FindUser(std::uint32_t userId) const {
  for (const auto& a : accounts) {
    if (a.userId == userId) return &a;
  }
  return nullptr;
}

const WorldRoom* LoginWorld::FindRoom(std::uint16_t roomId) const {
  for (const auto& r : rooms) {
    if (r.id == roomId) return &r;
  }
  return nullptr;
}

bool MatchesPasswordDigest(const WorldAccount& account, std::u16string_view digest) {
  return digest == CKQEncrypt::PasswordDigest(platform::Utf8ToUtf16(account.password));
}

// A chairs value set on the room always wins, even when it is out of bounds; ValidateWorld then
// refuses a room whose count is outside 1 to kMaxWorldChairs.
std::uint16_t RoomChairs(const WorldRoom& room) {
  if (room.chairs) return *room.chairs;
  if (room.kind >= 101 && room.kind <= 104) return 2;
  if (room.kind == 201 || room.kind == 7001) return 3;
  return 4;
}

// A roomType of 0 counts as set and is used as it is; only an absent roomType falls back to
// serverType.
std::uint16_t RoomConfigType(const WorldRoom& room) {
  return room.roomType.value_or(room.serverType);
}

// For example, bot 2 of room 7 is 900000 + 7 × 100 + 2 = 900702. The most bots per room (50) is
// below kBotIdsPerRoom (100), so the id ranges of different rooms never overlap.
std::uint32_t BotUserId(const WorldRoom& room, std::uint16_t index) {
  return kBotUserIdBase + room.id * kBotIdsPerRoom + index;
}

std::optional<LoginWorld> ParseWorld(const std::string& json, std::string& error) {
  error.clear();
  // The size is checked before parsing, so an over-size text is never parsed.
  if (json.size() > kMaxWorldFileSize) {
    error = "the world is larger than " + std::to_string(kMaxWorldFileSize) + " bytes";
    return std::nullopt;
  }
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["allowComments"] = true;
  // Comments are allowed in world files but dropped. A depth limit of 32 stops deeply nested input
  // from exhausting the parser's stack.
  builder["stackLimit"] = 32;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string parseErrors;
  if (!reader->parse(json.data(), json.data() + json.size(), &root, &parseErrors)) {
    error = "not valid JSON: " + parseErrors;
    return std::nullopt;
  }
  if (!root.isObject()) {
    error = "the world must be a JSON object";
    return std::nullopt;
  }
  LoginWorld world;
  {
    Reader r(root, "the world", error);
    r.Integer("idleHoldSeconds", world.idleHoldSeconds, false, 0, 3600);
    r.Number("botSeconds", world.botSeconds, 0, 3600);
  }

  const Json::Value& accounts = ListOf(root, "accounts", error);
  // `error.empty()` in the loop condition stops reading at the first fault, including a fault that
  // ListOf itself recorded.
  for (Json::ArrayIndex i = 0; i < accounts.size() && error.empty(); ++i) {
    WorldAccount a;
    Reader r(accounts[i], Where("accounts", i), error);
    r.Text("account", a.account, true, kNameChars);
    r.Text("password", a.password, true, kPasswordChars);
    r.Integer("userId", a.userId, true, 1);
    r.Integer("gameId", a.gameId, false);
    r.Text("nickname", a.nickname, true, kNameChars);
    r.Integer("face", a.faceId, false);
    r.Integer("gender", a.gender, false, 0, 1);
    r.Integer("score", a.score, false);
    r.Integer("insureScore", a.insureScore, false);
    r.Integer("memberOrder", a.memberOrder, false);
    r.Text("signature", a.signature, false, kSignatureChars);
    r.Integer("experience", a.experience, false);
    r.Text("signedIn", a.signedIn, false, 10);
    r.Integer("gold", a.gold, false, 0);
    r.Integer("vouchers", a.vouchers, false, 0);
    r.Text("safePassword", a.safePassword, false, kPasswordChars);
    // The date shape is checked only after the other fields read cleanly, so an earlier fault
    // keeps its own message.
    if (r.Ok() && !IsDate(a.signedIn)) r.Fail("\"signedIn\" must be YYYY-MM-DD, today or yesterday");
    // A faulty entry is still appended, but the whole world is dropped when the error is checked
    // after the loops.
    world.accounts.push_back(std::move(a));
  }

  const Json::Value& types = ListOf(root, "types", error);
  for (Json::ArrayIndex i = 0; i < types.size() && error.empty(); ++i) {
    WorldType t;
    Reader r(types[i], Where("types", i), error);
    r.Integer("id", t.id, true, 1);
    r.Integer("parent", t.parent, false);
    r.Integer("sort", t.sort, false);
    r.Text("name", t.name, true, kNameChars);
    world.types.push_back(std::move(t));
  }
  const Json::Value& kinds = ListOf(root, "kinds", error);
  for (Json::ArrayIndex i = 0; i < kinds.size() && error.empty(); ++i) {
    WorldKind k;
    Reader r(kinds[i], Where("kinds", i), error);
    r.Integer("id", k.id, true, 1);
    r.Integer("type", k.type, true, 1);
    r.Integer("parent", k.parent, false);
    r.Integer("sort", k.sort, false);
    r.Text("name", k.name, true, kNameChars);
    r.Text("process", k.process, true, kNameChars);
    world.kinds.push_back(std::move(k));
  }
  const Json::Value& nodes = ListOf(root, "nodes", error);
  for (Json::ArrayIndex i = 0; i < nodes.size() && error.empty(); ++i) {
    WorldNode n;
    Reader r(nodes[i], Where("nodes", i), error);
    r.Integer("id", n.id, true, 1);
    r.Integer("kind", n.kind, true, 1);
    r.Integer("parent", n.parent, false);
    r.Integer("sort", n.sort, false);
    world.nodes.push_back(n);
  }
  const Json::Value& pages = ListOf(root, "pages", error);
  for (Json::ArrayIndex i = 0; i < pages.size() && error.empty(); ++i) {
    WorldPage p;
    Reader r(pages[i], Where("pages", i), error);
    r.Integer("id", p.id, true, 1);
    r.Integer("kind", p.kind, false);
    r.Integer("node", p.node, false);
    r.Integer("sort", p.sort, false);
    world.pages.push_back(p);
  }
  const Json::Value& rooms = ListOf(root, "rooms", error);
  for (Json::ArrayIndex i = 0; i < rooms.size() && error.empty(); ++i) {
    WorldRoom m;
    Reader r(rooms[i], Where("rooms", i), error);
    r.Integer("id", m.id, true, 1);
    r.Integer("kind", m.kind, true, 1);
    r.Integer("node", m.node, false);
    r.Integer("sort", m.sort, false);
    r.Text("name", m.name, true, kNameChars);
    r.Integer("serverType", m.serverType, false);
    r.Integer("online", m.online, false);
    r.Integer("full", m.full, false);
    r.Integer("minSitScore", m.minSitScore, false);
    r.Integer("tables", m.tables, false, 1, kMaxWorldTables);
    // A range of 1 to kMaxWorldChairs is checked here, and again in ValidateWorld because
    // RoomChairs can yield chairs for a world built in code.
    r.Optional("chairs", m.chairs, 1, kMaxWorldChairs);
    r.Integer("rule", m.rule, false);
    r.Optional<std::uint16_t>("roomType", m.roomType, 0, 0xFFFF);
    r.Integer("columns", m.columns, false, 0, kMaxWorldColumns);
    r.Integer("properties", m.properties, false, 0, kMaxWorldProperties);
    r.TablePasswords("tablePasswords", m.tablePasswords);
    r.Integer("bots", m.bots, false, 0, kMaxWorldBots);
    r.Bool("closed", m.closed);
    r.Bool("match", m.match);
    r.Number("botJoinSeconds", m.botJoinSeconds, 0, 3600);
    r.Integer("winScore", m.winScore, false, 0, 1000000000);
    world.rooms.push_back(std::move(m));
  }
  // Stops at a field fault before the cross-entry checks, so the first fault reported is always
  // the earliest one.
  if (!error.empty()) return std::nullopt;
  if (!ValidateWorld(world, error)) return std::nullopt;
  return world;
}

// Checks duplicates and references in a fixed order and stops at the first fault, which it writes
// to `error`. On success `error` is cleared.
bool ValidateWorld(const LoginWorld& world, std::string& error) {
  auto fail = [&](const std::string& what) {
    error = what;
    return false;
  };
  // Nicknames must be unique as well as account names and user ids, compared as exact UTF-8 text.
  std::set<std::string> names, nicknames;
  std::set<std::uint32_t> users;
  for (const auto& a : world.accounts) {
    if (a.account.empty() || a.userId == 0) return fail("an account needs a name and a user id");
    if (!names.insert(a.account).second) return fail("account \"" + a.account + "\" appears twice");
    if (!nicknames.insert(a.nickname).second) return fail("nickname \"" + a.nickname + "\" appears twice");
    if (!users.insert(a.userId).second) return fail("user id " + std::to_string(a.userId) + " appears twice");
  }
  std::set<std::uint16_t> typeIds, kindIds, nodeIds, pageIds, roomIds;
  for (const auto& t : world.types) {
    if (t.id == 0 || !typeIds.insert(t.id).second)
      return fail("type " + std::to_string(t.id) + " is 0 or appears twice");
  }
  // Parents are checked in a second pass after all ids are collected, so a parent may appear later
  // in the list than its child. A parent of 0 means no parent.
  for (const auto& t : world.types) {
    if (t.parent != 0 && !typeIds.count(t.parent))
      return fail("type " + std::to_string(t.id) + " has an unknown parent");
  }
  for (const auto& k : world.kinds) {
    if (k.id == 0 || !kindIds.insert(k.id).second)
      return fail("kind " + std::to_string(k.id) + " is 0 or appears twice");
    if (!typeIds.count(k.type)) return fail("kind " + std::to_string(k.id) + " has an unknown type");
  }
  for (const auto& k : world.kinds) {
    if (k.parent != 0 && !kindIds.count(k.parent))
      return fail("kind " + std::to_string(k.id) + " has an unknown parent");
  }
  for (const auto& n : world.nodes) {
    if (n.id == 0 || !nodeIds.insert(n.id).second)
      return fail("node " + std::to_string(n.id) + " is 0 or appears twice");
    if (!kindIds.count(n.kind)) return fail("node " + std::to_string(n.id) + " has an unknown kind");
  }
  for (const auto& n : world.nodes) {
    if (n.parent != 0 && !nodeIds.count(n.parent))
      return fail("node " + std::to_string(n.id) + " has an unknown parent");
  }
  for (const auto& p : world.pages) {
    if (p.id == 0 || !pageIds.insert(p.id).second)
      return fail("page " + std::to_string(p.id) + " is 0 or appears twice");
    // A page's kind and node are optional (0), but if set they must exist.
    if ((p.kind != 0 && !kindIds.count(p.kind)) || (p.node != 0 && !nodeIds.count(p.node))) {
      return fail("page " + std::to_string(p.id) + " has an unknown kind or node");
    }
  }
  for (const auto& m : world.rooms) {
    if (m.id == 0 || !roomIds.insert(m.id).second)
      return fail("room " + std::to_string(m.id) + " is 0 or appears twice");
    if (!kindIds.count(m.kind) || (m.node != 0 && !nodeIds.count(m.node))) {
      return fail("room " + std::to_string(m.id) + " has an unknown kind or node");
    }
    // A room whose online count is above its full count is refused.
    if (m.online > m.full)
      return fail("room " + std::to_string(m.id) + " has more users online than it holds");
    const std::string room = "room " + std::to_string(m.id);
    if (m.tables < 1 || m.tables > kMaxWorldTables)
      return fail(room + " needs 1 to " + std::to_string(kMaxWorldTables) + " tables");
    if (RoomChairs(m) < 1 || RoomChairs(m) > kMaxWorldChairs)
      return fail(room + " needs 1 to " + std::to_string(kMaxWorldChairs) + " chairs per table");
    if (m.columns > kMaxWorldColumns || m.properties > kMaxWorldProperties)
      return fail(room + " has more than " + std::to_string(kMaxWorldColumns) + " columns or " +
                  std::to_string(kMaxWorldProperties) + " properties");
    if (m.bots > kMaxWorldBots)
      return fail(room + " has more than " + std::to_string(kMaxWorldBots) + " bots");
    for (const auto& [table, password] : m.tablePasswords) {
      // Table numbers count from 0, so a room of 20 tables may lock tables 0 to 19.
      if (table >= m.tables)
        return fail(room + " locks table " + std::to_string(table) + ", which it does not have");
      if (password.empty() || platform::Utf8ToUtf16(password).size() > kMaxTablePasswordChars)
        return fail(room + " needs a password of 1 to " + std::to_string(kMaxTablePasswordChars) +
                    " characters for table " + std::to_string(table));
    }
    for (const auto& a : world.accounts) {
      // Every room's range of kMaxWorldBots ids is reserved. For room 7 that is 900700 up to and
      // not including 900750, and no account may use an id in it.
      if (a.userId >= BotUserId(m, 0) && a.userId < BotUserId(m, kMaxWorldBots))
        return fail("account \"" + a.account + "\" has the user id of a bot of " + room);
    }
  }
  // Written as a negated range test, so a NaN value from code also fails.
  if (!(world.botSeconds >= 0 && world.botSeconds <= 3600))
    return fail("\"botSeconds\" must be from 0 to 3600");
  error.clear();
  return true;
}

std::optional<LoginWorld> LoadWorldFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  std::string text;
  // Reads at most one byte more than the cap. A longer file then reaches ParseWorld at cap + 1
  // bytes and is refused there, instead of being cut to a size that would parse.
  text.resize(kMaxWorldFileSize + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  auto world = ParseWorld(text, error);
  // The path is put in front of the parse or validation message, so the caller can tell which file
  // failed.
  if (!world) error = path + ": " + error;
  return world;
}

}  // namespace zenvo::devserver
