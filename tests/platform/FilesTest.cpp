/*
 * Checks the file helpers against real files, mostly in a scratch directory: reading a version
 * stamp from a binary, replacing a file by moving another onto it on the same file system and
 * across file systems, listing a tree relative to its root, and trimming the program directory.
 * Slurp reads a whole file as bytes so that contents can be compared exactly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/Files.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo::platform;
namespace fs = std::filesystem;

namespace {
// Reads in binary mode; if the file cannot be opened the stream is failed, the iterator range is
// empty, and the result is an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(FilesTest, VersionStampIsReadBack) {
  EXPECT_EQ(ReadFileVersion(zenvo::test::TestBinDirectory() + "/platform_peer"),
            (2ull << 48) | (3ull << 32) | (4ull << 16) | 5ull);
  const std::string plain = zenvo::test::ScratchDirectory() + "/plain.exe";
  std::ofstream(plain) << "no stamp here";
  // A file without a stamp and a missing file both read as 0.
  EXPECT_EQ(ReadFileVersion(plain), 0u);
  EXPECT_EQ(ReadFileVersion(zenvo::test::ScratchDirectory() + "/missing.exe"), 0u);
}

TEST(FilesTest, MoveReplacesTheTarget) {
  const std::string dir = zenvo::test::ScratchDirectory();
  std::ofstream(dir + "/new.txt") << "new";
  std::ofstream(dir + "/old.txt") << "old";
  EXPECT_TRUE(MoveFileReplace(dir + "/new.txt", dir + "/old.txt"));
  EXPECT_EQ(Slurp(dir + "/old.txt"), "new");
  EXPECT_FALSE(fs::exists(dir + "/new.txt"));
  // Moving a missing source fails and leaves the existing target's contents as they were.
  EXPECT_FALSE(MoveFileReplace(dir + "/gone.txt", dir + "/old.txt"));
  EXPECT_EQ(Slurp(dir + "/old.txt"), "new");
}

TEST(FilesTest, MoveAcrossFileSystems) {
  // /dev/shm is a separate file system on this kind of machine; skip quietly where it is not.
  const std::string shm = "/dev/shm/zenvo-move-test-" + std::to_string(::getpid());
  std::ofstream out(shm);
  // The ofstream fails to open where /dev/shm is absent, and the test is skipped.
  if (!out) GTEST_SKIP() << "no /dev/shm";
  out << std::string(100000, 'z');
  out.close();
  const std::string target = zenvo::test::ScratchDirectory() + "/moved.bin";
  EXPECT_TRUE(MoveFileReplace(shm, target));
  EXPECT_EQ(Slurp(target), std::string(100000, 'z'));
  // The source is gone afterwards, so the move did more than copy.
  EXPECT_FALSE(fs::exists(shm));
}

TEST(FilesTest, WalkListsFilesRelativeToTheRoot) {
  const std::string root = zenvo::test::ScratchDirectory() + "/walk";
  fs::create_directories(root + "/a/b");
  std::ofstream(root + "/top.txt") << 1;
  std::ofstream(root + "/a/b/deep.txt") << 2;
  std::set<std::string> seen;
  EXPECT_TRUE(WalkDirectory(root, [&](const std::string& rel) {
    seen.insert(rel);
    return true;
  }));
  // Only files are reported, with '/' separators and no root prefix; directories a and a/b do not
  // appear.
  EXPECT_EQ(seen, (std::set<std::string>{"top.txt", "a/b/deep.txt"}));
  // A missing root makes the walk return false.
  EXPECT_FALSE(WalkDirectory(root + "/missing", [](const std::string&) { return true; }));
}

TEST(FilesTest, ProgramDirectoryHasNoTrailingSeparator) {
  // ProgramDirectory returns the path without the trailing slash.
  SetProgramDirectory("/opt/zenvo/");
  EXPECT_EQ(ProgramDirectory(), "/opt/zenvo");
}
