// bench_startup: how soon a player sees the hall. Against the stand-in servers (zenvo-devserver
// with the demo world, on free ports) it times, headless:
//   hall      Halvix started with the launcher's sign-in line → the hall frame's first frame shown
//   launcher  Dired started (the account remembered with automatic sign-in) → the hall frame's
//             first frame shown, the launcher's update check and hand-over included
// each with the embedded web pages and without them (ZENVO_NO_WEBENGINE=1), and prints the
// medians and their ratio. "Shown" is the hall's own report (ZENVO_TRACE_FRAMES=1 makes every
// window write "frame shown: CLASS" on standard error when its first frame is on the screen).
// One run of each also counts the processes of the hall and their memory a little later.
//
// Usage: bench_startup [--runs N] [--bin DIR]
//   --runs N   timed starts of each kind (default 9)
//   --bin DIR  the programs Dired, Halvix, zenvo-devserver and zenvo-tool (default: ../bin from
//              this program, the build it belongs to)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/MessageWindow.h"
#include "platform/Messages.h"
#include "shell/HallCommandLine.h"
#include "shell/SingleInstance.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char kHallFrameMarker[] = "frame shown: CDuiPlazaFrame";
constexpr char kAccount[] = "zhangsan";
constexpr char16_t kAccount16[] = u"zhangsan";
constexpr char kPassword[] = "zs123456";
constexpr char16_t kPassword16[] = u"zs123456";
constexpr auto kRunDeadline = std::chrono::seconds(60);
constexpr std::size_t kMaxLine = 4096;

// Ends the bench: the processes it started are stopped on the way out (main catches this).
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& message) {
  throw Failure(message);
}

