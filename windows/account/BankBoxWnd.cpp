/*
 * The safe-box window. InitWindow verifies its controls, makes the amount edits accept digits
 * only, loads the two record pages and posts kWmBankStart, so the first query starts only once the
 * window runs its message loop. Deposit, withdraw and gift are checked locally first, show the
 * progress box and are then handed to m_proxy. Answers come back through the OnBank and
 * OnTransferTarget callbacks, which hide the progress box, write amounts to the labels and show
 * the server's text. A request that cannot start and a link that fails both show the same timeout
 * message.
 */
#include "windows/account/BankBoxWnd.h"

#include <cstring>

#include "platform/TextCodec.h"
#include "shell/GlobalUserInfo.h"
#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/WebBrowser.h"
#include "windows/account/AmountEcho.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {

constexpr std::u16string_view kGettingInfo = u"正在获取信息，请稍后...";
constexpr std::u16string_view kDepositing = u"正在存入，请稍后...";
constexpr std::u16string_view kWithdrawing = u"正在取出，请稍后...";
constexpr std::u16string_view kLookingUp = u"正在查询昵称，请稍后...";
constexpr std::u16string_view kGiving = u"正在赠送，请稍后...";
constexpr std::u16string_view kNoReceiver = u"请输入赠送好友ID！";
constexpr std::u16string_view kNoGiftAmount = u"请输入赠送金额！";
constexpr std::u16string_view kNoPassword = u"请输入保险柜密码！";
constexpr std::u16string_view kNoDepositAmount = u"请输入存入的幸运豆数量！";
constexpr std::u16string_view kNoWithdrawAmount = u"请输入取出的幸运豆数量！";
constexpr std::u16string_view kDepositTooLarge = u"存入的幸运豆不能多于您身上的幸运豆！";
constexpr std::u16string_view kWithdrawTooLarge = u"取出的幸运豆不能多于保险柜中的幸运豆！";
constexpr std::u16string_view kGiftTooLarge = u"赠送的幸运豆不能多于保险柜中的幸运豆！";

// Shared by NotStarted and OnBankLink, so a request that never started and a link that failed read
// the same.
std::u16string LinkFailureText(BankRequest kind) {
  switch (kind) {
    case BankRequest::Query:
      return u"连接服务器超时，保险柜资料获取失败！";
    case BankRequest::Deposit:
      return u"连接服务器超时，幸运豆存入失败，请稍后再次重试！";
    case BankRequest::Withdraw:
      return u"连接服务器超时，幸运豆取出失败，请稍后再次重试！";
    case BankRequest::Exchange:
      return u"连接服务器超时，兑换金币失败，请稍后再次重试！";
    case BankRequest::Transfer:
      return u"连接服务器超时，幸运豆赠送失败，请稍后再次重试！";
  }
  // Reached only for a value outside the enumeration, and yields an empty text.
  return {};
}

// Exchange and Transfer have no shut text, so OnBankShut stays silent for them.
std::u16string ShutText(BankRequest kind) {
  switch (kind) {
    case BankRequest::Deposit:
      return u"与服务器的连接异常断开了，幸运豆存入失败！";
    case BankRequest::Withdraw:
      return u"与服务器的连接异常断开了，幸运豆取出失败！";
    case BankRequest::Query:
      return u"与服务器的连接异常断开了，保险柜资料获取失败！";
    default:
      return {};
  }
}

// memcpy permits an unaligned offset; the value is written in host byte order.
void WriteAmount(std::uint8_t* record, std::size_t offset, std::int64_t value) {
  std::memcpy(record + offset, &value, sizeof value);
}

}  // namespace

