// The 视频斗地主 game client's window, headless, fed with the service's records: the buttons of
// each moment and what they send, picking cards, the result panel, records that make no
// sense, and autoplay. Writes the table's picture (docs/screenshots/landlord.png when
// ZENVO_SCREENSHOT_DIR names docs/screenshots).
#include <gtest/gtest.h>

#include <QPushButton>
#include <cstdlib>
#include <vector>

#include "games/landlord/LandlordWindow.h"
#include "games/landlord/rules/LandlordAi.h"
#include "platform/MessageLoop.h"
#include "tests/games/LandlordTestSupport.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo::games::landlord;
using zenvo::test::Hand;

namespace {

// One outgoing record as the window sent it, with its payload copied out of the span.
struct SentRecord {
  std::int32_t type;
  std::vector<std::uint8_t> payload;
};

// A table in play: the player (chair 1) holds `hand`; chair 0 is the landlord and played `last`.
TableRecord PlayingTable(const Cards& hand, const Cards& last, std::uint8_t turn) {
  // The table is dealt only for its bottom cards; phase, landlord, turn, hands and counts are all
  // overwritten below.
  LandlordTable table;
  table.Deal(3, 0);
  TableRecord record = MakeTableRecord(table, 1, 18, 20, {"李四", "张三", "王五"});
  record.cbPhase = static_cast<std::uint8_t>(Phase::kPlaying);
  record.cbLandlord = 0;
  record.cbBid = 2;
  // `turn` 1 makes it the player's move; kNoPlayer means nobody's.
  record.cbTurn = turn;
  record.cbHandCount = static_cast<std::uint8_t>(hand.size());
  std::copy(hand.begin(), hand.end(), record.cbHand);
  record.cbCounts[0] = 15;
  record.cbCounts[1] = record.cbHandCount;
  record.cbCounts[2] = 17;
  record.cbBottomCount = 3;
  // While playing, the bottom is shown, so its three cards are copied in.
  for (int i = 0; i < 3; ++i) record.cbBottom[i] = table.Bottom()[i];
  // Chair 0's shown action is a play of `last`, which the player must beat.
  record.cbActions[0] = static_cast<std::uint8_t>(Action::kPlayed);
  record.cbShownCounts[0] = static_cast<std::uint8_t>(last.size());
  std::copy(last.begin(), last.end(), record.cbShown[0]);
  return record;
}

class LandlordClientTest : public ::testing::Test {
 protected:
  // The send callback stores each record and reports success. The window is shown so that the
  // isVisible checks on its buttons can pass.
  explicit LandlordClientTest(ClientOptions options = {})
      : window(options, [this](std::int32_t type, std::span<const std::uint8_t> payload) {
          sent.push_back({type, {payload.begin(), payload.end()}});
          return true;
        }) {
    window.show();
  }

  void Feed(const TableRecord& record) { window.OnRecord(msg::kTable, RecordBytes(record)); }
  // Asserts that the button exists, is visible and is enabled before clicking, so clicking an
  // unusable button fails the test.
  void Click(const char* name) {
    QPushButton* button = window.Button(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name;
    button->click();
  }
  bool Usable(const char* name) const {
    const QPushButton* button = window.Button(QString::fromLatin1(name));
    return button != nullptr && button->isVisible() && button->isEnabled();
  }

  // `sent` is declared before `window`, so it is constructed first and destroyed last, outliving
  // the callback that fills it.
  std::vector<SentRecord> sent;
  LandlordWindow window;
};

TEST_F(LandlordClientTest, TheSeatReplyAsksForTheTableAndBiddingButtonsSendBids) {
  // An empty record of type 8000 must make the window send exactly one kReady.
  window.OnRecord(8000, {});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, msg::kReady);

  LandlordTable table;
  table.Deal(11, 1);
  // Chair 1 has bid 1, so chair 2 may only bid 2 or 3 or pass.
  ASSERT_EQ(table.Bid(1, 1), Refusal::kNone);
  // Chair 2 is to bid: it sees the buttons, 1分 no longer usable.
  Feed(MakeTableRecord(table, 2, 20, 20, {"张三", "李四", "王五"}));
  EXPECT_EQ(window.TurnText(), QStringLiteral("轮到您叫分"));
  EXPECT_FALSE(Usable("BTN_BID1"));
  EXPECT_TRUE(Usable("BTN_BID0"));
  Click("BTN_BID2");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].type, msg::kBid);
  // The bid payload is a single byte holding the points.
  EXPECT_EQ(sent[1].payload, (std::vector<std::uint8_t>{2}));

  // Someone else's turn: no bid buttons, his name in the turn text.
  Feed(MakeTableRecord(table, 0, 20, 20, {"张三", "李四", "王五"}));
  EXPECT_FALSE(Usable("BTN_BID0"));
  EXPECT_EQ(window.TurnText(), QStringLiteral("等待 王五 叫分"));
}

