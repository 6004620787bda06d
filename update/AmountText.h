// Amount texts of the account windows: a 64-bit amount grouped by four digits, or written out
// in Chinese capital numerals as on a cheque.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zenvo {

// The decimal text of `value` with a "," after every character that is followed by a positive
// multiple of four characters, the sign counting as a character: 1234567 → "123,4567",
// −1234 → "-,1234".
std::u16string GroupDigits(std::int64_t value);

// The largest amount CapitalAmount writes out.
inline constexpr std::int64_t kCapitalAmountMax = 9'999'999'999'999;

// Appends `value` in Chinese capital numerals to `text` (10005 → "壹万零伍", 100000 → "壹拾万",
// 0 → nothing). `capacity` counts characters with a terminating zero, as a caller's buffer
// does. False, leaving `text` as it was, for a value outside 0 … kCapitalAmountMax or when the
// result does not fit.
bool CapitalAmount(std::int64_t value, std::u16string& text, std::size_t capacity);

}  // namespace zenvo
