// Helpers of the logon tests: a small world, the stand-in login server with it on an ephemeral
// loopback port, a client program directory pointing there, and receivers that write down
// what they hear.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "catalog/CatalogCommands.h"
#include "catalog/CatalogRecords.h"
#include "devserver/ClientConfig.h"
#include "devserver/LogonHandler.h"
#include "devserver/PacketServer.h"
#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "services/MissionLogon.h"
#include "shell/FixedText.h"
#include "shell/KQRegKey.h"
#include "shell/PlatformConfig.h"
#include "shell/PlatformEvent.h"
#include "tests/support/TestEnvironment.h"

namespace zenvo::test {

// alice: member block and a signature of 32 characters, game id 0, never signed in for the day;
// bob: game id 4242, signed in today; carol: signed in yesterday.
inline devserver::LoginWorld SmallWorld() {
  devserver::LoginWorld w;
  w.idleHoldSeconds = 17;
  w.accounts.push_back({.account = "alice",
                        .password = "alice-pass",
                        .userId = 7,
                        .gameId = 0,
                        .nickname = "爱丽丝",
                        .faceId = 5,
                        .gender = 1,
                        .score = 1234,
                        .insureScore = -5,
                        .memberOrder = 3,
                        .signature = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十AB",
                        .experience = 99,
                        .signedIn = ""});
  w.accounts.push_back({.account = "bob",
                        .password = "bob-pass",
                        .userId = 8,
                        .gameId = 4242,
                        .nickname = "鲍勃",
                        .faceId = 9,
                        .score = 10,
                        .signedIn = "today"});
  w.accounts.push_back({.account = "carol",
                        .password = "carol-pass",
                        .userId = 9,
                        .gameId = 1,
                        .nickname = "卡罗尔",
                        .signedIn = "yesterday"});
  w.types = {{.id = 1, .sort = 1, .name = "棋类游戏"}, {.id = 2, .parent = 1, .sort = 2, .name = "牌类游戏"}};
  w.kinds = {{.id = 10, .type = 1, .name = "中国象棋", .process = "ZenvoChess.exe"},
             {.id = 11, .type = 2, .name = "斗地主", .process = "ZenvoLandlord.exe"},
             {.id = 12, .type = 1, .parent = 10, .name = "象棋残局", .process = "ZenvoEndgame"},
             {.id = 7100, .type = 1, .name = "视频象棋", .process = "ZenvoStream.exe"}};
  w.nodes = {{.id = 20, .kind = 10}, {.id = 21, .kind = 10, .parent = 20}};
  w.pages = {{.id = 30, .kind = 10}, {.id = 31, .node = 21}, {.id = 32}};
  w.rooms = {
      {.id = 40, .kind = 10, .name = "象棋", .serverType = 1, .online = 30, .full = 100, .minSitScore = 100},
      {.id = 41, .kind = 10, .node = 21, .name = "象棋高手", .online = 10, .full = 50},
      {.id = 42, .kind = 11, .name = "斗地主", .online = 60, .full = 300},
      {.id = 43, .kind = 7100, .name = "视频象棋", .online = 5, .full = 40}};
  return w;
}

struct ReceivedCommand {
  PacketCommand command;
  std::vector<std::uint8_t> payload;
};

// The stand-in login server with a world; every command it receives is written down first.
struct LoginServer {
  std::unique_ptr<devserver::PacketServer> server;
  std::shared_ptr<devserver::LogonHandler> handler;
  std::vector<ReceivedCommand> received;
  // When set, every connection is closed as soon as it is linked.
  bool closeOnLink = false;

  explicit LoginServer(devserver::LoginWorld world) {
    server = std::make_unique<devserver::PacketServer>(devserver::PacketServerOptions{.keepAliveMs = 0});
    auto recorder = std::make_shared<devserver::FunctionHandler>();
    recorder->linked = [this](devserver::PacketConnection& c) {
      if (closeOnLink) c.Close();
    };
    recorder->command = [this](devserver::PacketConnection&, PacketCommand cmd,
                               std::span<const std::uint8_t> p) {
      received.push_back({cmd, std::vector<std::uint8_t>(p.begin(), p.end())});
      return false;  // handled by the logon handler
    };
    server->AddHandler(recorder);
    handler = std::make_shared<devserver::LogonHandler>(std::move(world));
    server->AddHandler(handler);
    EXPECT_TRUE(server->Listen());
  }

  const ReceivedCommand* Find(std::uint16_t main, std::uint16_t sub) const {
    for (const auto& r : received) {
      if (r.command.mainCommand == main && r.command.subCommand == sub) return &r;
    }
    return nullptr;
  }
  int Count(std::uint16_t main, std::uint16_t sub) const {
    int n = 0;
    for (const auto& r : received) n += r.command.mainCommand == main && r.command.subCommand == sub;
    return n;
  }
};

// Login servers that break the protocol: one that accepts and never sends its handshake, one
// that answers a logon only with replies that break their size rules, one that signs in and
// starts the catalogue but never finishes it (nor the logon).
enum class Hostility { Silent, MalformedReplies, EndlessCatalogue };

struct HostileLoginServer {
  devserver::PacketServer server;
  int logonRequests = 0;
  // Packets the server sent in answer to logon requests.
  int repliesSent = 0;

