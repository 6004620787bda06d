/*
 * Converts text between UTF-8 and UTF-16 by hand, and between UTF-16LE and a process-wide code
 * page through iconv. The hand-written decoders replace each bad unit with U+FFFD and advance by
 * one unit, so decoding picks up again at the next byte or code unit. The code page name is a
 * mutex-guarded global that each ANSI conversion reads afresh, so SetAnsiCodePage affects only
 * later calls. Both ANSI directions go through RunIconv, which substitutes for unconvertible input
 * instead of stopping.
 */
#include "platform/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace zenvo::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::mutex g_codePageMutex;
std::string g_codePage = "CP936";

// For code points above the BMP, subtract 0x10000 and split the remaining 20 bits. Example:
// U+1F600 gives 0xF600, so 0xD800+0x3D = D83D and 0xDC00+0x200 = DE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Emits 1 to 4 bytes depending on range. Example: U+00E9 becomes C3 A9, from 0xC0|0x03 and
// 0x80|0x29.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Runs iconv over the whole input; on a character it cannot convert it writes
// `substitute` and skips `skipUnit` bytes of input.
std::string RunIconv(const char* to, const char* from, std::string_view in, std::string_view substitute,
                     size_t skipUnit) {
  std::string out;
  iconv_t cd = iconv_open(to, from);
  // If the converter cannot be opened, the result is an empty string, the same as for empty input.
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  out.reserve(in.size() * 2 + 8);
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof(buffer);
    // Each round converts as much as fits in the 1 KiB buffer. Whatever was produced is appended
    // before the error is examined, so no output is lost.
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, outPtr - buffer);
    if (r == static_cast<size_t>(-1)) {
      // E2BIG only means the buffer filled up, so the loop runs again with a fresh buffer.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: substitute and move past one input unit.
      out.append(substitute);
      // The skip is clamped to what remains, so an incomplete sequence at the very end (EINVAL) is
      // still consumed and the loop ends.
      size_t skip = std::min(skipUnit, inLeft);
      inPtr += skip;
      inLeft -= skip;
      // Resetting after a skip makes a stateful encoding restart from its initial state.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* outPtr = buffer;
  size_t outLeft = sizeof(buffer);
  // With a null input, iconv writes any closing shift sequence the target encoding needs.
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, outPtr - buffer);
  iconv_close(cd);
  return out;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  while (i < n) {
    unsigned char c = s[i];
    char32_t cp;
    size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    } else {
      AppendUtf16(out, kReplacement);
      ++i;
      continue;
    }
    // A lead byte whose sequence would run past the end becomes one U+FFFD. The following bytes
    // are then decoded on their own.
    if (i + len > n) {
      AppendUtf16(out, kReplacement);
      ++i;
      continue;
    }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Indexed by sequence length, these reject overlong forms. Example: C0 80 decodes to 0, which
    // is below 0x80, so it gives U+FFFD. The lone 80 that follows is not a lead byte, so it gives
    // a second U+FFFD.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      AppendUtf16(out, kReplacement);
      ++i;
      continue;
    }
    AppendUtf16(out, cp);
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // One UTF-16 unit needs at most 3 UTF-8 bytes, since a 4-byte character takes two units.
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, and i skips the low
        // half.
        u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else {
        u = kReplacement;
      }
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      u = kReplacement;
    }
    AppendUtf8(out, u);
  }
  return out;
}

std::string AnsiCodePage() {
  std::lock_guard lock(g_codePageMutex);
  return g_codePage;
}

void SetAnsiCodePage(const std::string& iconvName) {
  std::lock_guard lock(g_codePageMutex);
  g_codePage = iconvName;
}

std::string Utf16ToAnsi(std::u16string_view text) {
  if (text.empty()) return {};
  std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
  // UTF-16LE input; an unconvertible unit is skipped two bytes at a time.
  return RunIconv(AnsiCodePage().c_str(), "UTF-16LE", bytes, "?", 2);
}

std::u16string AnsiToUtf16(std::string_view bytes) {
  if (bytes.empty()) return {};
  // This is U+FFFD as little-endian bytes, so a substitution slots into the UTF-16LE output
  // stream. Each bad ANSI byte is skipped one at a time.
  static const std::string kReplacementLE("\xFD\xFF", 2);
  std::string raw = RunIconv("UTF-16LE", AnsiCodePage().c_str(), bytes, kReplacementLE, 1);
  // Bytes are paired low-then-high. A trailing odd byte is dropped by the halving.
  std::u16string out(raw.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                   (static_cast<unsigned char>(raw[2 * i + 1]) << 8));
  }
  return out;
}

}  // namespace zenvo::platform
