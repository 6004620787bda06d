#include "games/landlord/rules/LandlordAi.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace zenvo::games::landlord {

namespace {

using ByRank = std::array<Cards, kRankCount>;

ByRank GroupByRank(std::span<const Card> hand) {
  ByRank groups;
  for (Card card : hand) {
    if (IsValidCard(card)) groups[RankOf(card)].push_back(card);
  }
  return groups;
}

void Take(Cards& out, const Cards& group, int count) {
  out.insert(out.end(), group.begin(), group.begin() + count);
}

// The lowest `count` extra cards (singles) or pairs (pairs = true) outside the ranks [low, high],
// taken from the loosest ranks first; false when there are not enough.
bool AddWings(Cards& out, const ByRank& groups, int low, int high, int count, bool pairs) {
  const int each = pairs ? 2 : 1;
  int added = 0;
  for (int pass = 0; pass < 2 && added < count; ++pass) {
    for (int rank = 0; rank < kRankCount && added < count; ++rank) {
      if (rank >= low && rank <= high) continue;
      const int size = static_cast<int>(groups[rank].size());
      // First pass: ranks that hold just what a wing needs; second: any that hold enough
      // (never a bomb's rank, and a pair of jokers does not exist).
      const bool fits = pass == 0 ? size == each : size >= each && size < 4;
      if (!fits) continue;
      Take(out, groups[rank], each);
      ++added;
    }
  }
  return added == count;
}

}  // namespace

std::vector<Cards> CandidatePlays(std::span<const Card> hand, std::span<const Card> last) {
  const ByRank groups = GroupByRank(hand);
  std::vector<Cards> all;
  auto add = [&](Cards cards) { all.push_back(std::move(cards)); };
  for (int rank = 0; rank < kRankCount; ++rank) {
    const Cards& group = groups[rank];
    const int size = static_cast<int>(group.size());
    for (int count = 1; count <= std::min(size, 3); ++count) {
      Cards cards;
      Take(cards, group, count);
      add(cards);
    }
    if (size >= 3) {
      for (bool pairs : {false, true}) {
        Cards cards;
        Take(cards, group, 3);
        if (AddWings(cards, groups, rank, rank, 1, pairs)) add(cards);
      }
    }
    if (size == 4) {
      Cards cards;
      Take(cards, group, 4);
      add(cards);
    }
  }
  // Runs: straights (5+ singles), pair runs (3+ pairs), planes (2+ triples, bare or with wings).
  const struct { int each, shortest; } kRuns[] = {{1, 5}, {2, 3}, {3, 2}};
  for (const auto& run : kRuns) {
    for (int low = 0; low <= kRankAce; ++low) {
      Cards cards;
      for (int high = low; high <= kRankAce; ++high) {
        if (static_cast<int>(groups[high].size()) < run.each) break;
        Take(cards, groups[high], run.each);
        const int length = high - low + 1;
        if (length < run.shortest || static_cast<int>(cards.size()) > kMaxHand) continue;
        add(cards);
        if (run.each == 3) {
          for (bool pairs : {false, true}) {
            Cards winged = cards;
            if (AddWings(winged, groups, low, high, length, pairs)) add(winged);
          }
        }
      }
    }
  }
  if (!groups[13].empty() && !groups[14].empty()) add({groups[13][0], groups[14][0]});

  const Combo lastCombo = Analyse(last);
  std::vector<Cards> legal;
  for (Cards& cards : all) {
    const Combo combo = Analyse(cards);
    if (combo.Valid() && (last.empty() || Beats(combo, lastCombo))) legal.push_back(std::move(cards));
  }
  return legal;
}

Cards ChoosePlay(const PlayContext& context) {
  const bool leading = context.last.empty();
  // The whole hand in one go wins at once.
  if (const Combo all = Analyse(context.hand);
      all.Valid() && (leading || Beats(all, Analyse(context.last)))) {
    return context.hand;
  }
  if (!leading && context.lastByPartner) return {};

  const ByRank groups = GroupByRank(context.hand);
  std::vector<Cards> candidates = CandidatePlays(context.hand, context.last);
  // A play that breaks a bomb or uses a joker or a 2 as filler is worse.
  auto cost = [&](const Cards& cards) {
    const Combo combo = Analyse(cards);
    int lowest = kRankCount;
    bool breaksBomb = false;
    for (Card card : cards) {
      lowest = std::min(lowest, RankOf(card));
      if (!combo.IsBomb() && groups[RankOf(card)].size() == 4) breaksBomb = true;
    }
    // Leading: the lowest card first, then the play that sheds the most cards.
    return std::make_tuple(combo.IsBomb() ? 1 : 0, breaksBomb ? 1 : 0, leading ? lowest : combo.rank,
                           -static_cast<int>(cards.size()));
  };
  std::sort(candidates.begin(), candidates.end(),
            [&](const Cards& a, const Cards& b) { return cost(a) < cost(b); });
  if (candidates.empty()) return {};
  const Cards& best = candidates.front();
  if (leading) return best;
  const Combo combo = Analyse(best);
  // Bombs and high cards wait until an opponent is close to going out.
  const bool urgent = context.fewestOpponentCards <= 5;
  if (combo.IsBomb() && !urgent) return {};
  if (!urgent && combo.rank >= kRankTwo && context.hand.size() > 6 && Analyse(context.last).rank < kRankAce) {
    return {};
  }
  return best;
}

int ChooseBid(std::span<const Card> hand, int highest) {
  const auto counts = RankCounts(hand);
  int strength = counts[14] * 4 + counts[13] * 3 + counts[kRankTwo] * 2 + counts[kRankAce];
  for (int rank = 0; rank < kRankCount; ++rank) {
    if (counts[rank] == 4) strength += 4;
  }
  const int wish = strength >= 12 ? 3 : strength >= 9 ? 2 : strength >= 6 ? 1 : 0;
  return wish > highest ? wish : 0;
}

}  // namespace zenvo::games::landlord
