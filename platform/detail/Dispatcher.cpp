/*
 * Registers two custom event types and routes them through the Dispatcher, a QObject on the
 * application's thread: posted messages go to DispatchLocal, quits go to HandleQuit. A single-shot
 * precise QTimer drives window timers in real time. ArmTimer schedules it, and its timeout fires
 * the due timers and arms it again for the next one. Both steps do nothing under virtual time.
 */
#include "platform/detail/Dispatcher.h"

#include <algorithm>

#include <QCoreApplication>
#include <QThread>

#include "platform/Clock.h"

namespace zenvo::platform::detail {

const QEvent::Type PostedMessageEvent::kType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type QuitEvent::kType = static_cast<QEvent::Type>(QEvent::registerEventType());

Dispatcher& Dispatcher::Instance() {
  // The instance is created on first call and never deleted. It moves to the application's thread
  // only if a QCoreApplication exists at that moment.
  static Dispatcher* instance = [] {
    auto* d = new Dispatcher;
    if (auto* app = QCoreApplication::instance()) d->moveToThread(app->thread());
    return d;
  }();
  return *instance;
}

Dispatcher::Dispatcher() {
  m_timer.setSingleShot(true);
  m_timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
    if (IsVirtualTime()) return;
    std::int64_t next = FireDueTimers(NowMs());
    // A round of handlers that outlasts the shortest period leaves a timer overdue: it fires at
    // once rather than never.
    if (next >= 0) ArmTimer(std::max<std::int64_t>(0, next - static_cast<std::int64_t>(NowMs())));
  });
}

void Dispatcher::RunOnMainThread(const std::function<void()>& fn) {
  if (QThread::currentThread() == thread()) {
    fn();
    return;
  }
  // The direct call above covers the dispatcher's own thread. A blocking queued call from that
  // thread would wait on itself forever.
  QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
}

void Dispatcher::ArmTimer(std::int64_t msFromNow) {
  // QTimer must be started and stopped from its own thread. Calls from other threads are therefore
  // queued without waiting.
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(
        this, [this, msFromNow] { ArmTimer(msFromNow); }, Qt::QueuedConnection);
    return;
  }
  if (msFromNow < 0 || IsVirtualTime()) {
    m_timer.stop();
    return;
  }
  // The cap keeps the interval within int milliseconds. A longer wait simply wakes after 24 hours,
  // fires nothing due, and arms again.
  m_timer.start(static_cast<int>(std::min<std::int64_t>(msFromNow, 24LL * 3600 * 1000)));
}

bool Dispatcher::event(QEvent* e) {
  if (e->type() == PostedMessageEvent::kType) {
    auto* m = static_cast<PostedMessageEvent*>(e);
    DispatchLocal(m->window, m->message, m->wParam, m->lParam);
    return true;
  }
  if (e->type() == QuitEvent::kType) {
    HandleQuit(static_cast<QuitEvent*>(e)->code);
    return true;
  }
  return QObject::event(e);
}

}  // namespace zenvo::platform::detail
