// The hall program run as a process against the stand-in login server with the demo world:
// the launcher's command line signs in with no click, a second hall only brings the first
// forward, a line without an account only moves the downloaded update into place, and the hall
// the launcher starts shows nothing of the password to other processes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "devserver/DemoWorld.h"
#include "devserver/LoginWorld.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/HandOverSecret.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "platform/Process.h"
#include "shell/HallCommandLine.h"
#include "shell/KQRegKey.h"
#include "tests/services/LogonTestSupport.h"
#include "tests/windows/LauncherTestSupport.h"
#include "update/HallHandOver.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

constexpr char kHallClass[] = "ZenvoHalvix";

devserver::LoginWorld DemoWorld() {
  std::string error;
  auto world = devserver::ParseWorld(devserver::DemoWorldText(), error);
  EXPECT_TRUE(world) << error;
  return world ? *world : devserver::LoginWorld{};
}

// "LastUserID" the hall program remembered (its own product key).
std::uint32_t HallLastUserId() {
  CKQRegKey userInfo;
  if (!userInfo.OpenProductItem(u"Halvix", u"UserInfo", false)) return 0;
  return userInfo.ReadDWORD(u"LastUserID", 0);
}

class HalvixAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CKQRegKey hall;
    ASSERT_TRUE(hall.OpenProductItem(u"Halvix", u"", true));
    hall.DeleteKey(u"UserInfo");
    m_server = std::make_unique<LoginServer>(DemoWorld());
    m_programDir = ProgramDirectoryFor(m_server->server->Port());
    std::filesystem::copy(SourceDirectory() + "/skin", m_programDir + "/skin",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(ProgramBinDirectory() + "/Halvix", m_programDir + "/Halvix");
    // No web engine in the headless child, and no update server: the checks give up at once.
    ::setenv("ZENVO_NO_WEBENGINE", "1", 1);
    ::setenv("ZENVO_UPDATE_URLS", "http://127.0.0.1:9/update", 1);
  }

  void TearDown() override {
    for (auto* hall : {&m_first, &m_second}) {
      if (*hall && (*hall)->IsRunning()) (*hall)->Terminate();
    }
    ::unsetenv("ZENVO_UPDATE_URLS");
    ::unsetenv("ZENVO_NO_WEBENGINE");
  }

  std::unique_ptr<platform::Process> StartHall(std::vector<std::string> arguments) {
    platform::Process::Options options;
    options.workingDirectory = m_programDir;
    options.discardOutput = true;
    return platform::Process::Start(m_programDir + "/Halvix", arguments, options);
  }

  // Waits for the hall to end while this process keeps serving the login server.
  static std::optional<int> WaitForEnd(platform::Process& hall, int ms = 10000) {
    platform::PumpUntil([&] { return !hall.IsRunning(); }, ms);
    return hall.ExitCode();
  }

  std::unique_ptr<LoginServer> m_server;
  std::string m_programDir;
  std::unique_ptr<platform::Process> m_first;
  std::unique_ptr<platform::Process> m_second;
};

