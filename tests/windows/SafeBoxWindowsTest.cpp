// The safe box, the exchange and the gift window, headless, against a stand-in login server:
// progress texts, the amounts the replies bring, the amount checks and echoes, refusals, the
// transfer's confirmation and what reaches the server.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <cstring>

#include "tests/windows/AccountTestSupport.h"
#include "tests/windows/WindowChecks.h"
#include "toolkit/Button.h"
#include "toolkit/Combo.h"
#include "toolkit/Label.h"
#include "toolkit/WebBrowser.h"
#include "windows/account/BankBoxWnd.h"
#include "windows/account/ExchangeWnd.h"
#include "windows/account/GiveWnd.h"

namespace zenvo::windows {
namespace {

using test::Reply;
using test::TextOf;

// Copies the eight bytes at `offset` into a signed 64-bit value in host byte order. A payload too
// short for them (size below offset + 8) yields 0, so a missing field fails the equality checks
// below instead of reading past the end. The safe box's deposit and withdrawal are read at offset
// 4 and the transfer at offset 5.
std::int64_t AmountAt(const std::vector<std::uint8_t>& payload, std::size_t offset) {
  std::int64_t value = 0;
  if (payload.size() >= offset + 8) std::memcpy(&value, payload.data() + offset, 8);
  return value;
}

// True when the UTF-16 text appears anywhere in the bytes.
bool Contains(const std::vector<std::uint8_t>& bytes, std::u16string_view text) {
  // The UTF-16 code units are viewed as raw bytes in host byte order, so the search looks for
  // text.size() * 2 bytes. It can match at any byte offset, including odd ones.
  const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
  return std::search(bytes.begin(), bytes.end(), begin, begin + text.size() * 2) != bytes.end();
}

// Every safe box test starts with the login server answering the amounts query with the record
// (5000, 3000, 800, 12). The window shows these as 5000 in the account, 3000 in the box and on the
// gift page. The exchange window shows 800 as its gold and 12 as its fourth amount. The answer is
// installed after the base SetUp so that it lands on the server the base prepared.
class SafeBoxTest : public test::AccountWindowTest {
 protected:
  void SetUp() override {
    AccountWindowTest::SetUp();
    server.answers[kSubAmountsQuery] = [](devserver::PacketConnection& c, auto) {
      Reply(c, kSubAmountsInfo, test::AmountsRecord(5000, 3000, 800, 12));
    };
  }
  // Opens the safe box and waits for its amounts.
  void OpenBank() {
    // The opener only records each address and reports success with true, so the
    // forgotten-password test can check what would have been opened.
    bank.SetDialogs(&dialogs);
    bank.SetOpener([this](const std::string& address) {
      opened.push_back(address);
      return true;
    });
    ASSERT_TRUE(bank.OpenShown(0, kBankBoxWndTitle)) << bank.LastError();
    // The box amount turning to 3000 is taken as the sign that the query's reply has been applied.
    ASSERT_TRUE(platform::PumpUntil([&] { return TextOf(bank, "LBL_BXGXYD") == "3000"; }, 5000));
  }

