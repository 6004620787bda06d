/*
 * Reads small INI files into a flat list of section, key and value entries. Load reads at most one
 * byte past the size limit from disk and passes the bytes to Parse. Parse decodes them to UTF-16,
 * splits them into lines, and either accepts every line or keeps nothing. Value then searches the
 * list in file order, matching section and key without regard to ASCII case.
 */
#include "room/detail/IniFile.h"

#include <filesystem>
#include <fstream>

#include "platform/TextCodec.h"

namespace zenvo::detail {
namespace {

// Carriage return counts as blank, so lines ending in CRLF lose it when trimmed.
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r';
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Folds only ASCII letters; any other characters must match exactly.
char16_t FoldCase(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// UTF-8 when the bytes are UTF-8 (a byte-order mark promises it), else the GBK of older files.
std::optional<std::u16string> Decode(std::string_view bytes) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  const bool bom = bytes.starts_with(kBom);
  if (bom) bytes.remove_prefix(kBom.size());
  std::u16string text = platform::Utf8ToUtf16(bytes);
  // Malformed sequences decode to U+FFFD and so do not survive the way back.
  if (platform::Utf16ToUtf8(text) == bytes) return text;
  // With a byte-order mark the bytes had to be UTF-8, so there is no fallback.
  if (bom) return std::nullopt;
  text = platform::AnsiToUtf16(bytes);
  // A replacement character from the fallback conversion marks a byte it could not map, and the
  // file is refused.
  if (text.find(u'\uFFFD') != std::u16string::npos) return std::nullopt;
  return text;
}

}  // namespace

bool IniFile::Load(const std::string& path) {
  m_entries.clear();
  std::error_code ec;
  // The error_code overload reports a missing path as false instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // One byte more than allowed, so that an oversized file is seen without reading all of it.
  std::string bytes(kMaxFileSize + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Example: a 70,000-byte file reads 65,537 bytes here, which Parse then refuses.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return Parse(bytes);
}

bool IniFile::Parse(std::string_view bytes) {
  m_entries.clear();
  if (bytes.size() > kMaxFileSize) return false;
  const std::optional<std::u16string> text = Decode(bytes);
  if (!text || text->find(u'\0') != std::u16string::npos) return false;

  // Entries gather in a local vector, so a later malformed line leaves m_entries empty rather than
  // half filled.
  std::vector<Entry> entries;
  std::u16string section;
  std::u16string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find(u'\n');
    const std::u16string_view line = Trim(rest.substr(0, end));
    // The last line needs no newline: when none is found, the rest is consumed whole.
    rest.remove_prefix(end == std::u16string_view::npos ? rest.size() : end + 1);

    if (line.empty() || line.front() == u';' || line.front() == u'#') continue;
    if (line.front() == u'[') {
      if (line.size() < 2 || line.back() != u']') return false;
      // Example: `[ Level ]` becomes section `Level`; `[]` gives the empty section, which keys
      // before any header also get.
      section = Trim(line.substr(1, line.size() - 2));
      continue;
    }
    const std::size_t equals = line.find(u'=');
    // A line that is not blank, a comment, a header or a `key=value` pair refuses the whole file.
    if (equals == std::u16string_view::npos) return false;
    const std::u16string_view key = Trim(line.substr(0, equals));
    if (key.empty()) return false;
    // Only the first `=` splits the line, so `a = b=c` yields the value `b=c`.
    std::u16string_view value = Trim(line.substr(equals + 1));
    // Quotes keep blanks at the ends of a value.
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
      value = value.substr(1, value.size() - 2);
    entries.push_back({section, std::u16string(key), std::u16string(value)});
  }
  m_entries = std::move(entries);
  return true;
}

std::optional<std::u16string> IniFile::Value(std::string_view section, std::string_view key) const {
  const std::u16string wantedSection = platform::Utf8ToUtf16(section);
  const std::u16string wantedKey = platform::Utf8ToUtf16(key);
  for (const Entry& entry : m_entries) {
    if (EqualNoCase(entry.section, wantedSection) && EqualNoCase(entry.key, wantedKey)) return entry.value;
  }
  return std::nullopt;
}

}  // namespace zenvo::detail
