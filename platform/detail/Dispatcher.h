// Internal: the Qt object on the main thread that receives posted messages and quits, and
// the hooks the window table, the timers and the loops share.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <functional>

#include "platform/Messages.h"

namespace zenvo::platform::detail {

class Dispatcher : public QObject {
 public:
  static Dispatcher& Instance();
  // Runs `fn` on the main thread, waiting for it when called from another thread.
  void RunOnMainThread(const std::function<void()>& fn);
  // Arms the real-time timer for the earliest window timer (msFromNow < 0: none).
  void ArmTimer(std::int64_t msFromNow);

 protected:
  bool event(QEvent* e) override;

 private:
  Dispatcher();
  QTimer m_timer;
};

struct PostedMessageEvent : QEvent {
  static const QEvent::Type kType;
  PostedMessageEvent(WindowHandle w, std::uint32_t m, WParam wp, LParam lp)
      : QEvent(kType), window(w), message(m), wParam(wp), lParam(lp) {}
  WindowHandle window;
  std::uint32_t message;
  WParam wParam;
  LParam lParam;
};

struct QuitEvent : QEvent {
  static const QEvent::Type kType;
  explicit QuitEvent(int c) : QEvent(kType), code(c) {}
  int code;
};

// Window table (MessageWindow.cpp).
LResult DispatchLocal(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
// Fires the window timers due at or before `now` (MessageWindow.cpp); returns the time of the
// next due timer, or -1.
std::int64_t FireDueTimers(std::uint64_t now);
std::int64_t NextTimerDue();
// Loops (MessageLoop.cpp).
void HandleQuit(int code);
// The desktop (Desktop.cpp): starts serving other processes once this one has a window.
void EnsureDesktopServing();
// Whether a local window with this class/title exists (used by the desktop to answer finds).
std::uint32_t ProcessId();

}  // namespace zenvo::platform::detail
