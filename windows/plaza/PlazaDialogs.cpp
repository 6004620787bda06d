#include "windows/plaza/PlazaDialogs.h"

#if __has_include("windows/dialogs/CommonDialogs.h")
#include "windows/dialogs/CommonDialogs.h"
#define ZENVO_PLAZA_DIALOGS 1
#endif

namespace zenvo::windows {

namespace {

#ifdef ZENVO_PLAZA_DIALOGS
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
#else
class CommonDialogsAdapter final : public IPlazaDialogs {  // TEMPORARY until the dialogs land
 public:
  void ShowLoading(platform::WindowHandle, std::u16string_view) override {}
  void HideLoading() override {}
  int ShowMessageBox(platform::WindowHandle, std::u16string_view, bool) override { return -1; }
  int ShowConfirm(platform::WindowHandle, std::u16string_view) override { return -1; }
  int ShowQuitDialog(platform::WindowHandle) override { return -1; }
};
#endif

}  // namespace

IPlazaDialogs& CommonPlazaDialogs() {
  static CommonDialogsAdapter dialogs;
  return dialogs;
}

}  // namespace zenvo::windows
