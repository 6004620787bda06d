#include <gtest/gtest.h>

#include "platform/TextCodec.h"
#include "shell/HallCommandLine.h"

using namespace zenvo;

TEST(HallCommandLineTest, CompactObjectWithKeysInOrder) {
  EXPECT_EQ(BuildUpdateOnlyCommandLine("plaza"), " {\"c\":\"plaza\"}\n");
  std::string line = BuildHallCommandLine(u"player1", u"secret", true, false, "plaza");
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.front(), ' ');
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find(' ', 1), std::string::npos);  // compact: no other space
  const size_t a = line.find("\"a\":false"), c = line.find("\"c\":\"plaza\""), m = line.find("\"m\":true"),
               n = line.find("\"n\":\"player1\""), p = line.find("\"p\":\"");
  ASSERT_NE(p, std::string::npos);
  EXPECT_TRUE(a < c && c < m && m < n && n < p);
  EXPECT_EQ(BuildHallCommandLine(u"x", u"y", false, true, "").find("\"c\""), std::string::npos);
}

TEST(HallCommandLineTest, RoundTripThroughTheHallsReading) {
  std::string line = BuildHallCommandLine(u"棋手小王", u"密码abc", true, true, "");
  auto parsed = ParseHallCommandLine(line);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->account, "棋手小王");
  EXPECT_TRUE(parsed->remember);
  EXPECT_TRUE(parsed->automatic);
  EXPECT_TRUE(parsed->updateFolder.empty());
  EXPECT_NE(parsed->scrambledPassword, "密码abc");  // never in the clear
  EXPECT_EQ(UnscrambleHandOverPassword(parsed->scrambledPassword), u"密码abc");
}

TEST(HallCommandLineTest, ReadingIsForgiving) {
  struct Case {
    const char* text;
    bool parses;
    bool hasAccount;
  } cases[] = {
      {" {\"c\":\"plaza\"}\n", true, false},
      {"{\"n\":\"a\",\"m\":1,\"a\":\"yes\"}", true, true},  // non-booleans read as false
      {"not json", false, false},
      {"[1,2]", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    auto parsed = ParseHallCommandLine(c.text);
    EXPECT_EQ(parsed.has_value(), c.parses) << c.text;
    if (parsed) {
      EXPECT_EQ(parsed->account.has_value(), c.hasAccount) << c.text;
      EXPECT_FALSE(parsed->remember);
      EXPECT_FALSE(parsed->automatic);
    }
  }
  EXPECT_EQ(UnscrambleHandOverPassword("garbage"), u"");
}

TEST(HallCommandLineTest, TooLongForTheCommandLineIsRefused) {
  // A 60-character password scrambles into 512 characters: more than the command line holds.
  EXPECT_EQ(BuildHallCommandLine(u"a", std::u16string(60, u'x'), false, false, ""), "");
  // Accounts are cut to 63 bytes without splitting a character.
  auto parsed = ParseHallCommandLine(BuildHallCommandLine(std::u16string(40, u'棋'), u"p", false, false, ""));
  ASSERT_TRUE(parsed && parsed->account);
  EXPECT_EQ(*parsed->account, platform::Utf16ToUtf8(std::u16string(21, u'棋')));
}
