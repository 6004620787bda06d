// Cards of the 斗地主 tests written the way players say them: "3", "10", "J", "A", "2", "w"
// (small joker), "W" (big joker); suits are taken in turn so that a set holds each card once.
#pragma once

#include <sstream>
#include <string>

#include "games/landlord/rules/LandlordCards.h"

namespace zenvo::test {

inline games::landlord::Cards Hand(const std::string& text) {
  using namespace games::landlord;
  static const char* const kRanks[] = {"3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A", "2"};
  int nextSuit[13] = {};
  Cards cards;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    if (word == "w") {
      cards.push_back(kSmallJoker);
      continue;
    }
    if (word == "W") {
      cards.push_back(kBigJoker);
      continue;
    }
    for (int rank = 0; rank < 13; ++rank) {
      if (word == kRanks[rank]) cards.push_back(static_cast<Card>(rank * 4 + nextSuit[rank]++ % 4));
    }
  }
  return cards;
}

}  // namespace zenvo::test
