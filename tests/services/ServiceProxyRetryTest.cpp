// The request base: each other login server is tried once while the request has not gone out,
// a request that went out is never sent twice, and a request may go while its link is up.
#include <gtest/gtest.h>

#include <cstdlib>

#include "services/LockMachineProxy.h"
#include "services/PlazaInsureProxy.h"
#include "services/UserInfoProxy.h"
#include "tests/services/ServiceTestSupport.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

class BankShutSink : public IBankProxySink, public EventLog {
 public:
  void OnBankLink(int e, BankRequest) override { Add("link " + std::to_string(e)); }
  void OnBankShut(std::uint8_t r, BankRequest k) override {
    Add("shut " + std::to_string(r) + " " + std::to_string(+static_cast<int>(k)));
  }
  void OnBankInfo(const void*, std::uint16_t) override { Add("info"); }
  void OnBankSuccess(const void*, std::uint16_t) override { Add("success"); }
  void OnBankFailure(const void*, std::uint16_t) override { Add("failure"); }
  bool OnTransferTarget(const void*, std::uint16_t, std::uint32_t, std::uint32_t) override { return false; }
};

// Two login servers on the loopback network (127.0.0.1 and 127.0.0.2) on one port.
class TwoServersTest : public ServiceProxyTestBase {
 protected:
  void SetUp() override {
    ServiceProxyTestBase::SetUp();
    ::setenv("ZENVO_LOGIN_HOST", "127.0.0.2", 1);
  }
  void TearDown() override { ::unsetenv("ZENVO_LOGIN_HOST"); }

  // Points the client at `port` on both hosts; returns the host it tries first.
  std::string Configure(std::uint16_t port) {
    const std::string dir = ProgramDirectoryFor(port);
    EXPECT_TRUE(m_config.Load());
    // The list is fixed from here on (a reread would shuffle it again).
    std::filesystem::remove(dir + "/serverinfo.ini");
    EXPECT_EQ(m_config.GetServerCount(), 2);
    return m_config.GetCurrentLoginServer();
  }
  static std::string Other(const std::string& host) {
    return host == "127.0.0.1" ? "127.0.0.2" : "127.0.0.1";
  }

  // A port nothing listens on.
  static std::uint16_t ClosedPort() {
    ServiceServer probe;
    return probe.server.Port();
  }
};

TEST_F(TwoServersTest, AFailedConnectTriesTheOtherServer) {
  const std::uint16_t port = ClosedPort();
  const std::string first = Configure(port);
  ServiceServer server(Other(first), port);  // only the second one answers
  server.Answer(kSubBindMachine, kSubServiceSuccess, CodeAndText(0, u""));
  LockSink sink;
  CLockMachineProxy proxy;
  proxy.SetSink(&sink);
  ASSERT_TRUE(proxy.Start(u"safe"));
  ASSERT_TRUE(sink.WaitFor("success "));
  EXPECT_EQ(sink.events, (std::vector<std::string>{"link 0", "success "}));
  EXPECT_EQ(platform::Utf16ToUtf8(proxy.GetManager().GetMissionSocket().GetHost()), Other(first));
}

TEST_F(TwoServersTest, WhenNoServerAnswersTheReceiverHearsOneShut) {
  Configure(ClosedPort());
  LockSink sink;
  CLockMachineProxy proxy;
  proxy.SetSink(&sink);
  ASSERT_TRUE(proxy.Start(u"safe"));
  ASSERT_TRUE(sink.WaitFor("shut 3"));
  EXPECT_EQ(sink.events, (std::vector<std::string>{"shut 3"}));
  EXPECT_FALSE(proxy.IsActive());
  // A new request starts a new round.
  ASSERT_TRUE(proxy.Start(u"safe"));
  ASSERT_TRUE(platform::PumpUntil([&] { return sink.events.size() == 2; }, 5000));
  EXPECT_EQ(sink.events.back(), "shut 3");
}

TEST_F(TwoServersTest, ARequestThatWentOutIsNotSentAgainAfterTheConnectionIsLost) {
  ServiceServer one("127.0.0.1");
  ServiceServer two("127.0.0.2", one.server.Port());
  one.closeOn = two.closeOn = {kSubInsureDeposit};
  Configure(one.server.Port());
  BankShutSink sink;
  CPlazaInsureProxy proxy;
  proxy.SetSink(&sink);
  ASSERT_TRUE(proxy.Deposit(10));
  ASSERT_TRUE(sink.WaitFor("shut 2 1"));
  EXPECT_EQ(one.received.size() + two.received.size(), 1u);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"link 0", "shut 2 1"}));
}

TEST_F(ServiceProxyTestBase, ARequestDestroyedWhileWaitingClosesItsConnection) {
  ServiceServer server;  // answers nothing
  bool closed = false;
  auto watcher = std::make_shared<devserver::FunctionHandler>();
  watcher->closed = [&](devserver::PacketConnection&) { closed = true; };
  server.server.AddHandler(watcher);
  PointAt(server);
  {
    CUserInfoProxy proxy;
    ASSERT_TRUE(proxy.Query());
    ASSERT_TRUE(platform::PumpUntil([&] { return server.Find(kSubAmountsQuery) != nullptr; }, 5000));
    EXPECT_TRUE(proxy.IsActive());
    EXPECT_EQ(proxy.GetManager().GetMissionCount(), 1u);
  }
  EXPECT_TRUE(platform::PumpUntil([&] { return closed; }, 5000));
}

}  // namespace
