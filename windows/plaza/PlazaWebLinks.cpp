/*
 * Builds the addresses of the hall's web pages from the platform configuration and the signed-in
 * user, and opens them through a replaceable opener. The address functions read the configuration
 * and user singletons at each call and give an empty address when either is missing; Open refuses
 * an empty address, so an unconfigured page or absent singleton ends in false without reaching the
 * opener. The shop address adds the user id and a check code derived from both ids.
 */
#include "windows/plaza/PlazaWebLinks.h"

#include "platform/DesktopServices.h"
#include "platform/TextCodec.h"
#include "shell/GlobalUserInfo.h"
#include "shell/KQEncrypt.h"
#include "shell/PlatformConfig.h"

namespace zenvo::windows {

std::string ShopCode(std::uint32_t userId, std::uint32_t gameId) {
  // For user 1001 and game 55 the digested text is "1001+55+7302418"; it goes to the digest as
  // UTF-16 and comes back as UTF-8.
  const std::string text = std::to_string(userId) + "+" + std::to_string(gameId) + "+7302418";
  return platform::Utf16ToUtf8(CKQEncrypt::PasswordDigest(platform::Utf8ToUtf16(text)));
}

// SetOpener can replace this; an empty opener makes every Open return false.
CPlazaWebLinks::CPlazaWebLinks() : m_opener(platform::OpenInBrowser) {}

std::string CPlazaWebLinks::SiteAddress() {
  return deployment::kWebSiteAddress;
}

std::string CPlazaWebLinks::PageAddress(const std::string& page) {
  const CPlatformConfig* config = CPlatformConfig::Instance();
  return config != nullptr ? config->GetWebAddress(page) : std::string();
}

std::string CPlazaWebLinks::ShopAddress() {
  const CPlatformConfig* config = CPlatformConfig::Instance();
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  if (config == nullptr || user == nullptr) return {};
  // For user 1001 this gives "userid=1001&code=" followed by that user's check code.
  const std::string query =
      "userid=" + std::to_string(user->userId) + "&code=" + ShopCode(user->userId, user->gameId);
  return config->GetWebAddress("shop", query);
}

std::string CPlazaWebLinks::UserPageAddress(const std::string& page) {
  const CPlatformConfig* config = CPlatformConfig::Instance();
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  if (config == nullptr || user == nullptr) return {};
  // The password digest stays out of the address: addresses end up in browser histories and
  // server logs. The page recognises the user by his game id and the "pbkey" token.
  return config->GetWebAddress(page, "UserID=" + std::to_string(user->gameId));
}

bool CPlazaWebLinks::Open(const std::string& address) {
  // Testing the opener first keeps an empty std::function from being called, which would throw
  // std::bad_function_call.
  if (address.empty() || !m_opener) return false;
  return m_opener(address);
}

}  // namespace zenvo::windows
