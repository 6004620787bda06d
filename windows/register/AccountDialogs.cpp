/*
 * Picks the dialog and the title for one of the three button names, opens the dialog over the
 * owner and runs it modally.
 */
#include "windows/register/AccountDialogs.h"

#include <memory>

#include "windows/register/SecurityDialogs.h"

namespace zenvo::windows {

bool RunAccountDialog(platform::WindowHandle owner, std::string_view button, std::u16string_view account,
                      CRegisterWnd::HandOver handOver, const std::string& unlockTitle) {
  std::unique_ptr<CDialogWnd> dialog;
  std::string title;
  if (button == "BTN_ZHUCE") {
    dialog = std::make_unique<CRegisterWnd>(std::move(handOver));
    title = kRegisterTitle;
  } else if (button == "BTN_WJMM") {
    dialog = std::make_unique<CDuiFRMEncrypted>(std::u16string(account));
    title = kSecurityTitle;
  } else if (button == "BTN_JIESUO_BENJI") {
    dialog = std::make_unique<CDuiFRMReleaseLock>();
    title = unlockTitle;
  } else {
    // Any other name returns false before a dialog is made.
    return false;
  }
  if (!dialog->Open(owner, title, kDialogStyle)) return false;
  // The modal result is ignored; true only says that the dialog opened.
  dialog->RunModal(-1);
  return true;
}

}  // namespace zenvo::windows
