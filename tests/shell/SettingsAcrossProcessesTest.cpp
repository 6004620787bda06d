// The launcher, the hall and game clients share the settings store; what one process writes
// the next one reads, and the store stays private to the user.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/Process.h"
#include "platform/SettingsStore.h"
#include "shell/KQRegKey.h"
#include "tests/support/TestEnvironment.h"

using zenvo::CKQRegKey;
using zenvo::platform::Process;

namespace {

std::string Peer() {
  return zenvo::test::TestBinDirectory() + "/shell_peer";
}

int RunPeer(const std::string& program, const std::vector<std::string>& arguments) {
  auto process = Process::Start(program, arguments);
  if (!process || !process->Wait(30000)) return -1;
  return process->ExitCode().value_or(-1);
}

}  // namespace

TEST(SettingsAcrossProcessesTest, AValueWrittenByOneProcessIsReadByAnother) {
  CKQRegKey::SetProductName(u"Halvix");
  CKQRegKey key;
  ASSERT_TRUE(key.OpenItem(u"UserInfo\\1001", true));
  ASSERT_TRUE(key.WriteString(u"UserAccount", u"玩家一号"));
  EXPECT_EQ(RunPeer(Peer(), {"check", "UserInfo\\1001", "UserAccount", "玩家一号"}), 0);
  EXPECT_EQ(RunPeer(Peer(), {"check", "UserInfo\\1001", "UserAccount", "someone else"}), 1);

  ASSERT_EQ(RunPeer(Peer(), {"write", "UserInfo\\1002", "UserAccount", "第二个"}), 0);
  CKQRegKey second;
  ASSERT_TRUE(second.OpenItem(u"UserInfo\\1002", false));
  std::u16string text;
  EXPECT_EQ(second.ReadString(u"UserAccount", text, 33), 3u);
  EXPECT_EQ(text, u"第二个");

  struct stat st {};
  ASSERT_EQ(::stat(zenvo::platform::SettingsStore::Instance().Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The first key of a process names the product after the executable's base name, unless the
// program named it before.
TEST(SettingsAcrossProcessesTest, ProductNameComesFromTheProgramUnlessSetFirst) {
  EXPECT_EQ(RunPeer(Peer(), {"product-is", "shell_peer"}), 0);
  EXPECT_EQ(RunPeer(Peer(), {"product-set", "Dired"}), 0);

  const std::string dir = zenvo::test::ScratchDirectory() + "/program";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(Peer(), dir + "/Halvix.exe", std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(RunPeer(dir + "/Halvix.exe", {"product-is", "Halvix"}), 0);
  EXPECT_EQ(RunPeer(dir + "/Halvix.exe", {"product-is", "Halvix.exe"}), 1);
}
