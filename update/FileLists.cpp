/*
 * Parses the plain-text lists an update uses: file lists of path and MD5 pairs, change lists
 * naming changed paths plus an optional installer line, and comma-separated version lists. It also
 * compares versions and derives their folder names. Malformed lines or pieces are dropped rather
 * than failing the whole list.
 */
#include "update/FileLists.h"

#include <algorithm>
#include <cctype>

#include "update/FileUtilities.h"

namespace zenvo {
namespace {

bool IsTrimmed(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

// Path text compares with backslashes read as slashes and without case, so "Bin\A.dll" matches
// "bin/a.dll".
char Fold(char c) {
  if (c == '\\') return '/';
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool SamePathText(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

// The leading decimal number of a version part, saturated so that a long run of digits still
// compares sensibly.
unsigned long long PartNumber(std::string_view part) {
  unsigned long long n = 0;
  for (char c : part) {
    if (c < '0' || c > '9') break;
    // Once the value passes 10^12, further digits are ignored so it cannot overflow. "007" gives 7
    // and "3rc" gives 3.
    n = n > 1'000'000'000'000ULL ? n : n * 10 + static_cast<unsigned>(c - '0');
  }
  return n;
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    // Each of \r and \n ends a line, so "a\r\nb" yields "a" and "b"; the empty piece between the
    // two is skipped.
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::optional<FileListEntry> ParseFileListLine(std::string_view line) {
  // The last space splits the path from the MD5, so paths may contain spaces. Lines whose MD5 or
  // path fails the checks yield nothing.
  const std::size_t space = line.rfind(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view md5 = Trim(line.substr(space + 1));
  if (!IsMd5Text(md5)) return std::nullopt;
  auto path = SafeRelativePath(Trim(line.substr(0, space)));
  if (!path) return std::nullopt;
  return FileListEntry{std::move(*path), std::string(md5)};
}

std::vector<FileListEntry> ParseFileList(std::string_view text) {
  std::vector<FileListEntry> list;
  for (std::string_view line : SplitLines(text)) {
    if (auto entry = ParseFileListLine(line)) list.push_back(std::move(*entry));
  }
  return list;
}

const FileListEntry* FindFileListEntry(const std::vector<FileListEntry>& list, std::string_view path) {
  for (const auto& entry : list) {
    // Exact, case-sensitive match; the first equal entry wins.
    if (entry.path == path) return &entry;
  }
  return nullptr;
}

bool ChangeList::Lists(std::string_view path) const {
  const std::string_view wanted = Trim(path);
  return std::any_of(paths.begin(), paths.end(),
                     [&](const std::string& line) { return SamePathText(line, wanted); });
}

ChangeList ParseChangeList(std::string_view text) {
  ChangeList list;
  const auto lines = SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trim(lines[i]);
    // Only the first line can mark the installer. Its MD5 is kept only when the last word is hex
    // of MD5 length.
    if (i == 0 && line.find("__install") != std::string_view::npos) {
      list.needsInstaller = true;
      const std::size_t space = line.rfind(' ');
      if (space != std::string_view::npos) {
        const std::string_view last = line.substr(space + 1);
        if (last.size() == kMd5Length && IsMd5Text(last)) list.installerMd5 = std::string(last);
      }
      continue;
    }
    if (!line.empty()) list.paths.emplace_back(line);
  }
  return list;
}

bool IsMd5Text(std::string_view text) {
  return text.size() == kMd5Length && std::all_of(text.begin(), text.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c));
         });
}

// Case is ignored, so upper- and lower-case hex digests compare equal; unequal lengths never
// match.
bool SameMd5(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::vector<std::string> SplitVersionList(std::string_view text) {
  std::vector<std::string> versions;
  std::size_t start = 0;
  // Using <= also examines the piece after a trailing comma, and empty or invalid pieces fail
  // IsVersionText. So "1.2, 1.3,,x y" gives "1.2" and "1.3".
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = Trim(text.substr(start, end - start));
    if (IsVersionText(piece)) versions.emplace_back(piece);
    start = end + 1;
  }
  return versions;
}

bool IsVersionText(std::string_view version) {
  if (version.empty() || version.size() > kMaxVersionText) return false;
  if (!std::isalnum(static_cast<unsigned char>(version.front()))) return false;
  return std::all_of(version.begin(), version.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
  });
}

std::string VersionFolder(std::string_view version) {
  std::string folder(version);
  // Dots become underscores: "1.2.3" names folder "1_2_3".
  std::replace(folder.begin(), folder.end(), '.', '_');
  return folder;
}

int CompareVersions(std::string_view a, std::string_view b) {
  // Parts compare numerically, and a missing part counts as 0: "1.10" is above "1.9", and "1.0"
  // equals "1".
  while (!a.empty() || !b.empty()) {
    const std::size_t dotA = a.find('.');
    const std::size_t dotB = b.find('.');
    const unsigned long long partA = PartNumber(a.substr(0, dotA));
    const unsigned long long partB = PartNumber(b.substr(0, dotB));
    if (partA != partB) return partA < partB ? -1 : 1;
    a = dotA == std::string_view::npos ? std::string_view() : a.substr(dotA + 1);
    b = dotB == std::string_view::npos ? std::string_view() : b.substr(dotB + 1);
  }
  return 0;
}

}  // namespace zenvo
