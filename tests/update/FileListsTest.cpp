/*
 * Checks the pure parsers the updater uses for its text files. It covers file-list lines ("path
 * MD5"), whole lists split at any line end, change lists whose first line may ask for the
 * installer, comma-separated version lists, version-to-folder names, field-by-field version order,
 * and the relative-path check that keeps every listed file inside the program directory.
 */
#include <gtest/gtest.h>

#include "update/FileLists.h"
#include "update/FileUtilities.h"

using namespace zenvo;

namespace {
// Thirty-two hex digits in mixed case; since the parsed md5 must equal this string exactly, case
// is accepted and kept as written.
const std::string kMd5 = "0123456789abcdef0123456789ABCDEF";
}

TEST(FileListsTest, FileListLines) {
  // When readable is false the line must give no entry, and path is never looked at.
  const struct {
    std::string line;
    bool readable;
    const char* path;
  } cases[] = {
      {"skin/main.xml " + kMd5, true, "skin/main.xml"},
      {"skin/main.xml   " + kMd5 + "\r", true, "skin/main.xml"},  // three spaces and a trailing CR
      {"\tMy Game/a b.txt " + kMd5, true, "My Game/a b.txt"},     // the last space separates
      {"skin/main.xml " + kMd5 + " ", false, ""},                 // … so a space after the MD5 leaves none
      {"skin\\sub\\a.png " + kMd5, true, "skin/sub/a.png"},
      {"no-space-here", false, ""},
      {"skin/main.xml 0123", false, ""},      // not an MD5
      {" " + kMd5, false, ""},                // no path
      {"../outside.txt " + kMd5, false, ""},  // climbs out of the program directory
      {"skin/../../outside.txt " + kMd5, false, ""},
      {"..\\..\\outside.txt " + kMd5, false, ""},
      {"/etc/passwd " + kMd5, false, ""},           // absolute
      {"C:\\Windows\\win.ini " + kMd5, false, ""},  // a drive
      {"skin//a.png " + kMd5, false, ""},
      {std::string("skin/a\0b.png ", 13) + kMd5, false, ""},  // NUL inside
  };
  // The streamed line names the failing case; ASSERT stops the test at the first wrong answer, so
  // later cases are not checked after a mismatch.
  for (const auto& c : cases) {
    auto entry = ParseFileListLine(c.line);
    ASSERT_EQ(entry.has_value(), c.readable) << c.line;
    if (!entry) continue;
    EXPECT_EQ(entry->path, c.path);
    EXPECT_EQ(entry->md5, kMd5);
  }
}

TEST(FileListsTest, ListsSplitAtEveryLineEnd) {
  // CRLF, an empty line, a lone CR and an LF all end lines; "bad line" is dropped without failing
  // the list, so three entries remain.
  const std::string text = "a.txt " + kMd5 + "\r\n\r\nb.txt " + kMd5 + "\rbad line\nc/d.txt " + kMd5;
  auto list = ParseFileList(text);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].path, "a.txt");
  EXPECT_EQ(list[1].path, "b.txt");
  EXPECT_EQ(list[2].path, "c/d.txt");
  EXPECT_NE(FindFileListEntry(list, "c/d.txt"), nullptr);
  // File-list lookup matches the path exactly, unlike change-list lookup below.
  EXPECT_EQ(FindFileListEntry(list, "C/D.txt"), nullptr);
  EXPECT_TRUE(SplitLines("\r\n\n").empty());
}

TEST(FileListsTest, ChangeLists) {
  // Surrounding spaces and the trailing CRLF are trimmed, and Lists ignores case and treats
  // backslashes as slashes.
  auto plain = ParseChangeList("skin/main.xml\r\n  Game.EXE \n");
  EXPECT_FALSE(plain.needsInstaller);
  EXPECT_TRUE(plain.Lists("game.exe"));
  EXPECT_TRUE(plain.Lists("SKIN\\MAIN.XML"));
  EXPECT_FALSE(plain.Lists("skin/other.xml"));

  // A first line starting with "__install" sets needsInstaller; the text after its space becomes
  // installerMd5.
  auto installer = ParseChangeList("__install/landlord.exe " + kMd5 + "\nlandlord.exe\n");
  EXPECT_TRUE(installer.needsInstaller);
  EXPECT_EQ(installer.installerMd5, kMd5);
  EXPECT_TRUE(installer.Lists("landlord.exe"));

  auto withoutMd5 = ParseChangeList("__install\n");
  EXPECT_TRUE(withoutMd5.needsInstaller);
  EXPECT_EQ(withoutMd5.installerMd5, "");
  // Only the first line can ask for the installer.
  EXPECT_FALSE(ParseChangeList("a.txt\n__install/x.exe " + kMd5).needsInstaller);
}

TEST(FileListsTest, VersionListsAndFolders) {
  EXPECT_EQ(SplitVersionList("1.0.1,1.0.2, 1.0.10\r\n"),
            (std::vector<std::string>{"1.0.1", "1.0.2", "1.0.10"}));
  // Empty pieces and pieces with path characters are dropped rather than failing the whole list.
  EXPECT_EQ(SplitVersionList("1.0,,../x,1.1/a,2.0"), (std::vector<std::string>{"1.0", "2.0"}));
  EXPECT_TRUE(SplitVersionList("").empty());
  EXPECT_EQ(VersionFolder("1.0.3"), "1_0_3");
}

TEST(FileListsTest, VersionsCompareFieldByField) {
  const struct {
    const char* a;
    const char* b;
    // Only the sign of the order is compared, because the loop below folds any magnitude to -1, 0
    // or 1.
    int order;
  } cases[] = {
      {"1.0.2", "1.0.1", 1},  // the leading number alone would call these equal
      {"1.0.1", "1.0.2", -1}, {"1.0.10", "1.0.9", 1}, {"1.10", "1.9", 1},
      {"1.0", "1.0.0", 0},    {"1.0.2", "0", 1},      {"1.0.2", "-1", 1},  // a game never installed
      {"0.9", "1.0.1", -1},   {"2", "10", -1},
  };
  for (const auto& c : cases) {
    const int order = CompareVersions(c.a, c.b);
    // (order > 0) - (order < 0) maps, for example, 7 to 1 and -3 to -1.
    EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " vs " << c.b;
  }
}

TEST(FileListsTest, SafeRelativePaths) {
  EXPECT_EQ(SafeRelativePath("a\\b\\c.txt"), "a/b/c.txt");
  EXPECT_EQ(SafeRelativePath("__install/landlord.exe"), "__install/landlord.exe");
  for (const char* bad : {"", "/abs", "..", "a/../b", "./a", "a/", "a//b", "C:/x", "a:b", "a\nb"}) {
    EXPECT_FALSE(SafeRelativePath(bad).has_value()) << bad;
  }
  EXPECT_FALSE(SafeRelativePath(std::string(kMaxUpdatePath + 1, 'a')).has_value());
  // kMaxUpdatePath is an inclusive bound: exactly that many characters pass, one more fails.
  EXPECT_TRUE(SafeRelativePath(std::string(kMaxUpdatePath, 'a')).has_value());
}
