/*
 * Formats amounts as UTF-16 text. GroupDigits puts a comma into the decimal text every four
 * characters from the right. CapitalAmount spells a non-negative amount digit by digit with 拾/佰/仟
 * units and the 万/亿 section units, and appends the result to the caller's string only when it fits
 * the stated capacity.
 */
#include "update/AmountText.h"

#include <array>

namespace zenvo {

std::u16string GroupDigits(std::int64_t value) {
  const std::string digits = std::to_string(value);
  std::u16string text;
  text.reserve(digits.size() + digits.size() / 4);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    text.push_back(static_cast<char16_t>(digits[i]));
    const std::size_t following = digits.size() - 1 - i;
    if (following > 0 && following % 4 == 0) text.push_back(u',');
  }
  return text;
}

bool CapitalAmount(std::int64_t value, std::u16string& text, std::size_t capacity) {
  if (value < 0 || value > kCapitalAmountMax) return false;
  static constexpr std::array<char16_t, 10> kNumerals = {u'零', u'壹', u'贰', u'叁', u'肆',
                                                         u'伍', u'陆', u'柒', u'捌', u'玖'};
  // Unit by position from the right; position 1 has none.
  static constexpr std::array<char16_t, 14> kUnits = {0,     0,     u'拾', u'佰', u'仟', u'万', u'拾',
                                                      u'佰', u'仟', u'亿', u'拾', u'佰', u'仟', u'万'};
  // The range check keeps the text at 13 digits or fewer, so position never passes 13, the last
  // index of kUnits.
  const std::string digits = std::to_string(value);
  std::u16string out;
  bool pendingZero = false;
  bool nonZeroInSection = false;  // a non-zero digit since the last 万/亿 position
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const int digit = digits[i] - '0';
    const std::size_t position = digits.size() - i;
    const bool sectionEnd = position == 5 || position == 9;
    if (digit != 0) {
      // A run of zeros inside a section becomes a single 零, written only when a non-zero digit
      // follows. For example, 100010000 gives 壹亿, then 零壹万, and the trailing zeros vanish.
      if (pendingZero) out.push_back(kNumerals[0]);
      pendingZero = false;
      out.push_back(kNumerals[static_cast<std::size_t>(digit)]);
      if (position != 1) out.push_back(kUnits[position]);
      nonZeroInSection = true;
    } else if (sectionEnd) {
      // The section unit stands for the zeros before it: no "零" in front of it.
      if (nonZeroInSection) out.push_back(kUnits[position]);
      pendingZero = false;
    } else {
      pendingZero = true;
    }
    if (sectionEnd) nonZeroInSection = false;
  }
  // The +1 is the terminator that capacity includes; out is built apart from text so that a
  // refusal changes nothing.
  if (text.size() + out.size() + 1 > capacity) return false;
  text += out;
  return true;
}

}  // namespace zenvo
