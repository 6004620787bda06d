// Opening the registration window and the two security dialogs from a sign-in window (the
// hall's login window and the launcher window share their three buttons).
#pragma once

#include <string>
#include <string_view>

#include "windows/register/RegisterWnd.h"

namespace zenvo::windows {

// Runs the dialog of `button` ("BTN_ZHUCE", "BTN_WJMM" or "BTN_JIESUO_BENJI") modally over
// `owner`: the registration with `handOver` (none inside the hall), the recovery for `account`,
// the unlock under `unlockTitle`. False for another button or a dialog that cannot open.
bool RunAccountDialog(platform::WindowHandle owner, std::string_view button, std::u16string_view account,
                      CRegisterWnd::HandOver handOver, const std::string& unlockTitle);

inline bool IsAccountDialogButton(std::string_view name) {
  return name == "BTN_ZHUCE" || name == "BTN_WJMM" || name == "BTN_JIESUO_BENJI";
}

}  // namespace zenvo::windows
