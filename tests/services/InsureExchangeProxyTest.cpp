// The safe-box and exchange requests against a stand-in login server with fixed replies.
#include <gtest/gtest.h>

#include "services/ExchangeProxy.h"
#include "services/PlazaInsureProxy.h"
#include "tests/services/ServiceTestSupport.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

// Records every callback as a text event for WaitFor and the event comparisons. confirm is the
// answer OnTransferTarget gives, which decides whether a looked-up transfer goes on.
class BankSink : public IBankProxySink, public EventLog {
 public:
  bool confirm = true;
  void OnBankLink(int e, BankRequest k) override {
    // The events in these tests show the request kind as 1 for a deposit, 2 for a withdrawal, 3
    // for the exchange-style request and 4 for a transfer.
    Add("link " + std::to_string(e) + " " + std::to_string(+static_cast<int>(k)));
  }
  void OnBankShut(std::uint8_t r, BankRequest k) override {
    Add("shut " + std::to_string(r) + " " + std::to_string(+static_cast<int>(k)));
  }
  void OnBankInfo(const void*, std::uint16_t size) override { Add("info " + std::to_string(size)); }
  void OnBankSuccess(const void*, std::uint16_t size) override { Add("success " + std::to_string(size)); }
  void OnBankFailure(const void* data, std::uint16_t size) override {
    // Logs only the server's text, read at the code-and-text offset. A reply that holds just the
    // code logs "failure " with nothing after it.
    Add("failure " + U8(ReadTextAt(data, size, kCodeTextOffset)));
  }
  bool OnTransferTarget(const void* data, std::uint16_t size, std::uint32_t low,
                        std::uint32_t high) override {
    // The amount arrives as two 32-bit halves and is rebuilt here: 5000000001 comes as high 1 and
    // low 705032705.
    const std::int64_t amount = static_cast<std::int64_t>(static_cast<std::uint64_t>(high) << 32 | low);
    Add("target " + U8(ReadTextAt(data, size, kTransferTargetNicknameOffset)) + " " + std::to_string(amount));
    return confirm;
  }
};

class ExchangeSink : public IExchangeProxySink, public EventLog {
 public:
  void OnExchangeLink(int e) override { Add("link " + std::to_string(e)); }
  void OnExchangeShut(std::uint8_t r) override { Add("shut " + std::to_string(r)); }
  void OnExchangeInfo(const void*, std::uint16_t size) override { Add("info " + std::to_string(size)); }
  void OnExchangeSuccess(const void*, std::uint16_t size) override { Add("success " + std::to_string(size)); }
  void OnExchangeResult(const void* data, std::uint16_t size) override {
    Add("result " + U8(ReadTextAt(data, size, kExchangeResultTextOffset)));
  }
};

// The 408 reply: the target's id and nickname.
Bytes TargetReply(std::uint32_t id, std::u16string_view nickname) {
  // Zero-filled to the minimum target-reply size. The id is copied into the first four bytes in
  // host byte order, and the nickname is packed into every byte after its offset.
  Bytes bytes(kTransferTargetMinSize, 0);
  std::memcpy(bytes.data(), &id, sizeof id);
  SetPackedText<kTransferTargetMinSize - kTransferTargetNicknameOffset>(
      bytes.data() + kTransferTargetNicknameOffset, nickname);
  return bytes;
}

class InsureProxyTest : public ServiceProxyTestBase {
 protected:
  ServiceServer m_server;
  BankSink m_sink;
  CPlazaInsureProxy m_proxy;

  // The base setup runs first, then the proxy is pointed at this fixture's server and sink.
  void SetUp() override {
    ServiceProxyTestBase::SetUp();
    PointAt(m_server);
    m_proxy.SetSink(&m_sink);
  }
};

