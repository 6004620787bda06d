// The records the process manager sends, byte by byte, and the program names it starts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge/ProcessManagerImpl.h"
#include "tests/bridge/BridgeFakes.h"

using namespace zenvo;
using zenvo::test::FakeLevels;
using zenvo::test::FakeUser;

namespace {

// Copies sizeof(T) bytes starting at `offset` into a local value, so fields of the packed user
// record at odd offsets such as 1, 5 or 13 can be read without alignment concerns; there is no
// bounds check, so the caller must keep offset + sizeof(T) within the record.
template <typename T>
T At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Decodes wire text from `units` UTF-16 code units at `offset`; the server-record test passes 32
// units for a field holding 31 characters and its zero.
std::u16string TextAt(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t units) {
  return ReadWireText(bytes.data() + offset, units);
}

// The extensions of a client user record: type and length of each, in order.
std::vector<std::pair<std::uint16_t, std::uint16_t>> Extensions(const std::vector<std::uint8_t>& record) {
  // Walks the extension chain that follows the fixed part: each extension has a 4-byte head, a
  // size then a type, followed by `size` bytes. For example, the nickname 棋手 takes 6 bytes (two
  // characters and a zero), so the next head is 10 bytes further on.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> found;
  std::size_t offset = sizeof(ClientUserRecord);
  while (offset + 4 <= record.size()) {
    const auto size = At<std::uint16_t>(record, offset);
    const auto type = At<std::uint16_t>(record, offset + 2);
    found.emplace_back(type, size);
    offset += 4 + size;
  }
  // The walk must land exactly on the record's end. A tail shorter than a head, or a size that
  // runs past the record, leaves the offset elsewhere and fails here.
  EXPECT_EQ(offset, record.size());
  return found;
}

// Gives every field a distinct nonzero value, so a field written at the wrong offset shows up as a
// mismatch; the money balance is large and is expected to be left out of the record.
FakeUser SampleUser() {
  FakeUser user;
  user.relation = kRelationFriend;
  user.gameId = 0x01020304;
  user.userId = 777;
  user.groupId = 9;
  user.faceId = 0x1234;
  user.customId = 55;
  user.gender = 1;
  user.memberOrder = 2;
  user.masterOrder = 3;
  user.tableId = 4;
  user.chairId = 1;
  user.status = kUserStatusPlaying;
  user.score.lScore = -5000;
  user.score.lGrade = 6;
  user.score.lInsure = 7;
  user.score.dwWinCount = 8;
  user.score.dwLostCount = 9;
  user.score.dwDrawCount = 10;
  user.score.dwFleeCount = 11;
  user.score.dwUserMedal = 12;
  user.score.dwExperience = 13;
  user.score.lLoveLiness = -14;
  user.score.lMoney = 999999;
  user.nickName = u"棋手";
  user.groupName = u"同乡会";
  user.signature = u"落子无悔";
  user.noteText = u"老朋友";
  user.face.fill(0x7E);
  return user;
}

}  // namespace

// The server record is a fixed 100 bytes. The 37-character name is longer than the field, so this
// case also checks truncation.
TEST(ChannelRecordsTest, ServerRecordLaysOutTheRoomAndSeat) {
  tagClientServerInfo info;
  info.wTableID = 12;
  info.wChairID = 3;
  info.dwUserID = 4242;
  info.dwUserRight = 0x11;
  info.dwMasterRight = 0x22;
  info.wKindID = 100;
  info.wServerID = 7;
  info.wServerType = kServerTypeScore;
  info.dwServerRule = kRuleJoinPlaying;
  info.serverName = u"五子棋新手房间一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午";  // 37 characters
  const auto record = BuildClientServerRecord(info);
  ASSERT_EQ(record.size(), 100u);
  EXPECT_EQ(At<std::uint16_t>(record, 0), 12);
  EXPECT_EQ(At<std::uint16_t>(record, 2), 3);
  EXPECT_EQ(At<std::uint32_t>(record, 4), 4242u);
  EXPECT_EQ(At<std::uint32_t>(record, 8), 0x11u);
  EXPECT_EQ(At<std::uint32_t>(record, 12), 0x22u);
  EXPECT_EQ(At<std::uint16_t>(record, 16), 100);
  EXPECT_EQ(At<std::uint16_t>(record, 18), 7);
  EXPECT_EQ(At<std::uint16_t>(record, 20), kServerTypeScore);
  // The two bytes between the server type and the rule must be zero.
  EXPECT_EQ(At<std::uint16_t>(record, 22), 0);
  EXPECT_EQ(At<std::uint32_t>(record, 24), kRuleJoinPlaying);
  // The name field spans bytes 28 to 91: 32 code units, of which 31 hold characters and the last
  // holds the zero checked next.
  EXPECT_EQ(TextAt(record, 28, 32), info.serverName.substr(0, 31));  // 31 characters and the zero
  EXPECT_EQ(At<std::uint16_t>(record, 28 + 62), 0);
  // The eight bytes after the name, 92 to 99, must be zero.
  EXPECT_EQ(At<std::uint64_t>(record, 92), 0u);
}

