// The stream network against a raw loopback server: framing both ways, split and merged reads,
// the size limit, connect failures, closes, receivers that close or destroy the network inside
// a callback, and random streams.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <cerrno>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/MessageLoop.h"
#include "transport/TcpNetWork.h"
#include "transport/TransportClosing.h"

using namespace zenvo;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Frames one message with AppendStreamMessage; a failed append marks the test failed.
Bytes Frame(std::uint16_t type, std::uint32_t value, const Bytes& payload) {
  Bytes out;
  EXPECT_TRUE(AppendStreamMessage(out, value, type, payload.data(), payload.size()));
  return out;
}

// A head with any total length, for broken streams.
Bytes RawHead(std::uint16_t totalLength, std::uint16_t type = 1) {
  // Only the head, with the given total length and type and a zero value, so a test can declare
  // any length, even one the encoder would refuse.
  Bytes out(kStreamHeadSize);
  WriteStreamHead(out.data(), {totalLength, type, 0});
  return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes out(size);
  // Deterministic bytes that change from position to position, so a misplaced slice shows up in a
  // comparison.
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7);
  return out;
}

// One peer at a time on an ephemeral loopback port; what the peer sends is collected.
class RawServer {
 public:
  RawServer() {
    EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
    // Each new connection replaces m_peer, so Write and ClosePeer act on the latest peer, while
    // bytes from every peer go into received.
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_peer = socket;
        // LowDelay turns off Nagle's algorithm so each Write goes out promptly.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
          const QByteArray data = socket->readAll();
          received.insert(received.end(), data.begin(), data.end());
        });
      }
    });
  }
  std::uint16_t Port() const { return m_server.serverPort(); }
  bool WaitPeer() {
    return platform::PumpUntil([this] { return m_peer != nullptr; }, 5000);
  }
  void Write(const Bytes& bytes) {
    m_peer->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // flush writes what it can now instead of waiting for the event loop.
    m_peer->flush();
  }
  void ClosePeer() { m_peer->disconnectFromHost(); }
  bool WaitReceived(std::size_t size) {
    return platform::PumpUntil([&] { return received.size() >= size; }, 5000);
  }

  Bytes received;

 private:
  QTcpServer m_server;
  QTcpSocket* m_peer = nullptr;
};

// One delivered message; the defaulted == lets whole sequences be compared.
struct Packet {
  std::uint16_t type;
  std::uint32_t value;
  Bytes payload;
  bool operator==(const Packet&) const = default;
};

class RecordingNotify : public IP2PNetworkNotify {
 public:
  std::vector<std::string> events;  // "connect E", "close R", "packet T"
  std::vector<Packet> packets;
  std::function<void(const Packet&)> onPacket;

  void OnPacket(std::uint32_t, std::uint32_t value, std::uint16_t type, const void* payload,
                std::uint16_t size) override {
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    // An empty payload is recorded as an empty vector, so it compares equal to a packet built with
    // {}.
    packets.push_back({type, value, size > 0 ? Bytes(bytes, bytes + size) : Bytes{}});
    events.push_back("packet " + std::to_string(type));
    // Called after recording, so a callback that closes or destroys the network still leaves its
    // packet in the log.
    if (onPacket) onPacket(packets.back());
  }
  void OnConnect(std::uint32_t, int error) override { events.push_back("connect " + std::to_string(error)); }
  void OnClose(std::uint32_t, std::uint8_t reason) override {
    events.push_back("close " + std::to_string(reason));
  }

  bool Has(const std::string& event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  bool WaitFor(const std::string& event) {
    return platform::PumpUntil([&] { return Has(event); }, 5000);
  }
};

class TcpNetWorkTest : public ::testing::Test {
 protected:
  // A network connected to the raw server.
  void Link() {
    // A failing ASSERT here only returns from Link; the test body goes on after it.
    ASSERT_EQ(network->Connect("127.0.0.1", server.Port()), kStreamConnectUnderWay);
    ASSERT_TRUE(notify.WaitFor("connect 0"));
    ASSERT_TRUE(server.WaitPeer());
    ASSERT_EQ(network->GetStatus(), kStreamConnected);
  }
  bool WaitPackets(std::size_t count) {
    return platform::PumpUntil([&] { return notify.packets.size() >= count; }, 5000);
  }

  RawServer server;
  RecordingNotify notify;
  // Built after notify, its receiver, and destroyed before it; tests may reset it early.
  std::unique_ptr<CTcpNetWork> network = std::make_unique<CTcpNetWork>(&notify);
};

}  // namespace

