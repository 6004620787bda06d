/*
 * Reads the saved accounts from the "UserInfo" item of the "Halvix" product through CKQRegKey.
 * Each sub key, named by a decimal user id, gives an account, an unscrambled password and an
 * automatic sign-in flag, and these are kept in a map keyed by id together with "LastUserID". Load
 * rebuilds everything on each call. Forget deletes the user's key and drops the map entry.
 */
#include "update/SavedAccounts.h"

#include <cstdlib>
#include <string>

#include "platform/TextCodec.h"
#include "shell/KQEncrypt.h"
#include "shell/KQRegKey.h"

namespace zenvo {
namespace {

constexpr std::u16string_view kHallProduct = u"Halvix";
constexpr std::u16string_view kUserInfo = u"UserInfo";
constexpr std::size_t kKeyNameCapacity = 16;     // 15 characters and a zero
constexpr std::size_t kAccountCapacity = 32;     // 31 characters and a zero
constexpr std::size_t kScrambledCapacity = 512;  // 1,024 bytes of UTF-16
constexpr std::size_t kPasswordCapacity = 34;    // 33 characters and a zero

// A key name read as a decimal number, as the hall writes it ("%ld" of the id).
std::uint32_t UserIdOf(const std::u16string& name) {
  // A name that is not a number reads as 0, so several such keys collapse into id 0 and the last
  // one read wins. A negative name such as "-5" becomes 4294967291, and KeyNameOf turns that back
  // into "-5".
  return static_cast<std::uint32_t>(std::strtol(platform::Utf16ToUtf8(name).c_str(), nullptr, 10));
}

std::u16string KeyNameOf(std::uint32_t userId) {
  return platform::Utf8ToUtf16(std::to_string(static_cast<std::int32_t>(userId)));
}

}  // namespace

bool CSavedAccounts::Load() {
  // Cleared first, so a failed Load leaves no accounts and a last user id of 0.
  m_accounts.clear();
  m_lastUserId = 0;
  CKQRegKey userInfo;
  if (!userInfo.OpenProductItem(kHallProduct, kUserInfo, false)) return false;
  m_lastUserId = userInfo.ReadDWORD(u"LastUserID", 0);
  std::u16string name;
  for (std::size_t index = 0; userInfo.EnumSubKey(index, name, kKeyNameCapacity); ++index) {
    CKQRegKey key = userInfo.OpenSubKey(name);
    // A sub key that cannot be opened is skipped and adds no entry.
    if (!key) continue;
    tagSavedAccount saved;
    key.ReadString(u"UserAccount", saved.account, kAccountCapacity);
    std::u16string scrambled;
    // When nothing is read, the password stays empty.
    if (key.ReadSecretString(u"UserPassword", scrambled, kScrambledCapacity) > 0) {
      CKQEncrypt::Unscramble(scrambled, saved.password, kPasswordCapacity);
    }
    saved.automatic = key.ReadDWORD(u"LogonAuto", 0) != 0;
    m_accounts[UserIdOf(name)] = std::move(saved);
  }
  return true;
}

const tagSavedAccount* CSavedAccounts::LastAccount() const {
  auto found = m_accounts.find(m_lastUserId);
  return found == m_accounts.end() ? nullptr : &found->second;
}

std::vector<std::uint32_t> CSavedAccounts::ListOrder() const {
  std::vector<std::uint32_t> ids;
  // Walking the map backwards turns its ascending ids into the descending list order.
  for (auto it = m_accounts.rbegin(); it != m_accounts.rend(); ++it) ids.push_back(it->first);
  return ids;
}

bool CSavedAccounts::Forget(std::uint32_t userId) {
  CKQRegKey userInfo;
  bool deleted = false;
  if (userInfo.OpenProductItem(kHallProduct, kUserInfo, true))
    deleted = userInfo.DeleteKey(KeyNameOf(userId));
  m_accounts.erase(userId);
  return deleted;
}

}  // namespace zenvo
