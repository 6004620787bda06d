// The account windows against the stand-in login server's own account services and store: the
// safe box's deposit, refused and accepted withdrawals and a gift reach the store, the exchange
// turns gold into beans, and the daily sign-in pays the day's reward once.
#include <gtest/gtest.h>

#include "devserver/AccountServiceHandler.h"
#include "devserver/AccountStore.h"
#include "devserver/LogonHandler.h"
#include "tests/windows/AccountTestSupport.h"
#include "toolkit/Button.h"
#include "windows/account/BankBoxWnd.h"
#include "windows/account/ExchangeWnd.h"
#include "windows/account/SigninWnd.h"

namespace zenvo::windows {
namespace {

using test::TextOf;

// Alice (user 7) has balances, gold, a safe password and a sign-in "yesterday". Bob (user 8, game
// ID 800008) has only the defaults, so the gift is his whole score.
devserver::LoginWorld AccountWorld() {
  devserver::LoginWorld w;
  w.accounts.push_back({.account = "alice",
                        .password = "alice-pass",
                        .userId = 7,
                        .gameId = 800007,
                        .nickname = "爱丽丝",
                        .score = 5000,
                        .insureScore = 3000,
                        .memberOrder = 2,
                        .signedIn = "yesterday",
                        .gold = 800,
                        .safePassword = "box-pass"});
  w.accounts.push_back(
      {.account = "bob", .password = "bob-pass", .userId = 8, .gameId = 800008, .nickname = "鲍勃"});
  return w;
}

class AccountEndToEndTest : public ::testing::Test {
 protected:
  // Both handlers share one store, so the changes made through the account service show in
  // AmountsOf.
  void SetUp() override {
    server.AddHandler(std::make_shared<devserver::LogonHandler>(AccountWorld(), store));
    server.AddHandler(std::make_shared<devserver::AccountServiceHandler>(store));
    ASSERT_TRUE(server.Listen());
    test::AccountProgramDirectory(server.Port());
    ASSERT_TRUE(config.Load());
    // The signed-in user mirrors alice, with the password digest that the store itself computes.
    user.userId = 7;
    user.gameId = 800007;
    user.memberOrder = 2;
    SetFixedText(user.account, u"alice");
    SetFixedText(user.passwordDigest, devserver::AccountStore::DigestOf("alice-pass"));
  }
  // Pumps messages for up to 5000 ms until AnsweringDialogs has recorded exactly this call.
  bool WaitSaid(const std::string& call) const {
    return platform::PumpUntil(
        [&] { return std::find(dialogs.calls.begin(), dialogs.calls.end(), call) != dialogs.calls.end(); },
        5000);
  }
  static void Click(toolkit::CWindowBase& window, std::string_view name) {
    // Sends the named control a click notification, as a user's click would.
    window.GetManager().SendNotify(window.FindControl<toolkit::CControlUI>(name), toolkit::kNotifyClick);
  }
  static void Set(toolkit::CWindowBase& window, std::string_view name, const char* text) {
    window.FindControl<toolkit::CEditUI>(name)->SetText(text);
  }

