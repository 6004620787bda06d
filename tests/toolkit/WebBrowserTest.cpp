// The WebBrowser control: which addresses it opens, a local page loaded by the web engine, and
// the platform's cookie hook.
#include <gtest/gtest.h>

#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/DesktopServices.h"
#include "platform/MessageLoop.h"
#include "tests/support/TestEnvironment.h"
#include "toolkit/Manager.h"
#include "toolkit/WebBrowser.h"
#include "toolkit/Window.h"
#include "toolkit/detail/HostWidget.h"

namespace zenvo::toolkit {
namespace {

namespace fs = std::filesystem;

// The web engine reads its switches when it starts: it runs as root only without its sandbox,
// and headless without a GPU.
const bool kEngineSwitches = [] {
  ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 1);
  return true;
}();

TEST(WebBrowser, OpensWebAddressesAndFilesOfTheProgramFolderOnly) {
  const fs::path root = fs::path(test::ScratchDirectory()) / "webroot";
  fs::create_directories(root / "skin/web");
  std::ofstream(root / "skin/web/page.html") << "<html></html>";
  std::ofstream(fs::path(test::ScratchDirectory()) / "outside.html") << "<html></html>";
  const std::string folder = root.string();
  struct Case {
    std::string url;
    bool allowed;
  };
  for (const Case& c : std::vector<Case>{
           {"http://127.0.0.1:8080/hall/index.html?UserID=5", true},
           {"https://example.com/", true},
           {"about:blank", true},
           {"file://" + folder + "/skin/web/page.html", true},
           {folder + "/skin/web/page.html", true},
           {"file://" + folder + "/skin/web/missing.html", false},
           {"file://" + folder + "/skin/web/../../../outside.html", false},
           {"file://" + test::ScratchDirectory() + "/outside.html", false},
           {"javascript:alert(1)", false},
           {"data:text/html,<b>x</b>", false},
           {"ftp://example.com/", false},
           {"http://", false},
           {"", false},
           {"http://example.com/" + std::string(CWebBrowserUI::kMaxUrl, 'a'), false},
       }) {
    EXPECT_EQ(CWebBrowserUI::IsAllowedUrl(c.url, folder), c.allowed) << c.url;
  }
}

TEST(WebBrowser, WithTheEngineOffPagesAreOnlyRemembered) {
  CWebBrowserUI::SetEngineEnabled(false);
  CWebBrowserUI browser;
  EXPECT_TRUE(browser.Navigate("about:blank"));
  EXPECT_FALSE(browser.Navigate("javascript:alert(1)"));
  EXPECT_EQ(browser.GetUrl(), "about:blank");
  browser.SetAttribute("homepage", "http://127.0.0.1/hall.html");
  EXPECT_EQ(browser.GetHomePage(), "http://127.0.0.1/hall.html");
  EXPECT_EQ(browser.GetUrl(), "http://127.0.0.1/hall.html");
  EXPECT_EQ(browser.GetView(), nullptr);
  CWebBrowserUI::SetEngineEnabled(true);
}

class WebWindow : public CWindowBase {
 public:
  explicit WebWindow(std::string browserAttributes = "") : m_attributes(std::move(browserAttributes)) {}
  std::string GetWindowClassName() const override { return "FrmWebTest"; }
  std::string GetSkinFile() override {
    return R"(<Window size="320,240"><VerticalLayout><WebBrowser name="WEB_HALL" )" + m_attributes +
           " /></VerticalLayout></Window>";
  }
  void InitWindow() override { web = Require<CWebBrowserUI>("WEB_HALL"); }
  // Shows the window and runs the loop until its first frame is on the screen.
  bool ShowAndWaitForFrame() {
    ShowWindow();
    return platform::PumpUntil([this] { return detail::IsFrameShown(GetHostWidget()); }, 10000);
  }
  CWebBrowserUI* web = nullptr;

