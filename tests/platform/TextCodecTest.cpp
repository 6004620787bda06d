/*
 * Tests the text conversions between UTF-8, UTF-16 and the ANSI code page (GBK), which replace
 * anything undecodable instead of failing. It also tests the seedable generator of 15-bit random
 * numbers.
 */
#include <gtest/gtest.h>

#include "platform/Random.h"
#include "platform/TextCodec.h"

using namespace zenvo::platform;

TEST(TextCodecTest, Utf8AndUtf16RoundTrip) {
  const std::string samples[] = {"", "abc", "中国象棋", "Zenvo游戏中心", "\xF0\x9F\x83\x8F cards"};
  for (const auto& s : samples) EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s) << s;
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x83\x8F").size(), 2u);  // a surrogate pair
}

TEST(TextCodecTest, MalformedInputBecomesReplacement) {
  struct Case {
    std::string utf8;
    std::u16string expected;
  } cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
      {"\xE4\xB8", u"\uFFFD\uFFFD"},            // cut short
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
  };
  // Each byte that cannot start or continue a valid sequence yields its own U+FFFD, so the
  // three-byte surrogate encoding gives three of them.
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected);
  // A lone high surrogate becomes U+FFFD, whose UTF-8 form is these three bytes.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

TEST(TextCodecTest, AnsiIsGbk) {
  // "中国" in GBK is D6 D0 B9 FA.
  EXPECT_EQ(Utf16ToAnsi(u"中国"), std::string("\xD6\xD0\xB9\xFA"));
  EXPECT_EQ(Utf16ToAnsi(u"ab1"), "ab1");
  EXPECT_EQ(AnsiToUtf16("\xD6\xD0\xB9\xFA"), u"中国");
  // What GBK cannot hold becomes '?', and the rest is kept.
  EXPECT_EQ(Utf16ToAnsi(u"a\u0E01b"), "a?b");
  // 0xFF has no GBK meaning, so it decodes to U+FFFD, while the ASCII byte before it is kept.
  EXPECT_EQ(AnsiToUtf16("a\xFF"), u"a\uFFFD");
}

// Reseeding with the same value repeats the sequence, and every value lies in 0..32767.
TEST(RandomTest, FifteenBitsAndRepeatable) {
  SeedRandom(42);
  int first[5];
  for (int& v : first) v = Random15();
  SeedRandom(42);
  for (int v : first) EXPECT_EQ(Random15(), v);
  for (int i = 0; i < 10000; ++i) {
    int v = Random15();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
}
