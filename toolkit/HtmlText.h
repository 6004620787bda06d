// The HTML-like text of skins and window texts: links, bold, underline, italic, colours, font
// ids, inline pictures, line breaks and spacing, with curly braces working like angle brackets
// ("{a}清除{/a}", "<c #FF0000>红</c>", "<i vip.png 9 3>"). This header parses it; laying it out
// and painting it is toolkit/detail/TextPainter.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zenvo::toolkit {

// What a stretch of text looks like; every field not set keeps the control's own look.
struct HtmlStyle {
  bool bold = false;
  bool underline = false;
  bool italic = false;
  bool hasColor = false;
  std::uint32_t color = 0;  // 0xAARRGGBB, only when hasColor
  int fontId = -1;          // skin font id, -1 = the control's font
  int link = -1;            // index into HtmlDocument::links, -1 = no link

  bool operator==(const HtmlStyle&) const = default;
};

enum class HtmlRunKind {
  kText,       // text (UTF-8)
  kPicture,    // part `part` of the picture `file` cut into `parts` equal pieces side by side
  kLineBreak,  // <n> or a line feed in the text
  kSpace,      // <x N>: `space` pixels of room
};

struct HtmlRun {
  HtmlRunKind kind = HtmlRunKind::kText;
  HtmlStyle style;
  std::string text;
  std::string file;
  int parts = 1;
  int part = 0;
  int space = 0;
};

struct HtmlLink {
  std::string target;  // the text after "a" in the opening tag ("<a http://x>"), may be empty
  std::string text;    // the plain text shown for the link
  // What the link stands for: the target when there is one, else the shown text.
  const std::string& Content() const { return target.empty() ? text : target; }
};

struct HtmlDocument {
  std::vector<HtmlRun> runs;
  std::vector<HtmlLink> links;
};

// Limits that keep outside texts bounded: longer input is cut, deeper nesting is flattened.
inline constexpr std::size_t kHtmlMaxSource = 256 * 1024;
inline constexpr int kHtmlMaxDepth = 64;
inline constexpr int kHtmlMaxSpace = 4096;
inline constexpr int kHtmlMaxParts = 1024;

// Parses `source` (UTF-8). Never fails: a '<' or '{' that does not open a known tag is text,
// closing tags without an opening one are dropped, open tags end with the text.
HtmlDocument ParseHtmlText(std::string_view source);

// The text a reader sees: tags removed, <n> as a line feed, pictures and spacing dropped.
std::string HtmlToPlainText(std::string_view source);
std::string HtmlToPlainText(const HtmlDocument& document);

// Parses a colour text "#RRGGBB", "#AARRGGBB" (the '#' may be left out, "0x" is accepted) into
// 0xAARRGGBB; six digits are opaque. False when the text is not a colour.
bool ParseHtmlColor(std::string_view text, std::uint32_t& argb);

}  // namespace zenvo::toolkit
