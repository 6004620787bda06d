#include "platform/Desktop.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "platform/detail/Desktop.h"
#include "platform/detail/Dispatcher.h"

namespace zenvo::platform {
namespace {

constexpr std::uint32_t kMagic = 0x3144565A;  // "ZVD1"
constexpr int kIoTimeoutSeconds = 5;

enum Op : std::uint32_t { kOpFind = 1, kOpIsWindow = 2, kOpSend = 3, kOpPost = 4, kOpInfo = 5 };

struct RequestHeader {
  std::uint32_t magic;
  std::uint32_t op;
  std::uint32_t localId;
  std::uint32_t message;
  std::uint64_t wParam;
  std::int64_t lParam;
  std::uint32_t payloadSize;
  std::uint32_t reserved;
};
static_assert(sizeof(RequestHeader) == 40);

struct ResponseHeader {
  std::uint32_t magic;
  std::uint32_t payloadSize;
  std::int64_t result;
};
static_assert(sizeof(ResponseHeader) == 16);

bool EnsurePrivateDir(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

std::string DesktopDirectory() {
  std::string rt = RuntimeDirectory();
  if (rt.empty()) return {};
  std::string dir = rt + "/desktop";
  return EnsurePrivateDir(dir) ? dir : std::string();
}

std::string SocketPath(std::uint32_t pid) {
  std::string dir = DesktopDirectory();
  return dir.empty() ? std::string() : dir + "/" + std::to_string(pid);
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = ::recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void SetIoTimeouts(int fd) {
  timeval tv{kIoTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// The peer's credentials; false when they cannot be read or name another user.
bool PeerOfSameUser(int fd, ucred& cred) {
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::getuid();
}

bool PeerIsSameUser(int fd) {
  ucred cred{};
  return PeerOfSameUser(fd, cred);
}

bool ProcessAlive(std::uint32_t pid) {
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The listening side: one socket per process, served on the main thread.
class Server {
 public:
  static Server& Instance() {
    static Server* s = new Server;
    return *s;
  }

  void Start() {
    std::lock_guard lock(m_mutex);
    if (m_fd >= 0 || m_failed) return;
    m_path = SocketPath(detail::ProcessId());
    sockaddr_un addr{};
    if (m_path.empty() || m_path.size() >= sizeof(addr.sun_path)) {
      m_failed = true;
      return;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      m_failed = true;
      return;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, m_path.c_str(), m_path.size() + 1);
    ::unlink(m_path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
      ::close(fd);
      m_failed = true;
      return;
    }
    ::chmod(m_path.c_str(), 0600);
    m_fd = fd;
    auto& dispatcher = detail::Dispatcher::Instance();
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    m_notifier->moveToThread(dispatcher.thread());
    QObject::connect(m_notifier, &QSocketNotifier::activated, &dispatcher, [this] { ServePending(); });
    std::atexit([] { Server::Instance().RemoveSocketFile(); });
  }

  int Fd() const { return m_fd; }

  void RemoveSocketFile() {
    if (m_fd >= 0 && !m_path.empty()) ::unlink(m_path.c_str());
  }

  // Accepts and answers every waiting request. Main thread only.
  void ServePending() {
    if (m_fd < 0) return;
    for (;;) {
      int conn = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) {
        if (errno == EINTR) continue;
        return;
      }
      Serve(conn);
      ::close(conn);
    }
  }

 private:
  void Serve(int conn) {
    ucred peer{};
    if (!PeerOfSameUser(conn, peer)) return;
    SetIoTimeouts(conn);
    RequestHeader req{};
    if (!ReadAll(conn, &req, sizeof req) || req.magic != kMagic) return;
    if (req.payloadSize > kMaxCopyDataSize) return;  // a misbehaving peer: just hang up
    std::string payload(req.payloadSize, '\0');
    if (req.payloadSize && !ReadAll(conn, payload.data(), payload.size())) return;

    ResponseHeader resp{kMagic, 0, 0};
    std::string out;
    const WindowHandle target = (static_cast<WindowHandle>(detail::ProcessId()) << 32) | req.localId;
    switch (req.op) {
      case kOpFind: {
        size_t split = payload.find('\0');
        if (split == std::string::npos) return;
        std::string_view cls(payload.data(), split);
        std::string_view title(payload.data() + split + 1, payload.size() - split - 1);
        if (!title.empty() && title.back() == '\0') title.remove_suffix(1);
        auto found = detail::FindLocalWindows(cls, title, req.wParam & 1, req.wParam & 2);
        out.assign(reinterpret_cast<const char*>(found.data()), found.size() * sizeof(WindowHandle));
        break;
      }
      case kOpIsWindow:
        resp.result = IsWindow(target) ? 1 : 0;
        break;
      case kOpInfo: {
        if (!IsWindow(target)) break;
        resp.result = 1;
        out = WindowClassName(target);
        out.push_back('\0');
        out += WindowTitle(target);
        break;
      }
      case kOpSend:
        if (req.message == kWmCopyData) {
          // The sender named in wParam must be a window of the process that sends: a receiver
          // may bind a channel to the sender's process.
          if (req.wParam != 0 && WindowProcessId(req.wParam) != static_cast<std::uint32_t>(peer.pid)) break;
          CopyData record{static_cast<std::uint32_t>(req.lParam), req.payloadSize, payload.data()};
          resp.result =
              detail::DispatchLocal(target, kWmCopyData, req.wParam, reinterpret_cast<LParam>(&record));
        } else {
          resp.result = detail::DispatchLocal(target, req.message, req.wParam, req.lParam);
        }
        break;
      case kOpPost:
        if (req.message == kWmCopyData) break;  // its record cannot cross: only sending carries one
        resp.result = PostMessage(target, req.message, req.wParam, req.lParam) ? 1 : 0;
        break;
      default:
        return;
    }
    resp.payloadSize = static_cast<std::uint32_t>(out.size());
    if (WriteAll(conn, &resp, sizeof resp)) WriteAll(conn, out.data(), out.size());
  }

  std::mutex m_mutex;
  int m_fd = -1;
  bool m_failed = false;
  std::string m_path;
  QSocketNotifier* m_notifier = nullptr;
};

// Connects to the desktop socket of `pid`; -1 when the process serves none.
int Connect(std::uint32_t pid) {
  std::string path = SocketPath(pid);
  sockaddr_un addr{};
  if (path.empty() || path.size() >= sizeof(addr.sun_path)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int err = errno;
    ::close(fd);
    if (err == ECONNREFUSED && !ProcessAlive(pid)) ::unlink(path.c_str());  // left by a dead process
    return -1;
  }
  if (!PeerIsSameUser(fd)) {
    ::close(fd);
    return -1;
  }
  SetIoTimeouts(fd);
  return fd;
}

// Waits until `fd` is readable. On the main thread, requests of other processes are served
// meanwhile, so two processes sending to each other never wait on each other forever.
bool WaitReadable(int fd, std::uint32_t peerPid, bool untilPeerDies) {
  const bool serve = IsMainThread();
  const int listenFd = serve ? Server::Instance().Fd() : -1;
  int idleSeconds = 0;
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {listenFd, POLLIN, 0}};
    int n = ::poll(fds, listenFd >= 0 ? 2 : 1, 1000);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      if (!ProcessAlive(peerPid)) return false;
      if (!untilPeerDies && ++idleSeconds >= kIoTimeoutSeconds) return false;
      continue;
    }
    if (listenFd >= 0 && (fds[1].revents & POLLIN)) Server::Instance().ServePending();
    if (fds[0].revents) return true;
  }
}

// One request, one connection. Returns false when the peer could not be reached or answered.
bool Exchange(std::uint32_t pid, const RequestHeader& req, const void* payload, ResponseHeader& resp,
              std::string& out, bool untilPeerDies) {
  int fd = Connect(pid);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, &req, sizeof req) &&
            (req.payloadSize == 0 || WriteAll(fd, payload, req.payloadSize)) &&
            WaitReadable(fd, pid, untilPeerDies) && ReadAll(fd, &resp, sizeof resp) && resp.magic == kMagic &&
            resp.payloadSize <= kMaxCopyDataSize;
  if (ok) {
    out.assign(resp.payloadSize, '\0');
    ok = resp.payloadSize == 0 || ReadAll(fd, out.data(), out.size());
  }
  ::close(fd);
  return ok;
}

RequestHeader MakeRequest(Op op, WindowHandle window) {
  RequestHeader req{};
  req.magic = kMagic;
  req.op = op;
  req.localId = static_cast<std::uint32_t>(window & 0xFFFFFFFFu);
  return req;
}

std::vector<std::uint32_t> DesktopPeers() {
  std::vector<std::uint32_t> pids;
  std::string dir = DesktopDirectory();
  if (dir.empty()) return pids;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      char* end = nullptr;
      unsigned long pid = std::strtoul(e->d_name, &end, 10);
      if (end && *end == '\0' && pid > 0 && pid != detail::ProcessId())
        pids.push_back(static_cast<std::uint32_t>(pid));
    }
    ::closedir(d);
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

}  // namespace

std::string RuntimeDirectory() {
  std::string dir;
  if (const char* env = std::getenv("ZENVO_RUNTIME_DIR"); env && *env) {
    dir = env;
  } else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
    dir = std::string(xdg) + "/zenvo";
  } else {
    dir = "/tmp/zenvo-" + std::to_string(::getuid());
  }
  return EnsurePrivateDir(dir) ? dir : std::string();
}

