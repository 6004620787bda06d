// The serving side of the desktop socket against peers that misbehave: idle and slow
// connections, too many of them, and the socket file when the serving process ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Desktop.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "platform/Process.h"
#include "platform/detail/Desktop.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo::platform;
using detail::DesktopRequest;
using detail::DesktopResponse;

namespace {

// Sets the serving limits for one test and puts the previous ones back.
class ScopedLimits {
 public:
  ScopedLimits(int maxConnections, int deliveryMs)
      : m_previous(detail::SetDesktopServerLimits({maxConnections, deliveryMs})) {}
  ~ScopedLimits() { detail::SetDesktopServerLimits(m_previous); }

 private:
  detail::DesktopServerLimits m_previous;
};

// A raw connection to this process's own desktop socket, as any process of the user can open.
int ConnectToOwnSocket() {
  std::string path = detail::DesktopSocketPath(static_cast<std::uint32_t>(::getpid()));
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

// True once the server has closed the connection without answering.
bool HungUp(int fd) {
  if (!Readable(fd)) return false;
  char c;
  ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN);
}

DesktopRequest Request(detail::DesktopOp op, WindowHandle window, std::uint32_t message,
                       std::uint32_t payloadSize = 0) {
  DesktopRequest req{};
  req.magic = detail::kDesktopMagic;
  req.op = op;
  req.localId = static_cast<std::uint32_t>(window & 0xFFFFFFFFu);
  req.message = message;
  req.payloadSize = payloadSize;
  return req;
}

// Sends a request without payload and pumps messages until its answer arrives.
std::optional<DesktopResponse> Ask(int fd, const DesktopRequest& req) {
  if (::send(fd, &req, sizeof req, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof req)) return std::nullopt;
  if (!PumpUntil([&] { return Readable(fd); }, 10000)) return std::nullopt;
  DesktopResponse resp{};
  if (::recv(fd, &resp, sizeof resp, MSG_WAITALL) != static_cast<ssize_t>(sizeof resp)) return std::nullopt;
  return resp;
}

std::unique_ptr<Process> StartPeer(const std::vector<std::string>& args) {
  return Process::Start(zenvo::test::TestBinDirectory() + "/platform_peer", args);
}

// A window that counts the copy-data records it receives and the ticks of its timer 1, which
// tells that the message loop keeps turning.
struct CountingWindow {
  explicit CountingWindow(const std::string& cls)
      : window(cls, "", [this](std::uint32_t m, WParam wp, LParam lp) -> LResult {
          if (m == kWmTimer && wp == 1) ++ticks;
          if (m != kWmCopyData) return 0;
          ++records;
          return 1000 + reinterpret_cast<const CopyData*>(lp)->size;
        }) {
    SetTimer(window.Handle(), 1, 10);
  }
  int records = 0;
  int ticks = 0;
  MessageWindow window;
};

}  // namespace

TEST(DesktopServerTest, IdleConnectionsDoNotHoldUpTheLoopOrAGoodSender) {
  ScopedLimits limits(32, 60000);  // the idle ones stay within their time for the whole test
  CountingWindow target("IdleTarget");
  std::vector<int> idle;
  for (int i = 0; i < 20; ++i) {
    idle.push_back(ConnectToOwnSocket());
    ASSERT_GE(idle.back(), 0);
  }
  DesktopRequest half = Request(detail::kOpIsWindow, target.window.Handle(), 0);
  ASSERT_EQ(::send(idle[0], &half, sizeof half / 2, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof half / 2));

  // The peer finds our window and sends three records, each answered by our handler.
  auto peer = StartPeer({"pingpong", "GoodSender", "IdleTarget", "3"});
  ASSERT_TRUE(peer);
  PumpUntil([&] { return target.records >= 3 && target.ticks >= 20; }, 30000);
  EXPECT_EQ(target.records, 3);
  EXPECT_GE(target.ticks, 20);
  for (int fd : idle) EXPECT_FALSE(HungUp(fd));  // still waiting: neither answered nor dropped

  for (int fd : idle) ::close(fd);
  WindowHandle sender = 0;
  PumpUntil([&] { return (sender = FindWindow("GoodSender")) != 0; }, 10000);
  PostMessage(sender, kWmClose, 0, 0);
  ASSERT_TRUE(peer->Wait(10000));
  EXPECT_EQ(peer->ExitCode(), 0);  // every record got its right answer
}

