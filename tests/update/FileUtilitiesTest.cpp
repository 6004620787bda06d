#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TestEnvironment.h"
#include "update/FileUtilities.h"

using namespace zenvo;
namespace fs = std::filesystem;

namespace {

std::string Fresh(const std::string& name) {
  const std::string dir = test::ScratchDirectory() + "/" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void Put(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string Get(const std::string& path) {
  std::string text;
  EXPECT_TRUE(ReadTextFile(path, text, 1 << 20)) << path;
  return text;
}

}  // namespace

TEST(FileUtilitiesTest, ExistenceAndDirectories) {
  const std::string dir = Fresh("exist");
  EXPECT_TRUE(DirectoryExists(dir));
  EXPECT_FALSE(FileExists(dir + "/none"));
  EXPECT_TRUE(MakeDirectories(dir + "/a/b/c/"));
  EXPECT_TRUE(MakeDirectories(dir + "/a/b/c"));  // existing: fine
  EXPECT_TRUE(DirectoryExists(dir + "/a/b/c"));
  Put(dir + "/a/file", "x");
  EXPECT_TRUE(FileExists(dir + "/a/file"));
  EXPECT_FALSE(DirectoryExists(dir + "/a/file"));
  EXPECT_FALSE(MakeDirectories(dir + "/" + std::string(300, 'd')));  // too long: left alone
}

TEST(FileUtilitiesTest, MoveTreeReplacesAndCountsFailures) {
  const std::string source = Fresh("move-src");
  const std::string target = Fresh("move-dst");
  Put(source + "/top.txt", "new top");
  Put(source + "/skin/deep/pic.png", "picture");
  Put(target + "/top.txt", "old top");
  Put(target + "/keep.txt", "kept");
  EXPECT_EQ(MoveTree(source, target), 0);
  EXPECT_EQ(Get(target + "/top.txt"), "new top");
  EXPECT_EQ(Get(target + "/skin/deep/pic.png"), "picture");
  EXPECT_EQ(Get(target + "/keep.txt"), "kept");
  EXPECT_FALSE(FileExists(source + "/top.txt"));

  // A file whose place is taken by a directory cannot be moved; the rest still is.
  Put(source + "/keep.txt/x", "blocked");
  fs::remove_all(target + "/keep.txt");
  Put(target + "/keep.txt/x/y", "a directory in the way");
  Put(source + "/other.txt", "other");
  EXPECT_EQ(MoveTree(source, target), 1);
  EXPECT_EQ(Get(target + "/other.txt"), "other");
  EXPECT_EQ(MoveTree(source + "/missing", target), -1);
}

TEST(FileUtilitiesTest, TextFilesAreBoundedAndWrittenWhole) {
  const std::string dir = Fresh("text");
  ASSERT_TRUE(WriteTextFile(dir + "/__files/plaza.txt", "a b\r\nc d\n"));
  EXPECT_EQ(Get(dir + "/__files/plaza.txt"), "a b\r\nc d\n");  // bytes as they are
  std::string text = "unchanged";
  EXPECT_FALSE(ReadTextFile(dir + "/__files/plaza.txt", text, 5));
  EXPECT_FALSE(ReadTextFile(dir + "/none.txt", text, 100));
  EXPECT_EQ(text, "unchanged");
  ASSERT_TRUE(WriteTextFile(dir + "/__files/plaza.txt", "second"));
  EXPECT_EQ(Get(dir + "/__files/plaza.txt"), "second");
  EXPECT_FALSE(FileExists(dir + "/__files/plaza.txt.zenvo-new"));
}