TEST_F(LandlordClientTest, PickedCardsArePlayedOnlyWhenTheyFormACombination) {
  const Cards hand = Hand("3 4 5 6 7 9 9 K K 2");
  Feed(PlayingTable(hand, Hand("8 8"), 1));
  EXPECT_EQ(window.TurnText(), QStringLiteral("轮到您出牌"));
  // A 3 and a 4 form no combination, so Play stays disabled.
  window.TableView().Select(Cards{hand[0], hand[1]});  // 3 and 4: no combination
  EXPECT_FALSE(Usable("BTN_PLAY"));
  // The hint must select a pair that beats 8 8; from this hand that is 9 9 or K K.
  Click("BTN_HINT");
  const Cards hint = window.TableView().Selected();
  EXPECT_EQ(Analyse(hint).type, ComboType::kPair);
  EXPECT_TRUE(Beats(Analyse(hint), Analyse(Hand("8 8"))));
  Click("BTN_PLAY");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, msg::kPlay);
  // The payload is parsed as a PlayRecord, and PlayCards turns it back into cards.
  const auto play = ReadRecord<PlayRecord>(sent[0].payload);
  ASSERT_TRUE(play.has_value());
  Cards played = *PlayCards(*play), expected = hint;
  SortCards(played);
  SortCards(expected);
  EXPECT_EQ(played, expected);
  // Playing clears the selection.
  EXPECT_TRUE(window.TableView().Selected().empty());

  Click("BTN_PASS");
  ASSERT_EQ(sent.size(), 2u);
  // The first payload byte is the card count, which is 0 for a pass.
  EXPECT_EQ(sent[1].payload[0], 0) << "a pass has no cards";

  // The service refuses: its reason shows.
  window.OnRecord(msg::kRefused, std::vector<std::uint8_t>{static_cast<std::uint8_t>(Refusal::kDoesNotBeat)});
  EXPECT_EQ(window.NoteText(), QStringLiteral("所选的牌管不住上家"));
}

TEST_F(LandlordClientTest, RecordsThatMakeNoSenseChangeNothing) {
  const Cards hand = Hand("3 4 5");
  TableRecord record = PlayingTable(hand, Hand("8"), 1);
  Feed(record);
  const QString before = window.TurnText();
  auto bytes = RecordBytes(record);
  // Three bad records: a hand count of 40, a record cut to 10 bytes, and a refusal with two bytes.
  // None may change the shown table or text, and none may make the window send anything.
  bytes[offsetof(TableRecord, cbHandCount)] = 40;
  window.OnRecord(msg::kTable, bytes);
  bytes.resize(10);
  window.OnRecord(msg::kTable, bytes);
  window.OnRecord(msg::kRefused, std::vector<std::uint8_t>{1, 2});
  EXPECT_EQ(window.TableView().Table()->cbHandCount, 3);
  EXPECT_EQ(window.TurnText(), before);
  EXPECT_TRUE(sent.empty());
}

TEST_F(LandlordClientTest, TheResultShowsWhoWonAndTheScoreChange) {
  LandlordTable table;
  table.Deal(5, 0);
  // Turn kNoPlayer: once the hand has ended nobody is to move.
  TableRecord record = PlayingTable(Hand("3"), Hand("8"), kNoPlayer);
  record.cbPhase = static_cast<std::uint8_t>(Phase::kEnded);
  record.cbWinner = 1;  // a farmer went out: the farmers won
  record.cbHandCount = 0;
  // The changes sum to zero, with the landlord paying both farmers.
  record.lChanges[0] = -80;
  record.lChanges[1] = 40;
  record.lChanges[2] = 40;
  Feed(record);
  EXPECT_EQ(window.TurnText(), QStringLiteral("恭喜，您赢了！"));
  EXPECT_TRUE(Usable("BTN_AGAIN"));
  // Receiving an ended table counts one finished hand.
  EXPECT_EQ(window.HandsFinished(), 1);
  Click("BTN_AGAIN");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, msg::kReady);
}

class LandlordAutoplayTest : public LandlordClientTest {
 protected:
  // Autoplay with no delay, so the move follows the record without waiting.
  LandlordAutoplayTest() : LandlordClientTest(ClientOptions{.autoplay = true, .autoplayDelayMs = 0}) {}
};

TEST_F(LandlordAutoplayTest, AutoplayMakesALegalPlayOnItsTurn) {
  const Cards hand = Hand("3 4 5 6 7 9 9 K K 2 w");
  Feed(PlayingTable(hand, Hand("Q Q"), 1));
  // Pumps messages for up to 5000 ms until autoplay has sent something.
  ASSERT_TRUE(zenvo::platform::PumpUntil([&] { return !sent.empty(); }, 5000));
  ASSERT_EQ(sent[0].type, msg::kPlay);
  const auto cards = PlayCards(*ReadRecord<PlayRecord>(sent[0].payload));
  ASSERT_TRUE(cards.has_value());
  EXPECT_TRUE(Beats(Analyse(*cards), Analyse(Hand("Q Q")))) << CardsText(*cards);
  // The autoplayed cards must come from the player's hand.
  EXPECT_TRUE(HoldsAll(hand, *cards));

  // The picture of a table in play.
  const char* folder = std::getenv("ZENVO_SCREENSHOT_DIR");
  // The picture goes to ZENVO_SCREENSHOT_DIR when it is set, else to the test's scratch directory.
  const std::string path =
      std::string(folder != nullptr ? folder : zenvo::test::ScratchDirectory().c_str()) + "/landlord.png";
  Cards shownHand = Hand("3 4 5 6 7 8 9 9 J Q K K A 2 2");
  SortCards(shownHand);  // as the service deals it
  TableRecord shown = PlayingTable(shownHand, Hand("10 10"), 1);
  // Chair 2 is shown as having passed, one bomb is counted, and chair 0's name is rewritten within
  // its 32 bytes.
  shown.cbActions[2] = static_cast<std::uint8_t>(Action::kPass);
  shown.cbBombs = 1;
  std::snprintf(shown.szNames[0], 32, "%s", "李四");
  Feed(shown);
  // K K is picked so the picture shows raised cards.
  window.TableView().Select(Hand("K K"));
  EXPECT_TRUE(window.grab().save(QString::fromStdString(path)));
}

}  // namespace
