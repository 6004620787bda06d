// The client's rules for account names, nicknames and passwords, and their messages.
#include <gtest/gtest.h>

#include <string>

#include "services/AccountRules.h"

using namespace zenvo;

namespace {

enum class Rule { kAccount, kNickname, kPassword };

struct RuleCase {
  const char* name;
  Rule rule;
  std::u16string text;
  bool kept;
  std::u16string message;
};

// Dispatches to one of the three rule checks. The default capacity of 127 characters leaves every
// message in the table whole.
bool Check(Rule rule, std::u16string_view text, std::u16string& message, std::size_t capacity = 127) {
  switch (rule) {
    case Rule::kAccount: return CheckAccountRule(text, message, capacity);
    case Rule::kNickname: return CheckNicknameRule(text, message, capacity);
    case Rule::kPassword: return CheckPasswordRule(text, message, capacity);
  }
  return false;
}

class AccountRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(AccountRulesTest, KeepsOrRefusesWithItsMessage) {
  const RuleCase& c = GetParam();
  // Starts non-empty, so a kept text proves the rule clears the message to empty.
  std::u16string message = u"old";
  EXPECT_EQ(Check(c.rule, c.text, message), c.kept);
  EXPECT_EQ(message, c.message);
}

// Account names refuse any character beyond ASCII, é included, with the Chinese-character message.
// Nicknames are weighed, so three Chinese characters weigh 6 and pass while nine weigh 18 and
// fail. A password of three Chinese characters counts 3 and is too short. Each case name becomes
// the test's name suffix, so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, AccountRulesTest,
    ::testing::Values(
        RuleCase{"AccountFiveLetters", Rule::kAccount, u"abcde", false, u"帐号不能小于 6 位"},
        RuleCase{"AccountSixLetters", Rule::kAccount, u"abcdef", true, u""},
        RuleCase{"AccountEmpty", Rule::kAccount, u"", false, u"帐号不能小于 6 位"},
        RuleCase{"AccountChinese", Rule::kAccount, u"abc张三def", false, u"帐号不能含有汉字"},
        RuleCase{"AccountLatinAccent", Rule::kAccount, u"abcdéf", false, u"帐号不能含有汉字"},
        RuleCase{"NicknameThreeChinese", Rule::kNickname, u"张三丰", true, u""},
        RuleCase{"NicknameTwoChinese", Rule::kNickname, u"张三", false, u"昵称不能小于 6 位"},
        RuleCase{"NicknameEightChinese", Rule::kNickname, u"一二三四五六七八", true, u""},
        RuleCase{"NicknameNineChinese", Rule::kNickname, u"一二三四五六七八九", false, u"昵称不能大于 16 位"},
        RuleCase{"NicknameMixedSeventeen", Rule::kNickname, u"abcdefghijklmno张", false, u"昵称不能大于 16 位"},
        RuleCase{"NicknameSixteenLetters", Rule::kNickname, u"abcdefghijklmnop", true, u""},
        RuleCase{"PasswordFive", Rule::kPassword, u"12345", false, u"密码不能小于 6 位"},
        RuleCase{"PasswordSix", Rule::kPassword, u"123456", true, u""},
        RuleCase{"PasswordThreeChineseCountsCharacters", Rule::kPassword, u"密码密", false, u"密码不能小于 6 位"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AccountRules, WeightedLengthCountsWideCharactersTwice) {
  EXPECT_EQ(WeightedLength(u""), 0u);
  EXPECT_EQ(WeightedLength(u"abc"), 3u);
  EXPECT_EQ(WeightedLength(u"张三丰"), 6u);
  // Characters above U+007F weigh 2: "a" and U+007F count 1 each and U+0080 counts 2, so the total
  // is 4.
  EXPECT_EQ(WeightedLength(u"a\u007f\u0080"), 4u);
}

TEST(AccountRules, MessageIsCutToTheCapacity) {
  std::u16string message;
  // The refusal message is cut to its first four characters.
  EXPECT_FALSE(CheckAccountRule(u"abc", message, 4));
  EXPECT_EQ(message, u"帐号不能");
}

}  // namespace
