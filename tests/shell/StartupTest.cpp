// The start-up and exit steps of the launcher and the hall, with a stand-in "Halvix.exe" and
// "Dired.exe" (the startup peer copied under those names) that record how they were started.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "catalog/HallFlags.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/HandOverSecret.h"
#include "platform/TextCodec.h"
#include "shell/HallCommandLine.h"
#include "shell/HallStartup.h"
#include "shell/KQEncrypt.h"
#include "shell/KQRegKey.h"
#include "shell/LauncherStartup.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo;
namespace fs = std::filesystem;

namespace {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static counter names the directories startup1, startup2 and so on, and remove_all clears
    // whatever an earlier run left under the same name.
    static int counter = 0;
    program = test::ScratchDirectory() + "/startup" + std::to_string(++counter);
    fs::remove_all(program);
    fs::create_directories(program);
    // Program and current directory both point here, so Halvix.exe, Dired.exe and __download are
    // found where the tests put them.
    platform::SetProgramDirectory(program);
    platform::SetCurrentDirectory(program);
    CKQRegKey::SetProductName(u"Halvix");
  }
  // Turns both exit flags off again so that a flag set by one test cannot reach the next.
  void TearDown() override {
    SetRestartLauncher(false);
    SetClearAutoLogon(false);
  }

  void InstallStandIn(const std::string& name) {
    fs::copy_file(test::TestBinDirectory() + "/startup_peer", program + "/" + name,
                  fs::copy_options::overwrite_existing);
  }
  // What the stand-in `program` ("Halvix", "Dired") recorded; empty when it never ran.
  std::string Started(const std::string& name) {
    const std::string path = program + "/" + name + ".started";
    // Polls up to 2000 times, 5 ms apart; because the peer renames its record into place, a file
    // that exists is already complete.
    for (int i = 0; i < 2000 && !fs::exists(path); ++i) platform::SleepMs(5);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void Put(const std::string& relative, const std::string& text) {
    fs::create_directories(fs::path(program + "/" + relative).parent_path());
    std::ofstream(program + "/" + relative, std::ios::binary) << text;
  }
  std::string Read(const std::string& relative) {
    std::ifstream in(program + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string program;
};

// Whether the private hand-over a line names is still there.
bool HandOverLeft(const std::string& line) {
  // False when the line does not parse or names no secret key; otherwise whether the file at
  // HandOverSecretPath for that key still exists.
  const auto parsed = ParseHallCommandLine(line);
  return parsed && !parsed->secretKey.empty() && fs::exists(platform::HandOverSecretPath(parsed->secretKey));
}

}  // namespace

TEST_F(StartupTest, LauncherWithAnAccountHandsTheIdenticalLineToTheHall) {
  InstallStandIn("Halvix.exe");
  Put("__download/plaza/Halvix.dat", "new hall data");
  const std::string line = BuildHallCommandLine(u"棋手 小王", u"pw", true, false, "plaza");
  EXPECT_EQ(HandOverArguments({line}), LauncherStart::HandedOver);
  // The peer writes its argument count, a newline, then its arguments with nothing between them,
  // so "1\n" + line shows the hall got the whole line as one unchanged argument.
  EXPECT_EQ(Started("Halvix"), "1\n" + line);
  EXPECT_TRUE(HandOverLeft(line));  // the hall's to take
  tagHallSignIn signIn;
  // Reading the line takes the password from the hand-over and removes it, as the next check
  // confirms.
  ASSERT_EQ(ReadHallArguments({line}, signIn), HallStart::SignIn);
  EXPECT_EQ(signIn.password, u"pw");
  EXPECT_FALSE(HandOverLeft(line));
  // The file under __download/plaza reached the program directory before the hall was started, and
  // the download copy is gone.
  EXPECT_EQ(Read("Halvix.dat"), "new hall data");  // the update was moved into place first
  EXPECT_FALSE(fs::exists(program + "/__download/plaza/Halvix.dat"));
}

TEST_F(StartupTest, LauncherArgumentsThatDoNotHandOver) {
  struct Case {
    std::vector<std::string> arguments;
    bool hallInstalled;
    LauncherStart expected;
  } cases[] = {
      {{}, true, LauncherStart::NoArguments},
      {{BuildUpdateOnlyCommandLine("plaza")}, true, LauncherStart::End},  // no "n"
      {{" {\"n\":\"\"}"}, true, LauncherStart::End},
      {{"not", "json"}, true, LauncherStart::End},
      {{" {\"n\":\"player\"}"}, false, LauncherStart::Continue},  // "Halvix.exe" missing
  };
  for (const auto& c : cases) {
    // Each case starts with no hall binary and no earlier record; the hall is installed only where
    // the case says so.
    fs::remove(program + "/Halvix.exe");
    fs::remove(program + "/Halvix.started");
    if (c.hallInstalled) InstallStandIn("Halvix.exe");
    EXPECT_EQ(HandOverArguments(c.arguments), c.expected) << ::testing::PrintToString(c.arguments);
    platform::SleepMs(50);  // a wrongly started hall would have written by now
    EXPECT_FALSE(fs::exists(program + "/Halvix.started")) << ::testing::PrintToString(c.arguments);
  }
  // A hall that cannot be started leaves no hand-over of the password behind.
  fs::remove(program + "/Halvix.exe");
  // Building the line already leaves a hand-over behind, before any launcher runs.
  const std::string line = BuildHallCommandLine(u"player", u"pw", false, false, "");
  ASSERT_TRUE(HandOverLeft(line));
  EXPECT_EQ(HandOverArguments({line}), LauncherStart::Continue);
  EXPECT_FALSE(HandOverLeft(line));
  // A line given as several arguments is joined and carries one leading space.
  EXPECT_EQ(HandOverCommandLine({"{\"n\":", "\"a\"}"}), " {\"n\": \"a\"}");
  EXPECT_EQ(HandOverCommandLine({" {}\n"}), " {}\n");
  // 600 characters are cut so that the whole result, leading space included, is
  // kHallCommandLineCapacity - 1 long.
  EXPECT_EQ(HandOverCommandLine({std::string(600, 'x')}).size(), kHallCommandLineCapacity - 1);
}

TEST_F(StartupTest, HallReadsTheLaunchersCommandLine) {
  tagHallSignIn signIn;
  EXPECT_EQ(ReadHallArguments({}, signIn), HallStart::ShowLogin);
  EXPECT_EQ(ReadHallArguments({"{broken"}, signIn), HallStart::ShowLogin);

  Put("__download/plaza/sub/file.txt", "v2");
  // An update-only line moves the download, keeping its sub folder, and ends the hall without
  // signing in.
  EXPECT_EQ(ReadHallArguments({BuildUpdateOnlyCommandLine("plaza")}, signIn), HallStart::End);
  EXPECT_EQ(Read("sub/file.txt"), "v2");

  const std::u16string longAccount(140, u'a');
  ASSERT_EQ(ReadHallArguments({BuildHallCommandLine(u"玩家", u"秘密pw", true, true, "")}, signIn),
            HallStart::SignIn);
  EXPECT_EQ(signIn.account, u"玩家");
  EXPECT_EQ(signIn.password, u"秘密pw");
  EXPECT_TRUE(signIn.remember);
  EXPECT_TRUE(signIn.automatic);
  // Other programs may still give the password scrambled in "p".
  std::u16string scrambled;
  ASSERT_TRUE(CKQEncrypt::Scramble(u"旧密码", scrambled, 1024));
  ASSERT_EQ(ReadHallArguments({" {\"a\":false,\"m\":true,\"n\":\"老王\",\"p\":\"" +
                               platform::Utf16ToUtf8(scrambled) + "\"}\n"},
                              signIn),
            HallStart::SignIn);
  EXPECT_EQ(signIn.account, u"老王");
  EXPECT_EQ(signIn.password, u"旧密码");
  // The 140-character account is cut to kHandOverAccountLength; with no p the password ends up
  // empty rather than keeping the value the call before left in the reused signIn.
  ASSERT_EQ(ReadHallArguments({" {\"n\":\"" + std::string(140, 'a') + "\",\"m\":true}"}, signIn),
            HallStart::SignIn);
  EXPECT_EQ(signIn.account, longAccount.substr(0, kHandOverAccountLength));
  EXPECT_TRUE(signIn.remember);
  EXPECT_FALSE(signIn.automatic);
  EXPECT_TRUE(signIn.password.empty());
}

TEST_F(StartupTest, HallExitAfterAnAccountSwitchClearsAutomaticSignInAndStartsTheLauncher) {
  ASSERT_TRUE(WriteInstallPath());
  CKQRegKey product;
  ASSERT_TRUE(product.OpenItem(u"", false));
  std::u16string installPath;
  // The empty item opens the product key itself; 261 is the capacity given to ReadString.
  product.ReadString(u"InstallPath", installPath, 261);
  EXPECT_EQ(installPath, platform::Utf8ToUtf16(program));

  auto remember = [](const std::u16string& id, std::uint32_t automatic) {
    CKQRegKey key;
    ASSERT_TRUE(key.OpenItem(u"UserInfo\\" + id, true));
    ASSERT_TRUE(key.WriteDWORD(u"LogonAuto", automatic));
  };
  // The default 77 makes a missing LogonAuto show up as 77 instead of passing for 0.
  auto automatic = [](const std::u16string& id) {
    CKQRegKey key;
    EXPECT_TRUE(key.OpenItem(u"UserInfo\\" + id, false));
    return key.ReadDWORD(u"LogonAuto", 77);
  };
  remember(u"7", 1);
  remember(u"12", 1);
  remember(u"30", 0);
  InstallStandIn("Dired.exe");

  // With neither flag set, RunHallExit starts nothing and returns false.
  EXPECT_FALSE(RunHallExit());  // no switch: the hall just ends
  SetRestartLauncher(true);
  EXPECT_TRUE(RunHallExit());  // restart without clearing
  // "0\n" means Dired.exe was started with no arguments.
  EXPECT_EQ(Started("Dired"), "0\n");
  EXPECT_EQ(automatic(u"7"), 1u);
  // Removing the record makes the next Started wait for a new start.
  fs::remove(program + "/Dired.started");

  SetClearAutoLogon(true);
  // With the clear flag also set, LogonAuto reads 0 afterwards for each of users 7, 12 and 30, and
  // the launcher is still started without arguments.
  EXPECT_TRUE(RunHallExit());
  EXPECT_EQ(Started("Dired"), "0\n");  // without arguments
  EXPECT_EQ(automatic(u"7"), 0u);
  EXPECT_EQ(automatic(u"12"), 0u);
  EXPECT_EQ(automatic(u"30"), 0u);
}
