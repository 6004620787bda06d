/*
 * Keeps one process-wide table of message windows and timers, guarded by a single mutex, and
 * routes each call either to that table or, when the handle carries another process id, to the
 * detail Remote* functions. Local sends run the handler through Dispatcher::RunOnMainThread, and
 * posts queue a PostedMessageEvent on the dispatcher. Timers are stored per (window, timer id)
 * with an absolute due time. FireDueTimers delivers kWmTimer for timers that are due, and
 * RearmTimer hands the dispatcher the delay until the next one. Handlers are always called after
 * the table lock is released, so they may call back into any of these functions.
 */
#include "platform/MessageWindow.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/Clock.h"
#include "platform/detail/Desktop.h"
#include "platform/detail/Dispatcher.h"

namespace zenvo::platform {
namespace {

// The handler sits in a shared_ptr so FindHandler and DestroyWindow can copy it out and call it
// without the lock, and it stays alive even if the window is destroyed while it runs.
struct WindowRecord {
  std::string className;
  std::string title;
  std::shared_ptr<MessageHandler> handler;
};

// due is an absolute NowMs time, and interval is at least 1 ms. Each SetTimer gives a new
// sequence, which FireDueTimers uses to notice a timer that was reset after it was collected.
struct Timer {
  std::uint32_t interval;
  std::uint64_t due;
  std::uint64_t sequence;  // keeps timers with the same due time in the order they were set
};

// windows is keyed by the local id and timers by the full handle. nextId only grows, so a
// destroyed window's id is not handed out again until the counter wraps.
struct Table {
  std::mutex mutex;
  std::uint32_t nextId = 1;
  std::map<std::uint32_t, WindowRecord> windows;
  std::map<std::pair<WindowHandle, std::uint32_t>, Timer> timers;
  std::uint64_t timerSequence = 0;
};

// The table is allocated once and never destroyed, so calls made from other objects' destructors
// during exit still find it.
Table& table() {
  static Table* t = new Table;
  return *t;
}

// Example: pid 1234 (0x4D2) and id 7 give 0x000004D200000007.
WindowHandle MakeHandle(std::uint32_t id) {
  return (static_cast<WindowHandle>(detail::ProcessId()) << 32) | id;
}

std::uint32_t LocalId(WindowHandle h) {
  return static_cast<std::uint32_t>(h & 0xFFFFFFFFu);
}

// ArmTimer(-1) means no timer is pending. An overdue timer is clamped to a delay of 0: due 1500 at
// now 1520 arms 0, not -20.
void RearmTimer() {
  std::int64_t next = detail::NextTimerDue();
  if (next < 0) {
    detail::Dispatcher::Instance().ArmTimer(-1);
  } else {
    detail::Dispatcher::Instance().ArmTimer(
        std::max<std::int64_t>(0, next - static_cast<std::int64_t>(NowMs())));
  }
}

// Returns null for remote handles and unknown ids. The returned copy keeps the handler alive after
// the lock is dropped.
std::shared_ptr<MessageHandler> FindHandler(WindowHandle window) {
  if (!IsLocalWindow(window)) return nullptr;
  auto& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.windows.find(LocalId(window));
  return it == t.windows.end() ? nullptr : it->second.handler;
}

}  // namespace

namespace detail {

std::uint32_t ProcessId() {
  return static_cast<std::uint32_t>(::getpid());
}

// Runs on the calling thread without the table lock. A missing window or an empty std::function
// yields 0.
LResult DispatchLocal(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  auto handler = FindHandler(window);
  if (!handler || !*handler) return 0;
  return (*handler)(message, wParam, lParam);
}

// A linear scan over all timers. Returns -1 when none is set.
std::int64_t NextTimerDue() {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  std::int64_t best = -1;
  for (auto& [key, timer] : t.timers) {
    if (best < 0 || static_cast<std::int64_t>(timer.due) < best) best = static_cast<std::int64_t>(timer.due);
  }
  return best;
}

std::int64_t FireDueTimers(std::uint64_t now) {
  // Collect what is due first, ordered by due time; a handler may set or kill timers.
  std::vector<std::tuple<std::uint64_t, std::uint64_t, WindowHandle, std::uint32_t>> due;
  {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    for (auto& [key, timer] : t.timers) {
      if (timer.due <= now) due.emplace_back(timer.due, timer.sequence, key.first, key.second);
    }
  }
  // Tuples sort by due time first, then by sequence, so timers with the same due time fire in the
  // order they were set.
  std::sort(due.begin(), due.end());
  for (auto& [when, seq, window, id] : due) {
    {
      auto& t = table();
      std::lock_guard lock(t.mutex);
      auto it = t.timers.find({window, id});
      if (it == t.timers.end() || it->second.sequence != seq) continue;  // killed or reset meanwhile
      // Rescheduling from the current time means a late timer fires once rather than catching up.
      // Example: interval 100, due 1000, fired at 1250, next due 1350.
      it->second.due = std::max(now, when) + it->second.interval;
    }
    // The lock is released before dispatch, so the handler can set or kill timers. The recheck
    // above skips entries it changed.
    DispatchLocal(window, kWmTimer, id, 0);
  }
  // The return value lets the caller rearm for the next due time.
  return NextTimerDue();
}

}  // namespace detail

WindowHandle CreateMessageWindow(std::string className, std::string title, MessageHandler handler) {
  auto& t = table();
  WindowHandle handle;
  {
    std::lock_guard lock(t.mutex);
    // Id and record are created under one lock, so concurrent creators never share an id.
    std::uint32_t id = t.nextId++;
    t.windows.emplace(id, WindowRecord{std::move(className), std::move(title),
                                       std::make_shared<MessageHandler>(std::move(handler))});
    handle = MakeHandle(id);
  }
  // Makes sure the dispatcher exists and the desktop server runs before the handle is handed out.
  // Both are called after the table lock is released.
  detail::Dispatcher::Instance();
  detail::EnsureDesktopServing();
  return handle;
}

bool DestroyWindow(WindowHandle window) {
  std::shared_ptr<MessageHandler> handler;
  {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    if (!IsLocalWindow(window)) return false;
    auto it = t.windows.find(LocalId(window));
    if (it == t.windows.end()) return false;
    handler = it->second.handler;
    // The record and all its timers go under one lock, so no timer for the window can fire
    // afterwards. kWmDestroy is sent only after unlocking.
    t.windows.erase(it);
    for (auto ti = t.timers.begin(); ti != t.timers.end();) {
      // erase returns the following iterator, so the loop advances correctly whether or not it
      // removed an entry.
      ti = ti->first.first == window ? t.timers.erase(ti) : std::next(ti);
    }
  }
  if (handler && *handler) (*handler)(kWmDestroy, 0, 0);
  return true;
}

bool IsLocalWindow(WindowHandle window) {
  // Handle 0 is never local, even if the process id part would match.
  return window != 0 && WindowProcessId(window) == detail::ProcessId();
}

bool IsWindow(WindowHandle window) {
  if (window == 0) return false;
  // A local handle is live only while its record is in the table. Any other handle is asked of its
  // owner process.
  if (IsLocalWindow(window)) return FindHandler(window) != nullptr;
  return detail::RemoteIsWindow(window);
}

bool PostMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (window == 0) return false;
  if (!IsLocalWindow(window)) return detail::RemotePost(window, message, wParam, lParam);
  if (!FindHandler(window)) return false;
  // Existence is checked only here, at post time. Qt takes ownership of the event object.
  QCoreApplication::postEvent(&detail::Dispatcher::Instance(),
                              new detail::PostedMessageEvent(window, message, wParam, lParam));
  return true;
}

