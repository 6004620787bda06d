// The game kit in one process against the hall's channel window: the command line, the
// registration, the records as the game reads them, the user table, and the channel's end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge/ProcessControl.h"
#include "bridge/ProcessManagerImpl.h"
#include "games/kit/GameChannel.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "tests/bridge/BridgeFakes.h"

using namespace zenvo;
using namespace zenvo::games;
using namespace zenvo::platform;
using zenvo::test::ControlSink;
using zenvo::test::FakeUser;

namespace {

// Records each callback as one text line in `events`, so tests can compare both the order and the
// arguments. It accepts every game packet by returning true.
class GameSink final : public IGameChannelSink {
 public:
  void OnLevelList(const std::vector<GameLevel>& levels) override {
    Log("levels " + std::to_string(levels.size()));
  }
  void OnServerInfo(const GameServerInfo& info) override { Log("server " + std::to_string(info.userId)); }
  void OnUserEnter(const GameUser& user) override { Log("enter " + std::to_string(user.userId)); }
  void OnConfigFinished() override { Log("configured"); }
  void OnActivate() override { Log("activate"); }
  void OnUserStatus(std::uint32_t userId, std::uint16_t tableId, std::uint16_t chairId,
                    std::uint8_t status) override {
    Log("status " + std::to_string(userId) + " " + std::to_string(tableId) + " " + std::to_string(chairId) +
        " " + std::to_string(status));
  }
  bool OnGamePacket(std::uint16_t mainId, std::uint16_t subId, const void* data,
                    std::uint16_t size) override {
    // " null" marks a zero-length payload delivered as a null pointer, as the refused-records test
    // expects.
    Log("game " + std::to_string(mainId) + " " + std::to_string(subId) + " " + std::to_string(size) +
        (data == nullptr ? " null" : ""));
    return true;
  }
  void OnChannelClosed(ChannelEnd why) override {
    Log(why == ChannelEnd::kCloseRequested ? "end close" : "end hall gone");
  }

  void Log(const std::string& line) { events.push_back(line); }
  std::vector<std::string> events;
};

// Runs a real hall-side CProcessControl in the same process. Its control sink collects every
// packet the game sends, and virtual time lets the tests step the game's timers with AdvanceTime.
class GameChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Virtual time is switched on before the link opens so that every timer created afterwards
    // runs on it; TearDown switches it off again.
    UseVirtualTime(true);
    ASSERT_TRUE(m_hall.SetControlSink(&m_hallSink));
    ASSERT_TRUE(m_hall.OpenLink());
  }
  void TearDown() override { UseVirtualTime(false); }

  // Connects the game and waits until the hall has its registration.
  void ConnectGame() {
    ASSERT_TRUE(m_channel.Connect(m_hall.GetLinkWindow()));
    // The registration is the first and only packet sent on connect, so it is
    // m_hallSink.packets[0] below.
    ASSERT_TRUE(PumpUntil([&] { return !m_hallSink.packets.empty(); }, 5000));
    const auto& registration = m_hallSink.packets[0];
    EXPECT_EQ(registration.mainId, channel_cmd::kMainControl);
    EXPECT_EQ(registration.subId, channel_cmd::kSubRegister);
    EXPECT_EQ(registration.sender, m_channel.Window());
  }

  // Goes through the hall's SendData, which the registration test shows is delivered later, when
  // the loop is pumped, and not before the call returns.
  bool ToGame(std::uint16_t mainId, std::uint16_t subId, const std::vector<std::uint8_t>& data) {
    return m_hall.SendData(m_channel.Window(), mainId, subId, data.data(),
                           static_cast<std::uint16_t>(data.size()));
  }
  template <typename Record>
  bool ToGame(std::uint16_t mainId, std::uint16_t subId, const Record& record) {
    // Sends the record's raw bytes, sizeof(Record) of them, so any padding in the struct goes out
    // too.
    return m_hall.SendData(m_channel.Window(), mainId, subId, &record, sizeof record);
  }
  void Drain() {
    // Pumps for 30 ms with a condition that never holds, so every deferred packet already queued
    // gets handled.
    PumpUntil([] { return false; }, 30);
  }

  ControlSink m_hallSink;
  CProcessControl m_hall;
  GameSink m_game;
  // Declared after m_game, so the sink is built before the channel and destroyed after it.
  CGameChannel m_channel{m_game};
};

}  // namespace