  explicit HostileLoginServer(Hostility hostility) : server(OptionsFor(hostility)) {
    auto handler = std::make_shared<devserver::FunctionHandler>();
    handler->command = [this, hostility](devserver::PacketConnection& c, PacketCommand cmd,
                                         std::span<const std::uint8_t>) {
      if (cmd.mainCommand != kMainLogon || cmd.subCommand != kSubLogonAccounts) return true;
      ++logonRequests;
      const auto send = [&](std::uint16_t main, std::uint16_t sub, std::vector<std::uint8_t> payload) {
        repliesSent += c.SendPacket(main, sub, payload) ? 1 : 0;
      };
      if (hostility == Hostility::MalformedReplies) {
        send(kMainLogon, kSubLogonSuccess, std::vector<std::uint8_t>(248, 0x5A));
        send(kMainLogon, kSubLogonFailure, std::vector<std::uint8_t>(3, 0x5A));
        send(kMainLogon, kSubLogonFinish, std::vector<std::uint8_t>(582, 0x5A));
      } else if (hostility == Hostility::EndlessCatalogue) {
        tagLogonSuccess success{};
        success.dwUserID = 77;
        SetFixedText(success.szAccounts, u"alice");
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&success);
        send(kMainLogon, kSubLogonSuccess, std::vector<std::uint8_t>(bytes, bytes + sizeof success));
        send(kMainServerList, kSubListType, std::vector<std::uint8_t>(sizeof(GameTypeRecord), 0));
      }
      return true;
    };
    server.AddHandler(handler);
    EXPECT_TRUE(server.Listen());
  }

  static devserver::PacketServerOptions OptionsFor(Hostility hostility) {
    devserver::PacketServerOptions options{.keepAliveMs = 0};
    if (hostility == Hostility::Silent) options.handshakeOverride = std::vector<std::uint8_t>{};
    return options;
  }
};

// Writes down how many packets of the shared connection reached its manager.
class PacketCounter : public CMissionItem {
 public:
  int packets = 0;
  bool OnMissionLink(int) override { return true; }
  bool OnMissionShut(std::uint8_t) override { return true; }
  bool OnMissionRead(PacketCommand, const void*, std::uint16_t) override {
    ++packets;
    return true;
  }
};

// A fresh program directory pointing at `port`, with a "pbkey.dat" token.
inline std::string ProgramDirectoryFor(std::uint16_t port, const std::string& token = "PBKEY-TOKEN-1") {
  // Named by the one counter of fresh folders, so that no other fixture's folder is taken.
  const std::string dir = FreshDirectory("program");
  devserver::ClientConfigOptions options;
  options.loginPort = port;
  EXPECT_TRUE(devserver::WriteClientConfig(dir, options));
  std::ofstream(dir + "/pbkey.dat") << token;
  platform::SetProgramDirectory(dir);
  return dir;
}

// Removes every remembered account.
inline void ForgetAccounts() {
  CKQRegKey product;
  ASSERT_TRUE(product.OpenItem(u"", true));
  product.DeleteKey(u"UserInfo");
}

class RecordingLogonSink : public ILogonProxySink {
 public:
  std::vector<std::string> events;
  LogonFailureReply failure;
  tagGlobalUserData user;

  void OnLogonLink(int e) override { events.push_back("link " + std::to_string(e)); }
  void OnLogonShut(std::uint8_t r) override { events.push_back("shut " + std::to_string(r)); }
  void OnLogonSuccess(const tagGlobalUserData& u) override {
    user = u;
    events.push_back("success");
  }
  void OnLogonFailure(const LogonFailureReply& f) override {
    failure = f;
    events.push_back("failure " + std::to_string(f.resultCode));
  }
  void OnLogonFinish(const tagLogonFinish&) override { events.push_back("finish"); }
  void OnUpdateCheckResult(const std::uint8_t*, std::size_t) override {}
  void OnLogonTimeout(LogonDeadline d) override {
    events.push_back(d == LogonDeadline::SignIn ? "timeout sign-in" : "timeout catalogue");
  }

  bool Has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
  bool WaitFor(const std::string& e, int ms = 5000) const {
    return platform::PumpUntil([&] { return Has(e); }, ms);
  }
};

// A window registered for platform events that writes them down (and keeps the logon summary).
class EventRecorder {
 public:
  std::vector<std::pair<std::uint16_t, platform::LParam>> events;
  tagLogonSummary summary{};

  EventRecorder() {
    m_window.Create("ZenvoTestEvents", "",
                    [this](std::uint32_t message, platform::WParam w, platform::LParam l) {
                      if (message == kWmPlatformEvent) {
                        events.emplace_back(static_cast<std::uint16_t>(w), l);
                        if (w == kEventLogonComplete && l != 0)
                          summary = *reinterpret_cast<const tagLogonSummary*>(l);
                      }
                      return platform::LResult{0};
                    });
    if (CPlatformEvent* e = CPlatformEvent::Instance()) e->RegisterEventWnd(m_window.Handle());
  }
  int Count(std::uint16_t id) const {
    int n = 0;
    for (auto& [e, l] : events) n += e == id;
    return n;
  }

 private:
  platform::MessageWindow m_window;
};

}  // namespace zenvo::test
