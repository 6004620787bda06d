/*
 * Tests CClientUserItem, which keeps a server UserRecord together with data the hall adds: a
 * custom face, a relation, a note, a match marker and a score snapshot. The helpers build a record
 * byte by byte at fixed offsets and copy it into UserRecord with memcpy, so every getter and
 * setter is checked against the byte layout. They also check derived values, namely game counts,
 * rates and list weight, the score block that is split across two places in the record, text
 * fields with no terminator, and Reset.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "room/ClientUserItem.h"

using namespace zenvo;

namespace {

using RecordBytes = std::array<std::uint8_t, sizeof(UserRecord)>;

// Writes `value` little-endian over `width` bytes at `offset`.
template <typename Bytes>
void PutLe(Bytes& bytes, std::size_t offset, std::uint64_t value, std::size_t width) {
  // Byte i takes bits 8i to 8i+7, so 0x1234 at width 2 is written as 34 12.
  for (std::size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutText(RecordBytes& bytes, std::size_t offset, std::u16string_view text) {
  // Copies only the code units and no terminator. The zeroed record supplies the terminator unless
  // the text fills the field.
  std::memcpy(bytes.data() + offset, text.data(), text.size() * sizeof(char16_t));
}

// The byte copy assumes UserRecord is trivially copyable and exactly sizeof(UserRecord) bytes,
// which RecordBytes matches.
UserRecord FromBytes(const RecordBytes& bytes) {
  UserRecord record;
  std::memcpy(&record, bytes.data(), sizeof record);
  return record;
}

RecordBytes ToBytes(const UserRecord& record) {
  RecordBytes bytes;
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

// A user record laid out byte by byte as the game server describes it.
RecordBytes SampleRecordBytes() {
  // Starting from zero keeps the bytes no field writes, such as 211, 216 to 217 and 273 to 302, at
  // zero.
  RecordBytes bytes{};
  PutLe(bytes, 0, 0x01020304, 4);    // user id
  PutLe(bytes, 4, 0x0A0B0C0D, 4);    // game id
  PutLe(bytes, 8, 77, 4);            // group id
  // Each text field is 64 bytes, which is 32 UTF-16 units: 12 to 75, 76 to 139 and 140 to 203.
  PutText(bytes, 12, u"棋王张三");   // nickname
  PutText(bytes, 76, u"象棋协会");   // group name
  PutText(bytes, 140, u"落子无悔");  // signature
  PutLe(bytes, 204, 0x1234, 2);      // face
  PutLe(bytes, 206, 0xCAFEBABE, 4);  // custom face
  bytes[210] = 1;                    // gender
  bytes[212] = 3;                    // member order
  bytes[213] = 2;                    // master order
  PutLe(bytes, 214, 12, 2);          // table
  PutLe(bytes, 218, 3, 2);           // chair
  bytes[220] = kUserStatusPlaying;
  // Casting -5000 to 64 bits writes its two's-complement bytes, so the signed getter reads -5000
  // again.
  PutLe(bytes, 221, static_cast<std::uint64_t>(-5000), 8);  // score
  PutLe(bytes, 229, 0x0102030405060708, 8);                 // grade
  PutLe(bytes, 237, 900000000000, 8);                       // bank deposit
  PutLe(bytes, 245, 11, 4);                                 // wins
  PutLe(bytes, 249, 22, 4);                                 // losses
  PutLe(bytes, 253, 33, 4);                                 // draws
  PutLe(bytes, 257, 44, 4);                                 // flights
  PutLe(bytes, 261, 555, 4);                                // medals
  PutLe(bytes, 265, 666, 4);                                // experience
  PutLe(bytes, 269, static_cast<std::uint32_t>(-7), 4);     // loveliness
  PutLe(bytes, 303, 0x7FFFFFFFFFFFFFF0, 8);                 // money
  return bytes;
}

}  // namespace

// A fresh item marks its seat as invalid, and everything else is zero or empty.
TEST(ClientUserItemTest, ANewItemHasNoTableOrChairAndNothingElse) {
  CClientUserItem item;
  EXPECT_EQ(item.GetTableId(), kInvalidTable);
  EXPECT_EQ(item.GetChairId(), kInvalidChair);
  UserRecord expected{};
  expected.wTableID = kInvalidTable;
  expected.wChairID = kInvalidChair;
  EXPECT_EQ(ToBytes(*item.GetUserRecord()), ToBytes(expected));
  EXPECT_EQ(*item.GetCustomFace(), CustomFaceData{});
  EXPECT_EQ(std::memcmp(item.GetExtraBlock(), "\0\0\0\0", 4), 0);
  EXPECT_EQ(item.GetRelation(), kRelationNone);
  EXPECT_EQ(item.GetNoteText(), u"");
  EXPECT_EQ(item.GetMatchMarker(), 0u);
  EXPECT_EQ(item.GetScoreSnapshot(), 0);
  EXPECT_EQ(item.GetListWeight(), 0u);
  // QueryInterfaceOf yields the same object seen through each base interface.
  EXPECT_EQ(QueryInterfaceOf<IClientUserItem>(&item), static_cast<IClientUserItem*>(&item));
  EXPECT_EQ(QueryInterfaceOf<IUnknownEx>(&item), static_cast<IUnknownEx*>(&item));
  EXPECT_EQ(item.QueryInterface(IClientUserItem::kGuid, 0x06010200), nullptr);  // newer than implemented
}

TEST(ClientUserItemTest, TheRecordLayoutReadsBackThroughEveryGetter) {
  const RecordBytes bytes = SampleRecordBytes();
  CClientUserItem item;
  item.SetUserRecord(FromBytes(bytes));
  // Setting and getting the record keeps every byte, padding included.
  EXPECT_EQ(ToBytes(*item.GetUserRecord()), bytes);

  EXPECT_EQ(item.GetUserId(), 0x01020304u);
  EXPECT_EQ(item.GetGameId(), 0x0A0B0C0Du);
  EXPECT_EQ(item.GetGroupId(), 77u);
  EXPECT_EQ(item.GetNickName(), u"棋王张三");
  EXPECT_EQ(item.GetGroupName(), u"象棋协会");
  EXPECT_EQ(item.GetSignature(), u"落子无悔");
  EXPECT_EQ(item.GetFaceId(), 0x1234);
  EXPECT_EQ(item.GetCustomId(), 0xCAFEBABEu);
  EXPECT_EQ(item.GetGender(), 1);
  EXPECT_EQ(item.GetMemberOrder(), 3);
  EXPECT_EQ(item.GetMasterOrder(), 2);
  EXPECT_EQ(item.GetTableId(), 12);
  EXPECT_EQ(item.GetChairId(), 3);
  EXPECT_EQ(item.GetUserStatus(), kUserStatusPlaying);
  EXPECT_EQ(item.GetUserScore(), -5000);
  EXPECT_EQ(item.GetUserGrade(), 0x0102030405060708);
  EXPECT_EQ(item.GetUserInsure(), 900000000000);
  EXPECT_EQ(item.GetWinCount(), 11u);
  EXPECT_EQ(item.GetLostCount(), 22u);
  EXPECT_EQ(item.GetDrawCount(), 33u);
  EXPECT_EQ(item.GetFleeCount(), 44u);
  // The total adds all four counts, flights included: 11 + 22 + 33 + 44 = 110.
  EXPECT_EQ(item.GetTotalCount(), 110u);
  EXPECT_EQ(item.GetUserMedal(), 555u);
  EXPECT_EQ(item.GetExperience(), 666u);
  EXPECT_EQ(item.GetLoveliness(), -7);
  EXPECT_EQ(item.GetUserMoney(), 0x7FFFFFFFFFFFFFF0);
  // With no relation, the weight is master order times 10000 plus member order times 100: 2 ×
  // 10000 + 3 × 100 = 20300.
  EXPECT_EQ(item.GetListWeight(), 2u * 10000 + 3 * 100);

  // Writing the score and the money touches only their bytes.
  item.SetUserScore(123456789012);
  item.SetUserMoney(-1);
  RecordBytes expected = bytes;
  // Only bytes 221 to 228 and 303 to 310 differ from the sample.
  PutLe(expected, 221, 123456789012, 8);
  PutLe(expected, 303, static_cast<std::uint64_t>(-1), 8);
  EXPECT_EQ(ToBytes(*item.GetUserRecord()), expected);
}

TEST(ClientUserItemTest, TheScoreBlockLiesInTwoPlacesOfTheRecord) {
  const RecordBytes recordBytes = SampleRecordBytes();
  const UserRecord record = FromBytes(recordBytes);

  // The block's first 52 bytes come from offsets 221 to 272 and its last 8 from 303 to 310.
  const ScoreBlock block = GetScoreBlock(record);
  std::array<std::uint8_t, sizeof(ScoreBlock)> blockBytes;
  std::memcpy(blockBytes.data(), &block, sizeof block);
  EXPECT_EQ(std::memcmp(blockBytes.data(), recordBytes.data() + 221, 52), 0);
  EXPECT_EQ(std::memcmp(blockBytes.data() + 52, recordBytes.data() + 303, 8), 0);

  // A new block lands at 221 (52 bytes) and 303 (8 bytes); the 30 bytes between stay zero.
  std::array<std::uint8_t, sizeof(ScoreBlock)> newBytes;
  // Distinct byte values, 0x80 upward, make any byte landing in the wrong place show up.
  for (std::size_t i = 0; i < newBytes.size(); ++i) newBytes[i] = static_cast<std::uint8_t>(0x80 + i);
  ScoreBlock newBlock;
  std::memcpy(&newBlock, newBytes.data(), sizeof newBlock);
  UserRecord changed = record;
  SetScoreBlock(changed, newBlock);
  const RecordBytes changedBytes = ToBytes(changed);
  EXPECT_EQ(std::memcmp(changedBytes.data(), recordBytes.data(), 221), 0);
  EXPECT_EQ(std::memcmp(changedBytes.data() + 221, newBytes.data(), 52), 0);
  for (std::size_t i = 273; i < 303; ++i) EXPECT_EQ(changedBytes[i], 0) << i;
  EXPECT_EQ(std::memcmp(changedBytes.data() + 303, newBytes.data() + 52, 8), 0);
  const ScoreBlock back = GetScoreBlock(changed);
  EXPECT_EQ(std::memcmp(&back, newBytes.data(), sizeof back), 0);
}

// 32 units fill a 64-byte field with no terminator. The getters give 31, dropping the last unit
// instead of reading past the field.
TEST(ClientUserItemTest, TextsFilledToTheBrimReadAsTerminated) {
  RecordBytes bytes{};
  const std::u16string full(32, u'满');
  PutText(bytes, 12, full);
  PutText(bytes, 76, full);
  PutText(bytes, 140, full);
  CClientUserItem item;
  item.SetUserRecord(FromBytes(bytes));
  EXPECT_EQ(item.GetNickName(), std::u16string(31, u'满'));
  EXPECT_EQ(item.GetGroupName(), std::u16string(31, u'满'));
  EXPECT_EQ(item.GetSignature(), std::u16string(31, u'满'));
}

struct RateCase {
  std::uint32_t win, lost, draw, flee;
  float winRate, lostRate, drawRate, fleeRate;
};

class ClientUserItemRateTest : public testing::TestWithParam<RateCase> {};

// Each rate is that count as a percentage of all four counts. Zero games gives 0 instead of
// dividing by zero. Two counts of 0xFFFFFFFF give 50 each, so the total is not summed in 32 bits.
TEST_P(ClientUserItemRateTest, RatesArePercentagesOfAllGames) {
  const RateCase& c = GetParam();
  UserRecord record{};
  record.dwWinCount = c.win;
  record.dwLostCount = c.lost;
  record.dwDrawCount = c.draw;
  record.dwFleeCount = c.flee;
  CClientUserItem item;
  item.SetUserRecord(record);
  EXPECT_FLOAT_EQ(item.GetWinRate(), c.winRate);
  EXPECT_FLOAT_EQ(item.GetLostRate(), c.lostRate);
  EXPECT_FLOAT_EQ(item.GetDrawRate(), c.drawRate);
  EXPECT_FLOAT_EQ(item.GetFleeRate(), c.fleeRate);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClientUserItemRateTest,
                         testing::Values(RateCase{3, 1, 0, 0, 75.0f, 25.0f, 0.0f, 0.0f},
                                         RateCase{0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f},
                                         RateCase{1, 1, 1, 0, 100.0f / 3, 100.0f / 3, 100.0f / 3, 0.0f},
                                         RateCase{0, 0, 0, 8, 0.0f, 0.0f, 0.0f, 100.0f},
                                         RateCase{0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 50.0f, 50.0f, 0.0f, 0.0f}));

struct WeightCase {
  std::uint8_t relation, memberOrder, masterOrder;
  std::uint32_t weight;
};

class ClientUserItemWeightTest : public testing::TestWithParam<WeightCase> {};

// A friend adds 1000, member order counts 100 each and master order 10000 each, and a detested
// user adds nothing. For example, friend with master order 3 gives 1000 + 30000 = 31000.
TEST_P(ClientUserItemWeightTest, FriendsMembersAndMastersWeighMore) {
  const WeightCase& c = GetParam();
  UserRecord record{};
  record.cbMemberOrder = c.memberOrder;
  record.cbMasterOrder = c.masterOrder;
  CClientUserItem item;
  item.SetUserRecord(record);
  item.SetRelation(c.relation);
  EXPECT_EQ(item.GetListWeight(), c.weight);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClientUserItemWeightTest,
                         testing::Values(WeightCase{kRelationFriend, 2, 0, 1200},
                                         WeightCase{kRelationNone, 0, 0, 0},
                                         WeightCase{kRelationDetest, 2, 0, 200},
                                         WeightCase{kRelationFriend, 0, 3, 31000},
                                         WeightCase{kRelationNone, 255, 255, 255 * 100 + 255 * 10000}));

TEST(ClientUserItemTest, TheNoteKeeps31CharactersAndIgnoresNull) {
  CClientUserItem item;
  item.SetNoteText(u"老朋友");
  EXPECT_EQ(item.GetNoteText(), u"老朋友");
  // A null note leaves the previous note in place, while an empty string clears it.
  item.SetNoteText(nullptr);
  EXPECT_EQ(item.GetNoteText(), u"老朋友");
  const std::u16string longNote(40, u'记');
  item.SetNoteText(longNote.c_str());
  // Forty characters are cut to 31.
  EXPECT_EQ(item.GetNoteText(), std::u16string(31, u'记'));
  item.SetNoteText(u"");
  EXPECT_EQ(item.GetNoteText(), u"");
}

TEST(ClientUserItemTest, ResetForgetsEverythingTheHallKept) {
  CClientUserItem item;
  item.SetUserRecord(FromBytes(SampleRecordBytes()));
  // CustomFace gives writable access to the face bytes, so Reset can be shown to clear them.
  item.CustomFace()[100] = 9;
  item.SetRelation(kRelationDetest);
  item.SetNoteText(u"别理他");
  item.SetMatchMarker(42);
  item.SetScoreSnapshot(-3);
  // Reset puts the table and chair back to invalid rather than zero, matching a new item.
  item.Reset();
  EXPECT_EQ(item.GetUserId(), 0u);
  EXPECT_EQ(item.GetTableId(), kInvalidTable);
  EXPECT_EQ(item.GetChairId(), kInvalidChair);
  EXPECT_EQ((*item.GetCustomFace())[100], 0);
  EXPECT_EQ(item.GetRelation(), kRelationNone);
  EXPECT_EQ(item.GetNoteText(), u"");
  EXPECT_EQ(item.GetMatchMarker(), 0u);
  EXPECT_EQ(item.GetScoreSnapshot(), 0);
}
