/*
 * Exercises CPlatformConfig against files written into a fresh program directory for each test:
 * Config.ini for settings, serverinfo.ini for scrambled server groups, UserSet.ini for versions
 * and pbkey.dat for the web token. Each test writes its files before it constructs a config and
 * calls Load, because an unloaded config answers every getter with an empty value. Server
 * placement uses the shared random generator, so tests reseed it with platform::SeedRandom and
 * compare the result with Place, which replays the same draws. The environment overrides for
 * update addresses and the built-in login host are cleared around each test so they never reach
 * another test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "devserver/WebServer.h"
#include "platform/Files.h"
#include "platform/Random.h"
#include "platform/TextCodec.h"
#include "shell/KQEncrypt.h"
#include "shell/PlatformConfig.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo;
namespace fs = std::filesystem;

namespace {

// Fixture that gives each test its own program directory, plus helpers to write and read files
// there.
class PlatformConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scratch folder lasts for the whole process, so a running number keeps each test's
    // directory and its files apart from those of earlier tests.
    static int count = 0;
    m_dir = test::ScratchDirectory() + "/program" + std::to_string(++count);
    fs::create_directories(m_dir);
    // Points the platform at the new directory, where the config under test finds the files the
    // test writes.
    platform::SetProgramDirectory(m_dir);
    ::unsetenv("ZENVO_UPDATE_URLS");
    ::unsetenv("ZENVO_LOGIN_HOST");
  }
  void TearDown() override {
    ::unsetenv("ZENVO_UPDATE_URLS");
    ::unsetenv("ZENVO_LOGIN_HOST");
  }

  void Write(const std::string& name, const std::string& content) {
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the config reads it; binary mode keeps the bytes as given.
    std::ofstream(m_dir + "/" + name, std::ios::binary) << content;
  }
  // Returns the whole file as bytes, or an empty string when the file cannot be opened.
  std::string Read(const std::string& name) {
    std::ifstream in(m_dir + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A server list: one group per host text, each scrambled.
  static std::string ServerInfo(const std::vector<std::string>& groups) {
    // Builds a JSON array with one {"ipconfig": …} object per group. For example,
    // {"a.host;b.host"} gives one object holding the scrambled form of that text.
    std::string json = "[";
    for (std::size_t i = 0; i < groups.size(); ++i) {
      std::u16string scrambled;
      // A failed scramble is reported against the calling test, but the array is still built.
      EXPECT_TRUE(CKQEncrypt::Scramble(platform::Utf8ToUtf16(groups[i]), scrambled, 4096));
      json += (i ? "," : "") + std::string("{\"ipconfig\":\"") + platform::Utf16ToUtf8(scrambled) + "\"}";
    }
    return json + "]";
  }

  std::string m_dir;
};

// The placement rule of the server list, drawn from the same generator.
struct Expected {
  // Host order after placement, with the first host first.
  std::vector<std::string> list;
  // The position the config should choose. It equals list.size() when the index draw is the
  // maximum.
  int index;
};
// Reseeds the generator and draws once for each new item. An item goes to the front when draw /
// 1638 <= 10, that is, draw < 18018, and to the back otherwise. A repeat is skipped before it
// draws. The built-in host is appended when it is absent, then one more draw picks the index.
Expected Place(std::uint32_t seed, const std::vector<std::string>& items, const std::string& builtin) {
  platform::SeedRandom(seed);
  Expected e;
  for (const auto& item : items) {
    if (std::find(e.list.begin(), e.list.end(), item) != e.list.end()) continue;
    int r = platform::Random15();
    if (r / 1638 <= 10) {
      e.list.insert(e.list.begin(), item);
    } else {
      e.list.push_back(item);
    }
  }
  if (std::find(e.list.begin(), e.list.end(), builtin) == e.list.end()) e.list.push_back(builtin);
  const int count = static_cast<int>(e.list.size());
  // With 5 hosts the divisor is 32767 / 5 = 6553. Draws 0..6552 give index 0, and the maximum
  // 32767 gives 5, one past the end. With a single host, only 32767 gives 1.
  e.index = platform::Random15() / (32767 / count);
  // When there are several hosts the last entry is never chosen, so index 4 of 5 becomes 3. A
  // single host keeps index 0 or the past-the-end 1.
  if (count > 1 && e.index == count - 1) e.index = count - 2;
  return e;
}

}  // namespace

TEST_F(PlatformConfigTest, LoadNeedsAConfigObject) {
  // The cases are a missing file, cut-off JSON, an array and a string. None of them is an object,
  // so Load fails and every getter gives its empty answer.
  const char* broken[] = {nullptr, "{ \"skin\": ", "[1, 2]", "\"text\""};
  for (const char* content : broken) {
    SCOPED_TRACE(content ? content : "missing");
    // Removing the file first means the null case finds no file at all.
    fs::remove(m_dir + "/Config.ini");
    if (content) Write("Config.ini", content);
    CPlatformConfig config;
    EXPECT_FALSE(config.Load());
    EXPECT_FALSE(config.IsLoaded());
    EXPECT_FALSE(config.GetProductName().has_value());
    EXPECT_EQ(config.GetCurrentLoginServer(), "");
    EXPECT_EQ(config.GetValue("skin"), "");
  }
}

TEST_F(PlatformConfigTest, ReadsTheConfigurationWithCommentsAndBoundsTheSkinName) {
  Write("Config.ini",
        "// the stand-in platform\n"
        "{\n"
        "  \"skin\": \"abcdefghijklmnopqrstuvwxyz\", /* cut to 23 */\n"
        "  \"product\": \"Zenvo游戏中心\",\n"
        "  \"server\": \"login.example\",\n"
        "  \"qq\": 4008001234,\n"
        "  \"web\": {\"site\": \"http://127.0.0.1:6580/\"},\n"
        "  \"update\": [\"http://elsewhere/\"]\n"
        "}\n");
  CPlatformConfig config;
  ASSERT_TRUE(config.Load());
  EXPECT_EQ(config.GetSkinName(), "abcdefghijklmnopqrstuvw");
  EXPECT_EQ(config.GetProductName(), "Zenvo游戏中心");
  EXPECT_EQ(config.GetConfiguredServer(), "login.example");
  // Scalar values come back as text. An object such as web gives an empty string, as a missing key
  // does.
  EXPECT_EQ(config.GetValue("qq"), "4008001234");
  EXPECT_EQ(config.GetValue("web"), "");
  EXPECT_EQ(config.GetValue("missing"), "");
  // "update" in the file is not used: the built-in list stands.
  EXPECT_EQ(config.GetCurrentUpdateAddress(), deployment::kUpdateAddresses[0]);
  // No server list yet: the configured server is used.
  EXPECT_EQ(config.GetCurrentLoginServer(), "login.example");
  // These are the defaults when the file has no ports object.
  EXPECT_EQ(config.GetLoginPort(), 6511);
  EXPECT_EQ(config.GetGamePort(), 6512);
  EXPECT_EQ(config.GetStreamPort(), 6514);
}

