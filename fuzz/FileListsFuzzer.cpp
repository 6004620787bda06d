// The update server's texts: file lists, change lists and version lists.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "update/FileLists.h"

using namespace zenvo;
using zenvo::fuzz::Require;

// Every check below calls Require, so a failed one aborts and the input is kept as a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Any line SplitLines returns must be non-empty and hold no carriage return or line feed, so
  // blank lines and both kinds of line end must be dropped by the split.
  for (std::string_view line : SplitLines(text))
    Require(!line.empty() && line.find_first_of("\r\n") == std::string_view::npos, "lines hold no breaks");

  // The same bytes feed all three readers, and each is checked only against its own output, so any
  // input exercises every one of them.
  const auto list = ParseFileList(text);
  for (const FileListEntry& entry : list) {
    Require(IsMd5Text(entry.md5) && entry.md5.size() == kMd5Length, "entries carry an MD5");
    Require(!entry.path.empty(), "entries carry a path");
    // With duplicate paths the lookup need not return this very entry, only one carrying the same
    // path.
    const FileListEntry* found = FindFileListEntry(list, entry.path);
    Require(found != nullptr && found->path == entry.path, "every entry is found by its path");
    Require(SameMd5(entry.md5, entry.md5), "an MD5 matches itself");
  }

  const ChangeList changes = ParseChangeList(text);
  for (const std::string& path : changes.paths) Require(changes.Lists(path), "a change list lists its paths");

  const auto versions = SplitVersionList(text);
  for (std::size_t i = 0; i < versions.size(); ++i) {
    Require(IsVersionText(versions[i]) && versions[i].size() <= kMaxVersionText, "versions are version texts");
    Require(VersionFolder(versions[i]).find('.') == std::string::npos, "folders hold no dots");
    Require(CompareVersions(versions[i], versions[i]) == 0, "a version equals itself");
    // Only neighbouring versions are compared in both orders: a positive forward result must pair
    // with a negative backward one, and zero with zero.
    if (i > 0) {
      const int forward = CompareVersions(versions[i - 1], versions[i]);
      const int backward = CompareVersions(versions[i], versions[i - 1]);
      Require((forward > 0) == (backward < 0) && (forward == 0) == (backward == 0), "comparison is antisymmetric");
    }
  }
  return 0;
}
