// The stand-in web site (devserver/site, which the demo serves): every page the launcher, the
// login window and the hall open — with the addresses the client builds, token and queries
// included — and every link and style sheet of those pages answers 200, in Chinese and in the
// product's look. The site is walked from the client's own addresses, following its links.
#include <gtest/gtest.h>
#include <httplib.h>

#include <deque>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "devserver/ClientConfig.h"
#include "devserver/WebServer.h"
#include "platform/Files.h"
#include "shell/PlatformConfig.h"
#include "tests/support/TestEnvironment.h"

namespace zenvo::devserver {
namespace {

namespace fs = std::filesystem;

// The path and query of `address` below `base` ("http://host:port"), or empty for another site.
std::string OnSite(const std::string& address, const std::string& base) {
  if (address.rfind(base + "/", 0) != 0) return {};
  return address.substr(base.size());
}

// `link` of the page at `pagePath`, as a path and query of the same site ("" when it leaves it
// or is only a fragment).
std::string Resolve(std::string link, const std::string& pagePath, const std::string& base) {
  link = link.substr(0, link.find('#'));
  if (link.empty()) return {};
  if (link.rfind("http://", 0) == 0 || link.rfind("https://", 0) == 0) return OnSite(link, base);
  if (link[0] == '/') return link;
  const std::string folder = pagePath.substr(0, pagePath.substr(0, pagePath.find('?')).rfind('/') + 1);
  return folder + link;
}

class DemoWebSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The web root as the demo stages it: the site's pages beside the update files.
    m_root = test::FreshDirectory("web");
    fs::copy(test::SourceDirectory() + "/devserver/site", m_root, fs::copy_options::recursive);
    ASSERT_TRUE(m_server.Start(m_root));
    // A client configured for this server, as "zenvo-devserver --write-config" configures it.
    const std::string program = test::FreshDirectory("program");
    ClientConfigOptions options;
    options.webBase = m_server.BaseUrl();
    ASSERT_TRUE(WriteClientConfig(program, options));
    test::PutFile(program + "/pbkey.dat", "PBKEY-7");
    platform::SetProgramDirectory(program);
    ASSERT_TRUE(m_config.Load());
  }

  std::string m_root;
  WebServer m_server;
  CPlatformConfig m_config;
};

TEST_F(DemoWebSiteTest, EveryPageTheClientOpensAndEveryLinkOnThemAnswers) {
  const std::string base = m_server.BaseUrl();
  // What the windows open: the configured pages with the token (and the shop's and the user
  // pages' queries), and the official site's root.
  std::vector<std::string> start = {"/"};
  for (const char* page : {"loginad", "site", "pay", "service"}) {
    start.push_back(OnSite(m_config.GetWebAddress(page), base));
  }
  start.push_back(
      OnSite(m_config.GetWebAddress("shop", "userid=1001&code=AF8D8CE6E7C0B1789A06EE5CF024FFD4"), base));
  for (const char* page : {"wish", "award", "active"}) {
    start.push_back(OnSite(m_config.GetWebAddress(page, "UserID=800001"), base));
  }
  for (const std::string& path : start) ASSERT_FALSE(path.empty()) << "a page outside the site";

  httplib::Client client("127.0.0.1", m_server.Port());
  std::deque<std::string> queue(start.begin(), start.end());
  std::set<std::string> seen(start.begin(), start.end());
  std::map<std::string, int> failed;
  int pages = 0;
  static const std::regex kLink(R"re((?:href|src)\s*=\s*"([^"]*)")re");
  while (!queue.empty()) {
    const std::string path = queue.front();
    queue.pop_front();
    const auto answer = client.Get(path);
    if (!answer || answer->status != 200) {
      failed[path] = answer ? answer->status : -1;
      continue;
    }
    const std::string bare = path.substr(0, path.find('?'));
    if (bare.size() < 5 || (bare.substr(bare.size() - 5) != ".html" && bare.back() != '/')) continue;
    ++pages;
    const std::string& html = answer->body;
    SCOPED_TRACE(path);
    EXPECT_NE(html.find("<html lang=\"zh-CN\">"), std::string::npos);
    EXPECT_NE(html.find("charset=\"utf-8\""), std::string::npos);
    EXPECT_NE(html.find("Zenvo游戏中心"), std::string::npos);
    EXPECT_NE(html.find("href=\"/web/style.css\""), std::string::npos) << "not in the product's look";
    for (std::sregex_iterator it(html.begin(), html.end(), kLink), end; it != end; ++it) {
      const std::string link = (*it)[1];
      const std::string target = Resolve(link, path, base);
      if (target.empty()) {
        EXPECT_EQ(link[0], '#') << "a link that leaves the site: " << link;
        continue;
      }
      if (seen.insert(target).second) queue.push_back(target);
    }
  }
  EXPECT_EQ(failed, (std::map<std::string, int>{}));
  // The nine pages (the site's root and eight configured ones) and the style sheet at least.
  EXPECT_GE(pages, 9);
  EXPECT_GE(seen.size(), 10u);
  EXPECT_TRUE(seen.count("/web/style.css"));
  // The server does answer what it does not have with 404: the walk above could fail.
  const auto missing = client.Get("/web/nosuchpage.html");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

}  // namespace
}  // namespace zenvo::devserver
