// Message windows: objects with a handle, a class name, a title and a message handler.
// Messages can be posted (queued, from any thread) or sent (synchronous), also to windows of
// other processes of the same user (see Desktop.h). Handlers always run on the main thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/Messages.h"

namespace zenvo::platform {

using MessageHandler = std::function<LResult(std::uint32_t message, WParam wParam, LParam lParam)>;

// Creates a window of this process. Call on the main thread.
WindowHandle CreateMessageWindow(std::string className, std::string title, MessageHandler handler);
// Destroys a window of this process: its timers stop, its handler receives kWmDestroy, and
// messages still queued for it are dropped. False when it is not a window of this process.
bool DestroyWindow(WindowHandle window);
// True while the handle names a live window, of this process or another.
bool IsWindow(WindowHandle window);
bool IsLocalWindow(WindowHandle window);

// Queues a message; false when the window does not exist.
bool PostMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
// Runs the window's handler and returns its result (0 when the window does not exist). From
// another thread or process it waits for the main thread of the owner; while waiting on the
// main thread, messages sent to this process are still served.
LResult SendMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
// Sends kWmCopyData with the sender's handle as wParam and a CopyData record as lParam.
LResult SendCopyData(WindowHandle window, WindowHandle sender, std::uint32_t kind, const void* data,
                     std::uint32_t size);

std::string WindowClassName(WindowHandle window);
std::string WindowTitle(WindowHandle window);
bool SetWindowTitle(WindowHandle window, std::string title);

// Window timers: kWmTimer with the id every `elapseMs` ms until killed. Setting an id again
// restarts it with the new period.
bool SetTimer(WindowHandle window, std::uint32_t timerId, std::uint32_t elapseMs);
bool KillTimer(WindowHandle window, std::uint32_t timerId);
// Whether the timer runs (set and not killed, its window still there).
bool IsTimerSet(WindowHandle window, std::uint32_t timerId);

// Asks a window (of any process) to show itself with a kSw* command, or to come to the front.
bool ShowWindow(WindowHandle window, int command);
bool BringWindowToFront(WindowHandle window);

// Owns a window for its lifetime.
class MessageWindow {
 public:
  MessageWindow() = default;
  MessageWindow(std::string className, std::string title, MessageHandler handler);
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  bool Create(std::string className, std::string title, MessageHandler handler);
  void Destroy();
  WindowHandle Handle() const { return m_handle; }
  explicit operator bool() const { return m_handle != 0; }

 private:
  WindowHandle m_handle = 0;
};

}  // namespace zenvo::platform
