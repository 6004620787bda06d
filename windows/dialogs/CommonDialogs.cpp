/*
 * Shows the hall's shared dialogs. At most one loading window is tracked in g_loading, and the
 * window clears that pointer itself on its final message. Only one message box is open at a time.
 * Confirm and quit dialogs run modally and return their result.
 */
#include "windows/dialogs/CommonDialogs.h"

#include <memory>

#include "platform/Desktop.h"
#include "platform/MessageWindow.h"
#include "windows/dialogs/ConfirmWnd.h"
#include "windows/dialogs/LoadingWnd.h"
#include "windows/dialogs/MessageBoxWnd.h"
#include "windows/dialogs/QuitWnd.h"

namespace zenvo::windows {
namespace {

class CHallLoadingWnd;
// The hall's loading window; it deletes itself when it is gone.
CHallLoadingWnd* g_loading = nullptr;

class CHallLoadingWnd : public CLoadingWnd {
 public:
  CHallLoadingWnd() { SetDeleteOnClose(true); }

 protected:
  void OnFinalMessage() override {
    // Clears the pointer only while it still names this window, since HideLoading may already have
    // cleared it or a newer window may have taken its place.
    if (g_loading == this) g_loading = nullptr;
    CLoadingWnd::OnFinalMessage();
  }
};

}  // namespace

void ShowLoading(platform::WindowHandle owner, std::u16string_view text) {
  // An ownerless loading window is reused only for another ownerless request; any other case
  // replaces it.
  if (g_loading && g_loading->IsWindow() && g_loading->GetOwner() == 0 && owner == 0) {
    g_loading->ShowText(text);
    return;
  }
  HideLoading();
  auto window = std::make_unique<CHallLoadingWnd>();
  // If opening fails, the window is deleted and g_loading stays null.
  if (!window->Open(owner)) return;
  g_loading = window.release();
  g_loading->ShowText(text);
}

void HideLoading() {
  CHallLoadingWnd* window = g_loading;
  g_loading = nullptr;
  // Closed at once, so a loading window opened right after never meets this one.
  if (window && window->IsWindow()) window->SendMessage(platform::kWmClose, 0, 0);
}

int ShowMessageBox(platform::WindowHandle owner, std::u16string_view text, bool modal) {
  // With a box already open, the new text is not shown; the open box comes forward and 0 is
  // returned, as for success.
  if (const platform::WindowHandle open = platform::FindWindow(kMessageBoxWndClass)) {
    platform::BringWindowToFront(open);
    return 0;
  }
  if (modal) {
    CMessageBoxWnd box(text);
    if (!box.Open(owner, kMessageBoxWndTitle, kDialogStyle)) return -1;
    box.RunModal(0);
    return 0;
  }
  auto box = std::make_unique<CMessageBoxWnd>(text);
  if (!box->Open(owner, kMessageBoxWndTitle, kDialogStyle)) return -1;
  box->SetDeleteOnClose(true);
  box.release()->ShowWindow(true);
  return 0;
}

int ShowConfirm(platform::WindowHandle owner, std::u16string_view text) {
  CConfirmWnd confirm(text);
  if (!confirm.Open(owner, kConfirmWndTitle, kDialogStyle)) return -1;
  return confirm.RunModal(0);
}

int ShowQuitDialog(platform::WindowHandle owner) {
  CQuitWnd quit;
  if (!quit.Open(owner, kQuitWndTitle, kQuitDialogStyle, kQuitCreateWidth, kQuitCreateHeight))
    return kQuitStay;
  return quit.RunModal(kQuitStay);
}

}  // namespace zenvo::windows
