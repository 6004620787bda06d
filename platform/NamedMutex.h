// Named mutexes shared by the processes of one user, as the single-instance rules use them:
// creating one tells whether it already existed (some process holds a handle), owning is tried
// without waiting, and everything a process held is released when it dies.
#pragma once

#include <string>

namespace zenvo::platform {

class NamedMutex {
 public:
  NamedMutex() = default;
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Opens (creating) the mutex. False only when it cannot be opened at all ("access denied").
  bool Create(const std::string& name);
  // Whether another handle to the mutex was open when Create ran.
  bool AlreadyExisted() const { return m_alreadyExisted; }
  // Takes ownership without waiting; true when owned (also when already owned by this handle).
  bool TryLock();
  void Unlock();
  bool IsOwned() const { return m_owned; }
  void Close();

 private:
  int m_handleFd = -1;
  int m_ownerFd = -1;
  bool m_alreadyExisted = false;
  bool m_owned = false;
};

}  // namespace zenvo::platform
