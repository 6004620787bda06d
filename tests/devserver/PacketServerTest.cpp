/*
 * Runs the packet server, the web server and the client configuration writer on loopback. The
 * packet tests drive a RawPacketClient by hand: the server opens with a 264-byte handshake whose
 * last 256 bytes are a permutation, the client answers it, and only after that do the handler
 * callbacks and command packets flow. Each step waits through PumpUntil or the client's waits,
 * because the servers act only while the message loop is pumped. The web tests fetch files with
 * curl and check that nothing outside the served root comes back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "devserver/ClientConfig.h"
#include "devserver/PacketServer.h"
#include "devserver/WebServer.h"
#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "shell/PlatformConfig.h"
#include "tests/devserver/RawPacketClient.h"
#include "tests/support/TestEnvironment.h"
#include "transport/PacketCodec.h"

using namespace zenvo;
using namespace zenvo::devserver;
using Bytes = std::vector<std::uint8_t>;

namespace {

using RawClient = test::RawPacketClient;

// Encodes with a fresh codec on every call, so the bytes equal what a connection's codec produces
// for its first packet; every use below is the first packet in its direction.
Bytes Encode(std::uint16_t main, std::uint16_t sub, const Bytes& payload) {
  PacketCodec codec;
  auto p = codec.Encode(main, sub, payload.data(), payload.size());
  return Bytes(p.begin(), p.end());
}

}  // namespace

TEST(PacketServerTest, OpensWithAPermutationAndAcceptsTheInverse) {
  // keepAliveMs 0 keeps probes out of the received bytes, so after the handshake only the
  // handler's packet arrives.
  PacketServer server({.keepAliveMs = 0});
  int linked = 0;
  Bytes got;
  auto handler = std::make_shared<FunctionHandler>();
  handler->linked = [&](PacketConnection& c) {
    ++linked;
    c.SendPacket(1, 100, Bytes{7, 7});
  };
  handler->command = [&](PacketConnection&, PacketCommand cmd, std::span<const std::uint8_t> payload) {
    got.assign(payload.begin(), payload.end());
    return cmd.mainCommand == 1;
  };
  server.AddHandler(handler);
  ASSERT_TRUE(server.Listen());
  RawClient client(server.Port());
  ASSERT_TRUE(client.WaitFor(264));
  // The length field at offset 2 covers the whole handshake: the 8-byte header plus the 256-byte
  // table.
  EXPECT_EQ(ReadU16LE(client.received.data() + 2), 264);
  std::array<bool, 256> seen{};
  // Each table byte marks its own value; all 256 marks set means no value repeats.
  for (int i = 0; i < 256; ++i) seen[client.received[8 + static_cast<std::size_t>(i)]] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);  // a permutation
  // Answer erases the handshake from received, so received afterwards holds only what follows it.
  ASSERT_TRUE(client.Answer());
  ASSERT_TRUE(platform::PumpUntil([&] { return linked == 1; }, 5000));
  // The packet the linked callback sent, which is the first one after the handshake.
  const Bytes expected = Encode(1, 100, Bytes{7, 7});
  ASSERT_TRUE(client.WaitFor(expected.size()));
  EXPECT_EQ(client.received, expected);
  // The handler returns true for main command 1; the connection still being listed at the end
  // shows that the command did not close it.
  client.Send(Encode(1, 2, Bytes{1, 2, 3}));
  ASSERT_TRUE(platform::PumpUntil([&] { return !got.empty(); }, 5000));
  EXPECT_EQ(got, (Bytes{1, 2, 3}));
  EXPECT_EQ(server.Connections().size(), 1u);
}

TEST(PacketServerTest, MisbehavingClientsAreDisconnected) {
  Bytes badCheck = Encode(1, 2, Bytes(30, 5));
  // Flips one bit in the second byte of an otherwise valid packet; the case expects this to break
  // its check code.
  badCheck[1] ^= 0x10;
  struct Case {
    const char* name;
    bool answer;  // answer the handshake correctly first
    Bytes bytes;
  };
  // Cases without answer break the handshake; the rest send a bad packet after a correct one. The
  // oversized header's length field reads 0x4001 (16385), the short one reads 3, fewer than the 8
  // header bytes, and the echo is unasked because keepAliveMs 0 sends no probes.
  const Case cases[] = {
      {"wrong handshake answer", false, Bytes(264, 0)},
      {"handshake answer of the wrong size", false, Bytes{0, 0, 8, 0, 0, 0, 0, 0}},
      {"oversized packet header", true, Bytes{kDataKindMapped, 0, 0x01, 0x40, 1, 0, 2, 0}},
      {"packet size below a header", true, Bytes{kDataKindMapped, 0, 3, 0, 0, 0, 0, 0}},
      {"bad check code", true, badCheck},
      {"keep-alive echo nobody asked for", true, Encode(0, 1, Bytes{1, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    // A new server and log for each case, so the last log line belongs to this client's close.
    PacketServer server({.keepAliveMs = 0, .log = [&](const std::string& l) { log.push_back(l); }});
    ASSERT_TRUE(server.Listen());
    RawClient client(server.Port());
    if (c.answer) {
      ASSERT_TRUE(client.Answer());
    } else {
      ASSERT_TRUE(client.WaitFor(264));
    }
    client.Send(c.bytes);
    EXPECT_TRUE(client.WaitClosed());
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("closed"), std::string::npos) << log.back();
  }
}

TEST(PacketServerTest, ClientThatDoesNotEchoKeepAlivesIsDropped) {
  // A 30 ms interval, so the first probe follows the handshake soon and the missing echo closes
  // the connection within WaitClosed's 5 seconds.
  PacketServer server({.keepAliveMs = 30});
  ASSERT_TRUE(server.Listen());
  RawClient client(server.Port());
  ASSERT_TRUE(client.Answer());
  // The probe is a bare 8-byte packet with main 0 and sub 1: the command the misbehaving test
  // sends as an unasked echo.
  ASSERT_TRUE(client.WaitFor(8));  // the first probe
  PacketCommand command;
  std::span<const std::uint8_t> payload;
  PacketCodec codec;
  // A fresh codec decodes it, because it is the first packet the server encoded on this
  // connection.
  ASSERT_TRUE(codec.Decode(client.received.data(), ReadU16LE(client.received.data() + 2), command, payload));
  EXPECT_EQ(command.mainCommand, 0);
  EXPECT_EQ(command.subCommand, 1);
  EXPECT_TRUE(client.WaitClosed());
}

TEST(PacketServerTest, WebServerServesItsRootOnly) {
  const std::string root = test::ScratchDirectory() + "/webroot";
  std::filesystem::create_directories(root + "/update");
  std::ofstream(root + "/update/version.txt") << "1.0.0.1";
  std::ofstream(test::ScratchDirectory() + "/secret.txt") << "secret";
  WebServer web;
  ASSERT_TRUE(web.Start(root));
  auto get = [&](const std::string& path) {
    // --path-as-is stops curl from folding the '..' segments, so the server sees them as sent; -w
    // appends a space and the status code to the body.
    const std::string command = "curl -s -o - -w ' %{http_code}' --path-as-is '" + web.BaseUrl() + path + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buf[256];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
      ::pclose(pipe);
    }
    return out;
  };
  EXPECT_EQ(get("/update/version.txt"), "1.0.0.1 200");
  EXPECT_EQ(get("/../secret.txt").find("secret"), std::string::npos);
  // Percent-encoded dots must not leave the root either, even after they are decoded.
  EXPECT_EQ(get("/update/%2e%2e/%2e%2e/secret.txt").find("secret"), std::string::npos);
  EXPECT_NE(get("/missing.txt").find("404"), std::string::npos);
  // A link inside the root that leads out of it serves nothing.
  std::error_code ec;
  // The link's own path lies inside the root, but its target lies outside it.
  std::filesystem::create_symlink(test::ScratchDirectory() + "/secret.txt", root + "/update/link.txt", ec);
  ASSERT_FALSE(ec);
  EXPECT_EQ(get("/update/link.txt").find("secret"), std::string::npos);
  // A folder's index page, and a file of several pieces arriving whole.
  std::ofstream(root + "/update/index.html") << "<p>index</p>";
  EXPECT_EQ(get("/update/"), "<p>index</p> 200");
  std::string big(700 * 1024 + 5, '\0');
  // The i / 251 term shifts the byte pattern, so data at i and at i + 256 differ, and a piece that
  // is repeated, lost or out of order changes the body.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  std::ofstream(root + "/update/big.bin", std::ios::binary).write(big.data(), static_cast<std::streamsize>(big.size()));
  EXPECT_EQ(get("/update/big.bin"), big + " 200");
  // Starting on a missing folder fails instead of serving nothing.
  EXPECT_FALSE(WebServer().Start(root + "/no-such-folder"));
}

TEST(PacketServerTest, WrittenClientConfigurationPointsAtTheServer) {
  const std::string program = test::ScratchDirectory() + "/client";
  const std::string root = test::ScratchDirectory() + "/clientweb";
  std::filesystem::create_directories(program);
  std::filesystem::create_directories(root);
  WebServer web;
  ASSERT_TRUE(web.Start(root));
  // The server list that the client configuration downloads, served from the web root.
  std::ofstream(root + "/serverinfo.ini") << ServerInfoText("127.0.0.1");
  // Writes the client's configuration into program, pointing at the login port and at the web
  // server's base URL.
  ASSERT_TRUE(WriteClientConfig(program, {.loginPort = 40123, .webBase = web.BaseUrl()}));

  // CPlatformConfig loads from the program directory, so it reads the files written just above.
  platform::SetProgramDirectory(program);
  CPlatformConfig config;
  ASSERT_TRUE(config.Load());
  // The server list arrives by download; the values below are read only after it has finished.
  config.WaitForFetch();
  EXPECT_EQ(config.GetCurrentLoginServer(), "127.0.0.1");
  EXPECT_EQ(config.GetServerCount(), 1);
  EXPECT_EQ(config.GetLoginPort(), 40123);
  // Web pages are looked up under the base URL's /web/ folder.
  EXPECT_EQ(config.GetWebAddress("site"), web.BaseUrl() + "/web/site.html");
  EXPECT_GE(web.RequestCount(), 1);  // the server list was downloaded from it
}
