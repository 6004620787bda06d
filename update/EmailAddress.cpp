/*
 * Scans the address once after converting it to ANSI bytes, counting the "@" and dots and
 * remembering where the last dot sat.
 */
#include "update/EmailAddress.h"

#include <string>

#include "platform/TextCodec.h"

namespace zenvo {

bool IsEmailAddress(std::u16string_view text) {
  constexpr std::size_t kMaxBytes = 260;
  std::string bytes = platform::Utf16ToAnsi(text);
  if (bytes.size() > kMaxBytes) bytes.resize(kMaxBytes);
  const std::size_t n = bytes.size();
  if (n == 0) return false;
  bool at = false;
  int dots = 0;
  std::size_t lastDot = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c == ' ') return false;
    if (c == '@') {
      if (at || i == 0 || i + 4 == n) return false;
      at = true;
    } else if (c == '.') {
      if (i == 1 || (dots > 0 && i == lastDot + 1) || i + 2 >= n || dots == 3) return false;
      ++dots;
      lastDot = i;
    }
  }
  return at && dots > 0;
}

}  // namespace zenvo
