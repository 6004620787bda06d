/*
 * Queries the gold amounts or exchanges an amount over a service connection; the flag set by Query
 * or Exchange chooses which request the link callback sends. Replies are dispatched by
 * sub-command. The amounts info and the insure success are stored and passed to the sink, while
 * the exchange result is only checked for size and passed on.
 */
#include "services/ExchangeProxy.h"

#include "shell/GlobalUserInfo.h"

namespace zenvo {

bool CExchangeProxy::Query() {
  m_exchange = false;
  return Start();
}

bool CExchangeProxy::Exchange(std::uint32_t amountLow, std::uint32_t amountHigh) {
  m_exchange = true;
  // Example: amountHigh 1 and amountLow 5 give 4294967301; the shift is done unsigned, before the
  // cast.
  m_amount = static_cast<std::int64_t>(static_cast<std::uint64_t>(amountHigh) << 32 | amountLow);
  return Start();
}

bool CExchangeProxy::OnMissionLink(int errorCode) {
  // On a link error the sink is told only when no further server is tried; on success it is told
  // after the request is sent.
  if (errorCode != 0 && TryNextServer()) return true;
  if (errorCode == 0) {
    const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
    const std::uint32_t userId = user != nullptr ? user->userId : 0;
    if (m_exchange) {
      // The exchange window leaves the text and the machine serial empty.
      tagExchangeRequest request{};
      request.dwUserID = userId;
      request.lAmount = m_amount;
      Send(kSubExchange, &request, sizeof request);
    } else {
      // The query body is just the four-byte user id.
      Send(kSubAmountsQuery, &userId, sizeof userId);
    }
  }
  if (m_sink != nullptr) m_sink->OnExchangeLink(errorCode);
  return true;
}

bool CExchangeProxy::OnMissionShut(std::uint8_t shutReason) {
  if (shutReason != ShutByRequest && TryNextServer()) return true;
  if (m_sink != nullptr) m_sink->OnExchangeShut(shutReason);
  return true;
}

bool CExchangeProxy::OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) {
  if (command.mainCommand != kMainUserService) return true;
  switch (command.subCommand) {
    case kSubAmountsInfo:
      Conclude();
      // Conclude runs before the store's checks, so it happens even when the reply is then
      // refused.
      if (!StoreAmountsInfo(data, dataSize)) return false;
      if (m_sink != nullptr) m_sink->OnExchangeInfo(data, dataSize);
      return true;
    case kSubInsureSuccess:
      Conclude();
      if (!StoreInsureSuccess(data, dataSize)) return false;
      {
        // The window may close and take this request with it while it hears of the success.
        const std::function<void()> refresh = m_refreshPanel;
        if (m_sink != nullptr) m_sink->OnExchangeSuccess(data, dataSize);
        // The local copy is called rather than the member, since the sink call may have destroyed
        // this object.
        if (refresh) refresh();
      }
      return true;
    case kSubExchangeResult:
      if (data == nullptr || dataSize < kCodeAndTextMinSize) return false;
      if (m_sink != nullptr) m_sink->OnExchangeResult(data, dataSize);
      return true;
    default:
      return true;
  }
}

}  // namespace zenvo
