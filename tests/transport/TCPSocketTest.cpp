/*
 * Drives the packet socket through its helper against a PacketServer, a bare listener and a
 * refusing loopback port, and checks what its sink hears in each case. Most tests link through the
 * fixture's Link, push bytes from the server end with SendPacket or SendRaw, and pump the message
 * loop until the expected events appear. The close reasons seen are 1 for a local close or
 * destruction, 2 for a peer close, 3 after a refused connect or a handshake timeout, and 4 for
 * protocol errors, a refused packet, a connect while linked and a stalled send queue. Virtual-time
 * tests advance the clock instead of waiting.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <stdexcept>

#include "platform/Clock.h"
#include "tests/transport/SocketTestSupport.h"
#include "transport/TCPSocket.h"

using namespace zenvo;
using namespace zenvo::test;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The same seed always gives the same bytes, so a failing case repeats exactly.
Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes data(size);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  return data;
}

// Encodes one packet for SendRaw; the send-queue test relies on each packet being its payload plus
// 8 header bytes.
Bytes Packet(std::uint16_t main, std::uint16_t sub, const Bytes& payload) {
  PacketCodec codec;
  auto p = codec.Encode(main, sub, payload.data(), payload.size());
  return Bytes(p.begin(), p.end());
}

// A socket created through its helper, bound to a recording sink.
struct Client {
  RecordingSink sink;  // outlives the socket, which reports its last close while destroyed
  CTCPSocketHelper helper;
  Client() {
    EXPECT_TRUE(helper.CreateInstance());
    EXPECT_TRUE(helper->SetSocketSink(&sink));
  }
  // Reaches members of the concrete class, such as GetPendingSendSize and SetHandshakeDeadline, by
  // casting the helper's interface.
  CTCPSocket* Socket() const { return static_cast<CTCPSocket*>(helper.GetInterface()); }
  // True only when the connect was started; its outcome arrives later as a link event.
  bool ConnectTo(std::uint16_t port) { return helper->ConnectServer(Loopback(), port) == ConnectUnderWay; }
};

class TCPSocketTest : public ::testing::Test {
 protected:
  // A client linked to a fresh server; returns the server's end of the connection.
  devserver::PacketConnection* Link(devserver::PacketServerOptions options = {.keepAliveMs = 0}) {
    server = StartServer(log, std::move(options));
    if (!client.ConnectTo(server->Port())) return nullptr;
    if (!client.sink.WaitFor("link 0")) return nullptr;
    // The client's link event and the server's linked callback come from different ends, so both
    // are awaited before the server's connection is handed out.
    if (!platform::PumpUntil([&] { return !log.linked.empty(); }, 5000)) return nullptr;
    return log.linked.front();
  }

  // Declared before server so it is destroyed after it, since the server's handlers write into it;
  // client is declared last and destroyed first, while the server still exists.
  ServerLog log;
  std::unique_ptr<devserver::PacketServer> server;
  Client client;
};

}  // namespace

TEST(TCPSocketInterfaceTest, QueryFollowsTheVersionRule) {
  CTCPSocketHelper helper;
  ASSERT_TRUE(helper.CreateInstance());
  ITCPSocket* socket = helper.GetInterface();
  struct Case {
    std::uint32_t version;
    bool answered;
  };
  // For both interfaces only the entries marked true are answered; every other entry differs from
  // 0x06010100 in exactly one byte.
  const Case cases[] = {{0x06010100, true},  {0x06010000, true},  {0x06010200, false},
                        {0x07010100, false}, {0x06020100, false}, {0x06010101, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(socket->QueryInterface(ITCPSocket::kGuid, c.version) != nullptr, c.answered);
    EXPECT_EQ(socket->QueryInterface(IUnknownEx::kGuid, c.version) != nullptr, c.answered);
  }
  // The socket never hands out the sink interface, even at the current version.
  EXPECT_EQ(socket->QueryInterface(ITCPSocketSink::kGuid, kInterfaceVersion), nullptr);

  // A sink without ITCPSocketSink is refused.
  struct NoSink : IUnknownEx {
    void Release() override {}
    void* QueryInterface(const Guid&, std::uint32_t) override { return nullptr; }
  } noSink;
  // Refused because NoSink answers no query; a null sink is refused too.
  EXPECT_FALSE(socket->SetSocketSink(&noSink));
  EXPECT_FALSE(socket->SetSocketSink(nullptr));
  // TestProxy reports false here, while SetProxyInfo accepts a value-initialized entry.
  EXPECT_FALSE(socket->TestProxy());
  tagProxyServerInfo proxy{};
  EXPECT_TRUE(socket->SetProxyInfo(1, proxy));
}

TEST(TCPSocketInterfaceTest, HelperDescribesAFailedCreation) {
  CTempldateHelperStatic<ITCPSocket, CTCPSocket> ok;
  EXPECT_TRUE(ok.CreateInstance());
  // A successful creation leaves the error description empty.
  EXPECT_EQ(ok.GetErrorDescribe(), "");

  // A class whose constructor throws.
  class Failing final : public ITCPSocket {
   public:
    // The exception's message is what the helper's description must carry.
    Failing() { throw std::runtime_error("内存不足"); }
    void Release() override { delete this; }
    void* QueryInterface(const Guid&, std::uint32_t) override { return this; }
    void SetSocketID(std::uint16_t) override {}
    bool SetSocketSink(IUnknownEx*) override { return false; }
    std::uint8_t GetSocketStatus() override { return 0; }
    std::uint32_t GetLastSendTime() override { return 0; }
    std::uint32_t GetLastRecvTime() override { return 0; }
    bool TestProxy() override { return false; }
    bool SetProxyInfo(std::uint8_t, const tagProxyServerInfo&) override { return false; }
    void CloseSocket() override {}
    std::uint8_t ConnectServer(std::u16string_view, std::uint16_t) override { return 1; }
    std::uint8_t Connect(std::uint32_t, std::uint16_t) override { return 1; }
    bool SendData(std::uint16_t, std::uint16_t, const void*, std::uint16_t) override { return false; }
    bool SendCommand(std::uint16_t, std::uint16_t) override { return false; }
  };
  CTempldateHelperStatic<ITCPSocket, Failing> failing;
  // CreateInstance reports false for the throwing constructor; the helper then tests false and its
  // description wraps the exception's message in a fixed sentence.
  EXPECT_FALSE(failing.CreateInstance());
  EXPECT_FALSE(failing);
  EXPECT_EQ(failing.GetErrorDescribe(), "由于“内存不足”，组件创建失败");
}

TEST_F(TCPSocketTest, LinksAfterTheHandshakeAndCarriesCommandsBothWays) {
  auto* connection = Link();
  ASSERT_NE(connection, nullptr);
  // Once linked, the status is SocketConnected and link 0 is the only event so far.
  EXPECT_EQ(client.helper->GetSocketStatus(), SocketConnected);
  EXPECT_EQ(client.sink.events, (std::vector<std::string>{"link 0"}));
  EXPECT_TRUE(connection->IsLinked());  // the server checked the 264-byte answer

  const Bytes request = RandomBytes(329, 1);
  ASSERT_TRUE(client.helper->SendData(1, 2, request.data(), static_cast<std::uint16_t>(request.size())));
  // A command without payload reaches the server with an empty payload.
  ASSERT_TRUE(client.helper->SendCommand(3, 901));
  // Both arrive in send order, the data packet first.
  ASSERT_TRUE(platform::PumpUntil([&] { return log.commands.size() == 2; }, 5000));
  EXPECT_EQ(log.commands[0].command.mainCommand, 1);
  EXPECT_EQ(log.commands[0].command.subCommand, 2);
  EXPECT_EQ(log.commands[0].payload, request);
  EXPECT_EQ(log.commands[1].command.subCommand, 901);
  EXPECT_TRUE(log.commands[1].payload.empty());

  const Bytes reply = Bytes(249, 0x11);
  connection->SendPacket(1, 100, reply);
  // The reply shows up in the sink with its main/sub command and length, here 1/100 and 249 bytes.
  ASSERT_TRUE(client.sink.WaitFor("read 1/100 249"));
  EXPECT_EQ(client.sink.reads[0].payload, reply);
}

TEST_F(TCPSocketTest, AssemblesSplitPacketsAndDeliversSeveralFromOneRead) {
  auto* connection = Link();
  ASSERT_NE(connection, nullptr);
  const Bytes big = RandomBytes(5000, 2);
  // The packet is 5008 bytes: 5000 of payload and an 8-byte header.
  Bytes split = Packet(2, 100, big);
  connection->SendRaw(std::span(split).first(3));  // not even a header yet
  // A predicate that never holds just runs the loop for 50 ms, so the client reads each partial
  // piece.
  platform::PumpUntil([] { return false; }, 50);
  connection->SendRaw(std::span(split).subspan(3, 2000));
  platform::PumpUntil([] { return false; }, 50);
  // 3 + 2000 bytes have arrived, still short of 5008, so nothing is delivered yet.
  EXPECT_TRUE(client.sink.reads.empty());
  connection->SendRaw(std::span(split).subspan(2003));
  ASSERT_TRUE(client.sink.WaitFor("read 2/100 5000"));
  EXPECT_EQ(client.sink.reads[0].payload, big);

  Bytes several;
  for (std::uint16_t sub = 1; sub <= 5; ++sub) {
    // Payloads of 10, 20, 30, 40 and 50 bytes, each filled with its own sub command.
    Bytes p = Packet(2, sub, Bytes(sub * 10u, static_cast<std::uint8_t>(sub)));
    several.insert(several.end(), p.begin(), p.end());
  }
  connection->SendRaw(several);
  // 2/5 with 50 bytes is the last packet in the write, so waiting for it waits for all five.
  ASSERT_TRUE(client.sink.WaitFor("read 2/5 50"));
  ASSERT_EQ(client.sink.reads.size(), 6u);
  // reads[0] is the 5000-byte packet, so sub n sits at index n.
  for (std::uint16_t sub = 1; sub <= 5; ++sub) EXPECT_EQ(client.sink.reads[sub].command.subCommand, sub);
}

TEST_F(TCPSocketTest, PacketsBehindTheHandshakeArriveToo) {
  // The server's first write carries the handshake and two packets at once.
  Bytes opening(264, 0);
  // The length field at offset 2 declares the whole handshake as 264 bytes, as in SlowServer's
  // opening.
  WriteU16LE(opening.data() + 2, 264);
  for (int i = 0; i < 256; ++i) opening[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
  for (std::uint16_t sub : {7, 8}) {
    // The two packets follow the handshake in the same buffer the server writes first.
    Bytes p = Packet(5, sub, Bytes(3, 1));
    opening.insert(opening.end(), p.begin(), p.end());
  }
  devserver::PacketServerOptions options;
  options.handshakeOverride = opening;
  server = StartServer(log, options);
  ASSERT_TRUE(client.ConnectTo(server->Port()));
  ASSERT_TRUE(client.sink.WaitFor("read 5/8 3"));
  // The link is reported before either packet, then both packets in order.
  EXPECT_EQ(client.sink.events, (std::vector<std::string>{"link 0", "read 5/7 3", "read 5/8 3"}));
}

TEST_F(TCPSocketTest, ProtocolErrorsCloseWithReasonFour) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  Bytes badCheck = Packet(2, 100, Bytes(20, 3));
  // Flips one bit of byte 1, the byte this case names the check code.
  badCheck[1] ^= 0x40;
  Bytes unmapped = Packet(2, 100, RandomBytes(20, 3));
  // Byte 0 holds kDataKindMapped in a good packet, as the first case's bytes show; clearing it
  // removes the flag.
  unmapped[0] = 0;
  const Case cases[] = {
      {"oversize header alone", Bytes{kDataKindMapped, 0, 0x01, 0x40, 2, 0, 100, 0}},  // packetSize 16,385
      {"bad check code", badCheck},
      {"missing Mapped flag", unmapped},
      {"packetSize below a header", Bytes{kDataKindMapped, 0, 4, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own log, server and client, so one case's close cannot reach the next.
    ServerLog caseLog;
    auto caseServer = StartServer(caseLog, {.keepAliveMs = 0});
    Client caseClient;
    ASSERT_TRUE(caseClient.ConnectTo(caseServer->Port()));
    ASSERT_TRUE(caseClient.sink.WaitFor("link 0"));
    ASSERT_TRUE(platform::PumpUntil([&] { return !caseLog.linked.empty(); }, 5000));
    caseLog.linked.front()->SendRaw(c.bytes);
    // Every case ends the same way: shut 4 right after link 0, nothing read, and the socket back
    // to idle.
    ASSERT_TRUE(caseClient.sink.WaitFor("shut 4"));
    EXPECT_EQ(caseClient.sink.events, (std::vector<std::string>{"link 0", "shut 4"}));
    EXPECT_EQ(caseClient.helper->GetSocketStatus(), SocketIdle);
  }
}

TEST_F(TCPSocketTest, HandshakeShorterThanAHeaderIsAProtocolError) {
  devserver::PacketServerOptions options;
  // The length field at offset 2 declares only 4 bytes, less than the 8-byte header.
  options.handshakeOverride = Bytes{0, 0, 4, 0, 0, 0, 0, 0};
  server = StartServer(log, options);
  ASSERT_TRUE(client.ConnectTo(server->Port()));
  ASSERT_TRUE(client.sink.WaitFor("shut 4"));
  // Unlike a timeout or a refused connect, no link event comes before the shut.
  EXPECT_EQ(client.sink.events, (std::vector<std::string>{"shut 4"}));
}

// Switches to virtual time for one test.
struct VirtualTime {
  // The destructor turns virtual time off even when an assertion leaves the test early.
  VirtualTime() { platform::UseVirtualTime(true); }
  ~VirtualTime() { platform::UseVirtualTime(false); }
};

// A server that accepts and never sends its handshake is given up at the deadline, like a
// refused connect: the error, then reason 3.
TEST(TCPSocketHandshakeTest, ASilentServerIsGivenUpAtTheDeadline) {
  // Runs once with the default deadline and once with 40 ms set through SetHandshakeDeadline, so
  // the second run shows the setter takes effect.
  const std::uint32_t deadlines[] = {CTCPSocket::kHandshakeDeadlineMs, 40};
  for (std::uint32_t deadline : deadlines) {
    SCOPED_TRACE(deadline);
    VirtualTime time;
    ServerLog silentLog;
    devserver::PacketServerOptions options{.keepAliveMs = 0};
    // An empty override leaves the server silent after accepting.
    options.handshakeOverride = Bytes{};
    auto silent = StartServer(silentLog, options);
    Client client;
    if (deadline != CTCPSocket::kHandshakeDeadlineMs) client.Socket()->SetHandshakeDeadline(deadline);
    ASSERT_TRUE(client.ConnectTo(silent->Port()));
    // The socket reports SocketConnected and the server holds the connection, yet no link event
    // has come, since no handshake arrives.
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return silent->Connections().size() == 1 && client.helper->GetSocketStatus() == SocketConnected; },
        5000));
    // One millisecond short of the deadline nothing is reported: with 40 ms, 39 ms pass silently
    // and the 40th fires the timeout.
    platform::AdvanceTime(deadline - 1);
    EXPECT_TRUE(client.sink.events.empty());
    platform::AdvanceTime(1);
    // The timeout is reported like a refused connect: a link event carrying ETIMEDOUT, then shut
    // 3.
    EXPECT_EQ(client.sink.events, (std::vector<std::string>{"link " + std::to_string(ETIMEDOUT), "shut 3"}));
    EXPECT_EQ(client.helper->GetSocketStatus(), SocketIdle);
    // The server sees the client's close and drops its connection.
    EXPECT_TRUE(platform::PumpUntil([&] { return silent->Connections().empty(); }, 5000));
  }
}

TEST_F(TCPSocketTest, ALinkedConnectionOutlivesTheHandshakeDeadline) {
  VirtualTime time;
  auto* connection = Link();
  ASSERT_NE(connection, nullptr);
  // Three deadlines of virtual time pass after the link; the deadline no longer applies, so the
  // connection still carries a packet.
  platform::AdvanceTime(3 * CTCPSocket::kHandshakeDeadlineMs);
  connection->SendPacket(4, 4, Bytes{});
  ASSERT_TRUE(client.sink.WaitFor("read 4/4 0"));
  EXPECT_EQ(client.sink.events, (std::vector<std::string>{"link 0", "read 4/4 0"}));
}

TEST_F(TCPSocketTest, KeepAliveProbesAreEchoedAndNeverReachTheSink) {
  auto* connection = Link({.keepAliveMs = 40});
  ASSERT_NE(connection, nullptr);
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return server->Connections().size() != 1 || connection->EchoCount() >= 3; }, 5000));
  ASSERT_EQ(server->Connections().size(), 1u);
  connection->SendPacket(0, 7, Bytes{1, 2});  // another transport command: dropped
  connection->SendPacket(4, 4, Bytes{});
  // Only 4/4 reaches the sink: neither the probes nor the main command 0 packet are passed up.
  ASSERT_TRUE(client.sink.WaitFor("read 4/4 0"));
  EXPECT_EQ(client.sink.events, (std::vector<std::string>{"link 0", "read 4/4 0"}));
  EXPECT_EQ(server->Connections().size(), 1u);  // not dropped for a missing echo
}

TEST_F(TCPSocketTest, RefusedConnectReportsTheErrorThenReasonThree) {
  std::uint16_t closedPort;
  {
    // Binding to port 0 on loopback picks a free port, and getsockname reads it back.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    closedPort = ntohs(addr.sin_port);
    ::close(fd);  // bound, never listening: the port refuses
  }
  ASSERT_TRUE(client.ConnectTo(closedPort));
  ASSERT_TRUE(client.sink.WaitFor("shut 3"));
  // A refused connect reports the error in a link event first, then reason 3.
  EXPECT_EQ(client.sink.events, (std::vector<std::string>{"link " + std::to_string(ECONNREFUSED), "shut 3"}));
  EXPECT_EQ(client.helper->GetSocketStatus(), SocketIdle);
}

TEST_F(TCPSocketTest, ClosingAnIdleSocketSaysNothingAndTimesAreZeroAfterAClose) {
  // Closing a socket that never connected reports no shut.
  client.helper->CloseSocket();
  EXPECT_TRUE(client.sink.events.empty());

  platform::UseVirtualTime(true);
  platform::AdvanceTime(7000);  // the tick counter stands at 7 s or more
  auto* connection = Link();
  ASSERT_NE(connection, nullptr);
  // The times are compared in seconds of that counter, so both are at least 7 once the link has
  // had traffic.
  EXPECT_GE(client.helper->GetLastRecvTime(), 7u);
  EXPECT_GE(client.helper->GetLastSendTime(), 7u);
  client.helper->CloseSocket();
  platform::UseVirtualTime(false);
  // A local close of a linked socket is reason 1, and it resets both times to zero.
  EXPECT_EQ(client.sink.events, (std::vector<std::string>{"link 0", "shut 1"}));
  EXPECT_EQ(client.helper->GetLastRecvTime(), 0u);
  EXPECT_EQ(client.helper->GetLastSendTime(), 0u);
  client.helper->CloseSocket();  // idle again: no second shut
  EXPECT_EQ(client.sink.events.size(), 2u);
  // An idle socket refuses to send.
  EXPECT_FALSE(client.helper->SendCommand(1, 1));
}

TEST_F(TCPSocketTest, ConnectWhileConnectedFailsAndClosesTheConnection) {
  ASSERT_NE(Link(), nullptr);
  // Connecting while linked returns ConnectFailed and also drops the current link with reason 4.
  EXPECT_EQ(client.helper->ConnectServer(Loopback(), server->Port()), ConnectFailed);
  EXPECT_EQ(client.sink.events, (std::vector<std::string>{"link 0", "shut 4"}));
  EXPECT_EQ(client.helper->GetSocketStatus(), SocketIdle);
  // The same object connects again afterwards.
  ASSERT_TRUE(client.ConnectTo(server->Port()));
  // The third event is the new link: link 0, shut 4, link 0.
  EXPECT_TRUE(platform::PumpUntil([&] { return client.sink.events.size() == 3; }, 5000));
  EXPECT_EQ(client.sink.events.back(), "link 0");
}

TEST_F(TCPSocketTest, BadArgumentsFailWithoutTouchingTheSocket) {
  // An empty host, port 0, an invalid address and a name that does not resolve all fail at once,
  // with no event and no change of state.
  EXPECT_EQ(client.helper->ConnectServer(u"", 6511), ConnectFailed);
  EXPECT_EQ(client.helper->ConnectServer(Loopback(), 0), ConnectFailed);
  EXPECT_EQ(client.helper->Connect(kInvalidAddress, 6511), ConnectFailed);
  EXPECT_EQ(client.helper->ConnectServer(u"no-such-host.invalid", 6511), ConnectFailed);
  EXPECT_TRUE(client.sink.events.empty());
  EXPECT_EQ(client.helper->GetSocketStatus(), SocketIdle);
}

TEST_F(TCPSocketTest, PayloadLimitIsCheckedBeforeAnythingIsWritten) {
  ASSERT_NE(Link(), nullptr);
  // kPacketMaxPayload is the largest payload SendData takes; one byte more is refused.
  Bytes largest = RandomBytes(kPacketMaxPayload, 4);
  Bytes tooLarge(kPacketMaxPayload + 1, 0);
  // Refused before anything is written, so the server never sees sub 1 and the connection stays
  // up.
  EXPECT_FALSE(client.helper->SendData(9, 1, tooLarge.data(), static_cast<std::uint16_t>(tooLarge.size())));
  EXPECT_TRUE(client.helper->SendData(9, 2, largest.data(), static_cast<std::uint16_t>(largest.size())));
  ASSERT_TRUE(platform::PumpUntil([&] { return !log.commands.empty(); }, 5000));
  // Runs the loop 50 ms more so any second command would be logged before the count is checked.
  platform::PumpUntil([] { return false; }, 50);
  ASSERT_EQ(log.commands.size(), 1u);
  EXPECT_EQ(log.commands[0].command.subCommand, 2);
  EXPECT_EQ(log.commands[0].payload, largest);
  EXPECT_EQ(server->Connections().size(), 1u);
}

TEST_F(TCPSocketTest, SinkDecidesAboutTheConnection) {
  auto* connection = Link();
  ASSERT_NE(connection, nullptr);
  // Refusing a packet closes with reason 4; closing inside the callback stops delivery.
  client.sink.onRead = [](const ReadRecord& r) { return r.command.subCommand != 2; };
  Bytes burst;
  for (std::uint16_t sub = 1; sub <= 3; ++sub) {
    Bytes p = Packet(7, sub, Bytes{1});
    burst.insert(burst.end(), p.begin(), p.end());
  }
  connection->SendRaw(burst);
  ASSERT_TRUE(client.sink.WaitFor("shut 4"));
  EXPECT_EQ(client.sink.events, (std::vector<std::string>{"link 0", "read 7/1 1", "read 7/2 1", "shut 4"}));

  RecordingSink& sink = client.sink;
  sink.events.clear();
  log.linked.clear();
  // The same client connects again after the reason-4 close.
  ASSERT_TRUE(client.ConnectTo(server->Port()));
  ASSERT_TRUE(sink.WaitFor("link 0"));
  ASSERT_TRUE(platform::PumpUntil([&] { return !log.linked.empty(); }, 5000));
  // Closing inside the first read ends delivery: shut 1 follows 7/1 and neither 7/2 nor 7/3 is
  // delivered.
  sink.onRead = [&](const ReadRecord&) {
    client.helper->CloseSocket();
    return true;
  };
  log.linked.front()->SendRaw(burst);
  ASSERT_TRUE(sink.WaitFor("shut 1"));
  // Extra pumping shows that nothing is delivered after the close.
  platform::PumpUntil([] { return false; }, 50);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"link 0", "read 7/1 1", "shut 1"}));
}

TEST_F(TCPSocketTest, PeerCloseIsReasonTwoAndDestroyingIsReasonOne) {
  auto* connection = Link();
  ASSERT_NE(connection, nullptr);
  // The packet sent just before the close is still delivered ahead of shut 2.
  connection->SendPacket(6, 1, Bytes{9});
  connection->Close();
  ASSERT_TRUE(client.sink.WaitFor("shut 2"));
  EXPECT_EQ(client.sink.events, (std::vector<std::string>{"link 0", "read 6/1 1", "shut 2"}));

  // Declared outside the block so it outlives the socket, which reports shut 1 while it is
  // destroyed.
  RecordingSink sink;
  {
    CTCPSocketHelper other;
    ASSERT_TRUE(other.CreateInstance());
    other->SetSocketSink(&sink);
    ASSERT_EQ(other->ConnectServer(Loopback(), server->Port()), ConnectUnderWay);
    ASSERT_TRUE(sink.WaitFor("link 0"));
  }
  // Destroying a linked socket reports reason 1.
  EXPECT_EQ(sink.events, (std::vector<std::string>{"link 0", "shut 1"}));
}

namespace {
// A plain listener that performs the handshake by hand and then reads only when told to.
struct SlowServer {
  int listener = -1, peer = -1;
  std::uint16_t port = 0;
  SlowServer() {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Set on the listener before listen so the accepted peer starts with a small receive buffer,
    // which makes the client's sends back up sooner.
    int small = 4096;
    ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener, 1);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  ~SlowServer() {
    if (peer >= 0) ::close(peer);
    ::close(listener);
  }
  bool AcceptAndOpen() {
    // Blocks until the client connects, then sends a 264-byte handshake with its length at offset
    // 2.
    peer = ::accept(listener, nullptr, nullptr);
    Bytes opening(264, 0);
    WriteU16LE(opening.data() + 2, 264);
    for (int i = 0; i < 256; ++i) opening[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    // False if accept failed or the handshake did not go out in one send.
    return peer >= 0 && ::send(peer, opening.data(), opening.size(), 0) == 264;
  }
  // Reads what is there without waiting.
  void Drain(Bytes& into) {
    std::uint8_t buf[65536];
    for (;;) {
      ssize_t n = ::recv(peer, buf, sizeof buf, MSG_DONTWAIT);
      // Stops at end of stream or as soon as nothing more is waiting, since MSG_DONTWAIT makes
      // recv fail instead of block.
      if (n <= 0) return;
      into.insert(into.end(), buf, buf + n);
    }
  }
};
}  // namespace

TEST(TCPSocketSendQueueTest, BlockedWritesQueueWholePacketsAndDrainInOrder) {
  SlowServer slow;
  Client client;
  ASSERT_TRUE(client.ConnectTo(slow.port));
  ASSERT_TRUE(slow.AcceptAndOpen());
  ASSERT_TRUE(client.sink.WaitFor("link 0"));

  // Fill the connection until the socket holds bytes back, then add a few packets more.
  const Bytes payload = RandomBytes(16000, 5);
  std::uint32_t sent = 0;
  // Sends 16000-byte packets until the socket starts holding bytes back, with 5000 packets as a
  // cap.
  while (client.Socket()->GetPendingSendSize() == 0 && sent < 5000) {
    Bytes numbered = payload;
    // The packet's index goes into its first 4 bytes, so the server side can check order.
    std::memcpy(numbered.data(), &sent, 4);
    ASSERT_TRUE(client.helper->SendData(8, 1, numbered.data(), static_cast<std::uint16_t>(numbered.size())));
    ++sent;
  }
  ASSERT_GT(client.Socket()->GetPendingSendSize(), 0u);
  // Three more packets go into the queue behind the bytes already held back.
  for (int extra = 0; extra < 3; ++extra, ++sent) {
    Bytes numbered = payload;
    std::memcpy(numbered.data(), &sent, 4);
    ASSERT_TRUE(client.helper->SendData(8, 1, numbered.data(), static_cast<std::uint16_t>(numbered.size())));
  }

  // The server reads everything: the stream is whole packets in the order they were sent.
  Bytes stream;
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        slow.Drain(stream);
        return client.Socket()->GetPendingSendSize() == 0 &&
               stream.size() >= (264 + static_cast<std::size_t>(sent) * (16000 + 8));
      },
      10000));
  ASSERT_EQ(stream.size(), 264 + static_cast<std::size_t>(sent) * (16000 + 8));
  PacketCodec codec;
  std::size_t offset = 264;
  for (std::uint32_t i = 0; i < sent; ++i) {
    PacketCommand command;
    std::span<const std::uint8_t> got;
    // Each packet's length is read from offset 2 of its header, then the packet is decoded and its
    // number compared with its position.
    const std::size_t size = ReadU16LE(stream.data() + offset + 2);
    ASSERT_TRUE(codec.Decode(stream.data() + offset, size, command, got)) << i;
    std::uint32_t number;
    std::memcpy(&number, got.data(), 4);
    EXPECT_EQ(number, i);
    offset += size;
  }
  // Queuing never closed the link.
  EXPECT_EQ(client.sink.events, (std::vector<std::string>{"link 0"}));
}

TEST(TCPSocketSendQueueTest, APeerThatNeverReadsIsGivenUpPastTheBound) {
  SlowServer slow;
  Client client;
  ASSERT_TRUE(client.ConnectTo(slow.port));
  ASSERT_TRUE(slow.AcceptAndOpen());
  ASSERT_TRUE(client.sink.WaitFor("link 0"));
  const Bytes payload = RandomBytes(16000, 6);
  int accepted = 0;
  // Sends until SendData refuses; the 5000 cap ends the loop if it never does.
  while (accepted < 5000 &&
         client.helper->SendData(8, 1, payload.data(), static_cast<std::uint16_t>(payload.size()))) {
    ++accepted;
    // While sends are still accepted, the queue never grows past kSendQueueLimit.
    EXPECT_LE(client.Socket()->GetPendingSendSize(), CTCPSocket::kSendQueueLimit);
  }
  EXPECT_LT(accepted, 5000);
  // The refusing send gives up the link with reason 4.
  EXPECT_EQ(client.sink.events, (std::vector<std::string>{"link 0", "shut 4"}));
}
