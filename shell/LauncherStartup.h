// The launcher started with arguments: it only passes the command line on to the hall, after
// moving a downloaded update into place.
#pragma once

#include <string>
#include <vector>

namespace zenvo {

enum class LauncherStart {
  NoArguments,  // the normal start
  End,          // not a JSON object, or no account: the launcher ends
  HandedOver,   // "Halvix.exe" runs with the same command line: the launcher ends
  Continue,     // "Halvix.exe" could not be started: go on as without arguments
};

// The command line the hall receives for `arguments`: the arguments joined by spaces, cut to
// 511 bytes, with one space in front unless there is one already. Empty without arguments.
std::string HandOverCommandLine(const std::vector<std::string>& arguments);

// Waits 300 ms, reads the command line, moves "__download/<c>" over the program directory when
// "c" is given, and starts "Halvix.exe" with the same command line when "n" is given. The
// password's private hand-over ("k") is left to the hall, or deleted when no hall starts.
LauncherStart HandOverArguments(const std::vector<std::string>& arguments);

}  // namespace zenvo
