/*
 * Tests CKQEncrypt. PasswordDigest gives the uppercase MD5 of a password's GBK bytes. Scramble
 * turns text into uppercase hex cells of key and value, and Unscramble reverses it. MachineSerial
 * gives a stable uppercase digest, and FileDigest gives the lowercase MD5 of a whole file.
 * Scramble and Unscramble take the output's room in characters, counting a terminating zero; on
 * failure Scramble leaves its output unchanged while Unscramble empties it. Keys and filler come
 * from the platform generator, so reseeding it reproduces a scrambling exactly.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/Random.h"
#include "platform/TextCodec.h"
#include "shell/KQEncrypt.h"
#include "tests/support/TestEnvironment.h"

using zenvo::CKQEncrypt;
using zenvo::platform::Utf16ToUtf8;
using zenvo::platform::Utf8ToUtf16;

namespace {

std::string Utf8(std::u16string_view text) {
  return Utf16ToUtf8(text);
}

// Passes only if every unit is a hex digit of the requested case; an empty text passes.
bool IsHex(const std::u16string& text, bool upper) {
  for (char16_t c : text) {
    const bool digit = c >= u'0' && c <= u'9';
    const bool letter = upper ? (c >= u'A' && c <= u'F') : (c >= u'a' && c <= u'f');
    if (!digit && !letter) return false;
  }
  return true;
}

// Formats the low 16 bits as four uppercase hex digits, the width of one key or one value within a
// cell; 9, for example, gives "0009".
std::u16string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return Utf8ToUtf16(text);
}

}  // namespace

TEST(KQEncryptTest, PasswordDigestIsUppercaseMd5OfTheAnsiBytes) {
  struct Case {
    const char* utf8;
    const char* digest;
  };
  // Expected values are the MD5 of the GBK bytes of each text ("密码" is C3 DC C2 EB).
  const Case cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"密码", "D2293E30F0C964C5F6242486AA8A483C"},
      {"密码123abc", "F074C59D4931DDB3948FEEC772B39669"},
  };
  for (const auto& c : cases) {
    // Starting from a non-empty output shows that PasswordDigest replaces it rather than appending
    // to it.
    std::u16string digest = u"old";
    EXPECT_TRUE(CKQEncrypt::PasswordDigest(Utf8ToUtf16(c.utf8), digest));
    EXPECT_EQ(Utf8(digest), c.digest) << c.utf8;
  }
  // A fixed-width field passes with its zero padding: the text ends at the first zero.
  EXPECT_EQ(Utf8(CKQEncrypt::PasswordDigest(std::u16string(u"abc\0\0\0", 6))),
            "900150983CD24FB0D6963F7D28E17F72");
}

TEST(KQEncryptTest, ScrambledLengthIsWholeGroupsOfEightCells) {
  struct Case {
    std::size_t length;
    std::size_t scrambled;
  };
  // Each character takes one cell of eight digits, and cells come in groups of eight, so lengths
  // round up to multiples of 64 digits. For example, 9 characters need two groups, 128 digits. An
  // empty text gives an empty output, and 128 characters give 1024 digits, which fit the room of
  // 1025 with the zero.
  const Case cases[] = {{0, 0}, {1, 64}, {8, 64}, {9, 128}, {16, 128}, {17, 192}, {128, 1024}};
  for (const auto& c : cases) {
    const std::u16string text(c.length, u'字');
    std::u16string out;
    ASSERT_TRUE(CKQEncrypt::Scramble(text, out, 1025)) << c.length;
    EXPECT_EQ(out.size(), c.scrambled) << c.length;
    EXPECT_TRUE(IsHex(out, true));
    if (c.length == 0) continue;
    // The first cell's key is the length; cells eight apart share their key.
    EXPECT_EQ(out.substr(0, 4), Hex4(static_cast<unsigned>(c.length)));
    // Each cell from index 8 on is compared with cell j % 8, so cell 9 repeats cell 1's key. The
    // bound j * 8 < size reaches every cell, and a single group runs no iterations.
    for (std::size_t j = 8; j * 8 < out.size(); ++j) {
      EXPECT_EQ(out.substr(j * 8, 4), out.substr((j % 8) * 8, 4)) << "cell " << j;
    }
  }
}

// With a known seed the whole text can be rebuilt from the rule: key0 = length, keys 1–7 and
// the filler from the 15-bit generator, every cell "%04X%04X" of key and value.
TEST(KQEncryptTest, ScrambleFollowsTheKeyAndFillerRule) {
  const std::u16string text = u"Ab密";
  // Seeding with the same value before both the scramble and the rebuild makes the generator
  // return the same sequence, so the two texts must match digit for digit.
  zenvo::platform::SeedRandom(20240601);
  std::u16string out;
  ASSERT_TRUE(CKQEncrypt::Scramble(text, out, 65));

  zenvo::platform::SeedRandom(20240601);
  // Key 0 is the length, 3, and keys 1–7 take the next seven draws. Each cell past the end of the
  // text then draws one filler value, in cell order, so Scramble must draw in exactly this order.
  unsigned keys[8] = {static_cast<unsigned>(text.size())};
  for (int i = 1; i < 8; ++i) keys[i] = static_cast<unsigned>(zenvo::platform::Random15() % 0xFFFF);
  std::u16string expected;
  for (std::size_t j = 0; j < 8; ++j) {
    // For j below 3 the value is the character XOR its key; for j from 3 to 7 it is the key XOR a
    // fresh filler draw.
    const unsigned value = j < text.size()
                               ? (text[j] ^ keys[j])
                               : (keys[j] ^ static_cast<unsigned>(zenvo::platform::Random15() % 0xFFFF));
    expected += Hex4(keys[j]) + Hex4(value);
  }
  EXPECT_EQ(out, expected);
}

TEST(KQEncryptTest, UnscrambleReversesScrambleAndScramblingsDiffer) {
  // Seeding from the clock makes two scramblings in a row draw different keys.
  zenvo::platform::SeedRandomFromTime();
  const char* texts[] = {
      "a",          "password", "9chars!!!", "密码：玩家一号", "server1.example;server2.example;10.0.0.1",
      "Ünïcødé ✓ 𝄞"};
  for (const char* utf8 : texts) {
    const std::u16string text = Utf8ToUtf16(utf8);
    std::u16string first, second, back;
    ASSERT_TRUE(CKQEncrypt::Scramble(text, first, 1025)) << utf8;
    ASSERT_TRUE(CKQEncrypt::Scramble(text, second, 1025)) << utf8;
    EXPECT_NE(first, second) << utf8;
    // Room of text.size() + 1 is the least that works: the characters plus a terminating zero.
    ASSERT_TRUE(CKQEncrypt::Unscramble(first, back, text.size() + 1)) << utf8;
    EXPECT_EQ(back, text);
    ASSERT_TRUE(CKQEncrypt::Unscramble(second, back, 1025)) << utf8;
    EXPECT_EQ(back, text);
  }
  // Lowercase hexadecimal reads as well: only the numbers matter.
  std::u16string scrambled, back;
  ASSERT_TRUE(CKQEncrypt::Scramble(u"Zenvo", scrambled, 65));
  for (auto& c : scrambled) {
    // Only the letters A–F change case; the digits stay as they are.
    if (c >= u'A' && c <= u'F') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  ASSERT_TRUE(CKQEncrypt::Unscramble(scrambled, back, 33));
  EXPECT_EQ(back, u"Zenvo");
}

TEST(KQEncryptTest, CapacitiesAreCheckedAndFailuresLeaveTheRightOutput) {
  std::u16string out = u"untouched";
  // Eight characters give 64 digits, which need room for 65.
  EXPECT_FALSE(CKQEncrypt::Scramble(u"12345678", out, 64));  // needs 64 + 1
  EXPECT_EQ(out, u"untouched");
  // Nine characters give two groups, 128 digits, which need room for 129.
  EXPECT_FALSE(CKQEncrypt::Scramble(u"123456789", out, 128));
  EXPECT_EQ(out, u"untouched");
  // 129 characters need 17 groups, 1088 digits, which is more than the room of 1025.
  EXPECT_FALSE(CKQEncrypt::Scramble(std::u16string(129, u'x'), out, 1025));
  EXPECT_TRUE(CKQEncrypt::Scramble(u"12345678", out, 65));

  std::u16string back = u"stale";
  // The failed read also clears the stale text from back.
  EXPECT_FALSE(CKQEncrypt::Unscramble(out, back, 8));  // 8 characters need room for 9
  EXPECT_TRUE(back.empty());
  EXPECT_TRUE(CKQEncrypt::Unscramble(out, back, 9));
  EXPECT_EQ(back, u"12345678");
}

TEST(KQEncryptTest, MalformedScrambledTextsAreRejectedWithAnEmptyOutput) {
  std::u16string nine;
  ASSERT_TRUE(CKQEncrypt::Scramble(u"123456789", nine, 1025));
  ASSERT_EQ(nine.size(), 128u);

  struct Case {
    const char* what;
    std::u16string text;
  };
  // A scrambled text must hold as many whole groups as cell 0's length requires. A length of 1
  // calls for one group of 64 digits and 17 for three groups of 192, so neither fits 128. Any
  // digit outside hexadecimal is also rejected.
  const Case cases[] = {
      {"empty", u""},
      {"shorter than one group", nine.substr(0, 56)},
      {"first cell says 1 in a 128-character text", u"0001" + nine.substr(4)},
      {"first cell says 17 in a 128-character text", u"0011" + nine.substr(4)},
      {"first cell not hexadecimal", u"ZZZZ" + nine.substr(4)},
      {"a later cell not hexadecimal", nine.substr(0, 20) + u"G" + nine.substr(21)},
      {"one character too many", nine + u"0"},
      {"one group missing", nine.substr(0, 64)},
  };
  for (const auto& c : cases) {
    std::u16string out = u"stale";
    EXPECT_FALSE(CKQEncrypt::Unscramble(c.text, out, 1025)) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
}

TEST(KQEncryptTest, MachineSerialIsStableUppercaseHex) {
  std::u16string first, second;
  EXPECT_TRUE(CKQEncrypt::MachineSerial(first));
  EXPECT_TRUE(CKQEncrypt::MachineSerial(second));
  // Both overloads must return the same serial, kDigestLength characters long.
  EXPECT_EQ(first.size(), CKQEncrypt::kDigestLength);
  EXPECT_TRUE(IsHex(first, true)) << Utf8(first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(CKQEncrypt::MachineSerial(), first);
}

TEST(KQEncryptTest, FileDigestIsLowercaseMd5OfTheWholeFile) {
  const std::string dir = zenvo::test::ScratchDirectory() + "/digest";
  std::filesystem::create_directories(dir);
  // The temporary stream creates an empty file and closes it at the end of the statement.
  std::ofstream(dir + "/empty", std::ios::binary);
  std::ofstream(dir + "/abc", std::ios::binary) << "abc";
  {
    // Larger than one read chunk, with a size that is no multiple of it.
    std::ofstream big(dir + "/big", std::ios::binary);
    // Writes 200000 bytes cycling through 0–250, larger than one read chunk and not a multiple of
    // it.
    for (int i = 0; i < 200000; ++i) big.put(static_cast<char>(i % 251));
  }
  struct Case {
    std::string path;
    std::string digest;
  };
  const Case cases[] = {
      {dir + "/empty", "d41d8cd98f00b204e9800998ecf8427e"},
      {dir + "/abc", "900150983cd24fb0d6963f7d28e17f72"},
      {dir + "/big", "415d6e662118c229c6ad3f950c24702a"},
      {dir + "/missing", ""},
      {dir, ""},  // a folder cannot be read as a file
  };
  // A missing path and a folder both give an empty digest instead of failing.
  for (const auto& c : cases) EXPECT_EQ(CKQEncrypt::FileDigest(c.path), c.digest) << c.path;
}
