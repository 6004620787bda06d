#include <gtest/gtest.h>

#include <cstdio>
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

namespace {

// A program directory with links planted in it: "away" to a folder outside, "alias" to a
// folder inside, "victim.txt" to a file outside and "dangling" to nothing yet.
struct PlantedLinks {
  std::string root = Fresh("links-root");
  std::string outside = Fresh("links-outside");
  PlantedLinks() {
    Put(outside + "/victim.txt", "precious");
    Put(root + "/real/inner.txt", "inner");
    fs::create_symlink(outside, root + "/away");
    fs::create_symlink(root + "/real", root + "/alias");
    fs::create_symlink(outside + "/victim.txt", root + "/victim.txt");
    fs::create_symlink(outside + "/not-yet", root + "/dangling");
  }
};

}  // namespace

TEST(FileUtilitiesTest, APlaceIsInsideOnlyWhenEveryLinkOnTheWayStaysInside) {
  PlantedLinks links;
  const struct {
    const char* relative;
    bool inside;
  } cases[] = {
      {"plain.txt", true},     {"new/folder/file.txt", true}, {"alias/inner.txt", true},
      {"alias/new.txt", true}, {"away/victim.txt", false},    {"away/new/file.txt", false},
      {"victim.txt", false},   {"dangling", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StaysInside(links.root, c.relative), c.inside) << c.relative;
    std::FILE* file = CreateFileInside(links.root, c.relative);
    EXPECT_EQ(file != nullptr, c.inside) << c.relative;
    if (file) std::fclose(file);
  }
  EXPECT_EQ(Get(links.outside + "/victim.txt"), "precious");
  EXPECT_FALSE(FileExists(links.outside + "/not-yet"));
  EXPECT_FALSE(FileExists(links.outside + "/new"));
}

TEST(FileUtilitiesTest, TreesAndListsAreNeverWrittenThroughALinkThatLeadsOutside) {
  PlantedLinks links;
  // A downloaded tree moved over a folder that is a link to elsewhere: the file behind the link
  // stays as it was, the rest is moved.
  const std::string source = Fresh("links-source");
  Put(source + "/away/victim.txt", "replaced");
  Put(source + "/away/new.txt", "new");
  Put(source + "/real/inner.txt", "updated");
  EXPECT_EQ(MoveTree(source, links.root), 2);
  EXPECT_EQ(Get(links.outside + "/victim.txt"), "precious");
  EXPECT_FALSE(FileExists(links.outside + "/new.txt"));
  EXPECT_EQ(Get(links.root + "/real/inner.txt"), "updated");

  // The file a list is written to before it takes the list's place is never followed either.
  fs::create_symlink(links.outside + "/victim.txt", links.root + "/list.txt.zenvo-new");
  ASSERT_TRUE(WriteTextFile(links.root + "/list.txt", "list"));
  EXPECT_EQ(Get(links.root + "/list.txt"), "list");
  EXPECT_EQ(Get(links.outside + "/victim.txt"), "precious");
}