// Rebuilds a success record in the layout ApplyInfo reads, with amounts at offsets 6 and 14, plus
// 30 and 38; every other byte is zero.
std::array<std::uint8_t, kAmountsInfoMinSize> InfoFromSuccess(const void* data, std::uint16_t size) {
  std::array<std::uint8_t, kAmountsInfoMinSize> info{};
  // A null or short record yields the all-zero array.
  if (data == nullptr || size < kInsureSuccessMinSize) return info;
  WriteAmount(info.data(), 6, ReadAmountAt(data, kInsureSuccessScoreOffset));
  WriteAmount(info.data(), 14, ReadAmountAt(data, kInsureSuccessInsureOffset));
  WriteAmount(info.data(), 30, ReadAmountAt(data, kInsureSuccessPanelOffset));
  WriteAmount(info.data(), 38, ReadAmountAt(data, kInsureSuccessDisplayOffset));
  return info;
}

TransferTarget ReadTransferTarget(const void* data) {
  TransferTarget target;
  // Reads past data without a size check; OnTransferTarget checks kTransferTargetMinSize first.
  std::memcpy(&target.id, data, sizeof target.id);
  target.nickname = ReadTextAt(data, kTransferTargetMinSize, kTransferTargetNicknameOffset);
  return target;
}

// For nickname "A", id 7 and amount 100 the question names "[A], ID:7" and 100 beans.
std::u16string TransferQuestion(const TransferTarget& target, std::uint64_t amount) {
  return u"您确定要给[" + target.nickname + u"], ID:" + platform::Utf8ToUtf16(std::to_string(target.id)) +
         u" 赠送" + platform::Utf8ToUtf16(std::to_string(amount)) + u" 幸运豆吗?";
}

CBankBoxWnd::CBankBoxWnd() {
  // The proxy calls back into this window; the sink is cleared in the destructor so no callback
  // reaches a destroyed window.
  m_proxy.SetSink(this);
}

CBankBoxWnd::~CBankBoxWnd() {
  m_proxy.SetSink(nullptr);
}

CBankBoxWnd* CBankBoxWnd::Find() {
  return FindOpenWindow<CBankBoxWnd>(kBankBoxWndClass);
}

void CBankBoxWnd::InitWindow() {
  CAccountWnd::InitWindow();
  // Require records each missing control, and the check below returns before any of them is used.
  Require<CContainerUI>("HLAY_TITLE");
  Require<CTabLayoutUI>("TLAY_1");
  for (const char* name : {"LBL_ZHXYD", "LBL_BXGXYD", "LBL_DAXIE_CRXYD", "LBL_DAXIE_QCXYD", "LBL_ZS_BXGXYD",
                           "LBL_ZS_NICK", "LBL_ZS_MONDY"})
    Require<CLabelUI>(name);
  for (const char* name :
       {"TXT_CRXYD", "TXT_QCXYD", "TXT_BXGMM", "TXT_ZS_UID", "TXT_ZS_BXGMM", "TXT_ZS_MONEY"})
    Require<CEditUI>(name);
  auto* transactions = Require<CWebBrowserUI>("WEB_JYMX");
  auto* payments = Require<CWebBrowserUI>("WEB_CZJL");
  if (!MissingControls().empty()) return;

  // The amounts and the receiver's id are plain digits; so is the gift amount.
  for (const char* name : {"TXT_ZS_UID", "TXT_CRXYD", "TXT_QCXYD", "TXT_ZS_MONEY"})
    FindControl<CEditUI>(name)->SetNumberOnly(true);
  const auto* giftTab = FindControl<COptionUI>("OPN_ZSXYD");
  // Without a visible gift tab, the second tab layout opens on page 1, the page "OPN_CKYQK"
  // selects.
  if (giftTab == nullptr || !giftTab->IsVisible()) {
    if (auto* second = FindControl<CTabLayoutUI>("TLAY_2")) second->SelectItem(1);
  }
  // The lists carry only the user id; the pages know the player by the site's own sign-in.
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  // Without user info the pages are asked for user id 0.
  const std::string userId = std::to_string(user != nullptr ? user->userId : 0);
  // The blank page is loaded first, then the list.
  transactions->Navigate("about:blank");
  transactions->Navigate(SiteBaseAddress() + "/gameUse/banklist.html?UserID=" + userId);
  payments->Navigate("about:blank");
  payments->Navigate(SiteBaseAddress() + "/gameUse/paylist.html?UserID=" + userId);
  // Posted rather than sent, so the query starts only after InitWindow has returned.
  PostMessage(kWmBankStart);
}

