// Platform events: account-wide notices (signed in, signed out, user data changed, …) sent to
// every registered window as message kWmUser + 1000 with the event id as wParam.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Messages.h"
#include "shell/ProcessWide.h"

namespace zenvo {

inline constexpr std::uint32_t kWmPlatformEvent = platform::kWmUser + 1000;

inline constexpr std::uint16_t kEventLogonComplete = 1;  // argument: the logon summary record
inline constexpr std::uint16_t kEventLogout = 2;         // sign-out or account switch
inline constexpr std::uint16_t kEventUserInfoChanged = 3;
inline constexpr std::uint16_t kEventSignedInToday = 5;   // argument 1
inline constexpr std::uint16_t kEventRegisterResult = 6;  // 0, or the failure payload
inline constexpr std::uint16_t kEventHallNotice = 20;     // serverId << 16 | kindId of a finished install

class CPlatformEvent : public ProcessWide<CPlatformEvent> {
 public:
  // Adds a live window (once); anything else is ignored.
  bool RegisterEventWnd(platform::WindowHandle window);
  // Removes a live window; a handle that is no longer a window is ignored (it stays listed).
  bool UnRegisterEventWnd(platform::WindowHandle window);
  // Sends the event to every registered window that is still alive, in order of registration.
  void SendPlatformEvent(std::uint16_t eventId, platform::LParam argument);
  void PostPlatformEvent(std::uint16_t eventId, platform::LParam argument);

  const std::vector<platform::WindowHandle>& Windows() const { return m_windows; }

 private:
  std::vector<platform::WindowHandle> m_windows;
};

}  // namespace zenvo
