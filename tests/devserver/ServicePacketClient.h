// A hand-made packet client for the login server's account services: plain socket calls, the
// handshake answered, packets framed and read back one by one while the server's loop is pumped.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "transport/PacketCodec.h"

namespace zenvo::test {

using Bytes = std::vector<std::uint8_t>;

// One decoded packet from the server, with readers for fields at fixed payload offsets; each
// reader returns a default value when the payload is too short for it.
struct ServicePacket {
  std::uint16_t main = 0, sub = 0;
  Bytes payload;

  // The first four payload bytes in host byte order, or -1 when fewer than four arrived.
  std::int32_t Code() const {
    std::int32_t code = -1;
    if (payload.size() >= 4) std::memcpy(&code, payload.data(), 4);
    return code;
  }
  // Four bytes from offset in host byte order; 0 when offset + 4 runs past the end.
  std::uint32_t U32At(std::size_t offset) const {
    std::uint32_t value = 0;
    if (payload.size() >= offset + 4) std::memcpy(&value, payload.data() + offset, 4);
    return value;
  }
  // Eight bytes from offset; 0 when they do not all fit.
  std::int64_t AmountAt(std::size_t offset) const {
    std::int64_t value = 0;
    if (payload.size() >= offset + 8) std::memcpy(&value, payload.data() + offset, 8);
    return value;
  }
  // The zero-terminated UTF-16 text from `offset`, as UTF-8.
  std::string TextAt(std::size_t offset) const {
    // Bytes pair up low byte first. Reading stops at a zero unit or when fewer than two bytes
    // remain, so an odd last byte is ignored; for example the bytes 0x41 0x00 0x00 0x00 give "A".
    std::u16string text;
    for (std::size_t i = offset; i + 1 < payload.size(); i += 2) {
      const auto c = static_cast<char16_t>(payload[i] | (payload[i + 1] << 8));
      if (c == 0) break;
      text += c;
    }
    return platform::Utf16ToUtf8(text);
  }
};

class ServicePacketClient {
 public:
  // Connects and answers the handshake at once; any failure makes the constructor return early and
  // leaves Linked false.
  explicit ServicePacketClient(std::uint16_t port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    if (!Wait(kHandshakeAnswerSize)) return;
    std::array<std::uint8_t, kHandshakeAnswerSize> answer;
    // The 256-byte table follows the packet header. Erasing the handshake afterwards leaves
    // m_received starting at the first real packet, which Next relies on.
    BuildHandshakeAnswer(m_received.data() + kPacketHeaderSize, 256, answer);
    m_received.erase(m_received.begin(), m_received.begin() + kHandshakeAnswerSize);
    m_linked =
        ::send(m_fd, answer.data(), answer.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(answer.size());
  }
  ~ServicePacketClient() { ::close(m_fd); }
  ServicePacketClient(const ServicePacketClient&) = delete;
  ServicePacketClient& operator=(const ServicePacketClient&) = delete;

  bool Linked() const { return m_linked; }

  // Every packet passes through m_codec, so packets must go out in the order they were encoded;
  // the result of send is not checked.
  void Send(std::uint16_t main, std::uint16_t sub, const void* data, std::size_t size) {
    const auto packet = m_codec.Encode(main, sub, data, size);
    ::send(m_fd, packet.data(), packet.size(), MSG_NOSIGNAL);
  }
  template <typename Record>
  void SendRecord(std::uint16_t main, std::uint16_t sub, const Record& record) {
    Send(main, sub, &record, sizeof record);
  }

  // The next packet from the server; nothing when none arrives within 5 seconds.
  std::optional<ServicePacket> Next() {
    // Waits for the header first to learn the packet length at offset 2, then waits for the whole
    // packet.
    if (!Wait(kPacketHeaderSize)) return std::nullopt;
    const std::size_t length = ReadU16LE(m_received.data() + 2);
    // A length below a header returns nothing and leaves the bytes in place, so the next call
    // meets the same bad header.
    if (length < kPacketHeaderSize || !Wait(length)) return std::nullopt;
    PacketCommand command{};
    std::span<const std::uint8_t> payload;
    // The payload span points into m_received, so it is copied into the packet before those bytes
    // are erased.
    const bool ok = m_codec.Decode(m_received.data(), length, command, payload);
    ServicePacket packet{command.mainCommand, command.subCommand, Bytes(payload.begin(), payload.end())};
    m_received.erase(m_received.begin(), m_received.begin() + static_cast<std::ptrdiff_t>(length));
    // A packet that fails to decode is still consumed, so the next call starts at the packet after
    // it.
    if (!ok) return std::nullopt;
    return packet;
  }

  // Sends a request and returns the first reply.
  template <typename Record>
  std::optional<ServicePacket> Ask(std::uint16_t main, std::uint16_t sub, const Record& record) {
    // Returns the first packet to arrive, which is not the reply to this request if the server
    // sent something else first.
    SendRecord(main, sub, record);
    return Next();
  }

 private:
  // Drains everything readable on each pump and then tests the count. A closed connection makes
  // recv return 0 and simply ends the drain, so it shows only as the 5-second timeout.
  bool Wait(std::size_t bytes) {
    return platform::PumpUntil(
        [&] {
          std::uint8_t buffer[65536];
          for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) break;
            m_received.insert(m_received.end(), buffer, buffer + n);
          }
          return m_received.size() >= bytes;
        },
        5000);
  }

  int m_fd = -1;
  bool m_linked = false;
  Bytes m_received;
  PacketCodec m_codec;
};

}  // namespace zenvo::test
