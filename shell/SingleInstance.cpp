/*
 * Performs the start-up checks of the launcher and the hall: each Claim creates named mutexes.
 * When one already exists, it finds the running program's window, brings it forward or asks it to
 * show itself, and returns false.
 */
#include "shell/SingleInstance.h"

#include "platform/Desktop.h"
#include "platform/MessageWindow.h"

namespace zenvo {

std::string LauncherMutexName() {
  return std::string(kHallInstanceName) + "-login";
}

bool CLauncherInstance::Claim() {
  // A mutex that cannot be opened counts as held by someone else.
  if (!m_login.Create(LauncherMutexName()) || m_login.AlreadyExisted()) {
    if (const platform::WindowHandle launcher = platform::FindWindow(kLauncherWindowClass)) {
      platform::ShowWindow(launcher, platform::kSwShowNormal);
      platform::BringWindowToFront(launcher);
    }
    return false;
  }
  // Reached only when this is the sole launcher; a running hall is asked to show itself rather
  // than be joined.
  if (!m_hall.Create(kHallInstanceName) || m_hall.AlreadyExisted()) {
    if (const platform::WindowHandle hall = platform::FindWindow(kHallInstanceName)) {
      platform::SendMessage(hall, kWmShowHallRequest, 0, 0);
    }
    return false;
  }
  return true;
}

bool CHallInstance::Claim() {
  const bool owned = m_mutex.Create(kHallInstanceName) && m_mutex.TryLock();
  // A hall window that is found decides the result: Claim then returns false even when the mutex
  // was just locked.
  if (const platform::WindowHandle hall = platform::FindWindow(kHallInstanceName)) {
    platform::BringWindowToFront(hall);
    return false;
  }
  return owned;
}

void CHallInstance::Release() {
  // Unlocks before closing the handle.
  m_mutex.Unlock();
  m_mutex.Close();
}

}  // namespace zenvo