TEST(DesktopServerTest, SlowPeerIsDroppedAtItsDeadline) {
  ScopedLimits limits(32, 200);
  CountingWindow target("SlowTarget");
  int fd = ConnectToOwnSocket();
  ASSERT_GE(fd, 0);
  constexpr int kPayload = 1000;
  DesktopRequest req = Request(detail::kOpSend, target.window.Handle(), kWmCopyData, kPayload);
  ASSERT_EQ(::send(fd, &req, sizeof req, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof req));

  // The payload arrives a byte at a time: each byte in good time, the whole never.
  std::atomic<bool> dropped{false}, stop{false};
  std::atomic<int> sent{0};
  std::thread dribbler([&] {
    while (!stop && sent < kPayload) {
      if (::send(fd, "x", 1, MSG_NOSIGNAL) != 1) {
        dropped = true;
        return;
      }
      ++sent;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  PumpUntil([&] { return dropped && target.ticks >= 10; }, 20000);
  stop = true;
  dribbler.join();
  ::close(fd);
  EXPECT_TRUE(dropped);
  EXPECT_LT(sent, kPayload);
  EXPECT_EQ(target.records, 0);
  EXPECT_GE(target.ticks, 10);
}

TEST(DesktopServerTest, ConnectionsOverTheCapAreRefused) {
  ScopedLimits limits(3, 60000);
  CountingWindow target("CappedTarget");
  std::vector<int> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(ConnectToOwnSocket());
    ASSERT_GE(held.back(), 0);
  }
  int extra = ConnectToOwnSocket();
  ASSERT_GE(extra, 0);
  EXPECT_TRUE(PumpUntil([&] { return HungUp(extra); }, 10000));
  ::close(extra);
  for (int fd : held) EXPECT_FALSE(HungUp(fd));

  // A freed place takes a new connection, whose request is answered.
  ::close(held.back());
  held.pop_back();
  int next = ConnectToOwnSocket();
  ASSERT_GE(next, 0);
  auto resp = Ask(next, Request(detail::kOpIsWindow, target.window.Handle(), 0));
  ASSERT_TRUE(resp);
  EXPECT_EQ(resp->magic, detail::kDesktopMagic);
  EXPECT_EQ(resp->result, 1);
  ::close(next);
  for (int fd : held) ::close(fd);
}

TEST(DesktopServerTest, RequestsThatNoServerTakesAreDropped) {
  ScopedLimits limits(32, 60000);
  CountingWindow target("StrictTarget");
  struct Case {
    const char* name;
    void (*spoil)(DesktopRequest&);
  };
  const Case cases[] = {
      {"wrong magic", [](DesktopRequest& r) { r.magic ^= 1; }},
      {"record over the limit", [](DesktopRequest& r) { r.payloadSize = kMaxCopyDataSize + 1; }},
      {"unknown operation", [](DesktopRequest& r) { r.op = 99; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopRequest req = Request(detail::kOpSend, target.window.Handle(), kWmCopyData, 4);
    c.spoil(req);
    int fd = ConnectToOwnSocket();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, &req, sizeof req, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof req));
    EXPECT_TRUE(PumpUntil([&] { return HungUp(fd); }, 10000));
    ::close(fd);
  }
  EXPECT_EQ(target.records, 0);
}

TEST(DesktopServerTest, SocketFileIsGoneWhenTheServingProcessEnds) {
  struct Case {
    const char* title;
    int signal;            // 0: asked to close and ends normally
    bool leftUntilLooked;  // a killed process cannot clean up: the next look removes the file
  };
  const Case cases[] = {
      {"closed", 0, false},       {"terminated", SIGTERM, false}, {"interrupted", SIGINT, false},
      {"hung up", SIGHUP, false}, {"killed", SIGKILL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The peer takes the signals with their default action, whatever this process inherited.
    struct sigaction defaults = {};
    struct sigaction saved[2] = {};
    defaults.sa_handler = SIG_DFL;
    ::sigaction(SIGINT, &defaults, &saved[0]);
    ::sigaction(SIGHUP, &defaults, &saved[1]);
    auto peer = StartPeer({"window", "Ending", c.title});
    ::sigaction(SIGINT, &saved[0], nullptr);
    ::sigaction(SIGHUP, &saved[1], nullptr);
    ASSERT_TRUE(peer);
    WindowHandle window = 0;
    ASSERT_TRUE(PumpUntil([&] { return (window = FindWindow("Ending", c.title)) != 0; }, 10000));
    const std::string path = detail::DesktopSocketPath(static_cast<std::uint32_t>(peer->Pid()));
    ASSERT_TRUE(std::filesystem::exists(path));

    if (c.signal == 0) {
      PostMessage(window, kWmClose, 0, 0);
    } else {
      ::kill(peer->Pid(), c.signal);
    }
    ASSERT_TRUE(peer->Wait(10000));
    EXPECT_EQ(peer->ExitCode(), c.signal == 0 ? 0 : 128 + c.signal);  // the signal still ends it
    EXPECT_EQ(std::filesystem::exists(path), c.leftUntilLooked);
    EXPECT_EQ(FindWindow("Ending", c.title), 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}
