// Fixed-width UTF-16 texts of records and settings: a text always ends inside its width.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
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

// Texts of packed wire records may sit at odd offsets, where no char16_t reference may be
// formed: these write and read such a field through its bytes. `Bytes` is the field's size
// (`SetPackedText<sizeof record.field>(record.field, text)`).
template <std::size_t Bytes>
void SetPackedText(void* field, std::u16string_view text) {
  static_assert(Bytes >= sizeof(char16_t) && Bytes % sizeof(char16_t) == 0);
  char16_t units[Bytes / sizeof(char16_t)];
  SetFixedText(units, text);
  std::memcpy(field, units, Bytes);
}

template <std::size_t Bytes>
std::u16string PackedText(const void* field) {
  static_assert(Bytes >= sizeof(char16_t) && Bytes % sizeof(char16_t) == 0);
  char16_t units[Bytes / sizeof(char16_t)];
  std::memcpy(units, field, Bytes);
  return std::u16string(FixedText(units));
}

}  // namespace zenvo
