// zenvo-tool stream: signs in as `logon` does, opens the stream link to a stream room through the
// hall's own link (CDoData) and dispatcher, and prints one line per message the service sends.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "bridge/DoData.h"
#include "bridge/StreamDispatcher.h"
#include "bridge/StreamRecords.h"
#include "catalog/PlatformProxy.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "room/proto/StreamMessages.h"
#include "tools/zenvo-tool/ConsolePlaza.h"
#include "tools/zenvo-tool/Subcommand.h"
#include "update/GlobalUnits.h"

namespace zenvo::tool {
namespace {

using stream::StreamDirection;

const char kUsage[] = "Usage: zenvo-tool stream --dir PROGRAMDIR ACCOUNT PASSWORD SERVERID [--seconds N]";

// The dispatcher tick of the hall frame.
constexpr int kTickMs = 20;
// How long the link may take to come up.
constexpr std::uint64_t kLinkDeadlineMs = 30000;

// Parses a whole decimal number within [low, high]. Empty text, trailing characters ("12x"), or a
// value outside the range (0 with low 1) gives nullopt.
std::optional<long> Number(const std::string& text, long low, long high) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < low || v > high) return std::nullopt;
  return v;
}

// What the hall frame would be for the link: one handler per message type, each printing a line.
class StreamPrinter {
 public:
  // Set on the first tick that sees a succeeded connect. From then on, link-state records count as
  // closes and not as connect failures.
  bool linked = false;    // the connection came up
  // Passed to KeepAliveTick on each tick, so keep-alives start only after the login message has
  // been parsed.
  bool loggedIn = false;  // the service accepted the login (keep-alives from then on)
  // Once set, the main loop stops at its next check.
  bool closed = false;    // the link went down or never came up
  // The run length (--seconds) is measured from this time and not from the start of the connect.
  std::uint64_t linkedAt = 0;

  // Each handler captures its own type by value, so one OnMessage serves every hall-bound type.
  // The byte-table message is skipped. The link-state record uses the length argument to carry its
  // code.
  explicit StreamPrinter(CStreamDispatcher& dispatcher) : m_dispatcher(dispatcher) {
    for (const stream::StreamMessageType& entry : stream::StreamMessageTypes()) {
      if (entry.direction != StreamDirection::kToHall || entry.type == stream::kMsgByteTable) continue;
      const std::uint16_t type = entry.type;
      dispatcher.RegisterHandler(type, this, [this, type](const void* payload, std::uint32_t length) {
        OnMessage(type, payload, length);
      });
    }
    dispatcher.RegisterHandler(kRecordLinkState, this,
                               [this](const void*, std::uint32_t code) { OnLinkState(code); });
  }
  // Removes every handler that captures this, so the dispatcher never calls into a destroyed
  // printer. In Stream the printer is declared after the dispatcher, so it is destroyed first
  // while the dispatcher still exists.
  ~StreamPrinter() { m_dispatcher.UnregisterOwner(this); }
  // Copying is deleted because the registered lambdas hold the address of this object; a copy
  // would have no handlers.
  StreamPrinter(const StreamPrinter&) = delete;
  StreamPrinter& operator=(const StreamPrinter&) = delete;

  // The connection is up (seen on a tick, before the messages of that tick are dispatched).
  void OnLinked() {
    // Stream calls this on every tick once a connect has succeeded, so only the first call records
    // linkedAt and prints the line.
    if (linked) return;
    linked = true;
    linkedAt = platform::NowMs();
    Line("stream link 0");
  }

 private:
  void OnMessage(std::uint16_t type, const void* payload, std::uint32_t length) {
    const stream::StreamMessageType* entry = stream::FindStreamMessageType(type, StreamDirection::kToHall);
    const std::string head = "stream " + std::to_string(type);
    auto body = stream::NewStreamBody(type, StreamDirection::kToHall);
    // Types with no message body print the table's text (or "-" without an entry), plus the byte
    // count when the payload is not empty.
    if (!body) {
      Line(head + " " + (entry != nullptr ? std::string(entry->what) : std::string("-")) +
           (length > 0 ? " " + std::to_string(length) + " bytes" : std::string()));
      return;
    }
    const std::string name = body->GetDescriptor()->name();
    // A payload that does not parse is reported, and the link stays open.
    if (!stream::ParseStreamBody(*body, payload, length)) {
      Line(head + " " + name + " malformed (" + std::to_string(length) + " bytes)");
      return;
    }
    // The login message prints "login-ok" first, then its own fields like any other message.
    if (type == stream::kMsgLogin) {
      loggedIn = true;
      Line("stream login-ok");
    }
    const std::string fields = stream::StreamTextLine(*body);
    Line(head + " " + name + (fields.empty() ? std::string() : " " + fields));
  }

  // Before the link came up the records are a failed connect: the close reason, then the socket
  // error, which is what the line shows.
  void OnLinkState(std::uint32_t code) {
    // Before the link is up, a failed connect yields two records. The first is the close reason
    // and is only counted; the second is the socket error and is printed. A single record
    // therefore leaves closed false, and the loop ends at the connect deadline instead.
    if (!linked) {
      if (++m_failureRecords < 2) return;
      Line("stream link " + std::to_string(code));
    } else {
      Line("stream closed " + std::to_string(code));
    }
    closed = true;
  }

  CStreamDispatcher& m_dispatcher;
  int m_failureRecords = 0;
};

