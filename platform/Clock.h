// The one clock behind the tick counter and every window timer. Tests switch it to virtual
// time and advance it by hand, so long timers are tested without sleeping.
#pragma once

#include <cstdint>

namespace zenvo::platform {

// Milliseconds since the process started (or virtual milliseconds).
std::uint64_t NowMs();
// The tick counter: NowMs() cut to 32 bits.
std::uint32_t TickCount();
// Seconds since 1970 (wall clock, never virtual).
std::int64_t UnixTime();
// Blocks the calling thread; in virtual time it advances the clock instead.
void SleepMs(std::uint32_t ms);

// Virtual time: the clock stands still until AdvanceTime moves it. Switching keeps the
// current reading, so time never runs backwards.
void UseVirtualTime(bool on);
bool IsVirtualTime();
// Moves virtual time forward by `ms`, firing every window timer that falls due on the way,
// in order of due time (main thread only). Does nothing in real time.
void AdvanceTime(std::uint64_t ms);

}  // namespace zenvo::platform