TEST_F(InsureProxyTest, DepositWithdrawalAndTheExchangeStyleRequestCarryTheirRecords) {
  // Each Answer ties a request's sub-command to the reply sub-command and payload the server sends
  // back.
  m_server.Answer(kSubInsureDeposit, kSubInsureSuccess, InsureSuccess(36, {90, 210, 300, 400}));
  m_server.Answer(kSubInsureWithdraw, kSubInsureSuccess, InsureSuccess(40, {95, 205, 300, 400}));
  m_server.Answer(kSubExchange, kSubInsureSuccess, InsureSuccess(36, {95, 105, 300, 400}));
  const std::string serial = U8(CKQEncrypt::MachineSerial());

  ASSERT_TRUE(m_proxy.Deposit(10));
  ASSERT_TRUE(m_sink.WaitFor("success 36"));
  // After the deposit, the stored amounts are exactly those of its success reply.
  EXPECT_EQ(Amounts(), (std::vector<std::int64_t>{90, 210, 300, 400}));
  const auto deposit = RecordOf<tagInsureDeposit>(m_server.Find(kSubInsureDeposit));
  EXPECT_EQ(+deposit.dwUserID, kUserId);
  EXPECT_EQ(+deposit.lAmount, 10);
  EXPECT_EQ(Text<sizeof deposit.szMachineID>(deposit.szMachineID), serial);

  ASSERT_TRUE(m_proxy.Withdraw(5, u"safe-123"));
  ASSERT_TRUE(m_sink.WaitFor("success 40"));
  const auto withdraw = RecordOf<tagInsureWithdraw>(m_server.Find(kSubInsureWithdraw));
  EXPECT_EQ(+withdraw.lAmount, 5);
  // The password leaves only as its digest.
  EXPECT_EQ(Text<sizeof withdraw.szPassword>(withdraw.szPassword), Digest(u"safe-123"));
  EXPECT_EQ(Text<sizeof withdraw.szMachineID>(withdraw.szMachineID), serial);

  ASSERT_TRUE(m_proxy.ExchangeRequest(100, u"兑换-ABC123"));
  // Waits until the server holds the exchange request and the proxy is idle.
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return m_server.Find(kSubExchange) != nullptr && !m_proxy.IsActive(); }, 5000));
  const auto exchange = RecordOf<tagExchangeRequest>(m_server.Find(kSubExchange));
  EXPECT_EQ(+exchange.dwUserID, kUserId);
  EXPECT_EQ(+exchange.lAmount, 100);
  EXPECT_EQ(+exchange.dwReserved, 0u);
  EXPECT_EQ(Text<sizeof exchange.szText>(exchange.szText), "兑换-ABC123");  // not digested
  EXPECT_EQ(Text<sizeof exchange.szMachineID>(exchange.szMachineID), serial);
  // The pending request stays marked as the exchange after the request has ended.
  EXPECT_EQ(m_proxy.PendingRequest(), BankRequest::Exchange);

  EXPECT_EQ(m_sink.events, (std::vector<std::string>{"link 0 1", "success 36", "link 0 2", "success 40",
                                                     "link 0 3", "success 36"}));
  // The password itself never goes out.
  for (const auto& request : m_server.received) {
    const std::u16string plain = u"safe-123";
    const auto* raw = reinterpret_cast<const std::uint8_t*>(plain.data());
    EXPECT_EQ(std::search(request.payload.begin(), request.payload.end(), raw, raw + plain.size() * 2),
              request.payload.end());
  }
}

TEST_F(InsureProxyTest, TheQueryStoresTheAmountsAndMarksTheInformation) {
  m_server.Answer(kSubAmountsQuery, kSubAmountsInfo, AmountsInfo(46, {1, -2, 3, 4}));
  EXPECT_FALSE(m_proxy.HasInfo());
  ASSERT_TRUE(m_proxy.Query());
  ASSERT_TRUE(m_sink.WaitFor("info 46"));
  // HasInfo turns true only after an info reply has been read.
  EXPECT_TRUE(m_proxy.HasInfo());
  EXPECT_FALSE(m_proxy.IsActive());
  EXPECT_EQ(Amounts(), (std::vector<std::int64_t>{1, -2, 3, 4}));
  EXPECT_EQ(m_server.Find(kSubAmountsQuery)->payload, (Bytes{7, 0, 0, 0}));
}

