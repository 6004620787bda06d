// Small desktop services: opening an address in the user's browser, clearing a web site's
// cookies (the window toolkit's web view installs the handler), and global hot keys.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Messages.h"

namespace zenvo::platform {

// Opens `url` (http, https or mailto only) in the user's browser. False when no browser could
// be started: the desktop's opener is missing or fails within kBrowserVerdictMs (it is not
// waited for longer; a browser that keeps it running counts as started).
inline constexpr int kBrowserVerdictMs = 1500;
bool OpenInBrowser(const std::string& url);

// Clears the cookies of `url`'s site in the embedded web views; false without a handler.
using CookieClearer = std::function<bool(const std::string& url)>;
void SetCookieClearer(CookieClearer clearer);
bool ClearCookies(const std::string& url);

// Stores a session cookie `name`=`value` for `url`'s site in the embedded web views (never
// written to disk); false without a handler.
using CookieWriter =
    std::function<bool(const std::string& url, const std::string& name, const std::string& value)>;
void SetCookieWriter(CookieWriter writer);
bool SetCookie(const std::string& url, const std::string& name, const std::string& value);

// Registers a global hot key for `window` (kWmHotKey with `id`). This desktop has no global
// hot keys, so it reports false and nothing happens.
bool RegisterHotKey(WindowHandle window, int id, std::uint32_t modifiers, std::uint32_t virtualKey);
bool UnregisterHotKey(WindowHandle window, int id);

}  // namespace zenvo::platform
