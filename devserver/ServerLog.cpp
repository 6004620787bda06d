/*
 * Gathers prefixed log lines in one string and writes them to standard error with a single fwrite.
 * This happens when the thread's event dispatcher is about to block, when 64 KiB have gathered, or
 * when the log is destroyed.
 */
#include "devserver/ServerLog.h"

#include <QAbstractEventDispatcher>
#include <QObject>
#include <cstdio>

namespace zenvo::devserver {

namespace {
// Written at once beyond this many gathered bytes.
constexpr std::size_t kMaxGathered = 64 * 1024;
}  // namespace

ServerLog::ServerLog() {
  // Without a dispatcher on this thread there is no idle flush; only the size limit and the
  // destructor write.
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
    m_idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { Flush(); });
  }
}

ServerLog::~ServerLog() {
  // The connection is cut before the final write, so the dispatcher cannot call Flush on a
  // destroyed log.
  QObject::disconnect(m_idle);
  Flush();
}

void ServerLog::Line(const std::string& line) {
  m_pending += "zenvo-devserver: ";
  m_pending += line;
  m_pending += '\n';
  if (m_pending.size() >= kMaxGathered) Flush();
}

void ServerLog::Flush() {
  if (m_pending.empty()) return;
  std::fwrite(m_pending.data(), 1, m_pending.size(), stderr);
  std::fflush(stderr);
  m_pending.clear();
}

}  // namespace zenvo::devserver
