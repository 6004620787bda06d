// The single-instance rules of the launcher and the hall. The launcher holds the mutex
// "ZenvoHalvix-login" (one launcher at a time) and probes "ZenvoHalvix" (a running hall); the
// hall owns "ZenvoHalvix". A program that is not the first brings the running one forward and
// ends. The mutexes stay held as long as the object lives.
#pragma once

#include <cstdint>
#include <string>

#include "platform/NamedMutex.h"

namespace zenvo {

// The hall's mutex and the window class of its main window.
inline constexpr char kHallInstanceName[] = "ZenvoHalvix";
// The window class of the launcher window.
inline constexpr char kLauncherWindowClass[] = "PlazaUpdate";
// Sent by a second launcher to the hall's window: show the hall.
inline constexpr std::uint32_t kWmShowHallRequest = 0x800;

// "%s-login" of "ZenvoHalvix".
std::string LauncherMutexName();

class CLauncherInstance {
 public:
  // True when this launcher may run. Otherwise the running launcher's window was shown
  // normally and brought to the front, or the running hall was sent kWmShowHallRequest.
  bool Claim();

 private:
  platform::NamedMutex m_login;
  platform::NamedMutex m_hall;
};

class CHallInstance {
 public:
  // True when this hall may run and owns the mutex. When a hall window exists it is brought
  // to the front (its handler restores it when minimised); a hall that holds the mutex but has
  // no window yet is left alone.
  bool Claim();
  // The hall ends: the mutex is released.
  void Release();

 private:
  platform::NamedMutex m_mutex;
};

}  // namespace zenvo
