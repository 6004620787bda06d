/*
 * Implements a lock-free linear congruential generator over one atomic 32-bit state shared by all
 * threads. Each Random15 call advances the state by one step through compare-exchange. The seed
 * functions simply overwrite the state.
 */
#include "platform/Random.h"

#include <atomic>
#include <chrono>

namespace zenvo::platform {
namespace {
std::atomic<std::uint32_t> g_state{1};
}

void SeedRandom(std::uint32_t seed) {
  g_state.store(seed);
}

void SeedRandomFromTime() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  SeedRandom(static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
}

int Random15() {
  std::uint32_t old = g_state.load(std::memory_order_relaxed);
  std::uint32_t next;
  do {
    next = old * 214013u + 2531011u;
  } while (!g_state.compare_exchange_weak(old, next, std::memory_order_relaxed));
  // On failure compare_exchange_weak reloads old and the step is recomputed, so concurrent callers
  // never get the same step. The result is bits 16–30 of the new state.
  return static_cast<int>((next >> 16) & 0x7FFF);
}

}  // namespace zenvo::platform
