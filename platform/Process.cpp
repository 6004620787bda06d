/*
 * Starts child processes with posix_spawn and tracks them with waitpid. Reap is the only place
 * that records m_exitCode, and IsRunning, ExitCode, Wait and Terminate all go through it. Wait
 * polls with a growing pause. The destructor hands a still-running child to a detached thread that
 * blocks in waitpid.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/Files.h"

// Passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace zenvo::platform {

// Example: for "Tool.EXE" with no such file, an executable "Tool" in the same folder is returned.
// The ending comparison ignores case.
std::string ResolveExecutable(const std::string& name, const std::string& folder) {
  namespace fs = std::filesystem;
  if (name.empty()) return {};
  fs::path p(name);
  if (p.is_relative()) p = fs::path(folder.empty() ? ProgramDirectory() : folder) / p;
  std::error_code ec;
  auto usable = [&](const fs::path& c) {
    // Passing ec keeps the filesystem call from throwing, so an error just counts as not usable.
    return fs::is_regular_file(c, ec) && ::access(c.c_str(), X_OK) == 0;
  };
  if (usable(p)) return p.string();
  std::string s = p.string();
  if (s.size() > 4) {
    std::string ending = s.substr(s.size() - 4);
    for (auto& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending == ".exe" && usable(s.substr(0, s.size() - 4))) return s.substr(0, s.size() - 4);
  }
  return {};
}

std::unique_ptr<Process> Process::Start(const std::string& executable,
                                        const std::vector<std::string>& arguments, const Options& options) {
  std::string path = ResolveExecutable(executable);
  if (path.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  // argv[0] is the resolved path. The pointers borrow from path and arguments, which outlive the
  // spawn call.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  if (options.discardOutput) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with an empty signal mask instead of inheriting the mask of the spawning
  // thread.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    // posix_spawn returns its error number instead of setting errno.
    errno = rc;
    return nullptr;
  }
  return std::unique_ptr<Process>(new Process(pid));
}

Process::~Process() {
  // Nothing to do when the child was already reaped or the pid is invalid.
  if (m_exitCode || m_pid <= 0) return;
  if (Reap(false)) return;
  // Still running: reap it whenever it ends, so it never lingers as a zombie.
  int pid = m_pid;
  std::thread([pid] {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

bool Process::Reap(bool block) {
  if (m_exitCode) return true;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == m_pid) {
    // Example: exit(3) gives 3, and being killed by signal 9 gives 137.
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return true;
  }
  // A waitpid error such as ECHILD ends tracking with code -1, so callers stop waiting.
  if (r < 0) {
    m_exitCode = -1;  // not our child any more
    return true;
  }
  // r is 0 here: WNOHANG found the child still running.
  return false;
}

bool Process::Wait(int timeoutMs) {
  if (timeoutMs < 0) return Reap(true);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int pause = 1;
  while (!Reap(false)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    // The pause runs 1, 2, 4, 8 and 16 ms, then stays at 20 ms.
    pause = std::min(pause * 2, 20);
  }
  return true;
}

bool Process::IsRunning() {
  return !Reap(false);
}

std::optional<int> Process::ExitCode() {
  Reap(false);
  return m_exitCode;
}

bool Process::Terminate(int graceMs) {
  if (!IsRunning()) return true;
  ::kill(m_pid, SIGTERM);
  if (Wait(graceMs)) return true;
  ::kill(m_pid, SIGKILL);
  // After SIGKILL it waits up to 5 s more. False means the child still had not been reaped.
  return Wait(5000);
}

void ReturnFreedMemory() {
  ::malloc_trim(0);
}

}  // namespace zenvo::platform
