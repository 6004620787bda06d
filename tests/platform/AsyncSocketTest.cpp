/*
 * Checks that AsyncSocket reports socket events as window messages: name lookup, connect, read and
 * close, a refused connect, and a send into a full socket. Each test opens the socket on a
 * MessageWindow with kSocketMessage, drives the loop with PumpUntil, and logs each (event, error)
 * pair that SocketEvent and SocketError decode from LParam. The far side is a plain blocking POSIX
 * socket taken from Listener. Connect must be followed by a connect event before data or close
 * events are awaited.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/AsyncSocket.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"

using namespace zenvo::platform;

namespace {

// The message id the socket's events arrive with; every handler below filters on it.
constexpr std::uint32_t kSocketMessage = kWmUser + 10;

// A plain listening socket on an ephemeral loopback port.
struct Listener {
  int fd = -1;
  std::uint16_t port = 0;
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves port 0, so bind takes a free port, which getsockname then reads
    // back. The backlog is 4.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd, 4);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  ~Listener() { ::close(fd); }
  // Blocks until a connection is pending.
  int Accept() { return ::accept(fd, nullptr, nullptr); }
};

// Events in the order they arrived, each as (event, error); Has searches for the event alone.
struct Events {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> list;
  bool Has(std::uint16_t event) const {
    for (auto& e : list)
      if (e.first == event) return true;
    return false;
  }
};

}  // namespace

TEST(AsyncSocketTest, ResolvesDottedAddressesAndNames) {
  // ResolveIPv4 returns the address in network byte order. A name under the reserved .invalid
  // domain never resolves.
  EXPECT_EQ(ResolveIPv4("127.0.0.1"), htonl(INADDR_LOOPBACK));
  EXPECT_EQ(ResolveIPv4("localhost"), htonl(INADDR_LOOPBACK));
  EXPECT_FALSE(ResolveIPv4("").has_value());
  EXPECT_FALSE(ResolveIPv4("no-such-host.invalid").has_value());
}

TEST(AsyncSocketTest, ConnectReadAndCloseArriveAsMessages) {
  Listener listener;
  Events events;
  AsyncSocket socket;
  std::string received;
  MessageWindow owner("Sock", "", [&](std::uint32_t m, WParam, LParam lp) -> LResult {
    if (m != kSocketMessage) return 0;
    events.list.emplace_back(SocketEvent(lp), SocketError(lp));
    if (SocketEvent(lp) == kSocketRead) {
      // Reads at most 3 bytes per read event, so 10 bytes take several events. The test only
      // passes if read events keep coming while data remains.
      char buf[3];  // small reads: the rest comes with the next read event
      long n = socket.Receive(buf, sizeof buf);
      if (n > 0) received.append(buf, static_cast<size_t>(n));
    }
    return 1;
  });
  ASSERT_TRUE(socket.Open(owner.Handle(), kSocketMessage));
  // Small command packets leave at once, not held back to be merged.
  int noDelay = 0;
  socklen_t size = sizeof noDelay;
  // TCP_NODELAY must already be set once Open returns, before any connect.
  ASSERT_EQ(::getsockopt(socket.Handle(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
  EXPECT_NE(noDelay, 0);
  // Connect returns 0 even while the connection is still in progress; the first logged event must
  // be the connect with error 0.
  ASSERT_EQ(socket.Connect(htonl(INADDR_LOOPBACK), listener.port), 0);
  int server = listener.Accept();
  ASSERT_GE(server, 0);
  ASSERT_TRUE(PumpUntil([&] { return events.Has(kSocketConnect); }, 5000));
  EXPECT_EQ(events.list.front(), (std::pair<std::uint16_t, std::uint16_t>{kSocketConnect, 0}));

  ASSERT_EQ(socket.Send("hello", 5), 5);
  char buf[5];
  // MSG_WAITALL makes recv wait for all 5 bytes.
  ASSERT_EQ(::recv(server, buf, 5, MSG_WAITALL), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");

  ::send(server, "0123456789", 10, 0);
  ASSERT_TRUE(PumpUntil([&] { return received.size() == 10; }, 5000));
  EXPECT_EQ(received, "0123456789");
  ::close(server);
  ASSERT_TRUE(PumpUntil([&] { return events.Has(kSocketClose); }, 5000));
  // Closing the server's end must produce a close event, and it must be the last one logged.
  EXPECT_EQ(events.list.back().first, kSocketClose);
}

TEST(AsyncSocketTest, RefusedConnectReportsTheError) {
  std::uint16_t port;
  {
    // The listener is closed again right away, so a connect to its port is normally refused.
    Listener closed;  // take a free port, then free it again
    port = closed.port;
  }
  Events events;
  MessageWindow owner("Sock", "", [&](std::uint32_t m, WParam, LParam lp) -> LResult {
    if (m == kSocketMessage) events.list.emplace_back(SocketEvent(lp), SocketError(lp));
    return 0;
  });
  AsyncSocket socket;
  ASSERT_TRUE(socket.Open(owner.Handle(), kSocketMessage));
  int rc = socket.Connect(htonl(INADDR_LOOPBACK), port);
  // The refusal comes one of two ways: straight from Connect as ECONNREFUSED, or later as a
  // connect event whose error is ECONNREFUSED.
  if (rc == 0) {
    ASSERT_TRUE(PumpUntil([&] { return !events.list.empty(); }, 5000));
    EXPECT_EQ(events.list[0].first, kSocketConnect);
    EXPECT_EQ(events.list[0].second, ECONNREFUSED);
  } else {
    EXPECT_EQ(rc, ECONNREFUSED);
  }
}

TEST(AsyncSocketTest, FullSocketSendsWhatItTakesAndReportsWritable) {
  Listener listener;
  Events events;
  MessageWindow owner("Sock", "", [&](std::uint32_t m, WParam, LParam lp) -> LResult {
    if (m == kSocketMessage) events.list.emplace_back(SocketEvent(lp), SocketError(lp));
    return 0;
  });
  AsyncSocket socket;
  ASSERT_TRUE(socket.Open(owner.Handle(), kSocketMessage));
  ASSERT_EQ(socket.Connect(htonl(INADDR_LOOPBACK), listener.port), 0);
  int server = listener.Accept();
  ASSERT_TRUE(PumpUntil([&] { return events.Has(kSocketConnect); }, 5000));
  // 64 MiB is more than the socket buffers take while the peer reads nothing, so Send must return
  // a partial count instead of blocking.
  std::string big(64 * 1024 * 1024, 'b');
  long sent = socket.Send(big.data(), big.size());
  ASSERT_GT(sent, 0);
  ASSERT_LT(static_cast<size_t>(sent), big.size());  // the peer reads nothing: it would block
  std::vector<char> sink(1 << 20);
  // Each poll drains up to 1 MiB from the server without blocking, freeing room until a write
  // event appears. PumpUntil's result is ignored, and the write event is checked afterwards.
  PumpUntil(
      [&] {
        ::recv(server, sink.data(), sink.size(), MSG_DONTWAIT);
        return events.Has(kSocketWrite);
      },
      10000);
  EXPECT_TRUE(events.Has(kSocketWrite));
  ::close(server);
}
