#include "toolkit/WebBrowser.h"

#include <QDir>
#include <QDynamicPropertyChangeEvent>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "platform/DesktopServices.h"
#include "platform/MessageLoop.h"
#include "toolkit/Manager.h"
#include "toolkit/detail/ControlWidget.h"
#include "toolkit/detail/HostWidget.h"

namespace zenvo::toolkit {
namespace {

bool g_engineEnabled = [] {
  const char* off = std::getenv("ZENVO_NO_WEBENGINE");
  return !(off && *off && std::string_view(off) != "0");
}();

bool AllowedQUrl(const QUrl& url, const QString& programFolder) {
  const QString scheme = url.scheme().toLower();
  if (scheme == "http" || scheme == "https") return url.isValid() && !url.host().isEmpty();
  if (scheme == "about") return url.path() == "blank";
  if (scheme != "file" || !url.isLocalFile()) return false;
  const QString root = QFileInfo(programFolder).canonicalFilePath();
  const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();  // empty when missing
  return !root.isEmpty() && !path.isEmpty() && path.startsWith(root + '/');
}

QUrl ToQUrl(std::string_view text) {
  const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // A plain path names a local file.
  if (string.startsWith('/')) return QUrl::fromLocalFile(string);
  return QUrl(string, QUrl::StrictMode);
}

// Pages may only go where Navigate may.
class GuardedPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    return AllowedQUrl(url, QString::fromStdString(CManagerUI::GetResourceRoot()));
  }
};

// The cookies the web views hold, so that a site's cookies can be cleared by name.
class CookieJar {
 public:
  // Names and values travel in cookie headers: no separators or control characters there.
  static bool CookieText(const std::string& text, bool isName) {
    if (text.size() > 4096 || (isName && text.empty())) return false;
    return std::none_of(text.begin(), text.end(), [isName](char c) {
      const auto u = static_cast<unsigned char>(c);
      return u < 0x20 || u == 0x7F || c == ';' || c == ',' || (isName && (c == '=' || c == ' '));
    });
  }

  static CookieJar& Instance() {
    static CookieJar jar;
    return jar;
  }

  // The store is the shared profile's; it is taken when the first view starts the engine. Cookies
  // written before that wait here and go to the store then; clearing a site drops its waiting ones.
  void Attach() {
    if (m_store) return;
    m_store = QWebEngineProfile::defaultProfile()->cookieStore();
    QObject::connect(m_store, &QWebEngineCookieStore::cookieAdded, m_store,
                     [this](const QNetworkCookie& cookie) {
                       Forget(cookie);
                       if (m_cookies.size() < kMaxCookies) m_cookies.push_back(cookie);
                     });
    QObject::connect(m_store, &QWebEngineCookieStore::cookieRemoved, m_store,
                     [this](const QNetworkCookie& cookie) { Forget(cookie); });
    m_store->loadAllCookies();
    for (const auto& [cookie, site] : m_waiting) m_store->setCookie(cookie, site);
    m_waiting.clear();
  }

  bool Set(const std::string& url, const std::string& name, const std::string& value) {
    const QUrl site(QString::fromStdString(url));
    if (site.host().isEmpty() || !CookieText(name, true) || !CookieText(value, false)) return false;
    QNetworkCookie cookie(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    cookie.setDomain(site.host());
    cookie.setPath("/");
    // No expiry: a session cookie, never written to disk.
    if (m_store) {
      m_store->setCookie(cookie, site);
      return true;
    }
    std::erase_if(m_waiting, [&](const auto& held) { return held.first.hasSameIdentifier(cookie); });
    if (m_waiting.size() >= kMaxCookies) return false;
    m_waiting.emplace_back(cookie, site);
    return true;
  }

  bool Clear(const std::string& url) {
    const QString host = QUrl(QString::fromStdString(url)).host();
    if (host.isEmpty()) return false;
    std::erase_if(m_waiting, [&](const auto& held) { return SameSite(host, held.first.domain()); });
    if (!m_store) return true;
    const std::vector<QNetworkCookie> cookies = m_cookies;
    for (const QNetworkCookie& cookie : cookies) {
      if (SameSite(host, cookie.domain())) m_store->deleteCookie(cookie);
    }
    return true;
  }

 private:
  static constexpr std::size_t kMaxCookies = 4096;

  static bool SameSite(const QString& host, QString domain) {
    if (domain.startsWith('.')) domain.remove(0, 1);
    return host == domain || host.endsWith('.' + domain);
  }

  void Forget(const QNetworkCookie& cookie) {
    m_cookies.erase(
        std::remove_if(m_cookies.begin(), m_cookies.end(),
                       [&](const QNetworkCookie& held) { return held.hasSameIdentifier(cookie); }),
        m_cookies.end());
  }

  QWebEngineCookieStore* m_store = nullptr;
  std::vector<QNetworkCookie> m_cookies;
  std::vector<std::pair<QNetworkCookie, QUrl>> m_waiting;
};

// Runs `then` once the window widget `host` has shown its first frame, unless the control that
// asked (`alive`) is gone by then. It lives as long as the widget or until it has run.
class FrameWatch : public QObject {
 public:
  FrameWatch(QWidget* host, std::weak_ptr<bool> alive, std::function<void()> then)
      : QObject(host), m_alive(std::move(alive)), m_then(std::move(then)) {
    host->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == detail::kFrameShownProperty &&
        detail::IsFrameShown(static_cast<QWidget*>(watched))) {
      watched->removeEventFilter(this);
      deleteLater();
      if (!m_alive.expired()) m_then();
    }
    return false;
  }

