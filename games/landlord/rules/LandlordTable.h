// The course of one 斗地主 hand for three: the deal (17 cards each and 3 bottom cards), the
// bidding for landlord (1, 2 or 3 points, or pass; a 3 ends it at once), the play in turns
// (a play must beat the last one; after two passes the last player leads anew), the end when
// a hand is empty and the score change: base × bid × 2^bombs, the landlord winning or paying
// twice that, each farmer once. The stand-in service referees every hand with it.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <span>

#include "games/landlord/rules/LandlordCards.h"

namespace zenvo::games::landlord {

inline constexpr int kPlayers = 3;
inline constexpr int kNoPlayer = 0xFF;
inline constexpr int kMaxBid = 3;

enum class Phase : std::uint8_t { kWaiting = 0, kBidding = 1, kPlaying = 2, kEnded = 3 };

// Why a bid or a play is refused.
enum class Refusal : std::uint8_t {
  kNone = 0,
  kNotPlaying = 1,  // no bidding or play under way
  kNotYourTurn = 2,
  kBadBid = 3,   // not 0 and not above the highest bid, or above 3
  kNotHeld = 4,  // cards not in the hand (or one twice)
  kNotACombination = 5,
  kDoesNotBeat = 6,
  kMustLead = 7,  // the leader may not pass
};

// What a player did last in the current round, for the table's picture.
enum class Action : std::uint8_t { kNone = 0, kPass = 1, kPlayed = 2, kBid = 3 };

class LandlordTable {
 public:
  // Shuffles a new deck with `seed` and deals; `firstBidder` bids first.
  void Deal(std::uint32_t seed, int firstBidder);
  // Deals the given cards (17, 17, 17 and 3; a full deck between them).
  bool DealCards(const std::array<Cards, kPlayers>& hands, const Cards& bottom, int firstBidder);

  Refusal Bid(int chair, int points);
  // After a void bidding: `chair` becomes the landlord for 1 point (the referee's way to end a
  // run of void deals). False when the bidding was not void.
  bool ForceLandlord(int chair);
  // Plays `cards` (empty: pass).
  Refusal Play(int chair, std::span<const Card> cards);

  Phase GetPhase() const { return m_phase; }
  // Everybody passed in the bidding: the hand is void and is dealt again.
  bool AllPassed() const { return m_allPassed; }
  int Turn() const { return m_turn; }
  int Landlord() const { return m_landlord; }
  int HighestBid() const { return m_highestBid; }
  int Bombs() const { return m_bombs; }
  const Cards& Hand(int chair) const { return m_hands[chair]; }
  const Cards& Bottom() const { return m_bottom; }
  // The play to beat (empty when the player to move leads) and who made it.
  const Cards& LastPlay() const { return m_lastPlay; }
  int LastPlayer() const { return m_lastPlayer; }
  Action LastAction(int chair) const { return m_actions[chair]; }
  const Cards& LastCards(int chair) const { return m_actionCards[chair]; }
  int LastBid(int chair) const { return m_bids[chair]; }
  // The player who went out first; kNoPlayer before the end.
  int Winner() const { return m_winner; }
  // The score change of each chair at the end (zeros before): base × bid × 2^bombs.
  std::array<std::int64_t, kPlayers> ScoreChanges(std::int64_t base) const;
  // True when `chair` and the player of the last play are both farmers.
  bool LastPlayByPartner(int chair) const;

 private:
  void StartPlay(int landlord);
  static int Next(int chair) { return (chair + 1) % kPlayers; }

  Phase m_phase = Phase::kWaiting;
  bool m_allPassed = false;
  std::array<Cards, kPlayers> m_hands;
  Cards m_bottom;
  int m_turn = kNoPlayer;
  int m_landlord = kNoPlayer;
  int m_highestBid = 0;
  int m_highestBidder = kNoPlayer;
  int m_bidsMade = 0;
  std::array<int, kPlayers> m_bids{};
  int m_bombs = 0;
  Cards m_lastPlay;
  int m_lastPlayer = kNoPlayer;
  std::array<Action, kPlayers> m_actions{};
  std::array<Cards, kPlayers> m_actionCards;
  int m_winner = kNoPlayer;
};

}  // namespace zenvo::games::landlord
