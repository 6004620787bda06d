/*
 * Drives the sign-in request over its own mission. QueryState or SignInToday starts a round, and
 * the link callback then sends a sign-in for today (304) when one was asked for and always a state
 * query (506). The replies update the kept day count and date and are passed to the sink.
 * m_signInPending marks a sign-in waiting for the link and m_awaitingSignIn marks one that went
 * out, so a 505 closes the connection only once no sign-in answer is due.
 */
#include "services/SigninProxy.h"

#include <cstring>
#include <span>

#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"

namespace zenvo {

bool CSigninProxy::QueryState() {
  return Start();
}

bool CSigninProxy::SignInToday() {
  // Set before Start so the link callback sees it, and cleared again when no connection can be
  // started.
  m_signInPending = true;
  if (Start()) return true;
  m_signInPending = false;
  return false;
}

bool CSigninProxy::OnMissionLink(int errorCode) {
  if (errorCode != 0) {
    TryNextServer();  // otherwise the shut that follows reports it
    return true;
  }
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  tagSigninRequest request{};
  request.dwUserID = user != nullptr ? user->userId : 0;
  request.dwSignedDays = m_signedDays;
  // The request echoes the day count and date of the last 505 reply, which are zero and empty
  // before the first one.
  SetPackedText<sizeof request.szDate>(request.szDate, m_lastDate);
  if (m_signInPending) {
    m_signInPending = false;
    m_awaitingSignIn = true;
    Send(kSubSignInToday, &request, sizeof request);
  }
  Send(kSubSignInQuery, &request, sizeof request);
  return true;
}

bool CSigninProxy::OnMissionShut(std::uint8_t shutReason) {
  if (shutReason == ShutByRequest) return true;
  if (TryNextServer()) return true;
  // Cleared so that a 505 in a later round is free to close its connection.
  m_awaitingSignIn = false;
  if (m_sink != nullptr) m_sink->OnSigninShut(shutReason);
  return true;
}

bool CSigninProxy::OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) {
  if (command.mainCommand != kMainUserService) return true;
  const std::span<const std::uint8_t> payload(static_cast<const std::uint8_t*>(data), data ? dataSize : 0);
  switch (command.subCommand) {
    case kSubSignInState: {
      std::optional<std::u16string> date = ParseSignInState(payload);
      if (!date) return false;
      std::uint32_t days = 0;
      std::memcpy(&days, payload.data() + 4, sizeof days);
      m_signedDays = days;
      m_lastDate = std::move(*date);
      // The answer to today's sign-in may still be on its way.
      if (!m_awaitingSignIn) Conclude();
      if (m_sink != nullptr) m_sink->OnSigninState(m_signedDays, m_lastDate);
      return true;
    }
    case kSubServiceSuccess:
    case kSubServiceFailure: {
      // A 900 or 901 shorter than its code is refused; any other ends the wait for today's sign-in
      // and lets the connection close.
      if (payload.size() < kCodeAndTextMinSize) return false;
      m_awaitingSignIn = false;
      Conclude();
      const std::u16string message = ReadTextAt(data, dataSize, kCodeTextOffset);
      if (m_sink == nullptr) return true;
      if (command.subCommand == kSubServiceSuccess) {
        m_sink->OnSigninDone(message);
      } else {
        m_sink->OnSigninRefused(message);
      }
      return true;
    }
    default:
      return true;
  }
}

}  // namespace zenvo
