// Asynchronous TCP client sockets. Nothing blocks: connect, read, write and close events are
// posted as a message to an owner window, with the socket handle as wParam and the event in
// the low 16 bits of lParam (an error number in the high 16 bits). A read event comes again
// only after Receive was called, as with the system's socket notifications.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Messages.h"

namespace zenvo::platform {

inline constexpr std::uint16_t kSocketRead = 0x01;
inline constexpr std::uint16_t kSocketWrite = 0x02;
inline constexpr std::uint16_t kSocketConnect = 0x10;
inline constexpr std::uint16_t kSocketClose = 0x20;

inline std::uint16_t SocketEvent(LParam lParam) {
  return static_cast<std::uint16_t>(lParam & 0xFFFF);
}
inline std::uint16_t SocketError(LParam lParam) {
  return static_cast<std::uint16_t>((lParam >> 16) & 0xFFFF);
}

// A dotted IPv4 address or a host name → the first IPv4 address in network byte order.
std::optional<std::uint32_t> ResolveIPv4(const std::string& host);

class AsyncSocket {
 public:
  AsyncSocket();
  ~AsyncSocket();
  AsyncSocket(const AsyncSocket&) = delete;
  AsyncSocket& operator=(const AsyncSocket&) = delete;

  // Creates the socket; its events go to `owner` as `message`. Main thread only.
  bool Open(WindowHandle owner, std::uint32_t message);
  bool IsOpen() const;
  int Handle() const;
  // Starts connecting; 0 when under way (a connect event follows), else the error number.
  int Connect(std::uint32_t addressNetworkOrder, std::uint16_t port);
  // Writes what the socket takes now: the byte count (less than `size` when it would block;
  // a write event follows once it can take more), or -1 on an error (see LastError).
  long Send(const void* data, std::size_t size);
  // Reads: the byte count, 0 when the peer closed, -1 when nothing is there or on an error.
  long Receive(void* data, std::size_t size);
  // Closes the socket; no further events arrive.
  void Close();
  int LastError() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace zenvo::platform
