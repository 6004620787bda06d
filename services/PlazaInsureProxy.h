// The safe-box request: the amounts query, deposit, withdrawal, a transfer to another player
// (looked up first and confirmed by the receiver) and the exchange-style request, one at a
// time, each on the request's own connection to the login server.
#pragma once

#include <cstdint>
#include <string_view>

#include "services/ServiceRecords.h"
#include "services/ServiceProxy.h"

namespace zenvo {

// The request kinds the receiver hears with the link and shut operations.
enum class BankRequest : std::uint8_t { Query = 0, Deposit = 1, Withdraw = 2, Exchange = 3, Transfer = 4 };

// The receiver of the safe-box request (the safe-box window), in slot order.
class IBankProxySink {
 public:
  virtual void OnBankLink(int errorCode, BankRequest kind) = 0;
  virtual void OnBankShut(std::uint8_t shutReason, BankRequest kind) = 0;
  // Reply 403 (at least 46 bytes), already stored in the global user info.
  virtual void OnBankInfo(const void* data, std::uint16_t size) = 0;
  // Reply 405 (at least 36 bytes), already stored.
  virtual void OnBankSuccess(const void* data, std::uint16_t size) = 0;
  // Reply 406 or 901 (at least 4 bytes): the code, then the server's text.
  virtual void OnBankFailure(const void* data, std::uint16_t size) = 0;
  // Reply 408 (at least 68 bytes): the target's id and nickname. `amount` is 0 for a look-up;
  // for a transfer it is the amount, and true sends the transfer itself.
  virtual bool OnTransferTarget(const void* data, std::uint16_t size, std::uint32_t amountLow,
                                std::uint32_t amountHigh) = 0;

 protected:
  ~IBankProxySink() = default;
};

class CPlazaInsureProxy final : public CServiceProxy {
 public:
  void SetSink(IBankProxySink* sink) { m_sink = sink; }

  // Each returns false when no connection can be started.
  bool Query();
  bool Deposit(std::int64_t amount);
  // The password is digested at once; only its digest is kept and sent.
  bool Withdraw(std::int64_t amount, std::u16string_view password);
  // Looks the target up (407), asks the receiver, then sends the transfer (402).
  bool Transfer(std::uint8_t transferKind, std::u16string_view target, std::int64_t amount,
                std::u16string_view password);
  bool LookUpTarget(std::u16string_view target);
  // The 409 request; the text is sent unchanged.
  bool ExchangeRequest(std::int64_t amount, std::u16string_view text);

  BankRequest PendingRequest() const { return m_kind; }
  bool HasInfo() const { return m_infoArrived; }

  bool OnMissionLink(int errorCode) override;
  bool OnMissionShut(std::uint8_t shutReason) override;
  bool OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) override;

 private:
  bool Begin(BankRequest kind);
  bool SendPending();
  bool OnTransferTarget(const void* data, std::uint16_t dataSize);

  IBankProxySink* m_sink = nullptr;
  BankRequest m_kind = BankRequest::Query;
  bool m_lookUpOnly = false;  // a 407 of its own, not the first step of a transfer
  bool m_infoArrived = false;
  bool m_awaitingTarget = false;  // the 407 went out and its answer has not come yet
  std::int64_t m_amount = 0;
  std::uint8_t m_transferKind = 0;
  char16_t m_passwordDigest[33] = {};
  char16_t m_target[32] = {};
  char16_t m_text[33] = {};
};

}  // namespace zenvo
