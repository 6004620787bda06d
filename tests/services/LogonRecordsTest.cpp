// The logon reply decoders: extension blocks, size rules, and a randomized run of malformed and
// well-formed replies through both missions.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "catalog/CatalogCommands.h"
#include "services/LogonRecords.h"
#include "services/MissionList.h"
#include "services/MissionLogon.h"
#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"
#include "shell/ParameterGlobal.h"

using namespace zenvo;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes a 4-byte head (size then type, each low byte first) followed by `size` copies of `fill`;
// Block(b, 18, 2, 7) adds 12 00 02 00 and eighteen 0x07 bytes.
void Block(Bytes& out, std::uint16_t size, std::uint16_t type, std::uint8_t fill) {
  const std::uint8_t head[4] = {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                                static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(type >> 8)};
  out.insert(out.end(), head, head + 4);
  out.insert(out.end(), size, fill);
}

// One extension case: the blocks appended after the fixed success record, whether a member block
// must be found, and the expected signature length in characters.
struct BlockCase {
  const char* name;
  Bytes blocks;
  bool member;
  int signatureChars;  // -1: no signature
};

// Type 2 is read only at 18 bytes; type 3 is read up to 64 bytes as UTF-16, so 64 bytes give 32
// characters and 4 bytes give 2.
std::vector<BlockCase> BlockCases() {
  std::vector<BlockCase> cases;
  cases.push_back({"none", {}, false, -1});
  Bytes b;
  Block(b, 18, 2, 0x07);
  cases.push_back({"member", b, true, -1});
  b.clear();
  Block(b, 17, 2, 0x07);
  Block(b, 19, 2, 0x07);
  cases.push_back({"member of a wrong size is skipped", b, false, -1});
  b.clear();
  Block(b, 64, 3, 0x41);
  cases.push_back({"signature of 64 bytes", b, false, 32});
  b.clear();
  Block(b, 66, 3, 0x41);
  Block(b, 18, 2, 0x07);
  // The 66-byte signature is skipped but parsing goes on, so the member block after it is still
  // read.
  cases.push_back({"signature above 64 bytes is skipped", b, true, -1});
  b.clear();
  Block(b, 0, 0, 0);
  Block(b, 18, 2, 0x07);
  // A type-0 head stops parsing before the valid member block that follows it.
  cases.push_back({"type 0 ends the list", b, false, -1});
  b.clear();
  Block(b, 18, 2, 0x07);
  // Dropping the last byte leaves the 18-byte block one byte short, which ends parsing without a
  // member.
  b.resize(b.size() - 1);
  cases.push_back({"a block running past the end ends it", b, false, -1});
  b.clear();
  Block(b, 5, 9, 0x01);
  Block(b, 4, 3, 0x42);
  b.push_back(0x01);  // a stray byte too short for a head
  cases.push_back({"unknown types are skipped", b, false, 2});
  return cases;
}

TEST(LogonRecordsTest, ExtensionBlocks) {
  for (const BlockCase& c : BlockCases()) {
    SCOPED_TRACE(c.name);
    // The extension blocks start right after sizeof(tagLogonSuccess) zero bytes.
    Bytes payload(sizeof(tagLogonSuccess), 0);
    payload.insert(payload.end(), c.blocks.begin(), c.blocks.end());
    auto reply = ParseLogonSuccess(payload);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->extensions.hasMember, c.member);
    if (c.member) {
      // Both 7s come from the member block's 0x07 fill.
      EXPECT_EQ(reply->extensions.memberOrder, 7);
      EXPECT_EQ(reply->extensions.memberInfo[15], 7);
    }
    EXPECT_EQ(reply->extensions.hasSignature, c.signatureChars >= 0);
    if (c.signatureChars >= 0) {
      EXPECT_EQ(static_cast<int>(reply->extensions.signature.size()), c.signatureChars);
    }
  }
}

TEST(LogonRecordsTest, SizeRules) {
  // Success needs at least 249 bytes, failure at least 4, finish exactly 583, sign-in state at
  // least 8; record lists of 0 and 408 bytes are whole, 205 is not.
  EXPECT_FALSE(ParseLogonSuccess(Bytes(248)));
  EXPECT_TRUE(ParseLogonSuccess(Bytes(249)));
  EXPECT_FALSE(ParseLogonFailure(Bytes(3)));
  EXPECT_FALSE(ParseLogonFinish(Bytes(582)));
  EXPECT_FALSE(ParseLogonFinish(Bytes(584)));
  EXPECT_TRUE(ParseLogonFinish(Bytes(583)));
  EXPECT_FALSE(ParseSignInState(Bytes(7)));
  EXPECT_TRUE(IsWholeLogonRecordList(0));
  EXPECT_TRUE(IsWholeLogonRecordList(408));
  EXPECT_FALSE(IsWholeLogonRecordList(205));

  // A failure message without its terminator ends with the payload; an odd byte is dropped.
  Bytes failure = {0x05, 0, 0, 0, 'O', 0, 'K', 0, '!'};
  auto reply = ParseLogonFailure(failure);
  ASSERT_TRUE(reply);
  // The result code comes from the first four bytes, 05 00 00 00.
  EXPECT_EQ(reply->resultCode, 5);
  EXPECT_EQ(reply->message, u"OK");
}