// A program in a process group of its own, its standard output and error (and those of every
// process it starts) on one pipe that is read line by line.
class Run {
 public:
  Run(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) Fail("no pipe");
    m_pid = fork();
    if (m_pid < 0) Fail("cannot fork");
    if (m_pid == 0) {
      setpgid(0, 0);
      dup2(fds[1], 1);
      dup2(fds[1], 2);
      if (chdir(cwd.c_str()) != 0) _exit(127);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    setpgid(m_pid, m_pid);
    close(fds[1]);
    m_fd = fds[0];
  }
  ~Run() {
    Stop();
    if (m_fd >= 0) close(m_fd);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  int Group() const { return m_pid; }

  // The first line starting with `prefix`, or nothing when the pipe closes or the deadline passes.
  std::optional<std::string> WaitForLine(const std::string& prefix, Clock::time_point deadline) {
    for (;;) {
      for (std::size_t end; (end = m_buffer.find('\n')) != std::string::npos;) {
        std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        m_seen += line.substr(0, 200) + "\n";
        if (m_seen.size() > 64 * 1024) m_seen.erase(0, m_seen.size() - 32 * 1024);
        // Lines may carry the program's name first ("Halvix: frame shown: ...").
        const std::size_t at = line.find(prefix);
        if (at == 0 || (at != std::string::npos && at >= 2 && line.compare(at - 2, 2, ": ") == 0)) return line;
      }
      if (m_buffer.size() > kMaxLine) m_buffer.clear();  // an endless line is no marker
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(m_fd, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }

  const std::string& Seen() const { return m_seen; }

  // Asks a hall to close (its controller window) and waits for the group to end; what is left
  // then is terminated.
  void Stop() {
    if (m_pid <= 0) return;
    if (const auto hall = zenvo::platform::FindWindow(zenvo::kHallInstanceName)) {
      zenvo::platform::PostMessage(hall, zenvo::platform::kWmClose, 0, 0);
      WaitForGroupEnd(Clock::now() + std::chrono::seconds(10));
    }
    for (int signal : {SIGTERM, SIGKILL}) {
      if (WaitForGroupEnd(Clock::now())) break;
      kill(-m_pid, signal);
      WaitForGroupEnd(Clock::now() + std::chrono::seconds(5));
    }
    m_pid = 0;
  }

 private:
  bool WaitForGroupEnd(Clock::time_point deadline) {
    for (;;) {
      if (!m_reaped && waitpid(m_pid, nullptr, WNOHANG) == m_pid) m_reaped = true;
      if (kill(-m_pid, 0) != 0 && errno == ESRCH) return true;
      if (Clock::now() >= deadline) return false;
      // Drain the pipe so that no process of the group blocks on a full one.
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        char chunk[4096];
        if (read(m_fd, chunk, sizeof chunk) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }

  pid_t m_pid = 0;
  int m_fd = -1;
  bool m_reaped = false;
  std::string m_buffer;
  std::string m_seen;
};

// Runs a program to its end; its output is returned (bounded).
std::string RunToEnd(const std::string& program, const std::vector<std::string>& args) {
  Run run(program, args, "/");
  std::string out;
  while (auto line = run.WaitForLine("", Clock::now() + kRunDeadline)) {
    if (out.size() < 64 * 1024) out += *line + "\n";
  }
  return out;
}

// Processes of the group and their resident memory, from /proc.
struct Footprint {
  int processes = 0;
  long totalKb = 0;
  std::vector<std::pair<std::string, long>> each;
};

Footprint MeasureGroup(int group) {
  Footprint f;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    std::string state;
    int ppid = 0, pgrp = 0;
    rest >> state >> ppid >> pgrp;
    if (pgrp != group) continue;
    std::ifstream status(entry.path() / "status");
    std::string line, name;
    long rss = 0;
    while (std::getline(status, line)) {
      if (line.rfind("Name:", 0) == 0) name = line.substr(line.find_first_not_of(" \t", 5));
      if (line.rfind("VmRSS:", 0) == 0) rss = std::atol(line.c_str() + 6);
    }
    ++f.processes;
    f.totalKb += rss;
    f.each.emplace_back(name, rss);
  }
  return f;
}

struct Setup {
  std::string bin;
  std::string program;
};

// One timed start: seconds from the start to the hall's first frame.
double TimeStart(const Setup& setup, bool launcher, bool web, bool footprint) {
  if (web) {
    ::unsetenv("ZENVO_NO_WEBENGINE");
  } else {
    ::setenv("ZENVO_NO_WEBENGINE", "1", 1);
  }
  // A sign-in line hands its password over once: each start of the hall gets a new one, as from
  // the launcher.
  std::vector<std::string> args;
  if (!launcher) {
    args.push_back(zenvo::BuildHallCommandLine(kAccount16, kPassword16, true, true, ""));
    if (args.back().empty()) Fail("no hand-over line");
  }
  const auto start = Clock::now();
  Run run(setup.program + (launcher ? "/Dired" : "/Halvix"), args, setup.program);
  if (!run.WaitForLine(kHallFrameMarker, start + kRunDeadline)) {
    Fail(std::string(launcher ? "Dired" : "Halvix") + " never showed the hall frame; its output:\n" + run.Seen());
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (footprint) {
    // The pages load after the frame: the engine's processes are counted once they have settled.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const Footprint f = MeasureGroup(run.Group());
    std::printf("  %-8s %-7s processes %d, resident %.0f MB:", launcher ? "launcher" : "hall",
                web ? "web" : "no-web", f.processes, f.totalKb / 1024.0);
    for (const auto& [name, kb] : f.each) std::printf(" %s %.0f MB", name.c_str(), kb / 1024.0);
    std::printf("\n");
  }
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string FirstLineStarting(const std::string& text, const std::string& prefix) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  return {};
}

}  // namespace

int Bench(int argc, char** argv) {
  int runs = 9;
  std::string binOption = zenvo::platform::ProgramDirectory() + "/../bin";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
      if (runs < 1 || runs > 99) Fail("--runs takes 1 to 99");
    } else if (a == "--bin" && i + 1 < argc) {
      binOption = argv[++i];
    } else if (a.rfind("--benchmark_", 0) == 0) {
      // ./zenvo bench passes its arguments to every benchmark; Google Benchmark's are not ours.
    } else if (a == "--help") {
      std::printf("Usage: bench_startup [--runs N] [--bin DIR]\n");
      return 0;
    } else {
      Fail("unknown option " + a + " (use --runs N, --bin DIR)");
    }
  }
  ::signal(SIGPIPE, SIG_IGN);

  std::error_code binError;
  const std::string bin = fs::canonical(binOption, binError).string();
  if (binError) Fail("no folder " + binOption);
  for (const char* p : {"Dired", "Halvix", "zenvo-devserver", "zenvo-tool"}) {
    if (!fs::exists(bin + "/" + p)) Fail(bin + "/" + p + " is missing; build it first");
  }
  char scratchTemplate[] = "/tmp/zenvo-bench-startup.XXXXXX";
  if (!mkdtemp(scratchTemplate)) Fail("no scratch folder");
  const std::string scratch = scratchTemplate;
  const std::string program = scratch + "/program";
  const std::string web = scratch + "/web";
  fs::create_directories(program);
  fs::create_directories(web + "/update");
  for (const char* folder : {"/runtime", "/xdg"}) {
    fs::create_directories(scratch + folder);
    chmod((scratch + folder).c_str(), 0700);
  }
  fs::copy_file(bin + "/Dired", program + "/Dired");
  fs::copy_file(bin + "/Halvix", program + "/Halvix");
  fs::copy(ZENVO_SOURCE_DIR "/skin", program + "/skin", fs::copy_options::recursive);
  fs::copy(ZENVO_SOURCE_DIR "/devserver/site", web, fs::copy_options::recursive);

  // The programs' own settings, runtime folder and headless display, as the demo has them.
  ::setenv("ZENVO_SETTINGS_DB", (scratch + "/registry.db").c_str(), 1);
  ::setenv("ZENVO_RUNTIME_DIR", (scratch + "/runtime").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (scratch + "/xdg").c_str(), 1);
  ::setenv("ZENVO_LOGIN_HOST", "127.0.0.1", 1);
  ::setenv("ZENVO_TRACE_FRAMES", "1", 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (geteuid() == 0) {
    // The web engine refuses to run as root inside its sandbox.
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu", 1);
  }
  ::unsetenv("ZENVO_VERBOSE");
  ::unsetenv("ZENVO_DEMO_ROOM");
  ::unsetenv("ZENVO_SNAPSHOT_DIR");

  RunToEnd(bin + "/zenvo-tool", {"publish", "--name", "plaza", "--version", "1.0.0", program, web + "/update"});
  // Its report (a few lines) comes on the pipe; its log goes to a file, so that it never waits
  // for a reader.
  Run server("/bin/sh",
             {"-c", "exec \"$0\" \"$@\" 2>devserver.log", bin + "/zenvo-devserver", "--port", "0", "--game-port",
              "0", "--stream-port", "0", "--web-port", "0", "--web-root", web, "--write-config", program,
              "--accounts-db", scratch + "/accounts.db"},
             scratch);
  std::string serverLines;
  for (const char* prefix : {"web ", "config "}) {
    const auto line = server.WaitForLine(prefix, Clock::now() + kRunDeadline);
    if (!line) Fail("zenvo-devserver did not start:\n" + server.Seen());
    serverLines += *line + "\n";
  }
  const std::string site = FirstLineStarting(serverLines, "web ");
  ::setenv("ZENVO_UPDATE_URLS", (site + (site.ends_with("/") ? "" : "/") + "update").c_str(), 1);
  RunToEnd(bin + "/zenvo-tool", {"update", "download", "plaza", "--dir", program});
  const std::string logon = RunToEnd(bin + "/zenvo-tool", {"logon", "--dir", program, "--remember", "--auto",
                                                           "--product", "Halvix", kAccount, kPassword});
  if (logon.find("finished") == std::string::npos) Fail("the demo account did not sign in:\n" + logon);

  const Setup setup{bin, program};

  std::printf("bench_startup: %d runs each, headless, against zenvo-devserver (%s)\n", runs, scratch.c_str());
  // One start of each kind first, untimed: the programs and the skin come from the disk cache after.
  for (bool launcher : {false, true}) TimeStart(setup, launcher, true, false);
  std::vector<double> times[2][2];  // [launcher][web]
  for (int i = 0; i < runs; ++i) {
    for (bool launcher : {false, true}) {
      for (bool web : {true, false}) times[launcher][web].push_back(TimeStart(setup, launcher, web, i == 0));
    }
  }
  for (bool launcher : {false, true}) {
    const double withWeb = Median(times[launcher][true]);
    const double without = Median(times[launcher][false]);
    std::printf("%-44s median %.3f s with web pages, %.3f s without (%.2fx)\n",
                launcher ? "Dired (automatic sign-in) -> hall frame shown" : "Halvix with sign-in line -> frame shown",
                withWeb, without, withWeb / without);
  }
  server.Stop();
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return 0;
}

int main(int argc, char** argv) {
  try {
    return Bench(argc, argv);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "bench_startup: %s\n", failure.what());
    return 1;
  }
}
