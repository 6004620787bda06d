#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Desktop.h"

namespace zenvo::platform {
namespace {

// Mutex names may hold any character; the file name keeps letters and digits and escapes
// the rest, so no name can reach outside the mutex folder.
std::string FileNameFor(const std::string& name) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

int OpenLockFile(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool LockWithRetry(int fd, int op) {
  while (::flock(fd, op) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

NamedMutex::~NamedMutex() {
  Close();
}

bool NamedMutex::Create(const std::string& name) {
  Close();
  std::string rt = RuntimeDirectory();
  if (rt.empty()) return false;
  std::string dir = rt + "/mutex";
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  const std::string base = dir + "/" + FileNameFor(name);

  // The guard makes "did anybody hold it, then hold it myself" one step for all processes.
  int guard = OpenLockFile(base + ".guard");
  if (guard < 0) return false;
  if (!LockWithRetry(guard, LOCK_EX)) {
    ::close(guard);
    return false;
  }
  int fd = OpenLockFile(base + ".handles");
  bool ok = fd >= 0;
  if (ok) {
    // Every open handle holds a shared lock: an exclusive one succeeds only when nobody holds one.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      m_alreadyExisted = false;
      ok = LockWithRetry(fd, LOCK_SH);
    } else {
      m_alreadyExisted = true;
      ok = LockWithRetry(fd, LOCK_SH);
    }
  }
  ::flock(guard, LOCK_UN);
  ::close(guard);
  if (!ok) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  m_handleFd = fd;
  m_ownerFd = OpenLockFile(base + ".owner");
  return m_ownerFd >= 0;
}

bool NamedMutex::TryLock() {
  if (m_ownerFd < 0) return false;
  if (m_owned) return true;
  if (::flock(m_ownerFd, LOCK_EX | LOCK_NB) != 0) return false;
  m_owned = true;
  return true;
}

void NamedMutex::Unlock() {
  if (m_owned && m_ownerFd >= 0) ::flock(m_ownerFd, LOCK_UN);
  m_owned = false;
}

void NamedMutex::Close() {
  Unlock();
  if (m_ownerFd >= 0) ::close(m_ownerFd);
  if (m_handleFd >= 0) ::close(m_handleFd);
  m_ownerFd = m_handleFd = -1;
  m_alreadyExisted = false;
}

}  // namespace zenvo::platform
