// zenvo-tool's help and exit codes, for every command: "COMMAND --help" (and "COMMAND SUB
// --help", "help COMMAND") prints the command's help on standard output and exits 0; zenvo-tool
// alone prints its usage on standard error and exits 2; wrong arguments exit 2, failures 1; one
// spelling of "Usage:"; and the README lists every command.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace zenvo::test {
namespace {

struct ToolRun {
  // Stays -1 when popen fails or the tool did not exit normally.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// zenvo-tool with `args`, both of its outputs kept.
ToolRun Tool(const std::vector<std::string>& args) {
  const std::string errFile = FreshDirectory("tool-err") + "/err.txt";
  std::string command = ShellQuote(ProgramBinDirectory() + "/zenvo-tool");
  for (const auto& a : args) command += " " + ShellQuote(a);
  // popen only captures standard output, so standard error goes to a file; standard input from
  // /dev/null means a command that reads input gets end of file instead of waiting.
  command += " 2>" + ShellQuote(errFile) + " </dev/null";
  ToolRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  // Reads until fread returns 0 and appends exactly n bytes each time, so binary output survives.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = FileText(errFile);
  return run;
}

// The commands "zenvo-tool --help" lists.
std::vector<std::string> ListedCommands() {
  std::vector<std::string> names;
  const std::string help = Tool({"--help"}).out;
  // Matches a line starting with exactly two spaces and a lower-case name; "\n  file-md5 FILE"
  // yields "file-md5". A third space fails [a-z], so more deeply indented lines are skipped, and ^
  // lets the very first line count.
  static const std::regex kCommand(R"((?:^|\n)  ([a-z][a-z0-9-]*))");
  for (std::sregex_iterator it(help.begin(), help.end(), kCommand), end; it != end; ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

TEST(ZenvoToolHelpTest, EveryCommandExplainsItselfOnStandardOutput) {
  const std::vector<std::string> commands = ListedCommands();
  // Every command of the tool, so that a command that left the list is noticed too.
  EXPECT_EQ(std::set<std::string>(commands.begin(), commands.end()),
            (std::set<std::string>{"account", "digest", "file-md5", "file-version", "logon", "machine-serial",
                                   "probe", "publish", "reg", "register", "room", "scramble", "skin-preview", "stream",
                                   "unscramble", "update", "wire"}));
  for (const std::string& command : commands) {
    // Three spellings per command: "--help", "-h" and "help COMMAND".
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{command, "--help"}, std::vector<std::string>{command, "-h"},
          std::vector<std::string>{"help", command}}) {
      SCOPED_TRACE(args[0] + " " + args[1]);
      const ToolRun run = Tool(args);
      EXPECT_EQ(run.exitCode, 0);
      // rfind with position 0 is a starts-with test; the trace shows the first 80 characters when
      // it fails.
      EXPECT_EQ(run.out.rfind("Usage: zenvo-tool " + command, 0), 0u) << run.out.substr(0, 80);
      EXPECT_GT(run.out.size(), 40u);
      EXPECT_EQ(run.err, "");
    }
  }
}

TEST(ZenvoToolHelpTest, ACommandsSubcommandTakesHelpToo) {
  // The expected prefix names only the top-level command, so a subcommand's help may name the
  // subcommand after it.
  const std::vector<std::vector<std::string>> cases = {
      {"reg", "dump", "--help"},    {"update", "check", "--help"}, {"update", "download", "-h"},
      {"wire", "encode", "--help"}, {"wire", "decode", "--help"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.rfind("Usage: zenvo-tool " + args[0], 0), 0u) << run.out.substr(0, 80);
  }
}

TEST(ZenvoToolHelpTest, UsageErrorsExitTwoAndFailuresOne) {
  // With no arguments, the usage goes to standard error only and the exit code is 2.
  const ToolRun bare = Tool({});
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_EQ(bare.out, "");
  EXPECT_EQ(bare.err.rfind("Usage: zenvo-tool COMMAND", 0), 0u);
  const ToolRun help = Tool({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // "--help" prints the same text byte for byte, but on standard output with exit 0.
  EXPECT_EQ(help.out, bare.err);

  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  // This path is never created, so the file commands get well-formed arguments and fail with 1
  // rather than 2.
  const std::string missing = ScratchDirectory() + "/no-such-file";
  // Exit 2 is for malformed arguments (unknown command, missing or badly formed values); exit 1 is
  // for well-formed arguments whose operation fails.
  const Case cases[] = {
      {{"no-such-command"}, 2},
      {{"digest"}, 2},
      {{"reg", "list"}, 2},
      {{"update", "fetch", "plaza", "--dir", "/tmp"}, 2},
      {{"probe", "127.0.0.1", "not-a-port"}, 2},
      {{"wire", "decode", "zz"}, 2},
      {{"logon", "--dir", "/tmp", "--seconds", "0", "a", "b"}, 2},
      {{"account", "--dir", "/tmp", "a", "b", "deposit", "1x"}, 2},
      {{"register", "--dir", "/tmp", "account1", "secret-1"}, 2},
      {{"skin-preview", "only-one-argument"}, 2},
      {{"file-version"}, 2},
      {{"file-md5", missing}, 1},
      {{"file-version", missing}, 1},
      {{"unscramble", "not scrambled"}, 1},
      {{"skin-preview", missing, missing + ".png"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : std::string()));
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.out, "");
    // Every error, of either kind, explains itself on standard error and leaves standard output
    // empty.
    EXPECT_FALSE(run.err.empty());
    // Usage errors show the way to the help; nothing says "usage:" in lower case.
    if (c.exitCode == 2) {
      EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.err.find("usage:"), std::string::npos) << run.err;
  }
}

TEST(ZenvoToolHelpTest, TheReadmeListsEveryCommand) {
  const std::string readme = FileText(SourceDirectory() + "/README.md");
  const std::string::size_type section = readme.find("## zenvo-tool");
  ASSERT_NE(section, std::string::npos);
  // The section runs from "## zenvo-tool" up to the next level-2 heading; when there is none, find
  // gives npos, the length overflows past the end, and substr takes the rest of the README.
  const std::string table = readme.substr(section, readme.find("\n## ", section + 1) - section);
  for (const std::string& command : ListedCommands()) {
    // Each command must start a backticked table cell.
    EXPECT_NE(table.find("| `" + command), std::string::npos) << command;
  }
}

}  // namespace
}  // namespace zenvo::test
