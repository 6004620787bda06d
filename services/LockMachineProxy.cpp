/*
 * Binds or unbinds the account to this machine over a service connection. Start keeps the digest
 * of the password, and the link callback sends it with the user id, the bind flag and the machine
 * serial. A success or failure reply concludes the request and goes to the sink.
 */
#include "services/LockMachineProxy.h"

#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"
#include "shell/KQEncrypt.h"

namespace zenvo {

bool CLockMachineProxy::Start(std::u16string_view password) {
  // Cuts at the first NUL: `abc` followed by a NUL and `xyz` keeps `abc`. Without a NUL, find
  // gives npos and the whole text stays.
  password = password.substr(0, std::min(password.find(u'\0'), password.size()));
  // An empty password starts no connection.
  if (password.empty()) return false;
  SetFixedText(m_passwordDigest, CKQEncrypt::PasswordDigest(password));
  return CServiceProxy::Start();
}

bool CLockMachineProxy::OnMissionLink(int errorCode) {
  if (errorCode != 0 && TryNextServer()) return true;
  if (errorCode == 0) {
    const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
    tagBindMachine request{};
    request.cbBind = m_bind ? 1 : 0;
    request.dwUserID = user != nullptr ? user->userId : 0;
    SetPackedText<sizeof request.szPassword>(request.szPassword, FixedText(m_passwordDigest));
    SetPackedText<sizeof request.szMachineID>(request.szMachineID, CKQEncrypt::MachineSerial());
    Send(kSubBindMachine, &request, sizeof request);
  }
  if (m_sink != nullptr) m_sink->OnLockLink(errorCode);
  return true;
}

bool CLockMachineProxy::OnMissionShut(std::uint8_t shutReason) {
  if (shutReason != ShutByRequest && TryNextServer()) return true;
  if (m_sink != nullptr) m_sink->OnLockShut(shutReason);
  return true;
}

bool CLockMachineProxy::OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) {
  if (command.mainCommand != kMainUserService) return true;
  if (command.subCommand != kSubServiceSuccess && command.subCommand != kSubServiceFailure) return true;
  // Both replies carry a code and a text, and shorter ones are refused.
  if (data == nullptr || dataSize < kCodeAndTextMinSize) return false;
  Conclude();
  if (command.subCommand == kSubServiceSuccess) {
    // Only success updates the global record, to 1 for a bind and 0 for an unbind; failure leaves
    // it as it was.
    if (CGlobalUserInfo* user = CGlobalUserInfo::Instance()) user->machineBound = m_bind ? 1 : 0;
    if (m_sink != nullptr) m_sink->OnLockSuccess(data, dataSize);
  } else if (m_sink != nullptr) {
    m_sink->OnLockFailure(data, dataSize);
  }
  return true;
}

}  // namespace zenvo
