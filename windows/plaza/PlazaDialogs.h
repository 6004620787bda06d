// The common dialogs as the hall frame uses them. The frame talks to this interface so that
// a test can answer the quit, confirm and message dialogs without running their modal loops.
#pragma once

#include <string_view>

#include "platform/Messages.h"

namespace zenvo::windows {

class IPlazaDialogs {
 public:
  virtual void ShowLoading(platform::WindowHandle owner, std::u16string_view text) = 0;
  virtual void HideLoading() = 0;
  // 0 when run modally.
  virtual int ShowMessageBox(platform::WindowHandle owner, std::u16string_view text, bool modal) = 0;
  // 1 ok, 0 cancel, -1 failed.
  virtual int ShowConfirm(platform::WindowHandle owner, std::u16string_view text) = 0;
  // -1 stay, 0 quit.
  virtual int ShowQuitDialog(platform::WindowHandle owner) = 0;

 protected:
  ~IPlazaDialogs() = default;
};

// The hall's common dialogs (loading window, message box, confirm and quit dialogs).
IPlazaDialogs& CommonPlazaDialogs();

}  // namespace zenvo::windows
