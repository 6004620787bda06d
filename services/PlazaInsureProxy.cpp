/*
 * Carries out the safe-box requests over the connection that CServiceProxy manages. Each public
 * call stores its arguments in members, and Begin records the request kind and starts the
 * connection. Once the link is up, OnMissionLink sends the pending request. OnMissionRead stores
 * the replied amounts in the global user info, concludes the mission and tells the sink. A
 * transfer takes two steps: the target look-up goes out first, and OnTransferTarget sends the
 * transfer only after the sink confirms the receiver.
 */
#include "services/PlazaInsureProxy.h"

#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"
#include "shell/KQEncrypt.h"

namespace zenvo {

namespace {

// Returns 0 when there is no global user info, so requests then carry user id 0.
std::uint32_t SignedInUserId() {
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  return user != nullptr ? user->userId : 0;
}

}  // namespace

bool CPlazaInsureProxy::Query() {
  return Begin(BankRequest::Query);
}

bool CPlazaInsureProxy::Deposit(std::int64_t amount) {
  m_amount = amount;
  return Begin(BankRequest::Deposit);
}

bool CPlazaInsureProxy::Withdraw(std::int64_t amount, std::u16string_view password) {
  m_amount = amount;
  SetFixedText(m_passwordDigest, CKQEncrypt::PasswordDigest(password));
  return Begin(BankRequest::Withdraw);
}

bool CPlazaInsureProxy::Transfer(std::uint8_t transferKind, std::u16string_view target, std::int64_t amount,
                                 std::u16string_view password) {
  m_transferKind = transferKind;
  m_amount = amount;
  SetFixedText(m_target, target);
  SetFixedText(m_passwordDigest, CKQEncrypt::PasswordDigest(password));
  // OnTransferTarget reads this flag to decide whether the target answer ends the request or leads
  // to the transfer.
  m_lookUpOnly = false;
  return Begin(BankRequest::Transfer);
}

bool CPlazaInsureProxy::LookUpTarget(std::u16string_view target) {
  SetFixedText(m_target, target);
  m_amount = 0;
  m_lookUpOnly = true;
  return Begin(BankRequest::Transfer);
}

bool CPlazaInsureProxy::ExchangeRequest(std::int64_t amount, std::u16string_view text) {
  m_amount = amount;
  SetFixedText(m_text, text);
  return Begin(BankRequest::Exchange);
}

bool CPlazaInsureProxy::Begin(BankRequest kind) {
  m_kind = kind;
  // Resetting this flag means a late target answer from an earlier request is ignored until this
  // request sends its own look-up.
  m_awaitingTarget = false;
  return Start();
}

bool CPlazaInsureProxy::SendPending() {
  // The user id and the machine serial are read at send time, not when the request was made.
  const std::uint32_t userId = SignedInUserId();
  const std::u16string serial = CKQEncrypt::MachineSerial();
  switch (m_kind) {
    case BankRequest::Query:
      // The query carries only the 4-byte user id.
      return Send(kSubAmountsQuery, &userId, sizeof userId);
    case BankRequest::Deposit: {
      tagInsureDeposit request{};
      request.dwUserID = userId;
      request.lAmount = m_amount;
      SetPackedText<sizeof request.szMachineID>(request.szMachineID, serial);
      return Send(kSubInsureDeposit, &request, sizeof request);
    }
    case BankRequest::Withdraw: {
      tagInsureWithdraw request{};
      request.dwUserID = userId;
      request.lAmount = m_amount;
      SetPackedText<sizeof request.szPassword>(request.szPassword, FixedText(m_passwordDigest));
      SetPackedText<sizeof request.szMachineID>(request.szMachineID, serial);
      return Send(kSubInsureWithdraw, &request, sizeof request);
    }
    case BankRequest::Exchange: {
      tagExchangeRequest request{};
      request.dwUserID = userId;
      request.lAmount = m_amount;
      request.dwReserved = 0;
      SetPackedText<sizeof request.szText>(request.szText, FixedText(m_text));
      SetPackedText<sizeof request.szMachineID>(request.szMachineID, serial);
      return Send(kSubExchange, &request, sizeof request);
    }
    case BankRequest::Transfer: {
      // The target first; the transfer itself follows once the receiver confirmed it.
      tagTransferLookUp request{};
      request.cbTransferKind = m_transferKind;
      SetPackedText<sizeof request.szTarget>(request.szTarget, FixedText(m_target));
      // This is set before sending because OnTransferTarget ignores any 408 reply that arrives
      // without it.
      m_awaitingTarget = true;
      return Send(kSubTransferLookUp, &request, sizeof request);
    }
  }
  return false;
}

bool CPlazaInsureProxy::OnMissionLink(int errorCode) {
  // A failed link first tries another login server, and the sink hears the error only when none is
  // left. After a good link, the sink is told whatever SendPending returned.
  if (errorCode != 0 && TryNextServer()) return true;
  if (errorCode == 0) SendPending();
  if (m_sink != nullptr) m_sink->OnBankLink(errorCode, m_kind);
  return true;
}

bool CPlazaInsureProxy::OnMissionShut(std::uint8_t shutReason) {
  // A close that was asked for is not retried. TryNextServer also refuses once the request has
  // been sent.
  if (shutReason != ShutByRequest && TryNextServer()) return true;
  m_awaitingTarget = false;
  if (m_sink != nullptr) m_sink->OnBankShut(shutReason, m_kind);
  return true;
}

bool CPlazaInsureProxy::OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) {
  if (command.mainCommand != kMainUserService) return true;
  switch (command.subCommand) {
    case kSubAmountsInfo:
      // The mission is concluded before the size check, so a short reply still ends the request
      // while the false return reports the bad reply.
      Conclude();
      if (!StoreAmountsInfo(data, dataSize)) return false;
      m_infoArrived = true;
      if (m_sink != nullptr) m_sink->OnBankInfo(data, dataSize);
      return true;
    case kSubInsureSuccess:
      Conclude();
      if (!StoreInsureSuccess(data, dataSize)) return false;
      if (m_sink != nullptr) m_sink->OnBankSuccess(data, dataSize);
      return true;
    case kSubInsureFailure:
    case kSubServiceFailure:
      if (data == nullptr || dataSize < kCodeAndTextMinSize) return false;
      // Clearing the flag on failure means a target answer that arrives later cannot trigger a
      // transfer.
      m_awaitingTarget = false;
      Conclude();
      if (m_sink != nullptr) m_sink->OnBankFailure(data, dataSize);
      return true;
    case kSubTransferTarget:
      return OnTransferTarget(data, dataSize);
    default:
      return true;
  }
}