// The cases show the parsing rules: the prefix is case-insensitive but must include the slash; the
// value is a signed decimal taken as 64 bits; and an empty value, trailing characters, a leading
// space or overflow give 0.
TEST(GameChannelCommandLineTest, FindsTheHallWindowOnTheCommandLine) {
  struct Case {
    const char* argument;
    WindowHandle window;
  };
  const Case cases[] = {
      {"/Transmittal:81604378625", 81604378625ull},
      {"/transmittal:12", 12},
      {"/Transmittal:-2", 0xFFFFFFFFFFFFFFFEull},
      {"/Transmittal:", 0},
      {"/Transmittal:12x", 0},
      {"/Transmittal: 12", 0},
      {"/Transmittal:99999999999999999999", 0},
      {"Transmittal:12", 0},
      {"/Transmit:12", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CGameChannel::ParseTransmittal(c.argument), c.window) << c.argument;

  const char* argv[] = {"Gobang", "-x", "/Transmittal:0", "/Transmittal:77", "/Transmittal:88"};
  // "/Transmittal:0" is passed over and the first nonzero value, 77, wins over the later 88.
  EXPECT_EQ(CGameChannel::FindTransmittal(5, argv), 77u);
  // With argc 2, only "Gobang" and "-x" are scanned, so nothing is found.
  EXPECT_EQ(CGameChannel::FindTransmittal(2, argv), 0u);
  // The hall's own argument reads back as the window it names.
  EXPECT_EQ(CGameChannel::ParseTransmittal(TransmittalArgument(0x0000123400000005ull)),
            0x0000123400000005ull);
}

TEST_F(GameChannelTest, RegistersAndReadsTheConfigurationSequence) {
  ConnectGame();
  EXPECT_FALSE(m_channel.Connect(m_hall.GetLinkWindow()));  // once

  ASSERT_TRUE(ToGame(channel_cmd::kMainConfig, channel_cmd::kSubLevelList,
                     BuildLevelList(zenvo::test::FakeLevels(3))));
  std::vector<PropertyItem> properties(2);
  // Byte 37 is the last of a 38-byte property item; checking it after the round trip shows the
  // whole item was copied.
  properties[1].cbData[37] = 9;
  ASSERT_TRUE(ToGame(channel_cmd::kMainConfig, channel_cmd::kSubPropertyList,
                     BuildPropertyList(properties.data(), 2)));
  tagClientServerInfo info;
  info.wTableID = 5;
  info.wChairID = 0;
  info.dwUserID = 1;
  info.serverName = u"测试房间";
  ASSERT_TRUE(ToGame(channel_cmd::kMainConfig, channel_cmd::kSubServerInfo, BuildClientServerRecord(info)));
  FakeUser me;
  me.userId = 1;
  me.tableId = 5;
  me.chairId = 0;
  me.status = kUserStatusPlaying;
  me.nickName = u"甲";
  FakeUser other = me;
  other.userId = 2;
  other.chairId = 1;
  other.nickName = u"乙";
  other.signature = u"签名";
  other.customId = 8;
  other.face.fill(0x42);
  FakeUser looker = me;
  looker.userId = 3;
  looker.chairId = 1;
  looker.status = kUserStatusLookOn;
  // The looker-on shares chair 1 with the second user but has a different status, which
  // UserAtChair must tell apart below.
  for (const FakeUser* user : {&me, &other, &looker}) {
    ASSERT_TRUE(ToGame(channel_cmd::kMainUser, channel_cmd::kSubUserEnter, BuildClientUserRecord(*user)));
  }
  ASSERT_TRUE(m_hall.SendData(m_channel.Window(), channel_cmd::kMainConfig, channel_cmd::kSubConfigFinished));
  ASSERT_TRUE(m_hall.SendData(m_channel.Window(), channel_cmd::kMainControl, channel_cmd::kSubActivate));
  // SendData only queues the packets, so nothing reaches the sink until PumpUntil runs the loop.
  EXPECT_TRUE(m_game.events.empty());  // deferred: handled once the hall's sends are done
  ASSERT_TRUE(
      PumpUntil([&] { return m_channel.IsConfigured() && m_game.events.back() == "activate"; }, 5000));

  EXPECT_EQ(m_game.events, (std::vector<std::string>{"levels 3", "server 1", "enter 1", "enter 2", "enter 3",
                                                     "configured", "activate"}));
  ASSERT_EQ(m_channel.Levels().size(), 3u);
  EXPECT_EQ(m_channel.Levels()[2].score, 200);
  EXPECT_EQ(m_channel.Levels()[2].name, u"级别C");
  ASSERT_EQ(m_channel.Properties().size(), 2u);
  EXPECT_EQ(+m_channel.Properties()[1].cbData[37], 9);
  EXPECT_EQ(m_channel.ServerInfo().tableId, 5);
  EXPECT_EQ(m_channel.ServerInfo().serverName, u"测试房间");
  ASSERT_EQ(m_channel.Users().size(), 3u);
  const GameUser* second = m_channel.UserAtChair(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->userId, 2u);  // the player, not the looker-on on the same chair
  EXPECT_EQ(second->nickName, u"乙");
  EXPECT_EQ(second->signature, u"签名");
  EXPECT_TRUE(second->groupName.empty());
  ASSERT_EQ(second->customFace.size(), kCustomFaceSize);
  EXPECT_EQ(second->customFace[100], 0x42);
  // Only the second user was given a custom id and face, so user 1's face stays empty.
  EXPECT_TRUE(m_channel.FindUser(1)->customFace.empty());
  EXPECT_EQ(m_channel.FindUser(3)->status, kUserStatusLookOn);

  // A user who stands up and leaves the table leaves the table's list; the local user stays.
  ASSERT_TRUE(ToGame(channel_cmd::kMainUser, channel_cmd::kSubUserStatus,
                     ClientUserStatus{3, kInvalidTable, kInvalidChair, kUserStatusFree, {}}));
  ASSERT_TRUE(ToGame(channel_cmd::kMainUser, channel_cmd::kSubUserStatus,
                     ClientUserStatus{1, kInvalidTable, kInvalidChair, kUserStatusFree, {}}));
  Drain();
  EXPECT_EQ(m_channel.FindUser(3), nullptr);
  ASSERT_NE(m_channel.FindUser(1), nullptr);
  EXPECT_EQ(m_channel.ServerInfo().tableId, kInvalidTable);
  // kInvalidTable and kInvalidChair print as 65535, and kUserStatusFree prints as 1.
  EXPECT_EQ(m_game.events.back(), "status 1 65535 65535 1");
}

TEST_F(GameChannelTest, MalformedRecordsAndOtherSendersAreRefused) {
  ConnectGame();
  // Builds a header with the given size and an all-zero payload, and sends it immediately. It
  // returns what SendCopyData returns, which is 0 when the game refuses. The sender defaults to
  // the hall's window.
  auto immediate = [&](std::uint16_t mainId, std::uint16_t subId, std::size_t size, WindowHandle sender = 0) {
    std::vector<std::uint8_t> packet(kChannelHeadSize + size, 0);
    const ChannelPacketHead head{kChannelVersion, static_cast<std::uint16_t>(packet.size()), mainId, subId};
    std::memcpy(packet.data(), &head, sizeof head);
    return SendCopyData(m_channel.Window(), sender != 0 ? sender : m_hall.GetLinkWindow(), kTransferImmediate,
                        packet.data(), static_cast<std::uint32_t>(packet.size()));
  };
  struct Case {
    std::uint16_t mainId, subId;
    std::size_t size;
  };
  // Most sizes sit just off what the record needs; for example, the 100-byte server record is
  // tried at 99 and 101. The last rows use command pairs with no handler.
  const Case refused[] = {
      {3, 100, 1 + 36 + 1},  // count 0 but an item follows
      {3, 102, 99},
      {3, 102, 101},
      {4, 100, 86},
      {4, 101, 63},
      {4, 102, 13},
      {4, 103, 7},
      {4, 104, 9227},
      {5, 102, 515},
      {5, 104, 331},
      {1, 2, 3},
      {1, 1, 4},
      {2, 1, 0},
      {9, 1, 0},
  };
  for (const auto& c : refused)
    EXPECT_EQ(immediate(c.mainId, c.subId, c.size), 0) << c.mainId << "," << c.subId;
  // A refused packet reaches no callback and adds no user.
  EXPECT_TRUE(m_game.events.empty());
  EXPECT_TRUE(m_channel.Users().empty());

  // Game packets come through, with or without a payload.
  EXPECT_EQ(immediate(1, 2, 4), 1);
  EXPECT_EQ(immediate(1, 2, 10), 1);
  EXPECT_EQ(m_game.events, (std::vector<std::string>{"game 0 0 0 null", "game 0 0 6"}));

  // Only the hall speaks on the channel.
  MessageWindow stranger({}, {}, [](std::uint32_t, WParam, LParam) -> LResult { return 0; });
  // A well-formed packet is still refused when its sender is not the hall's window.
  EXPECT_EQ(immediate(1, 2, 4, stranger.Handle()), 0);
  EXPECT_EQ(m_game.events.size(), 2u);
}

TEST_F(GameChannelTest, SendsGamePacketsAndRequestsToTheHall) {
  ConnectGame();
  m_hallSink.packets.clear();
  const std::string move = "落子 7,7";
  // Each relay payload is a 4-byte head, the main then the sub as little-endian 16-bit values,
  // followed by the game's bytes.
  EXPECT_TRUE(m_channel.SendGamePacket(200, 1, move.data(), static_cast<std::uint16_t>(move.size())));
  EXPECT_TRUE(m_channel.SendGamePacket(100, 2));
  std::string full(kMaxRelayPayload, 'f');
  EXPECT_TRUE(m_channel.SendGamePacket(200, 3, full.data(), kMaxRelayPayload));
  // kMaxRelayPayload plus the 4-byte head fills a channel payload exactly (checked at p[2]); one
  // byte more is refused and never sent, which is why seven packets are awaited, not eight.
  EXPECT_FALSE(m_channel.SendGamePacket(200, 4, full.data(), kMaxRelayPayload + 1));
  EXPECT_TRUE(m_channel.SendKickUser(777));
  EXPECT_TRUE(m_channel.SendUserRelation(777, kRelationFriend));
  GameHorn horn;
  horn.value = 3;
  horn.hornKind = kHornKindSmall;
  horn.content = u"喇叭";
  EXPECT_TRUE(m_channel.SendHorn(horn));
  EXPECT_TRUE(m_channel.SendServiceRequest());
  ASSERT_TRUE(PumpUntil([&] { return m_hallSink.packets.size() == 7; }, 5000));

  const auto& p = m_hallSink.packets;
  EXPECT_EQ(p[0].mainId, channel_cmd::kMainRelay);
  EXPECT_EQ(p[0].subId, channel_cmd::kSubRelayToServer);
  ASSERT_EQ(p[0].data.size(), 4 + move.size());
  EXPECT_EQ(p[0].data[0], 200);
  EXPECT_EQ(p[0].data[2], 1);
  EXPECT_EQ(std::string(p[0].data.begin() + 4, p[0].data.end()), move);
  EXPECT_EQ(p[1].data, (std::vector<std::uint8_t>{100, 0, 2, 0}));  // exactly 4 bytes: no payload
  EXPECT_EQ(p[2].data.size(), kMaxChannelPayload);
  EXPECT_EQ((std::pair{p[3].mainId, p[3].subId}), (std::pair<std::uint16_t, std::uint16_t>{4, 105}));
  // 777 is 0x0309, sent little-endian as 09 03 00 00.
  EXPECT_EQ(p[3].data, (std::vector<std::uint8_t>{0x09, 0x03, 0, 0}));
  EXPECT_EQ(p[4].data, (std::vector<std::uint8_t>{0x09, 0x03, 0, 0, kRelationFriend, 0, 0, 0}));
  EXPECT_EQ((std::pair{p[5].mainId, p[5].subId}), (std::pair<std::uint16_t, std::uint16_t>{5, 104}));
  ASSERT_EQ(p[5].data.size(), sizeof(ClientHorn));
  EXPECT_EQ(p[5].data[8], kHornKindSmall);
  EXPECT_EQ(ReadWireText(p[5].data.data() + offsetof(ClientHorn, szContent), 128), u"喇叭");
  EXPECT_EQ((std::pair{p[6].mainId, p[6].subId}), (std::pair<std::uint16_t, std::uint16_t>{6, 100}));
  for (const auto& packet : p) EXPECT_EQ(packet.sender, m_channel.Window());
}

// The game's callback runs inside the hall's send. After a requested close, the channel sends
// nothing, Close adds no closing announcement, and no later timer reports a second end.
TEST_F(GameChannelTest, ACloseRequestEndsTheChannelWithoutAnAnnouncement) {
  ConnectGame();
  m_hallSink.packets.clear();
  // Immediate: the game hears it before the hall's send returns.
  EXPECT_TRUE(m_hall.SendImmediate(m_channel.Window(), channel_cmd::kMainControl,
                                   channel_cmd::kSubCloseRequest, nullptr, 0));
  EXPECT_EQ(m_game.events, std::vector<std::string>{"end close"});
  EXPECT_FALSE(m_channel.IsLinked());
  EXPECT_FALSE(m_channel.SendGamePacket(200, 1));
  m_channel.Close();
  Drain();
  EXPECT_TRUE(m_hallSink.packets.empty());  // the hall, waiting for the process, is not written to
  AdvanceTime(5000);
  EXPECT_EQ(m_game.events.size(), 1u);
}

// Close destroys the game's window at once. The announcement still reaches the hall naming that
// old handle, and the game's own sink hears nothing of its own close.
TEST_F(GameChannelTest, AGameThatClosesAnnouncesIt) {
  ConnectGame();
  m_hallSink.packets.clear();
  const WindowHandle window = m_channel.Window();
  m_channel.Close();
  EXPECT_FALSE(IsWindow(window));
  ASSERT_TRUE(PumpUntil([&] { return !m_hallSink.packets.empty(); }, 5000));
  EXPECT_EQ(m_hallSink.packets[0].mainId, channel_cmd::kMainControl);
  EXPECT_EQ(m_hallSink.packets[0].subId, channel_cmd::kSubClientClosing);
  EXPECT_EQ(m_hallSink.packets[0].sender, window);
  EXPECT_TRUE(m_game.events.empty());
}

// The hall is checked once per kHallWatchMs. Losing it is reported at the next check, exactly one
// period after the previous one, and reported only once. A channel whose hall window is already
// gone, or is 0, refuses to connect and creates no window.
TEST_F(GameChannelTest, NoticesWhenTheHallWindowIsGone) {
  ConnectGame();
  AdvanceTime(CGameChannel::kHallWatchMs);
  EXPECT_TRUE(m_game.events.empty());
  const WindowHandle hall = m_hall.GetLinkWindow();
  m_hall.CloseLink();
  AdvanceTime(CGameChannel::kHallWatchMs - 1);
  EXPECT_TRUE(m_game.events.empty());
  AdvanceTime(1);
  EXPECT_EQ(m_game.events, std::vector<std::string>{"end hall gone"});
  EXPECT_FALSE(m_channel.IsLinked());
  AdvanceTime(10 * CGameChannel::kHallWatchMs);
  EXPECT_EQ(m_game.events.size(), 1u);

  // A hall window that is not there from the start is not connected to.
  CGameChannel late(m_game);
  EXPECT_FALSE(late.Connect(hall));
  EXPECT_FALSE(late.Connect(0));
  EXPECT_EQ(late.Window(), 0u);
}

// Connecting with registration off sends nothing, and because the channel never registered, Close
// has nothing to announce either.
TEST_F(GameChannelTest, ConnectsWithoutRegisteringWhenAsked) {
  ASSERT_TRUE(m_channel.Connect(m_hall.GetLinkWindow(), false));
  Drain();
  EXPECT_TRUE(m_hallSink.packets.empty());
  m_channel.Close();  // never registered: nothing to announce
  Drain();
  EXPECT_TRUE(m_hallSink.packets.empty());
}
