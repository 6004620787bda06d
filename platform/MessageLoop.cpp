#include "platform/MessageLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <vector>

#include "platform/detail/Dispatcher.h"

namespace zenvo::platform {
namespace {

struct LoopFrame {
  QEventLoop* loop;
  bool quitReceived = false;
  int quitCode = 0;
};

// Running loops, innermost last. Main thread only.
std::vector<LoopFrame*>& loops() {
  static std::vector<LoopFrame*> stack;
  return stack;
}

// A quit that arrived while no loop ran.
bool g_pendingQuit = false;
int g_pendingQuitCode = 0;

// Runs a loop frame; returns true when a quit ended it.
bool RunFrame(LoopFrame& frame) {
  if (g_pendingQuit) {
    g_pendingQuit = false;
    frame.quitReceived = true;
    frame.quitCode = g_pendingQuitCode;
    return true;
  }
  loops().push_back(&frame);
  frame.loop->exec(QEventLoop::AllEvents);
  loops().pop_back();
  return frame.quitReceived;
}

}  // namespace

void InitApplication(int& argc, char** argv) {
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  detail::Dispatcher::Instance();
}

bool IsMainThread() {
  auto* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

namespace detail {
void HandleQuit(int code) {
  if (loops().empty()) {
    g_pendingQuit = true;
    g_pendingQuitCode = code;
    return;
  }
  LoopFrame* top = loops().back();
  if (top->quitReceived) {
    // The loop is already ending (its events are still being delivered): this quit is for the
    // loop that runs next, so it waits in the queue instead of changing this loop's code.
    PostQuit(code);
    return;
  }
  top->quitReceived = true;
  top->quitCode = code;
  top->loop->exit(code);
}
}  // namespace detail

int RunMessageLoop() {
  QEventLoop loop;
  LoopFrame frame{&loop};
  RunFrame(frame);
  return frame.quitCode;
}

void PostQuit(int code) {
  QCoreApplication::postEvent(&detail::Dispatcher::Instance(), new detail::QuitEvent(code));
}

std::int64_t ModalLoop::Run() {
  QEventLoop loop;
  LoopFrame frame{&loop};
  m_loop = &loop;
  m_running = true;
  m_endedByQuit = false;
  bool quit = RunFrame(frame);
  m_running = false;
  m_loop = nullptr;
  if (quit) {
    m_endedByQuit = true;
    PostQuit(frame.quitCode);  // the enclosing loop must end as well
    return frame.quitCode;
  }
  return m_result;
}

void ModalLoop::End(std::int64_t result) {
  m_result = result;
  if (m_loop) static_cast<QEventLoop*>(m_loop)->exit(0);
}

void ProcessPendingMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  QTimer wake;  // bounds each wait so the condition is looked at again
  wake.start(5);
  while (!condition()) {
    if (timer.elapsed() >= timeoutMs) return condition();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

}  // namespace zenvo::platform
