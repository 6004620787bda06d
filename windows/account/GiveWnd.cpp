/*
 * Runs the gift dialog. Give checks the amount, password and receiver, shows the loading window
 * and starts a transfer to the receiver's game id. The proxy reports the receiver through
 * OnTransferTarget, where the player confirms. A success refreshes the frame panel and closes the
 * window with 1, while failures, link errors and shuts hide the loading window and show their
 * text. m_done, set on success, silences the shut warning.
 */
#include "windows/account/GiveWnd.h"

#include "platform/TextCodec.h"
#include "shell/GlobalUserInfo.h"
#include "toolkit/Button.h"
#include "toolkit/Combo.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "windows/account/AmountEcho.h"
#include "windows/account/BankBoxWnd.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {
constexpr std::u16string_view kGiving = u"正在赠送，请稍后...";
constexpr std::u16string_view kNoAmount = u"请输入赠送金额！";
constexpr std::u16string_view kNoPassword = u"请输入保险柜密码！";
constexpr std::u16string_view kTooLarge = u"赠送的幸运豆不能多于保险柜中的幸运豆！";
constexpr std::u16string_view kNoGameId = u"无法获取对方的游戏ID，请在保险柜中赠送！";
constexpr std::u16string_view kLinkFailed = u"连接服务器超时，幸运豆赠送失败，请稍后再次重试！";
constexpr std::u16string_view kShut = u"与服务器的连接异常断开了，幸运豆赠送失败！";
}  // namespace

CGiveWnd::CGiveWnd(std::uint32_t userId, std::u16string_view nickname, std::uint32_t gameId)
    : m_userId(userId), m_nickname(nickname.substr(0, kGiveNicknameMax)), m_gameId(gameId) {
  m_proxy.SetSink(this);
}

CGiveWnd::~CGiveWnd() {
  m_proxy.SetSink(nullptr);
}

CGiveWnd* CGiveWnd::Find() {
  return FindOpenWindow<CGiveWnd>(kGiveWndClass);
}

void CGiveWnd::InitWindow() {
  CAccountWnd::InitWindow();
  Require<CLabelUI>("LBL_NICHENG");
  Require<CLabelUI>("LBL_XYD");
  auto* amount = Require<CEditUI>("TXT_ZSSL");
  Require<CEditUI>("TXT_BXGMM");
  auto* choice = Require<CComboUI>("CMB_ZSSL");
  if (!MissingControls().empty()) return;
  SetTextOf("LBL_NICHENG", m_nickname);
  SetTextOf("LBL_XYD", std::string());
  amount->SetNumberOnly(true);
  choice->RemoveAll();
  // The combo gets one item per gift choice, 1 to 1000, and the first, 1, is selected.
  for (const int value : kGiftChoices)
    choice->AddItem("text=\"" + std::to_string(value) + "\" height=\"20\" textpadding=\"5,1,1,1\"");
  choice->SelectItem(0, false);
}

platform::LResult CGiveWnd::HandleMessage(std::uint32_t message, platform::WParam wParam,
                                          platform::LParam lParam, bool& handled) {
  if (message == platform::kWmClose) m_loading.Close();
  return CAccountWnd::HandleMessage(message, wParam, lParam, handled);
}

void CGiveWnd::OnFinalMessage() {
  m_loading.Close();
  CAccountWnd::OnFinalMessage();
}

void CGiveWnd::Notify(TNotifyUI& msg) {
  if (msg.sType != kNotifyClick || msg.pSender == nullptr) return;
  const std::string& name = msg.pSender->GetName();
  if (name == "BTN_OK") {
    Give();
  } else if (name == "BTN_CANCEL" || name == "BTN_CLOSE") {
    Close(0);
  }
}

void CGiveWnd::Give() {
  std::string amountText = platform::Utf16ToUtf8(TextOf("TXT_ZSSL"));
  // A typed amount wins and only an empty edit falls back to the chosen one, so the first check
  // fails just when both are empty.
  if (amountText.empty()) amountText = FindControl<CComboUI>("CMB_ZSSL")->GetText();
  const std::u16string password = TextOf("TXT_BXGMM");
  if (amountText.empty()) {
    Say(kNoAmount, true);
    FocusControl("TXT_ZSSL");
    return;
  }
  if (password.empty()) {
    Say(kNoPassword, true);
    FocusControl("TXT_BXGMM");
    return;
  }
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  std::int64_t amount = 0;
  // The amount is checked against the beans in the safe box from the user info, or against 0 when
  // there is no user info.
  switch (CheckAmount(amountText, user != nullptr ? user->insureScore : 0, amount)) {
    case AmountCheck::Missing:
      Say(kNoAmount, true);
      FocusControl("TXT_ZSSL");
      return;
    case AmountCheck::TooLarge:
      Say(kTooLarge, true);
      FocusControl("TXT_ZSSL");
      return;
    case AmountCheck::Ok:
      break;
  }
  // A zero game id is refused only after the amount and password checks pass.
  if (m_gameId == 0) {
    Say(kNoGameId, true);
    return;
  }
  m_loading.Show(Handle(), kGiving);
  // The receiver is named by his game id as decimal text, so 12345 goes as u"12345".
  if (!m_proxy.Transfer(0, platform::Utf8ToUtf16(std::to_string(m_gameId)), amount, password))
    Failed(kLinkFailed);
}

void CGiveWnd::Failed(std::u16string_view text) {
  m_loading.Hide();
  if (!text.empty()) Say(text, false);
}

void CGiveWnd::OnBankLink(int errorCode, BankRequest) {
  if (errorCode != 0) Failed(kLinkFailed);
}

void CGiveWnd::OnBankShut(std::uint8_t shutReason, BankRequest) {
  m_loading.Hide();
  // Reason 1, and any shut after a success, stay silent.
  if (shutReason != 1 && !m_done) Say(kShut, false);
}

void CGiveWnd::OnBankInfo(const void*, std::uint16_t) {
  m_loading.Hide();
  RefreshFramePanel();
}

void CGiveWnd::OnBankSuccess(const void* data, std::uint16_t size) {
  m_loading.Hide();
  // A short success reply leaves the window open and m_done unset.
  if (data == nullptr || size < kInsureSuccessMinSize) return;
  // Set before closing so that a shut reported afterwards stays quiet.
  m_done = true;
  RefreshFramePanel();
  const std::u16string text = ReadTextAt(data, size, kInsureSuccessTextOffset);
  if (!text.empty()) Say(text, false);
  Close(1);
}

void CGiveWnd::OnBankFailure(const void* data, std::uint16_t size) {
  m_loading.Hide();
  if (data == nullptr || size < kCodeAndTextMinSize) return;
  const std::u16string text = ReadTextAt(data, size, kCodeTextOffset);
  if (!text.empty()) Say(text, false);
}

bool CGiveWnd::OnTransferTarget(const void* data, std::uint16_t size, std::uint32_t amountLow,
                                std::uint32_t amountHigh) {
  m_loading.Hide();
  if (data == nullptr || size < kTransferTargetMinSize) return false;
  // The halves rebuild the amount: high 1 and low 705,032,704 give 5,000,000,000.
  const std::uint64_t amount = (static_cast<std::uint64_t>(amountHigh) << 32) | amountLow;
  // A zero amount goes on without asking.
  if (amount == 0) return true;
  const std::u16string question = TransferQuestion(ReadTransferTarget(data), amount);
  // Any answer but 1 declines; after a yes the loading window comes back for the transfer itself.
  if (Ask(question) != 1) return false;
  m_loading.Show(Handle(), kGiving);
  return true;
}

}  // namespace zenvo::windows