 private:
  std::weak_ptr<bool> m_alive;
  std::function<void()> m_then;
};

}  // namespace

CWebBrowserUI::CWebBrowserUI() {
  if (g_engineEnabled) InstallCookieHooks();
}

CWebBrowserUI::~CWebBrowserUI() {
  if (!m_view) return;
  QObject::disconnect(m_view, nullptr, nullptr, nullptr);
  detail::ControlWidget::Dispose(m_view);
}

void CWebBrowserUI::SetEngineEnabled(bool enabled) {
  g_engineEnabled = enabled;
}

bool CWebBrowserUI::IsEngineEnabled() {
  return g_engineEnabled;
}

void CWebBrowserUI::InstallCookieHooks() {
  if (!g_engineEnabled) return;
  // The web views live on the main thread; calls from elsewhere are refused.
  platform::SetCookieWriter([](const std::string& url, const std::string& name, const std::string& value) {
    return platform::IsMainThread() && CookieJar::Instance().Set(url, name, value);
  });
  platform::SetCookieClearer(
      [](const std::string& url) { return platform::IsMainThread() && CookieJar::Instance().Clear(url); });
}

bool CWebBrowserUI::IsAllowedUrl(std::string_view url, std::string_view programFolder) {
  if (url.empty() || url.size() > kMaxUrl) return false;
  return AllowedQUrl(ToQUrl(url),
                     QString::fromUtf8(programFolder.data(), static_cast<qsizetype>(programFolder.size())));
}

bool CWebBrowserUI::EnsureView() {
  if (m_view) return true;
  if (!g_engineEnabled) return false;
  // Every view uses the one shared profile, which starts the engine with the first of them.
  QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
  CookieJar::Instance().Attach();
  m_view = new QWebEngineView(GetWidget());
  m_view->setPage(new GuardedPage(profile, m_view));
  m_view->setContextMenuPolicy(Qt::NoContextMenu);
  QObject::connect(m_view, &QWebEngineView::loadStarted, m_view, [this] { m_loaded = false; });
  QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, [this](bool ok) {
    m_loaded = ok;
    ShowPageIfLoaded();
  });
  m_view->setGeometry(0, 0, GetWidget()->width(), GetWidget()->height());
  m_view->setVisible(false);  // until a page has loaded
  return true;
}

void CWebBrowserUI::ShowPageIfLoaded() {
  if (!m_view) return;
  // A page that is still loading keeps the one before it on show; a failed one shows nothing.
  const bool blank = m_view->url().scheme() == QLatin1String("about") || m_view->url().isEmpty();
  if (m_loaded) {
    m_view->setVisible(IsVisible() && !blank);
  } else if (m_view->isVisible() && m_view->page() && !m_view->page()->isLoading()) {
    m_view->setVisible(false);
  }
}

bool CWebBrowserUI::IsPageShown() const {
  return m_view && m_view->isVisible();
}

bool CWebBrowserUI::Navigate(std::string_view url) {
  if (!IsAllowedUrl(url, CManagerUI::GetResourceRoot())) return false;
  m_url = std::string(url);
  m_loaded = false;
  OpenWhenShown();
  return true;
}

void CWebBrowserUI::OpenWhenShown() {
  if (!g_engineEnabled || m_url.empty() || !GetManager()) return;
  QWidget* host = GetManager()->GetHostWidget();
  if (!host) return;  // not in a window yet: it opens once it is
  if (!detail::IsFrameShown(host)) {
    if (m_waitingForFrame == host) return;
    m_waitingForFrame = host;
    new FrameWatch(host, AliveToken(), [this] {
      m_waitingForFrame = nullptr;
      if (!m_view) OpenWhenShown();
    });
    return;
  }
  if (EnsureView()) m_view->setUrl(ToQUrl(m_url));
}

void CWebBrowserUI::SetManager(CManagerUI* manager, CContainerUI* parent) {
  CControlUI::SetManager(manager, parent);
  if (!m_view) OpenWhenShown();
}

std::string CWebBrowserUI::GetTitle() const {
  return m_view ? m_view->title().toStdString() : std::string();
}

void CWebBrowserUI::SetHomePage(std::string url) {
  m_homePage = std::move(url);
  if (!m_homePage.empty()) Navigate(m_homePage);
}

void CWebBrowserUI::Refresh() {
  if (m_view) m_view->reload();
}

void CWebBrowserUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "homepage") {
    SetHomePage(std::string(value));
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void CWebBrowserUI::SetVisible(bool visible) {
  CControlUI::SetVisible(visible);
  if (!m_view) return;
  if (visible) {
    ShowPageIfLoaded();
  } else {
    m_view->setVisible(false);
  }
}

void CWebBrowserUI::OnWidgetResized() {
  if (m_view) m_view->setGeometry(0, 0, GetWidget()->width(), GetWidget()->height());
}

}  // namespace zenvo::toolkit
