// The exchange request: the amounts query and the exchange of gold coins, on the request's own
// connection to the login server.
#pragma once

#include <cstdint>
#include <functional>

#include "services/ServiceRecords.h"
#include "services/ServiceProxy.h"

namespace zenvo {

// The receiver of the exchange request (the exchange window), in slot order.
class IExchangeProxySink {
 public:
  virtual void OnExchangeLink(int errorCode) = 0;
  virtual void OnExchangeShut(std::uint8_t shutReason) = 0;
  virtual void OnExchangeInfo(const void* data, std::uint16_t size) = 0;     // reply 403
  virtual void OnExchangeSuccess(const void* data, std::uint16_t size) = 0;  // reply 405
  // Reply 102: the code, then the result text at kExchangeResultTextOffset.
  virtual void OnExchangeResult(const void* data, std::uint16_t size) = 0;

 protected:
  ~IExchangeProxySink() = default;
};

class CExchangeProxy final : public CServiceProxy {
 public:
  void SetSink(IExchangeProxySink* sink) { m_sink = sink; }
  // What redraws the hall frame's user panel after a successful exchange (none: nothing).
  void SetRefreshPanel(std::function<void()> refresh) { m_refreshPanel = std::move(refresh); }

  bool Query();
  bool Exchange(std::uint32_t amountLow, std::uint32_t amountHigh);

  bool OnMissionLink(int errorCode) override;
  bool OnMissionShut(std::uint8_t shutReason) override;
  bool OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) override;

 private:
  IExchangeProxySink* m_sink = nullptr;
  std::function<void()> m_refreshPanel;
  bool m_exchange = false;  // the pending request: the exchange, else the query
  std::int64_t m_amount = 0;
};

}  // namespace zenvo
