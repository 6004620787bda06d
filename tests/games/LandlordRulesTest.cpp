// 斗地主 rules: what a set of cards forms, which combination beats which, and the course of a
// hand — deal, bidding, turns, refused plays and the score change.
#include <gtest/gtest.h>

#include <numeric>

#include "games/landlord/rules/LandlordCards.h"
#include "games/landlord/rules/LandlordProtocol.h"
#include "games/landlord/rules/LandlordTable.h"
#include "tests/games/LandlordTestSupport.h"

using namespace zenvo::games::landlord;
using zenvo::test::Hand;

namespace {

// Ranks count from 3 = 0 up to 2 = 12, then w = 13 and W = 14. A run takes the rank of its highest
// part, e.g. "10 J Q K A" → A = 11. A combination with cards attached takes the rank of its triple
// or four, e.g. "5 5 5 9" → 2.
TEST(LandlordCardsTest, WhatCardsForm) {
  const struct {
    const char* cards;
    ComboType type;
    int rank;
  } kCases[] = {
      {"7", ComboType::kSingle, 4},
      {"W", ComboType::kSingle, 14},
      {"9 9", ComboType::kPair, 6},
      {"w W", ComboType::kRocket, 14},
      {"K K K", ComboType::kTriple, 10},
      {"5 5 5 9", ComboType::kTripleSingle, 2},
      {"5 5 5 9 9", ComboType::kTriplePair, 2},
      {"2 2 2 2", ComboType::kBomb, 12},
      {"3 4 5 6 7", ComboType::kStraight, 4},
      {"10 J Q K A", ComboType::kStraight, 11},
      {"3 4 5 6 7 8 9 10 J Q K A", ComboType::kStraight, 11},
      {"3 3 4 4 5 5", ComboType::kPairStraight, 2},
      {"Q Q K K A A", ComboType::kPairStraight, 11},
      {"6 6 6 7 7 7", ComboType::kPlane, 4},
      {"6 6 6 7 7 7 3 9", ComboType::kPlaneSingles, 4},
      {"6 6 6 7 7 7 3 3 9 9", ComboType::kPlanePairs, 4},
      {"8 8 8 8 3 5", ComboType::kFourTwoSingles, 5},
      {"8 8 8 8 3 3 5 5", ComboType::kFourTwoPairs, 5},
  };
  for (const auto& c : kCases) {
    const Combo combo = Analyse(Hand(c.cards));
    EXPECT_EQ(combo.type, c.type) << c.cards;
    EXPECT_EQ(combo.rank, c.rank) << c.cards;
  }
}

// No 2 or joker may join a run or a plane, runs need five singles or three pairs, and attached
// cards must all be singles or all pairs.
TEST(LandlordCardsTest, WhatFormsNothing) {
  for (const char* cards : {"3 4", "w 2", "5 5 6", "5 5 5 9 10", "J Q K A 2", "3 4 5 6", "3 3 4 4",
                            "K K A A 2 2", "A A A 2 2 2", "3 4 5 6 7 7", "6 6 6 7 7 7 3 3 9", "2 W w 3 4"}) {
    EXPECT_FALSE(Analyse(Hand(cards)).Valid()) << cards;
  }
  EXPECT_FALSE(Analyse(Cards{}).Valid());
  // Card ids 5 and 5 are one card; a set must hold distinct cards.
  EXPECT_FALSE(Analyse(Cards{5, 5}).Valid()) << "one card twice is no pair";
  // Id 54 is past the last card.
  EXPECT_FALSE(Analyse(Cards{54}).Valid()) << "no such card";
}

// A play beats the last one only when it has the same type and length and a higher rank. A bomb
// beats any non-bomb, a higher bomb beats a lower one, and the rocket beats everything.
TEST(LandlordCardsTest, WhichBeatsWhich) {
  const struct {
    const char* play;
    const char* last;
    bool beats;
  } kCases[] = {
      {"8", "7", true},
      {"7", "8", false},
      {"7", "7", false},
      {"W", "w", true},
      {"2", "A", true},
      {"10 10", "9 9", true},
      {"10 10", "9", false},
      {"4 5 6 7 8", "3 4 5 6 7", true},
      {"4 5 6 7 8 9", "3 4 5 6 7", false},  // a run of another length
      {"Q Q Q 3", "J J J A", true},
      {"Q Q Q 3 3", "J J J A", false},
      {"3 3 3 3", "2 2 2 A", true},  // a bomb beats anything but a higher bomb and the rocket
      {"3 3 3 3", "A A K K Q Q", true},
      {"4 4 4 4", "3 3 3 3", true},
      {"3 3 3 3", "4 4 4 4", false},
      {"A A", "3 3 3 3", false},
      {"w W", "2 2 2 2", true},
      {"2 2 2 2", "w W", false},
      {"7 7 7 8 8 8", "6 6 6 7 7 7", true},
      {"9 9 10 10 J J", "8 8 9 9 10 10", true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Beats(Analyse(Hand(c.play)), Analyse(Hand(c.last))), c.beats) << c.play << " on " << c.last;
  }
  // An empty Combo stands for leading: any valid play beats it, while an invalid play beats
  // nothing.
  EXPECT_TRUE(Beats(Analyse(Hand("3")), Combo{})) << "leading: anything";
  EXPECT_FALSE(Beats(Combo{}, Combo{})) << "nothing is no play";
}

// A fixed deal: chair 0 holds 3–7 straight material and low cards, chair 1 a bomb, chair 2
// the rest; the bottom is K K A.
class LandlordTableTest : public ::testing::Test {
 protected:
  // Hand() gives repeated ranks suits 0 and 1. Adding 2 moves chair 1's copies to suits 2 and 3
  // (card = rank × 4 + suit), so the two chairs share no card.
  void SetUp() override {
    std::array<Cards, kPlayers> hands{
        Hand("3 3 4 4 5 5 6 6 7 7 8 8 9 9 10 10 J"), Hand("3 3 4 4 5 5 6 6 7 7 8 8 9 9 10 10 J"), {}};
    // Chair 1 takes the other two suits of the same ranks.
    for (Card& card : hands[1]) card = static_cast<Card>(card + 2);
    // Collects every card id held by neither chair 0 nor chair 1. The loop counts ids upward, so
    // `rest` is in ascending id order.
    Cards rest;
    for (Card card = 0; card < kDeckSize; ++card) {
      bool dealt = false;
      for (int chair = 0; chair < 2; ++chair)
        dealt = dealt || std::find(hands[chair].begin(), hands[chair].end(), card) != hands[chair].end();
      if (!dealt) rest.push_back(card);
    }
    // Rest: J×2, Q×4, K×4, A×4, 2×4, jokers = 20 cards: chair 2 gets 17, the bottom 3.
    m_bottom = {rest[rest.size() - 3], rest[rest.size() - 2], rest[rest.size() - 1]};
    hands[2].assign(rest.begin(), rest.end() - 3);
    // Chair 0 bids first, which every test below relies on.
    ASSERT_TRUE(m_table.DealCards(hands, m_bottom, 0));
  }
  LandlordTable m_table;
  Cards m_bottom;
};

// A refused bid (out of turn, not above the highest, over 3) leaves the turn where it is. After
// chair 2's 2, every chair has had a turn, so bidding ends with the highest bidder as landlord.
// The landlord takes the bottom (17 + 3 = 20 cards) and leads.
TEST_F(LandlordTableTest, BiddingChoosesTheLandlordWhoTakesTheBottom) {
  EXPECT_EQ(m_table.GetPhase(), Phase::kBidding);
  EXPECT_EQ(m_table.Bid(1, 1), Refusal::kNotYourTurn);
  EXPECT_EQ(m_table.Bid(0, 1), Refusal::kNone);
  EXPECT_EQ(m_table.Bid(1, 1), Refusal::kBadBid) << "not above the highest";
  EXPECT_EQ(m_table.Bid(1, 4), Refusal::kBadBid);
  EXPECT_EQ(m_table.Bid(1, 0), Refusal::kNone);
  EXPECT_EQ(m_table.Bid(2, 2), Refusal::kNone);
  EXPECT_EQ(m_table.GetPhase(), Phase::kPlaying);
  EXPECT_EQ(m_table.Landlord(), 2);
  EXPECT_EQ(m_table.HighestBid(), 2);
  EXPECT_EQ(m_table.Hand(2).size(), 20u);
  EXPECT_TRUE(HoldsAll(m_table.Hand(2), m_bottom));
  EXPECT_EQ(m_table.Turn(), 2);
}

// A bid of 3 ends the bidding at once. The copy is dealt afresh with chair 1 bidding first. Three
// passes void the deal: the table goes back to waiting and refuses plays.
TEST_F(LandlordTableTest, ThreePointsEndTheBiddingAndAllPassesVoidTheDeal) {
  EXPECT_EQ(m_table.Bid(0, 3), Refusal::kNone);
  EXPECT_EQ(m_table.Landlord(), 0);
  LandlordTable again = m_table;
  again.Deal(7, 1);
  EXPECT_EQ(again.Bid(1, 0), Refusal::kNone);
  EXPECT_EQ(again.Bid(2, 0), Refusal::kNone);
  EXPECT_EQ(again.Bid(0, 0), Refusal::kNone);
  EXPECT_TRUE(again.AllPassed());
  EXPECT_EQ(again.GetPhase(), Phase::kWaiting);
  EXPECT_EQ(again.Play(0, Hand("3")), Refusal::kNotPlaying);
}

// Refusals are checked in this order: turn, must lead, held, combination. Cards{0, 0} names one
// card twice and so counts as not held. None of them changes the hand or the turn.
TEST_F(LandlordTableTest, RefusedPlaysChangeNothing) {
  ASSERT_EQ(m_table.Bid(0, 3), Refusal::kNone);
  const Cards before = m_table.Hand(0);
  EXPECT_EQ(m_table.Play(1, Hand("3")), Refusal::kNotYourTurn);
  EXPECT_EQ(m_table.Play(0, {}), Refusal::kMustLead);
  EXPECT_EQ(m_table.Play(0, Hand("2")), Refusal::kNotHeld) << "chair 0 holds no 2";
  EXPECT_EQ(m_table.Play(0, Cards{0, 0}), Refusal::kNotHeld) << "one card twice";
  EXPECT_EQ(m_table.Play(0, Cards{0, 4}), Refusal::kNotACombination);  // ♠3 ♠4
  EXPECT_EQ(m_table.Hand(0), before);
  EXPECT_EQ(m_table.Turn(), 0);

  ASSERT_EQ(m_table.Play(0, Cards{0, 1}), Refusal::kNone);  // a pair of 3s
  // Chair 1 holds ids 2, 3, 6 and 7 from the suit shift: 2 and 3 are 3s, and 6 and 7 are 4s.
  EXPECT_EQ(m_table.Play(1, Cards{2}), Refusal::kDoesNotBeat) << "a single on a pair";
  EXPECT_EQ(m_table.Play(1, Cards{2, 3}), Refusal::kDoesNotBeat) << "3s on 3s";
  EXPECT_EQ(m_table.Play(1, Cards{6, 7}), Refusal::kNone);  // 4s
  EXPECT_EQ(m_table.Play(2, {}), Refusal::kNone);
  EXPECT_EQ(m_table.Play(0, {}), Refusal::kNone);
  // Both passed: chair 1 leads anew and may not pass.
  EXPECT_TRUE(m_table.LastPlay().empty());
  EXPECT_EQ(m_table.Turn(), 1);
  EXPECT_EQ(m_table.Play(1, {}), Refusal::kMustLead);
}

TEST_F(LandlordTableTest, TheHandEndsWhenAHandIsEmptyAndTheScoresMove) {
  ASSERT_EQ(m_table.Bid(0, 0), Refusal::kNone);
  ASSERT_EQ(m_table.Bid(1, 0), Refusal::kNone);
  // Chair 2 becomes landlord with a bid of 2 and holds all of `rest` plus the bottom, including
  // four-of-a-kinds of Q, K, A and 2.
  ASSERT_EQ(m_table.Bid(2, 2), Refusal::kNone);
  // The landlord (chair 2: J J Q×4 K×4 A×4 2×4 w W minus the bottom, plus it) plays bombs and
  // the rocket, then the rest; the farmers pass throughout.
  int guard = 0;
  while (m_table.GetPhase() == Phase::kPlaying && ++guard < 100) {
    const int chair = m_table.Turn();
    if (chair != 2) {
      ASSERT_EQ(m_table.Play(chair, {}), Refusal::kNone);
      continue;
    }
    // Leads: a bomb when it has one, else the rocket, else a single.
    const auto counts = RankCounts(m_table.Hand(2));
    Cards play;
    // Plays the lowest-ranked four-of-a-kind still held, else the hand's last card as a single;
    // the 100-step guard stops a loop that never ends.
    for (int rank = 0; rank < kRankCount && play.empty(); ++rank) {
      if (counts[rank] == 4)
        for (Card card : m_table.Hand(2))
          if (RankOf(card) == rank) play.push_back(card);
    }
    if (play.empty()) play = {m_table.Hand(2).back()};
    ASSERT_EQ(m_table.Play(2, play), Refusal::kNone) << CardsText(play);
  }
  EXPECT_EQ(m_table.GetPhase(), Phase::kEnded);
  EXPECT_EQ(m_table.Winner(), 2);
  const int bombs = m_table.Bombs();
  EXPECT_GE(bombs, 3);
  // One unit is base × bid × 2^bombs. With 4 bombs: 20 × 2 × 16 = 640, so each farmer pays 640 and
  // the landlord gains 1280.
  const std::int64_t unit = 20 * 2 * (std::int64_t{1} << bombs);
  EXPECT_EQ(m_table.ScoreChanges(20), (std::array<std::int64_t, 3>{-unit, -unit, 2 * unit}));
}

TEST(LandlordProtocolTest, ATableRecordShowsOnlyTheReceiversCards) {
  LandlordTable table;
  table.Deal(42, 0);
  const TableRecord record = MakeTableRecord(table, 1, 15, 20, {"张三", "李四", "王五"});
  // Unary + promotes the uint8_t fields to int, so gtest prints them as numbers rather than
  // characters.
  EXPECT_EQ(+record.cbMyChair, 1);
  EXPECT_EQ(+record.cbHandCount, 17);
  // The record carries only the receiver's own 17 cards, in the table's order.
  EXPECT_EQ(Cards(record.cbHand, record.cbHand + 17), table.Hand(1));
  EXPECT_EQ(+record.cbBottomCount, 0) << "the bottom stays hidden while bidding";
  EXPECT_EQ(std::string(record.szNames[2]), "王五");
  const auto bytes = RecordBytes(record);
  ASSERT_TRUE(ReadTableRecord(bytes).has_value());

  // Records that do not make sense are refused.
  auto broken = bytes;
  // Each broken copy differs by one thing: a hand count over 20, a first card id of 54, chair 3,
  // and a record one byte short. Each must be refused.
  broken[offsetof(TableRecord, cbHandCount)] = 21;
  EXPECT_FALSE(ReadTableRecord(broken).has_value());
  broken = bytes;
  broken[offsetof(TableRecord, cbHand)] = 54;
  EXPECT_FALSE(ReadTableRecord(broken).has_value());
  broken = bytes;
  broken[offsetof(TableRecord, cbMyChair)] = 3;
  EXPECT_FALSE(ReadTableRecord(broken).has_value());
  broken = bytes;
  broken.pop_back();
  EXPECT_FALSE(ReadTableRecord(broken).has_value());

  PlayRecord play = MakePlay(Hand("3 3"));
  EXPECT_EQ(PlayCards(play), std::optional<Cards>(Hand("3 3")));
  // A play record claiming 21 cards yields no cards.
  play.cbCount = 21;
  EXPECT_FALSE(PlayCards(play).has_value());
}

}  // namespace
