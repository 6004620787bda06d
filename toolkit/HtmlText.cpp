/*
 * Turns the HTML-like skin text into a flat list of runs in a single pass. Parse splits the source
 * into plain stretches, line feeds and bracketed candidates; Tag accepts one-letter tags and
 * otherwise lets the opener fall back to text. Each formatting attribute has its own BoundedStack
 * over the shared m_style, and every run copies m_style at the moment it is added. Adjacent text
 * runs with equal styles merge. While a link is open, its shown text is gathered in links
 * alongside the runs.
 */
#include "toolkit/HtmlText.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace zenvo::toolkit {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The whole trimmed text must be one decimal integer: " 12 " gives 12, while "12px" and "" give
// nothing.
std::optional<int> ParseInt(std::string_view s) {
  s = Trim(s);
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Runs of blanks separate the words: "a  b " gives {"a", "b"}.
std::vector<std::string_view> SplitBlanks(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// A stack of saved values that stays matched even when nesting goes past the limit: pushes
// beyond it are counted and their pops only uncount.
template <typename T>
class BoundedStack {
 public:
  // At 64 saved values, a 65th push only counts. Its pop leaves current at the 65th value, and the
  // pop matching the 64th push then restores the value saved before it.
  void Push(T& current, T value) {
    if (static_cast<int>(m_saved.size()) >= kHtmlMaxDepth) {
      ++m_overflow;
    } else {
      m_saved.push_back(current);
    }
    current = value;
  }
  void Pop(T& current) {
    if (m_overflow > 0) {
      --m_overflow;
    } else if (!m_saved.empty()) {
      current = m_saved.back();
      m_saved.pop_back();
    }
  }

 private:
  std::vector<T> m_saved;
  int m_overflow = 0;
};

class Parser {
 public:
  HtmlDocument Parse(std::string_view source) {
    if (source.size() > kHtmlMaxSource) source = source.substr(0, kHtmlMaxSource);
    std::size_t i = 0;
    while (i < source.size()) {
      const char c = source[i];
      if (c == '<' || c == '{') {
        const char closer = c == '<' ? '>' : '}';
        // The tag ends at the first matching closer; '<' pairs only with '>' and '{' only with
        // '}'.
        const std::size_t end = source.find(closer, i + 1);
        if (end != std::string_view::npos && Tag(source.substr(i + 1, end - i - 1))) {
          i = end + 1;
          continue;
        }
        // Only the opener becomes text and scanning resumes after it, so "<<b>" gives "<" followed
        // by a bold tag.
        AppendText(std::string_view(&source[i], 1));
        ++i;
        continue;
      }
      if (c == '\n') {
        AddRun(HtmlRun{.kind = HtmlRunKind::kLineBreak});
        ++i;
        continue;
      }
      if (c == '\r') {  // "\r\n" is one line feed; a lone CR is dropped
        ++i;
        continue;
      }
      // Collects a plain stretch up to the next character that needs handling.
      std::size_t next = i;
      while (next < source.size() && source[next] != '<' && source[next] != '{' && source[next] != '\n' &&
             source[next] != '\r')
        ++next;
      AppendText(source.substr(i, next - i));
      i = next;
    }
    // m_doc is moved out, so each Parser serves one parse; ParseHtmlText makes a new one each
    // time.
    return std::move(m_doc);
  }

 private:
  // Handles the inside of one tag; false when it is not a tag of this text (then it is text).
  bool Tag(std::string_view inner) {
    // "a < b" stays text because a blank follows the opener.
    if (inner.empty() || IsBlank(inner.front())) return false;
    const bool closing = inner.front() == '/';
    if (closing) inner.remove_prefix(1);
    std::size_t nameEnd = 0;
    while (nameEnd < inner.size() && !IsBlank(inner[nameEnd])) ++nameEnd;
    // "<br>" stays text because its name has two letters.
    if (nameEnd != 1) return false;  // every tag of this text has a one-letter name
    const char name = Lower(inner[0]);
    const std::string_view args = Trim(inner.substr(nameEnd));
    if (closing) return CloseTag(name, args);
    switch (name) {
      case 'a': {
        if (m_style.link >= 0) {  // a link inside a link: the inner tag only ends the outer one
          m_linkStack.Pop(m_style.link);
        }
        // The target is the whole trimmed argument, inner spaces included.
        m_doc.links.push_back(HtmlLink{.target = std::string(args), .text = {}});
        m_linkStack.Push(m_style.link, static_cast<int>(m_doc.links.size()) - 1);
        return true;
      }
      case 'b':
        // "<b x>" is not a tag and stays text.
        if (!args.empty()) return false;
        m_boldStack.Push(m_style.bold, true);
        return true;
      case 'u':
        if (!args.empty()) return false;
        m_underlineStack.Push(m_style.underline, true);
        return true;
      case 'i':
        if (args.empty()) {
          m_italicStack.Push(m_style.italic, true);
          return true;
        }
        return Picture(args);
      case 'c': {
        // A colour that cannot be read (or alpha 00, "the default colour") keeps the default
        // colour, and </c> still matches it.
        std::uint32_t argb = 0;
        // "#FF0000" reads as 0xFFFF0000 and is valid; "#00FF0000" has alpha 0, so (false, 0) is
        // pushed.
        const bool valid = ParseHtmlColor(args, argb) && (argb >> 24) != 0;
        auto color = std::pair<bool, std::uint32_t>(valid, valid ? argb : 0);
        auto current = std::pair<bool, std::uint32_t>(m_style.hasColor, m_style.color);
        m_colorStack.Push(current, color);
        m_style.hasColor = current.first;
        m_style.color = current.second;
        return true;
      }
      case 'f': {
        const auto id = ParseInt(args);
        // "<f 3>" selects font 3; "<f>", "<f -2>" and "<f x>" push -1 and are still closed by
        // </f>.
        m_fontStack.Push(m_style.fontId, id && *id >= 0 ? *id : -1);
        return true;
      }
      case 'n':
        if (!args.empty()) return false;
        // Unlike a line feed in the source, whose run keeps the default style, this break carries
        // the current style.
        AddRun(HtmlRun{.kind = HtmlRunKind::kLineBreak, .style = m_style});
        return true;
      case 'x': {
        const auto n = ParseInt(args);
        if (!n) return false;
        // "<x 0>" and negative counts are consumed but add nothing; "<x 9999>" gives 4096.
        if (*n > 0) {
          AddRun(
              HtmlRun{.kind = HtmlRunKind::kSpace, .style = m_style, .space = std::min(*n, kHtmlMaxSpace)});
        }
        return true;
      }
      default:
        return false;
    }
  }

  bool CloseTag(char name, std::string_view args) {
    // "</b x>" is not a tag and stays text.
    if (!args.empty()) return false;
    switch (name) {
      case 'a':
        m_linkStack.Pop(m_style.link);
        return true;
      case 'b':
        m_boldStack.Pop(m_style.bold);
        return true;
      case 'u':
        m_underlineStack.Pop(m_style.underline);
        return true;
      case 'i':
        m_italicStack.Pop(m_style.italic);
        return true;
      case 'c': {
        auto current = std::pair<bool, std::uint32_t>(m_style.hasColor, m_style.color);
        m_colorStack.Pop(current);
        m_style.hasColor = current.first;
        m_style.color = current.second;
        return true;
      }
      case 'f':
        m_fontStack.Pop(m_style.fontId);
        return true;
      default:
        return false;
    }
  }

  // "<i FILE N I>": the picture cut into N parts, part I (0-based). A missing or bad count is
  // one part; a part outside the picture is clamped into it.
  bool Picture(std::string_view args) {
    const auto words = SplitBlanks(args);
    // "<i vip.png 9 3>" gives 9 parts, part 3; "<i vip.png 0 5>" gives 1 part, part 0; "<i a b c
    // d>" is text.
    if (words.empty() || words.size() > 3) return false;
    int parts = 1;
    int part = 0;
    if (words.size() >= 2) {
      const auto n = ParseInt(words[1]);
      if (!n) return false;
      parts = std::clamp(*n, 1, kHtmlMaxParts);
    }
    if (words.size() == 3) {
      const auto n = ParseInt(words[2]);
      if (!n) return false;
      part = std::clamp(*n, 0, parts - 1);
    }
    AddRun(HtmlRun{.kind = HtmlRunKind::kPicture,
                   .style = m_style,
                   .file = std::string(words[0]),
                   .parts = parts,
                   .part = part});
    return true;
  }

  void AppendText(std::string_view text) {
    if (text.empty()) return;
    // Link text gathers the raw pieces as they arrive, including any single opener characters that
    // fell back to text.
    if (m_style.link >= 0) m_doc.links[m_style.link].text.append(text);
    if (!m_doc.runs.empty()) {
      HtmlRun& last = m_doc.runs.back();
      // Text arrives in pieces, such as single characters from failed tags, so equal-styled
      // neighbours join into one run.
      if (last.kind == HtmlRunKind::kText && last.style == m_style) {
        last.text.append(text);
        return;
      }
    }
    m_doc.runs.push_back(HtmlRun{.kind = HtmlRunKind::kText, .style = m_style, .text = std::string(text)});
  }

  void AddRun(HtmlRun run) {
    // Only line breaks add to a link's text; pictures and spaces do not.
    if (run.kind == HtmlRunKind::kLineBreak && m_style.link >= 0) m_doc.links[m_style.link].text += '\n';
    m_doc.runs.push_back(std::move(run));
  }

  HtmlDocument m_doc;
  HtmlStyle m_style;
  BoundedStack<int> m_linkStack;
  BoundedStack<bool> m_boldStack;
  BoundedStack<bool> m_underlineStack;
  BoundedStack<bool> m_italicStack;
  BoundedStack<std::pair<bool, std::uint32_t>> m_colorStack;
  BoundedStack<int> m_fontStack;
};

}  // namespace

HtmlDocument ParseHtmlText(std::string_view source) {
  return Parser().Parse(source);
}

std::string HtmlToPlainText(const HtmlDocument& document) {
  std::string plain;
  for (const HtmlRun& run : document.runs) {
    // Picture and space runs add nothing.
    if (run.kind == HtmlRunKind::kText) plain += run.text;
    if (run.kind == HtmlRunKind::kLineBreak) plain += '\n';
  }
  return plain;
}

std::string HtmlToPlainText(std::string_view source) {
  return HtmlToPlainText(ParseHtmlText(source));
}

bool ParseHtmlColor(std::string_view text, std::uint32_t& argb) {
  text = Trim(text);
  if (!text.empty() && text.front() == '#') {
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && Lower(text[1]) == 'x') {
    text.remove_prefix(2);
  }
  if (text.size() != 6 && text.size() != 8) return false;
  std::uint32_t value = 0;
  // Base-16 parsing must consume every digit: "#80FF0000" gives 0x80FF0000, while five or seven
  // digits were already refused above.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  // Six digits get alpha FF.
  argb = text.size() == 6 ? (0xFF000000u | value) : value;
  return true;
}

}  // namespace zenvo::toolkit
