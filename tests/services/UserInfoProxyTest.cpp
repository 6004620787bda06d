// The user-info request against a stand-in login server that answers the amounts query.
#include <gtest/gtest.h>

#include <cstring>

#include "services/LogonRecords.h"
#include "services/UserInfoProxy.h"
#include "shell/GlobalUserInfo.h"
#include "tests/services/LogonTestSupport.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

// Writes each callback down as a short line so a test can compare the whole sequence. A reply
// keeps only its size, not its bytes.
class RecordingUserInfoSink : public IUserInfoProxySink {
 public:
  std::vector<std::string> events;
  void OnUserInfoLink(int e) override { events.push_back("link " + std::to_string(e)); }
  void OnUserInfoShut(std::uint8_t r) override { events.push_back("shut " + std::to_string(r)); }
  void OnUserInfoReply(const void*, std::uint16_t size) override {
    events.push_back("reply " + std::to_string(size));
  }
};

// A login server whose only answer is the 403 reply of `replySize` bytes to the 404 query.
struct AmountsServer {
  // No port is given; the test reads back the port actually listened on through server.Port().
  devserver::PacketServer server{devserver::PacketServerOptions{.keepAliveMs = 0}};
  // One entry per 404 query. It holds the user id when the payload is exactly 4 bytes and 0 for a
  // payload of any other size.
  std::vector<std::uint32_t> queriedUsers;

  explicit AmountsServer(std::uint16_t replySize) {
    auto handler = std::make_shared<devserver::FunctionHandler>();
    handler->command = [this, replySize](devserver::PacketConnection& c, PacketCommand cmd,
                                         std::span<const std::uint8_t> payload) {
      // Any other command gets no answer and is reported as not handled.
      if (cmd.mainCommand != kMainUserService || cmd.subCommand != kSubUserInfoQuery) return false;
      std::uint32_t userId = 0;
      if (payload.size() == sizeof userId) std::memcpy(&userId, payload.data(), sizeof userId);
      queriedUsers.push_back(userId);
      std::vector<std::uint8_t> reply(replySize, 0);
      // Distinct values, one negative and one wider than 32 bits, make a wrong offset, sign or
      // width show up in the user's amounts.
      const std::pair<std::size_t, std::int64_t> amounts[] = {{kUserInfoScoreOffset, 52000},
                                                              {kUserInfoInsureOffset, -7},
                                                              {kUserInfoPanelOffset, 123456789012LL},
                                                              {kUserInfoDisplayOffset, 42}};
      for (const auto& [offset, value] : amounts) {
        // Only amounts whose 8 bytes fit inside `replySize` are written, so a short reply carries
        // some amounts and zeros elsewhere.
        if (offset + sizeof value <= reply.size()) std::memcpy(reply.data() + offset, &value, sizeof value);
      }
      c.SendPacket(kMainUserService, kSubUserInfoReply, reply);
      return true;
    };
    server.AddHandler(handler);
    EXPECT_TRUE(server.Listen());
  }
};

class UserInfoProxyTest : public ::testing::TestWithParam<std::uint16_t> {
 protected:
  CPlatformConfig m_config;
  CGlobalUserInfo m_user;
};

TEST_P(UserInfoProxyTest, TheReplyUpdatesTheAmountsOnlyWhenLongEnough) {
  const std::uint16_t replySize = GetParam();
  AmountsServer server(replySize);
  ProgramDirectoryFor(server.server.Port());
  ASSERT_TRUE(m_config.Load());
  // The amounts start at 1 to 4, so a refused reply is seen to leave them untouched.
  m_user.userId = 1001;
  m_user.score = 1;
  m_user.insureScore = 2;
  m_user.panelScore = 3;
  m_user.displayScore = 4;
  RecordingUserInfoSink sink;
  CUserInfoProxy proxy;
  proxy.SetSink(&sink);
  ASSERT_TRUE(proxy.Query());
  // Waits both for the query to arrive and for the request to end, so the reply has already been
  // handled when the checks run.
  ASSERT_TRUE(platform::PumpUntil([&] { return !server.queriedUsers.empty() && !proxy.IsActive(); }, 5000));
  EXPECT_EQ(server.queriedUsers, (std::vector<std::uint32_t>{1001}));
  // A reply shorter than kUserInfoReplyMinSize is expected to be dropped: the link event still
  // comes, but no reply event follows and the amounts stay 1 to 4.
  const bool accepted = replySize >= kUserInfoReplyMinSize;
  std::vector<std::string> expected{"link 0"};
  if (accepted) expected.push_back("reply " + std::to_string(replySize));
  EXPECT_EQ(sink.events, expected);
  EXPECT_EQ(m_user.score, accepted ? 52000 : 1);
  EXPECT_EQ(m_user.insureScore, accepted ? -7 : 2);
  EXPECT_EQ(m_user.panelScore, accepted ? 123456789012LL : 3);
  EXPECT_EQ(m_user.displayScore, accepted ? 42 : 4);
}

INSTANTIATE_TEST_SUITE_P(ReplySizes, UserInfoProxyTest, ::testing::Values<std::uint16_t>(45, 46, 60));

TEST(UserInfoProxyLinkTest, NoServerTellsTheReceiver) {
  CPlatformConfig config;
  ProgramDirectoryFor(1);  // nothing listens on port 1
  ASSERT_TRUE(config.Load());
  RecordingUserInfoSink sink;
  CUserInfoProxy proxy;
  proxy.SetSink(&sink);
  // The return value is not checked; only what the receiver hears matters here.
  proxy.Query();
  ASSERT_TRUE(platform::PumpUntil([&] { return !sink.events.empty(); }, 5000));
  // A refused connection is told as a failed link or a shut connection, never as a reply.
  ASSERT_EQ(sink.events.size(), 1u);
  const std::string& event = sink.events.front();
  // `rfind(x, 0) == 0` is a prefix test: it accepts any link event other than "link 0", or any
  // shut event.
  EXPECT_TRUE((event.rfind("link ", 0) == 0 && event != "link 0") || event.rfind("shut ", 0) == 0) << event;
  EXPECT_FALSE(proxy.IsActive());
}

}  // namespace
