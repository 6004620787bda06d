/*
 * Tests SettingsStore, a store of typed values (number, text, bytes) under backslash-separated key
 * paths whose names ignore case. The fixture gives each test its own database file. A value read
 * with the wrong type reads as missing rather than being converted. The cross-process test uses
 * the shared Instance while the peer process writes counters into the same file, kills the writer,
 * and then checks the committed data and the SQLite file's integrity.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "platform/Process.h"
#include "platform/SettingsStore.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo::platform;

namespace {
class SettingsStoreTest : public ::testing::Test {
 protected:
  // Naming the file after the current test keeps tests from sharing a database. The path member is
  // declared before store, so it is filled in before store is constructed from it.
  std::string path = zenvo::test::ScratchDirectory() + "/store-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db";
  SettingsStore store{path};
};
}  // namespace

TEST_F(SettingsStoreTest, TypedValuesAndWrongTypesReadAsMissing) {
  const std::string key = "Software\\ZenvoGame\\Halvix\\UserInfo";
  // Values can only go into a key that already exists, so this write fails until CreateKey runs.
  EXPECT_FALSE(store.WriteNumber(key, "LastUserID", 1));  // no key yet
  ASSERT_TRUE(store.CreateKey(key));
  // Creating a key makes its ancestors exist too, so this prefix of the key, in other case, is
  // found.
  EXPECT_TRUE(store.KeyExists("software\\zenvogame\\HALVIX"));  // names ignore case
  // 0xFFFFFFFF checks that the whole unsigned 32-bit range survives a round trip.
  ASSERT_TRUE(store.WriteNumber(key, "LastUserID", 0xFFFFFFFFu));
  ASSERT_TRUE(store.WriteText(key, "UserAccount", "玩家一号"));
  ASSERT_TRUE(store.WriteBytes(key, "Blob", std::string("\0\1\2", 3)));
  EXPECT_EQ(store.ReadNumber(key, "LastUserID"), 0xFFFFFFFFu);
  EXPECT_EQ(store.ReadText(key, "useraccount"), "玩家一号");
  EXPECT_EQ(store.ReadBytes(key, "Blob"), std::string("\0\1\2", 3));
  EXPECT_FALSE(store.ReadText(key, "LastUserID").has_value());
  EXPECT_FALSE(store.ReadNumber(key, "UserAccount").has_value());
  EXPECT_FALSE(store.ReadBytes(key, "UserAccount").has_value());
  EXPECT_FALSE(store.ReadNumber(key, "Missing").has_value());
  // Rewriting with another type replaces the value.
  ASSERT_TRUE(store.WriteText(key, "LastUserID", "7"));
  // The text "7" is not converted back, so it reads as no number at all.
  EXPECT_FALSE(store.ReadNumber(key, "LastUserID").has_value());
  EXPECT_TRUE(store.DeleteValue(key, "LastUserID"));
  // Deleting a value that is already gone reports false.
  EXPECT_FALSE(store.DeleteValue(key, "LastUserID"));
}

TEST_F(SettingsStoreTest, SubKeysEnumerateAndDeleteRecursively) {
  const std::string base = "Software\\ZenvoGame\\Halvix\\UserInfo";
  for (const char* id : {"1001", "1002", "1003"}) {
    // CreateKey builds every missing level on the way, here id, Deep and Deeper.
    ASSERT_TRUE(store.CreateKey(base + "\\" + id + "\\Deep\\Deeper"));
    ASSERT_TRUE(store.WriteNumber(base + "\\" + id, "FaceID", 3));
  }
  EXPECT_EQ(store.SubKeyName(base, 0), "1001");
  EXPECT_EQ(store.SubKeyName(base, 2), "1003");
  // An index one past the last subkey gives no name.
  EXPECT_FALSE(store.SubKeyName(base, 3).has_value());
  // DeleteKey removes the whole subtree, which is why Deep below 1002 is gone too.
  EXPECT_TRUE(store.DeleteKey(base + "\\1002"));
  EXPECT_FALSE(store.KeyExists(base + "\\1002\\Deep"));
  EXPECT_EQ(store.SubKeys(base), (std::vector<std::string>{"1001", "1003"}));
  EXPECT_FALSE(store.DeleteKey(base + "\\1002"));
  EXPECT_TRUE(store.DeleteKey("Software"));
  EXPECT_FALSE(store.KeyExists(base + "\\1001"));
  // The empty path lists the root's children, and none remain after Software is deleted.
  EXPECT_TRUE(store.SubKeys("").empty());
}

TEST_F(SettingsStoreTest, FileIsPrivateToTheUser) {
  ASSERT_TRUE(store.CreateKey("A"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Another process writes until it is killed in the middle; what it committed is all there
// and the database is sound.
TEST(SettingsStoreCrossProcessTest, SurvivesAWriterKilledMidWrite) {
  // The peer's settings mode writes through the default store, so Instance reads the file the peer
  // writes.
  auto& store = SettingsStore::Instance();
  auto writer = Process::Start(zenvo::test::TestBinDirectory() + "/platform_peer", {"settings"});
  ASSERT_TRUE(writer);
  // Reading while the other process writes.
  for (int i = 0; i < 2000; ++i) {
    auto counter = store.ReadText("Software\\Crash", "Counter");
    if (counter && std::stoi(*counter) >= 40) break;
    usleep(5000);
  }
  ::kill(writer->Pid(), SIGKILL);
  ASSERT_TRUE(writer->Wait(5000));

  auto counter = store.ReadText("Software\\Crash", "Counter");
  ASSERT_TRUE(counter.has_value());
  const std::uint32_t last = static_cast<std::uint32_t>(std::stoul(*counter));
  EXPECT_GE(last, 40u);
  auto items = store.SubKeys("Software\\Crash\\Items");
  ASSERT_GE(items.size(), last);  // the key of the next number may exist already
  // Each item from 1 up to the counter holds its own number as Value.
  for (std::uint32_t i = 1; i <= last; ++i)
    EXPECT_EQ(store.ReadNumber("Software\\Crash\\Items\\" + std::to_string(i), "Value"), i);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.Path().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
  sqlite3_finalize(st);
  sqlite3_close(db);
}