std::vector<WindowHandle> FindWindows(std::string_view className, std::string_view title) {
  const bool matchClass = !className.empty(), matchTitle = !title.empty();
  std::vector<WindowHandle> found = detail::FindLocalWindows(className, title, matchClass, matchTitle);
  std::string payload(className);
  payload.push_back('\0');
  payload += title;
  for (std::uint32_t pid : DesktopPeers()) {
    RequestHeader req = MakeRequest(kOpFind, 0);
    req.wParam = (matchClass ? 1 : 0) | (matchTitle ? 2 : 0);
    req.payloadSize = static_cast<std::uint32_t>(payload.size());
    ResponseHeader resp{};
    std::string out;
    if (!Exchange(pid, req, payload.data(), resp, out, false)) continue;
    for (size_t i = 0; i + sizeof(WindowHandle) <= out.size(); i += sizeof(WindowHandle)) {
      WindowHandle h;
      std::memcpy(&h, out.data() + i, sizeof h);
      if (WindowProcessId(h) == pid) found.push_back(h);  // a peer only answers for itself
    }
  }
  return found;
}

WindowHandle FindWindow(std::string_view className, std::string_view title) {
  auto all = FindWindows(className, title);
  return all.empty() ? 0 : all.front();
}

namespace detail {

void EnsureDesktopServing() {
  Server::Instance().Start();
}

bool RemoteIsWindow(WindowHandle window) {
  ResponseHeader resp{};
  std::string out;
  return Exchange(WindowProcessId(window), MakeRequest(kOpIsWindow, window), nullptr, resp, out, false) &&
         resp.result == 1;
}

bool RemotePost(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  RequestHeader req = MakeRequest(kOpPost, window);
  req.message = message;
  req.wParam = wParam;
  req.lParam = lParam;
  ResponseHeader resp{};
  std::string out;
  return Exchange(WindowProcessId(window), req, nullptr, resp, out, false) && resp.result == 1;
}

LResult RemoteSend(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam, const void* data,
                   std::uint32_t size) {
  if (size > kMaxCopyDataSize) return 0;
  RequestHeader req = MakeRequest(kOpSend, window);
  req.message = message;
  req.wParam = wParam;
  req.lParam = lParam;
  req.payloadSize = size;
  ResponseHeader resp{};
  std::string out;
  if (!Exchange(WindowProcessId(window), req, data, resp, out, true)) return 0;
  return resp.result;
}

std::pair<std::string, std::string> RemoteWindowInfo(WindowHandle window) {
  ResponseHeader resp{};
  std::string out;
  if (!Exchange(WindowProcessId(window), MakeRequest(kOpInfo, window), nullptr, resp, out, false) ||
      resp.result != 1)
    return {};
  size_t split = out.find('\0');
  if (split == std::string::npos) return {out, {}};
  return {out.substr(0, split), out.substr(split + 1)};
}

}  // namespace detail
}  // namespace zenvo::platform
