/*
 * Runs the daily sign-in window. InitWindow checks the required controls, writes every day's
 * per-level rewards and shows an unsigned default, then asks the sign-in proxy for the state. The
 * proxy answers through the ISigninProxySink callbacks. OnSigninState marks the signed days, picks
 * today's reward for the digit row over the "NUMBER_" controls and enables or disables BTN_SUBMIT.
 * OnSigninDone and OnSigninRefused close the window.
 */
#include "windows/account/SigninWnd.h"

#include <algorithm>
#include <ctime>

#include "platform/TextCodec.h"
#include "shell/GlobalUserInfo.h"
#include "shell/PlatformEvent.h"
#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/Label.h"
#include "windows/account/SigninRewards.h"
#include "windows/account/VipShowDlg.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {

constexpr std::u16string_view kRewardSent = u"签到奖励已发放到您的钱包中，请注意查收!";
constexpr std::u16string_view kServerBusy = u"由于当前服务器处理繁忙，信息查询失败，请稍后再重试！";
// Where the digits of today's reward stand.
constexpr int kDigitTop = 173;
constexpr int kDigitBottom = 199;
constexpr int kZeroLeft = 358;

// Five positions, as many as the five digit controls the row is built with in the constructor.
DigitRowPlace RewardPlace() {
  return {kDigitTop, kDigitBottom, {375, 385, 397, 405, 419}};
}

}  // namespace

// Builds the local date as year, zero-padded month and zero-padded day, so it can be compared
// character by character with the lastDate of a state reply.
std::u16string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return platform::Utf8ToUtf16(text);
}

std::string SignedDayImage(int day) {
  return "file='Signin\\dou2-" + std::to_string(day) + ".png'";
}

std::string OwnLevelImage(int level) {
  // Level icons are 52-pixel cuts of one strip: level 2 takes source 104,0,156,21 and draws it at
  // 0,0,52,21.
  return "file='Signin\\VIP-1.png' dest='0,0,52,21' source='" + std::to_string(52 * level) + ",0," +
         std::to_string(52 * level + 52) + ",21'";
}

// The window registers as its proxy's receiver, and the destructor clears this so no reply reaches
// a destroyed window.
CSigninWnd::CSigninWnd() : m_digits("NUMBER_", 5, RewardPlace()) {
  m_proxy.SetSink(this);
}

CSigninWnd::~CSigninWnd() {
  m_proxy.SetSink(nullptr);
}

CSigninWnd* CSigninWnd::Find() {
  return FindOpenWindow<CSigninWnd>(kSigninWndClass);
}

std::string CSigninWnd::ShownReward() const {
  return m_digits.Shown(*this);
}

void CSigninWnd::InitWindow() {
  CAccountWnd::InitWindow();
  Require<CTabLayoutUI>("TAB_SELECT_VIP_ICON");
  for (int d = 0; d < kSigninDays; ++d) {
    Require<CButtonUI>("LEAVE_ICON_" + std::to_string(d));
    Require<CControlUI>("RIGHT_" + std::to_string(d));
    Require<CLabelUI>("NUMBER_1_" + std::to_string(d + 1));
  }
  for (int n = 1; n <= 5; ++n) Require<CControlUI>("NUMBER_" + std::to_string(n));
  Require<CButtonUI>("BTN_SUBMIT");
  Require<CButtonUI>("BTN_PAY");
  // If any required control is missing, setup stops here, so the later FindControl results are
  // used without null checks.
  if (!MissingControls().empty()) return;

  // Without user info the member order stays 0, so row 0's rewards are shown.
  if (const CGlobalUserInfo* user = CGlobalUserInfo::Instance()) {
    m_userId = user->userId;
    m_memberOrder = user->memberOrder;
  }
  // Each day's page lists what every member level earns that day.
  for (int day = 1; day <= kSigninDays; ++day) {
    for (int level = 0; level < kMemberOrders; ++level) {
      SetTextOf("VIP_REWARD_" + std::to_string(day) + "_" + std::to_string(level),
                std::to_string(SigninReward(static_cast<std::uint8_t>(level), day)));
    }
  }
  // Shows a default until the state reply arrives: page 0, day 1's reward, all seven reward
  // labels, and only day 0's mark, drawn as today.
  ShowPage(0);
  ShowReward(1);
  m_signedDays = 0;
  ShowRewardLabels();
  for (int d = 1; d < kSigninDays; ++d)
    FindControl<CControlUI>("RIGHT_" + std::to_string(d))->SetVisible(false);
  SetMark(0, kTodayMark);
  if (!m_proxy.QueryState()) Say(kServerBusy, true);
}

void CSigninWnd::Notify(TNotifyUI& msg) {
  if (msg.sType != kNotifyClick || msg.pSender == nullptr) return;
  const std::string& name = msg.pSender->GetName();
  if (name == "BTN_CLOSE") {
    Close(0);
  } else if (name == "BTN_SUBMIT") {
    if (!m_proxy.SignInToday()) Say(kServerBusy, true);
  } else if (name == "BTN_PAY") {
    OpenVipOverview();
  } else if (name.rfind("LEAVE_ICON_", 0) == 0 && name.size() == 12 && name[11] >= '0' && name[11] <= '6') {
    ShowPage(name[11] - '0');
  }
}

