/*
 * Gives each test process one temporary folder, made by mkdtemp on first use and removed at exit.
 * It points the runtime and settings variables below that folder, so processes started later share
 * them. The other helpers find the program folders, write and read whole files, and run a program
 * through the shell with quoted arguments while capturing its output.
 */
#include "tests/support/TestEnvironment.h"

#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zenvo::test {
namespace {
// Stays empty until the first ScratchDirectory call succeeds.
std::string g_scratch;
pid_t g_owner = 0;

void RemoveScratch() {
  // Only the process that made the folder removes it, so a forked child that runs its exit
  // handlers leaves the parent's folder in place.
  if (!g_scratch.empty() && ::getpid() == g_owner) {
    std::error_code ec;
    std::filesystem::remove_all(g_scratch, ec);
  }
}
}  // namespace

const std::string& ScratchDirectory() {
  if (g_scratch.empty()) {
    // mkdtemp rewrites the X's in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/zenvo-test-XXXXXX";
    if (char* dir = ::mkdtemp(pattern)) g_scratch = dir;
    g_owner = ::getpid();
    std::atexit(RemoveScratch);
  }
  return g_scratch;
}

void IsolateProcess() {
  const std::string& dir = ScratchDirectory();
  std::filesystem::create_directories(dir + "/run");
  ::setenv("ZENVO_RUNTIME_DIR", (dir + "/run").c_str(), 1);
  ::setenv("ZENVO_SETTINGS_DB", (dir + "/registry.db").c_str(), 1);
}

std::string TestBinDirectory() {
  if (const char* env = std::getenv("ZENVO_TEST_BIN_DIR"); env && *env) {
    std::error_code ec;
    return std::filesystem::absolute(env, ec).string();
  }
  char buf[4096];
  // readlink adds no terminator, so one byte is kept free and the terminator is set below.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return ".";
  buf[n] = '\0';
  return std::filesystem::path(buf).parent_path().string();
}

std::string ProgramBinDirectory() {
  if (const char* env = std::getenv("ZENVO_BIN_DIR"); env && *env) return env;
  std::error_code ec;
  // weakly_canonical folds the .. even when the bin folder does not exist.
  return std::filesystem::weakly_canonical(TestBinDirectory() + "/../bin", ec).string();
}

std::string SourceDirectory() {
  if (const char* env = std::getenv("ZENVO_SOURCE_DIR"); env && *env) return env;
#ifdef ZENVO_SOURCE_DIR
  return ZENVO_SOURCE_DIR;
#else
  return ".";
#endif
}

std::string FreshDirectory(const std::string& name) {
  static int counter = 0;
  const std::string dir = ScratchDirectory() + "/" + name + std::to_string(++counter);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void PutFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  // Each ' closes the quote, adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ProgramResult RunProgram(const std::string& name, const std::vector<std::string>& args,
                         const std::string& input) {
  std::string command;
  // printf '%s' passes the input unchanged, without interpreting % or backslashes, and adds no
  // newline.
  if (!input.empty()) command = "printf '%s' " + ShellQuote(input) + " | ";
  command += ShellQuote(ProgramBinDirectory() + "/" + name);
  for (const auto& a : args) command += " " + ShellQuote(a);
  command += " 2>/dev/null";
  ProgramResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int status = ::pclose(pipe);
  // The exit code is -1 when the program ended by a signal, which is also the default when popen
  // fails.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(result.out);
  // getline drops each newline but still yields a final line that has none.
  for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
  return result;
}

}  // namespace zenvo::test
