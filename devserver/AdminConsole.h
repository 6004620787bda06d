// The operator's commands to the stand-in game server, one per line on standard input: room
// messages, horns, system messages and sending a player out of a room.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace zenvo::devserver {

class GameServer;

class AdminConsole {
 public:
  AdminConsole(GameServer& server, std::function<void(const std::string&)> log);
  ~AdminConsole();
  AdminConsole(const AdminConsole&) = delete;
  AdminConsole& operator=(const AdminConsole&) = delete;

  // Carries out one command line; the answer ("ok: …" or what is wrong with the line).
  std::string HandleLine(std::string_view line);
  // Reads command lines from `fd` through the event loop until it ends (its end is no error);
  // false when `fd` cannot be read.
  bool Listen(int fd);

  // The commands, for --help.
  static const char* Help();

 private:
  void OnReadable();

  GameServer& m_server;
  std::function<void(const std::string&)> m_log;
  std::unique_ptr<QSocketNotifier> m_notifier;
  int m_fd = -1;
  std::string m_pending;    // an unfinished line
  bool m_skipping = false;  // dropping the rest of an overlong line
};

}  // namespace zenvo::devserver
