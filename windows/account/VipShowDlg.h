// DuiFRMVipShowDlg: the member-level overview ("ShowVIP.xml", class "DuiFRMVipShowDlg", title
// "VIP特权", not modal): the player's level and the next one, the experience still missing as
// digit pictures, and the privileges of levels 1-4 and 5-8 on two pages with the reached ones
// marked.
//
// | Control                   | Kind      | Required | Use                                  |
// |---------------------------|-----------|----------|--------------------------------------|
// | "TAB_SELECT_VIP_ICONoo"   | TabLayout | yes      | page 0 levels 1-4, page 1 levels 5-8 |
// | "BTN_TO_LEFT" "BTN_TO_RIGHT" | Button | yes      | the other page                       |
// | "ICON_SUCCESS_<i>"        | Control   | yes      | reached mark of column i (1-4)       |
// | "LEAVEL_ONE" "LEAVEL_TWO" | Control   | yes      | this level and the next              |
// | "DDNUMBER_<n>"            | Control   | yes      | experience to the next level (1-4)   |
// | "BTN_TO_RECHARGE"         | Button    | yes      | the pay page; tag = the progress     |
// | "PRG_LEVEL"               | Progress  | no       | the way to the next level in percent |
// Clicked: BTN_TO_LEFT, BTN_TO_RIGHT, BTN_TO_RECHARGE, BTN_CLOSE.
#pragma once

#include <cstdint>
#include <string>

#include "windows/account/AccountWnd.h"
#include "windows/account/DigitRow.h"
#include "windows/dialogs/BrowserLinks.h"

namespace zenvo::windows {

inline constexpr char kVipShowDlgClass[] = "DuiFRMVipShowDlg";
inline constexpr char kVipShowDlgSkin[] = "ShowVIP.xml";
inline constexpr char kVipShowDlgTitle[] = "VIP特权";
// The highest member level the overview knows.
inline constexpr int kTopMemberLevel = 8;

// The picture of level `level` (1 … 8) cut from "ShowVIP\vip_small.png", or "ShowVIP\VIPzero.png"
// for level 0.
std::string SmallLevelImage(int level);

class DuiFRMVipShowDlg : public CAccountWnd {
 public:
  static DuiFRMVipShowDlg* Find();

  // Opens the web addresses (default: the user's browser).
  void SetOpener(AddressOpener opener) { m_opener = std::move(opener); }
  int GetLevel() const { return m_level; }
  std::string ShownExperience() const;

  std::string GetWindowClassName() const override { return kVipShowDlgClass; }
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;

 protected:
  std::string SkinName() override { return kVipShowDlgSkin; }

 private:
  void ShowPage(int page);

  int m_level = 0;
  AddressOpener m_opener;
  CDigitRow m_digits{"DDNUMBER_", 4, {0, 0, {}}};
};

// Opens the overview over `owner` (not modal; it deletes itself when closed).
DuiFRMVipShowDlg* OpenVipOverviewWindow(platform::WindowHandle owner, IPlazaProxySink* frame,
                                        IPlazaDialogs* dialogs);

}  // namespace zenvo::windows
