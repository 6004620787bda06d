// Attribute texts of skins: rectangles, sizes, colours, booleans and attribute lists of the
// form `name="value" name2="value2"` that windows apply to controls at run time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zenvo::toolkit {

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool operator==(const Rect&) const = default;
};

struct Size {
  int cx = 0;
  int cy = 0;
  bool operator==(const Size&) const = default;
};

// A colour as 0xAARRGGBB.
using Color = std::uint32_t;

// "l,t,r,b" (missing parts are 0); nullopt for text that is not a list of numbers.
std::optional<Rect> ParseRect(std::string_view text);
// "w,h".
std::optional<Size> ParseSize(std::string_view text);
// "#AARRGGBB", "#RRGGBB" (opaque) or "0xAARRGGBB".
std::optional<Color> ParseColor(std::string_view text);
// "true"/"1" and "false"/"0".
bool ParseBool(std::string_view text, bool fallback = false);
std::optional<long long> ParseNumber(std::string_view text);

// `name="value" name2='value2'` → pairs in order. Parsing stops at the first malformed pair;
// at most kMaxAttributes pairs are read.
inline constexpr std::size_t kMaxAttributes = 256;
std::vector<std::pair<std::string, std::string>> ParseAttributeList(std::string_view text);

}  // namespace zenvo::toolkit