// The fixed part is packed: 4-byte fields sit at offsets 1, 5 and 9, and it ends at byte 87, where
// the extensions begin.
TEST(ChannelRecordsTest, ClientUserRecordCarriesTheFixedPartAndEveryExtensionInOrder) {
  const FakeUser user = SampleUser();
  const auto record = BuildClientUserRecord(user);
  EXPECT_EQ(record[0], kRelationFriend);
  EXPECT_EQ(At<std::uint32_t>(record, 1), 0x01020304u);
  EXPECT_EQ(At<std::uint32_t>(record, 5), 777u);
  EXPECT_EQ(At<std::uint32_t>(record, 9), 9u);
  EXPECT_EQ(At<std::uint16_t>(record, 13), 0x1234);
  EXPECT_EQ(At<std::uint32_t>(record, 15), 55u);
  EXPECT_EQ(record[19], 1);
  EXPECT_EQ(record[20], 2);
  EXPECT_EQ(record[21], 3);
  EXPECT_EQ(At<std::uint16_t>(record, 22), 4);
  EXPECT_EQ(At<std::uint16_t>(record, 24), 1);
  EXPECT_EQ(record[26], kUserStatusPlaying);
  // The first 52 bytes of the score block; the money balance is not carried.
  EXPECT_EQ(std::memcmp(record.data() + 27, &user.score, 52), 0);
  // The love-liness value at offset 75 lies inside the 52 copied score bytes (27 + 48); bytes 79
  // to 86 that follow must be zero.
  EXPECT_EQ(At<std::int32_t>(record, 75), -14);
  EXPECT_EQ(At<std::uint64_t>(record, 79), 0u);

  using Ext = std::pair<std::uint16_t, std::uint16_t>;
  EXPECT_EQ(Extensions(record), (std::vector<Ext>{{kUserExtNickName, 6},
                                                  {kUserExtGroupName, 8},
                                                  {kUserExtSignature, 10},
                                                  {kUserExtNoteText, 8},
                                                  {kUserExtCustomFace, kCustomFaceSize}}));
  // Worked size: 87 fixed bytes, plus 5 heads of 4 bytes, plus texts of 6, 8, 10 and 8 bytes, plus
  // the face.
  EXPECT_EQ(record.size(), 87u + 4 * 5 + 6 + 8 + 10 + 8 + kCustomFaceSize);
  // The nickname text starts after the 87-byte fixed part and its own 4-byte head.
  EXPECT_EQ(TextAt(record, 87 + 4, 3), u"棋手");
  EXPECT_EQ(record.back(), 0x7E);
}

// A text of n characters takes 2n + 2 bytes plus a 4-byte head. An empty text, a zero custom id,
// or a face that is not loaded adds no extension. The extensions are taken in order while they
// still fit. In the 922-byte case, 802 + 112 + 8 = 922 is one byte more than the 921 the face
// leaves, so the face drops out. With 110 bytes, the total is 920 and the face fits.
TEST(ChannelRecordsTest, ClientUserExtensionsKeepToTheirBudget) {
  using Ext = std::pair<std::uint16_t, std::uint16_t>;
  struct Case {
    const char* what;
    std::size_t nickChars, groupChars, signatureChars, noteChars;
    std::uint32_t customId;
    bool faceLoaded;
    std::vector<Ext> expected;
  };
  const Case cases[] = {
      {"no texts, no custom face", 0, 0, 0, 0, 0, true, {}},
      {"custom face not loaded", 5, 0, 0, 0, 55, false, {{kUserExtNickName, 12}}},
      // The face with its head takes 9,224 bytes and leaves 921 for the texts.
      {"texts of 922 bytes crowd out the face",
       400,
       55,
       0,
       0,
       55,
       true,
       {{kUserExtNickName, 802}, {kUserExtGroupName, 112}}},
      {"texts of 920 bytes and the face fit",
       400,
       54,
       0,
       0,
       55,
       true,
       {{kUserExtNickName, 802}, {kUserExtGroupName, 110}, {kUserExtCustomFace, kCustomFaceSize}}},
      // An extension that alone is over the budget is left out; the later ones still come.
      {"a huge nickname is skipped",
       6000,
       3,
       4,
       2,
       55,
       true,
       {{kUserExtGroupName, 8},
        {kUserExtSignature, 10},
        {kUserExtNoteText, 6},
        {kUserExtCustomFace, kCustomFaceSize}}},
      {"a full extension space", 5069, 0, 0, 0, 0, true, {{kUserExtNickName, 10140}}},
      {"one byte over the space", 5070, 0, 0, 0, 0, true, {}},
  };
  for (const auto& c : cases) {
    FakeUser user = SampleUser();
    user.nickName = std::u16string(c.nickChars, u'名');
    user.groupName = std::u16string(c.groupChars, u'组');
    user.signature = std::u16string(c.signatureChars, u'签');
    user.noteText = std::u16string(c.noteChars, u'注');
    user.customId = c.customId;
    user.faceLoaded = c.faceLoaded;
    const auto record = BuildClientUserRecord(user);
    EXPECT_EQ(Extensions(record), c.expected) << c.what;
    // Whatever is dropped, each record stays within one channel payload.
    EXPECT_LE(record.size(), kMaxChannelPayload) << c.what;
  }
}

