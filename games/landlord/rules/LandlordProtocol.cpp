/*
 * Converts between the rules' table and cards and the packed records that travel to and from
 * clients, and checks records on their way in. MakeTableRecord writes one chair's view into a
 * zeroed record, copying only that chair's hand and cutting counts, bombs, base score and names to
 * fit their fields. ReadTableRecord rejects any record whose phase, chairs, bid, actions or card
 * counts fall outside what those fields allow. PlayCards and MakePlay do the same for a single
 * play.
 */
#include "games/landlord/rules/LandlordProtocol.h"

#include <algorithm>

namespace zenvo::games::landlord {

namespace {

void CopyCards(std::uint8_t* out, std::uint8_t& count, const Cards& cards, std::size_t room) {
  // Writes at most `room` cards and stores the count actually copied.
  count = static_cast<std::uint8_t>(std::min(cards.size(), room));
  std::copy_n(cards.begin(), count, out);
}

bool CardsValid(const std::uint8_t* cards, std::uint8_t count, std::size_t room) {
  // A count larger than the array would read past it, so it fails before any card is checked.
  if (count > room) return false;
  return std::all_of(cards, cards + count, [](std::uint8_t card) { return IsValidCard(card); });
}

bool ChairOrNone(std::uint8_t chair) {
  return chair < kPlayers || chair == kNoPlayer;
}

}  // namespace

std::optional<Cards> PlayCards(const PlayRecord& record) {
  if (!CardsValid(record.cbCards, record.cbCount, kMaxHand)) return std::nullopt;
  return Cards(record.cbCards, record.cbCards + record.cbCount);
}

PlayRecord MakePlay(std::span<const Card> cards) {
  PlayRecord record{};
  // More than 20 cards are cut to the first 20.
  record.cbCount = static_cast<std::uint8_t>(std::min<std::size_t>(cards.size(), kMaxHand));
  std::copy_n(cards.begin(), record.cbCount, record.cbCards);
  return record;
}

TableRecord MakeTableRecord(const LandlordTable& table, int chair, std::uint16_t secondsLeft,
                            std::int64_t baseScore, const std::array<std::string, kPlayers>& names) {
  TableRecord record{};
  record.cbPhase = static_cast<std::uint8_t>(table.GetPhase());
  record.cbMyChair = static_cast<std::uint8_t>(chair);
  record.cbTurn = static_cast<std::uint8_t>(table.Turn());
  record.cbLandlord = static_cast<std::uint8_t>(table.Landlord());
  record.cbBid = static_cast<std::uint8_t>(table.HighestBid());
  record.cbBombs = static_cast<std::uint8_t>(std::min(table.Bombs(), 255));
  record.wSecondsLeft = secondsLeft;
  // A negative base score becomes 0 here, while the score changes below use the unclamped value.
  record.lBaseScore = static_cast<std::int32_t>(std::clamp<std::int64_t>(baseScore, 0, INT32_MAX));
  for (int seat = 0; seat < kPlayers; ++seat) {
    record.cbCounts[seat] = static_cast<std::uint8_t>(table.Hand(seat).size());
    record.cbActions[seat] = static_cast<std::uint8_t>(table.LastAction(seat));
    record.cbBids[seat] = static_cast<std::uint8_t>(table.LastBid(seat));
    CopyCards(record.cbShown[seat], record.cbShownCounts[seat], table.LastCards(seat), kMaxHand);
    const std::string& name = names[seat];
    // At most 31 bytes go into the zeroed record, so byte 31 stays 0; a longer UTF-8 name may be
    // cut inside a character.
    std::memcpy(record.szNames[seat], name.data(), std::min<std::size_t>(name.size(), 31));
  }
  // Any other chair value leaves the hand empty.
  if (chair >= 0 && chair < kPlayers)
    CopyCards(record.cbHand, record.cbHandCount, table.Hand(chair), kMaxHand);
  if (table.Landlord() != kNoPlayer)
    CopyCards(record.cbBottom, record.cbBottomCount, table.Bottom(), kBottomSize);
  record.cbWinner = static_cast<std::uint8_t>(table.Winner());
  // All zero until the hand has ended.
  const auto changes = table.ScoreChanges(baseScore);
  for (int seat = 0; seat < kPlayers; ++seat) record.lChanges[seat] = changes[seat];
  return record;
}

std::optional<TableRecord> ReadTableRecord(std::span<const std::uint8_t> payload) {
  auto record = ReadRecord<TableRecord>(payload);
  if (!record) return std::nullopt;
  // cbMyChair must be a real chair, while turn, landlord and winner may also be kNoPlayer.
  if (record->cbPhase > static_cast<std::uint8_t>(Phase::kEnded) || record->cbMyChair >= kPlayers ||
      !ChairOrNone(record->cbTurn) || !ChairOrNone(record->cbLandlord) || !ChairOrNone(record->cbWinner) ||
      record->cbBid > kMaxBid) {
    return std::nullopt;
  }
  if (!CardsValid(record->cbHand, record->cbHandCount, kMaxHand) ||
      !CardsValid(record->cbBottom, record->cbBottomCount, kBottomSize)) {
    return std::nullopt;
  }
  for (int seat = 0; seat < kPlayers; ++seat) {
    if (record->cbCounts[seat] > kMaxHand ||
        record->cbActions[seat] > static_cast<std::uint8_t>(Action::kBid) ||
        !CardsValid(record->cbShown[seat], record->cbShownCounts[seat], kMaxHand)) {
      return std::nullopt;
    }
    // Forces the terminator so each name ends within its 32 bytes even when the sender filled them
    // all.
    record->szNames[seat][31] = '\0';
  }
  return record;
}

std::string RefusalText(Refusal reason) {
  switch (reason) {
    case Refusal::kNotPlaying:
      return "现在不能出牌";
    case Refusal::kNotYourTurn:
      return "还没有轮到您";
    case Refusal::kBadBid:
      return "叫分必须高于当前叫分";
    case Refusal::kNotHeld:
      return "您没有这些牌";
    case Refusal::kNotACombination:
      return "所选的牌不成牌型";
    case Refusal::kDoesNotBeat:
      return "所选的牌管不住上家";
    case Refusal::kMustLead:
      return "您是首家，必须出牌";
    case Refusal::kNone:
      break;
  }
  return {};
}

}  // namespace zenvo::games::landlord
