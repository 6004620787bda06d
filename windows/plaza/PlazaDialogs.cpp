/*
 * Adapts the common dialogs' free functions to IPlazaDialogs, with each method forwarding its
 * arguments and result unchanged. CommonPlazaDialogs hands out one shared adapter.
 */
#include "windows/plaza/PlazaDialogs.h"

#include "windows/dialogs/CommonDialogs.h"

namespace zenvo::windows {

namespace {

class CommonDialogsAdapter final : public IPlazaDialogs {
 public:
  void ShowLoading(platform::WindowHandle owner, std::u16string_view text) override {
    windows::ShowLoading(owner, text);
  }
  void HideLoading() override { windows::HideLoading(); }
  int ShowMessageBox(platform::WindowHandle owner, std::u16string_view text, bool modal) override {
    return windows::ShowMessageBox(owner, text, modal);
  }
  int ShowConfirm(platform::WindowHandle owner, std::u16string_view text) override {
    return windows::ShowConfirm(owner, text);
  }
  int ShowQuitDialog(platform::WindowHandle owner) override { return windows::ShowQuitDialog(owner); }
};

}  // namespace

IPlazaDialogs& CommonPlazaDialogs() {
  // Built on the first call, an initialisation C++ makes thread-safe, and every later call returns
  // this same object.
  static CommonDialogsAdapter dialogs;
  return dialogs;
}

}  // namespace zenvo::windows
