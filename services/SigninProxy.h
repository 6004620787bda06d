// The daily sign-in request: asks how many days in a row the player has signed in (506) and,
// when asked to, signs in for today first (304).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/ServiceRecords.h"
#include "services/ServiceProxy.h"

namespace zenvo {

// The receiver of the sign-in request (the sign-in window), in slot order.
class ISigninProxySink {
 public:
  // Reply 505: the count of consecutive signed days and the date of the last sign-in
  // ("%d-%02d-%02d").
  virtual void OnSigninState(std::uint32_t signedDays, std::u16string_view lastDate) = 0;
  // Reply 900: signed in for today; the server's text.
  virtual void OnSigninDone(std::u16string_view message) = 0;
  // Reply 901: refused; the server's text.
  virtual void OnSigninRefused(std::u16string_view message) = 0;
  // The connection was lost (not by us) and no other server could be reached.
  virtual void OnSigninShut(std::uint8_t shutReason) = 0;

 protected:
  ~ISigninProxySink() = default;
};

class CSigninProxy final : public CServiceProxy {
 public:
  void SetSink(ISigninProxySink* sink) { m_sink = sink; }
  bool QueryState();
  bool SignInToday();

  bool IsSignInPending() const { return m_signInPending; }

  bool OnMissionLink(int errorCode) override;
  bool OnMissionShut(std::uint8_t shutReason) override;
  bool OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) override;

 private:
  ISigninProxySink* m_sink = nullptr;
  bool m_signInPending = false;
  bool m_awaitingSignIn = false;   // today's sign-in went out and its answer has not come yet
  std::uint32_t m_signedDays = 0;  // of the last 505 reply
  std::u16string m_lastDate;       // of the last 505 reply
};

}  // namespace zenvo
