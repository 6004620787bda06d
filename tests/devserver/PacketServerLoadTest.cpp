// The packet server against clients that hold connections without using them, open too many or
// flood it with commands without reading the answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "devserver/PacketServer.h"
#include "platform/MessageLoop.h"
#include "tests/devserver/RawPacketClient.h"

using namespace zenvo;
using namespace zenvo::devserver;
using test::RawPacketClient;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint16_t kMain = 1;
constexpr std::uint16_t kSubBig = 9;     // answered with a packet of nearly the largest size
constexpr std::uint16_t kSubLogon = 2;   // answered with one small packet
constexpr std::uint16_t kSubAnswer = 100;

std::shared_ptr<FunctionHandler> AnsweringHandler() {
  auto handler = std::make_shared<FunctionHandler>();
  // Random bytes: they do not compress, so each answer really is that large on the wire.
  auto big = std::make_shared<Bytes>(kPacketMaxPayload - 64);
  std::mt19937 random(7);
  std::generate(big->begin(), big->end(), [&] { return static_cast<std::uint8_t>(random()); });
  handler->command = [big](PacketConnection& c, PacketCommand command, std::span<const std::uint8_t>) {
    if (command.mainCommand != kMain) return false;
    if (command.subCommand == kSubBig) c.SendPacket(kMain, kSubAnswer, *big);
    if (command.subCommand == kSubLogon) c.SendPacket(kMain, kSubAnswer, Bytes{1, 2, 3});
    return true;
  };
  return handler;
}

}  // namespace

TEST(PacketServerLoadTest, ConnectionsThatSayNothingInTimeAreClosed) {
  struct Case {
    const char* name;
    bool answer;   // answers the handshake
    bool command;  // then sends a command
    bool closed;
  };
  const Case cases[] = {
      {"never answers the handshake", false, false, true},
      {"answers the handshake, then says nothing", true, false, true},
      {"answers and asks something", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PacketServer server({.keepAliveMs = 0, .handshakeDeadlineMs = 150});
    server.AddHandler(AnsweringHandler());
    ASSERT_TRUE(server.Listen());
    RawPacketClient client(server.Port());
    if (c.answer) {
      ASSERT_TRUE(client.Answer());
    } else {
      ASSERT_TRUE(client.WaitFor(kHandshakeAnswerSize));
    }
    if (c.command) client.Send(client.Request(kMain, kSubLogon));
    // Closed well within a second, or still open after four deadlines.
    EXPECT_EQ(client.WaitClosed(c.closed ? 5000 : 600), c.closed);
    if (c.closed) {
      EXPECT_TRUE(platform::PumpUntil([&] { return server.Connections().empty(); }, 5000));
    } else {
      EXPECT_EQ(server.Connections().size(), 1u);
    }
  }
}

TEST(PacketServerLoadTest, ConnectionsBeyondTheCapAreRefused) {
  PacketServer server({.keepAliveMs = 0, .maxConnections = 2});
  ASSERT_TRUE(server.Listen());
  auto first = std::make_unique<RawPacketClient>(server.Port());
  RawPacketClient second(server.Port());
  ASSERT_TRUE(first->WaitFor(kHandshakeAnswerSize));
  ASSERT_TRUE(second.WaitFor(kHandshakeAnswerSize));

  RawPacketClient third(server.Port());
  EXPECT_TRUE(third.WaitClosed());
  EXPECT_TRUE(third.received.empty());  // no handshake for it
  EXPECT_EQ(server.Connections().size(), 2u);

  // A place that comes free is given again.
  first.reset();
  ASSERT_TRUE(platform::PumpUntil([&] { return server.Connections().size() == 1; }, 5000));
  RawPacketClient fourth(server.Port());
  EXPECT_TRUE(fourth.WaitFor(kHandshakeAnswerSize));
}

TEST(PacketServerLoadTest, AFloodingClientThatDoesNotReadIsDroppedWhileOthersAreAnswered) {
  std::vector<std::string> log;
  PacketServer server({.keepAliveMs = 0,
                       .maxPendingBytes = 256 * 1024,
                       .log = [&](const std::string& line) { log.push_back(line); }});
  server.AddHandler(AnsweringHandler());
  ASSERT_TRUE(server.Listen());

  // 2,000 requests of 8 bytes ask for some 32 MB of answers, far more than the socket buffers
  // of both ends hold; the flooder never reads any of it.
  RawPacketClient flooder(server.Port(), 4096);
  ASSERT_TRUE(flooder.Answer());
  Bytes flood;
  for (int i = 0; i < 2000; ++i) {
    const Bytes request = flooder.Request(kMain, kSubBig);
    flood.insert(flood.end(), request.begin(), request.end());
  }
  ASSERT_EQ(::send(flooder.fd, flood.data(), flood.size(), MSG_NOSIGNAL | MSG_DONTWAIT),
            static_cast<ssize_t>(flood.size()));

  RawPacketClient good(server.Port());
  ASSERT_TRUE(good.Answer());
  good.Send(good.Request(kMain, kSubLogon));
  const std::size_t answerSize = good.Request(kMain, kSubAnswer, Bytes{1, 2, 3}).size();
  EXPECT_TRUE(good.WaitFor(answerSize));

  EXPECT_TRUE(platform::PumpUntil([&] { return server.Connections().size() == 1; }, 5000));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find("connection 1 closed: does not read") != std::string::npos;
  }));
}
