// The web pages the hall frame opens in the user's browser: the official site, the pay and
// service pages, the shop (with its check code) and the user's wish, award and activity pages.
// Addresses come from the platform configuration, which adds the "pbkey" token.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zenvo::windows {

// The shop's check code: MD5 of "<user id>+<game id>+7302418", 32 uppercase hex digits.
std::string ShopCode(std::uint32_t userId, std::uint32_t gameId);

class CPlazaWebLinks {
 public:
  // Opens an address; default: the user's browser.
  using Opener = std::function<bool(const std::string& address)>;

  CPlazaWebLinks();
  void SetOpener(Opener opener) { m_opener = std::move(opener); }

  // The addresses (empty when the page is not configured).
  static std::string SiteAddress();
  static std::string PageAddress(const std::string& page);
  static std::string ShopAddress();
  // "wish", "award" or "active" for the signed-in user.
  static std::string UserPageAddress(const std::string& page);

  bool OpenSite() { return Open(SiteAddress()); }
  bool OpenPage(const std::string& page) { return Open(PageAddress(page)); }
  bool OpenShop() { return Open(ShopAddress()); }
  bool OpenUserPage(const std::string& page) { return Open(UserPageAddress(page)); }
  // False for an empty address and when the opener could not open it.
  bool Open(const std::string& address);

 private:
  Opener m_opener;
};

}  // namespace zenvo::windows
