#include "services/RegisterProxy.h"

#include <cstring>

#include "services/AccountRules.h"
#include "services/LogonRecords.h"
#include "shell/FixedText.h"
#include "shell/PlatformConfig.h"

namespace zenvo {

CRegisterProxy::CRegisterProxy() {
  m_manager.InsertMission(*this);
}

CRegisterProxy::~CRegisterProxy() {
  // Leave the manager before it goes: its close is then reported to nobody.
  m_manager.DeleteMission(*this);
}

bool CRegisterProxy::CheckAccount(std::u16string_view account, std::u16string& message, std::size_t capacity) {
  m_kind = CheckKind::Account;
  SetFixedText(m_account, account);
  if (!CheckAccountRule(account, message, capacity)) return false;
  m_accountPending = true;
  m_accountSent = false;
  return Ask();
}

bool CRegisterProxy::CheckNickname(std::u16string_view nickname, std::u16string& message, std::size_t capacity) {
  m_kind = CheckKind::Nickname;
  SetFixedText(m_nickname, nickname);
  if (!CheckNicknameRule(nickname, message, capacity)) return false;
  m_nicknamePending = true;
  m_nicknameSent = false;
  return Ask();
}

bool CRegisterProxy::Ask() {
  m_retries = 0;
  // On a connection that is up the check goes out at once (the manager reports the link again).
  if (m_manager.ActivateMission(*this, false)) return true;
  m_accountPending = m_nicknamePending = false;
  if (m_sink != nullptr) m_sink->OnRegisterBusy(kRegisterBusyText);
  return true;
}

bool CRegisterProxy::OnMissionLink(int errorCode) {
  if (errorCode != 0) return true;  // the close that follows tries the next server
  // A check that waits for its answer is sent once per connection.
  if (m_accountPending && !m_accountSent) {
    m_accountSent = true;
    m_manager.SendData(kMainLogon, kSubCheckAccount, m_account, sizeof m_account);
  }
  if (m_nicknamePending && !m_nicknameSent) {
    m_nicknameSent = true;
    m_manager.SendData(kMainLogon, kSubCheckNickname, m_nickname, sizeof m_nickname);
  }
  return true;
}

bool CRegisterProxy::TryNextServer() {
  const CPlatformConfig* config = CPlatformConfig::Instance();
  const std::size_t servers = config != nullptr ? config->GetServerList().size() : 0;
  // Each other login server once, and the configured one again when it is the only one.
  const std::size_t limit = servers > 1 ? servers - 1 : 1;
  while (m_retries < limit) {
    ++m_retries;
    if (m_manager.ActivateMission(*this, true)) return true;
  }
  return false;
}

bool CRegisterProxy::OnMissionShut(std::uint8_t shutReason) {
  m_accountSent = m_nicknameSent = false;
  if (shutReason == 1) return true;  // closed on purpose
  // Only a check still waiting for its answer is worth another server (asking again is
  // harmless); an idle connection that the server dropped is made again by the next check.
  if (!m_accountPending && !m_nicknamePending) return true;
  if (TryNextServer()) return true;
  m_accountPending = m_nicknamePending = false;
  if (m_sink != nullptr) m_sink->OnRegisterBusy(kRegisterBusyText);
  return true;
}

bool CRegisterProxy::OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) {
  if (command.mainCommand != kMainLogon) return true;
  if (command.subCommand != kSubAccountChecked && command.subCommand != kSubNicknameChecked) return true;
  if (data == nullptr || dataSize < sizeof(std::int32_t)) return false;
  std::int32_t result = 0;
  std::memcpy(&result, data, sizeof result);
  if (command.subCommand == kSubAccountChecked) {
    // Only an account that was asked about is answered.
    if (FixedText(m_account).empty()) return true;
    m_accountPending = false;
    if (m_sink == nullptr) return true;
    m_sink->OnAccountChecked(result == 0 ? kAccountFreeText : kAccountTakenText);
  } else {
    if (FixedText(m_nickname).empty()) return true;
    m_nicknamePending = false;
    if (m_sink == nullptr) return true;
    m_sink->OnNicknameChecked(result == 0 ? kNicknameFreeText : kNicknameTakenText);
  }
  return true;
}

}  // namespace zenvo
