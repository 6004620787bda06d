/*
 * Opens web addresses through the desktop's opener programs and passes cookie requests to handlers
 * installed at run time. A single mutex guards both handler slots, so any thread may install or
 * call them. Hot keys are always refused.
 */
#include "platform/DesktopServices.h"

#include <mutex>
#include <optional>

#include "platform/Process.h"

namespace zenvo::platform {
namespace {
std::mutex g_mutex;
CookieClearer g_clearer;
CookieWriter g_writer;

bool IsWebAddress(const std::string& url) {
  for (const char* scheme : {"http://", "https://", "mailto:"}) {
    if (url.rfind(scheme, 0) == 0) return url.find_first_of("\r\n") == std::string::npos;
  }
  return false;
}
}  // namespace

bool OpenInBrowser(const std::string& url) {
  if (!IsWebAddress(url)) return false;
  // The openers are tried in turn; one that cannot be started, or that fails within the verdict
  // time, passes to the next.
  for (const char* opener : {"/usr/bin/xdg-open", "/usr/bin/sensible-browser"}) {
    Process::Options options;
    options.discardOutput = true;
    auto p = Process::Start(opener, {url}, options);
    if (!p) continue;
    // An opener that finds no browser says so at once by failing; one that found a browser
    // ends well or keeps running while the browser does.
    if (!p->Wait(kBrowserVerdictMs) || p->ExitCode() == std::optional<int>(0)) return true;
  }
  return false;
}

void SetCookieClearer(CookieClearer clearer) {
  std::lock_guard lock(g_mutex);
  g_clearer = std::move(clearer);
}

bool ClearCookies(const std::string& url) {
  CookieClearer clearer;
  {
    std::lock_guard lock(g_mutex);
    // The handler is copied under the lock and called outside it, so a handler can itself call
    // SetCookieClearer without blocking on the non-recursive mutex.
    clearer = g_clearer;
  }
  return clearer ? clearer(url) : false;
}

void SetCookieWriter(CookieWriter writer) {
  std::lock_guard lock(g_mutex);
  g_writer = std::move(writer);
}

bool SetCookie(const std::string& url, const std::string& name, const std::string& value) {
  CookieWriter writer;
  {
    std::lock_guard lock(g_mutex);
    writer = g_writer;
  }
  return writer ? writer(url, name, value) : false;
}

bool RegisterHotKey(WindowHandle, int, std::uint32_t, std::uint32_t) {
  return false;
}
bool UnregisterHotKey(WindowHandle, int) {
  return false;
}

}  // namespace zenvo::platform
