// The launcher program "Dired" run as a process: its window and message loop, the
// single-instance rules against a running launcher or hall (played by this test process), and
// the hand-over of a command line to the hall.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/Desktop.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "platform/Process.h"
#include "shell/HallCommandLine.h"
#include "shell/SingleInstance.h"
#include "tests/windows/LauncherTestSupport.h"

namespace zenvo::windows {
namespace {

using namespace zenvo::test;
using namespace zenvo::test::launcher;

class PlazaAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = FreshDirectory("dired");
    CopyLauncherSkin(program);
    PutFile(program + "/Config.ini", "{}");
    // The launcher runs from the build folder with this program directory; no update server
    // answers, so it becomes ready at once.
    ::setenv("ZENVO_PROGRAM_DIR", program.c_str(), 1);
    ::setenv("ZENVO_NO_WEBENGINE", "1", 1);
    ::setenv("ZENVO_UPDATE_URLS", "http://127.0.0.1:9/update", 1);
  }
  void TearDown() override {
    for (auto& process : processes) {
      if (process && process->IsRunning()) process->Terminate();
    }
    ::unsetenv("ZENVO_PROGRAM_DIR");
    ::unsetenv("ZENVO_NO_WEBENGINE");
    ::unsetenv("ZENVO_UPDATE_URLS");
  }

  platform::Process* StartDired(const std::vector<std::string>& arguments = {}) {
    platform::Process::Options options;
    options.workingDirectory = program;
    options.discardOutput = true;
    processes.push_back(platform::Process::Start(test::ProgramBinDirectory() + "/Dired", arguments, options));
    EXPECT_NE(processes.back(), nullptr) << "Dired is not built";
    return processes.back().get();
  }
  // Serves this process's windows until `process` ends; its exit code, or nothing.
  std::optional<int> WaitForExit(platform::Process* process) {
    if (!process) return std::nullopt;
    if (!platform::PumpUntil([&] { return !process->IsRunning(); }, 30000)) return std::nullopt;
    return process->ExitCode();
  }

  std::string program;
  std::vector<std::unique_ptr<platform::Process>> processes;
};

TEST_F(PlazaAppTest, LauncherShowsItsWindowKeepsOthersOutAndEndsWhenClosed) {
  platform::Process* first = StartDired();
  ASSERT_NE(first, nullptr);
  platform::WindowHandle window = 0;
  ASSERT_TRUE(
      platform::PumpUntil([&] { return (window = platform::FindWindow("PlazaUpdate")) != 0; }, 30000));
  EXPECT_EQ(platform::WindowProcessId(window), static_cast<std::uint32_t>(first->Pid()));
  EXPECT_EQ(platform::FindWindow("PlazaUpdate", "Zenvo游戏中心"), window);

  // A second launcher ends and leaves the first running.
  const auto second = WaitForExit(StartDired());
  ASSERT_TRUE(second);
  EXPECT_NE(*second, 0);
  EXPECT_TRUE(first->IsRunning());
  EXPECT_EQ(platform::FindWindows("PlazaUpdate").size(), 1u);

  platform::PostMessage(window, platform::kWmClose, 0, 0);
  EXPECT_EQ(WaitForExit(first), std::optional<int>(0));
  EXPECT_FALSE(fs::exists(program + "/Halvix.started"));  // no update was downloaded
}

// This process plays the running launcher or hall and records what the new launcher asks.
TEST_F(PlazaAppTest, SecondLauncherBringsTheRunningOneForwardAndALauncherDefersToTheHall) {
  struct Case {
    const char* name;
    bool hallRuns;
  } cases[] = {{"launcher running", false}, {"hall running", true}};
  for (const auto& c : cases) {
    std::vector<std::uint32_t> heard;
    auto record = [&](std::uint32_t message, platform::WParam wParam, platform::LParam) {
      if (message == platform::kWmShowWindow &&
          wParam == static_cast<platform::WParam>(platform::kSwShowNormal))
        heard.push_back(message);
      if (message == platform::kWmActivate || message == kWmShowHallRequest) heard.push_back(message);
      return platform::LResult{0};
    };
    CLauncherInstance launcher;
    CHallInstance hall;
    std::unique_ptr<platform::MessageWindow> window;
    if (c.hallRuns) {
      ASSERT_TRUE(hall.Claim()) << c.name;
      window = std::make_unique<platform::MessageWindow>(kHallInstanceName, "Zenvo游戏中心", record);
    } else {
      ASSERT_TRUE(launcher.Claim()) << c.name;
      window = std::make_unique<platform::MessageWindow>(kLauncherWindowClass, "Zenvo游戏中心", record);
    }
    const auto code = WaitForExit(StartDired());
    ASSERT_TRUE(code) << c.name;
    EXPECT_NE(*code, 0) << c.name;
    const std::vector<std::uint32_t> expected =
        c.hallRuns ? std::vector<std::uint32_t>{kWmShowHallRequest}
                   : std::vector<std::uint32_t>{platform::kWmShowWindow, platform::kWmActivate};
    EXPECT_EQ(heard, expected) << c.name;
    EXPECT_EQ(platform::FindWindow("PlazaUpdate"), c.hallRuns ? 0u : window->Handle()) << c.name;
    if (c.hallRuns) hall.Release();
  }
}

TEST_F(PlazaAppTest, CommandLineIsHandedToTheHallUnchangedOnlyWithAnAccount) {
  InstallStandInHall(program);
  PutFile(program + "/__download/plaza/Halvix.dat", "new hall data");
  struct Case {
    const char* name;
    std::string line;
    bool handedOver;
  } cases[] = {
      {"no account", BuildUpdateOnlyCommandLine("plaza"), false},
      {"account", BuildHallCommandLine(u"棋手", u"pw", true, false, "plaza"), true},
  };
  for (const auto& c : cases) {
    fs::remove(program + "/Halvix.started");
    const auto code = WaitForExit(StartDired({c.line}));
    ASSERT_TRUE(code) << c.name;
    EXPECT_NE(*code, 0) << c.name;  // the launcher itself does not stay
    // Dired has ended: a hall it never started cannot show up later.
    const std::string started = c.handedOver ? HallStarted(program) : FileText(program + "/Halvix.started");
    EXPECT_EQ(started, c.handedOver ? "1\n" + c.line : std::string()) << c.name;
    // "c" names the update folder, which is moved into place first in both cases.
    EXPECT_EQ(FileText(program + "/Halvix.dat"), "new hall data") << c.name;
    EXPECT_EQ(platform::FindWindow("PlazaUpdate"), 0u) << c.name;
  }
}

}  // namespace
}  // namespace zenvo::windows
