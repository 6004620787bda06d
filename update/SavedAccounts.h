// The accounts the hall remembered, as the launcher offers them: read from the hall's
// "UserInfo" key (product "Halvix" whatever the launcher's own name), one per user id, with the
// password unscrambled. Forgetting one deletes its key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zenvo {

struct tagSavedAccount {
  std::u16string account;   // at most 31 characters
  std::u16string password;  // plain text, at most 33 characters
  bool automatic = false;   // "LogonAuto"
};

class CSavedAccounts {
 public:
  // Fields of the launcher's account list.
  static constexpr int kListEntryHeight = 30;
  static constexpr int kListExtraHeight = 5;
  static constexpr int kListGap = 2;  // between the account edit and the list

  // Reads "Software\ZenvoGame\Halvix\UserInfo" without creating it; false when it is missing.
  bool Load();

  const std::map<std::uint32_t, tagSavedAccount>& Accounts() const { return m_accounts; }
  std::uint32_t LastUserId() const { return m_lastUserId; }
  // The account of "LastUserID", or null.
  const tagSavedAccount* LastAccount() const;
  // User ids in the order of the list: descending.
  std::vector<std::uint32_t> ListOrder() const;
  // The list's height for the accounts held: 30 per account and 5.
  int ListHeight() const { return kListEntryHeight * static_cast<int>(m_accounts.size()) + kListExtraHeight; }

  // Deletes the user's key (with its sub-keys) and drops the account. "LastUserID" stays.
  bool Forget(std::uint32_t userId);

 private:
  std::map<std::uint32_t, tagSavedAccount> m_accounts;
  std::uint32_t m_lastUserId = 0;
};

}  // namespace zenvo
