// zenvo-tool: the command-line tool for operators and developers.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>

#include "tools/zenvo-tool/Subcommand.h"

namespace zenvo::tool {

namespace {
// The list is a function-local static, built on the first call whenever that comes, and shared by
// every registration and lookup.
std::vector<Subcommand>& registry() {
  static std::vector<Subcommand> list;
  return list;
}
}  // namespace

// Names are not checked; with two equal names main runs the first match after sorting, and
// std::sort keeps no order among equal names.
bool RegisterSubcommand(Subcommand command) {
  registry().push_back(std::move(command));
  return true;
}

// Sorts the registry in place on each call, so the usage listing and the lookup in main both see
// commands by name.
const std::vector<Subcommand>& Subcommands() {
  std::sort(registry().begin(), registry().end(),
            [](const Subcommand& a, const Subcommand& b) { return a.name < b.name; });
  return registry();
}

// Exit status 1 is for a command that failed; UsageError below uses 2 for wrong arguments, as
// PrintUsage tells the user.
int Fail(const std::string& name, const std::string& message) {
  std::cerr << "zenvo-tool " << name << ": " << message << "\n";
  return 1;
}

int UsageError(const std::string& name, const std::string& message) {
  std::cerr << "zenvo-tool " << name << ": " << message << "\nSee zenvo-tool " << name << " --help.\n";
  return 2;
}

// Matches only a lone help word, the single form main rewrites every help request into.
bool WantsHelp(const std::vector<std::string>& args) {
  return args.size() == 1 && (args[0] == "--help" || args[0] == "-h");
}

}  // namespace zenvo::tool

namespace {

void PrintUsage(std::ostream& out) {
  out << "Usage: zenvo-tool COMMAND [ARGUMENTS]\n\n"
         "The command-line tool of the Zenvo game centre client, for operators and developers.\n"
         "Each command prints its result on standard output and exits 0, or says what went wrong\n"
         "on standard error and exits 1; wrong arguments exit 2. \"zenvo-tool COMMAND --help\"\n"
         "(also \"zenvo-tool help COMMAND\") explains a command.\n\nCommands:\n";
  for (const auto& c : zenvo::tool::Subcommands()) {
    out << "  " << c.name << (c.usage.empty() ? "" : " " + c.usage) << "\n      " << c.summary << "\n";
  }
}

bool IsHelpWord(const std::string& word) {
  return word == "--help" || word == "-h";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty()) {
    PrintUsage(std::cerr);
    return 2;
  }
  if (IsHelpWord(words[0]) || (words[0] == "help" && words.size() == 1)) {
    PrintUsage(std::cout);
    return 0;
  }
  // "help COMMAND" and "COMMAND [WORD] --help" ask the command for its help.
  std::string name = words[0];
  std::vector<std::string> args(words.begin() + 1, words.end());
  if (name == "help") {
    // words has at least two entries here, because a lone "help" was answered above.
    name = words[1];
    args = {"--help"};
  } else if (!args.empty() && args.size() <= 2 && IsHelpWord(args.back())) {
    args = {"--help"};
  }
  for (const auto& c : zenvo::tool::Subcommands()) {
    if (c.name == name) return c.run(args);
  }
  std::cerr << "zenvo-tool: unknown command '" << name << "'\n";
  PrintUsage(std::cerr);
  return 2;
}
