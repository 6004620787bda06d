// Web pages opened in the user's browser from the windows: when no browser can be started the
// player is told so, with the address to open by hand.
#pragma once

#include <functional>
#include <string>

#include "platform/Messages.h"

namespace zenvo::windows {

// Opens an address in the browser; false when no browser could be started.
using AddressOpener = std::function<bool(const std::string& address)>;

// "无法启动浏览器，请在浏览器中打开：<address>" without the address's query (it may carry the
// player's token).
std::u16string BrowserFailureText(const std::string& address);

// What opens addresses when a window names no opener of its own: the user's browser, unless
// replaced (tests open nothing); an empty opener puts the browser back.
void SetBrowserOpener(AddressOpener opener);

// Opens `address` with `opener` (else the one above) and, when that fails, shows the failure
// text in a message box over `owner`. An empty address opens nothing. True when opened.
bool OpenInBrowserOrSay(platform::WindowHandle owner, const std::string& address,
                        const AddressOpener& opener = {});

}  // namespace zenvo::windows
