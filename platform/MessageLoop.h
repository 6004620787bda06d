// The message loop: run until a quit, nested modal loops that hand a quit on to the loop
// around them, and a pump for tests.
#pragma once

#include <cstdint>
#include <functional>

namespace zenvo::platform {

// Makes sure the process has an application object (a plain one when no window toolkit has
// created its own). Programs without windows call it first.
void InitApplication(int& argc, char** argv);
// True on the thread that runs the message loop.
bool IsMainThread();

// Runs messages until PostQuit; returns the quit code.
int RunMessageLoop();
// Ends the innermost running loop with `code`. Thread-safe. A quit that arrives while no
// loop runs ends the next loop as soon as it starts.
void PostQuit(int code);

// A nested loop for modal windows. End() finishes it with a result; a quit ends it too and is
// posted again for the enclosing loop, as the system's modal loops do.
class ModalLoop {
 public:
  // Returns the result given to End(), or the quit code when a quit ended it.
  std::int64_t Run();
  void End(std::int64_t result);
  bool EndedByQuit() const { return m_endedByQuit; }
  bool IsRunning() const { return m_running; }

 private:
  void* m_loop = nullptr;
  bool m_running = false;
  bool m_endedByQuit = false;
  std::int64_t m_result = 0;
};

// Runs pending messages once without waiting.
void ProcessPendingMessages();
// Runs messages until `condition` holds or `timeoutMs` of real time passed; returns the
// condition's last value.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs);

}  // namespace zenvo::platform
