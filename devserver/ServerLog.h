// The stand-in servers' log on standard error, one line per event. Lines are gathered and
// written together when the event loop has nothing left to do, when a good deal has gathered
// and when the log goes (at exit, also after SIGINT or SIGTERM), not with one write per line.
#pragma once

#include <QMetaObject>
#include <string>

namespace zenvo::devserver {

class ServerLog {
 public:
  // Flushes whenever the event loop of the calling thread is about to wait.
  ServerLog();
  ~ServerLog();
  ServerLog(const ServerLog&) = delete;
  ServerLog& operator=(const ServerLog&) = delete;

  void Line(const std::string& line);
  void Flush();

 private:
  std::string m_pending;
  QMetaObject::Connection m_idle;
};

}  // namespace zenvo::devserver
