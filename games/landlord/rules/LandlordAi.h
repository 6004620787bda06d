// The computer player of 斗地主: what to bid and what to play. It plays legal moves only (every
// play it chooses is a combination that beats the last one, or a pass when passing is allowed)
// and keeps to a simple plan: lead with the lowest cards, follow with the smallest play that
// beats, keep bombs for when an opponent is about to go out, and never beat its partner.
#pragma once

#include <span>
#include <vector>

#include "games/landlord/rules/LandlordCards.h"

namespace zenvo::games::landlord {

// Every play from `hand` that may follow `last` (empty: leading, any combination). Triples,
// planes and fours take the lowest loose cards as their extra cards.
std::vector<Cards> CandidatePlays(std::span<const Card> hand, std::span<const Card> last);

struct PlayContext {
  Cards hand;
  Cards last;                    // empty when leading
  bool lastByPartner = false;    // the last play is a fellow farmer's
  int fewestOpponentCards = 20;  // the smallest hand among the opponents
};

// The cards to play; empty is a pass (never returned when leading).
Cards ChoosePlay(const PlayContext& context);
// The bid for `hand`: 0 (不叫) or 1–3, always above `highest` when not 0.
int ChooseBid(std::span<const Card> hand, int highest);

}  // namespace zenvo::games::landlord
