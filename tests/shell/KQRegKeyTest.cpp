/*
 * Tests CKQRegKey against the SettingsStore the process shares. A key is opened as an item below
 * Software\ZenvoGame and the product name set by SetProductName, or below another product named
 * explicitly. It then reads and writes numbers, texts, byte blocks and scrambled texts. Reads
 * check the stored type and the caller's room, which counts a terminating zero, and report a miss
 * as the default or a length of 0. Sub-keys are created, opened, enumerated by index and deleted
 * with everything below them, and a closed key refuses every call.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/SettingsStore.h"
#include "platform/TextCodec.h"
#include "shell/KQEncrypt.h"
#include "shell/KQRegKey.h"

using zenvo::CKQEncrypt;
using zenvo::CKQRegKey;
using zenvo::platform::SettingsStore;

namespace {

class KQRegKeyTest : public ::testing::Test {
 protected:
  // The store is a single instance shared by the process, so each test sets the product name and
  // wipes the Software tree to start from an empty store.
  void SetUp() override {
    CKQRegKey::SetProductName(u"Halvix");
    SettingsStore::Instance().DeleteKey("Software");
  }
  SettingsStore& store = SettingsStore::Instance();
};

}  // namespace

TEST_F(KQRegKeyTest, ItemsLiveBelowCompanyAndProduct) {
  CKQRegKey key;
  // Without create, a missing item is not opened and the key stays closed.
  EXPECT_FALSE(key.OpenItem(u"UserInfo", false));
  EXPECT_FALSE(key.IsOpen());
  ASSERT_TRUE(key.OpenItem(u"UserInfo", true));
  // The path joins "Software", the company key, the product and the item with backslashes.
  EXPECT_EQ(key.Path(), "Software\\ZenvoGame\\Halvix\\UserInfo");
  EXPECT_TRUE(key.WriteDWORD(u"LastUserID", 1001));
  EXPECT_EQ(store.ReadNumber("Software\\ZenvoGame\\Halvix\\UserInfo", "LastUserID"), 1001u);

  // Reopening closes the old key; an empty item is the product key itself.
  ASSERT_TRUE(key.OpenItem(u"", false));
  EXPECT_EQ(key.Path(), "Software\\ZenvoGame\\Halvix");
  EXPECT_TRUE(key.WriteString(u"InstallPath", u"/opt/zenvo"));
  EXPECT_EQ(store.ReadText("Software\\ZenvoGame\\Halvix", "InstallPath"), "/opt/zenvo");

  // Another product, named explicitly.
  ASSERT_TRUE(key.OpenProductItem(u"LandLord", u"ServerOption", true));
  EXPECT_EQ(key.Path(), "Software\\ZenvoGame\\LandLord\\ServerOption");
  EXPECT_TRUE(key.Close());
  EXPECT_FALSE(key.IsOpen());
  // Closing a key that is already closed still reports success.
  EXPECT_TRUE(key.Close());
}

TEST_F(KQRegKeyTest, ValuesOfTheWrongTypeReadAsMissing) {
  CKQRegKey key;
  ASSERT_TRUE(key.OpenItem(u"Types", true));
  // The zero byte in the middle means ReadBinary must count bytes and not stop at a zero.
  const std::array<std::uint8_t, 4> bytes{1, 0, 2, 255};
  ASSERT_TRUE(key.WriteDWORD(u"Number", 0xFFFFFFFEu));
  ASSERT_TRUE(key.WriteString(u"Text", u"玩家一号"));
  ASSERT_TRUE(key.WriteBinary(u"Bytes", bytes));

  struct Case {
    const char16_t* name;
    bool number, text, binary;
  };
  const Case cases[] = {
      {u"Number", true, false, false},
      {u"Text", false, true, false},
      {u"Bytes", false, false, true},
      {u"Missing", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(zenvo::platform::Utf16ToUtf8(c.name));
    // Each value reads only through the reader for its own type; the others return the default 7
    // or a length of 0 and clear the stale text.
    EXPECT_EQ(key.ReadDWORD(c.name, 7), c.number ? 0xFFFFFFFEu : 7u);
    std::u16string text = u"stale";
    // 4u is the count of UTF-16 units in the four-character text.
    EXPECT_EQ(key.ReadString(c.name, text, 33), c.text ? 4u : 0u);
    EXPECT_EQ(text, c.text ? u"玩家一号" : u"");
    std::array<std::uint8_t, 16> buffer{};
    EXPECT_EQ(key.ReadBinary(c.name, buffer), c.binary ? 4u : 0u);
    if (c.binary) {
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer.begin()));
    }
  }

  // Capacities count the terminating zero; what does not fit reads as missing.
  std::u16string text;
  // The four-unit text needs room for 5 with its zero; a room of 4 fails and empties the output.
  EXPECT_EQ(key.ReadString(u"Text", text, 5), 4u);
  EXPECT_EQ(key.ReadString(u"Text", text, 4), 0u);
  EXPECT_TRUE(text.empty());
  std::array<std::uint8_t, 3> small{};
  // A 3-byte buffer cannot hold the 4 stored bytes, so nothing is read rather than a cut copy.
  EXPECT_EQ(key.ReadBinary(u"Bytes", small), 0u);

  EXPECT_TRUE(key.DeleteValue(u"Number"));
  // Deleting a value that is already gone reports false.
  EXPECT_FALSE(key.DeleteValue(u"Number"));
  EXPECT_EQ(key.ReadDWORD(u"Number", 9), 9u);
}

TEST_F(KQRegKeyTest, ScrambledStringsAreStoredScrambled) {
  CKQRegKey key;
  // A backslash in the item name opens nested keys, creating both levels.
  ASSERT_TRUE(key.OpenItem(u"UserInfo\\1001", true));
  ASSERT_TRUE(key.WriteScrambledString(u"UserPassword", u"密码pass"));

  std::u16string stored;
  // Six characters fit one group, so the stored value is 64 hex digits.
  ASSERT_EQ(key.ReadString(u"UserPassword", stored, CKQRegKey::kScrambledCapacity), 64u);
  EXPECT_EQ(stored.find(u"pass"), std::u16string::npos);
  std::u16string clear;
  ASSERT_TRUE(CKQEncrypt::Unscramble(stored, clear, 33));
  EXPECT_EQ(clear, u"密码pass");

  std::u16string text = u"stale";
  EXPECT_EQ(key.ReadScrambledString(u"UserPassword", text, 33), 6u);
  EXPECT_EQ(text, u"密码pass");
  // A room of 6 cannot hold six characters and a zero, so the read fails and empties text.
  EXPECT_EQ(key.ReadScrambledString(u"UserPassword", text, 6), 0u);  // no room for 6 and a zero
  EXPECT_TRUE(text.empty());

  // A value written in the clear does not unscramble and reads as empty.
  ASSERT_TRUE(key.WriteString(u"Plain", u"pass"));
  // Text stored in the clear is not in scrambled form, so it reads as length 0 and empty.
  EXPECT_EQ(key.ReadScrambledString(u"Plain", text, 33), 0u);
  EXPECT_TRUE(text.empty());

  // 128 characters fill the 1025-character room; 129 do not fit.
  EXPECT_TRUE(key.WriteScrambledString(u"Long", std::u16string(128, u'x')));
  EXPECT_EQ(key.ReadScrambledString(u"Long", text, 129), 128u);
  EXPECT_FALSE(key.WriteScrambledString(u"TooLong", std::u16string(129, u'x')));
  EXPECT_EQ(key.ReadString(u"TooLong", text, 2000), 0u);
}

TEST_F(KQRegKeyTest, SubKeysOpenEnumerateAndDeleteRecursively) {
  CKQRegKey users;
  ASSERT_TRUE(users.OpenItem(u"UserInfo", true));
  // OpenSubKey returns a key object that tests false when the sub-key is missing. CreateSubKey
  // makes it, and for "Deep\\Deeper" it makes the middle key too.
  EXPECT_FALSE(users.OpenSubKey(u"1001"));
  for (const char16_t* id : {u"1001", u"1002", u"100000003"}) {
    CKQRegKey user = users.CreateSubKey(id);
    ASSERT_TRUE(user);
    EXPECT_TRUE(user.WriteDWORD(u"FaceID", 3));
    EXPECT_TRUE(user.CreateSubKey(u"Deep\\Deeper").WriteString(u"Leaf", u"x"));
  }
  CKQRegKey opened = users.OpenSubKey(u"1002");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened.ReadDWORD(u"FaceID", 0), 3u);

  std::u16string name;
  EXPECT_TRUE(users.EnumSubKey(0, name, 16));
  EXPECT_EQ(name, u"1001");
  EXPECT_TRUE(users.EnumSubKey(1, name, 16));
  EXPECT_EQ(name, u"1002");
  // "100000003" is nine units, so a room of 9 leaves no space for the zero.
  EXPECT_FALSE(users.EnumSubKey(2, name, 9));  // nine digits need room for ten
  EXPECT_TRUE(users.EnumSubKey(2, name, 16));
  EXPECT_EQ(name, u"100000003");
  // An index past the last sub-key fails.
  EXPECT_FALSE(users.EnumSubKey(3, name, 16));

  // DeleteKey removes the sub-key with its whole tree, so Deep and Deeper below it are gone too.
  EXPECT_TRUE(users.DeleteKey(u"1002"));
  EXPECT_FALSE(users.OpenSubKey(u"1002"));
  EXPECT_FALSE(store.KeyExists("Software\\ZenvoGame\\Halvix\\UserInfo\\1002\\Deep\\Deeper"));
  // opened still refers to the deleted key, and writes through it fail instead of creating it
  // again.
  EXPECT_FALSE(opened.WriteDWORD(u"FaceID", 4));  // its key is gone
  // After the deletion the later sub-keys move down one index.
  EXPECT_TRUE(users.EnumSubKey(1, name, 16));
  EXPECT_EQ(name, u"100000003");
  EXPECT_FALSE(users.DeleteKey(u"1002"));
  // An empty name and a lone backslash are both refused, and 1001's tree below stays intact.
  EXPECT_FALSE(users.DeleteKey(u""));
  EXPECT_FALSE(users.DeleteKey(u"\\"));
  EXPECT_TRUE(store.KeyExists("Software\\ZenvoGame\\Halvix\\UserInfo\\1001\\Deep"));
}

TEST_F(KQRegKeyTest, AClosedKeyDoesNothing) {
  CKQRegKey key;
  std::u16string text;
  std::array<std::uint8_t, 4> buffer{};
  EXPECT_FALSE(key.WriteDWORD(u"A", 1));
  EXPECT_FALSE(key.WriteString(u"A", u"x"));
  EXPECT_FALSE(key.WriteScrambledString(u"A", u"x"));
  EXPECT_FALSE(key.WriteBinary(u"A", buffer));
  EXPECT_EQ(key.ReadDWORD(u"A", 5), 5u);
  EXPECT_EQ(key.ReadString(u"A", text, 10), 0u);
  EXPECT_EQ(key.ReadBinary(u"A", buffer), 0u);
  EXPECT_FALSE(key.OpenSubKey(u""));
  EXPECT_FALSE(key.CreateSubKey(u"B"));
  EXPECT_FALSE(key.EnumSubKey(0, text, 10));
  EXPECT_FALSE(key.DeleteValue(u"A"));
  EXPECT_FALSE(key.DeleteKey(u"B"));
  // None of the refused calls created anything in the store.
  EXPECT_FALSE(store.KeyExists("Software"));
}

TEST_F(KQRegKeyTest, ProductNameIsCutToItsRoom) {
  // A 70-character product name is kept to its first 63 characters.
  CKQRegKey::SetProductName(std::u16string(70, u'p'));
  EXPECT_EQ(CKQRegKey::ProductName(), std::u16string(63, u'p'));
  CKQRegKey::SetProductName(u"Dired");
  CKQRegKey key;
  ASSERT_TRUE(key.OpenItem(u"UserInfo", true));
  EXPECT_EQ(key.Path(), "Software\\ZenvoGame\\Dired\\UserInfo");
}
