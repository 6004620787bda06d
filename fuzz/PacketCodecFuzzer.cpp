// The login and game servers' packets: decoding received bytes, the encode/decode round trip
// and the handshake answer.
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "transport/PacketCodec.h"

using namespace zenvo;
using zenvo::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static PacketCodec receiver;
  static PacketCodec sender;
  static PacketCodec checker;
  Require(receiver.IsReady() && sender.IsReady() && checker.IsReady(), "codec set up");

  // The bytes as one received packet.
  PacketCommand command;
  std::span<const std::uint8_t> payload;
  if (receiver.Decode(data, size, command, payload))
    Require(payload.size() <= kPacketMaxSize, "decoded payload within the packet limit");

  // The bytes as a command and payload to send: what the peer decodes is what was sent.
  if (size >= 4) {
    const std::uint16_t mainCommand = ReadU16LE(data);
    const std::uint16_t subCommand = ReadU16LE(data + 2);
    const std::size_t length = std::min(size - 4, kPacketMaxPayload);
    const std::vector<std::uint8_t> sent(data + 4, data + 4 + length);
    const auto packet = sender.Encode(mainCommand, subCommand, sent.data(), sent.size());
    Require(!packet.empty() && packet.size() <= kPacketMaxSize, "encoded packet within the limit");
    const std::vector<std::uint8_t> wire(packet.begin(), packet.end());
    Require(ReadU16LE(wire.data() + 2) == wire.size(), "packet size field");
    PacketCommand back;
    std::span<const std::uint8_t> received;
    Require(checker.Decode(wire.data(), wire.size(), back, received), "own packet decodes");
    Require(back.mainCommand == mainCommand && back.subCommand == subCommand, "command survives");
    Require(received.size() == sent.size() &&
                (sent.empty() || std::memcmp(received.data(), sent.data(), sent.size()) == 0),
            "payload survives");
    // The same packet with one byte changed on the way: refused or decoded, never read outside.
    std::vector<std::uint8_t> damaged = wire;
    damaged[data[4 % size] % damaged.size()] ^= static_cast<std::uint8_t>(data[size - 1] | 1);
    (void)checker.Decode(damaged.data(), damaged.size(), back, received);
  }

  // The bytes as a handshake table: each byte's slot holds the last position it stood at.
  std::array<std::uint8_t, kHandshakeAnswerSize> answer;
  BuildHandshakeAnswer(data, size, answer);
  Require(ReadU16LE(answer.data() + 2) == kHandshakeAnswerSize, "answer size field");
  if (size <= 256) {
    std::array<int, 256> last;
    last.fill(-1);
    for (std::size_t i = 0; i < size; ++i) last[data[i]] = static_cast<int>(i);
    for (int v = 0; v < 256; ++v)
      Require(answer[kPacketHeaderSize + v] == (last[v] < 0 ? 0 : last[v]), "answer is the inverse table");
  }
  return 0;
}