LResult SendMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (window == 0) return 0;
  if (!IsLocalWindow(window)) return detail::RemoteSend(window, message, wParam, lParam, nullptr, 0);
  LResult result = 0;
  // result is captured by reference, so it is read only after RunOnMainThread has run the lambda.
  detail::Dispatcher::Instance().RunOnMainThread(
      [&] { result = detail::DispatchLocal(window, message, wParam, lParam); });
  return result;
}

LResult SendCopyData(WindowHandle window, WindowHandle sender, std::uint32_t kind, const void* data,
                     std::uint32_t size) {
  // The size limit also applies to local windows, which get 0 like a missing window.
  if (window == 0 || size > kMaxCopyDataSize) return 0;
  if (!IsLocalWindow(window)) return detail::RemoteSend(window, kWmCopyData, sender, kind, data, size);
  // The record lives on this stack frame, so lParam points to valid memory only during the
  // synchronous send below.
  CopyData record{kind, size, data};
  return SendMessage(window, kWmCopyData, sender, reinterpret_cast<LParam>(&record));
}

std::string WindowClassName(WindowHandle window) {
  // For a remote window the pair holds the class name first and the title second. An unknown local
  // window gives an empty string.
  if (!IsLocalWindow(window)) return detail::RemoteWindowInfo(window).first;
  auto& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.windows.find(LocalId(window));
  return it == t.windows.end() ? std::string() : it->second.className;
}