bool CPlazaInsureProxy::OnTransferTarget(const void* data, std::uint16_t dataSize) {
  if (data == nullptr || dataSize < kTransferTargetMinSize) return false;
  // Only the answer to our own look-up counts, and only once: a repeated answer never sends a
  // second transfer.
  if (m_kind != BankRequest::Transfer || !m_awaitingTarget) return true;
  m_awaitingTarget = false;
  if (m_lookUpOnly) {
    Conclude();
    if (m_sink != nullptr) m_sink->OnTransferTarget(data, dataSize, 0, 0);
    return true;
  }
  // The signed amount is split into two 32-bit halves for the sink. For example, 5,000,000,000
  // (0x12A05F200) gives low 0x2A05F200 and high 1.
  const auto bits = static_cast<std::uint64_t>(m_amount);
  const bool confirmed =
      m_sink != nullptr && m_sink->OnTransferTarget(data, dataSize, static_cast<std::uint32_t>(bits),
                                                    static_cast<std::uint32_t>(bits >> 32));
  // A declined transfer sends nothing further; the request stays until the window closes.
  if (!confirmed) return true;
  // The confirmed transfer reuses the stored password digest and target. Send's result is not
  // checked, and the read is still reported as handled.
  tagInsureTransfer request{};
  request.dwUserID = SignedInUserId();
  request.cbTransferKind = m_transferKind;
  request.lAmount = m_amount;
  SetPackedText<sizeof request.szPassword>(request.szPassword, FixedText(m_passwordDigest));
  SetPackedText<sizeof request.szTarget>(request.szTarget, FixedText(m_target));
  SetPackedText<sizeof request.szMachineID>(request.szMachineID, CKQEncrypt::MachineSerial());
  Send(kSubInsureTransfer, &request, sizeof request);
  return true;
}

}  // namespace zenvo
