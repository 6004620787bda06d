// Notifications: what a control tells its window ("click", "selectchanged", …) with the sender.
#pragma once

#include <cstdint>
#include <string>

namespace zenvo::toolkit {

class CControlUI;

struct TNotifyUI {
  std::string sType;
  CControlUI* pSender = nullptr;
  std::intptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

// Receives the notifications of the controls of one window.
class INotifyUI {
 public:
  virtual ~INotifyUI() = default;
  virtual void Notify(TNotifyUI& msg) = 0;
};

// The names controls send.
inline constexpr const char* kNotifyClick = "click";
inline constexpr const char* kNotifySelectChanged = "selectchanged";
inline constexpr const char* kNotifyTextChanged = "textchanged";
inline constexpr const char* kNotifyKillFocus = "killfocus";
inline constexpr const char* kNotifySetFocus = "setfocus";
inline constexpr const char* kNotifyReturn = "return";
// The window on Escape, with the focused control (or the root) as sender.
inline constexpr const char* kNotifyEscape = "escape";
inline constexpr const char* kNotifyItemClick = "itemclick";
inline constexpr const char* kNotifyItemSelect = "itemselect";
inline constexpr const char* kNotifyMenu = "menu";
inline constexpr const char* kNotifyLink = "link";
// Sent by the window once its skin is loaded and its controls are laid out.
inline constexpr const char* kNotifyWindowInit = "windowinit";

}  // namespace zenvo::toolkit
