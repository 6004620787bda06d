/*
 * Builds the member-level overview from the player's level progress. InitWindow checks the
 * required controls, takes the progress, sets the level pictures, the bar and the recharge tag,
 * lays out the digit row and opens the page holding the level. ShowPage switches the tab page,
 * enables the arrow towards the other page and marks the reached columns. Notify routes the
 * clicks.
 */
#include "windows/account/VipShowDlg.h"

#include <algorithm>
#include <memory>

#include "catalog/PlazaProxySink.h"
#include "shell/GlobalUserInfo.h"
#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/Progress.h"
#include "windows/plaza/LevelProgress.h"
#include "windows/plaza/PlazaWebLinks.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {
constexpr int kSmallLevelWidth = 37;
constexpr int kSmallLevelHeight = 12;
constexpr int kLevelsPerPage = 4;
}  // namespace

std::string SmallLevelImage(int level) {
  // Each level's picture is a 37 by 12 strip. Level 3 gives source '74,0,111,12'. Zero or a
  // negative level gives the plain zero picture.
  if (level <= 0) return "ShowVIP\\VIPzero.png";
  return "file='ShowVIP\\vip_small.png' source='" + std::to_string(kSmallLevelWidth * (level - 1)) + ",0," +
         std::to_string(kSmallLevelWidth * level) + "," + std::to_string(kSmallLevelHeight) + "'";
}

DuiFRMVipShowDlg* DuiFRMVipShowDlg::Find() {
  return FindOpenWindow<DuiFRMVipShowDlg>(kVipShowDlgClass);
}

std::string DuiFRMVipShowDlg::ShownExperience() const {
  return m_digits.Shown(*this);
}

void DuiFRMVipShowDlg::InitWindow() {
  CAccountWnd::InitWindow();
  Require<CTabLayoutUI>("TAB_SELECT_VIP_ICONoo");
  auto* left = Require<CButtonUI>("BTN_TO_LEFT");
  Require<CButtonUI>("BTN_TO_RIGHT");
  for (int i = 1; i <= kLevelsPerPage; ++i) {
    Require<CControlUI>("ICON_SUCCESS_" + std::to_string(i));
    Require<CControlUI>("DDNUMBER_" + std::to_string(i));
  }
  auto* current = Require<CControlUI>("LEAVEL_ONE");
  auto* next = Require<CControlUI>("LEAVEL_TWO");
  auto* recharge = Require<CButtonUI>("BTN_TO_RECHARGE");
  // A missing required control stops here, before the pointers above are used.
  if (!MissingControls().empty()) return;
  left->SetEnabled(false);

  tagLevelProgress progress;
  // The frame's figures come first. Without a frame the progress is worked out from the stored
  // experience, and with neither it keeps its default values.
  if (Frame() != nullptr) {
    Frame()->UpdateLevelProgress(&progress);
  } else if (const CGlobalUserInfo* user = CGlobalUserInfo::Instance()) {
    progress = ComputeLevelProgress(user->experience);
  }
  // Past the last threshold the player stands on the top level.
  m_level = progress.levelIndex < 0 ? kTopMemberLevel : std::min(progress.levelIndex, kTopMemberLevel);
  // A negative progress is stored as 0.
  recharge->SetTag(static_cast<std::uintptr_t>(std::max(progress.progress, 0)));
  if (auto* bar = FindControl<CProgressUI>("PRG_LEVEL")) bar->SetValue(progress.progress);
  current->SetBkImage(SmallLevelImage(m_level));
  next->SetBkImage(SmallLevelImage(std::min(m_level + 1, kTopMemberLevel)));

  // The digits stand where the skin put the first one, right-aligned on the last one's end.
  const Rect first = FindControl<CControlUI>("DDNUMBER_1")->GetFloatPos();
  const Rect last = FindControl<CControlUI>("DDNUMBER_4")->GetFloatPos();
  DigitRowPlace place{first.top, first.top + kDigitHeight, {}};
  for (int digits = 1; digits <= kLevelsPerPage; ++digits)
    place.rightEnds.push_back(last.right - (kLevelsPerPage - digits) * kDigitWidth / 2);
  m_digits = CDigitRow("DDNUMBER_", kLevelsPerPage, place);
  // Four places show at most 9999, so larger amounts are capped.
  m_digits.Show(*this, std::min<std::uint32_t>(progress.toNextLevel, 9999));
  ShowPage(m_level < 5 ? 0 : 1);
}

void DuiFRMVipShowDlg::ShowPage(int page) {
  FindControl<CTabLayoutUI>("TAB_SELECT_VIP_ICONoo")->SelectItem(page);
  FindControl<CButtonUI>("BTN_TO_LEFT")->SetEnabled(page != 0);
  FindControl<CButtonUI>("BTN_TO_RIGHT")->SetEnabled(page != 1);
  for (int i = 1; i <= kLevelsPerPage; ++i) {
    // Page 0 covers columns 0-3 and page 1 covers columns 4-7. At level 6 on page 1, the marks of
    // columns 4 and 5 (levels 5 and 6) show.
    const int column = page == 0 ? i - 1 : i + 3;
    FindControl<CControlUI>("ICON_SUCCESS_" + std::to_string(i))->SetVisible(column < m_level);
  }
}

void DuiFRMVipShowDlg::Notify(TNotifyUI& msg) {
  if (msg.sType != kNotifyClick || msg.pSender == nullptr) return;
  const std::string& name = msg.pSender->GetName();
  if (name == "BTN_TO_LEFT") {
    ShowPage(0);
  } else if (name == "BTN_TO_RIGHT") {
    ShowPage(1);
  } else if (name == "BTN_TO_RECHARGE") {
    OpenInBrowserOrSay(Handle(), CPlazaWebLinks::PageAddress("pay"), m_opener);
  } else if (name == "BTN_CLOSE") {
    Close(0);
  }
}

DuiFRMVipShowDlg* OpenVipOverviewWindow(platform::WindowHandle owner, IPlazaProxySink* frame,
                                        IPlazaDialogs* dialogs) {
  auto window = std::make_unique<DuiFRMVipShowDlg>();
  window->SetFrame(frame);
  window->SetDialogs(dialogs);
  // If opening fails, the unique_ptr deletes the window. Once open, the window deletes itself on
  // close and the pointer is released to it.
  if (!window->OpenShown(owner, kVipShowDlgTitle)) return nullptr;
  window->SetDeleteOnClose(true);
  return window.release();
}

}  // namespace zenvo::windows
