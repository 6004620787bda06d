// The stand-in login server's account services (main command 3): amounts, the safe box
// (deposit, withdrawal, transfer), the exchange of gold into beans, the profile, both
// passwords, the security questions and the password recovery with them, the machine binding
// and its release, the face and the daily sign-in, all kept in the account store.
//
// The client sends each of these requests on a connection of its own, without a logon on it,
// so a request names its user by user id. A request that carries a password digest (logon or
// safe-box password, as the request defines) is answered only when the digest matches; the
// amounts query (404) and the daily sign-in (304) carry the user id alone and are answered for
// that user: they only read the amounts or give the day's reward once a day.
//
// Replies: 403 the amounts; 405 success of a safe-box change or an exchange (the amounts, then
// a text at byte 36); 406 a refused safe-box change; 408 the transfer target (game id, then the
// nickname at byte 4); 102 the exchange result (code, then the text at byte 4); 301 the profile;
// 200 the new face; 900 success and 901 refusal, each a 32-bit code and a zero-terminated text.
// A request of the wrong size is refused with 901 (code kMalformedRequest) and logged.
//
// The exchange gives AccountStore::kBeansPerGold beans for each gold coin. The exchange window
// sends its request without a machine serial and hears 405 then 102 on success, 102 alone on a
// refusal; the safe box sends it with its machine serial and hears 405 or 406 like its other
// requests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "devserver/AccountStore.h"
#include "devserver/PacketServer.h"

namespace zenvo::devserver {

inline constexpr std::int32_t kMalformedRequest = 100;
// Transfer kinds of 402/407: the target is a game id (0) or a nickname (1).
inline constexpr std::uint8_t kTransferByGameId = 0;
inline constexpr std::uint8_t kTransferByNickname = 1;

class AccountServiceHandler : public CommandHandler {
 public:
  explicit AccountServiceHandler(std::shared_ptr<AccountStore> store);

  bool OnCommand(PacketConnection& connection, PacketCommand command,
                 std::span<const std::uint8_t> payload) override;

  // One line per request and its outcome (no passwords, digests or answers).
  std::function<void(const std::string&)> log;

 private:
  void OnAmounts(PacketConnection& connection, std::span<const std::uint8_t> payload);
  void OnDeposit(PacketConnection& connection, std::span<const std::uint8_t> payload);
  void OnWithdraw(PacketConnection& connection, std::span<const std::uint8_t> payload);
  void OnLookUp(PacketConnection& connection, std::span<const std::uint8_t> payload);
  void OnTransfer(PacketConnection& connection, std::span<const std::uint8_t> payload);
  void OnExchange(PacketConnection& connection, std::span<const std::uint8_t> payload);
  void OnReadProfile(PacketConnection& connection, std::span<const std::uint8_t> payload);
  void OnChangeProfile(PacketConnection& connection, std::span<const std::uint8_t> payload);
  void OnChangePassword(PacketConnection& connection, std::span<const std::uint8_t> payload, bool safeBox);
  void OnSecurityQuestions(PacketConnection& connection, std::span<const std::uint8_t> payload);
  void OnRecoverPassword(PacketConnection& connection, std::span<const std::uint8_t> payload);
  void OnReleaseLock(PacketConnection& connection, std::span<const std::uint8_t> payload);
  void OnBindMachine(PacketConnection& connection, std::span<const std::uint8_t> payload);
  void OnChangeFace(PacketConnection& connection, std::span<const std::uint8_t> payload);
  void OnSignIn(PacketConnection& connection, std::span<const std::uint8_t> payload);

  // A safe-box change of `userId`: refused when the account is bound to another machine than
  // the request's, else `change` runs; answered with 405 and `success` or 406 and the refusal.
  void InsureChange(PacketConnection& connection, const char* what, std::uint32_t userId, std::int64_t amount,
                    std::u16string_view machineSerial, const std::function<StoreResult()>& change,
                    const char16_t* notEnough, const char16_t* success);
  // The 405 reply with the user's amounts and a text.
  void SendSuccess(PacketConnection& connection, std::uint32_t userId, std::u16string_view text);
  void Log(const std::string& line) const;

  std::shared_ptr<AccountStore> m_store;
};

// Reply payloads shared with the logon side: a 32-bit code then a zero-terminated UTF-16 text.
std::vector<std::uint8_t> CodeAndText(std::int32_t code, std::u16string_view text);

}  // namespace zenvo::devserver
