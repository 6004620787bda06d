// Who signed in at the stand-in login server, and from which machine: the stream service lets
// an account into a stream room only from the machine it signed in from (the login request
// names the machine by the digest of its serial).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "devserver/AccountStore.h"
#include "devserver/PacketServer.h"

namespace zenvo::devserver {

class SignInBook {
 public:
  // Notes the machine serial of an account's latest sign-in.
  void Record(const std::string& account, const std::u16string& machineSerial);
  std::optional<std::u16string> MachineOf(const std::string& account) const;
  // True when `machineDigest` is the digest of the serial `account` signed in from last.
  bool SignedInFrom(const std::string& account, std::u16string_view machineDigest) const;

 private:
  std::map<std::string, std::u16string> m_machines;  // account → machine serial
};

// A login-server handler that notes every logon the account store accepts (account and
// password digest) in a sign-in book and leaves the command to the logon handler after it.
class SignInRecorder : public CommandHandler {
 public:
  SignInRecorder(std::shared_ptr<AccountStore> store, SignInBook& book) : m_store(std::move(store)), m_book(book) {}
  // The accounts of `world`, kept in memory.
  SignInRecorder(const LoginWorld& world, SignInBook& book) : SignInRecorder(AccountStore::InMemory(world), book) {}

  bool OnCommand(PacketConnection& connection, PacketCommand command,
                 std::span<const std::uint8_t> payload) override;
  // Notes the sign-in of a logon request the store accepts; false for anything else.
  bool Note(PacketCommand command, std::span<const std::uint8_t> payload);

 private:
  std::shared_ptr<AccountStore> m_store;
  SignInBook& m_book;
};

}  // namespace zenvo::devserver
