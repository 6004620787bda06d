/*
 * Checks that ReadSkinId and WriteSkinId use the "SkinID" value under the UserInfo subkey named by
 * LastUserID. They return 0 or false when UserInfo, LastUserID or that user's subkey is missing,
 * and they leave other users' subkeys alone.
 */
#include <gtest/gtest.h>

#include "platform/SettingsStore.h"
#include "shell/KQRegKey.h"
#include "update/SkinNumber.h"

using namespace zenvo;

TEST(SkinNumberTest, FollowsTheLastSignedInUser) {
  CKQRegKey::SetProductName(u"Halvix");
  // Starts from an emptied "Software" key so that UserInfo left by earlier tests cannot reach the
  // first two checks.
  platform::SettingsStore::Instance().DeleteKey("Software");
  EXPECT_EQ(ReadSkinId(), 0u);  // no "UserInfo" at all
  EXPECT_FALSE(WriteSkinId(4));

  CKQRegKey userInfo;
  ASSERT_TRUE(userInfo.OpenItem(u"UserInfo", true));
  userInfo.CreateSubKey(u"1000").WriteDWORD(u"SkinID", 7);
  userInfo.CreateSubKey(u"1001").WriteDWORD(u"SkinID", 3);
  EXPECT_EQ(ReadSkinId(), 0u);  // no "LastUserID"
  EXPECT_FALSE(WriteSkinId(4));

  ASSERT_TRUE(userInfo.WriteDWORD(u"LastUserID", 1001));
  EXPECT_EQ(ReadSkinId(), 3u);
  EXPECT_TRUE(WriteSkinId(5));
  EXPECT_EQ(ReadSkinId(), 5u);
  EXPECT_EQ(userInfo.OpenSubKey(u"1000").ReadDWORD(u"SkinID", 0), 7u);  // other users untouched

  ASSERT_TRUE(userInfo.WriteDWORD(u"LastUserID", 1002));  // a user without a key
  EXPECT_EQ(ReadSkinId(), 0u);
  EXPECT_FALSE(WriteSkinId(4));
}
