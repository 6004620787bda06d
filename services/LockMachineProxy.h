// The machine-lock request: binds the account to this computer or releases it, with the
// safe-box password.
#pragma once

#include <cstdint>
#include <string_view>

#include "services/ServiceRecords.h"
#include "services/ServiceProxy.h"

namespace zenvo {

// The receiver of the machine-lock request (the binding window), in slot order.
class ILockMachineProxySink {
 public:
  virtual void OnLockLink(int errorCode) = 0;
  virtual void OnLockShut(std::uint8_t shutReason) = 0;
  virtual void OnLockFailure(const void* data, std::uint16_t size) = 0;  // reply 901
  virtual void OnLockSuccess(const void* data, std::uint16_t size) = 0;  // reply 900

 protected:
  ~ILockMachineProxySink() = default;
};

class CLockMachineProxy final : public CServiceProxy {
 public:
  void SetSink(ILockMachineProxySink* sink) { m_sink = sink; }
  // true binds, false releases.
  void SetBind(bool bind) { m_bind = bind; }
  bool IsBind() const { return m_bind; }
  // An empty password starts nothing and returns false.
  bool Start(std::u16string_view password);

  bool OnMissionLink(int errorCode) override;
  bool OnMissionShut(std::uint8_t shutReason) override;
  bool OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) override;

 private:
  ILockMachineProxySink* m_sink = nullptr;
  bool m_bind = true;
  char16_t m_passwordDigest[33] = {};
};

}  // namespace zenvo
