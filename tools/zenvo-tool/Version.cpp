// zenvo-tool file-version PATH: the stamped four-part version of an executable.
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "platform/Files.h"
#include "tools/zenvo-tool/Subcommand.h"

namespace zenvo::tool {
namespace {

int FileVersion(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::cout << "Usage: zenvo-tool file-version PATH\n\n"
                 "Prints the four-part version stamped into an executable of this project, as the\n"
                 "launcher reads the hall's version (\"Halvix.exe\"); 0.0.0.0 for a file without one.\n";
    return 0;
  }
  if (args.size() != 1) return UsageError("file-version", "Usage: zenvo-tool file-version PATH");
  std::error_code ec;
  // The error_code overload makes an unreadable path return false instead of throwing, which is
  // reported as a missing file.
  if (!std::filesystem::is_regular_file(args[0], ec)) return Fail("file-version", "no such file: " + args[0]);
  std::uint64_t v = platform::ReadFileVersion(args[0]);
  std::printf("%u.%u.%u.%u\n", static_cast<unsigned>(v >> 48), static_cast<unsigned>((v >> 32) & 0xFFFF),
              static_cast<unsigned>((v >> 16) & 0xFFFF), static_cast<unsigned>(v & 0xFFFF));
  return 0;
}

const bool kRegistered = RegisterSubcommand(
    {"file-version", "PATH", "the stamped version of an executable (0.0.0.0: none)", FileVersion});

}  // namespace
}  // namespace zenvo::tool
