/*
 * Chooses what opens an address and turns a failed opening into a message box. The replacement
 * opener is kept in one function-local static.
 */
#include "windows/dialogs/BrowserLinks.h"

#include "platform/DesktopServices.h"
#include "platform/TextCodec.h"
#include "windows/dialogs/CommonDialogs.h"

namespace zenvo::windows {

namespace {
AddressOpener& BrowserOpener() {
  static AddressOpener opener;
  return opener;
}
}  // namespace

void SetBrowserOpener(AddressOpener opener) {
  BrowserOpener() = std::move(opener);
}

std::u16string BrowserFailureText(const std::string& address) {
  // Everything from the first '?' or '#' onward is cut, so "a/b?t=1#c" shows as "a/b".
  const std::string shown = address.substr(0, address.find_first_of("?#"));
  return u"无法启动浏览器，请在浏览器中打开：" + platform::Utf8ToUtf16(shown);
}

bool OpenInBrowserOrSay(platform::WindowHandle owner, const std::string& address,
                        const AddressOpener& opener) {
  if (address.empty()) return false;
  const AddressOpener fallback = BrowserOpener();
  // The window's own opener is used first, then the process-wide one, then the platform browser.
  const bool opened = opener     ? opener(address)
                      : fallback ? fallback(address)
                                 : platform::OpenInBrowser(address);
  if (opened) return true;
  ShowMessageBox(owner, BrowserFailureText(address), false);
  return false;
}

}  // namespace zenvo::windows
