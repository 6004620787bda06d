/*
 * Wraps a nonblocking IPv4 TCP socket in two Qt socket notifiers and turns their signals into
 * messages posted to the owner window. Impl holds the descriptor, the notifiers and the connecting
 * flag that the notifier callbacks read. Open must come first; Connect arms the write notifier,
 * whose first firing reports the connect outcome and arms the read notifier. After each read event
 * the read notifier stays off until Receive re-arms it, and Send re-arms the write notifier when
 * the socket would block. Close drops the notifiers before the descriptor.
 */
#include "platform/AsyncSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "platform/MessageWindow.h"

namespace zenvo::platform {

// A dotted address is parsed without a lookup; otherwise only the first AF_INET result of
// getaddrinfo is used, and an empty host or a failed lookup gives nullopt.
std::optional<std::uint32_t> ResolveIPv4(const std::string& host) {
  if (host.empty()) return std::nullopt;
  in_addr addr{};
  if (::inet_pton(AF_INET, host.c_str(), &addr) == 1) return addr.s_addr;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result) return std::nullopt;
  std::uint32_t found = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(result);
  return found;
}

struct AsyncSocket::Impl {
  int fd = -1;
  WindowHandle owner = 0;
  std::uint32_t message = 0;
  bool connecting = false;
  int lastError = 0;
  std::unique_ptr<QSocketNotifier> readNotifier;
  std::unique_ptr<QSocketNotifier> writeNotifier;

  // The error is cut to its low 16 bits and shifted above the event: a connect event with error
  // 111 gives lParam 0x006F0010.
  void Post(std::uint16_t event, int error) {
    PostMessage(owner, message, static_cast<WParam>(fd),
                static_cast<LParam>(event) | (static_cast<LParam>(error & 0xFFFF) << 16));
  }

  // Readable: data (read event) or the end of the stream (close event). The read notifier
  // stays off until the owner reads, so one event is posted per read.
  void OnReadable() {
    readNotifier->setEnabled(false);
    char probe;
    // Peeking one byte tells pending data from end of stream without consuming anything, so
    // Receive still gets every byte.
    ssize_t n = ::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
      Post(kSocketRead, 0);
    } else if (n == 0) {
      Post(kSocketClose, 0);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      // A wakeup with nothing to read re-arms the notifier instead of posting.
      readNotifier->setEnabled(true);
    } else {
      Post(kSocketClose, errno);
    }
  }

  void OnWritable() {
    writeNotifier->setEnabled(false);
    if (connecting) {
      connecting = false;
      // SO_ERROR holds the outcome of the nonblocking connect; 0 means connected.
      int error = 0;
      socklen_t len = sizeof error;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
      Post(kSocketConnect, error);
      // Reading starts only once the connection stands, so a failed connect never posts a read or
      // close event.
      if (error == 0) readNotifier->setEnabled(true);
      return;
    }
    Post(kSocketWrite, 0);
  }
};

AsyncSocket::AsyncSocket() : m_impl(std::make_unique<Impl>()) {}

AsyncSocket::~AsyncSocket() {
  Close();
}

bool AsyncSocket::Open(WindowHandle owner, std::uint32_t message) {
  Close();
  // Nonblocking, so connect, send and recv return at once and the notifiers report progress.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    m_impl->lastError = errno;
    return false;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  m_impl->fd = fd;
  m_impl->owner = owner;
  m_impl->message = message;
  m_impl->readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  m_impl->writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
  m_impl->readNotifier->setEnabled(false);
  m_impl->writeNotifier->setEnabled(false);
  // The lambdas keep a raw Impl pointer; Close destroys the notifiers, and their connections with
  // them, before the descriptor goes.
  Impl* impl = m_impl.get();
  QObject::connect(impl->readNotifier.get(), &QSocketNotifier::activated, [impl] { impl->OnReadable(); });
  QObject::connect(impl->writeNotifier.get(), &QSocketNotifier::activated, [impl] { impl->OnWritable(); });
  return true;
}

bool AsyncSocket::IsOpen() const {
  return m_impl->fd >= 0;
}
int AsyncSocket::Handle() const {
  return m_impl->fd;
}
int AsyncSocket::LastError() const {
  return m_impl->lastError;
}

int AsyncSocket::Connect(std::uint32_t addressNetworkOrder, std::uint16_t port) {
  // The error number is both stored for LastError and returned.
  if (m_impl->fd < 0) return m_impl->lastError = EBADF;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = addressNetworkOrder;
  int rc = ::connect(m_impl->fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (rc != 0 && errno != EINPROGRESS) return m_impl->lastError = errno;
  // Connected at once or under way: the write notifier reports the outcome either way.
  m_impl->connecting = true;
  m_impl->writeNotifier->setEnabled(true);
  return 0;
}

long AsyncSocket::Send(const void* data, std::size_t size) {
  if (m_impl->fd < 0) {
    m_impl->lastError = EBADF;
    return -1;
  }
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::send(m_impl->fd, static_cast<const char*>(data) + done, size - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // An interrupted send is retried rather than reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      m_impl->writeNotifier->setEnabled(true);
      break;
    }
    // A send that returns 0 without an error is reported as EPIPE.
    m_impl->lastError = n < 0 ? errno : EPIPE;
    return -1;
  }
  return static_cast<long>(done);
}

long AsyncSocket::Receive(void* data, std::size_t size) {
  if (m_impl->fd < 0) {
    m_impl->lastError = EBADF;
    return -1;
  }
  ssize_t n;
  do {
    n = ::recv(m_impl->fd, data, size, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n < 0) m_impl->lastError = errno;
  // A result of 0 means the peer closed, so no further read event is armed; data or a would-block
  // error re-arms it.
  if (n != 0) m_impl->readNotifier->setEnabled(true);  // the next read event may come
  return static_cast<long>(n);
}

void AsyncSocket::Close() {
  // Notifiers go before the descriptor so none watches a closed or reused descriptor.
  m_impl->readNotifier.reset();
  m_impl->writeNotifier.reset();
  if (m_impl->fd >= 0) ::close(m_impl->fd);
  m_impl->fd = -1;
  m_impl->connecting = false;
}

}  // namespace zenvo::platform
