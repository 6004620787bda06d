// zenvo-tool: the command-line tool for operators and developers.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>

#include "tools/zenvo-tool/Subcommand.h"

namespace zenvo::tool {

namespace {
std::vector<Subcommand>& registry() {
  static std::vector<Subcommand> list;
  return list;
}
}  // namespace

bool RegisterSubcommand(Subcommand command) {
  registry().push_back(std::move(command));
  return true;
}

const std::vector<Subcommand>& Subcommands() {
  std::sort(registry().begin(), registry().end(),
            [](const Subcommand& a, const Subcommand& b) { return a.name < b.name; });
  return registry();
}

int Fail(const std::string& name, const std::string& message) {
  std::cerr << "zenvo-tool " << name << ": " << message << "\n";
  return 1;
}

}  // namespace zenvo::tool

namespace {
void PrintHelp() {
  std::cout << "Usage: zenvo-tool COMMAND [ARGUMENTS]\n\n"
               "The command-line tool of the Zenvo game centre client, for operators and developers.\n"
               "Each command prints one result on standard output and exits 0, or says what went\n"
               "wrong on standard error and exits 1.\n\nCommands:\n";
  for (const auto& c : zenvo::tool::Subcommands()) {
    std::cout << "  " << c.name << (c.usage.empty() ? "" : " " + c.usage) << "\n      " << c.summary << "\n";
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h" ||
      std::string(argv[1]) == "help") {
    PrintHelp();
    return argc < 2 ? 1 : 0;
  }
  const std::string name = argv[1];
  for (const auto& c : zenvo::tool::Subcommands()) {
    if (c.name == name) return c.run(std::vector<std::string>(argv + 2, argv + argc));
  }
  return zenvo::tool::Fail(name, "unknown command; see zenvo-tool --help");
}
