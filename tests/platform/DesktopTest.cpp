// Windows of two processes: finding, sending copy-data both ways at once, and what is left
// when a process dies.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "platform/Desktop.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "platform/Process.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo::platform;
using namespace std::string_view_literals;

namespace {

// Starts the helper binary platform_peer from the test binary directory with the given arguments;
// a null result means the start failed.
std::unique_ptr<Process> StartPeer(const std::vector<std::string>& args) {
  return Process::Start(zenvo::test::TestBinDirectory() + "/platform_peer", args);
}

// Pumps this process's messages for up to 10000 ms until FindWindow matches, and returns 0 if
// nothing appeared in time; an empty title matches on class alone.
WindowHandle WaitForWindow(std::string_view cls, std::string_view title = {}) {
  WindowHandle found = 0;
  // The assignment inside the predicate keeps the handle that was found, so the caller gets it
  // without a second lookup.
  PumpUntil([&] { return (found = FindWindow(cls, title)) != 0; }, 10000);
  return found;
}

}  // namespace

TEST(DesktopTest, FindsWindowsOfAnotherProcessByClassAndTitle) {
  auto peer = StartPeer({"window", "PeerClass", "对方窗口"});
  ASSERT_TRUE(peer);
  WindowHandle byClass = WaitForWindow("PeerClass");
  ASSERT_NE(byClass, 0u);
  // The window must belong to the peer process, so its owner id is compared with the peer's pid as
  // an unsigned 32-bit value.
  EXPECT_EQ(WindowProcessId(byClass), static_cast<std::uint32_t>(peer->Pid()));
  EXPECT_EQ(FindWindow({}, "对方窗口"), byClass);
  EXPECT_EQ(FindWindow("PeerClass", "对方窗口"), byClass);
  EXPECT_EQ(FindWindow("PeerClass", "another"), 0u);
  // The sv literal keeps the trailing NUL in its length, so this title is one byte longer than the
  // peer's; a zero result shows the comparison uses the whole length and does not stop at the NUL.
  EXPECT_EQ(FindWindow("PeerClass", "对方窗口\0"sv), 0u);  // the title is matched whole, as here
  EXPECT_EQ(FindWindow("NoSuchClass"), 0u);
  EXPECT_TRUE(IsWindow(byClass));
  EXPECT_EQ(WindowClassName(byClass), "PeerClass");
  EXPECT_EQ(WindowTitle(byClass), "对方窗口");
  // The peer answers user message 5 with twice wParam, so 21 comes back as 42 across the process
  // boundary.
  EXPECT_EQ(SendMessage(byClass, kWmUser + 5, 21, 0), 42);

  // Our own windows come first.
  MessageWindow mine("PeerClass", "mine", [](std::uint32_t, WParam, LParam) -> LResult { return 0; });
  // Once this process has a window of the same class, a lookup by class returns that window, not
  // the peer's.
  EXPECT_EQ(FindWindow("PeerClass"), mine.Handle());

  // The peer's handler posts a quit with code 0 on close, and the exit code checks that its loop
  // ended that way.
  PostMessage(byClass, kWmClose, 0, 0);
  EXPECT_TRUE(peer->Wait(10000));
  EXPECT_EQ(peer->ExitCode(), 0);
}

TEST(DesktopTest, CopyDataBothWaysAtOnceDoesNotDeadlock) {
  int received = 0;
  // Counts every copy-data arrival from the peer. Kind 3 is the peer's nested send back and is
  // answered with 500 + size. Every other kind is answered with 1000 + size, which is what the
  // peer checks for.
  MessageWindow mine("TestSide", "", [&](std::uint32_t m, WParam, LParam lp) -> LResult {
    if (m != kWmCopyData) return 0;
    auto* record = reinterpret_cast<const CopyData*>(lp);
    ++received;
    return record->kind == 3 ? 500 + record->size : 1000 + record->size;
  });
  constexpr int kCount = 150;
  auto peer = StartPeer({"pingpong", "PeerSide", "TestSide", std::to_string(kCount)});
  ASSERT_TRUE(peer);
  WindowHandle other = WaitForWindow("PeerSide");
  ASSERT_NE(other, 0u);

  // While we send to the peer, the peer sends to us: each side serves the other while waiting.
  int wrong = 0;
  for (int i = 0; i < kCount; ++i) {
    // Block sizes cycle through 0..52, so empty blocks are sent too; the peer answers kind 1 with
    // 1000 + size.
    std::string block(static_cast<size_t>(i % 53), 'y');
    if (SendCopyData(other, mine.Handle(), 1, block.data(), static_cast<std::uint32_t>(block.size())) !=
        static_cast<LResult>(1000 + block.size()))
      ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  // A nested send: the peer's handler sends back to us before it answers.
  const char payload[] = "嵌套";
  // sizeof payload includes the terminating NUL. The peer turns kind 2 into a kind-3 send back to
  // this window, which answers 500 + n, and the peer adds 1; for an n-byte payload the result is
  // 500 + n + 1.
  EXPECT_EQ(SendCopyData(other, mine.Handle(), 2, payload, sizeof payload), 500 + sizeof payload + 1);
  // Arrivals are the peer's kCount kind-1 sends plus the one nested kind-3 send; pumping collects
  // any peer sends still in flight after this side's loop ends.
  PumpUntil([&] { return received >= kCount + 1; }, 20000);
  EXPECT_EQ(received, kCount + 1);

  PostMessage(other, kWmClose, 0, 0);
  ASSERT_TRUE(peer->Wait(10000));
  // The peer exits with 4 if any answer it got was wrong, or with 3 if it never found this window.
  EXPECT_EQ(peer->ExitCode(), 0);  // the peer saw only right answers too
}

TEST(DesktopTest, DeadProcessWindowsDisappear) {
  auto peer = StartPeer({"window", "Doomed", "doomed"});
  ASSERT_TRUE(peer);
  WindowHandle h = WaitForWindow("Doomed");
  ASSERT_NE(h, 0u);
  ::kill(peer->Pid(), SIGKILL);
  ASSERT_TRUE(peer->Wait(5000));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(FindWindow("Doomed"), 0u);
  // A send to a dead window returns 0 instead of the doubled value.
  EXPECT_EQ(SendMessage(h, kWmUser + 5, 1, 0), 0);
  EXPECT_FALSE(PostMessage(h, kWmUser, 0, 0));
}

TEST(DesktopTest, ShowAndFrontRequestsReachTheWindow) {
  std::vector<std::pair<std::uint32_t, WParam>> seen;
  MessageWindow w("Shown", "", [&](std::uint32_t m, WParam wp, LParam) -> LResult {
    seen.emplace_back(m, wp);
    return 0;
  });
  // The handler records both requests before the size check below, with no pumping in between.
  EXPECT_TRUE(ShowWindow(w.Handle(), kSwRestore));
  EXPECT_TRUE(BringWindowToFront(w.Handle()));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::pair<std::uint32_t, WParam>{kWmShowWindow, kSwRestore}));
  // Only the id of the activation message is checked; its wParam is left open.
  EXPECT_EQ(seen[1].first, kWmActivate);
  // Handle 0 names no window, so the request fails.
  EXPECT_FALSE(ShowWindow(0, kSwShow));
}

TEST(DesktopTest, RuntimeFolderIsPrivate) {
  std::string dir = RuntimeDirectory();
  ASSERT_FALSE(dir.empty());
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  // Only the permission bits are compared: owner read, write and search, and nothing for group or
  // others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}
