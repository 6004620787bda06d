/*
 * Keeps the machine serial of each account's latest sign-in, recorded by SignInRecorder from logon
 * requests the account store accepts. The stream login's machine digest is checked against the
 * digest of that serial.
 */
#include "devserver/StreamSignIns.h"

#include <cstring>

#include "platform/TextCodec.h"
#include "services/LogonRecords.h"
#include "shell/FixedText.h"
#include "shell/KQEncrypt.h"

namespace zenvo::devserver {

void SignInBook::Record(const std::string& account, const std::u16string& machineSerial) {
  // A later sign-in replaces the earlier serial.
  m_machines[account] = machineSerial;
}

std::optional<std::u16string> SignInBook::MachineOf(const std::string& account) const {
  auto it = m_machines.find(account);
  if (it == m_machines.end()) return std::nullopt;
  return it->second;
}

bool SignInBook::SignedInFrom(const std::string& account, std::u16string_view machineDigest) const {
  const auto serial = MachineOf(account);
  // With no recorded sign-in the answer is false; otherwise the stored serial is digested and
  // compared with the sent digest.
  return serial.has_value() && CKQEncrypt::PasswordDigest(*serial) == machineDigest;
}

bool SignInRecorder::OnCommand(PacketConnection&, PacketCommand command,
                               std::span<const std::uint8_t> payload) {
  Note(command, payload);
  return false;  // the logon handler answers it
}

bool SignInRecorder::Note(PacketCommand command, std::span<const std::uint8_t> payload) {
  if (command.mainCommand != kMainLogon || command.subCommand != kSubLogonAccounts) return false;
  // A payload of any other size is ignored before it is copied into the request struct.
  if (payload.size() != sizeof(tagLogonAccounts)) return false;
  tagLogonAccounts request;
  std::memcpy(&request, payload.data(), sizeof request);
  const std::string account = platform::Utf16ToUtf8(FixedText(request.szAccounts));
  const std::u16string machine(FixedText(request.szMachineID));
  const auto known = m_store->CheckLogon(account, FixedText(request.szPassword));
  // A wrong password, or a machine-bound account signing in from another machine, records nothing.
  if (!known || (known->machineBound && known->machineSerial != machine)) return false;
  m_book.Record(account, machine);
  return true;
}

}  // namespace zenvo::devserver
