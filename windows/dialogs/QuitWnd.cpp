#include "windows/dialogs/QuitWnd.h"

#include "catalog/PlatformProxy.h"
#include "platform/DesktopServices.h"
#include "shell/PlatformConfig.h"
#include "toolkit/Button.h"
#include "windows/dialogs/BrowserLinks.h"

namespace zenvo::windows {
namespace {

CQuitWnd::ChangeAccountHandler& ChangeAccountHook() {
  static CQuitWnd::ChangeAccountHandler handler;
  return handler;
}

CQuitWnd::AddressOpener& AddressOpenerHook() {
  static CQuitWnd::AddressOpener opener;
  return opener;
}

}  // namespace

void CQuitWnd::SetChangeAccountHandler(ChangeAccountHandler handler) {
  ChangeAccountHook() = std::move(handler);
}

void CQuitWnd::SetAddressOpener(AddressOpener opener) {
  AddressOpenerHook() = std::move(opener);
}

void CQuitWnd::InitWindow() {
  CDialogWnd::InitWindow();
  for (const char* name : {"BTN_QUIT", "BTN_CHANGEUSER", "BTN_LINK", "BTN_CANCEL", "BTN_CLOSE"}) {
    Require<toolkit::CButtonUI>(name);
  }
}

void CQuitWnd::Notify(toolkit::TNotifyUI& msg) {
  if (msg.sType != toolkit::kNotifyClick || !msg.pSender) return;
  const std::string& name = msg.pSender->GetName();
  if (name == "BTN_CLOSE" || name == "BTN_CANCEL") {
    Close(kQuitStay);
  } else if (name == "BTN_QUIT") {
    Close(kQuitLeave);
  } else if (name == "BTN_LINK") {
    OpenSite();
  } else if (name == "BTN_CHANGEUSER") {
    ChangeAccount();
  }
}

void CQuitWnd::OpenSite() {
  const CPlatformConfig* config = CPlatformConfig::Instance();
  const std::string address = config ? config->GetWebAddress("site") : std::string();
  if (address.empty()) return;
  // A copy: the opener may replace the hook while it runs. Without a browser the player is
  // told where to go; the dialog stays either way.
  const AddressOpener opener = AddressOpenerHook();
  OpenInBrowserOrSay(Handle(), address, opener);
}

void CQuitWnd::ChangeAccount() {
  const ChangeAccountHandler handler = ChangeAccountHook();
  bool changed = false;
  if (handler) {
    changed = handler();
  } else if (CPlatformProxy* controller = CPlatformProxy::Instance()) {
    changed = controller->SwitchAccount();
  }
  // The handler may run a dialog of its own; this window may be gone by now.
  if (changed && IsWindow()) Close(kQuitLeave);
}

}  // namespace zenvo::windows
