/*
 * One millisecond clock for the tick counter and timers: real readings come from steady_clock
 * since start plus an offset, virtual ones from a counter that only SleepMs and AdvanceTime move.
 * The mode and both readings are process-wide atomics. UseVirtualTime hands the timer over between
 * the dispatcher and AdvanceTime, which steps the counter through each due timer.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/detail/Dispatcher.h"

namespace zenvo::platform {
namespace {

const auto g_start = std::chrono::steady_clock::now();
std::atomic<bool> g_virtual{false};
std::atomic<std::uint64_t> g_virtualNow{0};
// Added to the real reading so that leaving virtual time never turns the clock back.
std::atomic<std::int64_t> g_realOffset{0};

std::uint64_t RealMs() {
  auto elapsed = std::chrono::steady_clock::now() - g_start;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() +
                                    g_realOffset.load());
}

}  // namespace

std::uint64_t NowMs() {
  return g_virtual.load() ? g_virtualNow.load() : RealMs();
}

std::uint32_t TickCount() {
  return static_cast<std::uint32_t>(NowMs());
}

std::int64_t UnixTime() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void SleepMs(std::uint32_t ms) {
  if (g_virtual.load()) {
    g_virtualNow.fetch_add(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseVirtualTime(bool on) {
  if (on == g_virtual.load()) return;
  if (on) {
    g_virtualNow.store(RealMs());
    g_virtual.store(true);
    detail::Dispatcher::Instance().ArmTimer(-1);
  } else {
    std::uint64_t v = g_virtualNow.load();
    std::uint64_t real = RealMs();
    // Leaving virtual time at 5000 ms when real time reads 3000 adds 2000 to the offset, so the
    // next real reading is at least 5000.
    if (v > real) g_realOffset.fetch_add(static_cast<std::int64_t>(v - real));
    g_virtual.store(false);
    std::int64_t next = detail::NextTimerDue();
    // An overdue timer is armed with 0 so it fires at once.
    if (next >= 0) detail::Dispatcher::Instance().ArmTimer(std::max<std::int64_t>(0, next - NowMs()));
  }
}

bool IsVirtualTime() {
  return g_virtual.load();
}

void AdvanceTime(std::uint64_t ms) {
  if (!g_virtual.load()) return;
  const std::uint64_t target = g_virtualNow.load() + ms;
  for (;;) {
    std::int64_t next = detail::NextTimerDue();
    // The next due time is asked for again after each firing, since a timer may set another:
    // advancing 1000 from 0 with timers due at 300 and 700 fires at 300, then 700, then stops at
    // 1000.
    if (next < 0 || static_cast<std::uint64_t>(next) > target) break;
    if (static_cast<std::uint64_t>(next) > g_virtualNow.load()) g_virtualNow.store(next);
    detail::FireDueTimers(g_virtualNow.load());
  }
  if (g_virtualNow.load() < target) g_virtualNow.store(target);
}

}  // namespace zenvo::platform
