// CWebBrowserUI ("WebBrowser"): an embedded web page (Qt WebEngine). It opens its homepage and
// what Navigate asks for, but only web addresses (http, https), "about:blank" and files inside
// the program folder; links that lead elsewhere are refused. The page shows once it has loaded;
// until then (and when it cannot load) what lies behind the control shows — the skin's own
// picture or placeholder, never an empty white box. The first web browser also gives the
// platform its cookie hooks (platform::SetCookie / ClearCookies).
//
// The view and the web engine behind it start only once the control's window has shown its
// first frame: until then the address asked for last is remembered
// and opened then, so a window appears without waiting for the engine. A control outside any
// window only remembers its page. Every view shares one profile (and its cookies).
#pragma once

#include <string>
#include <string_view>

#include "toolkit/Control.h"

class QWebEngineView;

namespace zenvo::toolkit {

class CWebBrowserUI : public CControlUI {
 public:
  static constexpr const char* kKind = "WebBrowser";
  static constexpr std::size_t kMaxUrl = 4096;

  CWebBrowserUI();
  ~CWebBrowserUI() override;
  std::string GetClass() const override { return kKind; }

  // Opens `url` (once the window has shown its first frame); false when it is refused (or too
  // long). The page loads in the background.
  bool Navigate(std::string_view url);
  // The address asked for last (also when the web engine is switched off).
  const std::string& GetUrl() const { return m_url; }
  // The page's title and whether its last load ended well (false while loading).
  std::string GetTitle() const;
  bool IsLoaded() const { return m_loaded; }
  const std::string& GetHomePage() const { return m_homePage; }
  void SetHomePage(std::string url);
  void Refresh();

  // Web addresses, "about:blank" and existing files inside `programFolder`.
  static bool IsAllowedUrl(std::string_view url, std::string_view programFolder);

  // The web engine is started by the first page opened; programs that must not start it (tests
  // of windows) switch it off, and ZENVO_NO_WEBENGINE=1 does the same. Pages are then only
  // remembered.
  static void SetEngineEnabled(bool enabled);
  static bool IsEngineEnabled();
  // Gives the platform its cookie hooks (done by the first web page).
  static void InstallCookieHooks();

  void SetAttribute(std::string_view name, std::string_view value) override;
  void SetVisible(bool visible) override;
  void OnWidgetResized() override;
  void SetManager(CManagerUI* manager, CContainerUI* parent) override;
  // The view (null until the first page is opened, or with the engine off).
  QWebEngineView* GetView() const { return m_view; }
  // A loaded page (not "about:blank") is on show.
  bool IsPageShown() const;

 private:
  bool EnsureView();
  // Opens the remembered address now that the window is shown, or waits for its first frame.
  void OpenWhenShown();
  void ShowPageIfLoaded();

  QWebEngineView* m_view = nullptr;
  // The window widget whose first frame the page waits for.
  const QWidget* m_waitingForFrame = nullptr;
  std::string m_url;
  std::string m_homePage;
  bool m_loaded = false;
};

}  // namespace zenvo::toolkit
