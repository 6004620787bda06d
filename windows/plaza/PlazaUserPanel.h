// The signed-in user's panel of the hall frame: nickname, game id, the three amounts (all
// grouped by four digits), the member badge, the machine-lock buttons, the face, the level bar
// and the welcome notices.
#pragma once

#include <cstdint>
#include <string>

#include "windows/plaza/LevelProgress.h"

namespace zenvo::toolkit {
class CButtonUI;
class CControlUI;
class CLabelUI;
class CProgressUI;
class CRichEditUI;
class CWindowBase;
}  // namespace zenvo::toolkit

namespace zenvo::windows {

// The face picture of a face number: "face\<n mod 13>.png", or "face\default.png" for 0 and for
// a number without a picture in `skinFolder`.
std::string FacePicture(std::uint32_t faceId, const std::string& skinFolder);
// A game id as the panels show it; 0 (an account without one, the room's computer players) as
// kNoGameIdText.
inline constexpr char kNoGameIdText[] = "—";
std::string GameIdText(std::uint32_t gameId);
// The member badge cut from "Signin\vip.png" for a member order.
std::string MemberBadge(std::uint8_t memberOrder);

class CPlazaUserPanel {
 public:
  // Looks the panel's controls up; the required ones are noted by the window when missing.
  void Bind(toolkit::CWindowBase& window);

  // After sign-in: everything, the level and the welcome notices.
  void ShowFull();
  // After the user's data changed: the names and amounts, the badge, the lock buttons and a
  // changed face; the game id and the notices stay.
  void ShowShort();
  // The level bar; returns what it shows.
  tagLevelProgress ShowLevel();

 private:
  void ShowAmounts();
  void ShowBadge();
  void ShowLockButtons();
  void ShowFace(bool onlyWhenChanged);
  void ShowWelcome();

  toolkit::CWindowBase* m_window = nullptr;
  toolkit::CLabelUI* m_nickname = nullptr;
  toolkit::CLabelUI* m_gold = nullptr;
  toolkit::CLabelUI* m_wallet = nullptr;
  toolkit::CLabelUI* m_vouchers = nullptr;
  toolkit::CLabelUI* m_gameId = nullptr;
  toolkit::CControlUI* m_vip = nullptr;           // optional: switches the badge on
  toolkit::CControlUI* m_levelShowAlt = nullptr;  // optional "LEAVELSHOW__"
  toolkit::CButtonUI* m_badge = nullptr;
  toolkit::CButtonUI* m_bind = nullptr;
  toolkit::CButtonUI* m_unbind = nullptr;
  toolkit::CButtonUI* m_face = nullptr;
  toolkit::CRichEditUI* m_notices = nullptr;
  toolkit::CProgressUI* m_level = nullptr;
};

}  // namespace zenvo::windows
