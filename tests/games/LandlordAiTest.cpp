// The 斗地主 computer player: every choice is legal, it leads low, follows with the smallest play
// that beats, keeps bombs, lets its partner's play stand, bids by strength — and whole games
// between three of them always end with a winner and scores that add up to zero.
#include <gtest/gtest.h>

#include <algorithm>

#include "games/landlord/rules/LandlordAi.h"
#include "games/landlord/rules/LandlordTable.h"
#include "tests/games/LandlordTestSupport.h"

using namespace zenvo::games::landlord;
using zenvo::test::Hand;

namespace {

// Lowest rank index among the cards, or kRankCount when there are none, so two passes (empty
// plays) compare equal. Plays are checked by type, lowest rank and size rather than by exact
// cards, since the suit picked for a rank may differ.
int LowestRank(const Cards& cards) {
  int lowest = kRankCount;
  for (Card card : cards) lowest = std::min(lowest, RankOf(card));
  return lowest;
}

// Leading (empty last play): each candidate must form a valid combination from cards the hand
// really holds. The hand is built so that every type listed below can be formed: the 8s and 9s
// give a plane, the four 2s a bomb, and both jokers the rocket.
TEST(LandlordAiTest, CandidatesAreLegalAndCoverEveryType) {
  const Cards hand = Hand("3 4 5 6 7 8 8 8 9 9 9 J J Q Q K K 2 2 2 2 w W");
  std::vector<ComboType> types;
  for (const Cards& play : CandidatePlays(hand, {})) {
    const Combo combo = Analyse(play);
    ASSERT_TRUE(combo.Valid()) << CardsText(play);
    ASSERT_TRUE(HoldsAll(hand, play)) << CardsText(play);
    types.push_back(combo.type);
  }
  for (ComboType type : {ComboType::kSingle, ComboType::kPair, ComboType::kTriple, ComboType::kTripleSingle,
                         ComboType::kTriplePair, ComboType::kStraight, ComboType::kPairStraight,
                         ComboType::kPlane, ComboType::kBomb, ComboType::kRocket}) {
    EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << ComboName(type);
  }
  // Following: only plays that beat the last one.
  const Cards last = Hand("5 6 7 8 9");
  // Following a five-card run: every candidate must beat it. The run 4–8, the bomb and the rocket
  // all can.
  for (const Cards& play : CandidatePlays(hand, last))
    EXPECT_TRUE(Beats(Analyse(play), Analyse(last))) << CardsText(play);
}

TEST(LandlordAiTest, ChoicesInPlainSituations) {
  // `fewest` is the smallest card count among the opponents; it decides whether the bomb is spent.
  // At 12 the bomb is kept and the play is a pass; at 2 the bomb is played on the K.
  const struct {
    const char* what;
    const char* hand;
    const char* last;
    bool partner;
    int fewest;
    const char* expected;  // "" = pass
  } kCases[] = {
      {"leads its lowest card", "3 9 K A 2", "", false, 17, "3"},
      {"a hand that is one combination goes out", "5 5 5 9 9", "", false, 17, "5 5 5 9 9"},
      {"follows with the smallest single that beats", "4 9 J K", "8", false, 17, "9"},
      {"follows a pair with the smallest pair", "4 4 10 10 K K", "9 9", false, 17, "10 10"},
      {"lets its partner's play stand", "4 9 J K", "8", true, 17, ""},
      {"keeps its bomb while nobody is close", "4 6 6 6 6 9", "K", false, 12, ""},
      {"bombs when an opponent is about to go out", "4 6 6 6 6 9", "K", false, 2, "6 6 6 6"},
      {"passes when nothing beats", "3 4 5", "2", false, 17, ""},
  };
  for (const auto& c : kCases) {
    // Fields are given in PlayContext's order: own hand, last play, whether the last play was the
    // partner's, fewest opponent cards.
    PlayContext context{Hand(c.hand), Hand(c.last), c.partner, c.fewest};
    Cards chosen = ChoosePlay(context);
    Cards expected = Hand(c.expected);
    // Both sides are sorted before comparing. For a pass both are empty, so the type, LowestRank
    // (kRankCount) and size checks all agree.
    SortCards(chosen);
    SortCards(expected);
    EXPECT_EQ(Analyse(chosen).type, Analyse(expected).type) << c.what << ": " << CardsText(chosen);
    EXPECT_EQ(LowestRank(chosen), LowestRank(expected)) << c.what << ": " << CardsText(chosen);
    EXPECT_EQ(chosen.size(), expected.size()) << c.what;
  }
}

// ChooseBid(hand, highest) returns 0 to pass, or a bid from 1 to 3. The same medium hand bids 2
// over nothing but passes over a 2, because it only bids above the highest.
TEST(LandlordAiTest, BidsByStrengthAndOnlyAboveTheHighest) {
  const Cards strong = Hand("w W 2 2 2 A A 3 4 5 6 7 8 9 10 J Q");
  const Cards weak = Hand("3 3 4 5 6 7 8 9 10 J Q K 4 5 6 7 8");
  EXPECT_EQ(ChooseBid(strong, 0), 3);
  EXPECT_EQ(ChooseBid(weak, 0), 0);
  EXPECT_EQ(ChooseBid(Hand("W 2 2 A 3 4 5 6 7 8 9 10 J Q K 3 4"), 0), 2);
  EXPECT_EQ(ChooseBid(Hand("W 2 2 A 3 4 5 6 7 8 9 10 J Q K 3 4"), 2), 0) << "never at or below the highest";
}

// Three computer players play whole hands from many deals: every move is accepted by the
// rules, every hand ends, and the landlord's change is what the two farmers pay or get.
TEST(LandlordAiTest, ComputerPlayersFinishEveryHand) {
  // 200 seeds; the second argument to Deal cycles through 0, 1 and 2.
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    LandlordTable table;
    table.Deal(seed, static_cast<int>(seed % 3));
    while (table.GetPhase() == Phase::kBidding) {
      const int chair = table.Turn();
      // Every bid the player picks, given the current highest, must be accepted by the table.
      ASSERT_EQ(table.Bid(chair, ChooseBid(table.Hand(chair), table.HighestBid())), Refusal::kNone);
    }
    // A deal where all three passed has no play phase and no score, so the loop moves on.
    if (table.AllPassed()) continue;
    int moves = 0;
    while (table.GetPhase() == Phase::kPlaying) {
      // A bound on the number of moves, so a hand that never ends fails the test instead of
      // hanging.
      ASSERT_LT(++moves, 200) << "seed " << seed;
      const int chair = table.Turn();
      // Counts only opponents' cards. A farmer's opponent is the landlord alone; the landlord's
      // opponents are both others. Example: chair 1 as a farmer with landlord 0 counts only chair
      // 0's cards.
      int fewest = kMaxHand;
      for (int other = 0; other < kPlayers; ++other) {
        const bool opponent = other != chair && (chair == table.Landlord() || other == table.Landlord());
        if (opponent) fewest = std::min(fewest, static_cast<int>(table.Hand(other).size()));
      }
      // When the last play is the chair's own, everyone else passed, so it gets an empty last play
      // and must lead.
      PlayContext context{table.Hand(chair), table.LastPlayer() == chair ? Cards{} : table.LastPlay(),
                          table.LastPlayByPartner(chair), fewest};
      const Cards play = ChoosePlay(context);
      ASSERT_EQ(table.Play(chair, play), Refusal::kNone) << "seed " << seed << ": " << CardsText(play);
    }
    ASSERT_EQ(table.GetPhase(), Phase::kEnded);
    // Base score 20: the three changes must sum to zero, and the landlord's change is never zero.
    const auto changes = table.ScoreChanges(20);
    EXPECT_EQ(changes[0] + changes[1] + changes[2], 0);
    EXPECT_NE(changes[table.Landlord()], 0);
  }
}

}  // namespace