// Each list is a count byte followed by fixed-size items: levels of 36 bytes capped at 64,
// properties of 38 bytes capped at 128, and columns of 34 bytes capped at 32. An empty or null
// source yields just a zero count.
TEST(ChannelRecordsTest, ListsAreClampedToTheirLimits) {
  // Levels: the parser answers only with room for its whole table; 64 of 70 go out.
  const FakeLevels seventy(70);
  auto levels = BuildLevelList(seventy);
  ASSERT_EQ(levels.size(), 1u + 64 * 36);
  EXPECT_EQ(levels[0], 64);
  EXPECT_EQ(std::memcmp(levels.data() + 1, seventy.levels.data(), 64 * 36), 0);
  EXPECT_EQ(BuildLevelList(FakeLevels(18)).size(), 1u + 18 * 36);
  EXPECT_EQ(BuildLevelList(FakeLevels(0)), std::vector<std::uint8_t>{0});

  std::vector<PropertyItem> properties(200);
  for (std::size_t i = 0; i < properties.size(); ++i) properties[i].cbData[0] = static_cast<std::uint8_t>(i);
  const auto propertyList = BuildPropertyList(properties.data(), 200);
  ASSERT_EQ(propertyList.size(), 1u + 128 * 38);
  EXPECT_EQ(propertyList[0], 128);
  // Item 127 starts at 1 + 127 × 38, and its first byte holds its source index, which shows the
  // first 128 properties are taken in order.
  EXPECT_EQ(propertyList[1 + 127 * 38], 127);

  std::vector<ColumnItem> columns(40);
  columns[31].cbData[33] = 0xCC;
  const auto columnList = BuildColumnList(columns.data(), 40);
  ASSERT_EQ(columnList.size(), 1u + 32 * 34);
  EXPECT_EQ(columnList[0], 32);
  // The list's last byte is cbData[33] of column 31, so exactly columns 0 to 31 are copied.
  EXPECT_EQ(columnList.back(), 0xCC);
  EXPECT_EQ(BuildColumnList(columns.data(), 3).size(), 1u + 3 * 34);
  EXPECT_EQ(BuildColumnList(nullptr, 5), std::vector<std::uint8_t>{0});
}

// The cases show the rules: a name must be non-empty, at most 64 characters, contain no slash or
// backslash, no "..", even inside a name as in "a..b", and no control characters or embedded zero.
TEST(ChannelRecordsTest, OnlyPlainProgramNamesAreStarted) {
  struct Case {
    std::string name;
    bool plain;
  };
  const Case cases[] = {
      {"Gobang.exe", true},
      {"五子棋.exe", true},
      {std::string(64, 'a'), true},
      {std::string(65, 'a'), false},
      {"", false},
      {"games/Gobang.exe", false},
      {"..\\Gobang.exe", false},
      {"/bin/sh", false},
      {"..", false},
      {"a..b", false},
      {"Gobang\n.exe", false},
      {std::string("Go\x7F"), false},
      {std::string("Go\0bang", 7), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainProgramName(c.name), c.plain) << c.name;
  // 64 characters of three bytes each are still 64 characters.
  std::string wide;
  // 64 three-byte UTF-8 characters make 192 bytes, so the limit is checked to count characters,
  // not bytes.
  for (int i = 0; i < 64; ++i) wide += "棋";
  EXPECT_TRUE(IsPlainProgramName(wide));
  EXPECT_FALSE(IsPlainProgramName(wide + "棋"));

  // The handle is printed as a signed 64-bit decimal, so 0xFFFFFFFFFFFFFFFE becomes
  // "/Transmittal:-2".
  EXPECT_EQ(TransmittalArgument(0x0000123400000005ull),
            "/Transmittal:" + std::to_string(0x0000123400000005ll));
  EXPECT_EQ(TransmittalArgument(0xFFFFFFFFFFFFFFFEull), "/Transmittal:-2");
}
