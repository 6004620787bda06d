// CSigninWnd: the daily sign-in ("Signin.xml", class "CSigninWnd", title "签到", not modal).
// Seven days of a run of consecutive sign-ins with their rewards, today's reward as digit
// pictures, and per day the rewards of the nine member levels with the player's own level
// highlighted. It owns its sign-in request and is its receiver.
//
// | Control                 | Kind      | Required | Use                                     |
// |-------------------------|-----------|----------|-----------------------------------------|
// | "TAB_SELECT_VIP_ICON"   | TabLayout | yes      | one page per day: the member levels     |
// | "VIP_ICON_<p>_<i>"      | Option    | no       | page p (1-7), member level i (0-8)      |
// | "LEAVE_ICON_<d>"        | Button    | yes      | day d (0-6)                             |
// | "RIGHT_<d>"             | Control   | yes      | check mark of day d (0-6)               |
// | "NUMBER_1_<d>"          | Label     | yes      | reward of day d (1-7)                   |
// | "NUMBER_<n>"            | Control   | yes      | digit pictures (1-5)                    |
// | "VIP_REWARD_<p>_<i>"    | Label     | no       | the reward of day p for member level i  |
// | "BTN_SUBMIT"            | Button    | yes      | sign in for today                       |
// | "BTN_PAY"               | Button    | yes      | the member-level overview               |
// Clicked: BTN_SUBMIT, BTN_PAY, BTN_CLOSE, LEAVE_ICON_0 … LEAVE_ICON_6.
#pragma once

#include <cstdint>
#include <string>

#include "services/SigninProxy.h"
#include "windows/account/AccountWnd.h"
#include "windows/account/DigitRow.h"

namespace zenvo::windows {

inline constexpr char kSigninWndClass[] = "CSigninWnd";
inline constexpr char kSigninWndSkin[] = "Signin.xml";
inline constexpr char kSigninWndTitle[] = "签到";
inline constexpr char kSignedMark[] = "Signin\\gouxuan_2.png";
inline constexpr char kTodayMark[] = "Signin\\gouxuan_1.png";
inline constexpr std::uint32_t kOwnLevelColour = 0xFFFF0000u;
inline constexpr std::uint32_t kOtherLevelColour = 0xFF999999u;

// Today as the sign-in replies write dates ("%d-%02d-%02d", local time).
std::u16string TodayText();
// The image text of day d's icon once signed (d = 1 … 7).
std::string SignedDayImage(int day);
// The background of the player's own member level icon i.
std::string OwnLevelImage(int level);

class CSigninWnd : public CAccountWnd, public ISigninProxySink {
 public:
  CSigninWnd();
  ~CSigninWnd() override;

  static CSigninWnd* Find();
  CSigninProxy& GetProxy() { return m_proxy; }
  std::uint32_t GetSignedDays() const { return m_signedDays; }
  // The digits of today's reward as shown ("63000").
  std::string ShownReward() const;

  std::string GetWindowClassName() const override { return kSigninWndClass; }
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;

  // ISigninProxySink
  void OnSigninState(std::uint32_t signedDays, std::u16string_view lastDate) override;
  void OnSigninDone(std::u16string_view message) override;
  void OnSigninRefused(std::u16string_view message) override;
  void OnSigninShut(std::uint8_t shutReason) override;

 protected:
  std::string SkinName() override { return kSigninWndSkin; }

 private:
  void ShowPage(int page);
  void HighlightLevel();
  void ShowRewardLabels();
  // The reward of `day` (1 … 7) as digits; 0: a single "0".
  void ShowReward(int day);
  void SetMark(int day, const char* image);
  void OpenVipOverview();

  CSigninProxy m_proxy;
  std::uint8_t m_memberOrder = 0;
  std::uint32_t m_userId = 0;
  std::uint32_t m_signedDays = 0;
  CDigitRow m_digits;
};

}  // namespace zenvo::windows
