// zenvo-tool wire: the packet format of the login and game servers — the byte map, and one
// packet encoded or decoded exactly as the client's packet socket does it.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

#include "tools/zenvo-tool/Subcommand.h"
#include "transport/ByteMaps.h"
#include "transport/PacketCodec.h"

namespace zenvo::tool {
namespace {

// Each byte gives two lowercase digits, high nibble first: 0xAB becomes "ab".
std::string Hex(std::span<const std::uint8_t> bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

// Text of odd length is rejected, and empty text gives an empty byte list. Each pair is parsed
// with strtol in base 16. The checks on the first character reject a sign or a leading space that
// strtol would accept, so "-1" fails.
std::optional<std::vector<std::uint8_t>> Bytes(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = text.substr(i, 2);
    long v = std::strtol(pair.c_str(), &end, 16);
    if (*end != '\0' || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ') return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(v));
  }
  return bytes;
}

// Accepts whole decimal numbers from 0 to 65535 only.
std::optional<std::uint16_t> CommandId(const std::string& text) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 0 || v > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(v);
}

const char kUsage[] = "Usage: zenvo-tool wire maps | wire encode MAIN SUB HEX | wire decode HEX";

int Wire(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::printf(
        "%s\n\n"
        "  maps                 the send byte map as 512 lowercase hex digits (the receive map is its "
        "inverse)\n"
        "  encode MAIN SUB HEX  the packet exactly as the client writes it: header, mapped bytes, check "
        "code,\n"
        "                       compressed when that makes it shorter\n"
        "  decode HEX           \"MAIN SUB PAYLOAD\" of a packet; exits 1 when it does not decode\n",
        kUsage);
    return 0;
  }
  if (args.size() == 1 && args[0] == "maps") {
    // The map holds 256 bytes, so it prints as 512 hex digits.
    std::printf("%s\n", Hex(kSendByteMap).c_str());
    return 0;
  }
  if (args.size() == 4 && args[0] == "encode") {
    auto main = CommandId(args[1]), sub = CommandId(args[2]);
    auto payload = Bytes(args[3]);
    if (!main || !sub) return UsageError("wire", "command ids are numbers from 0 to 65535");
    if (!payload) return UsageError("wire", "the payload must be hexadecimal digits, two per byte");
    // A payload larger than kPacketMaxPayload is refused before encoding, as a usage error.
    if (payload->size() > kPacketMaxPayload) return UsageError("wire", "a payload holds at most 16376 bytes");
    PacketCodec codec;
    auto packet = codec.Encode(*main, *sub, payload->data(), payload->size());
    // An empty result is how Encode reports that no packet could be built.
    if (packet.empty()) return Fail("wire", "the packet could not be encoded");
    std::printf("%s\n", Hex(packet).c_str());
    return 0;
  }
  if (args.size() == 2 && args[0] == "decode") {
    auto packet = Bytes(args[1]);
    if (!packet) return UsageError("wire", "the packet must be hexadecimal digits, two per byte");
    PacketCodec codec;
    PacketCommand command;
    std::span<const std::uint8_t> payload;
    // The payload span is printed while both the codec and the packet buffer are still alive,
    // since it may point into either.
    if (!codec.Decode(packet->data(), packet->size(), command, payload)) {
      return Fail("wire", "not a valid packet (size, Mapped flag, compression or check code)");
    }
    std::printf("%u %u %s\n", command.mainCommand, command.subCommand, Hex(payload).c_str());
    return 0;
  }
  // Any other word count or action falls back to the usage line, which exits with 2.
  return UsageError("wire", kUsage);
}

const bool kRegistered = RegisterSubcommand(
    {"wire", "maps | encode MAIN SUB HEX | decode HEX",
     "the send byte map (512 hex digits); a packet as the client writes it; a packet's command and payload",
     Wire});

}  // namespace
}  // namespace zenvo::tool