platform::LResult CBankBoxWnd::HandleMessage(std::uint32_t message, platform::WParam wParam,
                                             platform::LParam lParam, bool& handled) {
  if (message == kWmBankStart) {
    handled = true;
    ShowProgress(kGettingInfo);
    if (!m_proxy.Query()) NotStarted(BankRequest::Query);
    return 0;
  }
  // The progress box closes with the window, and the close still falls through to the base.
  if (message == platform::kWmClose) m_loading.Close();
  return CAccountWnd::HandleMessage(message, wParam, lParam, handled);
}

void CBankBoxWnd::OnFinalMessage() {
  m_loading.Close();
  CAccountWnd::OnFinalMessage();  // may delete this
}

void CBankBoxWnd::Notify(TNotifyUI& msg) {
  // Notifications without a sender are ignored.
  if (msg.pSender == nullptr) return;
  const std::string& name = msg.pSender->GetName();
  if (msg.sType == kNotifyClick) {
    OnClick(name);
  } else if (msg.sType == kNotifyTextChanged) {
    if (name == "TXT_CRXYD") {
      EchoAmount(FindControl<CEditUI>(name), FindControl<CLabelUI>("LBL_ZHXYD"),
                 FindControl<CLabelUI>("LBL_DAXIE_CRXYD"));
    } else if (name == "TXT_QCXYD") {
      EchoAmount(FindControl<CEditUI>(name), FindControl<CLabelUI>("LBL_BXGXYD"),
                 FindControl<CLabelUI>("LBL_DAXIE_QCXYD"));
    } else if (name == "TXT_ZS_MONEY") {
      EchoAmount(FindControl<CEditUI>(name), FindControl<CLabelUI>("LBL_ZS_BXGXYD"),
                 FindControl<CLabelUI>("LBL_ZS_MONDY"));
    }
  } else if (msg.sType == kNotifyKillFocus && name == "TXT_ZS_UID") {
    // Leaving the receiver edit with text in it starts a nickname lookup; OnTransferTarget answers
    // it with amount 0.
    const std::u16string target = TextOf(name);
    if (!target.empty()) {
      ShowProgress(kLookingUp);
      if (!m_proxy.LookUpTarget(target)) NotStarted(BankRequest::Transfer);
    }
  }
}

void CBankBoxWnd::OnClick(const std::string& name) {
  if (name == "BTN_CLOSE") {
    Close(0);
  } else if (name == "BTN_CUNRU") {
    Deposit();
  } else if (name == "BTN_QUCHU") {
    Withdraw();
  } else if (name == "BTN_WJMM") {
    OpenInBrowserOrSay(Handle(), SiteBaseAddress() + "/service/service-36.html", m_opener);
  } else if (name == "OPN_ZSXYD") {
    // ShowPages selects page `first` of TLAY_1; a `second` of -1 leaves TLAY_2 alone.
    ShowPages(0, 0);
  } else if (name == "OPN_CKYQK") {
    ShowPages(0, 1);
  } else if (name == "OPN_JYMX") {
    ShowPages(1, -1);
  } else if (name == "OPN_CZJL") {
    ShowPages(2, -1);
  } else if (name == "BTN_FANHUI1" || name == "BTN_FANHUI2") {
    ShowPages(0, -1);
    // The back buttons also reselect the option of page 0's default view.
    if (auto* option = FindControl<COptionUI>("OPN_CKYQK")) option->Selected(true);
  } else if (name == "BTN_MAX") {
    // The maximum buttons copy the held amount into the edit and its echo.
    CopyAmount("LBL_BXGXYD", "TXT_QCXYD", "LBL_DAXIE_QCXYD");
  } else if (name == "BTN_ZS_MAX") {
    CopyAmount("LBL_ZS_BXGXYD", "TXT_ZS_MONEY", "LBL_ZS_MONDY");
  } else if (name == "BTN_ZS") {
    Give();
  }
}