int Stream(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::printf(
        "%s\n\n"
        "Signs in as `zenvo-tool logon` does, opens the stream link to the stream room SERVERID (a\n"
        "game kind above 7000) at the current login server's host and the stream port of\n"
        "Config.ini, through the hall's own link and dispatcher, and prints one line per event:\n"
        "  stream link 0                       the connection is up\n"
        "  stream link ERROR                   the connection failed: the socket error, or 1 when\n"
        "                                      the connect could not even start\n"
        "  stream login-ok                     the service accepted the login (keep-alives follow)\n"
        "  stream MSGID MESSAGE-NAME FIELDS    a message and its fields in protobuf text format\n"
        "  stream 3000 keep-alive              the service's answer to a keep-alive\n"
        "  stream closed REASON                the link closed (1 by request, 2 by the service,\n"
        "                                      4 on an error)\n"
        "Exits 0 when N seconds (default 5) have passed with the link up; 1 when the sign-in is\n"
        "refused or the link fails or closes.\n",
        kUsage);
    return 0;
  }
  std::string directory;
  long seconds = 5;
  std::vector<std::string> words;
  // "--dir" and "--seconds" take the next word; every other word is positional. For example,
  // "--dir /p alice pw 7001 --seconds 10" leaves the words alice, pw and 7001. A flag given as the
  // last word falls through to the positional words.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--dir" && i + 1 < args.size()) {
      directory = args[++i];
    } else if (a == "--seconds" && i + 1 < args.size()) {
      auto n = Number(args[++i], 1, 3600);
      if (!n) return UsageError("stream", "--seconds takes a number of seconds from 1 to 3600");
      seconds = *n;
    } else {
      words.push_back(a);
    }
  }
  // A server id is read only when there are exactly three positional words. It must be between 1
  // and 65535, so the narrowing cast below keeps its value.
  const auto serverId = words.size() == 3 ? Number(words[2], 1, 65535) : std::nullopt;
  if (directory.empty() || !serverId) return UsageError("stream", kUsage);

  std::unique_ptr<ToolHall> hall = OpenToolHall("stream", directory);
  if (!hall) return 1;
  CGlobalUnits units;

  ConsolePlaza console;
  CPlatformProxy proxy;
  // A refused or failed sign-in exits with the code SignInAndWait returned.
  if (const int signedIn =
          SignInAndWait("stream", proxy, console, hall->config, words[0], words[1], false, false, 30);
      signedIn != 0) {
    return signedIn;
  }
  CGameServerItem* server = proxy.GetServerListData().FindGameServer(static_cast<std::uint16_t>(*serverId));
  if (server == nullptr) return Fail("stream", "the catalogue has no room " + words[2]);
  const std::uint16_t kindId = server->GetRecord().kindId;
  // Only game kinds above 7000 are stream rooms, so kind 7000 itself is refused here.
  if (kindId <= 7000) {
    return Fail("stream", "room " + words[2] + " is a packet room (game kind " + std::to_string(kindId) +
                              "); zenvo-tool room enters it");
  }

  // The order of declaration matters: the link and the printer both take the dispatcher.
  // Destruction runs in reverse, so both are gone before the dispatcher.
  CStreamDispatcher dispatcher;
  CDoData link(dispatcher);
  StreamPrinter printer(dispatcher);
  const std::string host = hall->config.GetCurrentLoginServer();
  if (!link.CreateNetwork()) return Fail("stream", "cannot create the stream network");
  // Any result other than "under way" means the connect failed at once. It is printed as the
  // "stream link" line before the failure message.
  if (const int result =
          link.Connect(host, hall->config.GetStreamPort(), static_cast<std::uint32_t>(*serverId));
      result != kStreamConnectUnderWay) {
    Line("stream link " + std::to_string(result));
    return Fail("stream", "cannot connect to the stream service at " + host + ":" +
                              std::to_string(hall->config.GetStreamPort()) + "; is zenvo-devserver running?");
  }

  const std::uint64_t connectDeadline = platform::NowMs() + kLinkDeadlineMs;
  // Before the link is up, the loop waits up to the 30 s connect deadline. After that, it runs
  // seconds past linkedAt: with seconds 5 and linkedAt 1000, it stops once NowMs reaches 6000. A
  // close ends it either way.
  auto finished = [&] {
    if (printer.closed) return true;
    if (!printer.linked) return platform::NowMs() >= connectDeadline;
    return platform::NowMs() >= printer.linkedAt + static_cast<std::uint64_t>(seconds) * 1000;
  };
  // The hall frame's tick: the link's state, the dispatcher's records, the keep-alive.
  while (!finished()) {
    // The predicate is never true, so each call pumps platform messages for one full tick.
    platform::PumpUntil([] { return false; }, kTickMs);
    // Marking the link before dispatching means a link that comes up and goes down within one tick
    // is reported as closed, not as a connect failure.
    if (link.GetConnectsSucceeded() > 0) printer.OnLinked();
    dispatcher.DispatchRecords();
    link.KeepAliveTick(printer.loggedIn);
  }
  // The result is taken before Close, because dispatching the close record below sets closed.
  const bool ok = printer.linked && !printer.closed;
  link.Close();
  dispatcher.DispatchRecords();  // the close of our own request
  // Neither linked nor closed means only the connect deadline ended the loop.
  if (!printer.linked && !printer.closed) {
    return Fail("stream", "the stream link did not come up within " + std::to_string(kLinkDeadlineMs / 1000) +
                              " s; is zenvo-devserver running with its stream service?");
  }
  return ok ? 0 : 1;
}

const bool kRegistered = RegisterSubcommand(
    {"stream", "--dir PROGRAMDIR ACCOUNT PASSWORD SERVERID [--seconds N]",
     "sign in, open the stream link to a stream room and print every message of the service", Stream});

}  // namespace
}  // namespace zenvo::tool
