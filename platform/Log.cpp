/*
 * Writes one diagnostic line to standard error, prefixed with the program's name; a mutex keeps
 * lines from different threads whole.
 */
#include "platform/Log.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/Files.h"

namespace zenvo::platform {

void LogLine(std::string_view text) {
  static std::mutex mutex;
  const std::string line = ProgramName() + ": " + std::string(text) + "\n";
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace zenvo::platform
