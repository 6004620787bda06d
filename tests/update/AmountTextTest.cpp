/*
 * Table-driven checks of three text helpers: GroupDigits splits a 64-bit amount into runs of four
 * digits from the right, CapitalAmount appends a non-negative amount as capital numerals to
 * existing text under a length cap, and IsEmailAddress judges an address by the positions of its
 * "@" and "." characters. Each table pairs an input with the expected text or verdict, and a
 * failure prints the input.
 */
#include <gtest/gtest.h>

#include "platform/TextCodec.h"
#include "update/AmountText.h"
#include "update/EmailAddress.h"

using zenvo::CapitalAmount;
using zenvo::GroupDigits;
using zenvo::IsEmailAddress;
using zenvo::platform::Utf16ToUtf8;

TEST(AmountTextTest, GroupDigitsByFourFromTheRight) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {1234, "1234"},
      {12345, "1,2345"},
      {1234567, "123,4567"},
      {100000000, "1,0000,0000"},
      {-1234, "-,1234"},  // the sign counts as a character
      {-123, "-123"},
      {INT64_MIN, "-922,3372,0368,5477,5808"},
  };
  // GroupDigits returns UTF-16, so its result is converted to UTF-8 before it is compared with the
  // narrow literals.
  for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(GroupDigits(c.value)), c.text) << c.value;
}

TEST(AmountTextTest, CapitalAmountWritesChineseNumerals) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {0, ""},
      {5, "伍"},
      {10, "壹拾"},
      {10005, "壹万零伍"},
      {100000, "壹拾万"},
      {100010, "壹拾万零壹拾"},
      {1001, "壹仟零壹"},
      {100000000, "壹亿"},
      {100005000, "壹亿伍仟"},  // the zeros before 万 write nothing
      {120000034, "壹亿贰仟万零叁拾肆"},
      {zenvo::kCapitalAmountMax, "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖"},
  };
  for (const auto& c : cases) {
    // Each case starts from a two-character prefix, so a passing case shows that CapitalAmount
    // appends to the text instead of replacing it.
    std::u16string text = u"金额";
    // A cap of 64 is wide enough for every case in the table, including the longest one at
    // kCapitalAmountMax.
    ASSERT_TRUE(CapitalAmount(c.value, text, 64)) << c.value;
    EXPECT_EQ(Utf16ToUtf8(text), std::string("金额") + c.text) << c.value;
  }
}

TEST(AmountTextTest, CapitalAmountRefusesWhatItCannotWrite) {
  std::u16string text = u"x";
  // A negative value and a value one past kCapitalAmountMax are both refused.
  EXPECT_FALSE(CapitalAmount(-1, text, 64));
  EXPECT_FALSE(CapitalAmount(zenvo::kCapitalAmountMax + 1, text, 64));
  EXPECT_FALSE(CapitalAmount(10005, text, 5));  // "x" + four numerals + zero need 6
  // None of the three refused calls changes the text, including the call refused for its cap.
  EXPECT_EQ(text, u"x");
  // One more unit of cap lets the same value through, and it is then appended after the "x".
  EXPECT_TRUE(CapitalAmount(10005, text, 6));
  EXPECT_EQ(Utf16ToUtf8(text), "x壹万零伍");
}

// The cases move "@" and "." to the start, the end and places near the end, double them, and add
// dots until the count limit is passed.
TEST(AmountTextTest, EmailAddressCheck) {
  const struct {
    const char16_t* text;
    bool valid;
  } cases[] = {
      {u"player@zenvo.cn", true},
      {u"ab.c@mail.example.com", true},
      {u"ab@c.d.e.fg", true},     // three dots
      {u"ab@c.d.e.f.gh", false},  // a fourth dot
      {u"", false},
      {u"player", false},        // no "@" and no "."
      {u"player@zenvo", false},  // no "."
      {u"zenvo.cn", false},      // no "@"
      {u"@zenvo.cn", false},     // "@" first
      {u"a@b@zenvo.cn", false},  // a second "@"
      {u"ab@c.de", true},
      {u"abc@.de", false},           // "@" four from the end
      {u"a.b@zenvo.cn", false},      // "." second
      {u"ab..c@zenvo.cn", false},    // doubled "."
      {u"player@zenvo.c", false},    // "." second to last
      {u"player@zenvo.", false},     // "." last
      {u"play er@zenvo.cn", false},  // a space
      {u"玩家@zenvo.cn", true},      // GBK bytes count
  };
  // The converted input is streamed into the failure message, so a failing case names its address.
  for (const auto& c : cases) EXPECT_EQ(IsEmailAddress(c.text), c.valid) << Utf16ToUtf8(c.text);
}