TEST(LogonRecordsTest, SummaryCarriesTheFinishedRecord) {
  tagLogonFinish finish{};
  finish.cbCarried = 0xAB;
  finish.wCarried = 0x1234;
  SetPackedText<sizeof finish.szText2>(finish.szText2, u"第二");
  SetPackedText<sizeof finish.szText7>(finish.szText7, u"第七");
  // The byte and word carried fields are widened to 32 bits, and texts 2 and 7 are copied across.
  const tagLogonSummary summary = MakeLogonSummary(finish);
  EXPECT_EQ(summary.dwCarried, 0xABu);
  EXPECT_EQ(summary.dwCarried2, 0x1234u);
  EXPECT_EQ(FixedText(summary.szText2), u"第二");
  EXPECT_EQ(FixedText(summary.szText7), u"第七");
}

TEST(LogonRecordsTest, SignInDateText) {
  // Noon, so that the local date is the same in every time zone but the extreme ones.
  EXPECT_EQ(SignInDateText(1709294400).size(), 10u);  // 2024-03-01T12:00:00Z
  EXPECT_EQ(SignInDateText(1709294400).substr(0, 8), u"2024-03-");
}

// Random replies of every command the missions read: sizes around each rule, random bytes.
// Refused replies must change nothing; accepted ones must leave every text terminated.
TEST(LogonRecordsTest, RandomRepliesNeverBreakTheMissions) {
  CGlobalUserInfo user;
  // Each reply is checked against a snapshot of the user id, idle hold time and server count taken
  // just before it.
  CParameterGlobal parameters;
  CServerListData catalogue;
  CMissionLogon logon;
  CMissionList list;
  // A fixed seed makes every run repeat the same replies.
  std::mt19937 random(20240301);
  const PacketCommand commands[] = {{1, 100}, {1, 101}, {1, 102}, {1, 103}, {1, 200}, {1, 306}, {3, 505},
                                    {3, 901}, {2, 100}, {2, 101}, {2, 104}, {2, 201}, {2, 300}, {2, 301}};
  // Pivots match commands by index; size is pivot plus 0 to 8, minus 4 when at least 4, so pivot
  // 249 gives 245 to 253, and one run in four takes any size below 700 instead.
  const std::size_t pivots[] = {0, 4, 8, 204, 249, 253, 271, 313, 583, 70, 146, 171, 2, 8};
  int runs = 0, accepted = 0;
  constexpr int kRuns = 40000;
  for (int i = 0; i < kRuns; ++i) {
    const std::size_t which = random() % std::size(commands);
    const PacketCommand command = commands[which];
    std::size_t size = pivots[which] + random() % 9;
    size = size >= 4 ? size - 4 : size;
    if (random() % 4 == 0) size = random() % 700;
    Bytes payload(size);
    for (auto& b : payload) b = static_cast<std::uint8_t>(random());
    // Often a success reply with well-formed-looking block heads.
    if (command.mainCommand == 1 && command.subCommand == 100 && size >= 253 && random() % 2 == 0) {
      const std::uint16_t blockSize = static_cast<std::uint16_t>(random() % 80), type = random() % 4;
      std::memcpy(&payload[249], &blockSize, 2);
      std::memcpy(&payload[251], &type, 2);
    }
    const std::uint32_t userBefore = user.userId;
    const std::uint16_t holdBefore = parameters.idleHoldTime;
    const std::size_t serversBefore = catalogue.GetGameServerCount();
    // Main command 2 goes to the list mission; every other command goes to the logon mission.
    const bool ok = command.mainCommand == 2
                        ? list.OnMissionRead(command, payload.data(), static_cast<std::uint16_t>(size))
                        : logon.OnMissionRead(command, payload.data(), static_cast<std::uint16_t>(size));
    ++runs;
    accepted += ok;
    if (!ok) {
      ASSERT_EQ(user.userId, userBefore);
      ASSERT_EQ(parameters.idleHoldTime, holdBefore);
      ASSERT_EQ(catalogue.GetGameServerCount(), serversBefore);
    }
    if (command.mainCommand == 1 && command.subCommand == 100) {
      // Success is accepted exactly when size is at least 249; the three texts stay terminated
      // either way, and an accepted reply sets the user id from bytes 2 to 5.
      ASSERT_EQ(ok, size >= 249);
      ASSERT_EQ(user.signature[31], u'\0');
      ASSERT_EQ(user.account[31], u'\0');
      ASSERT_EQ(user.nickname[31], u'\0');
      if (ok) {
        std::uint32_t id;
        std::memcpy(&id, payload.data() + 2, 4);
        ASSERT_EQ(user.userId, id);
      }
    }
    if (command.mainCommand == 1 && command.subCommand == 102) {
      // A finish reply is accepted only at exactly 583 bytes.
      ASSERT_EQ(ok, size == 583);
    }
  }
  EXPECT_EQ(runs, kRuns);
  // Acceptance strictly between zero and every run shows that both outcomes were reached; the
  // count is kept as a test property and printed.
  EXPECT_GT(accepted, 0);
  EXPECT_LT(accepted, kRuns);
  RecordProperty("random_inputs", runs);
  std::printf("random replies run: %d (accepted %d)\n", runs, accepted);
}

}  // namespace