TEST_F(InsureProxyTest, AConfirmedTransferLooksTheTargetUpThenSendsTheTransfer) {
  m_server.Answer(kSubTransferLookUp, kSubTransferTarget, TargetReply(8, u"鲍勃"));
  m_server.Answer(kSubInsureTransfer, kSubInsureSuccess, InsureSuccess(36, {100, 50, 300, 400}));
  const std::int64_t amount = 5'000'000'001;  // both halves matter
  ASSERT_TRUE(m_proxy.Transfer(1, u"bob", amount, u"safe-123"));
  ASSERT_TRUE(m_sink.WaitFor("success 36"));
  EXPECT_EQ(m_sink.events, (std::vector<std::string>{"link 0 4", "target 鲍勃 5000000001", "success 36"}));
  // The lookup goes out first and the transfer second, on the answer the sink gave.
  EXPECT_EQ(m_server.Subs(), (std::vector<std::uint16_t>{kSubTransferLookUp, kSubInsureTransfer}));
  const auto lookUp = RecordOf<tagTransferLookUp>(m_server.Find(kSubTransferLookUp));
  EXPECT_EQ(+lookUp.cbTransferKind, 1);
  EXPECT_EQ(Text<sizeof lookUp.szTarget>(lookUp.szTarget), "bob");
  const auto transfer = RecordOf<tagInsureTransfer>(m_server.Find(kSubInsureTransfer));
  EXPECT_EQ(+transfer.dwUserID, kUserId);
  EXPECT_EQ(+transfer.cbTransferKind, 1);
  EXPECT_EQ(+transfer.lAmount, amount);
  EXPECT_EQ(Text<sizeof transfer.szPassword>(transfer.szPassword), Digest(u"safe-123"));
  EXPECT_EQ(Text<sizeof transfer.szTarget>(transfer.szTarget), "bob");
  EXPECT_EQ(Text<sizeof transfer.szMachineID>(transfer.szMachineID), U8(CKQEncrypt::MachineSerial()));
  // The stored insure score is the second amount of the success reply, 50 here.
  EXPECT_EQ(m_user.insureScore, 50);
}

TEST_F(InsureProxyTest, ADeclinedTransferSendsNothingFurtherAndStaysActive) {
  m_server.Answer(kSubTransferLookUp, kSubTransferTarget, TargetReply(8, u"鲍勃"));
  m_server.Answer(kSubAmountsQuery, kSubAmountsInfo, AmountsInfo(46, {1, 2, 3, 4}));
  m_sink.confirm = false;
  ASSERT_TRUE(m_proxy.Transfer(0, u"4242", 30, u"safe-123"));
  ASSERT_TRUE(m_sink.WaitFor("target 鲍勃 30"));
  // Declining leaves the proxy active instead of ending the request.
  EXPECT_TRUE(m_proxy.IsActive());
  // The next request goes out on the same connection after anything the transfer could have sent.
  ASSERT_TRUE(m_proxy.Query());
  ASSERT_TRUE(m_sink.WaitFor("info 46"));
  // No transfer sub-command is sent after the decline.
  EXPECT_EQ(m_server.Subs(), (std::vector<std::uint16_t>{kSubTransferLookUp, kSubAmountsQuery}));
}

TEST_F(InsureProxyTest, ALookUpAloneTellsTheTargetWithoutAnAmountAndEnds) {
  m_server.Answer(kSubTransferLookUp, kSubTransferTarget, TargetReply(9, u"卡罗尔"));
  ASSERT_TRUE(m_proxy.LookUpTarget(u"carol"));
  // A lookup on its own reports the target with amount 0.
  ASSERT_TRUE(m_sink.WaitFor("target 卡罗尔 0"));
  EXPECT_FALSE(m_proxy.IsActive());
  EXPECT_EQ(m_server.Subs(), (std::vector<std::uint16_t>{kSubTransferLookUp}));
}

TEST_F(InsureProxyTest, RefusalsPassTheServersTextOn) {
  m_server.Answer(kSubInsureWithdraw, kSubInsureFailure, CodeAndText(3, u"保险柜密码错误"));
  // Both failure sub-commands reach OnBankFailure with the server's text.
  m_server.Answer(kSubInsureDeposit, kSubServiceFailure, CodeAndText(1, u"携带金币不足"));
  ASSERT_TRUE(m_proxy.Withdraw(5, u"wrong"));
  ASSERT_TRUE(m_sink.WaitFor("failure 保险柜密码错误"));
  // The first request must end before the second one is issued.
  ASSERT_TRUE(platform::PumpUntil([&] { return !m_proxy.IsActive(); }, 5000));
  ASSERT_TRUE(m_proxy.Deposit(1'000'000));
  ASSERT_TRUE(m_sink.WaitFor("failure 携带金币不足"));
  // Refusals leave the base's starting amounts untouched.
  EXPECT_EQ(Amounts(), (std::vector<std::int64_t>{100, 200, 300, 400}));
}

// Replies handed to the request directly: those below their size are refused and change nothing.
struct ShortReplyCase {
  std::uint16_t sub;
  std::uint16_t size;
  const char* heard;  // nullptr: refused
};

// Uses its own server, sink and proxy rather than InsureProxyTest's members.
class InsureShortReplyTest : public ServiceProxyTestBase,
                             public ::testing::WithParamInterface<ShortReplyCase> {};

