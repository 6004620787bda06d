// The 视频斗地主 table game of the stand-in stream service, inside a real room: bots join a
// lone player, the hand starts when he is ready, the service referees every bid and play (a
// cheating client's plays are refused and change nothing), plays for the bots and for a player
// whose time runs out, and moves the scores at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "devserver/GameRoom.h"
#include "devserver/LandlordGame.h"
#include "games/landlord/rules/LandlordAi.h"
#include "platform/MessageLoop.h"

namespace zenvo::devserver {
namespace {

using namespace games::landlord;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kPlayer = 1001;

// What the room tells its owner: the game messages of each user, and score changes.
class RecordingEvents : public RoomEvents {
 public:
  std::map<std::uint32_t, std::vector<std::pair<std::uint16_t, Bytes>>> sent;
  std::map<std::uint32_t, std::int64_t> scores;

  void OnUserEntered(GameRoom&, const RoomUser&) override {}
  void OnUserStatus(GameRoom&, const RoomUser&) override {}
  void OnTableStatus(GameRoom&, std::uint16_t) override {}
  void OnUserScore(GameRoom&, const RoomUser& user) override { scores[user.userId] = user.score.lScore; }
  void SendToUser(GameRoom&, std::uint32_t userId, std::uint16_t mainCommand, std::uint16_t subCommand,
                  std::span<const std::uint8_t> payload) override {
    EXPECT_EQ(mainCommand, 200);
    sent[userId].emplace_back(subCommand, Bytes(payload.begin(), payload.end()));
  }

  // The last table record the player got.
  std::optional<TableRecord> LastTable(std::uint32_t userId) const {
    auto it = sent.find(userId);
    if (it == sent.end()) return std::nullopt;
    for (auto message = it->second.rbegin(); message != it->second.rend(); ++message) {
      if (message->first == msg::kTable) return ReadTableRecord(message->second);
    }
    return std::nullopt;
  }
  std::vector<Refusal> Refusals(std::uint32_t userId) const {
    std::vector<Refusal> refusals;
    auto it = sent.find(userId);
    if (it == sent.end()) return refusals;
    for (const auto& [type, payload] : it->second) {
      if (type == msg::kRefused && payload.size() == 1) refusals.push_back(static_cast<Refusal>(payload[0]));
    }
    return refusals;
  }
};

class LandlordGameTest : public ::testing::Test {
 protected:
  LandlordGameTest()
      : room(WorldRoom{.id = 15,
                       .kind = kLandlordKind,
                       .name = "视频斗地主",
                       .tables = 2,
                       .bots = 2,
                       .botJoinSeconds = 0,
                       .winScore = 20},
             events, Factory()) {
    RoomUser player;
    player.userId = kPlayer;
    player.nickname = u"张三";
    player.score.lScore = 5000;
    EXPECT_TRUE(room.Enter(player));
    for (std::uint32_t id : {2001u, 2002u}) {
      RoomUser bot;
      bot.userId = id;
      bot.nickname = u"机器人";
      bot.bot = true;
      bot.score.lScore = 5000;
      EXPECT_TRUE(room.Enter(bot));
    }
  }

  TableGameFactory Factory() {
    LandlordSettings settings;
    settings.turnSeconds = 600;  // the player never runs out of time unless a test says so
    settings.botDelayMs = 0;
    settings.botJoinSeconds = 0;
    auto names = [](std::uint32_t userId) { return userId == kPlayer ? std::string("张三") : "机器人"; };
    auto make = LandlordGame::Factory(settings, names);
    return [this, make](TableGameHost& host, std::uint16_t table) {
      auto game = make(host, table);
      games[table] = static_cast<LandlordGame*>(game.get());
      return game;
    };
  }

  void Send(std::uint16_t type, const Bytes& payload = {}) {
    room.OnGameCommand(kPlayer, PacketCommand{200, type}, payload);
  }
  template <typename Record>
  void SendRecord(std::uint16_t type, const Record& record) {
    Send(type, RecordBytes(record));
  }