  std::shared_ptr<devserver::AccountStore> store = devserver::AccountStore::InMemory(AccountWorld());
  devserver::PacketServer server{devserver::PacketServerOptions{.keepAliveMs = 0}};
  CPlatformConfig config;
  CGlobalUserInfo user;
  CPlatformEvent events;
  test::AnsweringDialogs dialogs;
};

TEST_F(AccountEndToEndTest, TheSafeBoxMovesBeansInTheStore) {
  CBankBoxWnd bank;
  bank.SetDialogs(&dialogs);
  ASSERT_TRUE(bank.OpenShown(0, kBankBoxWndTitle));
  // The first reply fills the window: 3000 in the safe box and 5000 in the wallet.
  ASSERT_TRUE(platform::PumpUntil([&] { return TextOf(bank, "LBL_BXGXYD") == "3000"; }, 5000));
  EXPECT_EQ(TextOf(bank, "LBL_ZHXYD"), "5000");

  Set(bank, "TXT_CRXYD", "1000");
  // Depositing 1000 moves the safe box from 3000 to 4000.
  Click(bank, "BTN_CUNRU");
  ASSERT_TRUE(platform::PumpUntil([&] { return TextOf(bank, "LBL_BXGXYD") == "4000"; }, 5000));
  EXPECT_EQ(store->AmountsOf(7)->insureScore, 4000);

  Set(bank, "TXT_QCXYD", "500");
  Set(bank, "TXT_BXGMM", "wrong-pass");
  dialogs.calls.clear();
  // A wrong safe password leaves the store as it was, and after the failure dialog the loading
  // indicator is hidden.
  Click(bank, "BTN_QUCHU");
  ASSERT_TRUE(platform::PumpUntil([&] { return !dialogs.calls.empty(); }, 5000));
  EXPECT_EQ(store->AmountsOf(7)->insureScore, 4000) << dialogs.calls.front();
  EXPECT_FALSE(bank.GetLoading().IsShown());

  Set(bank, "TXT_BXGMM", "box-pass");
  Click(bank, "BTN_QUCHU");
  // Withdrawing 500 takes the safe box from 4000 to 3500 and the wallet from 5000 to 4500.
  ASSERT_TRUE(platform::PumpUntil([&] { return TextOf(bank, "LBL_BXGXYD") == "3500"; }, 5000));
  EXPECT_EQ(store->AmountsOf(7)->score, 4500);

  Click(bank, "OPN_ZSXYD");
  Set(bank, "TXT_ZS_UID", "800008");
  Set(bank, "TXT_ZS_MONEY", "700");
  Set(bank, "TXT_ZS_BXGMM", "box-pass");
  Click(bank, "BTN_ZS");
  // The gift asks for confirmation with bob's nickname and game ID. Then 700 leaves the safe box,
  // 3500 - 700 = 2800.
  ASSERT_TRUE(WaitSaid("confirm 您确定要给[鲍勃], ID:800008 赠送700 幸运豆吗?"));
  ASSERT_TRUE(platform::PumpUntil([&] { return TextOf(bank, "LBL_ZS_BXGXYD") == "2800"; }, 5000));
  EXPECT_EQ(store->AmountsOf(7)->insureScore, 2800);
  EXPECT_EQ(store->AmountsOf(8)->score, 700);  // the gift lands in his wallet
}

TEST_F(AccountEndToEndTest, TheExchangeTurnsGoldIntoBeans) {
  CExchangeWnd exchange;
  exchange.SetDialogs(&dialogs);
  ASSERT_TRUE(exchange.OpenShown(0, kExchangeWndTitle));
  ASSERT_TRUE(platform::PumpUntil([&] { return TextOf(exchange, "LBL_JB") == "800"; }, 5000));
  Set(exchange, "TXT_DHJBSL", "5");
  Click(exchange, "BTN_OK");
  // Exchanging 5 gold lowers the label from 800 to 795. The beans label becomes the score plus 5
  // times the store's rate.
  ASSERT_TRUE(platform::PumpUntil([&] { return TextOf(exchange, "LBL_JB") == "795"; }, 5000));
  EXPECT_EQ(TextOf(exchange, "LBL_XYD"), std::to_string(5000 + 5 * devserver::AccountStore::kBeansPerGold));
  // The store's panelScore holds the gold that is left.
  EXPECT_EQ(store->AmountsOf(7)->panelScore, 795);
  EXPECT_TRUE(WaitSaid("message 兑换成功，5 金币兑换为 500 幸运豆！"));
}

TEST_F(AccountEndToEndTest, TheDailySigninPaysOnce) {
  CSigninWnd signin;
  signin.SetDialogs(&dialogs);
  ASSERT_TRUE(signin.OpenShown(0, kSigninWndTitle));
  // A signed-day count above zero shows that the state reply has arrived. With alice last signed
  // in "yesterday", submitting is allowed.
  ASSERT_TRUE(platform::PumpUntil([&] { return signin.GetSignedDays() > 0; }, 5000));
  ASSERT_TRUE(signin.FindControl<toolkit::CButtonUI>("BTN_SUBMIT")->IsEnabled());
  const std::int64_t before = store->AmountsOf(7)->score;
  Click(signin, "BTN_SUBMIT");
  ASSERT_TRUE(WaitSaid("modal 签到奖励已发放到您的钱包中，请注意查收!"));
  EXPECT_GT(store->AmountsOf(7)->score, before);

  // A second window finds today signed.
  CSigninWnd again;
  again.SetDialogs(&dialogs);
  ASSERT_TRUE(again.OpenShown(0, kSigninWndTitle));
  // The store now has today signed, so a new window disables submit and shows a reward of "0".
  EXPECT_TRUE(platform::PumpUntil(
      [&] { return !again.FindControl<toolkit::CButtonUI>("BTN_SUBMIT")->IsEnabled(); }, 5000));
  EXPECT_EQ(again.ShownReward(), "0");
}

}  // namespace
}  // namespace zenvo::windows
