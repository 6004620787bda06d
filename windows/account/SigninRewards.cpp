/*
 * Computes the daily sign-in reward from the member order and the day.
 */
#include "windows/account/SigninRewards.h"

namespace zenvo::windows {

int RewardRow(std::uint8_t memberOrder) {
  return memberOrder < kMemberOrders ? memberOrder : kMemberOrders - 1;
}

std::uint32_t SigninReward(std::uint8_t memberOrder, int day) {
  if (day < 1 || day > kSigninDays) return 0;
  // Order 12 on day 3 falls in row 8, giving 1000 x 9 x 3 = 27000.
  return 1000u * static_cast<std::uint32_t>(RewardRow(memberOrder) + 1) * static_cast<std::uint32_t>(day);
}

}  // namespace zenvo::windows
