/*
 * Turns skin attribute text into values: trimmed comma-separated integers become rectangles and
 * sizes, prefixed hex becomes a colour, and fixed spellings become booleans. Runs like
 * `name="value"` become ordered pairs. Each parser trims whitespace first. Malformed text gives
 * nullopt, the fallback or a shortened list, except that a rectangle or size given fewer numbers
 * keeps zeros in the rest.
 */
#include "toolkit/Attributes.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace zenvo::toolkit {
namespace {

// Narrows the view instead of copying. Each character is cast to unsigned char because
// std::isspace is undefined for negative values other than EOF.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Up to `count` comma-separated integers; false on anything else.
bool ParseInts(std::string_view text, int* out, int count) {
  text = Trim(text);
  if (text.empty()) return false;
  int index = 0;
  while (!text.empty()) {
    // A part beyond `count` fails the whole text, so "1,2,3" is not a Size.
    if (index == count) return false;
    std::size_t comma = text.find(',');
    std::string_view part = Trim(text.substr(0, comma));
    int value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Each part must be a whole number on its own. "1,,2" fails on the empty part, and "1x" fails
    // because from_chars stops before the x.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size()) return false;
    out[index++] = value;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return true;
}

}  // namespace

std::optional<Rect> ParseRect(std::string_view text) {
  int v[4] = {0, 0, 0, 0};
  if (!ParseInts(text, v, 4)) return std::nullopt;
  return Rect{v[0], v[1], v[2], v[3]};
}

std::optional<Size> ParseSize(std::string_view text) {
  int v[2] = {0, 0};
  if (!ParseInts(text, v, 2)) return std::nullopt;
  return Size{v[0], v[1]};
}

std::optional<Color> ParseColor(std::string_view text) {
  text = Trim(text);
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  } else if (!text.empty() && text[0] == '#') {
    text.remove_prefix(1);
  } else {
    return std::nullopt;
  }
  // Exactly six or eight hex digits must follow the prefix, so "#FFF" is rejected.
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Six digits carry no alpha, so the top byte is set to opaque: "#336699" yields 0xFF336699.
  if (text.size() == 6) value |= 0xFF000000u;
  return value;
}

bool ParseBool(std::string_view text, bool fallback) {
  text = Trim(text);
  if (text == "true" || text == "1" || text == "TRUE" || text == "True") return true;
  if (text == "false" || text == "0" || text == "FALSE" || text == "False") return false;
  return fallback;
}

std::optional<long long> ParseNumber(std::string_view text) {
  text = Trim(text);
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::pair<std::string, std::string>> ParseAttributeList(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  auto skipSpace = [&] {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  // Pairs already read are kept when a later one is malformed. For `a="1" b=2` only a is returned,
  // because the unquoted value ends the loop.
  while (out.size() < kMaxAttributes) {
    skipSpace();
    std::size_t nameStart = i;
    while (i < text.size() && text[i] != '=' && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::string_view name = text.substr(nameStart, i - nameStart);
    skipSpace();
    if (name.empty() || i >= text.size() || text[i] != '=') break;
    ++i;
    skipSpace();
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) break;
    const char quote = text[i++];
    // The value runs to the next matching quote with no escapes, so `t='say "hi"'` keeps the
    // double quotes inside the value.
    std::size_t close = text.find(quote, i);
    if (close == std::string_view::npos) break;
    out.emplace_back(std::string(name), std::string(text.substr(i, close - i)));
    i = close + 1;
  }
  return out;
}

}  // namespace zenvo::toolkit
