/*
 * Keeps an ordered list of windows that receive platform events and delivers an event to each one
 * still alive, either at once with SendMessage or queued with PostMessage.
 */
#include "shell/PlatformEvent.h"

#include <algorithm>

#include "platform/MessageWindow.h"

namespace zenvo {

bool CPlatformEvent::RegisterEventWnd(platform::WindowHandle window) {
  if (!platform::IsWindow(window)) return false;
  // A window already listed is not added again, so one window never receives the same event twice.
  if (std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end()) m_windows.push_back(window);
  return true;
}

bool CPlatformEvent::UnRegisterEventWnd(platform::WindowHandle window) {
  if (!platform::IsWindow(window)) return false;
  auto it = std::find(m_windows.begin(), m_windows.end(), window);
  // An unknown live window gives false and leaves the list unchanged.
  if (it == m_windows.end()) return false;
  m_windows.erase(it);
  return true;
}

void CPlatformEvent::SendPlatformEvent(std::uint16_t eventId, platform::LParam argument) {
  // A receiver may register or unregister windows while it handles the event.
  const auto windows = m_windows;
  for (auto window : windows) {
    if (platform::IsWindow(window)) platform::SendMessage(window, kWmPlatformEvent, eventId, argument);
  }
}

void CPlatformEvent::PostPlatformEvent(std::uint16_t eventId, platform::LParam argument) {
  // Loops over a copy, as SendPlatformEvent does, so the loop does not depend on later changes to
  // the list.
  const auto windows = m_windows;
  for (auto window : windows) {
    if (platform::IsWindow(window)) platform::PostMessage(window, kWmPlatformEvent, eventId, argument);
  }
}

}  // namespace zenvo
