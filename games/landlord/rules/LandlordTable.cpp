/*
 * Holds one 斗地主 hand from deal to score. Dealing starts bidding; Bid moves the turn until someone
 * bids 3 or every chair has bid, and StartPlay gives the bottom cards to the landlord. Play checks
 * and applies each play or pass until a hand is empty. Bid and Play accept only the chair in
 * m_turn and return a Refusal, changing nothing, when a move is not allowed.
 */
#include "games/landlord/rules/LandlordTable.h"

#include <algorithm>
#include <bitset>
#include <numeric>

namespace zenvo::games::landlord {

void LandlordTable::Deal(std::uint32_t seed, int firstBidder) {
  Cards deck(kDeckSize);
  std::iota(deck.begin(), deck.end(), Card{0});
  std::mt19937 random(seed);
  std::shuffle(deck.begin(), deck.end(), random);
  std::array<Cards, kPlayers> hands;
  // Chair 0 gets deck[0..16], chair 1 deck[17..33], chair 2 deck[34..50], and the last three cards
  // are the bottom; a seed gives the same deal on the same standard library.
  for (int chair = 0; chair < kPlayers; ++chair)
    hands[chair].assign(deck.begin() + chair * kHandSize, deck.begin() + (chair + 1) * kHandSize);
  DealCards(hands, Cards(deck.end() - kBottomSize, deck.end()), firstBidder);
}

bool LandlordTable::DealCards(const std::array<Cards, kPlayers>& hands, const Cards& bottom,
                              int firstBidder) {
  // One bitset across all hands and the bottom also catches a card dealt to two places.
  std::bitset<kDeckSize> seen;
  auto take = [&seen](const Cards& cards, std::size_t size) {
    if (cards.size() != size) return false;
    for (Card card : cards) {
      if (!IsValidCard(card) || seen.test(card)) return false;
      seen.set(card);
    }
    return true;
  };
  for (const Cards& hand : hands) {
    if (!take(hand, kHandSize)) return false;
  }
  // The table is reset only after every check passes, so refused cards leave it unchanged.
  if (!take(bottom, kBottomSize) || firstBidder < 0 || firstBidder >= kPlayers) return false;
  *this = LandlordTable{};
  m_hands = hands;
  for (Cards& hand : m_hands) SortCards(hand);
  m_bottom = bottom;
  SortCards(m_bottom);
  m_phase = Phase::kBidding;
  m_turn = firstBidder;
  return true;
}

Refusal LandlordTable::Bid(int chair, int points) {
  if (m_phase != Phase::kBidding) return Refusal::kNotPlaying;
  if (chair != m_turn) return Refusal::kNotYourTurn;
  // 0 is always allowed; otherwise the bid must exceed the highest so far, so after a 2 only 3 or
  // 0 passes.
  if (points < 0 || points > kMaxBid || (points != 0 && points <= m_highestBid)) return Refusal::kBadBid;
  m_bids[chair] = points;
  m_actions[chair] = Action::kBid;
  ++m_bidsMade;
  if (points > m_highestBid) {
    m_highestBid = points;
    m_highestBidder = chair;
  }
  // A 3 ends bidding at once; otherwise it ends after each chair has bid once.
  if (points == kMaxBid || m_bidsMade == kPlayers) {
    // Every bid was 0: no landlord, and ForceLandlord may then name one.
    if (m_highestBidder == kNoPlayer) {
      m_allPassed = true;
      m_phase = Phase::kWaiting;
      m_turn = kNoPlayer;
      return Refusal::kNone;
    }
    StartPlay(m_highestBidder);
    return Refusal::kNone;
  }
  m_turn = Next(chair);
  return Refusal::kNone;
}

bool LandlordTable::ForceLandlord(int chair) {
  if (!m_allPassed || chair < 0 || chair >= kPlayers) return false;
  m_allPassed = false;
  // A forced landlord scores as a bid of 1.
  m_highestBid = 1;
  m_highestBidder = chair;
  StartPlay(chair);
  return true;
}

void LandlordTable::StartPlay(int landlord) {
  m_landlord = landlord;
  m_hands[landlord].insert(m_hands[landlord].end(), m_bottom.begin(), m_bottom.end());
  SortCards(m_hands[landlord]);
  m_phase = Phase::kPlaying;
  m_turn = landlord;
  m_actions.fill(Action::kNone);
}

Refusal LandlordTable::Play(int chair, std::span<const Card> cards) {
  if (m_phase != Phase::kPlaying) return Refusal::kNotPlaying;
  if (chair != m_turn) return Refusal::kNotYourTurn;
  // Leading when nothing has been played yet or the chair's own play came back unbeaten.
  const bool leading = m_lastPlayer == kNoPlayer || m_lastPlayer == chair;
  if (cards.empty()) {
    if (leading) return Refusal::kMustLead;
    m_actions[chair] = Action::kPass;
    m_actionCards[chair].clear();
    m_turn = Next(chair);
    // Both others passed: the last player leads anew.
    if (m_turn == m_lastPlayer) {
      m_lastPlay.clear();
      m_actions.fill(Action::kNone);
      for (Cards& shown : m_actionCards) shown.clear();
    }
    return Refusal::kNone;
  }
  if (!HoldsAll(m_hands[chair], cards)) return Refusal::kNotHeld;
  const Combo combo = Analyse(cards);
  if (!combo.Valid()) return Refusal::kNotACombination;
  if (!leading && !Beats(combo, Analyse(m_lastPlay))) return Refusal::kDoesNotBeat;
  if (leading) {
    m_actions.fill(Action::kNone);
    for (Cards& shown : m_actionCards) shown.clear();
  }
  RemoveCards(m_hands[chair], cards);
  // Rockets count as bombs too, each doubling the score.
  if (combo.IsBomb()) ++m_bombs;
  m_lastPlay.assign(cards.begin(), cards.end());
  SortCards(m_lastPlay);
  m_lastPlayer = chair;
  m_actions[chair] = Action::kPlayed;
  m_actionCards[chair] = m_lastPlay;
  if (m_hands[chair].empty()) {
    m_winner = chair;
    m_phase = Phase::kEnded;
    m_turn = kNoPlayer;
    return Refusal::kNone;
  }
  m_turn = Next(chair);
  return Refusal::kNone;
}

bool LandlordTable::LastPlayByPartner(int chair) const {
  return m_lastPlayer != kNoPlayer && m_lastPlayer != chair && chair != m_landlord &&
         m_lastPlayer != m_landlord;
}

std::array<std::int64_t, kPlayers> LandlordTable::ScoreChanges(std::int64_t base) const {
  std::array<std::int64_t, kPlayers> changes{};
  if (m_phase != Phase::kEnded || m_landlord == kNoPlayer) return changes;
  // 2^bombs with the exponent bounded: at most 14 bombs fit in a deck anyway.
  const std::int64_t unit = base * m_highestBid * (std::int64_t{1} << std::min(m_bombs, 14));
  // With base 20, bid 3 and 2 bombs the unit is 20 * 3 * 4 = 240: the landlord gains or loses 480
  // and each farmer the opposite 240, so the changes sum to zero.
  const std::int64_t sign = m_winner == m_landlord ? 1 : -1;
  for (int chair = 0; chair < kPlayers; ++chair)
    changes[chair] = chair == m_landlord ? sign * 2 * unit : -sign * unit;
  return changes;
}

}  // namespace zenvo::games::landlord