TEST_F(PlatformConfigTest, PortsObjectReplacesTheDefaultPorts) {
  Write("Config.ini", R"({"ports": {"login": 40001, "game": 40002, "stream": 0}})");
  CPlatformConfig config;
  ASSERT_TRUE(config.Load());
  EXPECT_EQ(config.GetLoginPort(), 40001);
  EXPECT_EQ(config.GetGamePort(), 40002);
  EXPECT_EQ(config.GetStreamPort(), 6514);  // out of range: the default stays
}

TEST_F(PlatformConfigTest, WebAddressCarriesTheQueryAndThePbkeyToken) {
  Write("Config.ini", R"({"web": {"pay": "http://web/pay", "site": 5}})");
  struct Case {
    const char* token;
    const char* query;
    const char* expected;
  };
  // The token follows any query. It is joined with ? when the query is empty and with & otherwise,
  // and the newline that ends pbkey.dat is not part of it.
  const Case cases[] = {
      {nullptr, "", "http://web/pay"},
      {nullptr, "a=1", "http://web/pay?a=1"},
      {"TOKEN42", "", "http://web/pay?pbkey=TOKEN42"},
      {"TOKEN42", "a=1&b=2", "http://web/pay?a=1&b=2&pbkey=TOKEN42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // Each case starts without a token file and builds its own config only after writing one.
    fs::remove(m_dir + "/pbkey.dat");
    if (c.token) Write("pbkey.dat", std::string(c.token) + "\n");
    CPlatformConfig config;
    ASSERT_TRUE(config.Load());
    EXPECT_EQ(config.GetWebAddress("pay", c.query), c.expected);
    EXPECT_EQ(config.GetWebAddress("site", c.query), "");     // not a string
    EXPECT_EQ(config.GetWebAddress("missing", c.query), "");  // no such page
  }
}

TEST_F(PlatformConfigTest, UpdateAddressesComeFromTheBuiltInListOrTheEnvironment) {
  Write("Config.ini", "{}");
  ::setenv("ZENVO_UPDATE_URLS", "http://a/,http://b/", 1);
  CPlatformConfig config;
  ASSERT_TRUE(config.Load());
  // The comma-separated variable replaces the built-in list. NextUpdateAddress returns the new
  // index, and after the last entry it returns kNoUpdateAddress and leaves the current address
  // empty until ResetUpdateIndex returns to the first.
  EXPECT_EQ(config.GetUpdateCount(), 2);
  EXPECT_EQ(config.GetCurrentUpdateAddress(), "http://a/");
  EXPECT_EQ(config.NextUpdateAddress(), 1);
  EXPECT_EQ(config.GetCurrentUpdateAddress(), "http://b/");
  EXPECT_EQ(config.NextUpdateAddress(), CPlatformConfig::kNoUpdateAddress);  // after the last
  EXPECT_EQ(config.GetCurrentUpdateAddress(), "");
  config.ResetUpdateIndex();
  EXPECT_EQ(config.GetCurrentUpdateAddress(), "http://a/");
}

TEST_F(PlatformConfigTest, ServerListPlacesHostsByTheRandomRuleAndListsEachOnce) {
  Write("Config.ini", R"({"server": "fallback.host"})");
  Write("serverinfo.ini", ServerInfo({"a.host;b.host;c.host", "b.host;d.host", "a.host"}));
  // The three groups are split at ';' in order, with repeats kept so Place skips them as the
  // config does. That leaves four distinct hosts plus the built-in one, five in all.
  const std::vector<std::string> items = {"a.host", "b.host", "c.host", "b.host", "d.host", "a.host"};
  CPlatformConfig config;
  ASSERT_TRUE(config.Load());
  std::set<std::vector<std::string>> orders;
  for (std::uint32_t seed : {1u, 7u, 99u, 1234u, 4242u, 31337u, 65535u, 123456u}) {
    SCOPED_TRACE(seed);
    Expected expected = Place(seed, items, "127.0.0.1");
    // Reseeding right before the read makes the config draw the same numbers that Place just drew.
    platform::SeedRandom(seed);
    const std::string current = config.GetCurrentLoginServer();  // reads the list again
    EXPECT_EQ(config.GetServerList(), expected.list);
    EXPECT_EQ(config.GetServerIndex(), expected.index);
    EXPECT_EQ(config.GetServerList().size(), 5u);
    ASSERT_LT(expected.index, 5);
    EXPECT_EQ(current, expected.list[static_cast<std::size_t>(expected.index)]);
    EXPECT_NE(expected.index, 4);  // never the last entry when there are several
    orders.insert(expected.list);
  }
  // Across the eight seeds at least two orders differ, so the placement is not fixed.
  EXPECT_GT(orders.size(), 1u);  // the placement differs from draw to draw
}

TEST_F(PlatformConfigTest, SingleHostIsAlwaysCurrentAndAnIndexPastTheEndFallsBack) {
  Write("Config.ini", R"({"server": "fallback.host"})");
  Write("serverinfo.ini", ServerInfo({"127.0.0.1"}));
  CPlatformConfig config;
  ASSERT_TRUE(config.Load());
  // With one host the placement draw cannot change the order, and only a draw of 32767 moves the
  // index off 0.
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    platform::SeedRandom(seed);
    EXPECT_EQ(config.GetCurrentLoginServer(), "127.0.0.1");
  }
  EXPECT_EQ(config.GetServerCount(), 1);

  // An index draw of 32767 names the entry past the end: the configured server answers.
  // (The first draw places the host, the second chooses the index.)
  std::uint32_t seed = 0;
  // Searches for a seed whose second draw after seeding is 32767, trying about four million seeds.
  // The assert below fails if none qualifies.
  for (std::uint32_t s = 1; s < (1u << 22); ++s) {
    platform::SeedRandom(s);
    platform::Random15();
    if (platform::Random15() == 32767) {
      seed = s;
      break;
    }
  }
  ASSERT_NE(seed, 0u);
  platform::SeedRandom(seed);
  // Index 1 is past the end of a one-host list, so the configured server is returned instead.
  EXPECT_EQ(config.GetCurrentLoginServer(), "fallback.host");
}

TEST_F(PlatformConfigTest, NextLoginServerRotatesAndReportsTheWrap) {
  Write("Config.ini", R"({"server": "fallback.host"})");
  Write("serverinfo.ini", ServerInfo({"a.host;b.host"}));
  ::setenv("ZENVO_LOGIN_HOST", "c.host", 1);
  CPlatformConfig config;
  ASSERT_TRUE(config.Load());
  fs::remove(m_dir + "/serverinfo.ini");  // the list stays as it was parsed
  const std::vector<std::string> list = config.GetServerList();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_NE(std::find(list.begin(), list.end(), "c.host"), list.end());  // the built-in host
  int index = config.GetServerIndex();
  // NextLoginServer counts the moves from the chosen index: 1, 2, then 3 once the rotation is back
  // where it started. After that wrap the count begins again at 1.
  for (std::uint16_t step : {1, 2, 3, 1, 2, 3}) {
    EXPECT_EQ(config.NextLoginServer(), step);
    index = (index + 1) % 3;
    EXPECT_EQ(config.GetCurrentLoginServer(), list[static_cast<std::size_t>(index)]);
  }
  EXPECT_EQ(config.GetServerCount(), 3);
}

TEST_F(PlatformConfigTest, BadServerListsChangeNothing) {
  Write("Config.ini", R"({"server": "fallback.host"})");
  Write("serverinfo.ini", ServerInfo({"a.host"}));
  CPlatformConfig config;
  ASSERT_TRUE(config.Load());
  const auto list = config.GetServerList();
  Write("serverinfo.ini", "[{\"ipconfig\": ");  // not JSON: the list stays
  config.GetServerCount();
  EXPECT_EQ(config.GetServerList(), list);
  // Nothing usable: a text that does not unscramble, a group without hosts, empty items.
  Write("serverinfo.ini", R"([{"ipconfig": "NOT-SCRAMBLED"}, {"other": 1}, 5])");
  // The built-in host is still appended, so the count is 1 rather than 0.
  EXPECT_EQ(config.GetServerCount(), 1);
  EXPECT_EQ(config.GetServerList(), std::vector<std::string>{"127.0.0.1"});
  Write("serverinfo.ini", ServerInfo({";a.host;;b.host;"}));
  // Empty items between separators are dropped, leaving a.host, b.host and the built-in host.
  EXPECT_EQ(config.GetServerCount(), 3);
}

TEST_F(PlatformConfigTest, GameAndPlatformVersionsLiveInUserSet) {
  Write("Config.ini", "{}");
  // The plain string "junk" is ignored, while the one-element array still contributes its name, as
  // GetGameNames shows below.
  Write("UserSet.ini", R"({"ver": "1.0.0.3", "games": [["Land", "1.2"], ["Chess", "3"], "junk", ["Go"]]})");
  CPlatformConfig config;
  ASSERT_TRUE(config.Load());
  EXPECT_EQ(config.GetPlatformVersion(), "1.0.0.3");
  // Names match without regard to case, and an unknown game reads as "-1".
  EXPECT_EQ(config.GetGameVersion("land"), "1.2");
  EXPECT_EQ(config.GetGameVersion("CHESS"), "3");
  EXPECT_EQ(config.GetGameVersion("Poker"), "-1");
  EXPECT_EQ(config.GetGameNames(), (std::vector<std::string>{"Land", "Chess", "Go"}));

  // Each setter writes UserSet.ini at once. A case-insensitive match updates the existing entry
  // and keeps its stored spelling, while a new name is appended.
  config.SetGameVersion("LAND", "1.3");
  config.SetGameVersion("Poker", "7");
  config.SetPlatformVersion("1.0.0.4");
  const std::string file = Read("UserSet.ini");
  EXPECT_NE(file.find("\n\t\"games\""), std::string::npos) << file;  // styled, tab indentation
  EXPECT_EQ(file.find("  "), std::string::npos) << file;

  // A second config loads the written file, which shows the changes persisted.
  CPlatformConfig again;
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetPlatformVersion(), "1.0.0.4");
  EXPECT_EQ(again.GetGameVersion("Land"), "1.3");
  EXPECT_EQ(again.GetGameVersion("poker"), "7");
  EXPECT_EQ(again.GetGameNames(), (std::vector<std::string>{"Land", "Chess", "Go", "Poker"}));

  // An empty platform version is not kept.
  again.SetPlatformVersion("");
  EXPECT_EQ(again.GetPlatformVersion(), "1.0.0.4");
}

