/*
 * Turns operator text from a file descriptor into calls on the game server. Listen hooks the
 * descriptor into the Qt event loop, and OnReadable gathers bytes in m_pending and cuts them at
 * newlines. Each line goes to HandleLine, which reads the command word, then the room id every
 * command needs, then the command's own arguments, and the answer goes to the log callback.
 */
#include "devserver/AdminConsole.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <limits>
#include <utility>

#include "devserver/GameServer.h"
#include "platform/TextCodec.h"

namespace zenvo::devserver {

namespace {

// A line longer than this is dropped unread.
constexpr std::size_t kMaxLine = 8192;

// Splits off the next word of `rest` (words are separated by spaces and tabs).
std::string_view NextWord(std::string_view& rest) {
  // With only blanks or nothing left, the view is emptied so that later calls also give empty
  // words.
  const std::size_t start = rest.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(start);
  // When no blank follows, find_first_of gives npos and min clamps it, so the word runs to the
  // end.
  const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
  const std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

// The rest of the line without its leading blanks.
std::string_view Rest(std::string_view rest) {
  const std::size_t start = rest.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view{} : rest.substr(start);
}

// A decimal number, or hexadecimal after "0x", within `max`.
template <typename T>
bool ParseNumber(std::string_view text, T& value, std::uint64_t max = std::numeric_limits<T>::max()) {
  // Example: "0x1F" drops its prefix and parses as 31 in base 16, while "0x" alone stays in base
  // 10 and fails because from_chars stops after the "0".
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
  // The whole text must be digits, so "12ab", "" and a leading "-" are refused, and so is 70000
  // for a uint16_t, since max defaults to the target type's limit.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || number > max) return false;
  value = static_cast<T>(number);
  return true;
}

}  // namespace

AdminConsole::AdminConsole(GameServer& server, std::function<void(const std::string&)> log)
    : m_server(server), m_log(std::move(log)) {}

AdminConsole::~AdminConsole() = default;

const char* AdminConsole::Help() {
  return "  message ROOMID TEXT        a room message to everyone in the room\n"
         "  horn ROOMID NAME TEXT      a small horn from NAME\n"
         "  bighorn ROOMID NAME TEXT   a big horn from NAME\n"
         "  system ROOMID FLAGS TEXT   a system message; FLAGS decimal or 0x hex (1 chat line,\n"
         "                             2 message box, 0x100 close the room, 0x200 close the game)\n"
         "  kick ROOMID USERID         sends a player out of the room with a system message\n";
}

std::string AdminConsole::HandleLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  // Each NextWord call shrinks rest, and Rest(rest) then gives the remaining text with its inner
  // spaces kept.
  std::string_view rest = line;
  const std::string_view command = NextWord(rest);
  // A blank line has no answer, so OnReadable logs nothing for it.
  if (command.empty()) return {};
  std::uint16_t roomId = 0;
  // Every command takes the room id right after its name, so it is checked once here, and ids
  // above 65535 fail.
  if (!ParseNumber(NextWord(rest), roomId)) return "error: " + std::string(command) + " needs a room id";
  const std::string room = "room " + std::to_string(roomId);
  // Any false from the server is reported as the room not existing.
  auto done = [&](bool ok) {
    return ok ? "ok: " + std::string(command) + " to " + room : "error: no " + room;
  };

  if (command == "message") {
    if (Rest(rest).empty()) return "error: message needs a text";
    return done(m_server.SendRoomMessage(roomId, platform::Utf8ToUtf16(Rest(rest))));
  }
  if (command == "horn" || command == "bighorn") {
    const std::string_view name = NextWord(rest);
    if (name.empty() || Rest(rest).empty())
      return "error: " + std::string(command) + " needs a name and a text";
    const std::uint32_t kind = command == "horn" ? kHornKindSmall : 1;
    return done(
        m_server.SendHorn(roomId, kind, platform::Utf8ToUtf16(name), platform::Utf8ToUtf16(Rest(rest))));
  }
  if (command == "system") {
    std::uint16_t flags = 0;
    // The flags must fit in 16 bits, which takes in 0x100 and 0x200 from the help, and a text must
    // follow them.
    if (!ParseNumber(NextWord(rest), flags) || Rest(rest).empty()) {
      return "error: system needs flags (decimal or 0x hex) and a text";
    }
    return done(m_server.SendSystemMessage(roomId, flags, platform::Utf8ToUtf16(Rest(rest))));
  }
  if (command == "kick") {
    std::uint32_t userId = 0;
    if (!ParseNumber(NextWord(rest), userId)) return "error: kick needs a user id";
    if (!m_server.Kick(roomId, userId))
      return "error: user " + std::to_string(userId) + " is not connected to " + room;
    return "ok: kick " + std::to_string(userId) + " from " + room;
  }
  return "error: unknown command " + std::string(command) + " (message, horn, bighorn, system, kick)";
}

bool AdminConsole::Listen(int fd) {
  // F_GETFD fails on a descriptor that is not open, so Listen returns false before anything is set
  // up.
  if (::fcntl(fd, F_GETFD) == -1) return false;
  // A server started in the background of a terminal must not be stopped for reading it: the
  // read fails instead and the console goes quiet.
  std::signal(SIGTTIN, SIG_IGN);
  m_fd = fd;
  m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
  return true;
}

void AdminConsole::OnReadable() {
  char buffer[4096];
  const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
  // When there is nothing to read yet or the read was interrupted, the notifier stays armed and
  // fires again.
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) {
    // The end of the input (or a terminal it may not read): the server runs on without its
    // console.
    m_notifier->setEnabled(false);
    // A last line without a newline is still carried out once the input ends.
    if (!m_pending.empty()) m_log("admin: " + HandleLine(std::exchange(m_pending, {})));
    return;
  }
  m_pending.append(buffer, static_cast<std::size_t>(n));
  std::size_t end;
  while ((end = m_pending.find('\n')) != std::string::npos) {
    const std::string line = m_pending.substr(0, end);
    m_pending.erase(0, end + 1);
    // After an overlong line was dropped, its tail up to the newline is thrown away rather than
    // run as a command.
    if (std::exchange(m_skipping, false)) continue;  // the end of an overlong line
    if (const std::string answer = HandleLine(line); !answer.empty()) m_log("admin: " + answer);
  }
  // Only what remains after the complete lines were taken counts here, so a long line whose
  // newline arrives in the same read is still handled.
  if (m_pending.size() > kMaxLine) {
    m_log("admin: a line of more than " + std::to_string(kMaxLine) + " bytes was dropped");
    m_pending.clear();
    m_skipping = true;
  }
}

}  // namespace zenvo::devserver
