// Subcommands of zenvo-tool. Each prints one result line on standard output and returns 0,
// or prints a clear message on standard error and returns 1.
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

}  // namespace zenvo::tool
