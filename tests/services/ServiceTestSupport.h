// Helpers of the account-service request tests: a stand-in login server that writes down every
// request and answers each with fixed replies, the client side pointed at it (platform
// configuration, signed-in user, parameters, platform events), reply builders and a reader
// for the packed request records.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "devserver/PacketServer.h"
#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "services/LockMachineProxy.h"
#include "services/ServiceRecords.h"
#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"
#include "shell/KQEncrypt.h"
#include "shell/ParameterGlobal.h"
#include "shell/PlatformConfig.h"
#include "shell/PlatformEvent.h"
#include "tests/services/LogonTestSupport.h"

namespace zenvo::test {

using Bytes = std::vector<std::uint8_t>;

struct ServiceReply {
  std::uint16_t sub;
  Bytes payload;
};

// A login server answering main command 3: every request is written down, and a request with
// replies set for its sub command gets them in order.
struct ServiceServer {
  devserver::PacketServer server;
  std::vector<ReceivedCommand> received;
  std::map<std::uint16_t, std::vector<ServiceReply>> replies;
  // Request sub commands on which the server closes the connection instead of answering.
  std::vector<std::uint16_t> closeOn;

  explicit ServiceServer(const std::string& host = "127.0.0.1", std::uint16_t port = 0)
      : server(devserver::PacketServerOptions{.host = host, .port = port, .keepAliveMs = 0}) {
    auto handler = std::make_shared<devserver::FunctionHandler>();
    handler->command = [this](devserver::PacketConnection& c, PacketCommand cmd,
                              std::span<const std::uint8_t> p) {
      received.push_back({cmd, Bytes(p.begin(), p.end())});
      if (cmd.mainCommand != kMainUserService) return false;
      if (std::find(closeOn.begin(), closeOn.end(), cmd.subCommand) != closeOn.end()) {
        c.Close();
        return true;
      }
      for (const ServiceReply& reply : replies[cmd.subCommand])
        c.SendPacket(kMainUserService, reply.sub, reply.payload);
      return true;
    };
    server.AddHandler(handler);
    EXPECT_TRUE(server.Listen());
  }

  void Answer(std::uint16_t request, std::uint16_t replySub, Bytes payload) {
    replies[request].push_back({replySub, std::move(payload)});
  }
  std::vector<std::uint16_t> Subs() const {
    std::vector<std::uint16_t> subs;
    for (const auto& r : received) subs.push_back(r.command.subCommand);
    return subs;
  }
  const ReceivedCommand* Find(std::uint16_t sub) const {
    for (const auto& r : received) {
      if (r.command.mainCommand == kMainUserService && r.command.subCommand == sub) return &r;
    }
    return nullptr;
  }
};

// A request's payload as its packed record; fails the test when the size differs.
template <typename Record>
Record RecordOf(const ReceivedCommand* request) {
  Record record{};
  EXPECT_NE(request, nullptr);
  if (request == nullptr) return record;
  EXPECT_EQ(request->payload.size(), sizeof record);
  std::memcpy(&record, request->payload.data(), std::min(sizeof record, request->payload.size()));
  return record;
}

// The text of a packed record's field, as UTF-8 (`Text<sizeof r.field>(r.field)`).
template <std::size_t Bytes_>
std::string Text(const void* field) {
  return platform::Utf16ToUtf8(PackedText<Bytes_>(field));
}

inline std::string Digest(std::u16string_view password) {
  return platform::Utf16ToUtf8(CKQEncrypt::PasswordDigest(password));
}

// Appends `text` as little-endian UTF-16 with its terminating zero.
inline void AppendText(Bytes& bytes, std::u16string_view text) {
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
}

// A 32-bit `head` value followed by a zero-terminated text (a code and the server's message).
inline Bytes CodeAndText(std::int32_t head, std::u16string_view text) {
  Bytes bytes(4);
  std::memcpy(bytes.data(), &head, sizeof head);
  AppendText(bytes, text);
  return bytes;
}

// A reply of `size` bytes with the four amounts at `offsets` (those that fit).
inline Bytes AmountsAt(std::size_t size, const std::size_t (&offsets)[4], const std::int64_t (&amounts)[4]) {
  Bytes bytes(size, 0);
  for (int i = 0; i < 4; ++i) {
    if (offsets[i] + 8 <= size) std::memcpy(bytes.data() + offsets[i], &amounts[i], 8);
  }
  return bytes;
}
inline Bytes AmountsInfo(std::size_t size, const std::int64_t (&amounts)[4]) {
  return AmountsAt(
      size,
      {kAmountsInfoScoreOffset, kAmountsInfoInsureOffset, kAmountsInfoPanelOffset, kAmountsInfoDisplayOffset},
      amounts);
}
inline Bytes InsureSuccess(std::size_t size, const std::int64_t (&amounts)[4]) {
  return AmountsAt(size,
                   {kInsureSuccessScoreOffset, kInsureSuccessInsureOffset, kInsureSuccessPanelOffset,
                    kInsureSuccessDisplayOffset},
                   amounts);
}

// Receivers write down what they hear as short lines.
struct EventLog {
  std::vector<std::string> events;
  void Add(std::string e) { events.push_back(std::move(e)); }
  bool Has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
  bool WaitFor(const std::string& e, int ms = 5000) const {
    return platform::PumpUntil([&] { return Has(e); }, ms);
  }
};

inline std::string U8(std::u16string_view text) {
  return platform::Utf16ToUtf8(text);
}

class LockSink : public ILockMachineProxySink, public EventLog {
 public:
  void OnLockLink(int e) override { Add("link " + std::to_string(e)); }
  void OnLockShut(std::uint8_t r) override { Add("shut " + std::to_string(r)); }
  void OnLockFailure(const void* d, std::uint16_t n) override { Add("failure " + U8(ReadTextAt(d, n, 4))); }
  void OnLockSuccess(const void* d, std::uint16_t n) override { Add("success " + U8(ReadTextAt(d, n, 4))); }
};

// The client side: the signed-in user alice (id 7) with her logon digest, the parameters and
// the platform events, pointed at a server with ProgramDirectoryFor.
class ServiceProxyTestBase : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kUserId = 7;

  void SetUp() override {
    m_user.userId = kUserId;
    SetFixedText(m_user.account, u"alice");
    SetFixedText(m_user.nickname, u"爱丽丝");
    SetFixedText(m_user.passwordDigest, CKQEncrypt::PasswordDigest(u"alice-pass"));
    m_user.score = 100;
    m_user.insureScore = 200;
    m_user.panelScore = 300;
    m_user.displayScore = 400;
  }
  void PointAt(const ServiceServer& server) {
    ProgramDirectoryFor(server.server.Port());
    ASSERT_TRUE(m_config.Load());
  }
  std::vector<std::int64_t> Amounts() const {
    return {m_user.score, m_user.insureScore, m_user.panelScore, m_user.displayScore};
  }

  CPlatformConfig m_config;
  CGlobalUserInfo m_user;
  CParameterGlobal m_parameters;
  CPlatformEvent m_events;
};

}  // namespace zenvo::test