void CSigninWnd::ShowPage(int page) {
  FindControl<CTabLayoutUI>("TAB_SELECT_VIP_ICON")->SelectItem(page);
  HighlightLevel();
}

// Recolours the nine level options of the current page. The player's row, where orders above 8
// count as 8, gets kOwnLevelColour and its strip picture; the others get kOtherLevelColour and no
// background. Every option is set selected.
void CSigninWnd::HighlightLevel() {
  const int page = FindControl<CTabLayoutUI>("TAB_SELECT_VIP_ICON")->GetCurSel();
  const int own = RewardRow(m_memberOrder);
  for (int level = 0; level < kMemberOrders; ++level) {
    auto* icon = FindControl<COptionUI>("VIP_ICON_" + std::to_string(page + 1) + "_" + std::to_string(level));
    if (icon == nullptr) continue;
    if (level == own) {
      icon->SetTextColor(kOwnLevelColour);
      icon->SetBkImage(OwnLevelImage(level));
    } else {
      icon->SetTextColor(kOtherLevelColour);
      icon->SetBkImage(std::string());
    }
    icon->Selected(true, false);
  }
}

void CSigninWnd::ShowRewardLabels() {
  for (int day = 1; day <= kSigninDays; ++day) {
    auto* label = FindControl<CLabelUI>("NUMBER_1_" + std::to_string(day));
    // A day's label shows only while that day is unsigned: with 3 signed days, days 4 … 7 show
    // their rewards and days 1 … 3 are hidden.
    const bool open = static_cast<std::uint32_t>(day) > m_signedDays;
    label->SetVisible(open);
    if (open) label->SetText(std::to_string(SigninReward(m_memberOrder, day)));
  }
}

void CSigninWnd::ShowReward(int day) {
  // Day 0 means already signed today, which shows a single zero placed at kZeroLeft.
  if (day <= 0) {
    m_digits.ShowZeroAt(*this, kZeroLeft);
    return;
  }
  m_digits.Show(*this, SigninReward(m_memberOrder, day));
}

void CSigninWnd::SetMark(int day, const char* image) {
  auto* mark = FindControl<CControlUI>("RIGHT_" + std::to_string(day));
  mark->SetBkImage(image);
  mark->SetVisible(true);
}

void CSigninWnd::OnSigninState(std::uint32_t signedDays, std::u16string_view lastDate) {
  m_signedDays = signedDays;
  const int shownDays = static_cast<int>(std::min<std::uint32_t>(signedDays, kSigninDays));
  for (int d = 0; d < shownDays; ++d) {
    FindControl<CButtonUI>("LEAVE_ICON_" + std::to_string(d))->SetNormalImage(SignedDayImage(d + 1));
    ShowPage(d);
  }
  ShowRewardLabels();
  // This is an exact string comparison, so the reply's date must match TodayText's format. With 3
  // signed days and today unsigned, day 4's reward shows; with 9 signed days, day 7's reward
  // shows.
  const bool signedToday = lastDate == TodayText();
  // A run longer than the calendar earns the last day's reward.
  ShowReward(signedToday ? 0 : std::min(shownDays + 1, kSigninDays));
  // Signed days get the signed mark, the next day gets the today mark and its page when it is
  // still open, and any later marks are hidden.
  for (int d = 0; d < kSigninDays; ++d) {
    if (d < shownDays) {
      SetMark(d, kSignedMark);
    } else if (d == shownDays && !signedToday) {
      SetMark(d, kTodayMark);
      ShowPage(d);
    } else {
      FindControl<CControlUI>("RIGHT_" + std::to_string(d))->SetVisible(false);
    }
  }
  FindControl<CButtonUI>("BTN_SUBMIT")->SetEnabled(!signedToday);
  if (signedToday) {
    if (CPlatformEvent* events = CPlatformEvent::Instance())
      events->SendPlatformEvent(kEventSignedInToday, 1);
  }
}

void CSigninWnd::OnSigninDone(std::u16string_view) {
  Say(kRewardSent, true);
  if (CPlatformEvent* events = CPlatformEvent::Instance()) events->SendPlatformEvent(kEventSignedInToday, 1);
  RefreshFramePanel();
  Close(0);
}

void CSigninWnd::OnSigninRefused(std::u16string_view message) {
  if (!message.empty()) Say(message, true);
  Close(0);
}

// The shut reason is not used; the window stays open with the busy message.
void CSigninWnd::OnSigninShut(std::uint8_t) {
  Say(kServerBusy, true);
}

void CSigninWnd::OpenVipOverview() {
  // At most one overview: an open one is brought to the front instead of opening another.
  if (DuiFRMVipShowDlg* open = DuiFRMVipShowDlg::Find()) {
    open->BringToFront();
    return;
  }
  OpenVipOverviewWindow(Handle(), Frame(), &Dialogs());
}

}  // namespace zenvo::windows
