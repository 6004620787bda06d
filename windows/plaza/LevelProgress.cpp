/*
 * Maps experience onto the first threshold it has not reached. For example, 100 lies between 60
 * and 150, giving level index 2, 50 to go, and (40*100)/90 = 44 percent. At 13000 or more the
 * default result is returned.
 */
#include "windows/plaza/LevelProgress.h"

#include <iterator>

namespace zenvo::windows {

tagLevelProgress ComputeLevelProgress(std::uint32_t experience) {
  tagLevelProgress result;
  std::uint32_t previous = 0;
  for (std::int32_t index = 0; index < static_cast<std::int32_t>(std::size(kLevelThresholds)); ++index) {
    const std::uint32_t threshold = kLevelThresholds[index];
    if (experience < threshold) {
      result.levelIndex = index;
      result.toNextLevel = threshold - experience;
      // The way between the two thresholds in percent, in whole numbers.
      result.progress = static_cast<std::int32_t>((experience - previous) * 100u / (threshold - previous));
      return result;
    }
    previous = threshold;
  }
  return result;
}

}  // namespace zenvo::windows