TEST_F(HalvixAppTest, SignsInFromTheLaunchersLineAndASecondHallOnlyBringsItForward) {
  const std::string line = BuildHallCommandLine(u"lisi", u"ls123456", true, false, "");
  ASSERT_FALSE(line.empty());
  m_first = StartHall({line});
  ASSERT_TRUE(m_first);
  // Signed in without a click: the account is remembered by the hall and the day's sign-in
  // state was asked for.
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        return HallLastUserId() == 1002u && m_server->Find(kMainUserService, kSubSignInQuery) != nullptr;
      },
      20000));
  EXPECT_TRUE(m_first->IsRunning());
  const platform::WindowHandle hallWindow = platform::FindWindow(kHallClass);
  ASSERT_NE(hallWindow, 0u);

  // A second hall handed an account only brings the first forward, and the password's private
  // hand-over goes with it.
  const std::string secondLine = BuildHallCommandLine(u"zhangsan", u"zs123456", false, false, "");
  const auto second = ParseHallCommandLine(secondLine);
  ASSERT_TRUE(second);
  const std::string handOver = platform::HandOverSecretPath(second->secretKey);
  ASSERT_TRUE(std::filesystem::exists(handOver));
  m_second = StartHall({secondLine});
  ASSERT_TRUE(m_second);
  const auto secondCode = WaitForEnd(*m_second);
  ASSERT_TRUE(secondCode);
  EXPECT_NE(*secondCode, 0);
  EXPECT_FALSE(std::filesystem::exists(handOver));
  EXPECT_TRUE(m_first->IsRunning());
  EXPECT_EQ(platform::FindWindows(kHallClass).size(), 1u);
  EXPECT_EQ(platform::FindWindow(kHallClass), hallWindow);
  // Only the first hall logged on.
  EXPECT_EQ(m_server->Count(kMainLogon, kSubLogonAccounts), 1);

  // Closing the controller's window ends the hall normally.
  platform::PostMessage(hallWindow, platform::kWmClose, 0, 0);
  const auto firstCode = WaitForEnd(*m_first);
  ASSERT_TRUE(firstCode);
  EXPECT_EQ(*firstCode, 0);
}

// The launcher's way of starting the hall: while the hall runs signed in, its command line and
// its environment (what /proc shows) hold nothing of the password, in the clear or scrambled.
// The hall did sign in, so the password reached it by the private hand-over.
TEST_F(HalvixAppTest, TheHallTheLauncherStartsShowsNoPasswordToOtherProcesses) {
  const std::string previous = platform::CurrentDirectory();
  ASSERT_TRUE(platform::SetCurrentDirectory(m_programDir));
  const bool started = CHallHandOver::StartHall(u"lisi", u"ls123456", true, false);
  platform::SetCurrentDirectory(previous);
  ASSERT_TRUE(started);
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        return HallLastUserId() == 1002u && m_server->Find(kMainUserService, kSubSignInQuery) != nullptr;
      },
      20000));
  const platform::WindowHandle hallWindow = platform::FindWindow(kHallClass);
  ASSERT_NE(hallWindow, 0u);
  const std::string proc = "/proc/" + std::to_string(platform::WindowProcessId(hallWindow));
  for (const char* file : {"/cmdline", "/environ"}) {
    const std::string text = FileText(proc + file);
    ASSERT_FALSE(text.empty()) << file;
    EXPECT_EQ(test::launcher::SecretFoundIn(text, u"ls123456"), "") << file << ": " << text;
  }
  platform::PostMessage(hallWindow, platform::kWmClose, 0, 0);
  EXPECT_TRUE(platform::PumpUntil([&] { return !std::filesystem::exists(proc); }, 10000));
}

TEST_F(HalvixAppTest, ALineWithoutAccountMovesTheUpdateAndEnds) {
  std::filesystem::create_directories(m_programDir + "/__download/plaza/data");
  std::ofstream(m_programDir + "/__download/plaza/data/news.txt") << "新的公告";
  m_first = StartHall({BuildUpdateOnlyCommandLine("plaza")});
  ASSERT_TRUE(m_first);
  const auto code = WaitForEnd(*m_first);
  ASSERT_TRUE(code);
  EXPECT_NE(*code, 0);
  EXPECT_TRUE(std::filesystem::exists(m_programDir + "/data/news.txt"));
  EXPECT_FALSE(std::filesystem::exists(m_programDir + "/__download/plaza/data/news.txt"));
  EXPECT_EQ(m_server->Count(kMainLogon, kSubLogonAccounts), 0);
  EXPECT_EQ(HallLastUserId(), 0u);
}

TEST_F(HalvixAppTest, HelpPrintsTheUsage) {
  const std::string command = "'" + m_programDir + "/Halvix' --help";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(output.rfind("Usage: Halvix", 0), 0u) << output;
  EXPECT_NE(output.find("--help"), std::string::npos);
}

}  // namespace