  CBankBoxWnd bank;
  std::vector<std::string> opened;
};

// This test opens the window itself rather than through OpenBank, so that it can catch the
// progress that is up before the reply arrives.
TEST_F(SafeBoxTest, TheFirstQueryShowsItsProgressAndTheAmounts) {
  bank.SetDialogs(&dialogs);
  ASSERT_TRUE(bank.OpenShown(0, kBankBoxWndTitle)) << bank.LastError();
  // An empty result means every shown, named control lies inside the window's client area.
  EXPECT_TRUE(test::ControlsOutside(bank).empty());
  // The progress may appear only after the window is shown, so the test pumps events until it is
  // up rather than checking at once.
  ASSERT_TRUE(platform::PumpUntil([&] { return bank.GetLoading().IsShown(); }, 3000));
  EXPECT_EQ(bank.GetLoading().Text(), "正在获取信息，请稍后...");
  EXPECT_EQ(bank.GetLoading().Title(), "保险柜操作中...");
  ASSERT_TRUE(platform::PumpUntil([&] { return TextOf(bank, "LBL_BXGXYD") == "3000"; }, 5000));
  // Applying the reply takes the progress down again.
  EXPECT_FALSE(bank.GetLoading().IsShown());
  EXPECT_EQ(TextOf(bank, "LBL_ZHXYD"), "5000");
  EXPECT_EQ(TextOf(bank, "LBL_ZS_BXGXYD"), "3000");
  // The web lists carry the user id only.
  const std::string list = bank.FindControl<toolkit::CWebBrowserUI>("WEB_JYMX")->GetUrl();
  EXPECT_EQ(list, "http://127.0.0.1:6580/gameUse/banklist.html?UserID=7");
  EXPECT_EQ(bank.FindControl<toolkit::CWebBrowserUI>("WEB_CZJL")->GetUrl(),
            "http://127.0.0.1:6580/gameUse/paylist.html?UserID=7");
}

// Typed amounts are cut to what is held and echoed in capital numerals; 0 empties both.
TEST_F(SafeBoxTest, TypedAmountsAreCutToWhatIsHeldAndEchoed) {
  OpenBank();
  struct Case {
    const char* edit;
    const char* echo;
    QString typed;
    std::string text;
    std::string capital;
  };
  // Each edit is limited by a different amount. A withdrawal (TXT_QCXYD) is limited by the box, so
  // 5000 becomes 3000, while 1205 stays. A deposit (TXT_CRXYD) is limited by the account, so 10005
  // becomes 5000. A gift (TXT_ZS_MONEY) is limited by the box, so 99999 becomes 3000.
  const Case cases[] = {
      {"TXT_QCXYD", "LBL_DAXIE_QCXYD", "5000", "3000", "叁仟"},
      {"TXT_QCXYD", "LBL_DAXIE_QCXYD", "1205", "1205", "壹仟贰佰零伍"},
      {"TXT_CRXYD", "LBL_DAXIE_CRXYD", "0", "", ""},
      {"TXT_CRXYD", "LBL_DAXIE_CRXYD", "10005", "5000", "伍仟"},
      {"TXT_ZS_MONEY", "LBL_ZS_MONDY", "99999", "3000", "叁仟"},
  };
  for (const Case& c : cases) {
    // The trace names the edit and the typed text, so a failing case can be told apart from the
    // others.
    SCOPED_TRACE(std::string(c.edit) + " " + c.typed.toStdString());
    Type(bank, c.edit, c.typed);
    EXPECT_EQ(TextOf(bank, c.edit), c.text);
    EXPECT_EQ(TextOf(bank, c.echo), c.capital);
  }
  // Letters are not taken by the deposit edit, which stays empty.
  Type(bank, "TXT_CRXYD", "abc");
  EXPECT_EQ(TextOf(bank, "TXT_CRXYD"), "");
  // BTN_MAX fills the withdrawal with the whole box amount and echoes it in capital numerals.
  Click(bank, "BTN_MAX");
  EXPECT_EQ(TextOf(bank, "TXT_QCXYD"), "3000");
  EXPECT_EQ(TextOf(bank, "LBL_DAXIE_QCXYD"), "叁仟");
}

TEST_F(SafeBoxTest, AmountsAreCheckedBeforeAnythingIsSent) {
  OpenBank();
  // With nothing typed, a deposit stops at the request for an amount.
  Click(bank, "BTN_CUNRU");
  EXPECT_TRUE(Said("message 请输入存入的幸运豆数量！"));
  // An amount put into the edit by other means than typing is still checked.
  bank.FindControl<toolkit::CEditUI>("TXT_QCXYD")->SetText("3001");
  bank.FindControl<toolkit::CEditUI>("TXT_BXGMM")->SetText("box-pass");
  Click(bank, "BTN_QUCHU");
  EXPECT_TRUE(Said("message 取出的幸运豆不能多于保险柜中的幸运豆！"));
  // 100 passes the amount check, and the password is emptied so that the password request is the
  // check that fires.
  Type(bank, "TXT_QCXYD", "100");
  bank.FindControl<toolkit::CEditUI>("TXT_BXGMM")->SetText(std::string());
  Click(bank, "BTN_QUCHU");
  EXPECT_TRUE(Said("message 请输入保险柜密码！"));
  // The short wait lets any packet that did go out reach the server before the two counts are
  // taken.
  QTest::qWait(100);
  EXPECT_EQ(server.Count(kSubInsureDeposit) + server.Count(kSubInsureWithdraw), 0);
}

TEST_F(SafeBoxTest, ADepositShowsItsProgressThenTheNewAmountsAndTheServersText) {
  server.answers[kSubInsureDeposit] = [](devserver::PacketConnection& c, auto) {
    // The record's numbers follow from a deposit of 1000: the account falls from 5000 to 4000 and
    // the box rises from 3000 to 4000.
    Reply(c, kSubInsureSuccess, test::SuccessRecord(4000, 4000, 800, 12, u"存入成功！"));
  };
  OpenBank();
  Type(bank, "TXT_CRXYD", "1000");
  Click(bank, "BTN_CUNRU");
  // The progress and its text are up as soon as the click returns, before any reply.
  EXPECT_TRUE(bank.GetLoading().IsShown());
  EXPECT_EQ(bank.GetLoading().Text(), "正在存入，请稍后...");
  ASSERT_TRUE(WaitSaid("message 存入成功！"));
  // The deposited amount sits at byte offset 4 of the request.
  EXPECT_EQ(AmountAt(server.Last(kSubInsureDeposit)->payload, 4), 1000);
  EXPECT_EQ(TextOf(bank, "LBL_ZHXYD"), "4000");
  EXPECT_EQ(TextOf(bank, "LBL_BXGXYD"), "4000");
  EXPECT_FALSE(bank.GetLoading().IsShown());
}

TEST_F(SafeBoxTest, AWithdrawalSendsOnlyThePasswordsDigestAndShowsARefusal) {
  server.answers[kSubInsureWithdraw] = [](devserver::PacketConnection& c, auto) {
    // The refusal carries code 3 and the server's text, and that text is what the window shows.
    Reply(c, kSubInsureFailure, test::CodeAndText(3, u"保险柜密码错误！"));
  };
  OpenBank();
  Type(bank, "TXT_QCXYD", "500");
  bank.FindControl<toolkit::CEditUI>("TXT_BXGMM")->SetText("box-pass");
  Click(bank, "BTN_QUCHU");
  EXPECT_EQ(bank.GetLoading().Text(), "正在取出，请稍后...");
  ASSERT_TRUE(WaitSaid("message 保险柜密码错误！"));
  const auto& payload = server.Last(kSubInsureWithdraw)->payload;
  EXPECT_EQ(AmountAt(payload, 4), 500);
  // The typed password is not found in the request as UTF-16 text.
  EXPECT_FALSE(Contains(payload, u"box-pass"));
  EXPECT_FALSE(bank.GetLoading().IsShown());
  // After the refusal the box keeps the 3000 from the first query.
  EXPECT_EQ(TextOf(bank, "LBL_BXGXYD"), "3000");
}

TEST_F(SafeBoxTest, TheGiftAsksForEachMissingFieldInTurn) {
  OpenBank();
  // The gift page must be open before its edits and button are used.
  Click(bank, "OPN_ZSXYD");
  struct Case {
    const char* uid;
    const char* money;
    const char* password;
    std::string said;
    std::string focus;
  };
  // The fields are checked in the order ID, amount, password, then the amount against the box;
  // 3500 exceeds the 3000 held. Each failing check shows its own modal and moves the focus to the
  // field at fault.
  const Case cases[] = {
      {"", "100", "pw", "modal 请输入赠送好友ID！", "TXT_ZS_UID"},
      {"800008", "", "pw", "modal 请输入赠送金额！", "TXT_ZS_MONEY"},
      {"800008", "100", "", "modal 请输入保险柜密码！", "TXT_ZS_BXGMM"},
      {"800008", "3500", "pw", "modal 赠送的幸运豆不能多于保险柜中的幸运豆！", "TXT_ZS_MONEY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    // Clearing the dialog log first lets each case expect exactly its one dialog.
    dialogs.calls.clear();
    bank.FindControl<toolkit::CEditUI>("TXT_ZS_UID")->SetText(c.uid);
    bank.FindControl<toolkit::CEditUI>("TXT_ZS_MONEY")->SetText(c.money);
    bank.FindControl<toolkit::CEditUI>("TXT_ZS_BXGMM")->SetText(c.password);
    Click(bank, "BTN_ZS");
    EXPECT_EQ(dialogs.calls, std::vector<std::string>{c.said});
    EXPECT_EQ(test::FocusedName(bank), c.focus);
  }
  // No case gets as far as looking up the receiver.
  EXPECT_EQ(server.Count(kSubTransferLookUp), 0);
}

// The receiver is looked up and confirmed first: declined, nothing more is sent and the
// progress is gone; accepted, the transfer goes out with the amount.
TEST_F(SafeBoxTest, TheGiftIsSentOnlyAfterTheReceiverIsConfirmed) {
  server.answers[kSubTransferLookUp] = [](devserver::PacketConnection& c, auto) {
    Reply(c, kSubTransferTarget, test::TargetRecord(800008, u"鲍勃"));
  };
  server.answers[kSubInsureTransfer] = [](devserver::PacketConnection& c, auto) {
    // The record follows from a gift of 500: the box falls from 3000 to 2500 and the account stays
    // at 5000.
    Reply(c, kSubInsureSuccess, test::SuccessRecord(5000, 2500, 800, 12, u"赠送成功！"));
  };
  // Answer 0 declines the confirmation and 1 accepts it. Each round builds its own window, so
  // nothing from the first round carries over into the second.
  for (const int answer : {0, 1}) {
    SCOPED_TRACE(answer);
    CBankBoxWnd window;
    window.SetDialogs(&dialogs);
    dialogs.confirmAnswer = answer;
    dialogs.calls.clear();
    // The server's log of what it heard is emptied at the start of each round.
    server.heard.clear();
    ASSERT_TRUE(window.OpenShown(0, kBankBoxWndTitle));
    // The gift page's box label reaching 3000 shows that this window's amounts query has been
    // answered.
    ASSERT_TRUE(platform::PumpUntil([&] { return TextOf(window, "LBL_ZS_BXGXYD") == "3000"; }, 5000));
    Click(window, "OPN_ZSXYD");
    window.FindControl<toolkit::CEditUI>("TXT_ZS_UID")->SetText("800008");
    window.FindControl<toolkit::CEditUI>("TXT_ZS_MONEY")->SetText("500");
    window.FindControl<toolkit::CEditUI>("TXT_ZS_BXGMM")->SetText("box-pass");
    Click(window, "BTN_ZS");
    EXPECT_EQ(window.GetLoading().Text(), "正在赠送，请稍后...");
    // The confirmation joins the nickname from the lookup reply with the typed ID and amount.
    ASSERT_TRUE(WaitSaid("confirm 您确定要给[鲍勃], ID:800008 赠送500 幸运豆吗?"));
    if (answer == 0) {
      // This gives a transfer that would wrongly follow a declined confirmation time to arrive
      // before it is counted.
      QTest::qWait(200);
      EXPECT_EQ(server.Count(kSubInsureTransfer), 0);
      EXPECT_FALSE(window.GetLoading().IsShown());
    } else {
      ASSERT_TRUE(WaitSaid("message 赠送成功！"));
      EXPECT_EQ(server.Count(kSubInsureTransfer), 1);
      // In the transfer request the amount sits at byte offset 5, not at 4 as in a deposit or
      // withdrawal.
      EXPECT_EQ(AmountAt(server.Last(kSubInsureTransfer)->payload, 5), 500);
      EXPECT_EQ(TextOf(window, "LBL_ZS_BXGXYD"), "2500");
      EXPECT_FALSE(window.GetLoading().IsShown());
    }
  }
}

TEST_F(SafeBoxTest, LeavingTheReceiversIdLooksUpHisNickname) {
  server.answers[kSubTransferLookUp] = [](devserver::PacketConnection& c, auto) {
    Reply(c, kSubTransferTarget, test::TargetRecord(800008, u"鲍勃"));
  };
  OpenBank();
  Click(bank, "OPN_ZSXYD");
  Type(bank, "TXT_ZS_UID", "800008");
  // Moving the focus to the amount edit is what makes the ID edit lose it, and that starts the
  // lookup.
  bank.FindControl<toolkit::CEditUI>("TXT_ZS_MONEY")->SetFocus();
  EXPECT_EQ(bank.GetLoading().Text(), "正在查询昵称，请稍后...");
  ASSERT_TRUE(platform::PumpUntil([&] { return TextOf(bank, "LBL_ZS_NICK") == "鲍勃"; }, 5000));
  EXPECT_FALSE(bank.GetLoading().IsShown());
  // A lookup that succeeds shows no dialog at all.
  EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(SafeBoxTest, PagesFollowTheTabsAndTheForgottenPasswordPageOpens) {
  OpenBank();
  auto* first = bank.FindControl<toolkit::CTabLayoutUI>("TLAY_1");
  auto* second = bank.FindControl<toolkit::CTabLayoutUI>("TLAY_2");
  // The second tab layout starts on its page 1; opening the gift page sets both layouts to page 0.
  EXPECT_EQ(second->GetCurSel(), 1);
  Click(bank, "OPN_ZSXYD");
  EXPECT_EQ(first->GetCurSel(), 0);
  EXPECT_EQ(second->GetCurSel(), 0);
  Click(bank, "OPN_JYMX");
  EXPECT_EQ(first->GetCurSel(), 1);
  // The back button returns the first layout to page 0 and selects the OPN_CKYQK option again.
  Click(bank, "BTN_FANHUI1");
  EXPECT_EQ(first->GetCurSel(), 0);
  EXPECT_TRUE(bank.FindControl<toolkit::COptionUI>("OPN_CKYQK")->IsSelected());
  Click(bank, "OPN_CZJL");
  EXPECT_EQ(first->GetCurSel(), 2);
  Click(bank, "BTN_WJMM");
  // The forgotten-password button sends this address to the opener set in OpenBank.
  EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1:6580/service/service-36.html"});
}

// The connection that cannot be made ends as a lost one: the query's failure is said.
TEST_F(SafeBoxTest, AServerThatCannotBeReachedIsSaid) {
  // The configuration now names a port nobody listens on.
  test::AccountProgramDirectory(1);
  // The configuration is loaded again so that the window picks up the port from the directory
  // chosen just above.
  ASSERT_TRUE(config.Load());
  bank.SetDialogs(&dialogs);
  ASSERT_TRUE(bank.OpenShown(0, kBankBoxWndTitle));
  // The failed connection is reported through the text for a lost connection during the query.
  ASSERT_TRUE(WaitSaid("message 与服务器的连接异常断开了，保险柜资料获取失败！"));
  EXPECT_FALSE(bank.GetLoading().IsShown());
}

// --- The exchange ----------------------------------------------------------------------------------

class ExchangeTest : public test::AccountWindowTest {
 protected:
  // The exchange window is opened in SetUp, which then waits for the gold to show 800, so every
  // exchange test starts with the amounts in place.
  void SetUp() override {
    AccountWindowTest::SetUp();
    server.answers[kSubAmountsQuery] = [](devserver::PacketConnection& c, auto) {
      Reply(c, kSubAmountsInfo, test::AmountsRecord(5000, 3000, 800, 12));
    };
    exchange.SetDialogs(&dialogs);
    ASSERT_TRUE(exchange.OpenShown(0, kExchangeWndTitle)) << exchange.LastError();
    ASSERT_TRUE(platform::PumpUntil([&] { return TextOf(exchange, "LBL_JB") == "800"; }, 5000));
  }
  CExchangeWnd exchange;
};

TEST_F(ExchangeTest, ShowsTheAmountsAndCutsTheTypedGold) {
  EXPECT_TRUE(test::ControlsOutside(exchange).empty());
  EXPECT_EQ(TextOf(exchange, "LBL_XYD"), "5000");
  EXPECT_EQ(TextOf(exchange, "LBL_JQ"), "12");
  EXPECT_EQ(exchange.GetLoading().Title(), "兑换操作中...");
  EXPECT_FALSE(exchange.GetLoading().IsShown());
  // The typed gold is cut to the 800 held.
  Type(exchange, "TXT_DHJBSL", "900");
  EXPECT_EQ(TextOf(exchange, "TXT_DHJBSL"), "800");
}

TEST_F(ExchangeTest, NoGoldOrMoreThanTheUserHasIsRefused) {
  // SetText goes round the typing cut, so none, zero and 801 (one above the 800 held) all reach
  // the click's check, and all get the same message.
  for (const char* amount : {"", "0", "801"}) {
    SCOPED_TRACE(amount);
    dialogs.calls.clear();
    exchange.FindControl<toolkit::CEditUI>("TXT_DHJBSL")->SetText(amount);
    Click(exchange, "BTN_OK");
    EXPECT_EQ(dialogs.calls, std::vector<std::string>{"message 您的金币数量不足，无法兑换"});
  }
  QTest::qWait(100);
  EXPECT_EQ(server.Count(kSubExchange), 0);
}

TEST_F(ExchangeTest, AnExchangeShowsTheNewAmountsAndTheResultText) {
  // The server answers an exchange with two replies: first the result, whose text lies at
  // kExchangeResultTextOffset, then an amounts record. In that record, 500 gold exchanged gives
  // 800 - 500 = 300 gold and 5000 + 500 = 5500 in the account.
  server.answers[kSubExchange] = [](devserver::PacketConnection& c, auto) {
    Reply(c, kSubExchangeResult, test::CodeAndText(0, u"兑换成功！", kExchangeResultTextOffset));
    Reply(c, kSubInsureSuccess, test::SuccessRecord(5500, 3000, 300, 12, u""));
  };
  Type(exchange, "TXT_DHJBSL", "500");
  Click(exchange, "BTN_OK");
  ASSERT_TRUE(WaitSaid("message 兑换成功！"));
  // The gold label may change only after the message has been shown, so the test pumps events
  // until it does.
  ASSERT_TRUE(platform::PumpUntil([&] { return TextOf(exchange, "LBL_JB") == "300"; }, 5000));
  EXPECT_EQ(AmountAt(server.Last(kSubExchange)->payload, 4), 500);
  EXPECT_EQ(TextOf(exchange, "LBL_JB"), "300");
  EXPECT_EQ(TextOf(exchange, "LBL_XYD"), "5500");
  // The refresh shows its own progress and sends a second amounts query after the one made when
  // the window opened.
  Click(exchange, "BTN_SHUAXIN");
  EXPECT_EQ(exchange.GetLoading().Text(), "正在刷新，请稍后...");
  ASSERT_TRUE(server.WaitFor(kSubAmountsQuery, 2));
  ASSERT_TRUE(platform::PumpUntil([&] { return !exchange.GetLoading().IsShown(); }, 5000));
}

// --- The gift window ---------------------------------------------------------------------------------

class GiveTest : public test::AccountWindowTest {
 protected:
  void SetUp() override {
    AccountWindowTest::SetUp();
    // The receiver's nickname and ID are handed to the constructor; they reappear in the nickname
    // label and in the confirmation text.
    give = std::make_unique<CGiveWnd>(8, u"鲍勃", 800008);
    give->SetDialogs(&dialogs);
    ASSERT_TRUE(give->OpenShown(0, kGiveWndTitle)) << give->LastError();
  }
  std::unique_ptr<CGiveWnd> give;
};

TEST_F(GiveTest, OffersSevenAmountsAndNamesTheReceiver) {
  EXPECT_TRUE(test::ControlsOutside(*give).empty());
  auto* choice = give->FindControl<toolkit::CComboUI>("CMB_ZSSL");
  std::vector<std::string> items;
  for (int i = 0; i < choice->GetCount(); ++i) items.push_back(choice->GetItemText(i));
  EXPECT_EQ(items, (std::vector<std::string>{"1", "5", "10", "50", "100", "500", "1000"}));
  EXPECT_EQ(choice->GetCurSel(), 0);
  // Each of the seven items is 20 high.
  EXPECT_EQ(choice->GetItemAt(0)->height, 20);
  EXPECT_EQ(TextOf(*give, "LBL_NICHENG"), "鲍勃");
  // The safe box amount label stays empty here.
  EXPECT_EQ(TextOf(*give, "LBL_XYD"), "");
}

TEST_F(GiveTest, OkGivesTheChosenAmountToTheReceiversGameIdAfterConfirmation) {
  server.answers[kSubTransferLookUp] = [](devserver::PacketConnection& c, auto) {
    Reply(c, kSubTransferTarget, test::TargetRecord(800008, u"鲍勃"));
  };
  server.answers[kSubInsureTransfer] = [](devserver::PacketConnection& c, auto) {
    Reply(c, kSubInsureSuccess, test::SuccessRecord(5000, 2950, 800, 12, u"赠送成功！"));
  };
  // With no password entered, OK stops at the request for it.
  Click(*give, "BTN_OK");
  EXPECT_EQ(dialogs.calls, std::vector<std::string>{"modal 请输入保险柜密码！"});
  // Item 3 is "50", the amount that the confirmation and the transfer carry.
  give->FindControl<toolkit::CComboUI>("CMB_ZSSL")->SelectItem(3);
  give->FindControl<toolkit::CEditUI>("TXT_BXGMM")->SetText("box-pass");
  Click(*give, "BTN_OK");
  EXPECT_EQ(give->GetLoading().Text(), "正在赠送，请稍后...");
  ASSERT_TRUE(WaitSaid("confirm 您确定要给[鲍勃], ID:800008 赠送50 幸运豆吗?"));
  ASSERT_TRUE(WaitSaid("message 赠送成功！"));
  const auto& lookUp = server.Last(kSubTransferLookUp)->payload;
  // The lookup request carries the receiver's ID as UTF-16 text.
  EXPECT_TRUE(Contains(lookUp, u"800008"));
  // As in the safe box, the transfer's amount is read at byte offset 5.
  EXPECT_EQ(AmountAt(server.Last(kSubInsureTransfer)->payload, 5), 50);
  EXPECT_FALSE(Contains(server.Last(kSubInsureTransfer)->payload, u"box-pass"));
  // The gift went through: the window closes.
  EXPECT_TRUE(platform::PumpUntil([&] { return !give->IsWindow(); }, 3000));
}

TEST_F(GiveTest, ATypedAmountAboveTheSafeBoxIsRefusedAndADeclinedGiftSendsNothing) {
  server.answers[kSubTransferLookUp] = [](devserver::PacketConnection& c, auto) {
    Reply(c, kSubTransferTarget, test::TargetRecord(800008, u"鲍勃"));
  };
  give->FindControl<toolkit::CEditUI>("TXT_BXGMM")->SetText("box-pass");
  // The gift window's own amount edit, TXT_ZSSL, is typed into rather than the combo, and 3001 is
  // refused at the amount check.
  Type(*give, "TXT_ZSSL", "3001");
  Click(*give, "BTN_OK");
  EXPECT_EQ(dialogs.calls, std::vector<std::string>{"modal 赠送的幸运豆不能多于保险柜中的幸运豆！"});
  Type(*give, "TXT_ZSSL", "2000");
  // This confirmation is declined.
  dialogs.confirmAnswer = 0;
  Click(*give, "BTN_OK");
  ASSERT_TRUE(WaitSaid("confirm 您确定要给[鲍勃], ID:800008 赠送2000 幸运豆吗?"));
  QTest::qWait(200);
  EXPECT_EQ(server.Count(kSubInsureTransfer), 0);
  EXPECT_FALSE(give->GetLoading().IsShown());
  // A declined gift leaves the window open, unlike one that went through.
  EXPECT_TRUE(give->IsWindow());
}

// Tab walks the amount, the password and the buttons; Enter gives, Escape cancels.
TEST_F(GiveTest, TabEnterAndEscapeBehaveLikeTheOtherDialogs) {
  give->FindControl<toolkit::CEditUI>("TXT_ZSSL")->SetFocus();
  EXPECT_EQ(test::TabWalk(*give, 3), (std::vector<std::string>{"TXT_BXGMM", "BTN_OK", "BTN_CANCEL"}));
  give->FindControl<toolkit::CEditUI>("TXT_BXGMM")->SetFocus();
  // Enter on the password edit acts as OK; with the password empty it stops at the request for it.
  QTest::keyClick(test::KeyTarget(*give), Qt::Key_Return);
  EXPECT_EQ(dialogs.calls, std::vector<std::string>{"modal 请输入保险柜密码！"});
  // Escape closes the window.
  QTest::keyClick(test::KeyTarget(*give), Qt::Key_Escape);
  EXPECT_TRUE(platform::PumpUntil([&] { return !give->IsWindow(); }, 3000));
}

}  // namespace
}  // namespace zenvo::windows
