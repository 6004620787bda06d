// The process-wide 15-bit random generator (values 0–32767), seeded at start-up.
// Same sequence for the same seed, like the C runtime generator the protocol was written for.
#pragma once

#include <cstdint>

namespace zenvo::platform {

void SeedRandom(std::uint32_t seed);
// Seeds from the current time.
void SeedRandomFromTime();
// Next value in 0–32767. Thread-safe.
int Random15();

}  // namespace zenvo::platform
