// Fixed-width UTF-16 texts of records and settings: a text always ends inside its width.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace zenvo {

// Copies `text` (up to its first zero unit, at most N − 1 characters) into `field` and fills
// the rest with zeros.
template <std::size_t N>
void SetFixedText(char16_t (&field)[N], std::u16string_view text) {
  static_assert(N > 0);
  const std::size_t end = std::min(text.find(u'\0'), text.size());
  const std::size_t count = std::min(end, N - 1);
  std::copy_n(text.data(), count, field);
  std::fill(field + count, field + N, u'\0');
}

// The text of `field`: up to its first zero, and never more than N − 1 characters, so that a
// field filled to the brim by a peer still reads as a terminated text.
template <std::size_t N>
std::u16string_view FixedText(const char16_t (&field)[N]) {
  static_assert(N > 0);
  std::size_t length = 0;
  while (length < N - 1 && field[length] != u'\0') ++length;
  return std::u16string_view(field, length);
}

}  // namespace zenvo
