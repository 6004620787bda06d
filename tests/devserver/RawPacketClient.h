// A hand-made packet client for the stand-in servers' tests: plain socket calls, the server's
// loop pumped while it waits, the handshake answered by hand (or not at all).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/MessageLoop.h"
#include "transport/PacketCodec.h"

namespace zenvo::test {

struct RawPacketClient {
  using Bytes = std::vector<std::uint8_t>;
  int fd = -1;
  Bytes received;
  bool closed = false;
  PacketCodec codec;  // for Request: one codec for the whole connection, as a client has

  // `receiveBuffer` > 0 shrinks the socket's receive buffer (a client that reads little).
  explicit RawPacketClient(std::uint16_t port, int receiveBuffer = 0) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) closed = true;
  }
  ~RawPacketClient() { ::close(fd); }
  RawPacketClient(const RawPacketClient&) = delete;
  RawPacketClient& operator=(const RawPacketClient&) = delete;

  void Poll() {
    std::uint8_t buf[65536];
    for (;;) {
      ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        received.insert(received.end(), buf, buf + n);
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closed = true;
      return;
    }
  }
  bool WaitFor(std::size_t bytes, int timeoutMs = 5000) {
    return platform::PumpUntil(
        [&] {
          Poll();
          return received.size() >= bytes;
        },
        timeoutMs);
  }
  bool WaitClosed(int timeoutMs = 5000) {
    return platform::PumpUntil(
        [&] {
          Poll();
          return closed;
        },
        timeoutMs);
  }
  void Send(const Bytes& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Answers the opening packet correctly.
  bool Answer() {
    if (!WaitFor(kHandshakeAnswerSize)) return false;
    std::array<std::uint8_t, kHandshakeAnswerSize> answer;
    BuildHandshakeAnswer(received.data() + kPacketHeaderSize, 256, answer);
    received.erase(received.begin(), received.begin() + kHandshakeAnswerSize);
    Send(Bytes(answer.begin(), answer.end()));
    return true;
  }
  // A command packet encoded with the connection's codec.
  Bytes Request(std::uint16_t main, std::uint16_t sub, const Bytes& payload = {}) {
    auto p = codec.Encode(main, sub, payload.data(), payload.size());
    return Bytes(p.begin(), p.end());
  }
};

}  // namespace zenvo::test
