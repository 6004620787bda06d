// Text conversions between UTF-8 (paths, command lines, files), UTF-16 (fixed-width wire
// and settings texts) and the protocol's ANSI code page (GBK / CP936 by default), which is
// what goes to a server or into a digest.
#pragma once

#include <string>
#include <string_view>

namespace zenvo::platform {

// UTF-8 → UTF-16. Malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 → UTF-8. Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// UTF-16 → ANSI code page bytes. Characters the code page cannot hold become '?'.
std::string Utf16ToAnsi(std::u16string_view text);
// ANSI code page bytes → UTF-16. Invalid bytes become U+FFFD.
std::u16string AnsiToUtf16(std::string_view bytes);

// The ANSI code page in force ("CP936" unless changed); the name is an iconv name.
std::string AnsiCodePage();
void SetAnsiCodePage(const std::string& iconvName);

}  // namespace zenvo::platform