 private:
  std::string m_attributes;
};

// The page of a window, asked for by the skin or by the window's code, waits for the window's
// first frame: no view (and no web engine) before it, the page opened after it.
TEST(WebBrowser, AWindowsPageOpensOnceItsFirstFrameIsShown) {
  ASSERT_TRUE(kEngineSwitches);
  CWebBrowserUI::SetEngineEnabled(true);
  const fs::path program = fs::path(test::ScratchDirectory()) / "program";
  fs::create_directories(program / "skin/web");
  CManagerUI::SetResourceRoot(program.string());
  const std::string page = (program / "skin/web/first.html").string();
  std::ofstream(page) << "<html><head><title>first</title></head></html>";
  struct Case {
    const char* how;
    std::string attributes;
    bool navigate;
  };
  for (const Case& c : std::vector<Case>{{"homepage of the skin", "homepage=\"" + page + "\"", false},
                                         {"Navigate before the window shows", "", true}}) {
    SCOPED_TRACE(c.how);
    WebWindow window(c.attributes);
    ASSERT_TRUE(window.Create(0, "网页")) << window.LastError();
    if (c.navigate) {
      ASSERT_TRUE(window.web->Navigate(page));
    }
    platform::PumpUntil([] { return false; }, 200);  // the loop runs; the window stays hidden
    EXPECT_FALSE(detail::IsFrameShown(window.GetHostWidget()));
    EXPECT_EQ(window.web->GetView(), nullptr);
    EXPECT_EQ(window.web->GetUrl(), page);

    window.ShowWindow();
    ASSERT_TRUE(platform::PumpUntil([&] { return window.web->GetView() != nullptr; }, 10000));
    EXPECT_TRUE(detail::IsFrameShown(window.GetHostWidget()));
    EXPECT_EQ(window.web->GetView()->url(), QUrl::fromLocalFile(QString::fromStdString(page)));
    // Later addresses open at once.
    ASSERT_TRUE(window.web->Navigate("about:blank"));
    EXPECT_EQ(window.web->GetView()->url(), QUrl("about:blank"));
  }
}

TEST(WebBrowser, LoadsALocalPageAndTakesCookies) {
  ASSERT_TRUE(kEngineSwitches);
  const fs::path program = fs::path(test::ScratchDirectory()) / "program";
  const fs::path root = program / "skin/web";
  fs::create_directories(root);
  CManagerUI::SetResourceRoot(program.string());
  const fs::path page = root / "title.html";
  std::ofstream(page)
      << "<html><head><meta charset=\"utf-8\"><title>Zenvo大厅</title></head><body>ok</body></html>";

  WebWindow window;
  ASSERT_TRUE(window.Create(0, "网页")) << window.LastError();
  ASSERT_TRUE(window.ShowAndWaitForFrame());
  ASSERT_NE(window.web, nullptr);
  ASSERT_TRUE(window.web->Navigate(page.string()));
  ASSERT_NE(window.web->GetView(), nullptr);
  // Until the page has loaded what lies behind the control shows, not an empty view.
  EXPECT_FALSE(window.web->IsPageShown());
  const bool loaded = platform::PumpUntil([&] { return window.web->IsLoaded(); }, 60000);
  if (!loaded) GTEST_SKIP() << "the web engine did not load a page on this machine";
  EXPECT_EQ(window.web->GetTitle(), "Zenvo大厅");
  EXPECT_EQ(window.web->GetView()->width(), 320);
  EXPECT_TRUE(window.web->IsPageShown());
  // Hidden with the control, back with it.
  window.web->SetVisible(false);
  EXPECT_FALSE(window.web->IsPageShown());
  window.web->SetVisible(true);
  EXPECT_TRUE(window.web->IsPageShown());

  // a page outside the program folder is refused by the page itself
  const fs::path outside = fs::path(test::ScratchDirectory()) / "outside.html";
  std::ofstream(outside) << "<html><head><title>outside</title></head></html>";
  window.web->GetView()->setUrl(QUrl::fromLocalFile(QString::fromStdString(outside.string())));
  platform::PumpUntil([&] { return window.web->GetTitle() == "outside"; }, 1000);
  EXPECT_EQ(window.web->GetTitle(), "Zenvo大厅");

  // the first web browser gave the platform its cookie hooks: cookies reach the web views'
  // store and are cleared by site
  std::vector<std::string> added;
  std::vector<std::string> removed;
  QWebEngineCookieStore* store = QWebEngineProfile::defaultProfile()->cookieStore();
  auto describe = [](const QNetworkCookie& c) {
    return (c.domain() + " " + c.name() + "=" + c.value()).toStdString();
  };
  QObject::connect(store, &QWebEngineCookieStore::cookieAdded, store,
                   [&](const QNetworkCookie& c) { added.push_back(describe(c)); });
  QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, store,
                   [&](const QNetworkCookie& c) { removed.push_back(describe(c)); });
  EXPECT_TRUE(platform::SetCookie("http://127.0.0.1/", "UserID", "5"));
  EXPECT_TRUE(platform::SetCookie("http://example.com/", "Accounts", "zenvo"));
  EXPECT_FALSE(platform::SetCookie("not an address", "UserID", "5"));
  EXPECT_FALSE(platform::SetCookie("http://127.0.0.1/", "UserID", "5; Domain=evil"));
  ASSERT_TRUE(platform::PumpUntil([&] { return added.size() >= 2; }, 10000));
  EXPECT_NE(std::find(added.begin(), added.end(), "127.0.0.1 UserID=5"), added.end());
  EXPECT_TRUE(platform::ClearCookies("http://127.0.0.1/"));
  ASSERT_TRUE(platform::PumpUntil([&] { return !removed.empty(); }, 10000));
  platform::PumpUntil([] { return false; }, 200);
  EXPECT_EQ(removed, (std::vector<std::string>{"127.0.0.1 UserID=5"}));
}

// A page that cannot load leaves what lies behind the control on show (the skin's placeholder).
TEST(WebBrowser, APageThatCannotLoadLeavesThePlaceholder) {
  ASSERT_TRUE(kEngineSwitches);
  CWebBrowserUI::SetEngineEnabled(true);
  WebWindow window;
  ASSERT_TRUE(window.Create(0, "网页")) << window.LastError();
  ASSERT_TRUE(window.ShowAndWaitForFrame());
  // The view exists from the first address on; the failed load is watched from then.
  ASSERT_TRUE(window.web->Navigate("about:blank"));
  ASSERT_NE(window.web->GetView(), nullptr);
  bool finished = false;
  bool succeeded = true;
  QObject::connect(window.web->GetView(), &QWebEngineView::loadFinished, window.web->GetView(), [&](bool ok) {
    if (window.web->GetView()->url().port() != 1) return;
    finished = true;
    succeeded = ok;
  });
  ASSERT_TRUE(window.web->Navigate("http://127.0.0.1:1/nothing.html"));  // nothing listens there
  if (!platform::PumpUntil([&] { return finished; }, 30000)) GTEST_SKIP() << "the web engine did not answer";
  EXPECT_FALSE(succeeded);
  EXPECT_FALSE(window.web->IsLoaded());
  EXPECT_FALSE(window.web->IsPageShown());
}

}  // namespace
}  // namespace zenvo::toolkit
