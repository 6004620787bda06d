// What the registration tests share: a stand-in login server that answers the availability
// checks, the registration and the two security requests from small tables, and the byte
// helpers of their records.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "devserver/PacketServer.h"
#include "services/LogonRecords.h"
#include "tests/services/LogonTestSupport.h"

namespace zenvo::test::registration {

using Bytes = std::vector<std::uint8_t>;

inline Bytes CodeAndText(std::int32_t code, std::u16string_view text) {
  Bytes b(4);
  std::memcpy(b.data(), &code, 4);
  for (const char16_t c : text) {
    b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  b.insert(b.end(), {0, 0});
  return b;
}

inline std::u16string TextAt(const Bytes& payload, std::size_t offset, std::size_t chars) {
  std::u16string text;
  for (std::size_t i = 0; i < chars && offset + 2 * i + 1 < payload.size(); ++i) {
    const char16_t c = static_cast<char16_t>(payload[offset + 2 * i] | payload[offset + 2 * i + 1] << 8);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// Taken names answer 1, others 0; a registration of a taken account is refused, any other
// signs in as user 501; the security requests answer `securityReply` (900 or 901) with its text.
struct AccountServer {
  std::unique_ptr<devserver::PacketServer> server;
  std::vector<ReceivedCommand> received;
  std::set<std::u16string> takenAccounts{u"taken01"}, takenNicknames{u"已注册的"};
  std::uint16_t securityReply = 900;
  std::u16string securityText = u"操作成功";
  bool closeOnLink = false;              // every connection is closed as soon as it is linked
  bool answerAccountOnNickname = false;  // sub 5 is also answered with a 104

  AccountServer() {
    server = std::make_unique<devserver::PacketServer>(devserver::PacketServerOptions{.keepAliveMs = 0});
    auto handler = std::make_shared<devserver::FunctionHandler>();
    handler->linked = [this](devserver::PacketConnection& c) {
      if (closeOnLink) c.Close();
    };
    handler->command = [this](devserver::PacketConnection& c, PacketCommand cmd, std::span<const std::uint8_t> p) {
      const Bytes payload(p.begin(), p.end());
      received.push_back({cmd, payload});
      if (cmd.mainCommand == 1 && (cmd.subCommand == 4 || cmd.subCommand == 5)) {
        if (cmd.subCommand == 5 && answerAccountOnNickname) c.SendPacket(1, 104, CodeAndText(0, u""));
        const auto& taken = cmd.subCommand == 4 ? takenAccounts : takenNicknames;
        c.SendPacket(1, cmd.subCommand == 4 ? 104 : 105, CodeAndText(taken.count(TextAt(payload, 0, 32)) ? 1 : 0, u""));
      } else if (cmd.mainCommand == 1 && cmd.subCommand == 3 && payload.size() == sizeof(tagRegisterAccounts)) {
        if (takenAccounts.count(TextAt(payload, 206, 32))) {
          c.SendPacket(1, 101, CodeAndText(5, u"此账号已被注册"));
          return true;
        }
        tagLogonSuccess success{};
        success.dwUserID = 501;
        success.cbGender = payload[204];
        std::memcpy(success.szAccounts, payload.data() + 206, 64);
        std::memcpy(success.szNickName, payload.data() + 270, 64);
        c.SendPacket(1, 100, Bytes(reinterpret_cast<const std::uint8_t*>(&success),
                                   reinterpret_cast<const std::uint8_t*>(&success) + sizeof success));
        c.SendPacket(1, 102, Bytes(sizeof(tagLogonFinish), 0));
        c.SendPacket(3, 505, Bytes(208, 0));
      } else if (cmd.mainCommand == 3 && (cmd.subCommand == 105 || cmd.subCommand == 106)) {
        c.SendPacket(3, securityReply, CodeAndText(securityReply == 900 ? 0 : 7, securityText));
      }
      return true;
    };
    server->AddHandler(handler);
    EXPECT_TRUE(server->Listen());
  }

  const ReceivedCommand* Find(std::uint16_t main, std::uint16_t sub) const {
    for (const auto& r : received)
      if (r.command.mainCommand == main && r.command.subCommand == sub) return &r;
    return nullptr;
  }
  int Count(std::uint16_t main, std::uint16_t sub) const {
    int n = 0;
    for (const auto& r : received) n += r.command.mainCommand == main && r.command.subCommand == sub;
    return n;
  }
};

}  // namespace zenvo::test::registration