TEST_P(InsureShortReplyTest, ARepliesSizeDecides) {
  const ShortReplyCase c = GetParam();
  BankSink sink;
  CPlazaInsureProxy proxy;
  proxy.SetSink(&sink);
  // A transfer is under way, so that a target reply is expected.
  ServiceServer server;
  PointAt(server);
  ASSERT_TRUE(proxy.Transfer(1, u"bob", 5, u"pw"));
  ASSERT_TRUE(platform::PumpUntil([&] { return server.Find(kSubTransferLookUp) != nullptr; }, 5000));
  sink.events.clear();
  // The link event is cleared and the transfer declined, so an accepted target reply sends nothing
  // further.
  sink.confirm = false;

  Bytes payload;
  if (c.sub == kSubAmountsInfo)
    payload = AmountsInfo(c.size, {1, 2, 3, 4});
  else if (c.sub == kSubInsureSuccess)
    payload = InsureSuccess(c.size, {1, 2, 3, 4});
  else if (c.sub == kSubTransferTarget)
    payload = TargetReply(8, u"鲍勃");
  else
    payload = CodeAndText(2, u"拒绝");
  // The payload is cut, or zero-padded, to exactly the case's size.
  payload.resize(c.size);
  // Handed straight to the read handler, bypassing the server. The return value tells acceptance
  // from refusal.
  const bool accepted = proxy.OnMissionRead({kMainUserService, c.sub}, payload.data(), c.size);
  EXPECT_EQ(accepted, c.heard != nullptr);
  EXPECT_EQ(sink.events, c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{});
  // Only accepted info and success replies store amounts.
  const bool amountsChanged = c.heard && (c.sub == kSubAmountsInfo || c.sub == kSubInsureSuccess);
  const std::vector<std::int64_t> changed{1, 2, 3, 4}, unchanged{100, 200, 300, 400};
  EXPECT_EQ(Amounts(), amountsChanged ? changed : unchanged);
}

// Each sub-command is tried at its smallest accepted size and at one byte below it: 46, 36, 4, 4
// and 68.
INSTANTIATE_TEST_SUITE_P(Sizes, InsureShortReplyTest,
                         ::testing::Values(ShortReplyCase{kSubAmountsInfo, 45, nullptr},
                                           ShortReplyCase{kSubAmountsInfo, 46, "info 46"},
                                           ShortReplyCase{kSubInsureSuccess, 35, nullptr},
                                           ShortReplyCase{kSubInsureSuccess, 36, "success 36"},
                                           ShortReplyCase{kSubInsureFailure, 3, nullptr},
                                           ShortReplyCase{kSubInsureFailure, 4, "failure "},
                                           ShortReplyCase{kSubServiceFailure, 3, nullptr},
                                           ShortReplyCase{kSubServiceFailure, 4, "failure "},
                                           ShortReplyCase{kSubTransferTarget, 67, nullptr},
                                           ShortReplyCase{kSubTransferTarget, 68, "target 鲍勃 5"}));

TEST_F(InsureProxyTest, OtherSubCommandsAreIgnored) {
  const Bytes payload = InsureSuccess(36, {1, 2, 3, 4});
  // These return true, so they are not refusals, yet neither an unhandled sub-command under user
  // service nor a known sub-command under another main command reaches the sink or the amounts.
  EXPECT_TRUE(m_proxy.OnMissionRead({kMainUserService, kSubServiceSuccess}, payload.data(), 36));
  EXPECT_TRUE(m_proxy.OnMissionRead({kMainLogon, kSubInsureSuccess}, payload.data(), 36));
  EXPECT_TRUE(m_sink.events.empty());
  EXPECT_EQ(Amounts(), (std::vector<std::int64_t>{100, 200, 300, 400}));
}

class ExchangeProxyTest : public ServiceProxyTestBase {
 protected:
  ServiceServer m_server;
  ExchangeSink m_sink;
  CExchangeProxy m_proxy;
  int m_refreshed = 0;

  void SetUp() override {
    ServiceProxyTestBase::SetUp();
    PointAt(m_server);
    m_proxy.SetSink(&m_sink);
    // Counts how many times the panel refresh callback runs.
    m_proxy.SetRefreshPanel([this] { ++m_refreshed; });
  }
};

