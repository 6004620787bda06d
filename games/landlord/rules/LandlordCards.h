// 斗地主 cards and combinations: a 54-card deck, what a set of cards forms (single, pair, triple,
// triple with one or two, straight, consecutive pairs, plane with or without wings, four with
// two, bomb, rocket) and which combination beats which. Plain C++, shared by the game client and
// the stand-in service, which referees every play with it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zenvo::games::landlord {

// A card 0..53: 0..51 are rank * 4 + suit (rank 0 = "3" … 11 = "A", 12 = "2"; suit 0 ♠, 1 ♥,
// 2 ♣, 3 ♦), 52 the small joker, 53 the big joker.
using Card = std::uint8_t;
using Cards = std::vector<Card>;

inline constexpr Card kSmallJoker = 52;
inline constexpr Card kBigJoker = 53;
inline constexpr int kDeckSize = 54;
inline constexpr int kHandSize = 17;
inline constexpr int kBottomSize = 3;
inline constexpr int kMaxHand = kHandSize + kBottomSize;
// Ranks: 0 "3" … 11 "A", 12 "2", 13 small joker, 14 big joker.
inline constexpr int kRankCount = 15;
inline constexpr int kRankAce = 11;
inline constexpr int kRankTwo = 12;

constexpr bool IsValidCard(int card) {
  return card >= 0 && card < kDeckSize;
}
constexpr int RankOf(Card card) {
  return card == kBigJoker ? 14 : card == kSmallJoker ? 13 : card / 4;
}
constexpr int SuitOf(Card card) {
  return card >= kSmallJoker ? -1 : card % 4;
}

// "3" … "10", "J", "Q", "K", "A", "2", "小王", "大王".
std::string RankText(int rank);
// "♠A", "♥10", "小王".
std::string CardText(Card card);
std::string CardsText(std::span<const Card> cards);

// Sorts by rank then suit, highest first (the order a hand is shown in).
void SortCards(Cards& cards);

enum class ComboType : std::uint8_t {
  kInvalid = 0,
  kSingle,
  kPair,
  kTriple,
  kTripleSingle,    // 三带一
  kTriplePair,      // 三带二 (a pair)
  kStraight,        // 顺子: 5 or more singles in a row, up to A
  kPairStraight,    // 连对: 3 or more pairs in a row, up to A
  kPlane,           // 飞机: 2 or more triples in a row, up to A
  kPlaneSingles,    // 飞机带单: as many singles as triples
  kPlanePairs,      // 飞机带对: as many pairs as triples
  kFourTwoSingles,  // 四带二
  kFourTwoPairs,    // 四带两对
  kBomb,            // 炸弹: four of a rank
  kRocket,          // 王炸: both jokers
};

struct Combo {
  ComboType type = ComboType::kInvalid;
  int rank = -1;   // the rank that decides: the highest of a run, the triple's, the four's
  int length = 0;  // the number of cards
  bool Valid() const { return type != ComboType::kInvalid; }
  bool IsBomb() const { return type == ComboType::kBomb || type == ComboType::kRocket; }
};

// What the cards form; kInvalid when they form nothing (or hold a card twice or a bad card).
Combo Analyse(std::span<const Card> cards);
// True when `play` may follow `last` (a valid combination beating it).
bool Beats(const Combo& play, const Combo& last);
// Chinese name of a combination type ("单张", "顺子", "炸弹" …).
std::string ComboName(ComboType type);

// True when every card of `part` is in `hand` (each card at most once).
bool HoldsAll(std::span<const Card> hand, std::span<const Card> part);
// Removes `part` from `hand` (they must be held).
void RemoveCards(Cards& hand, std::span<const Card> part);

// Counts of each rank in a set of cards.
std::array<int, kRankCount> RankCounts(std::span<const Card> cards);

}  // namespace zenvo::games::landlord
