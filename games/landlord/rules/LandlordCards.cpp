/*
 * Names, sorts and counts 斗地主 cards, decides what combination a set of cards forms and whether it
 * beats another. Analyse rejects empty, oversized or duplicate sets and counts the cards of each
 * rank. It then tries the shapes from fewest cards to most and returns the first that fits; RunAt,
 * ExactRun and PlaneWithWings are its helpers for runs. Beats compares two results by type, length
 * and deciding rank, and HoldsAll and RemoveCards check a play against a hand and take it out.
 */
#include "games/landlord/rules/LandlordCards.h"

#include <algorithm>
#include <bitset>

namespace zenvo::games::landlord {

namespace {

// The highest rank of a run of `length` ranks ending at `high` whose counts are at least
// `least`; the run may not reach past A (no 2 and no jokers in a run).
bool RunAt(const std::array<int, kRankCount>& counts, int high, int length, int least) {
  // True only when the `length` ranks ending at `high` each hold at least `least` cards; e.g. high
  // 4, length 3, least 3 needs three each of 5, 6 and 7.
  if (high > kRankAce || high - length + 1 < 0) return false;
  for (int rank = high - length + 1; rank <= high; ++rank) {
    if (counts[rank] < least) return false;
  }
  return true;
}

// The ranks in use form exactly one run, each with `each` cards: its highest rank, else -1.
int ExactRun(const std::array<int, kRankCount>& counts, int each) {
  int low = -1, high = -1;
  for (int rank = 0; rank < kRankCount; ++rank) {
    if (counts[rank] == 0) continue;
    if (counts[rank] != each) return -1;
    if (low < 0) low = rank;
    // A gap breaks the run: in 3 4 5 6 8 the rank of 8 (5) does not follow that of 6 (3).
    if (high >= 0 && rank != high + 1) return -1;
    high = rank;
  }
  // A run ending at 2 or a joker gives -1, so 10 J Q K A is a straight and J Q K A 2 is not.
  return high <= kRankAce ? high : -1;
}

// A plane of `triples` triples with wings: the highest run of triples whose leftover cards
// fit the wings (singles: any cards; pairs: every leftover count even). -1 when none.
int PlaneWithWings(const std::array<int, kRankCount>& counts, int triples, bool pairs) {
  // Tries run ends from A downwards, so the highest run of triples that leaves fitting wings wins.
  for (int high = kRankAce; high - triples + 1 >= 0; --high) {
    if (!RunAt(counts, high, triples, 3)) continue;
    std::array<int, kRankCount> rest = counts;
    for (int rank = high - triples + 1; rank <= high; ++rank) rest[rank] -= 3;
    if (!pairs) return high;
    bool even = true;
    for (int rank = 0; rank < kRankCount; ++rank) {
      if (rest[rank] % 2 != 0) even = false;
    }
    // Wings are pairs: a triple's rank may not give its fourth card as half a pair.
    if (even) return high;
  }
  return -1;
}

}  // namespace

std::string RankText(int rank) {
  static const char* const kNames[kRankCount] = {"3", "4", "5", "6", "7", "8",    "9",   "10",
                                                 "J", "Q", "K", "A", "2", "小王", "大王"};
  return rank >= 0 && rank < kRankCount ? kNames[rank] : "?";
}

std::string CardText(Card card) {
  if (!IsValidCard(card)) return "?";
  if (card >= kSmallJoker) return RankText(RankOf(card));
  static const char* const kSuits[4] = {"♠", "♥", "♣", "♦"};
  return std::string(kSuits[SuitOf(card)]) + RankText(RankOf(card));
}

std::string CardsText(std::span<const Card> cards) {
  std::string text;
  for (Card card : cards) {
    if (!text.empty()) text += ' ';
    text += CardText(card);
  }
  return text;
}

void SortCards(Cards& cards) {
  std::sort(cards.begin(), cards.end(), [](Card a, Card b) {
    // Higher ranks first; within a rank the larger card value comes first, so ♦A (47) precedes ♠A
    // (44).
    if (RankOf(a) != RankOf(b)) return RankOf(a) > RankOf(b);
    return a > b;
  });
}

std::array<int, kRankCount> RankCounts(std::span<const Card> cards) {
  std::array<int, kRankCount> counts{};
  for (Card card : cards) {
    if (IsValidCard(card)) ++counts[RankOf(card)];
  }
  return counts;
}

Combo Analyse(std::span<const Card> cards) {
  const int n = static_cast<int>(cards.size());
  if (n == 0 || n > kMaxHand) return {};
  std::bitset<kDeckSize> seen;
  for (Card card : cards) {
    if (!IsValidCard(card) || seen.test(card)) return {};
    seen.set(card);
  }
  const auto counts = RankCounts(cards);
  int most = 0, mostRank = -1;
  for (int rank = 0; rank < kRankCount; ++rank) {
    // `>=` gives a tie for the largest count to the higher rank, so 3333 5555 reads as four 5s
    // with two pairs.
    if (counts[rank] >= most) {
      most = counts[rank];
      mostRank = rank;
    }
  }
  auto combo = [n](ComboType type, int rank) { return Combo{type, rank, n}; };

  if (n == 1) return combo(ComboType::kSingle, mostRank);
  if (n == 2) {
    if (counts[13] == 1 && counts[14] == 1) return combo(ComboType::kRocket, 14);
    return most == 2 ? combo(ComboType::kPair, mostRank) : Combo{};
  }
  if (n == 3) return most == 3 ? combo(ComboType::kTriple, mostRank) : Combo{};
  if (n == 4) {
    if (most == 4) return combo(ComboType::kBomb, mostRank);
    // Four cards with three of a rank are 三带一; two pairs such as 3344 form nothing.
    return most == 3 ? combo(ComboType::kTripleSingle, mostRank) : Combo{};
  }
  if (n == 5 && most == 3) {
    for (int rank = 0; rank < kRankCount; ++rank) {
      // The combination takes the triple's rank, not the pair's: 33399 ranks as the 3s.
      if (counts[rank] == 2) return combo(ComboType::kTriplePair, mostRank);
    }
  }
  if (n >= 5) {
    if (int high = ExactRun(counts, 1); high >= 0) return combo(ComboType::kStraight, high);
  }
  if (n >= 6 && n % 2 == 0) {
    if (int high = ExactRun(counts, 2); high >= 0) return combo(ComboType::kPairStraight, high);
  }
  if (n >= 6 && n % 3 == 0) {
    if (int high = ExactRun(counts, 3); high >= 0) return combo(ComboType::kPlane, high);
  }
  // Checked before the four-with-two shapes, so 33334444 reads as a plane 333 444 with the single
  // wings 3 and 4.
  if (n >= 8 && n % 4 == 0) {
    if (int high = PlaneWithWings(counts, n / 4, false); high >= 0)
      return combo(ComboType::kPlaneSingles, high);
  }
  if (n >= 10 && n % 5 == 0) {
    if (int high = PlaneWithWings(counts, n / 5, true); high >= 0) return combo(ComboType::kPlanePairs, high);
  }
  if (most == 4 && n == 6) return combo(ComboType::kFourTwoSingles, mostRank);
  if (most == 4 && n == 8) {
    int pairs = 0;
    bool fits = true;
    for (int rank = 0; rank < kRankCount; ++rank) {
      if (rank == mostRank) continue;
      // Every other rank must hold an even count; a rank of four counts as two pairs, as in 3333
      // 5555.
      if (counts[rank] % 2 != 0) fits = false;
      pairs += counts[rank] / 2;
    }
    if (fits && pairs == 2) return combo(ComboType::kFourTwoPairs, mostRank);
  }
  return {};
}

bool Beats(const Combo& play, const Combo& last) {
  if (!play.Valid()) return false;
  if (!last.Valid()) return true;  // leading: anything goes
  // Nothing follows a rocket, and a rocket follows anything else.
  if (last.type == ComboType::kRocket) return false;
  if (play.type == ComboType::kRocket) return true;
  // A bomb beats every non-bomb, and another bomb only with a higher rank.
  if (play.type == ComboType::kBomb) return last.type != ComboType::kBomb || play.rank > last.rank;
  if (last.type == ComboType::kBomb) return false;
  // Otherwise type and card count must both match: 4 5 6 7 8 beats 3 4 5 6 7, but 3 4 5 6 7 8
  // cannot follow it.
  return play.type == last.type && play.length == last.length && play.rank > last.rank;
}

std::string ComboName(ComboType type) {
  switch (type) {
    case ComboType::kSingle:
      return "单张";
    case ComboType::kPair:
      return "对子";
    case ComboType::kTriple:
      return "三张";
    case ComboType::kTripleSingle:
      return "三带一";
    case ComboType::kTriplePair:
      return "三带二";
    case ComboType::kStraight:
      return "顺子";
    case ComboType::kPairStraight:
      return "连对";
    case ComboType::kPlane:
      return "飞机";
    case ComboType::kPlaneSingles:
      return "飞机带单";
    case ComboType::kPlanePairs:
      return "飞机带对";
    case ComboType::kFourTwoSingles:
      return "四带二";
    case ComboType::kFourTwoPairs:
      return "四带两对";
    case ComboType::kBomb:
      return "炸弹";
    case ComboType::kRocket:
      return "王炸";
    case ComboType::kInvalid:
      break;
  }
  return "不成牌型";
}

bool HoldsAll(std::span<const Card> hand, std::span<const Card> part) {
  std::bitset<kDeckSize> held, used;
  for (Card card : hand) {
    if (IsValidCard(card)) held.set(card);
  }
  for (Card card : part) {
    // `part` fails on a card outside the deck, one not in `hand` or one listed twice; an empty
    // `part` passes.
    if (!IsValidCard(card) || !held.test(card) || used.test(card)) return false;
    used.set(card);
  }
  return true;
}

void RemoveCards(Cards& hand, std::span<const Card> part) {
  for (Card card : part) {
    if (auto it = std::find(hand.begin(), hand.end(), card); it != hand.end()) hand.erase(it);
  }
}

}  // namespace zenvo::games::landlord
