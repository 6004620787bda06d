/*
 * Tests the command line handed to the hall. BuildHallCommandLine writes a space, a compact JSON
 * object with the keys a, c, k, m and n in that order, and a newline. The password stays off the
 * line and goes into a private hand-over file named by k. ParseHallCommandLine reads the line
 * back, TakeHandOverPassword fetches the password once and removes the file, and DropHandOver
 * removes the file for a line that is never taken. Lines that carry a scrambled password in p are
 * still read.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Desktop.h"
#include "platform/HandOverSecret.h"
#include "platform/TextCodec.h"
#include "shell/HallCommandLine.h"
#include "shell/KQEncrypt.h"

using namespace zenvo;

namespace {

// The private hand-over a line names.
std::string HandOverPath(const std::string& line) {
  // A line that does not parse gives an empty path, which std::filesystem::exists reports as
  // absent.
  const auto parsed = ParseHallCommandLine(line);
  return parsed ? platform::HandOverSecretPath(parsed->secretKey) : std::string();
}

}  // namespace

TEST(HallCommandLineTest, CompactObjectWithKeysInOrder) {
  // An update-only line carries only the update folder, in c.
  EXPECT_EQ(BuildUpdateOnlyCommandLine("plaza"), " {\"c\":\"plaza\"}\n");
  std::string line = BuildHallCommandLine(u"player1", u"secret", true, false, "plaza");
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.front(), ' ');
  EXPECT_EQ(line.back(), '\n');
  // The search starts at index 1 to skip the leading space, so any hit means there is whitespace
  // inside the JSON.
  EXPECT_EQ(line.find(' ', 1), std::string::npos);  // compact: no other space
  const size_t a = line.find("\"a\":false"), c = line.find("\"c\":\"plaza\""), k = line.find("\"k\":\""),
               m = line.find("\"m\":true"), n = line.find("\"n\":\"player1\"");
  ASSERT_NE(n, std::string::npos);
  EXPECT_TRUE(a < c && c < k && k < m && m < n) << line;
  // The password appears on the line in no form, neither clear nor scrambled.
  EXPECT_EQ(line.find("\"p\""), std::string::npos);
  // Every built line creates a hand-over file, so a line whose password is never taken is dropped
  // to leave the runtime folder as it was.
  DropHandOver(line);
  line = BuildHallCommandLine(u"x", u"y", false, true, "");
  // An empty update folder leaves out c entirely instead of writing an empty string.
  EXPECT_EQ(line.find("\"c\""), std::string::npos);
  DropHandOver(line);
}

TEST(HallCommandLineTest, ThePasswordGoesOnceThroughThePrivateHandOver) {
  std::string line = BuildHallCommandLine(u"棋手小王", u"密码abc", true, true, "");
  const std::string path = HandOverPath(line);
  ASSERT_TRUE(std::filesystem::exists(path)) << line;
  auto parsed = ParseHallCommandLine(line);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->account, "棋手小王");
  EXPECT_TRUE(parsed->remember);
  EXPECT_TRUE(parsed->automatic);
  EXPECT_TRUE(parsed->updateFolder.empty());
  // A line with k fills no scrambled-password field; the password comes only from the hand-over.
  EXPECT_TRUE(parsed->scrambledPassword.empty());
  EXPECT_EQ(TakeHandOverPassword(*parsed), u"密码abc");
  EXPECT_FALSE(std::filesystem::exists(path));
  // The first take removed the file, so a second take finds nothing and returns empty.
  EXPECT_EQ(TakeHandOverPassword(*parsed), u"");  // once only

  // A line that is never handed over leaves nothing behind.
  line = BuildHallCommandLine(u"a", u"b", false, false, "");
  ASSERT_TRUE(std::filesystem::exists(HandOverPath(line)));
  DropHandOver(line);
  EXPECT_FALSE(std::filesystem::exists(HandOverPath(line)));
}

// Other programs may still hand over the scrambled password in "p"; "k" wins over it.
TEST(HallCommandLineTest, TheScrambledPasswordOfAnOlderLineIsStillRead) {
  std::u16string scrambled;
  // The 1024 is the room for the output; the three-unit text scrambles to one group of 64 hex
  // digits.
  ASSERT_TRUE(CKQEncrypt::Scramble(u"旧pw", scrambled, 1024));
  const std::string p = platform::Utf16ToUtf8(scrambled);
  auto parsed = ParseHallCommandLine(" {\"a\":true,\"m\":false,\"n\":\"lisi\",\"p\":\"" + p + "\"}\n");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(TakeHandOverPassword(*parsed), u"旧pw");
  // This k has the right length but names no hand-over file. The result is empty even though p
  // holds a valid scrambled password, so k takes precedence over p.
  parsed = ParseHallCommandLine(" {\"k\":\"" + std::string(platform::kHandOverKeyLength, 'a') +
                                "\",\"n\":\"lisi\",\"p\":\"" + p + "\"}\n");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(TakeHandOverPassword(*parsed), u"");
  // Text that is not in scrambled form unscrambles to an empty password instead of failing.
  EXPECT_EQ(UnscrambleHandOverPassword("garbage"), u"");
}

TEST(HallCommandLineTest, ReadingIsForgiving) {
  // Any line that parses carries neither k nor p, so remember and automatic must read false and no
  // password may come out. "[1,2]" is valid JSON but not an object, so it is rejected.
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
      EXPECT_EQ(TakeHandOverPassword(*parsed), u"");
    }
  }
}

TEST(HallCommandLineTest, TooLongIsRefusedAndLeavesNoHandOver) {
  // A password longer than a hand-over holds is refused; one over 33 characters is cut.
  EXPECT_EQ(BuildHallCommandLine(u"a", std::u16string(platform::kHandOverSecretCapacity + 1, u'x'), false,
                                 false, ""),
            "");
  // Sixty characters fit in the hand-over file, but taking them cuts the password to
  // kHandOverPasswordLength.
  auto parsed = ParseHallCommandLine(BuildHallCommandLine(u"a", std::u16string(60, u'x'), false, false, ""));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(TakeHandOverPassword(*parsed), std::u16string(kHandOverPasswordLength, u'x'));
  // Accounts are cut to 63 bytes without splitting a character.
  parsed = ParseHallCommandLine(BuildHallCommandLine(std::u16string(40, u'棋'), u"p", false, false, ""));
  ASSERT_TRUE(parsed && parsed->account);
  EXPECT_EQ(*parsed->account, platform::Utf16ToUtf8(std::u16string(21, u'棋')));
  EXPECT_EQ(TakeHandOverPassword(*parsed), u"p");
  // An update folder too long for the command line: no line, and no hand-over left.
  const auto before = std::distance(std::filesystem::directory_iterator(platform::RuntimeDirectory()),
                                    std::filesystem::directory_iterator());
  // A 500-byte update folder makes the line too long, so the build gives an empty line.
  EXPECT_EQ(BuildHallCommandLine(u"a", u"p", false, false, std::string(500, 'f')), "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(platform::RuntimeDirectory()),
                          std::filesystem::directory_iterator()),
            before);
}
