// The member level of the signed-in user from his experience: eight levels with fixed
// experience thresholds; how far the user is on the way to the next one.
#pragma once

#include <cstdint>

namespace zenvo {

// What the hall frame reports to the member window (IPlazaProxySink::UpdateLevelProgress).
struct tagLevelProgress {
  // Percent of the way from the previous threshold to the next (0 … 99); 0 at the top.
  std::int32_t progress = 0;
  // Experience still missing for the next level; 0 at the top.
  std::uint32_t toNextLevel = 0;
  // 0 … 7; -1 at or above the top threshold, where no level is reported.
  std::int32_t levelIndex = -1;
};

}  // namespace zenvo

namespace zenvo::windows {

inline constexpr std::uint32_t kLevelThresholds[] = {10, 60, 150, 500, 1500, 4000, 8000, 13000};

tagLevelProgress ComputeLevelProgress(std::uint32_t experience);

}  // namespace zenvo::windows