void CBankBoxWnd::ShowPages(int first, int second) {
  if (auto* tab = FindControl<CTabLayoutUI>("TLAY_1")) tab->SelectItem(first);
  if (second < 0) return;
  if (auto* tab = FindControl<CTabLayoutUI>("TLAY_2")) tab->SelectItem(second);
}

void CBankBoxWnd::CopyAmount(const char* label, const char* edit, const char* echo) {
  const std::int64_t held = AmountOfLabel(FindControl<CLabelUI>(label));
  SetTextOf(edit, held > 0 ? std::to_string(held) : std::string());
  // A held amount of 0 empties both the edit and the echo.
  SetTextOf(echo, CapitalText(held));
}

void CBankBoxWnd::Deposit() {
  std::int64_t amount = 0;
  // The typed text is measured against the wallet label; no password is needed for a deposit.
  switch (CheckAmount(platform::Utf16ToUtf8(TextOf("TXT_CRXYD")),
                      AmountOfLabel(FindControl<CLabelUI>("LBL_ZHXYD")), amount)) {
    case AmountCheck::Missing:
      Say(kNoDepositAmount, false);
      FocusControl("TXT_CRXYD");
      return;
    case AmountCheck::TooLarge:
      Say(kDepositTooLarge, false);
      FocusControl("TXT_CRXYD");
      return;
    case AmountCheck::Ok:
      break;
  }
  ShowProgress(kDepositing);
  if (!m_proxy.Deposit(amount)) NotStarted(BankRequest::Deposit);
}

void CBankBoxWnd::Withdraw() {
  std::int64_t amount = 0;
  switch (CheckAmount(platform::Utf16ToUtf8(TextOf("TXT_QCXYD")),
                      AmountOfLabel(FindControl<CLabelUI>("LBL_BXGXYD")), amount)) {
    case AmountCheck::Missing:
      Say(kNoWithdrawAmount, false);
      FocusControl("TXT_QCXYD");
      return;
    case AmountCheck::TooLarge:
      Say(kWithdrawTooLarge, false);
      FocusControl("TXT_QCXYD");
      return;
    case AmountCheck::Ok:
      break;
  }
  // The password is checked only after the amount has passed.
  const std::u16string password = TextOf("TXT_BXGMM");
  if (password.empty()) {
    Say(kNoPassword, false);
    FocusControl("TXT_BXGMM");
    return;
  }
  ShowProgress(kWithdrawing);
  if (!m_proxy.Withdraw(amount, password)) NotStarted(BankRequest::Withdraw);
}

void CBankBoxWnd::Give() {
  const std::u16string target = TextOf("TXT_ZS_UID");
  const std::string amountText = platform::Utf16ToUtf8(TextOf("TXT_ZS_MONEY"));
  const std::u16string password = TextOf("TXT_ZS_BXGMM");
  // Unlike the deposit and withdrawal, gift refusals are shown modally.
  const auto refuse = [this](std::u16string_view text, const char* field) {
    Say(text, true);
    FocusControl(field);
  };
  // The order of checks decides which field gets focus: receiver, amount text, password, then
  // amount value.
  if (target.empty()) return refuse(kNoReceiver, "TXT_ZS_UID");
  if (amountText.empty()) return refuse(kNoGiftAmount, "TXT_ZS_MONEY");
  if (password.empty()) return refuse(kNoPassword, "TXT_ZS_BXGMM");
  std::int64_t amount = 0;
  switch (CheckAmount(amountText, AmountOfLabel(FindControl<CLabelUI>("LBL_ZS_BXGXYD")), amount)) {
    case AmountCheck::Missing:
      return refuse(kNoGiftAmount, "TXT_ZS_MONEY");
    case AmountCheck::TooLarge:
      return refuse(kGiftTooLarge, "TXT_ZS_MONEY");
    case AmountCheck::Ok:
      break;
  }
  ShowProgress(kGiving);
  if (!m_proxy.Transfer(0, target, amount, password)) NotStarted(BankRequest::Transfer);
}

