// Subcommands of zenvo-tool. Each prints its result on standard output and returns 0; a
// failure prints a clear message on standard error and returns 1 (Fail), wrong arguments
// return 2 (UsageError). "--help" (or "-h") alone prints the command's help, starting with
// "Usage: zenvo-tool NAME …", on standard output and returns 0; zenvo-tool hands "--help"
// after a command and one more word ("reg dump --help") to the command the same way.
#pragma once

#include <string>
#include <vector>

namespace zenvo::tool {

struct Subcommand {
  std::string name;                                  // first word on the command line ("digest", "reg", …)
  std::string usage;                                 // arguments, for --help ("TEXT")
  std::string summary;                               // one line for --help
  int (*run)(const std::vector<std::string>& args);  // the words after the name
};

// Registers a subcommand; used as `const bool kRegistered = RegisterSubcommand({...});`.
bool RegisterSubcommand(Subcommand command);
const std::vector<Subcommand>& Subcommands();

// Prints "zenvo-tool NAME: MESSAGE" on standard error and returns 1.
int Fail(const std::string& name, const std::string& message);
// Wrong arguments: prints "zenvo-tool NAME: MESSAGE" (MESSAGE: what is wrong, or the command's
// "Usage: …" line) and where the help is on standard error, and returns 2.
int UsageError(const std::string& name, const std::string& message);
// The arguments ask for the command's help: "--help" or "-h" alone.
bool WantsHelp(const std::vector<std::string>& args);

}  // namespace zenvo::tool
