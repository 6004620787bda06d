// Child processes: start with arguments and a working folder, wait with a time-out, read the
// exit code, terminate. A child is always reaped, also when its Process object goes first.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zenvo::platform {

// Resolves an executable name as the system writes it: the path as given when it exists,
// else without its ".exe" ending (native programs). Relative names are taken from `folder`
// (the program directory when empty). Empty when neither exists.
std::string ResolveExecutable(const std::string& name, const std::string& folder = {});

// Hands memory the process freed back to the system (the allocator keeps it otherwise), after
// a peak that is over: a server that held many connections.
void ReturnFreedMemory();

class Process {
 public:
  struct Options {
    std::string workingDirectory;  // empty: the current folder
    bool hidden = false;           // no window of its own (a no-op for native programs)
    bool discardOutput = false;    // standard output and error to /dev/null
  };

  // Starts `executable` (resolved with ResolveExecutable) with `arguments`. Null on failure,
  // with errno telling why (ENOENT when the executable does not exist).
  static std::unique_ptr<Process> Start(const std::string& executable,
                                        const std::vector<std::string>& arguments, const Options& options);
  static std::unique_ptr<Process> Start(const std::string& executable,
                                        const std::vector<std::string>& arguments) {
    return Start(executable, arguments, Options{});
  }
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  int Pid() const { return m_pid; }
  // Waits up to `timeoutMs` (negative: for ever); true when the process has ended.
  bool Wait(int timeoutMs);
  bool IsRunning();
  // The exit code once ended (128 + signal number when a signal ended it).
  std::optional<int> ExitCode();
  // Ends the process (SIGTERM, then SIGKILL after `graceMs`).
  bool Terminate(int graceMs = 500);

 private:
  explicit Process(int pid) : m_pid(pid) {}
  bool Reap(bool block);

  int m_pid;
  std::optional<int> m_exitCode;
};

}  // namespace zenvo::platform