TEST(StreamFramingTest, DottedAddressesOnly) {
  struct Case {
    const char* text;
    bool valid;
    std::uint32_t firstByte;
  };
  // Four-digit parts, too few or too many parts, empty parts, a trailing space, names and parts
  // above 255 are all refused.
  const Case cases[] = {{"127.0.0.1", true, 127}, {"10.1.2.3", true, 10},  {"255.255.255.255", true, 255},
                        {"0.0.0.0", true, 0},     {"localhost", false, 0}, {"256.0.0.1", false, 0},
                        {"1.2.3", false, 0},      {"1.2.3.4.5", false, 0}, {"1.2.3.4 ", false, 0},
                        {"", false, 0},           {"1..2.3", false, 0},    {"0001.2.3.4", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint32_t address = 0;
    ASSERT_EQ(ParseDottedAddress(c.text, address), c.valid);
    if (c.valid) {
      EXPECT_EQ(address & 0xFF, c.firstByte);  // network order: the first part comes first
    }
  }
}

TEST_F(TcpNetWorkTest, SplitAndMergedReadsDeliverWholeMessagesInOrder) {
  Link();
  // The empty and the largest payload are the two ends of the size range.
  const Packet empty{7, 1, {}};
  const Packet small{200, 15, Pattern(300, 1)};
  const Packet largest{9000, 0xFFFFFFFF, Pattern(kStreamMaxPayload, 3)};
  const Packet next{501, 0x01020304, Pattern(17, 5)};

  // One message split over three writes, delivered once complete.
  const Bytes first = Frame(small.type, small.value, small.payload);
  // First 3 bytes, then up to byte 100, then the rest of the 308-byte frame; nothing may arrive
  // before the last piece.
  server.Write(Bytes(first.begin(), first.begin() + 3));
  platform::PumpUntil([] { return false; }, 50);
  server.Write(Bytes(first.begin() + 3, first.begin() + 100));
  platform::PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(notify.packets.empty());
  server.Write(Bytes(first.begin() + 100, first.end()));
  ASSERT_TRUE(WaitPackets(1));

  // Three messages in one write (an empty one, the largest there is, and one more).
  server.Write(Join({Frame(empty.type, empty.value, {}), Frame(largest.type, largest.value, largest.payload),
                     Frame(next.type, next.value, next.payload)}));
  ASSERT_TRUE(WaitPackets(4));
  // Delivery follows the order of the frames across both writes.
  EXPECT_EQ(notify.packets, (std::vector<Packet>{small, empty, largest, next}));
  EXPECT_EQ(network->GetStatus(), kStreamConnected);
}

TEST_F(TcpNetWorkTest, ABrokenStreamClosesTheConnectionWithAnError) {
  struct Case {
    const char* name;
    Bytes bad;
  };
  // The first two heads are too long; 7 and 0 are shorter than the 8-byte head.
  const Case cases[] = {
      {"one byte over the limit", RawHead(static_cast<std::uint16_t>(kStreamMaxMessage + 1))},
      {"the largest head", RawHead(0xFFFF)},
      {"shorter than its head", RawHead(7)},
      {"no length at all", RawHead(0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer caseServer;
    RecordingNotify caseNotify;
    CTcpNetWork caseNetwork(&caseNotify);
    ASSERT_EQ(caseNetwork.Connect("127.0.0.1", caseServer.Port()), kStreamConnectUnderWay);
    ASSERT_TRUE(caseNotify.WaitFor("connect 0"));
    ASSERT_TRUE(caseServer.WaitPeer());
    // A good message, the bad head with bytes behind it, and a good message nobody may see.
    Bytes stream = Join({Frame(1, 1, Pattern(5, 1)), c.bad, Pattern(40, 2), Frame(2, 2, Pattern(5, 3))});
    caseServer.Write(stream);
    // Every broken head closes with reason 4 and leaves the network idle.
    ASSERT_TRUE(caseNotify.WaitFor("close 4"));
    EXPECT_EQ(caseNotify.events, (std::vector<std::string>{"connect 0", "packet 1", "close 4"}));
    EXPECT_EQ(caseNetwork.GetStatus(), kStreamIdle);
  }
}

TEST_F(TcpNetWorkTest, SendFramesBigEndianInOneMessageAndRefusesOversize) {
  EXPECT_FALSE(network->SendPacket(0, 1, 2, nullptr, 0)) << "no connection yet";
  Link();
  const Bytes payload = Pattern(5, 9);
  // The expected bytes show the head: total length 13 as two big-endian bytes, type 0x0A0B, value
  // 0x01020304, then the 5 payload bytes.
  ASSERT_TRUE(network->SendPacket(0, 0x01020304, 0x0A0B, payload.data(), payload.size()));
  // An empty message is just its 8-byte head: length 0x0008, type 3000 as 0x0BB8, value 0.
  ASSERT_TRUE(network->SendPacket(0, 0, 3000, nullptr, 0));
  const Bytes largest = Pattern(kStreamMaxPayload, 4);
  ASSERT_TRUE(network->SendPacket(0, 7, 9, largest.data(), largest.size()));
  const Bytes tooLarge = Pattern(kStreamMaxPayload + 1, 4);
  // One byte past kStreamMaxPayload is refused without sending.
  EXPECT_FALSE(network->SendPacket(0, 7, 9, tooLarge.data(), tooLarge.size()));
  EXPECT_EQ(network->GetStatus(), kStreamConnected) << "a refused payload leaves the connection alone";

  // 13 and 8 bytes for the first two messages plus kStreamMaxMessage for the largest, which is its
  // payload with its head.
  ASSERT_TRUE(server.WaitReceived(13 + 8 + kStreamMaxMessage));
  const Bytes expected = Join({Bytes{0x00, 0x0D, 0x0A, 0x0B, 0x01, 0x02, 0x03, 0x04}, payload,
                               Bytes{0x00, 0x08, 0x0B, 0xB8, 0, 0, 0, 0}, Frame(9, 7, largest)});
  EXPECT_EQ(server.received, expected);
}

TEST_F(TcpNetWorkTest, ConnectFailures) {
  // Not a dotted address: nothing is tried and the receiver hears nothing.
  EXPECT_EQ(network->Connect("localhost", server.Port()), kStreamConnectFailed);
  // Port 0 is refused the same way.
  EXPECT_EQ(network->Connect("127.0.0.1", 0), kStreamConnectFailed);
  platform::PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(notify.events.empty());

  // A refused connect: the close with reason 3 comes before the connect result with the error.
  std::uint16_t closedPort;
  {
    // Listens on a free port and closes it at the end of the block, leaving a port that refuses.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  // (A refused loopback connect is reported by the socket, not by the connect call.)
  ASSERT_EQ(network->Connect("127.0.0.1", closedPort), kStreamConnectUnderWay);
  ASSERT_TRUE(notify.WaitFor("connect " + std::to_string(ECONNREFUSED)));
  EXPECT_EQ(notify.events, (std::vector<std::string>{"close 3", "connect " + std::to_string(ECONNREFUSED)}));
  EXPECT_EQ(network->GetStatus(), kStreamIdle);

  // A second connect while one is under way is refused; the first goes on.
  notify.events.clear();
  ASSERT_EQ(network->Connect("127.0.0.1", server.Port()), kStreamConnectUnderWay);
  EXPECT_EQ(network->Connect("127.0.0.1", server.Port()), kStreamConnectFailed);
  ASSERT_TRUE(notify.WaitFor("connect 0"));
}

TEST_F(TcpNetWorkTest, AConnectErrorEventClosesBeforeItIsReported) {
  ASSERT_EQ(network->Connect("127.0.0.1", server.Port()), kStreamConnectUnderWay);
  // The socket's own connect event is still on its way; this one, with an error, comes first.
  platform::PostMessage(network->GetNotifyWindow(), CTcpNetWork::kNotifyMessage,
                        static_cast<platform::WParam>(network->GetSocketHandle()),
                        platform::kSocketConnect | (static_cast<platform::LParam>(ECONNRESET) << 16));
  // The posted value carries the error above bit 16 and the connect event below it.
  ASSERT_TRUE(notify.WaitFor("connect " + std::to_string(ECONNRESET)));
  // Pumping on gives the socket's own connect event time to arrive; the event list shows it adds
  // nothing.
  platform::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(notify.events, (std::vector<std::string>{"close 3", "connect " + std::to_string(ECONNRESET)}));
  EXPECT_EQ(network->GetStatus(), kStreamIdle);
}

TEST_F(TcpNetWorkTest, ClosesByRequestAndByThePeerAndConnectsAgain) {
  Link();
  // A requested close reports reason 1.
  EXPECT_TRUE(network->Close());
  EXPECT_EQ(notify.events.back(), "close 1");
  EXPECT_TRUE(network->CloseConnection(12345));  // nothing left to close: nobody is told again
  EXPECT_EQ(std::count(notify.events.begin(), notify.events.end(), "close 1"), 1);

  RawServer second;
  notify.events.clear();
  ASSERT_EQ(network->Connect("127.0.0.1", second.Port()), kStreamConnectUnderWay);
  ASSERT_TRUE(notify.WaitFor("connect 0"));
  ASSERT_TRUE(second.WaitPeer());
  second.Write(Frame(5, 5, Pattern(3, 3)));
  // The message written before the peer's close is delivered first, then reason 2.
  second.ClosePeer();
  ASSERT_TRUE(notify.WaitFor("close 2"));
  EXPECT_EQ(notify.events, (std::vector<std::string>{"connect 0", "packet 5", "close 2"}));
  EXPECT_TRUE(network->Start(0));
  EXPECT_EQ(network->GetInfoText(), "");
}

TEST_F(TcpNetWorkTest, AReceiverMayCloseOrDestroyTheNetworkInsideACallback) {
  Link();
  notify.onPacket = [&](const Packet& packet) {
    // Closing on packet 1 drops packet 2 from the same write; the close is reported as reason 1.
    if (packet.type == 1) network->Close();
  };
  server.Write(Join({Frame(1, 0, {}), Frame(2, 0, {})}));
  ASSERT_TRUE(notify.WaitFor("close 1"));
  platform::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(notify.events, (std::vector<std::string>{"connect 0", "packet 1", "close 1"}));

  RawServer second;
  notify.events.clear();
  // Destroying the network inside the callback stops delivery: packet 4 is never reported, and no
  // close is either.
  notify.onPacket = [&](const Packet&) { network.reset(); };
  ASSERT_EQ(network->Connect("127.0.0.1", second.Port()), kStreamConnectUnderWay);
  ASSERT_TRUE(notify.WaitFor("connect 0"));
  ASSERT_TRUE(second.WaitPeer());
  second.Write(Join({Frame(3, 0, {}), Frame(4, 0, {})}));
  // The fixture's pointer becomes null inside the callback, which ends this wait.
  ASSERT_TRUE(platform::PumpUntil([&] { return network == nullptr; }, 5000));
  platform::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(notify.events, (std::vector<std::string>{"connect 0", "packet 3"}));
}

TEST_F(TcpNetWorkTest, NothingIsPassedOnOnceTheTransportCloses) {
  Link();
  // With the flag set, neither the message nor the peer's close reaches the receiver, though the
  // network still goes idle.
  SetTransportClosing(true);
  server.Write(Frame(1, 0, {}));
  server.ClosePeer();
  ASSERT_TRUE(platform::PumpUntil([&] { return network->GetStatus() == kStreamIdle; }, 5000));
  // Cleared so later tests run with the flag off.
  SetTransportClosing(false);
  EXPECT_EQ(notify.events, (std::vector<std::string>{"connect 0"}));
}

// Random streams cut at random places: whatever arrives, the network delivers exactly the
// messages in front of the first broken head, whole and in order, and closes with reason 4 at
// a broken one.
TEST(TcpNetWorkFuzzTest, RandomStreamsNeverBreakTheNetwork) {
  // A fixed seed builds the same 500 streams on every run.
  std::mt19937 random(20261214);
  constexpr int kStreams = 500;
  int brokenStreams = 0;
  std::size_t messages = 0;
  for (int run = 0; run < kStreams; ++run) {
    SCOPED_TRACE(run);
    Bytes stream;
    std::vector<Packet> expected;
    bool broken = false;
    // 1 to 12 messages per stream.
    const int count = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < count && !broken; ++i) {
      // About one message slot in ten becomes a broken head, which ends the stream.
      if (random() % 10 == 0) {
        // A broken head (too long or too short), then junk.
        const std::uint16_t length =
            random() % 2 ? static_cast<std::uint16_t>(kStreamMaxMessage + 1 + random() % 40000)
                         : static_cast<std::uint16_t>(random() % kStreamHeadSize);
        // A length above kStreamMaxMessage or below kStreamHeadSize, with a random type.
        const Bytes head = RawHead(length, static_cast<std::uint16_t>(random()));
        stream.insert(stream.end(), head.begin(), head.end());
        for (int j = 0; j < 20; ++j) stream.push_back(static_cast<std::uint8_t>(random()));
        broken = true;
        break;
      }
      // A quarter of the messages get a payload of any size up to kStreamMaxPayload, the rest up
      // to 63 bytes.
      const std::size_t size = random() % 4 == 0 ? random() % (kStreamMaxPayload + 1) : random() % 64;
      Packet packet{static_cast<std::uint16_t>(random()), static_cast<std::uint32_t>(random()), Bytes(size)};
      for (auto& b : packet.payload) b = static_cast<std::uint8_t>(random());
      const Bytes framed = Frame(packet.type, packet.value, packet.payload);
      stream.insert(stream.end(), framed.begin(), framed.end());
      expected.push_back(std::move(packet));
    }
    RawServer server;
    RecordingNotify notify;
    CTcpNetWork network(&notify);
    ASSERT_EQ(network.Connect("127.0.0.1", server.Port()), kStreamConnectUnderWay);
    ASSERT_TRUE(notify.WaitFor("connect 0"));
    ASSERT_TRUE(server.WaitPeer());
    for (std::size_t at = 0; at < stream.size();) {
      // Pieces of 1 to 9000 bytes, with pending messages sometimes processed between writes, so
      // reads see different splits.
      const std::size_t piece = std::min<std::size_t>(stream.size() - at, 1 + random() % 9000);
      server.Write(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                         stream.begin() + static_cast<std::ptrdiff_t>(at + piece)));
      at += piece;
      if (random() % 3 == 0) platform::ProcessPendingMessages();
    }
    if (broken) {
      ASSERT_TRUE(notify.WaitFor("close 4"));
      ++brokenStreams;
    } else {
      ASSERT_TRUE(platform::PumpUntil([&] { return notify.packets.size() >= expected.size(); }, 5000));
    }
    // Either way the delivered packets must equal exactly the messages in front of any broken
    // head.
    ASSERT_EQ(notify.packets, expected);
    messages += expected.size();
  }
  std::printf("[   INFO   ] %d random streams (%d broken), %zu messages delivered\n", kStreams, brokenStreams,
              messages);
  // The seed must produce at least one broken stream, or the close path goes untested.
  EXPECT_GT(brokenStreams, 0);
}

// The framing's cutter alone, against a simple reading of the format, over many random streams.
TEST(StreamFramingFuzzTest, TheCutterAgreesWithTheFormatOnRandomStreams) {
  std::mt19937 random(777);
  constexpr int kStreams = 20000;
  int messages = 0;
  for (int run = 0; run < kStreams; ++run) {
    // 0 to 199 random bytes.
    Bytes stream(random() % 200);
    for (auto& b : stream) b = static_cast<std::uint8_t>(random());
    // Often a plausible length in front.
    if (stream.size() >= 2 && random() % 2 == 0) {
      // Half the time the first two bytes become a big-endian length of up to 9 past the stream's
      // size, so whole, unfinished and too-short messages all occur.
      const std::uint16_t length = static_cast<std::uint16_t>(random() % (stream.size() + 10));
      stream[0] = static_cast<std::uint8_t>(length >> 8);
      stream[1] = static_cast<std::uint8_t>(length);
    }
    std::size_t at = 0;
    for (;;) {
      StreamMessageView view;
      const StreamCut cut = CutStreamMessage(std::span<const std::uint8_t>(stream).subspan(at), view);
      const std::size_t left = stream.size() - at;
      // The reference reading keeps the cutter's order: too few bytes for a head needs more, then
      // a length over the limit, then a length under the head, then an unfinished message, and
      // only then one whole message.
      if (left < kStreamHeadSize) {
        ASSERT_EQ(cut, StreamCut::kNeedMore);
        break;
      }
      // The length is read big-endian from the first two bytes.
      const std::size_t length = (stream[at] << 8) | stream[at + 1];
      if (length > kStreamMaxMessage) {
        ASSERT_EQ(cut, StreamCut::kTooLarge);
        break;
      }
      // E.g. a length of 5 with 20 bytes left is broken, even though enough bytes are there.
      if (length < kStreamHeadSize) {
        ASSERT_EQ(cut, StreamCut::kBroken);
        break;
      }
      // E.g. a length of 30 with 20 bytes left needs more.
      if (left < length) {
        ASSERT_EQ(cut, StreamCut::kNeedMore);
        break;
      }
      ASSERT_EQ(cut, StreamCut::kMessage);
      ASSERT_EQ(view.head.totalLength, length);
      ASSERT_EQ(view.payload.size(), length - kStreamHeadSize);
      // The payload is a view into the stream itself, right behind the head.
      ASSERT_EQ(view.payload.data(), stream.data() + at + kStreamHeadSize);
      ++messages;
      // Steps past the whole message and cuts the next one from the bytes that remain.
      at += length;
    }
  }
  std::printf("[   INFO   ] %d random streams cut, %d messages found\n", kStreams, messages);
  // The random streams must yield at least one whole message.
  EXPECT_GT(messages, 0);
}
