#include "platform/Desktop.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "platform/detail/Desktop.h"
#include "platform/detail/Dispatcher.h"

namespace zenvo::platform {
namespace {

using detail::DesktopRequest;
using detail::DesktopResponse;
using detail::kDesktopMagic;

constexpr int kIoTimeoutSeconds = 5;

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

void Signal(int eventFd) {
  std::uint64_t one = 1;
  while (::write(eventFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void Drain(int eventFd) {
  std::uint64_t count;
  while (::read(eventFd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

// What the termination signals need to remove the socket file: fixed before a handler is
// installed, read only by it.
char g_socketPath[sizeof(sockaddr_un::sun_path)];
pid_t g_socketOwner = 0;
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previousActions[std::size(kTerminationSignals)];

// Async-signal-safe: removes the socket file, then lets the signal do what it did before.
extern "C" void OnTerminationSignal(int sig, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  if (::getpid() == g_socketOwner) ::unlink(g_socketPath);
  for (size_t i = 0; i < std::size(kTerminationSignals); ++i) {
    if (kTerminationSignals[i] != sig) continue;
    const struct sigaction& previous = g_previousActions[i];
    if (previous.sa_flags & SA_SIGINFO) {
      if (previous.sa_sigaction) previous.sa_sigaction(sig, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
      previous.sa_handler(sig);
    } else {
      // The default action: ends the process once this handler returns and unblocks the signal.
      ::signal(sig, SIG_DFL);
      ::raise(sig);
    }
  }
  errno = savedErrno;
}

void RemoveSocketFileAtTermination(const std::string& path) {
  std::memcpy(g_socketPath, path.c_str(), path.size() + 1);
  g_socketOwner = ::getpid();
  std::atexit([] {
    if (::getpid() == g_socketOwner) ::unlink(g_socketPath);
  });
  for (size_t i = 0; i < std::size(kTerminationSignals); ++i) {
    struct sigaction current {};
    if (::sigaction(kTerminationSignals[i], nullptr, &current) != 0) continue;
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;  // stays ignored
    g_previousActions[i] = current;
    struct sigaction action {};
    action.sa_sigaction = OnTerminationSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(kTerminationSignals[i], &action, nullptr);
  }
}

std::atomic<int> g_maxConnections{detail::DesktopServerLimits{}.maxConnections};
std::atomic<int> g_deliveryMs{detail::DesktopServerLimits{}.deliveryMs};

// The listening side: one socket per process. A reader thread accepts connections and collects
// each request whole, without ever waiting on a peer; the main thread only answers complete
// requests, and the reader thread hands the answers back.
class Server {
 public:
  static Server& Instance() {
    static Server* s = new Server;
    return *s;
  }

  void Start() {
    std::lock_guard lock(m_mutex);
    if (m_listenFd >= 0 || m_failed) return;
    m_failed = true;
    const std::string path = detail::DesktopSocketPath(detail::ProcessId());
    sockaddr_un addr{};
    if (path.empty() || path.size() >= sizeof(addr.sun_path)) return;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    int ready = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());  // left by an earlier process with this id that did not end cleanly
    if (ready < 0 || wake < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 64) != 0) {
      for (int f : {fd, ready, wake}) {
        if (f >= 0) ::close(f);
      }
      return;
    }
    ::chmod(path.c_str(), 0600);
    RemoveSocketFileAtTermination(path);
    m_listenFd = fd;
    m_readyFd = ready;
    m_wakeFd = wake;
    m_failed = false;

    auto& dispatcher = detail::Dispatcher::Instance();
    auto* notifier = new QSocketNotifier(m_readyFd, QSocketNotifier::Read);
    notifier->moveToThread(dispatcher.thread());
    QObject::connect(notifier, &QSocketNotifier::activated, &dispatcher, [this] { ServeReady(); });

    // The termination signals are the main thread's to take.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread([this] { Run(); }).detach();
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

  // Readable while complete requests wait for the main thread; -1 when not serving.
  int ReadyFd() const { return m_readyFd; }

  // Answers the complete requests, one at a time: an answer may wait on another process, which
  // may need one of the later requests answered first. Main thread only.
  void ServeReady() {
    if (m_readyFd < 0) return;
    Drain(m_readyFd);
    for (;;) {
      Request request;
      {
        std::lock_guard lock(m_queueMutex);
        if (m_requests.empty()) return;
        request = std::move(m_requests.front());
        m_requests.pop_front();
      }
      std::optional<std::string> answer = Answer(request);
      {
        std::lock_guard lock(m_queueMutex);
        m_answers.emplace_back(request.connection, std::move(answer));
      }
      Signal(m_wakeFd);
    }
  }

 private:
  using Clock = std::chrono::steady_clock;

  struct Request {
    std::uint64_t connection = 0;
    std::uint32_t peerPid = 0;
    DesktopRequest header{};
    std::string payload;
  };

  struct Connection {
    enum State { kReading, kAnswering, kWriting };
    int fd = -1;
    std::uint32_t peerPid = 0;
    State state = kReading;
    detail::DesktopRequestReader request;  // the request read so far
    std::string buffer;                    // the answer still to write
    size_t written = 0;
    Clock::time_point deadline;
  };

  // The reader thread.
  void Run() {
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> ids;
    for (;;) {
      // Out of descriptors, waiting connections stay queued a while instead of waking us at once.
      const bool accepting = !m_acceptPausedUntil || *m_acceptPausedUntil <= Clock::now();
      if (accepting) m_acceptPausedUntil.reset();
      fds.assign({{m_wakeFd, POLLIN, 0}, {m_listenFd, static_cast<short>(accepting ? POLLIN : 0), 0}});
      ids.clear();
      std::optional<Clock::time_point> nearest = m_acceptPausedUntil;
      for (auto& [id, c] : m_connections) {
        if (c.state == Connection::kAnswering) continue;
        fds.push_back({c.fd, static_cast<short>(c.state == Connection::kReading ? POLLIN : POLLOUT), 0});
        ids.push_back(id);
        if (!nearest || c.deadline < *nearest) nearest = c.deadline;
      }
      int timeoutMs = -1;
      if (nearest) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*nearest - Clock::now()).count();
        timeoutMs = static_cast<int>(std::clamp<std::int64_t>(left, 0, 60000));
      }
      if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) return;

      // Connections first: a place freed by a peer that hung up goes to the next one waiting.
      for (size_t i = 0; i < ids.size(); ++i) {
        if (fds[i + 2].revents == 0) continue;
        auto it = m_connections.find(ids[i]);
        if (it == m_connections.end()) continue;
        bool keep = it->second.state == Connection::kReading ? ReadSome(it->first, it->second)
                                                             : WriteSome(it->second);
        if (!keep) Close(it);
      }
      if (fds[0].revents & POLLIN) TakeAnswers();
      if (fds[1].revents & POLLIN) AcceptPending();
      const auto now = Clock::now();
      for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (it->second.state != Connection::kAnswering && it->second.deadline <= now) {
          it = Close(it);  // too slow to deliver its request or to take its answer
        } else {
          ++it;
        }
      }
    }
  }

  std::map<std::uint64_t, Connection>::iterator Close(std::map<std::uint64_t, Connection>::iterator it) {
    ::close(it->second.fd);
    return m_connections.erase(it);
  }

  void AcceptPending() {
    for (;;) {
      int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE)
          m_acceptPausedUntil = Clock::now() + std::chrono::milliseconds(100);
        return;
      }
      ucred peer{};
      if (!PeerOfSameUser(fd, peer) || m_connections.size() >= static_cast<size_t>(g_maxConnections.load())) {
        ::close(fd);
        continue;
      }
      Connection c;
      c.fd = fd;
      c.peerPid = static_cast<std::uint32_t>(peer.pid);
      c.deadline = Clock::now() + std::chrono::milliseconds(g_deliveryMs.load());
      m_connections.emplace(++m_lastConnection, std::move(c));
    }
  }

  // Reads what the peer has sent; a complete request goes to the main thread. False when the
  // peer is to be dropped: it hung up early or sent what no request looks like.
  bool ReadSome(std::uint64_t id, Connection& c) {
    constexpr size_t kChunk = 64 * 1024;
    using Status = detail::DesktopRequestReader::Status;
    for (;;) {
      std::span<char> room = c.request.Room(kChunk);
      if (room.empty()) break;
      ssize_t n = ::recv(c.fd, room.data(), room.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (n <= 0) return false;
      if (c.request.Took(static_cast<size_t>(n)) == Status::kRefused) return false;
    }
    Request request;
    request.connection = id;
    request.peerPid = c.peerPid;
    request.header = c.request.Header();
    request.payload = c.request.TakePayload();
    c.state = Connection::kAnswering;
    {
      std::lock_guard lock(m_queueMutex);
      m_requests.push_back(std::move(request));
    }
    Signal(m_readyFd);
    return true;
  }

  // Writes what the peer takes of its answer; false once all is written or the peer is gone.
  bool WriteSome(Connection& c) {
    while (c.written < c.buffer.size()) {
      ssize_t n = ::send(c.fd, c.buffer.data() + c.written, c.buffer.size() - c.written, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (n <= 0) return false;
      c.written += static_cast<size_t>(n);
    }
    return false;
  }

  void TakeAnswers() {
    Drain(m_wakeFd);
    std::vector<std::pair<std::uint64_t, std::optional<std::string>>> answers;
    {
      std::lock_guard lock(m_queueMutex);
      answers.swap(m_answers);
    }
    for (auto& [id, answer] : answers) {
      auto it = m_connections.find(id);
      if (it == m_connections.end()) continue;
      if (!answer) {
        Close(it);  // no answer for what was asked: just hang up
        continue;
      }
      Connection& c = it->second;
      c.state = Connection::kWriting;
      c.buffer = std::move(*answer);
      c.deadline = Clock::now() + std::chrono::milliseconds(g_deliveryMs.load());
      if (!WriteSome(c)) Close(it);
    }
  }

  // The answer to a complete request (response header and payload); none when the request
  // makes no sense. Main thread only.
  static std::optional<std::string> Answer(const Request& request) {
    const DesktopRequest& req = request.header;
    const std::string& payload = request.payload;
    DesktopResponse resp{kDesktopMagic, 0, 0};
    std::string out;
    const WindowHandle target = (static_cast<WindowHandle>(detail::ProcessId()) << 32) | req.localId;
    switch (req.op) {
      case detail::kOpFind: {
        const auto query = detail::DecodeFindQuery(payload);
        if (!query) return std::nullopt;
        auto found = detail::FindLocalWindows(query->className, query->title, req.wParam & 1, req.wParam & 2);
        out.assign(reinterpret_cast<const char*>(found.data()), found.size() * sizeof(WindowHandle));
        break;
      }
      case detail::kOpIsWindow:
        resp.result = IsWindow(target) ? 1 : 0;
        break;
      case detail::kOpInfo: {
        if (!IsWindow(target)) break;
        resp.result = 1;
        out = WindowClassName(target);
        out.push_back('\0');
        out += WindowTitle(target);
        break;
      }
      case detail::kOpSend:
        if (req.message == kWmCopyData) {
          // The sender named in wParam must be a window of the process that sends: a receiver
          // may bind a channel to the sender's process.
          if (req.wParam != 0 && WindowProcessId(req.wParam) != request.peerPid) break;
          CopyData record{static_cast<std::uint32_t>(req.lParam), req.payloadSize, payload.data()};
          resp.result =
              detail::DispatchLocal(target, kWmCopyData, req.wParam, reinterpret_cast<LParam>(&record));
        } else {
          resp.result = detail::DispatchLocal(target, req.message, req.wParam, req.lParam);
        }
        break;
      case detail::kOpPost:
        if (req.message == kWmCopyData) break;  // its record cannot cross: only sending carries one
        resp.result = PostMessage(target, req.message, req.wParam, req.lParam) ? 1 : 0;
        break;
      default:
        return std::nullopt;
    }
    resp.payloadSize = static_cast<std::uint32_t>(out.size());
    std::string answer(reinterpret_cast<const char*>(&resp), sizeof resp);
    return answer + out;
  }

  std::mutex m_mutex;  // Start
  int m_listenFd = -1;
  int m_readyFd = -1;  // signalled by the reader thread: requests wait in m_requests
  int m_wakeFd = -1;   // signalled by the main thread: answers wait in m_answers
  bool m_failed = false;

  std::mutex m_queueMutex;
  std::deque<Request> m_requests;
  std::vector<std::pair<std::uint64_t, std::optional<std::string>>> m_answers;

  // Reader thread only.
  std::map<std::uint64_t, Connection> m_connections;
  std::uint64_t m_lastConnection = 0;
  std::optional<Clock::time_point> m_acceptPausedUntil;
};

// Connects to the desktop socket of `pid`; -1 when the process serves none.
int Connect(std::uint32_t pid) {
  std::string path = detail::DesktopSocketPath(pid);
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
  const int readyFd = serve ? Server::Instance().ReadyFd() : -1;
  int idleSeconds = 0;
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {readyFd, POLLIN, 0}};
    int n = ::poll(fds, readyFd >= 0 ? 2 : 1, 1000);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      if (!ProcessAlive(peerPid)) return false;
      if (!untilPeerDies && ++idleSeconds >= kIoTimeoutSeconds) return false;
      continue;
    }
    if (readyFd >= 0 && (fds[1].revents & POLLIN)) Server::Instance().ServeReady();
    if (fds[0].revents) return true;
  }
}

// One request, one connection. Returns false when the peer could not be reached or answered.
bool Exchange(std::uint32_t pid, const DesktopRequest& req, const void* payload, DesktopResponse& resp,
              std::string& out, bool untilPeerDies) {
  int fd = Connect(pid);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, &req, sizeof req) &&
            (req.payloadSize == 0 || WriteAll(fd, payload, req.payloadSize)) &&
            WaitReadable(fd, pid, untilPeerDies) && ReadAll(fd, &resp, sizeof resp) &&
            resp.magic == kDesktopMagic && resp.payloadSize <= kMaxCopyDataSize;
  if (ok) {
    out.assign(resp.payloadSize, '\0');
    ok = resp.payloadSize == 0 || ReadAll(fd, out.data(), out.size());
  }
  ::close(fd);
  return ok;
}