std::string WindowTitle(WindowHandle window) {
  if (!IsLocalWindow(window)) return detail::RemoteWindowInfo(window).second;
  auto& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.windows.find(LocalId(window));
  return it == t.windows.end() ? std::string() : it->second.title;
}

bool SetWindowTitle(WindowHandle window, std::string title) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  // Only windows of this process can be renamed.
  if (!IsLocalWindow(window)) return false;
  auto it = t.windows.find(LocalId(window));
  if (it == t.windows.end()) return false;
  it->second.title = std::move(title);
  return true;
}

// With both match flags false, every local window is returned. Results come in ascending id order
// because the map is ordered.
std::vector<WindowHandle> detail::FindLocalWindows(std::string_view className, std::string_view title,
                                                   bool matchClass, bool matchTitle) {
  std::vector<WindowHandle> found;
  auto& t = table();
  std::lock_guard lock(t.mutex);
  for (auto& [id, record] : t.windows) {
    if (matchClass && record.className != className) continue;
    if (matchTitle && record.title != title) continue;
    found.push_back(MakeHandle(id));
  }
  return found;
}

bool SetTimer(WindowHandle window, std::uint32_t timerId, std::uint32_t elapseMs) {
  {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    // Timers are refused for remote or unknown windows. The table lock spans both the check and
    // the insertion.
    if (!IsLocalWindow(window) || !t.windows.count(LocalId(window))) return false;
    std::uint32_t interval = std::max<std::uint32_t>(1, elapseMs);
    // Assigning replaces an existing timer, restarting it with the new period and a fresh
    // sequence. An elapseMs of 0 becomes 1.
    t.timers[{window, timerId}] = Timer{interval, NowMs() + interval, ++t.timerSequence};
  }
  // This runs outside the lock because NextTimerDue takes the same non-recursive mutex.
  RearmTimer();
  return true;
}

bool KillTimer(WindowHandle window, std::uint32_t timerId) {
  bool removed;
  {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    // No window check is needed: removing a missing key just returns false, and the timer is
    // rearmed only after a real removal.
    removed = t.timers.erase({window, timerId}) > 0;
  }
  if (removed) RearmTimer();
  return removed;
}

bool IsTimerSet(WindowHandle window, std::uint32_t timerId) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  return t.timers.count({window, timerId}) > 0;
}

bool ShowWindow(WindowHandle window, int command) {
  if (!IsWindow(window)) return false;
  // The handler's result is ignored, and true means only that the window existed.
  SendMessage(window, kWmShowWindow, static_cast<WParam>(command), 0);
  return true;
}

bool BringWindowToFront(WindowHandle window) {
  if (!IsWindow(window)) return false;
  SendMessage(window, kWmActivate, 1, 0);
  return true;
}

MessageWindow::MessageWindow(std::string className, std::string title, MessageHandler handler) {
  Create(std::move(className), std::move(title), std::move(handler));
}

MessageWindow::~MessageWindow() {
  Destroy();
}

bool MessageWindow::Create(std::string className, std::string title, MessageHandler handler) {
  // Any window this object already owns is destroyed before the new one is made.
  Destroy();
  m_handle = CreateMessageWindow(std::move(className), std::move(title), std::move(handler));
  return m_handle != 0;
}

void MessageWindow::Destroy() {
  if (m_handle) DestroyWindow(m_handle);
  m_handle = 0;
}

}  // namespace zenvo::platform
