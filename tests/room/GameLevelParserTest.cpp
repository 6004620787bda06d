/*
 * Tests CGameLevelParser, which names a score by the highest threshold in its level table that the
 * score reaches. The table comes from one of three sources: the 18 built-in levels, an INI file
 * whose [LevelDescribe] section holds LevelItem1, LevelItem2 and so on as name,score, or
 * SetLevels. Tables are filled only while empty. LoadLevels picks a file from the server type and
 * the game's base name under the program directory, which ProgramDirectoryScope points at a fresh
 * folder. The helpers write INI text to disk and read levels back through GetLevels. Further tests
 * cover name and value limits, refused files, unsafe base names, the GetLevels buffer size, the
 * shared object pool and the level files shipped in the source tree.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/TextCodec.h"
#include "room/ClientUserItem.h"
#include "room/GameLevelParser.h"
#include "room/detail/IniFile.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo;

namespace {

// The extremes of the 64-bit score range, used to check clamping at both ends.
constexpr std::int64_t kMaxScore = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinScore = std::numeric_limits<std::int64_t>::min();

// Points the program directory at a fresh folder for one test and restores it afterwards.
class ProgramDirectoryScope {
 public:
  // Saves both the cached directory and the environment variable before replacing them, so the
  // destructor can restore either one.
  explicit ProgramDirectoryScope(const std::string& name)
      : m_previous(platform::ProgramDirectory()), m_dir(test::FreshDirectory(name)) {
    if (const char* env = std::getenv("ZENVO_PROGRAM_DIR")) m_previousEnv = env;
    ::setenv("ZENVO_PROGRAM_DIR", m_dir.c_str(), 1);
    platform::SetProgramDirectory(m_dir);  // the folder is read once per process otherwise
  }
  // An environment variable that was unset before is unset again, rather than being set to an
  // empty string.
  ~ProgramDirectoryScope() {
    if (m_previousEnv) {
      ::setenv("ZENVO_PROGRAM_DIR", m_previousEnv->c_str(), 1);
    } else {
      ::unsetenv("ZENVO_PROGRAM_DIR");
    }
    platform::SetProgramDirectory(m_previous);
  }
  const std::string& Dir() const { return m_dir; }

 private:
  std::string m_previous;
  // Empty when the variable was not set, which is distinct from set to an empty value.
  std::optional<std::string> m_previousEnv;
  std::string m_dir;
};

struct Level {
  std::int32_t score;
  std::u16string name;
  bool operator==(const Level&) const = default;
};

// gtest finds this overload, so failures print the score and a UTF-8 name instead of raw bytes.
void PrintTo(const Level& level, std::ostream* out) {
  *out << "{" << level.score << ", " << platform::Utf16ToUtf8(level.name) << "}";
}

// Converts only the entries GetLevels reports as written. PackedText reads each fixed-width name
// field.
std::vector<Level> LevelsOf(const IGameLevelParser& parser, std::size_t count) {
  std::vector<tagLevelDescribe> raw(count);
  const std::uint16_t written = parser.GetLevels(raw.data(), static_cast<std::uint16_t>(raw.size()));
  std::vector<Level> levels;
  for (std::uint16_t i = 0; i < written; ++i) {
    levels.push_back({raw[i].lLevelScore, PackedText<sizeof raw[i].szLevelName>(raw[i].szLevelName)});
  }
  return levels;
}

// Asks for exactly LevelCount entries, because GetLevels writes nothing into a smaller buffer.
std::vector<Level> LevelsOf(const CGameLevelParser& parser) {
  return LevelsOf(parser, parser.LevelCount());
}

// For example, {"甲,1"} gives "[LevelDescribe]\nLevelItem1=甲,1\n".
std::string LevelFile(const std::vector<std::string>& values) {
  std::string text = "[LevelDescribe]\n";
  for (std::size_t i = 0; i < values.size(); ++i)
    text += "LevelItem" + std::to_string(i + 1) + "=" + values[i] + "\n";
  return text;
}

// Each call writes into its own fresh folder. The test expects LoadLevelFile to report success
// even for files it refuses, which then leave an empty table.
std::vector<Level> LoadText(const std::string& text) {
  const std::string path = test::FreshDirectory("levels") + "/GameLevel.ini";
  test::PutFile(path, text);
  CGameLevelParser parser;
  EXPECT_TRUE(parser.LoadLevelFile(path));
  return LevelsOf(parser);
}

// Thresholds rise strictly, from 0 at index 0 to 1000000000 at index 17.
const std::vector<Level> kBuiltIn = {
    {0, u"务农"},         {2000, u"佃户"},           {4000, u"雇工"},      {8000, u"作坊主"},
    {20000, u"农场主"},   {40000, u"地主"},          {80000, u"大地主"},   {150000, u"财主"},
    {300000, u"富翁"},    {500000, u"大富翁"},       {1000000, u"小财神"}, {2000000, u"大财神"},
    {5000000, u"赌棍"},   {10000000, u"赌侠"},       {50000000, u"赌王"},  {100000000, u"赌圣"},
    {500000000, u"赌神"}, {1000000000, u"职业赌神"},
};

CClientUserItem UserWithScore(std::int64_t score) {
  CClientUserItem user;
  user.SetUserScore(score);
  return user;
}

}  // namespace

TEST(GameLevelParserTest, TheBuiltInTableHasItsEighteenLevels) {
  CGameLevelParser parser;
  EXPECT_TRUE(parser.LoadDefaultLevels());
  EXPECT_EQ(LevelsOf(parser), kBuiltIn);
}

struct ScoreCase {
  std::int64_t score;
  const char16_t* name;
  std::uint16_t level;
};

class BuiltInLevelTest : public testing::TestWithParam<ScoreCase> {};

TEST_P(BuiltInLevelTest, TheHighestLevelReachedNamesTheScore) {
  const ScoreCase& c = GetParam();
  CGameLevelParser empty;
  CGameLevelParser loaded;
  ASSERT_TRUE(loaded.LoadDefaultLevels());
  const CClientUserItem user = UserWithScore(c.score);

  EXPECT_EQ(DefaultLevelName(c.score), c.name);
  // A parser with no levels still names scores from the built-in table, yet GetUserLevel answers
  // 0.
  EXPECT_EQ(empty.GetLevelName(c.score), c.name);  // an empty table answers from the built-in one
  EXPECT_EQ(empty.GetUserLevelName(&user), c.name);
  EXPECT_EQ(empty.GetUserLevel(&user), 0);
  EXPECT_EQ(loaded.GetLevelName(c.score), c.name);
  EXPECT_EQ(loaded.GetUserLevelName(&user), c.name);
  // The level is the index of the highest threshold not above the score. For example, 7999 passes
  // 4000 (index 2) but not 8000, so it gets 雇工, level 2.
  EXPECT_EQ(loaded.GetUserLevel(&user), c.level);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuiltInLevelTest,
    testing::Values(ScoreCase{kMinScore, u"务农", 0}, ScoreCase{-1, u"务农", 0}, ScoreCase{0, u"务农", 0},
                    ScoreCase{1999, u"务农", 0}, ScoreCase{2000, u"佃户", 1}, ScoreCase{7999, u"雇工", 2},
                    ScoreCase{999999999, u"赌神", 16}, ScoreCase{1000000000, u"职业赌神", 17},
                    ScoreCase{5000000000, u"职业赌神", 17}, ScoreCase{kMaxScore, u"职业赌神", 17}));

TEST(GameLevelParserTest, AScoreBelowEveryThresholdGetsLevelZero) {
  CGameLevelParser parser;
  tagLevelDescribe raw[2]{};
  raw[0].lLevelScore = 100;
  SetPackedText<sizeof raw[0].szLevelName>(raw[0].szLevelName, u"铜牌");
  raw[1].lLevelScore = 200;
  SetPackedText<sizeof raw[1].szLevelName>(raw[1].szLevelName, u"银牌");
  ASSERT_TRUE(parser.SetLevels(raw, 2));
  const CClientUserItem poor = UserWithScore(-50);
  // A score below every threshold still takes the first level's name, here 铜牌 for -50.
  EXPECT_EQ(parser.GetLevelName(-50), u"铜牌");
  EXPECT_EQ(parser.GetUserLevel(&poor), 0);
  EXPECT_EQ(parser.GetLevelName(200), u"银牌");
  // A null user gives an empty name and level 0.
  EXPECT_EQ(parser.GetUserLevelName(nullptr), u"");
  EXPECT_EQ(parser.GetUserLevel(nullptr), 0);
}

TEST(GameLevelParserTest, ALevelFileGivesNamesWithoutLeadingBlanksAndEndsAtTheFirstMissingKey) {
  const std::vector<Level> expected = {{0, u"新手"}, {100, u"高手"}};
  // Without quotes the reader drops the blank itself; with quotes the level parser does.
  EXPECT_EQ(LoadText(LevelFile({" 新手,0", "高手,100"})), expected);
  // A tab and a full-width space before the name are also dropped.
  EXPECT_EQ(LoadText(LevelFile({"\" 新手,0\"", "\"\t　高手,100\""})), expected);

  CGameLevelParser parser;
  const std::string path = test::FreshDirectory("levels") + "/GameLevel.ini";
  test::PutFile(path, LevelFile({"\" 新手,0\"", "高手,100"}));
  ASSERT_TRUE(parser.LoadLevelFile(path));
  EXPECT_EQ(parser.LevelCount(), 2u);
  // 99 is below 100, so it stays at 新手.
  EXPECT_EQ(parser.GetLevelName(99), u"新手");
  EXPECT_EQ(parser.GetLevelName(100), u"高手");
  const CClientUserItem user = UserWithScore(150);
  EXPECT_EQ(parser.GetUserLevel(&user), 1);
}

struct ItemCase {
  const char* text;  // the whole file
  std::vector<Level> levels;
};

class LevelFileTest : public testing::TestWithParam<ItemCase> {};

TEST_P(LevelFileTest, ParsesItsItems) {
  EXPECT_EQ(LoadText(GetParam().text), GetParam().levels);
}

// Each case is a whole file, and an empty expectation means the file gave no levels. Large
// thresholds clamp to 2147483647. A name is cut to 15 units. In "LEVELITEM1 = 甲 , 7 " only the
// blank before the comma stays, which gives "甲 ".
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelFileTest,
    testing::Values(
        // No digits give 0; digits are the first run after the comma.
        ItemCase{"[LevelDescribe]\nLevelItem1=无名\nLevelItem2=段位,约12分34\n",
                 {{0, u"无名"}, {12, u"段位"}}},
        // The name holds 15 characters at most.
        ItemCase{"[LevelDescribe]\nLevelItem1=一二三四五六七八九十甲乙丙丁戊己,5\n",
                 {{5, u"一二三四五六七八九十甲乙丙丁戊"}}},
        // Thresholds too large for 32 bits stop at the largest one.
        ItemCase{"[LevelDescribe]\nLevelItem1=天,99999999999\n", {{2147483647, u"天"}}},
        // An empty value ends the list, and so does a gap.
        ItemCase{"[LevelDescribe]\nLevelItem1=甲,1\nLevelItem2=\nLevelItem3=丙,3\n", {{1, u"甲"}}},
        ItemCase{"[LevelDescribe]\nLevelItem1=甲,1\nLevelItem3=丙,3\n", {{1, u"甲"}}},
        // Names of sections and keys have no case; comments and blank lines are skipped.
        ItemCase{"; levels\r\n\r\n[leveldescribe]\r\n# first\r\nLEVELITEM1 = 甲 , 7 \r\nlevelitem2=乙,8\r\n",
                 {{7, u"甲 "}, {8, u"乙"}}},
        // Keys of other sections do not count; the first of a repeated key wins.
        ItemCase{"[Other]\nLevelItem1=错,1\n[LevelDescribe]\nLevelItem1=对,2\nLevelItem1=重,3\n",
                 {{2, u"对"}}},
        // A byte-order mark is allowed.
        ItemCase{"\xEF\xBB\xBF[LevelDescribe]\nLevelItem1=棋童,0\n", {{0, u"棋童"}}},
        // A malformed line refuses the whole file.
        ItemCase{"[LevelDescribe]\nLevelItem1=甲,1\nthis is no key\n", {}},
        ItemCase{"[LevelDescribe\nLevelItem1=甲,1\n", {}}, ItemCase{"[LevelDescribe]\n=甲,1\n", {}},
        // A byte-order mark on bytes that are not UTF-8 is refused.
        ItemCase{"\xEF\xBB\xBF[LevelDescribe]\nLevelItem1=\xC6\xE5,0\n", {}}));

TEST(GameLevelParserTest, AFileInTheAnsiCodePageIsRead) {
  const std::string gbk = platform::Utf16ToAnsi(u"[LevelDescribe]\nLevelItem1=棋圣,900\n");
  // The GBK bytes must differ from UTF-8, or the test could not tell which decoding was used.
  ASSERT_NE(gbk, platform::Utf16ToUtf8(u"[LevelDescribe]\nLevelItem1=棋圣,900\n"));
  EXPECT_EQ(LoadText(gbk), (std::vector<Level>{{900, u"棋圣"}}));
}

TEST(GameLevelParserTest, ValuesAreReadUpTo511Characters) {
  // 511 characters keep the digits at their end; one more character pushes one digit out.
  const std::string head = "甲," + std::string(503, ' ');
  EXPECT_EQ(LoadText(LevelFile({head + "123456"})), (std::vector<Level>{{123456, u"甲"}}));
  EXPECT_EQ(LoadText(LevelFile({head + "x123456"})), (std::vector<Level>{{12345, u"甲"}}));
}

TEST(GameLevelParserTest, FilesOver64KiBAreRefused) {
  const std::string body = LevelFile({"甲,1"});
  // Comment lines of ';' pad the file to exactly kMaxFileSize bytes, and the final "\n\n" ends the
  // last line.
  std::string fits = body + std::string(detail::IniFile::kMaxFileSize - body.size() - 2, ';') + "\n\n";
  ASSERT_EQ(fits.size(), detail::IniFile::kMaxFileSize);
  EXPECT_EQ(LoadText(fits), (std::vector<Level>{{1, u"甲"}}));
  // One byte over the limit refuses the whole file.
  EXPECT_EQ(LoadText(fits + "\n"), std::vector<Level>{});

  detail::IniFile file;
  // IniFile::Parse applies the same limit to text in memory and keeps no values from it.
  EXPECT_FALSE(file.Parse(fits + ";"));
  EXPECT_FALSE(file.Value("LevelDescribe", "LevelItem1"));
}

TEST(GameLevelParserTest, AMissingFileLoadsNothingButIsNoFailure) {
  CGameLevelParser parser;
  EXPECT_TRUE(parser.LoadLevelFile(test::FreshDirectory("nofile") + "/GameLevel.ini"));
  // A folder where the file would be counts as missing: success, with no levels.
  EXPECT_TRUE(parser.LoadLevelFile(test::FreshDirectory("folder")));  // a folder is no file
  EXPECT_EQ(parser.LevelCount(), 0u);
}

TEST(GameLevelParserTest, ScoreRoomsWithoutAnyLevelFileGetTheBuiltInLevels) {
  ProgramDirectoryScope program("program");
  CGameLevelParser parser;
  EXPECT_TRUE(parser.LoadLevels(u"斗地主", "ZenvoLandlord", kServerTypeScore));
  EXPECT_EQ(LevelsOf(parser), kBuiltIn);
  EXPECT_EQ(parser.GetKindName(), u"斗地主");
  // Nothing is reloaded into a table that holds levels.
  EXPECT_FALSE(parser.LoadLevels(u"围棋", "ZenvoGo", kServerTypeScore));
  EXPECT_EQ(parser.GetKindName(), u"斗地主");
  EXPECT_EQ(parser.LevelCount(), 18u);
}

// For score rooms the order is the game's own GoldGameLevel.ini, then the program directory's
// GoldGameLevel.ini, then the built-in table. GameLevel.ini is never read for them.
TEST(GameLevelParserTest, ScoreRoomsPreferTheGamesFileThenTheProgramDirectorysFile) {
  ProgramDirectoryScope program("program");
  test::PutFile(program.Dir() + "/GoldGameLevel.ini", LevelFile({"公共,0"}));
  CGameLevelParser common;
  EXPECT_TRUE(common.LoadLevels(u"斗地主", "ZenvoLandlord", kServerTypeScore));
  EXPECT_EQ(LevelsOf(common), (std::vector<Level>{{0, u"公共"}}));

  test::PutFile(program.Dir() + "/ZenvoLandlord/GoldGameLevel.ini", LevelFile({"专用,0", "高级,50"}));
  CGameLevelParser own;
  EXPECT_TRUE(own.LoadLevels(u"斗地主", "ZenvoLandlord", kServerTypeScore));
  EXPECT_EQ(LevelsOf(own), (std::vector<Level>{{0, u"专用"}, {50, u"高级"}}));

  // The game's GameLevel.ini is not for score rooms.
  test::PutFile(program.Dir() + "/ZenvoGo/GameLevel.ini", LevelFile({"别用,0"}));
  CGameLevelParser go;
  EXPECT_TRUE(go.LoadLevels(u"围棋", "ZenvoGo", kServerTypeScore));
  EXPECT_EQ(LevelsOf(go), (std::vector<Level>{{0, u"公共"}}));
}

struct TypeCase {
  std::uint16_t serverType;
  bool loads;
};

class ServerTypeTest : public testing::TestWithParam<TypeCase> {};

TEST_P(ServerTypeTest, OtherRoomsReadTheGamesLevelFile) {
  ProgramDirectoryScope program("program");
  test::PutFile(program.Dir() + "/ZenvoGobang/GameLevel.ini", LevelFile({"新手,0", "棋圣,9000"}));
  test::PutFile(program.Dir() + "/ZenvoGobang/GoldGameLevel.ini", LevelFile({"金币,0"}));
  CGameLevelParser parser;
  // The type list below shows which server types read the game's GameLevel.ini. The other types
  // return false and leave the table empty.
  EXPECT_EQ(parser.LoadLevels(u"五子棋", "ZenvoGobang", GetParam().serverType), GetParam().loads);
  if (GetParam().loads) {
    EXPECT_EQ(LevelsOf(parser), (std::vector<Level>{{0, u"新手"}, {9000, u"棋圣"}}));
  } else {
    EXPECT_EQ(parser.LevelCount(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerTypeTest,
                         testing::Values(TypeCase{2, true}, TypeCase{4, true}, TypeCase{8, true},
                                         TypeCase{3, true}, TypeCase{0x12, true}, TypeCase{16, false},
                                         TypeCase{0, false}, TypeCase{0x20, false}, TypeCase{0x11, false}));

TEST(GameLevelParserTest, AMissingGameLevelFileFails) {
  ProgramDirectoryScope program("program");
  test::PutFile(program.Dir() + "/GoldGameLevel.ini", LevelFile({"公共,0"}));
  CGameLevelParser parser;
  // A non-score room does not fall back to the program directory's GoldGameLevel.ini or to the
  // built-in levels.
  EXPECT_FALSE(parser.LoadLevels(u"升级", "ZenvoUpgrade", 2));
  EXPECT_EQ(parser.LevelCount(), 0u);
}

class UnsafeBaseNameTest : public testing::TestWithParam<std::string> {};

// Base names that hold separators, dot names, control characters or a drive prefix are refused for
// both types. Files sit wherever such a path would lead, so any load would be noticed.
TEST_P(UnsafeBaseNameTest, LoadsNothing) {
  ProgramDirectoryScope program("program");
  // Files where a path made from the name would lead.
  const std::string outside = std::filesystem::path(program.Dir()).parent_path().string();
  test::PutFile(outside + "/x/GameLevel.ini", LevelFile({"外面,0"}));
  test::PutFile(outside + "/x/GoldGameLevel.ini", LevelFile({"外面,0"}));
  test::PutFile(program.Dir() + "/GameLevel.ini", LevelFile({"根上,0"}));
  for (std::uint16_t type : {std::uint16_t{1}, std::uint16_t{2}}) {
    CGameLevelParser parser;
    EXPECT_FALSE(parser.LoadLevels(u"游戏", GetParam(), type)) << type;
    EXPECT_EQ(parser.LevelCount(), 0u) << type;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnsafeBaseNameTest,
                         testing::Values("../x", "..", ".", "", "a/b", "/x", "a\\b", "..\\x", "x\x01", "x\n",
                                         "C:x"));

TEST(GameLevelParserTest, GetLevelsWritesNothingWhenTheTableDoesNotFit) {
  CGameLevelParser parser;
  ASSERT_TRUE(parser.LoadDefaultLevels());
  std::vector<tagLevelDescribe> buffer(18);
  std::memset(buffer.data(), 0xEE, buffer.size() * sizeof(tagLevelDescribe));
  // 0xEE fills the buffer, so any write would change a score. A capacity below 18, or a null
  // buffer, gives 0 and writes nothing.
  EXPECT_EQ(parser.GetLevels(buffer.data(), 10), 0);
  for (const tagLevelDescribe& level : buffer)
    EXPECT_EQ(+level.lLevelScore, static_cast<std::int32_t>(0xEEEEEEEE));
  EXPECT_EQ(parser.GetLevels(buffer.data(), 17), 0);
  EXPECT_EQ(parser.GetLevels(nullptr, 18), 0);
  EXPECT_EQ(parser.GetLevels(buffer.data(), 18), 18);
  EXPECT_EQ(+buffer[17].lLevelScore, 1000000000);

  CGameLevelParser empty;
  // An empty table with zero capacity gives 0.
  EXPECT_EQ(empty.GetLevels(buffer.data(), 0), 0);
}

TEST(GameLevelParserTest, SetLevelsFillsOnlyAnEmptyTable) {
  tagLevelDescribe levels[2]{};
  levels[0].lLevelScore = 0;
  SetPackedText<sizeof levels[0].szLevelName>(levels[0].szLevelName, u"学徒");
  levels[1].lLevelScore = 300;
  const std::u16string full(16, u'满');  // no terminator inside the width
  std::memcpy(levels[1].szLevelName, full.data(), sizeof levels[1].szLevelName);

  CGameLevelParser parser;
  EXPECT_FALSE(parser.SetLevels(levels, 0));
  // A count of zero or a null array is refused.
  EXPECT_FALSE(parser.SetLevels(nullptr, 2));
  EXPECT_TRUE(parser.SetLevels(levels, 2));
  // A name that fills all 16 units without a terminator is read as 15.
  EXPECT_EQ(LevelsOf(parser), (std::vector<Level>{{0, u"学徒"}, {300, std::u16string(15, u'满')}}));
  EXPECT_FALSE(parser.SetLevels(levels, 1));
  EXPECT_EQ(parser.LevelCount(), 2u);
}

// Names past 31 characters are cut, and the helper's instance answers for IUnknownEx as itself.
TEST(GameLevelParserTest, KindNamesKeep31Characters) {
  CGameLevelParserHelper helper;
  ASSERT_TRUE(helper.CreateInstance());
  helper->SetKindName(std::u16string(40, u'名'));
  EXPECT_EQ(helper->GetKindName(), std::u16string(31, u'名'));
  helper->SetKindName(u"象棋");
  EXPECT_EQ(helper->GetKindName(), u"象棋");
  EXPECT_EQ(QueryInterfaceOf<IUnknownEx>(helper.GetInterface()),
            static_cast<IUnknownEx*>(helper.GetInterface()));
}

// Destroying a parser returns its 18 level objects to a static pool, and the next load takes them
// back, so the pool size returns to its earlier value.
TEST(GameLevelParserTest, LevelObjectsGoBackToTheSharedPool) {
  auto first = std::make_unique<CGameLevelParser>();
  ASSERT_TRUE(first->LoadDefaultLevels());
  const std::size_t poolBefore = CGameLevelParser::PoolSize();
  first.reset();
  EXPECT_EQ(CGameLevelParser::PoolSize(), poolBefore + 18);
  CGameLevelParser second;
  ASSERT_TRUE(second.LoadDefaultLevels());
  EXPECT_EQ(CGameLevelParser::PoolSize(), poolBefore);
  EXPECT_EQ(LevelsOf(second), kBuiltIn);  // recycled objects carry the new levels
}

// Every folder under games/levels in the source tree needs a well-formed GameLevel.ini of 8 to 12
// levels. The levels start at 0 and rise strictly, with names of 1 to 7 units that decoded
// cleanly. The folders must also match the list of games one for one.
TEST(GameLevelParserTest, EveryShippedLevelFileClimbsFromZero) {
  const std::vector<std::string> games = {
      "ZenvoChess",    "ZenvoGo",   "ZenvoGobang", "ZenvoWorldChess", "ZenvoUpgrade", "ZenvoRunFast",
      "ZenvoThirteen", "ZenvoLink", "ZenvoMatch",  "ZenvoBilliards",  "ZenvoLandlord", "ZenvoStreamLandlord"};
  const std::string root = test::SourceDirectory() + "/games/levels";
  std::size_t found = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    if (!entry.is_directory()) continue;
    ++found;
    const std::string base = entry.path().filename().string();
    SCOPED_TRACE(base);
    const std::string path = entry.path().string() + "/GameLevel.ini";
    detail::IniFile file;
    ASSERT_TRUE(file.Load(path));  // well formed
    CGameLevelParser parser;
    ASSERT_TRUE(parser.LoadLevelFile(path));
    const std::vector<Level> levels = LevelsOf(parser);
    EXPECT_GE(levels.size(), 8u);
    EXPECT_LE(levels.size(), 12u);
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front().score, 0);
    for (std::size_t i = 0; i < levels.size(); ++i) {
      EXPECT_FALSE(levels[i].name.empty()) << i;
      EXPECT_LE(levels[i].name.size(), 7u) << i;
      // A U+FFFD would mark bytes the reader failed to decode.
      EXPECT_EQ(levels[i].name.find(u'\uFFFD'), std::u16string::npos) << i;
      if (i > 0) {
        EXPECT_GT(levels[i].score, levels[i - 1].score) << i;
      }
    }
  }
  // Counting the folders, together with the check below, catches both extra and missing games.
  EXPECT_EQ(found, games.size());
  for (const std::string& game : games) {
    EXPECT_TRUE(std::filesystem::is_regular_file(root + "/" + game + "/GameLevel.ini")) << game;
  }
}