TEST_F(ExchangeProxyTest, TheExchangeSendsItsAmountAndRefreshesThePanelAfterSuccess) {
  m_server.Answer(kSubExchange, kSubExchangeResult, CodeAndText(0, u"兑换成功"));
  // Two answers to one request: the server sends the result and then the success, in that order,
  // as the events show.
  m_server.Answer(kSubExchange, kSubInsureSuccess, InsureSuccess(36, {7, 8, 9, 10}));
  ASSERT_TRUE(m_proxy.Exchange(0x0000'0002u, 0x0000'0001u));  // 2^32 + 2
  ASSERT_TRUE(m_sink.WaitFor("success 36"));
  EXPECT_EQ(m_sink.events, (std::vector<std::string>{"link 0", "result 兑换成功", "success 36"}));
  // The panel is refreshed exactly once, after the success.
  EXPECT_EQ(m_refreshed, 1);
  EXPECT_EQ(Amounts(), (std::vector<std::int64_t>{7, 8, 9, 10}));
  const auto request = RecordOf<tagExchangeRequest>(m_server.Find(kSubExchange));
  EXPECT_EQ(+request.dwUserID, kUserId);
  EXPECT_EQ(+request.lAmount, 4'294'967'298LL);
  // The exchange window leaves the text and the machine serial empty.
  const Bytes zeros(66, 0);
  // 66 zero bytes are checked at payload offset 16 and again at offset 82.
  EXPECT_TRUE(std::equal(zeros.begin(), zeros.end(), m_server.Find(kSubExchange)->payload.begin() + 16));
  EXPECT_TRUE(std::equal(zeros.begin(), zeros.end(), m_server.Find(kSubExchange)->payload.begin() + 82));
}

TEST_F(ExchangeProxyTest, AWindowThatClosesOnSuccessStillHasThePanelRefreshed) {
  // The receiver destroys the request while it hears of the success, as a closing window does.
  class ClosingSink : public ExchangeSink {
   public:
    std::unique_ptr<CExchangeProxy> proxy;
    void OnExchangeSuccess(const void* data, std::uint16_t size) override {
      ExchangeSink::OnExchangeSuccess(data, size);
      // Destroys the proxy from inside its own success callback.
      proxy.reset();
    }
  } sink;
  m_server.Answer(kSubExchange, kSubInsureSuccess, InsureSuccess(36, {7, 8, 9, 10}));
  sink.proxy = std::make_unique<CExchangeProxy>();
  sink.proxy->SetSink(&sink);
  sink.proxy->SetRefreshPanel([this] { ++m_refreshed; });
  ASSERT_TRUE(sink.proxy->Exchange(5, 0));
  ASSERT_TRUE(sink.WaitFor("success 36"));
  EXPECT_EQ(sink.proxy, nullptr);
  // The refresh still runs and the amounts are still stored, although the proxy was destroyed
  // during the success callback.
  EXPECT_EQ(m_refreshed, 1);
  EXPECT_EQ(Amounts(), (std::vector<std::int64_t>{7, 8, 9, 10}));
}

TEST_F(ExchangeProxyTest, TheQueryStoresTheAmountsWithoutRefreshing) {
  m_server.Answer(kSubAmountsQuery, kSubAmountsInfo, AmountsInfo(50, {11, 12, 13, 14}));
  ASSERT_TRUE(m_proxy.Query());
  ASSERT_TRUE(m_sink.WaitFor("info 50"));
  EXPECT_EQ(Amounts(), (std::vector<std::int64_t>{11, 12, 13, 14}));
  // A query stores amounts without refreshing the panel.
  EXPECT_EQ(m_refreshed, 0);
}

TEST_F(ExchangeProxyTest, ShortRepliesAreRefused) {
  const Bytes result = CodeAndText(0, u"");
  // An exchange result needs at least 4 bytes. With exactly 4, its empty text is passed on.
  EXPECT_FALSE(m_proxy.OnMissionRead({kMainUserService, kSubExchangeResult}, result.data(), 3));
  EXPECT_TRUE(m_proxy.OnMissionRead({kMainUserService, kSubExchangeResult}, result.data(), 4));
  const Bytes success = InsureSuccess(36, {1, 2, 3, 4});
  EXPECT_FALSE(m_proxy.OnMissionRead({kMainUserService, kSubInsureSuccess}, success.data(), 35));
  EXPECT_EQ(m_sink.events, (std::vector<std::string>{"result "}));
  // The refused success neither refreshes the panel nor stores amounts.
  EXPECT_EQ(m_refreshed, 0);
  EXPECT_EQ(Amounts(), (std::vector<std::int64_t>{100, 200, 300, 400}));
}

}  // namespace
