/*
 * Starts the hall program with a sign-in command line and keeps a process-wide flag that makes
 * each hall start also name the "plaza" item, so that the hall installs an update the launcher
 * downloaded. StartHall builds the line, launches the hall and clears the flag on success. On
 * failure it drops the private hand-over the line names and writes the error code to a log file in
 * the current directory. StartHallForUpdate launches with the update-only line, and does so only
 * while the flag is set.
 */
#include "update/HallHandOver.h"

#include <cerrno>
#include <fstream>

#include "platform/Files.h"
#include "platform/Process.h"
#include "shell/HallCommandLine.h"
#include "update/UpdateItem.h"

namespace zenvo {
namespace {

bool g_updatePending = false;

// Starts the hall with `commandLine` as its one argument; the error code when it fails.
int LaunchHall(const std::string& commandLine) {
  platform::Process::Options options;
  options.workingDirectory = platform::CurrentDirectory();
  // errno is cleared first so that a code left over from an earlier call is not reported for this
  // start.
  errno = 0;
  auto process = platform::Process::Start(kHallExecutable, {commandLine}, options);
  if (process) return 0;
  // A failure that sets no errno is reported as ENOENT, so a failed start is never returned as 0,
  // which callers read as success.
  return errno != 0 ? errno : ENOENT;
}

}  // namespace

void CHallHandOver::SetUpdatePending(bool pending) {
  g_updatePending = pending;
}

bool CHallHandOver::IsUpdatePending() {
  return g_updatePending;
}

std::u16string CHallHandOver::RemoveSpaces(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size());
  for (const char16_t c : text) {
    if (c != u' ') result.push_back(c);
  }
  return result;
}

std::string CHallHandOver::SignInCommandLine(std::u16string_view account, std::u16string_view password,
                                             bool remember, bool automatic) {
  return BuildHallCommandLine(account, password, remember, automatic,
                              g_updatePending ? std::string_view(kPlazaItemName) : std::string_view());
}

std::string CHallHandOver::LogText(int error) {
  return kHandOverLogPrefix + std::to_string(error);
}

bool CHallHandOver::StartHall(std::u16string_view account, std::u16string_view password, bool remember,
                              bool automatic) {
  const std::string commandLine = SignInCommandLine(account, password, remember, automatic);
  // An empty line means no command line was built: nothing is launched and the flag stays set.
  if (commandLine.empty()) return false;
  const int error = LaunchHall(commandLine);
  if (error == 0) {
    g_updatePending = false;
    return true;
  }
  // No hall will read the private hand-over, so it is removed before the failure is logged.
  DropHandOver(commandLine);
  std::ofstream log(platform::CurrentDirectory() + "/" + kHandOverLogFile,
                    std::ios::binary | std::ios::trunc);
  log << LogText(error);
  return false;
}

bool CHallHandOver::StartHallForUpdate() {
  if (!g_updatePending) return false;
  // The flag is not cleared here, whatever the launch result.
  return LaunchHall(BuildUpdateOnlyCommandLine(kPlazaItemName)) == 0;
}

}  // namespace zenvo
