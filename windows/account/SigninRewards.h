// The daily sign-in's reward table: the beans a day of a run of consecutive sign-ins brings,
// by member order (rows 0 … 8, one per member level) and day (1 … 7).
#pragma once

#include <cstdint>

namespace zenvo::windows {

inline constexpr int kSigninDays = 7;
inline constexpr int kMemberOrders = 9;

// The row of a member order: orders above the table's last row use that row.
int RewardRow(std::uint8_t memberOrder);
// 1000 x (row + 1) x day; 0 for a day outside 1 … 7.
std::uint32_t SigninReward(std::uint8_t memberOrder, int day);

}  // namespace zenvo::windows
