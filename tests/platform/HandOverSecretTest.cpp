// The one-shot private file that carries a secret to a started program: it is the user's own,
// of mode 0600, read once, and a file planted in its place (a link, another mode, another
// owner, too large, not a file) is refused and deleted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/HandOverSecret.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo::platform;
namespace fs = std::filesystem;

namespace {

constexpr char kSecret[] = "密码pw-1";

TEST(HandOverSecretTest, ASecretIsReadOnceFromAPrivateFile) {
  const std::string key = PutHandOverSecret(kSecret);
  ASSERT_EQ(key.size(), kHandOverKeyLength);
  EXPECT_EQ(key.find(kSecret), std::string::npos);
  const std::string path = HandOverSecretPath(key);
  ASSERT_EQ(fs::path(path).parent_path(), fs::path(RuntimeDirectory()));
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_NE(PutHandOverSecret(kSecret), key);  // every hand-over has a key of its own

  EXPECT_EQ(TakeHandOverSecret(key), std::optional<std::string>(kSecret));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(TakeHandOverSecret(key), std::nullopt);  // one shot

  const std::string dropped = PutHandOverSecret("");
  ASSERT_FALSE(dropped.empty());
  DropHandOverSecret(dropped);
  EXPECT_FALSE(fs::exists(HandOverSecretPath(dropped)));
  EXPECT_EQ(PutHandOverSecret(std::string(kHandOverSecretCapacity + 1, 'x')), "");
}

TEST(HandOverSecretTest, KeysThatNameNoHandOverFileAreRefused) {
  for (const std::string& key : std::vector<std::string>{
           "", "../../etc/passwd", std::string(kHandOverKeyLength, 'g'), std::string(kHandOverKeyLength, 'A'),
           std::string(kHandOverKeyLength - 1, 'a'), "/" + std::string(kHandOverKeyLength - 1, 'a')}) {
    EXPECT_EQ(HandOverSecretPath(key), "") << key;
    EXPECT_EQ(TakeHandOverSecret(key), std::nullopt) << key;
  }
}

// Whoever can write into the runtime folder puts something else where the file goes: the
// receiver refuses it and it is gone afterwards; a link's target stays untouched.
TEST(HandOverSecretTest, PlantedFilesAreRefusedAndDeleted) {
  const std::string target = zenvo::test::FreshDirectory("target") + "/secret.txt";
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> plant;
    bool asRoot = false;  // giving a file away takes root
  } cases[] = {
      {"link to a 0600 file",
       [&](const std::string& path) {
         zenvo::test::PutFile(target, kSecret);
         ::chmod(target.c_str(), 0600);
         ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
       }},
      {"readable by the group and others",
       [](const std::string& path) {
         zenvo::test::PutFile(path, kSecret);
         ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
       }},
      {"executable",
       [](const std::string& path) {
         zenvo::test::PutFile(path, kSecret);
         ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
       }},
      {"larger than a hand-over",
       [](const std::string& path) {
         zenvo::test::PutFile(path, std::string(kHandOverSecretCapacity + 1, 'x'));
         ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
       }},
      {"a fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"another user's",
       [](const std::string& path) {
         zenvo::test::PutFile(path, kSecret);
         ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
         ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.asRoot && ::geteuid() != 0) continue;
    // A well-formed key that was never handed out.
    const std::string key = PutHandOverSecret("");
    ASSERT_FALSE(key.empty());
    const std::string path = HandOverSecretPath(key);
    DropHandOverSecret(key);
    c.plant(path);
    EXPECT_EQ(TakeHandOverSecret(key), std::nullopt);
    std::error_code ec;
    EXPECT_FALSE(fs::exists(fs::symlink_status(path, ec))) << path;
  }
  EXPECT_TRUE(fs::exists(target));
}

}  // namespace
