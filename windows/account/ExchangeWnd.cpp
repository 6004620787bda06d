/*
 * Runs the gold exchange dialog. InitWindow posts kWmExchangeStart, whose handler makes the first
 * query; the refresh button queries again and the OK button sends an exchange. Query replies and
 * successes both end in OnExchangeInfo, which fills the three amount labels and hides the loading
 * window that Query showed. The typed amount is held to the gold label as it changes, while
 * Exchange checks it against the gold in the user info.
 */
#include "windows/account/ExchangeWnd.h"

#include "catalog/PlazaProxySink.h"
#include "platform/TextCodec.h"
#include "shell/GlobalUserInfo.h"
#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "windows/account/AmountEcho.h"
#include "windows/account/BankBoxWnd.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {
constexpr std::u16string_view kGettingInfo = u"正在获取信息，请稍后...";
constexpr std::u16string_view kRefreshing = u"正在刷新，请稍后...";
constexpr std::u16string_view kNotEnoughGold = u"您的金币数量不足，无法兑换";
constexpr std::u16string_view kServerBusy = u"由于当前服务器处理繁忙，信息查询失败，请稍后再重试！";
}  // namespace

CExchangeWnd::CExchangeWnd() {
  m_proxy.SetSink(this);
}

CExchangeWnd::~CExchangeWnd() {
  m_proxy.SetSink(nullptr);
  // The refresh callback captures this window, so it is cleared along with the sink.
  m_proxy.SetRefreshPanel({});
}

CExchangeWnd* CExchangeWnd::Find() {
  return FindOpenWindow<CExchangeWnd>(kExchangeWndClass);
}

void CExchangeWnd::InitWindow() {
  CAccountWnd::InitWindow();
  Require<CContainerUI>("HLAY_TITLE");
  for (const char* name : {"LBL_JB", "LBL_XYD", "LBL_JQ"}) Require<CLabelUI>(name);
  auto* amount = Require<CEditUI>("TXT_DHJBSL");
  if (!MissingControls().empty()) return;
  amount->SetNumberOnly(true);
  m_proxy.SetRefreshPanel([this] { RefreshFramePanel(); });
  // Posted rather than called, so the first query runs from the message loop after initialisation
  // ends.
  PostMessage(kWmExchangeStart);
}

platform::LResult CExchangeWnd::HandleMessage(std::uint32_t message, platform::WParam wParam,
                                              platform::LParam lParam, bool& handled) {
  if (message == kWmExchangeStart) {
    handled = true;
    Query(kGettingInfo);
    return 0;
  }
  // The loading window is closed before the base class handles the close.
  if (message == platform::kWmClose) m_loading.Close();
  return CAccountWnd::HandleMessage(message, wParam, lParam, handled);
}

void CExchangeWnd::OnFinalMessage() {
  m_loading.Close();
  CAccountWnd::OnFinalMessage();
}

void CExchangeWnd::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string& name = msg.pSender->GetName();
  if (msg.sType == kNotifyTextChanged && name == "TXT_DHJBSL") {
    FollowAmount();
  } else if (msg.sType == kNotifyClick) {
    if (name == "BTN_CLOSE") {
      Close(0);
    } else if (name == "BTN_OK") {
      Exchange();
    } else if (name == "BTN_SHUAXIN") {
      Query(kRefreshing);
    }
  }
}

void CExchangeWnd::Query(std::u16string_view progress) {
  m_loading.Show(Handle(), progress);
  if (!m_proxy.Query()) {
    m_loading.Hide();
    // A query that cannot start hides the loading window straight away and warns that the server
    // is busy.
    Say(kServerBusy, false);
  }
}

void CExchangeWnd::FollowAmount() {
  auto* edit = FindControl<CEditUI>("TXT_DHJBSL");
  const std::string text = edit->GetText();
  if (text.empty()) return;
  // The edit takes digits only, so it never holds a negative amount; more than the gold shown
  // is cut to it.
  const std::int64_t gold = AmountOfLabel(FindControl<CLabelUI>("LBL_JB"));
  const std::int64_t value = ParseAmount(text).value_or(0);
  // With 500 in the label, typing 800 leaves 500; an empty label sets 0.
  if (value > gold) edit->SetText(TextOf("LBL_JB").empty() ? std::string("0") : std::to_string(gold));
}

void CExchangeWnd::Exchange() {
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  const std::int64_t gold = user != nullptr ? user->panelScore : 0;
  std::int64_t amount = 0;
  // Any check result but Ok, an empty amount included, gets the not-enough-gold text.
  if (CheckAmount(platform::Utf16ToUtf8(TextOf("TXT_DHJBSL")), gold, amount) != AmountCheck::Ok) {
    Say(kNotEnoughGold, false);
    return;
  }
  const auto value = static_cast<std::uint64_t>(amount);
  // The amount goes as two 32-bit halves: 5,000,000,000 is sent as low 705,032,704 and high 1.
  if (!m_proxy.Exchange(static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)))
    Say(kServerBusy, false);
}

// --- The exchange request -------------------------------------------------------------------------

void CExchangeWnd::OnExchangeLink(int) {}

void CExchangeWnd::OnExchangeShut(std::uint8_t shutReason) {
  m_loading.Hide();
  // Reason 1 hides the loading window quietly; any other reason also warns.
  if (shutReason != 1) Say(kServerBusy, false);
}

void CExchangeWnd::OnExchangeInfo(const void* data, std::uint16_t size) {
  m_loading.Hide();
  // A missing or short record only hides the loading window.
  if (data == nullptr || size < kAmountsInfoMinSize) return;
  // In the record, the amount at 30 is the gold, the one at 38 the vouchers and the one at 6 the
  // beans.
  SetTextOf("LBL_JB", std::to_string(ReadAmountAt(data, 30)));
  SetTextOf("LBL_JQ", std::to_string(ReadAmountAt(data, 38)));
  SetTextOf("LBL_XYD", std::to_string(ReadAmountAt(data, 6)));
}

void CExchangeWnd::OnExchangeSuccess(const void* data, std::uint16_t size) {
  if (data == nullptr || size < kInsureSuccessMinSize) return;
  // The success reply is recast into the info record's layout so that OnExchangeInfo, which also
  // hides the loading window, can show it.
  const auto info = InfoFromSuccess(data, size);
  OnExchangeInfo(info.data(), static_cast<std::uint16_t>(info.size()));
  const std::u16string text = ReadTextAt(data, size, kInsureSuccessTextOffset);
  if (!text.empty()) Say(text, false);
}

void CExchangeWnd::OnExchangeResult(const void* data, std::uint16_t size) {
  m_loading.Hide();
  if (data == nullptr || size < kCodeAndTextMinSize) return;
  const std::u16string text = ReadTextAt(data, size, kExchangeResultTextOffset);
  if (!text.empty()) Say(text, false);
}

}  // namespace zenvo::windows
