/*
 * Turns the launcher's arguments into the hall's command line and decides whether the launcher
 * hands over to the hall, ends, or goes on as a normal start. HandOverArguments builds its text
 * with HandOverCommandLine, so the hall receives exactly the line the launcher parsed.
 */
#include "shell/LauncherStartup.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "shell/HallCommandLine.h"
#include "shell/HallStartup.h"
#include "update/HallHandOver.h"
#include "update/UpdateFolder.h"

namespace zenvo {

std::string HandOverCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {};
  std::string text;
  for (const auto& argument : arguments) {
    if (!text.empty()) text += ' ';
    text += argument;
  }
  // With arguments {"a", "b"} the text becomes " a b"; a first argument that already starts with a
  // space keeps its single space.
  if (text.empty() || text.front() != ' ') text.insert(text.begin(), ' ');
  if (text.size() >= kHallCommandLineCapacity) {
    // The cut starts at capacity − 1 bytes and steps back over UTF-8 continuation bytes, so no
    // character is split and the text may end a few bytes short.
    std::size_t end = kHallCommandLineCapacity - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
  }
  return text;
}

LauncherStart HandOverArguments(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return LauncherStart::NoArguments;
  platform::SleepMs(kHandOverWaitMs);
  const std::string commandLine = HandOverCommandLine(arguments);
  const auto line = ParseHallCommandLine(commandLine);
  if (!line) return LauncherStart::End;
  if (!line->updateFolder.empty()) ApplyUpdateFolder(line->updateFolder);
  // The private hand-over is the hall's to read; it goes when no hall will.
  if (!line->account || line->account->empty()) {
    DropHandOver(commandLine);
    return LauncherStart::End;
  }
  platform::Process::Options options;
  options.workingDirectory = platform::CurrentDirectory();
  if (platform::Process::Start(kHallExecutable, {commandLine}, options)) return LauncherStart::HandedOver;
  DropHandOver(commandLine);
  return LauncherStart::Continue;
}

}  // namespace zenvo
