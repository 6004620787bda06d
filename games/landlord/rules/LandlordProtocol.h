// The messages of 视频斗地主 between its game client and the game service. They travel as
// stream messages of their own types; the hall carries them unchanged through its channel to
// the game client (type and payload as they are). Records are packed and little-endian; the
// service sends each player the whole table as he may see it after every change.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "games/landlord/rules/LandlordTable.h"

namespace zenvo::games::landlord {

// The kind of 视频斗地主 rooms.
inline constexpr std::uint16_t kLandlordKind = 7001;
// The score of one unit unless the room says otherwise.
inline constexpr std::int64_t kDefaultBaseScore = 20;
// Seconds a player has for a bid or a play; then the service plays for him.
inline constexpr std::uint16_t kTurnSeconds = 20;

namespace msg {
inline constexpr std::uint16_t kReady = 9200;    // client: ready for a hand, send the table (empty)
inline constexpr std::uint16_t kBid = 9201;      // client: BidRecord
inline constexpr std::uint16_t kPlay = 9202;     // client: PlayRecord (no cards: pass)
inline constexpr std::uint16_t kTable = 9210;    // service: TableRecord
inline constexpr std::uint16_t kRefused = 9211;  // service: RefusedRecord
}  // namespace msg

#pragma pack(push, 1)
struct BidRecord {
  std::uint8_t cbPoints;  // 0 不叫, 1–3
};

struct PlayRecord {
  std::uint8_t cbCount;  // 0: 不出
  std::uint8_t cbCards[kMaxHand];
};

struct RefusedRecord {
  std::uint8_t cbReason;  // Refusal
};

struct TableRecord {
  std::uint8_t cbPhase;  // Phase
  std::uint8_t cbMyChair;
  std::uint8_t cbTurn;      // kNoPlayer: nobody
  std::uint8_t cbLandlord;  // kNoPlayer: not yet
  std::uint8_t cbBid;       // highest bid
  std::uint8_t cbBombs;
  std::uint16_t wSecondsLeft;
  std::int32_t lBaseScore;
  std::uint8_t cbCounts[kPlayers];  // cards in each hand
  std::uint8_t cbHandCount;         // the receiver's own hand
  std::uint8_t cbHand[kMaxHand];
  std::uint8_t cbBottomCount;  // 3 once the landlord is known, else 0
  std::uint8_t cbBottom[kBottomSize];
  std::uint8_t cbActions[kPlayers];  // Action of each chair in this round
  std::uint8_t cbBids[kPlayers];     // each chair's bid (with Action::kBid)
  std::uint8_t cbShownCounts[kPlayers];
  std::uint8_t cbShown[kPlayers][kMaxHand];  // each chair's play in this round
  std::uint8_t cbWinner;                     // kNoPlayer before the end
  std::int64_t lChanges[kPlayers];           // score changes at the end
  char szNames[kPlayers][32];                // nicknames, UTF-8, zero-terminated
};
#pragma pack(pop)

static_assert(sizeof(PlayRecord) == 21);
static_assert(sizeof(TableRecord) == 6 + 2 + 4 + 3 + 1 + 20 + 1 + 3 + 3 + 3 + 3 + 60 + 1 + 24 + 96);

template <typename Record>
std::vector<std::uint8_t> RecordBytes(const Record& record) {
  std::vector<std::uint8_t> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

// The record in `payload` when it has exactly the record's size.
template <typename Record>
std::optional<Record> ReadRecord(std::span<const std::uint8_t> payload) {
  if (payload.size() != sizeof(Record)) return std::nullopt;
  Record record;
  std::memcpy(&record, payload.data(), sizeof record);
  return record;
}

// A play's cards; nullopt when the count is over a hand's or a card is no card.
std::optional<Cards> PlayCards(const PlayRecord& record);
PlayRecord MakePlay(std::span<const Card> cards);

// The table as `chair` may see it: his own hand, the others' counts.
TableRecord MakeTableRecord(const LandlordTable& table, int chair, std::uint16_t secondsLeft,
                            std::int64_t baseScore, const std::array<std::string, kPlayers>& names);

// A table record checked for sense (counts within bounds, cards and chairs valid); nullopt
// when it is not.
std::optional<TableRecord> ReadTableRecord(std::span<const std::uint8_t> payload);

// The Chinese text of a refusal.
std::string RefusalText(Refusal reason);

}  // namespace zenvo::games::landlord