TEST_F(PlatformConfigTest, MissingUserSetStartsEmpty) {
  Write("Config.ini", "{}");
  CPlatformConfig config;
  ASSERT_TRUE(config.Load());
  EXPECT_EQ(config.GetGameVersion("Land"), "-1");
  EXPECT_TRUE(config.GetGameNames().empty());
  // Setting a version creates UserSet.ini when it was missing.
  config.SetGameVersion("Land", "2");
  CPlatformConfig again;
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetGameVersion("land"), "2");
}

TEST_F(PlatformConfigTest, ServerListIsDownloadedInTheBackground) {
  const std::string webRoot = m_dir + "/web";
  fs::create_directories(webRoot);
  const std::string served = ServerInfo({"fresh.host"});
  std::ofstream(webRoot + "/serverinfo.ini") << served;
  devserver::WebServer web;
  ASSERT_TRUE(web.Start(webRoot));

  // The servers key names the download address. Load then fetches it in the background into
  // serverinfo.ini.
  Write("Config.ini", R"({"servers": ")" + web.BaseUrl() + R"(/serverinfo.ini"})");
  Write("serverinfo.ini", ServerInfo({"old.host"}));
  CPlatformConfig config;
  ASSERT_TRUE(config.Load());
  // Blocks until the background fetch ends, so the file comparison below cannot race the download.
  config.WaitForFetch();
  EXPECT_FALSE(config.IsFetchRunning());
  EXPECT_EQ(Read("serverinfo.ini"), served);
  // Only the leading ? of the query that follows the path is checked.
  EXPECT_EQ(web.LastTarget().rfind("/serverinfo.ini?", 0), 0u) << web.LastTarget();
  // The list is read again from the replaced file, so the downloaded host appears.
  config.GetServerCount();
  EXPECT_NE(std::find(config.GetServerList().begin(), config.GetServerList().end(), "fresh.host"),
            config.GetServerList().end());

  // A failed download leaves the file as it is.
  Write("Config.ini", R"({"servers": ")" + web.BaseUrl() + R"(/missing.ini"})");
  Write("serverinfo.ini", ServerInfo({"kept.host"}));
  const std::string kept = Read("serverinfo.ini");
  CPlatformConfig failing;
  ASSERT_TRUE(failing.Load());
  failing.WaitForFetch();
  EXPECT_EQ(Read("serverinfo.ini"), kept);

  // A wrapped rotation downloads again.
  const int before = web.RequestCount();
  // Advancing once per entry brings the rotation back to its start, and that wrap starts exactly
  // one more download.
  const std::uint16_t count = failing.GetServerCount();
  for (std::uint16_t i = 0; i < count; ++i) failing.NextLoginServer();
  failing.WaitForFetch();
  EXPECT_EQ(web.RequestCount(), before + 1);
}

TEST_F(PlatformConfigTest, FirstInstanceIsTheProcessWideOne) {
  CPlatformConfig first;
  CPlatformConfig second;
  // Instance points at the first config constructed, not the latest one.
  EXPECT_EQ(CPlatformConfig::Instance(), &first);
  EXPECT_TRUE(first.IsInstance());
  EXPECT_FALSE(second.IsInstance());
}