  // Sits the player down alone, waits for the bots and says ready: the hand is dealt.
  LandlordGame& SitAndStart() {
    EXPECT_TRUE(room.SitDown(kPlayer, 0, 0, {}).Granted());
    EXPECT_TRUE(platform::PumpUntil([&] { return room.SeatedCount(0) == 3; }, 5000))
        << "the bots did not join";
    Send(msg::kReady);
    LandlordGame& game = *games.at(0);
    EXPECT_TRUE(game.Running());
    return game;
  }

  // Waits until the player is to move (or the hand is over).
  bool WaitForTurn(LandlordGame& game) {
    return platform::PumpUntil([&] { return !game.Running() || game.Table().Turn() == 0; }, 10000);
  }

  RecordingEvents events;
  std::map<std::uint16_t, LandlordGame*> games;
  GameRoom room;
};

TEST_F(LandlordGameTest, BotsJoinTheHandIsDealtAndPlayedAndTheScoresMove) {
  LandlordGame& game = SitAndStart();
  const auto first = events.LastTable(kPlayer);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(+first->cbPhase, static_cast<int>(Phase::kBidding));
  EXPECT_EQ(+first->cbHandCount, 17);
  EXPECT_EQ(std::string(first->szNames[0]), "张三");
  EXPECT_EQ(+first->cbCounts[1], 17);
  EXPECT_EQ(+first->cbBottomCount, 0);

  // The player plays like a fair client: from what the service showed him.
  int moves = 0;
  while (game.Running() && ++moves < 200) {
    ASSERT_TRUE(WaitForTurn(game));
    if (!game.Running()) break;
    const auto table = events.LastTable(kPlayer);
    ASSERT_TRUE(table.has_value());
    const Cards hand(table->cbHand, table->cbHand + table->cbHandCount);
    if (table->cbPhase == static_cast<std::uint8_t>(Phase::kBidding)) {
      SendRecord(msg::kBid, BidRecord{static_cast<std::uint8_t>(ChooseBid(hand, table->cbBid))});
      continue;
    }
    const bool leading = game.Table().LastPlayer() == 0 || game.Table().LastPlay().empty();
    const PlayContext context{hand, leading ? Cards{} : game.Table().LastPlay(),
                              game.Table().LastPlayByPartner(0), 20};
    SendRecord(msg::kPlay, MakePlay(ChoosePlay(context)));
  }
  ASSERT_FALSE(game.Running());
  EXPECT_EQ(game.RefusedCount(), 0u) << "a fair client is never refused";
  const auto last = events.LastTable(kPlayer);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(+last->cbPhase, static_cast<int>(Phase::kEnded));
  EXPECT_NE(+last->cbWinner, kNoPlayer);
  EXPECT_EQ(+last->cbBottomCount, 3);
  // Every seat's score moved by the table's change, and the changes add up to nothing.
  ASSERT_EQ(events.scores.size(), 3u);
  std::int64_t sum = 0;
  for (int chair = 0; chair < kPlayers; ++chair) {
    const std::uint32_t user = room.ChairUser(0, static_cast<std::uint16_t>(chair));
    EXPECT_EQ(events.scores[user], 5000 + last->lChanges[chair]) << chair;
    sum += last->lChanges[chair];
  }
  EXPECT_EQ(sum, 0);
  EXPECT_NE(last->lChanges[0], 0);
  EXPECT_FALSE(room.IsPlaying(0));
}

TEST_F(LandlordGameTest, ACheatingClientsPlaysAreRefusedAndChangeNothing) {
  LandlordGame& game = SitAndStart();
  // Playing during the bidding.
  Send(msg::kPlay, RecordBytes(MakePlay(Cards{game.Table().Hand(0).back()})));
  ASSERT_TRUE(WaitForTurn(game));
  // A bid of 3 when it is his turn: he is the landlord and leads (unless a bot bid 3 first).
  if (game.Table().GetPhase() == Phase::kBidding) SendRecord(msg::kBid, BidRecord{3});
  ASSERT_TRUE(WaitForTurn(game));
  ASSERT_TRUE(game.Running());
  ASSERT_EQ(game.Table().GetPhase(), Phase::kPlaying);

  const Cards before = game.Table().Hand(0);
  Cards notHeld;
  for (Card card = 0; card < kDeckSize && notHeld.empty(); ++card) {
    if (!HoldsAll(before, Cards{card})) notHeld.push_back(card);
  }
  const Cards mixed{before.front(), before.back()};  // his highest and lowest: two ranks
  ASSERT_NE(RankOf(mixed[0]), RankOf(mixed[1]));
  SendRecord(msg::kPlay, MakePlay(notHeld));
  SendRecord(msg::kPlay, MakePlay(mixed));
  SendRecord(msg::kPlay, MakePlay(Cards{before.back(), before.back()}));  // one card twice
  Send(msg::kPlay, Bytes{1, 2, 3});                                       // not a play record
  PlayRecord bogus = MakePlay(Cards{before.back()});
  bogus.cbCards[0] = 200;  // no such card
  SendRecord(msg::kPlay, bogus);
  EXPECT_EQ(game.Table().Hand(0), before);
  EXPECT_EQ(game.Table().Turn(), 0);

  // A legal play, then one more before the next player moved.
  const bool leading = game.Table().LastPlayer() == 0 || game.Table().LastPlay().empty();
  const Cards play = leading ? Cards{before.back()} : Cards{};
  SendRecord(msg::kPlay, MakePlay(play));
  ASSERT_NE(game.Table().Turn(), 0);
  SendRecord(msg::kPlay, MakePlay(Cards{game.Table().Hand(0).back()}));

  EXPECT_EQ(
      events.Refusals(kPlayer),
      (std::vector<Refusal>{Refusal::kNotPlaying, Refusal::kNotHeld, Refusal::kNotACombination,
                            Refusal::kNotHeld, Refusal::kNotHeld, Refusal::kNotHeld, Refusal::kNotYourTurn}));
  EXPECT_EQ(game.RefusedCount(), 7u);
  EXPECT_TRUE(game.Running());
}

TEST_F(LandlordGameTest, APlayerWhoseTimeRunsOutIsPlayedFor) {
  // Everybody's turn is short: the service plays for the silent player and the hand ends.
  LandlordSettings settings;
  settings.turnSeconds = 0.01;
  settings.botDelayMs = 0;
  settings.botJoinSeconds = 0;
  LandlordGame* game = nullptr;
  GameRoom quick(WorldRoom{.id = 15,
                           .kind = kLandlordKind,
                           .name = "视频斗地主",
                           .tables = 1,
                           .bots = 2,
                           .botJoinSeconds = 0,
                           .winScore = 20},
                 events, [&](TableGameHost& host, std::uint16_t table) {
                   auto made = LandlordGame::Factory(settings, {})(host, table);
                   game = static_cast<LandlordGame*>(made.get());
                   return made;
                 });
  for (std::uint32_t id : {kPlayer, 2001u, 2002u}) {
    RoomUser user;
    user.userId = id;
    user.bot = id != kPlayer;
    ASSERT_TRUE(quick.Enter(user));
  }
  ASSERT_TRUE(quick.SitDown(kPlayer, 0, 0, {}).Granted());
  ASSERT_TRUE(platform::PumpUntil([&] { return quick.SeatedCount(0) == 3; }, 5000));
  quick.OnGameCommand(kPlayer, PacketCommand{200, msg::kReady}, {});
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(game->Running());
  ASSERT_TRUE(platform::PumpUntil([&] { return !game->Running(); }, 20000));
  EXPECT_EQ(game->Table().GetPhase(), Phase::kEnded);
  EXPECT_LE(game->Redeals(), 3);
  EXPECT_EQ(events.scores.count(kPlayer), 1u);
}

}  // namespace
}  // namespace zenvo::devserver
