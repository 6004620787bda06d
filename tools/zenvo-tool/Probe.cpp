// zenvo-tool probe: connects to a login or game server with the client's own packet socket and
// prints what happens: the link, every packet delivered, the close.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "tools/zenvo-tool/Subcommand.h"
#include "transport/TCPSocket.h"

namespace zenvo::tool {
namespace {

// One --send packet: its main and sub command and its raw payload, sent once the link is up.
struct Packet {
  std::uint16_t main = 0, sub = 0;
  std::vector<std::uint8_t> payload;
};

// This is the same parser as logon's; each copy lives in its own file's unnamed namespace, so the
// names do not clash.
std::optional<long> Number(const std::string& text, long low, long high) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < low || v > high) return std::nullopt;
  return v;
}

// The text is read as pairs of hexadecimal digits, so "0aFF" gives {0x0a, 0xff}. Odd length is
// refused, and empty text gives an empty payload.
std::optional<std::vector<std::uint8_t>> Bytes(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const std::string pair = text.substr(i, 2);
    char* end = nullptr;
    long v = std::strtol(pair.c_str(), &end, 16);
    // strtol would accept a sign or a leading blank, as in "-1", "+f" or " f", so those first
    // characters are refused. A pair such as "0x" stops parsing at "x" and fails the end check.
    if (*end != '\0' || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ') return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(v));
  }
  return bytes;
}

// Prints each socket event and sends the queued packets once the link is up. Probe reads linked
// and shut to decide when to stop and what to exit with.
class ProbeSink final : public ITCPSocketSink {
 public:
  ITCPSocket* socket = nullptr;
  std::vector<Packet> toSend;
  bool linked = false;
  bool shut = false;

  // Nothing is freed: the sink is a local object of Probe.
  void Release() override {}
  // Answers only for the socket-sink and base interfaces, returning this object cast to each; any
  // other request gets null.
  void* QueryInterface(const Guid& guid, std::uint32_t version) override {
    if (QueryMatches<ITCPSocketSink>(guid, version)) return static_cast<ITCPSocketSink*>(this);
    if (QueryMatches<IUnknownEx>(guid, version)) return static_cast<IUnknownEx*>(this);
    return nullptr;
  }
  // On a successful link the queued packets go out in command-line order. Their sizes fit 16 bits
  // because Probe checked each payload against kPacketMaxPayload.
  bool OnSocketLink(std::uint16_t, int errorCode) override {
    std::printf("link %d\n", errorCode);
    std::fflush(stdout);
    if (errorCode == 0) {
      linked = true;
      for (const auto& p : toSend) {
        socket->SendData(p.main, p.sub, p.payload.data(), static_cast<std::uint16_t>(p.payload.size()));
      }
    }
    return true;
  }
  bool OnSocketShut(std::uint16_t, std::uint8_t reason) override {
    std::printf("shut %u\n", reason);
    std::fflush(stdout);
    shut = true;
    return true;
  }
  // Each byte becomes two lowercase digits, high nibble first, so {0x1a, 0x05} prints as "1a05".
  bool OnSocketRead(std::uint16_t, PacketCommand command, const void* data, std::uint16_t size) override {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::uint16_t i = 0; i < size; ++i) {
      hex += kDigits[bytes[i] >> 4];
      hex += kDigits[bytes[i] & 0x0F];
    }
    std::printf("read %u %u %u %s\n", command.mainCommand, command.subCommand, size, hex.c_str());
    std::fflush(stdout);
    return true;
  }
};

const char kUsage[] = "Usage: zenvo-tool probe HOST PORT [--seconds N] [--send MAIN SUB HEX]...";

int Probe(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::printf(
        "%s\n\n"
        "Connects to a login or game server with the client's packet socket and prints one line per\n"
        "event: \"link ERROR\" (0 once the handshake is done), \"read MAIN SUB SIZE HEX\" for every\n"
        "packet delivered (keep-alive probes are echoed silently), \"shut REASON\" (1 by request,\n"
        "2 by the server, 3 connect failed, 4 error). Each --send packet goes out once the link is up.\n"
        "After N seconds (default 5) the connection is closed by request. Exits 0 when the link came up.\n",
        kUsage);
    return 0;
  }
  // HOST and PORT must come first; the options follow from the third word.
  if (args.size() < 2) return UsageError("probe", kUsage);
  const std::string host = args[0];
  auto port = Number(args[1], 1, 65535);
  if (!port) return UsageError("probe", "the port is a number from 1 to 65535");
  long seconds = 5;
  ProbeSink sink;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--seconds" && i + 1 < args.size()) {
      // Zero seconds is allowed. The deadline is then already reached, the wait loop never runs,
      // and the socket is closed at once, so the link usually is not up and the exit status is 1.
      auto n = Number(args[++i], 0, 86400);
      if (!n) return UsageError("probe", "--seconds takes a number of seconds from 0 to 86400");
      seconds = *n;
    } else if (args[i] == "--send" && i + 3 < args.size()) {
      auto main = Number(args[i + 1], 0, 0xFFFF), sub = Number(args[i + 2], 0, 0xFFFF);
      auto payload = Bytes(args[i + 3]);
      if (!main || !sub || !payload || payload->size() > kPacketMaxPayload) {
        return UsageError("probe",
                          "--send takes MAIN SUB (0-65535) and a payload of at most 16376 bytes in hex");
      }
      sink.toSend.push_back({static_cast<std::uint16_t>(*main), static_cast<std::uint16_t>(*sub), *payload});
      // Skips the three values just consumed; the loop's ++i then moves past "--send".
      i += 3;
    } else {
      return UsageError("probe", kUsage);
    }
  }

  // The arguments are static, so the array passed to InitApplication stays valid after this point.
  static int argc = 1;
  static char name[] = "zenvo-tool";
  static char* argv[] = {name, nullptr};
  platform::InitApplication(argc, argv);

  CTCPSocketHelper socket;
  if (!socket.CreateInstance()) return Fail("probe", socket.GetErrorDescribe());
  // The socket is set in the sink before connecting, so OnSocketLink can send the queued packets.
  sink.socket = socket.GetInterface();
  socket->SetSocketSink(&sink);
  // ConnectUnderWay means the connection has only started; the link result arrives later through
  // OnSocketLink.
  if (socket->ConnectServer(platform::Utf8ToUtf16(host), static_cast<std::uint16_t>(*port)) !=
      ConnectUnderWay) {
    return Fail("probe", "cannot connect to " + host + ":" + args[1] + " (is the host name right?)");
  }
  const std::uint64_t deadline = platform::NowMs() + static_cast<std::uint64_t>(seconds) * 1000;
  while (!sink.shut && platform::NowMs() < deadline) {
    platform::PumpUntil([&] { return sink.shut || platform::NowMs() >= deadline; }, 100);
  }
  // A close by request is made only when the server has not already shut the connection.
  if (!sink.shut) socket->CloseSocket();
  // The exit status depends only on whether the link came up, not on how or when it closed.
  return sink.linked ? 0 : 1;
}

// The value is stored so that the registration runs during static initialization of this file.
const bool kRegistered = RegisterSubcommand(
    {"probe", "HOST PORT [--seconds N] [--send MAIN SUB HEX]...",
     "connect with the client's packet socket; print link, read and shut lines; close after N s (default 5)",
     Probe});

}  // namespace
}  // namespace zenvo::tool