DesktopRequest MakeRequest(detail::DesktopOp op, WindowHandle window) {
  DesktopRequest req{};
  req.magic = kDesktopMagic;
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
  const std::string payload = detail::EncodeFindQuery(className, title);
  for (std::uint32_t pid : DesktopPeers()) {
    DesktopRequest req = MakeRequest(detail::kOpFind, 0);
    req.wParam = (matchClass ? 1 : 0) | (matchTitle ? 2 : 0);
    req.payloadSize = static_cast<std::uint32_t>(payload.size());
    DesktopResponse resp{};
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

std::string DesktopSocketPath(std::uint32_t pid) {
  std::string dir = DesktopDirectory();
  return dir.empty() ? std::string() : dir + "/" + std::to_string(pid);
}

DesktopServerLimits SetDesktopServerLimits(DesktopServerLimits limits) {
  DesktopServerLimits previous;
  previous.maxConnections = g_maxConnections.exchange(limits.maxConnections);
  previous.deliveryMs = g_deliveryMs.exchange(limits.deliveryMs);
  return previous;
}

void EnsureDesktopServing() {
  Server::Instance().Start();
}

bool RemoteIsWindow(WindowHandle window) {
  DesktopResponse resp{};
  std::string out;
  return Exchange(WindowProcessId(window), MakeRequest(detail::kOpIsWindow, window), nullptr, resp, out,
                  false) &&
         resp.result == 1;
}

bool RemotePost(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  DesktopRequest req = MakeRequest(detail::kOpPost, window);
  req.message = message;
  req.wParam = wParam;
  req.lParam = lParam;
  DesktopResponse resp{};
  std::string out;
  return Exchange(WindowProcessId(window), req, nullptr, resp, out, false) && resp.result == 1;
}

LResult RemoteSend(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam, const void* data,
                   std::uint32_t size) {
  if (size > kMaxCopyDataSize) return 0;
  DesktopRequest req = MakeRequest(detail::kOpSend, window);
  req.message = message;
  req.wParam = wParam;
  req.lParam = lParam;
  req.payloadSize = size;
  DesktopResponse resp{};
  std::string out;
  if (!Exchange(WindowProcessId(window), req, data, resp, out, true)) return 0;
  return resp.result;
}

std::pair<std::string, std::string> RemoteWindowInfo(WindowHandle window) {
  DesktopResponse resp{};
  std::string out;
  if (!Exchange(WindowProcessId(window), MakeRequest(detail::kOpInfo, window), nullptr, resp, out, false) ||
      resp.result != 1)
    return {};
  size_t split = out.find('\0');
  if (split == std::string::npos) return {out, {}};
  return {out.substr(0, split), out.substr(split + 1)};
}

}  // namespace detail
}  // namespace zenvo::platform
