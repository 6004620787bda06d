/*
 * Turns a score into a level name through a table of pointers to pooled level objects, kept in the
 * order they were loaded. LoadLevels chooses a file by server type; for score rooms it falls back
 * to the program-wide file and then to the 18 built-in levels. LoadLevelFile reads LevelItem1,
 * LevelItem2, … until the first missing or empty key, and ParseLevelItem splits each value into a
 * name and a score. AppendLevel takes objects from the process-wide pool or allocates them, and
 * the destructor hands them all back.
 */
#include "room/GameLevelParser.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "platform/Files.h"
#include "room/ClientUserItem.h"
#include "room/detail/IniFile.h"
#include "shell/FixedText.h"

namespace zenvo {
namespace {

struct BuiltInLevel {
  std::int32_t score;
  const char16_t* name;
};

// The levels of score rooms whose game brings no level file.
constexpr std::array<BuiltInLevel, 18> kBuiltInLevels{{
    {0, u"务农"},
    {2000, u"佃户"},
    {4000, u"雇工"},
    {8000, u"作坊主"},
    {20000, u"农场主"},
    {40000, u"地主"},
    {80000, u"大地主"},
    {150000, u"财主"},
    {300000, u"富翁"},
    {500000, u"大富翁"},
    {1000000, u"小财神"},
    {2000000, u"大财神"},
    {5000000, u"赌棍"},
    {10000000, u"赌侠"},
    {50000000, u"赌王"},
    {100000000, u"赌圣"},
    {500000000, u"赌神"},
    {1000000000, u"职业赌神"},
}};

// Values of a level file are read up to this many characters.
constexpr std::size_t kMaxValueLength = 511;
// A level name holds 15 characters and its terminator.
constexpr std::size_t kMaxLevelName = 15;
// The table is exported with a 16-bit count.
constexpr std::size_t kMaxLevels = std::numeric_limits<std::uint16_t>::max();

// Unused level objects of every parser of the process; never destroyed (see the user pool).
std::vector<std::unique_ptr<tagLevelDescribe>>& LevelPool() {
  // Built on first call, so a parser works no matter when it is created or destroyed.
  static auto* pool = new std::vector<std::unique_ptr<tagLevelDescribe>>();
  return *pool;
}

// The highest level whose threshold the score reaches; level 0 when it reaches none.
template <typename Levels, typename Threshold>
std::size_t LevelIndex(const Levels& levels, std::int64_t score, Threshold threshold) {
  // The unsigned index counts down without wrapping and skips an empty table. Example with the
  // built-in table: a score of 45000 first meets threshold 40000 at index 5. Since the scan runs
  // from the end, the result is the highest level only when thresholds ascend.
  for (std::size_t i = levels.size(); i-- > 0;) {
    // Widening the 32-bit threshold lets it compare directly with the 64-bit score.
    if (static_cast<std::int64_t>(threshold(levels[i])) <= score) return i;
  }
  return 0;
}

std::size_t BuiltInIndex(std::int64_t score) {
  return LevelIndex(kBuiltInLevels, score, [](const BuiltInLevel& level) { return level.score; });
}

std::u16string LevelNameOf(const tagLevelDescribe& level) {
  return PackedText<sizeof level.szLevelName>(level.szLevelName);
}

bool IsLevelBlank(char16_t c) {
  // U+3000 is the ideographic space, treated as blank like a space and a tab.
  return c == u' ' || c == u'\t' || c == u'\u3000';
}

// A name before the first "," (at most 15 characters, leading blanks dropped) and the first
// run of decimal digits after it; no digits give 0.
void ParseLevelItem(std::u16string_view value, std::u16string_view& name, std::int32_t& score) {
  while (!value.empty() && IsLevelBlank(value.front())) value.remove_prefix(1);
  const std::size_t comma = value.find(u',');
  // Example: for "  Farmer, 2000 pts" the leading blanks go, the name is "Farmer" and the rest is
  // " 2000 pts".
  name = value.substr(0, std::min(comma, kMaxLevelName));
  // With no comma the digits are searched after the name's characters. "Peasant5" therefore gets
  // name "Peasant5" and score 0, while a longer text can take digits from past the 15th character.
  std::u16string_view rest = value.substr(comma == std::u16string_view::npos ? name.size() : comma + 1);
  const std::size_t first = rest.find_first_of(u"0123456789");
  std::int64_t number = 0;
  if (first != std::u16string_view::npos) {
    for (std::size_t i = first; i < rest.size() && rest[i] >= u'0' && rest[i] <= u'9'; ++i) {
      // The cap at each step keeps the running value at most INT32_MAX, so the next ×10 + 9 still
      // fits in 64 bits.
      number =
          std::min<std::int64_t>(number * 10 + (rest[i] - u'0'), std::numeric_limits<std::int32_t>::max());
    }
  }
  score = static_cast<std::int32_t>(number);
}

// The game base name comes from the server: only a plain folder name of the program directory.
bool IsPlainName(std::string_view name) {
  // Together with the separator, colon and control-character checks below, this keeps the joined
  // path one folder under the program directory.
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace

std::u16string DefaultLevelName(std::int64_t score) {
  // BuiltInIndex returns at most 17, so the index stays inside the table.
  return kBuiltInLevels[BuiltInIndex(score)].name;
}

CGameLevelParser::~CGameLevelParser() {
  auto& pool = LevelPool();
  // Each pooled unique_ptr takes ownership of a raw pointer the table held.
  for (tagLevelDescribe* level : m_levels) pool.emplace_back(level);
  m_levels.clear();
}

std::size_t CGameLevelParser::PoolSize() {
  return LevelPool().size();
}

void* CGameLevelParser::QueryInterface(const Guid& guid, std::uint32_t version) {
  if (QueryMatches<IGameLevelParser>(guid, version)) return static_cast<IGameLevelParser*>(this);
  if (QueryMatches<IUnknownEx>(guid, version)) return static_cast<IUnknownEx*>(this);
  return nullptr;
}

void CGameLevelParser::SetKindName(std::u16string_view name) {
  // Ends the name at the first NUL; with none, find returns npos and the full size is used.
  const std::size_t end = std::min(name.find(u'\0'), name.size());
  m_kindName = std::u16string(name.substr(0, std::min<std::size_t>(end, 31)));
}

std::u16string CGameLevelParser::GetLevelName(std::int64_t score) const {
  // An empty table still names levels from the built-in table, while GetUserLevel gives 0 for it.
  if (m_levels.empty()) return DefaultLevelName(score);
  return LevelNameOf(*m_levels[LevelIndex(m_levels, score,
                                          [](const tagLevelDescribe* level) { return level->lLevelScore; })]);
}

std::u16string CGameLevelParser::GetUserLevelName(const IClientUserItem* user) const {
  if (user == nullptr) return {};
  return GetLevelName(user->GetUserScore());
}

std::uint16_t CGameLevelParser::GetUserLevel(const IClientUserItem* user) const {
  if (user == nullptr || m_levels.empty()) return 0;
  return static_cast<std::uint16_t>(LevelIndex(
      m_levels, user->GetUserScore(), [](const tagLevelDescribe* level) { return level->lLevelScore; }));
}

std::uint16_t CGameLevelParser::GetLevels(tagLevelDescribe* levels, std::uint16_t capacity) const {
  // All or nothing: a capacity below the level count writes nothing and returns 0.
  if (levels == nullptr || capacity < m_levels.size()) return 0;
  for (std::size_t i = 0; i < m_levels.size(); ++i)
    std::memcpy(&levels[i], m_levels[i], sizeof(tagLevelDescribe));
  return static_cast<std::uint16_t>(m_levels.size());
}

bool CGameLevelParser::SetLevels(const tagLevelDescribe* levels, std::uint16_t count) {
  // A null array with count 0 passes this check but returns false, because the table stays empty.
  // A failing append stops the loop and keeps the levels added so far.
  if (!m_levels.empty() || (levels == nullptr && count != 0)) return false;
  for (std::uint16_t i = 0; i < count; ++i) {
    if (!AppendLevel(levels[i].lLevelScore, LevelNameOf(levels[i]))) break;
  }
  return !m_levels.empty();
}

bool CGameLevelParser::LoadLevels(std::u16string_view kindName, std::string_view baseName,
                                  std::uint16_t serverType) {
  // When levels are already loaded, the kind name is left as it was.
  if (!m_levels.empty()) return false;
  // Set before the base name check, so a rejected base name still records the kind name.
  SetKindName(kindName);
  if (!IsPlainName(baseName)) return false;

  const std::string programDir = platform::ProgramDirectory();
  const std::string gameDir = programDir + "/" + std::string(baseName);
  // Score rooms try the game's file, then the program directory's file, then the built-in table.
  // Any type with bits 0x000E set tries only the game's GameLevel.ini, with no fallback.
  if (serverType == kServerTypeScore) {
    LoadLevelFile(gameDir + "/GoldGameLevel.ini");
    if (m_levels.empty()) LoadLevelFile(programDir + "/GoldGameLevel.ini");
    if (m_levels.empty()) LoadDefaultLevels();
  } else if ((serverType & 0x000E) != 0) {
    LoadLevelFile(gameDir + "/GameLevel.ini");
  }
  return !m_levels.empty();
}

bool CGameLevelParser::LoadLevelFile(const std::string& path) {
  detail::IniFile file;
  // A missing file counts as success, so LoadLevels can go on to its next source.
  if (!file.Load(path)) return true;  // no file, no levels
  for (int n = 1;; ++n) {
    char key[32];
    std::snprintf(key, sizeof key, kLevelKeyPattern, n);
    std::optional<std::u16string> value = file.Value(kLevelSection, key);
    // Keys must be numbered without gaps: reading stops at the first missing number.
    if (!value || value->empty()) break;
    if (value->size() > kMaxValueLength) value->resize(kMaxValueLength);
    std::u16string_view name;
    std::int32_t score = 0;
    ParseLevelItem(*value, name, score);
    // Stops at 65535 levels or when an allocation fails; the levels already appended stay.
    if (!AppendLevel(score, name)) return false;
  }
  return true;
}

bool CGameLevelParser::LoadDefaultLevels() {
  for (const BuiltInLevel& level : kBuiltInLevels) {
    if (!AppendLevel(level.score, level.name)) return false;
  }
  return true;
}

bool CGameLevelParser::AppendLevel(std::int32_t score, std::u16string_view name) {
  // The cap keeps the count exportable through GetLevels' 16-bit return.
  if (m_levels.size() >= kMaxLevels) return false;
  auto& pool = LevelPool();
  std::unique_ptr<tagLevelDescribe> level;
  if (!pool.empty()) {
    level = std::move(pool.back());
    pool.pop_back();
  } else {
    level.reset(new (std::nothrow) tagLevelDescribe{});
    if (!level) return false;
  }
  try {
    // The pointer is stored before ownership is released, so a failed push_back returns the object
    // to the pool instead of losing it.
    m_levels.push_back(level.get());
  } catch (const std::bad_alloc&) {
    pool.push_back(std::move(level));
    return false;
  }
  tagLevelDescribe* kept = level.release();
  // A pooled object still carries its last score and name, and both are overwritten here.
  kept->lLevelScore = score;
  SetPackedText<sizeof kept->szLevelName>(kept->szLevelName, name);
  return true;
}

}  // namespace zenvo
