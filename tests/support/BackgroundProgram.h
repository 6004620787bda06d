// A program of the project running in the background for a process test, its standard output
// kept in a file that the test reads line by line.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "tests/support/TestEnvironment.h"

namespace zenvo::test {

class BackgroundProgram {
 public:
  BackgroundProgram(const std::string& program, const std::vector<std::string>& args) {
    static int count = 0;
    m_out = ScratchDirectory() + "/" + program + "-background" + std::to_string(++count) + ".out";
    std::string command = "exec " + ShellQuote(ProgramBinDirectory() + "/" + program);
    for (const auto& a : args) command += " " + ShellQuote(a);
    command += " >" + ShellQuote(m_out) + " 2>/dev/null";
    m_process = platform::Process::Start("/bin/sh", {"-c", command});
  }
  ~BackgroundProgram() {
    if (m_process) m_process->Terminate();
  }
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  std::string Output() const { return FileText(m_out); }
  // Waits until a whole line starting with `prefix` was written; false after `timeoutMs`.
  bool WaitForLine(const std::string& prefix, int timeoutMs = 20000) const {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
      const std::string text = Output();
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        if (text.compare(at, prefix.size(), prefix) == 0) return true;
        at = end + 1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  std::unique_ptr<platform::Process> m_process;
  std::string m_out;
};

}  // namespace zenvo::test