void CBankBoxWnd::ShowProgress(std::u16string_view text) {
  m_loading.Show(Handle(), text);
}

void CBankBoxWnd::HideProgress() {
  m_loading.Hide();
}

// Called when the proxy would not start the request; the progress box must be hidden or it would
// stay up.
void CBankBoxWnd::NotStarted(BankRequest kind) {
  HideProgress();
  Say(LinkFailureText(kind), false);
}

// --- The safe-box request ---------------------------------------------------------------------

void CBankBoxWnd::OnBankLink(int errorCode, BankRequest kind) {
  // Error code 0 is a link made; the progress box stays until the answer arrives.
  if (errorCode == 0) return;
  HideProgress();
  Say(LinkFailureText(kind), false);
}

void CBankBoxWnd::OnBankShut(std::uint8_t shutReason, BankRequest kind) {
  HideProgress();
  // The progress box is hidden for every reason, but shut reason 1 shows no message.
  if (shutReason == 1) return;
  const std::u16string text = ShutText(kind);
  if (!text.empty()) Say(text, false);
}

void CBankBoxWnd::ApplyInfo(const void* data, std::uint16_t size) {
  // The safe-box amount goes to both the withdrawal label and the gift label, so both caps follow
  // it.
  if (data == nullptr || size < kAmountsInfoMinSize) return;
  SetTextOf("LBL_ZHXYD", std::to_string(ReadAmountAt(data, 6)));
  const std::string insure = std::to_string(ReadAmountAt(data, 14));
  SetTextOf("LBL_BXGXYD", insure);
  SetTextOf("LBL_ZS_BXGXYD", insure);
  // The frame redraws its user panel so it shows the new amounts.
  RefreshFramePanel();
}

void CBankBoxWnd::OnBankInfo(const void* data, std::uint16_t size) {
  HideProgress();
  ApplyInfo(data, size);
}

void CBankBoxWnd::OnBankSuccess(const void* data, std::uint16_t size) {
  HideProgress();
  // A short success record hides the progress box but leaves the labels unchanged.
  if (data == nullptr || size < kInsureSuccessMinSize) return;
  const auto info = InfoFromSuccess(data, size);
  // Converted first, because the success record keeps its amounts at other offsets than ApplyInfo
  // reads.
  ApplyInfo(info.data(), static_cast<std::uint16_t>(info.size()));
  const std::u16string text = ReadTextAt(data, size, kInsureSuccessTextOffset);
  if (!text.empty()) Say(text, false);
}

void CBankBoxWnd::OnBankFailure(const void* data, std::uint16_t size) {
  HideProgress();
  if (data == nullptr || size < kCodeAndTextMinSize) return;
  // The server's failure text is shown only when it is not empty.
  const std::u16string text = ReadTextAt(data, size, kCodeTextOffset);
  if (!text.empty()) Say(text, false);
}

bool CBankBoxWnd::OnTransferTarget(const void* data, std::uint16_t size, std::uint32_t amountLow,
                                   std::uint32_t amountHigh) {
  HideProgress();
  if (data == nullptr || size < kTransferTargetMinSize) return false;
  const TransferTarget target = ReadTransferTarget(data);
  // The amount is rebuilt from two halves: high 1 and low 5 give 4294967301.
  const std::uint64_t amount = (static_cast<std::uint64_t>(amountHigh) << 32) | amountLow;
  // Amount 0 answers a nickname lookup: only the nickname label is filled.
  if (amount == 0) {
    SetTextOf("LBL_ZS_NICK", target.nickname);
    return true;
  }
  const std::u16string question = TransferQuestion(target, amount);
  // A declined question returns false; an accepted one shows the progress box again and returns
  // true.
  if (Ask(question) != 1) return false;
  ShowProgress(kGiving);
  return true;
}

}  // namespace zenvo::windows
