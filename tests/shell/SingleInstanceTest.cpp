// The single-instance rules against a real second launcher or hall.
#include <gtest/gtest.h>

#include "platform/Desktop.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "platform/Process.h"
#include "shell/SingleInstance.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo;
using namespace zenvo::platform;

namespace {

struct RunningPeer {
  std::unique_ptr<Process> process;
  WindowHandle window = 0;
};

// Starts the peer as a running launcher or hall and waits for its window.
RunningPeer StartPeer(const std::string& mode, const std::string& windowClass) {
  RunningPeer peer;
  peer.process = Process::Start(test::TestBinDirectory() + "/startup_peer", {mode});
  if (peer.process) PumpUntil([&] { return (peer.window = FindWindow(windowClass)) != 0; }, 20000);
  return peer;
}

// Closes the peer; what its window received.
int RequestsSeen(RunningPeer& peer) {
  SendMessage(peer.window, kWmClose, 0, 0);
  if (!peer.process->Wait(20000)) return -1;
  return peer.process->ExitCode().value_or(-1);
}

}  // namespace

TEST(SingleInstanceTest, SecondLauncherShowsTheFirstAndEnds) {
  RunningPeer first = StartPeer("launcher", kLauncherWindowClass);
  ASSERT_NE(first.window, 0u);
  {
    CLauncherInstance second;
    EXPECT_FALSE(second.Claim());
  }
  EXPECT_EQ(RequestsSeen(first), 2 | 4);  // shown normally and brought to the front
  CLauncherInstance alone;                // the first one's mutexes went with it
  EXPECT_TRUE(alone.Claim());
}

TEST(SingleInstanceTest, LauncherWhileTheHallRunsAsksTheHallToShow) {
  RunningPeer hall = StartPeer("hall", kHallInstanceName);
  ASSERT_NE(hall.window, 0u);
  {
    CLauncherInstance launcher;
    EXPECT_FALSE(launcher.Claim());
    CHallInstance secondHall;
    EXPECT_FALSE(secondHall.Claim());
  }
  EXPECT_EQ(RequestsSeen(hall), 1 | 2);  // the 0x800 request, then brought to the front
}

TEST(SingleInstanceTest, HallWithoutWindowKeepsOtherHallsOut) {
  RunningPeer starting = StartPeer("hall-starting", "HallStarting");
  ASSERT_NE(starting.window, 0u);
  {
    CHallInstance second;
    EXPECT_FALSE(second.Claim());
  }
  EXPECT_EQ(RequestsSeen(starting), 0);  // nothing was activated
  CHallInstance alone;
  EXPECT_TRUE(alone.Claim());
  alone.Release();
  CHallInstance next;
  EXPECT_TRUE(next.Claim());
}
