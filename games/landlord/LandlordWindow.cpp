/*
 * Builds and drives the game client's window: the card table on the left and a side column of
 * labels and buttons. Each table record from the hall goes through OnRecord into ShowTable, which
 * repaints the table, rewrites the turn, clock and score texts, refreshes the buttons in
 * UpdateControls and may schedule an autoplay move. Button clicks become bid, play and ready
 * records handed to the sender. Suggestion feeds both the 提示 button and autoplay from the table on
 * show. A one-second timer keeps the countdown and the table repainting between records.
 */
#include "games/landlord/LandlordWindow.h"

#include <QDir>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "games/landlord/rules/LandlordAi.h"

namespace zenvo::games::landlord {

namespace {

constexpr char kStyle[] = R"(
QWidget#LandlordWindow { background: #2e1e13; }
QWidget#SidePanel { background: transparent; }
QLabel { color: #f6ead8; background: transparent; }
QLabel#LBL_HEADING { color: #f0c987; font-size: 24px; font-weight: bold; letter-spacing: 4px; }
QLabel#LBL_ROOM { color: #cdb493; font-size: 13px; }
QLabel#LBL_TURN { color: #fff3dc; font-size: 19px; font-weight: bold; }
QLabel#LBL_CLOCK { color: #ffe7b0; font-size: 40px; font-weight: bold; }
QLabel#LBL_NOTE { color: #ffb48a; font-size: 13px; }
QLabel#LBL_SCORE { color: #cdb493; font-size: 13px; }
QPushButton {
  color: #3a2410; font-size: 16px; font-weight: bold; padding: 9px 0; border-radius: 8px;
  border: 1px solid #b57a2c;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffe2a3, stop:1 #e9ad4f);
}
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff0c8, stop:1 #f3c067); }
QPushButton:pressed { background: #d99a3c; }
QPushButton:disabled { color: #8a7560; border-color: #6b5640; background: #4a3a2b; }
QPushButton#BTN_PASS, QPushButton#BTN_BID0 {
  color: #fff1e6; border-color: #8e2f22;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #d9654e, stop:1 #a8372a);
}
)";

// Only the exact text "1" turns a flag on; "true" or "yes" leave it off.
bool EnvironmentFlag(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::string(value) == "1";
}

int EnvironmentNumber(const char* name, int fallback, int low, int high) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  char* end = nullptr;
  const long number = std::strtol(value, &end, 10);
  // Any trailing text makes the whole value fall back, so "500ms" gives the fallback. A parsed
  // number is clamped, so 20000 for the delay becomes 10000.
  if (*end != '\0') return fallback;
  return static_cast<int>(std::clamp<long>(number, low, high));
}

QPushButton* MakeButton(const QString& name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumWidth(56);
  return button;
}

}  // namespace

ClientOptions ClientOptions::FromEnvironment() {
  ClientOptions options;
  options.autoplay = EnvironmentFlag("ZENVO_GAME_AUTOPLAY");
  options.autoplayDelayMs = EnvironmentNumber("ZENVO_GAME_AUTOPLAY_DELAY_MS", 300, 0, 10000);
  options.autoplayHands = EnvironmentNumber("ZENVO_GAME_AUTOPLAY_GAMES", 1, 0, 1000);
  if (const char* dir = std::getenv("ZENVO_SNAPSHOT_DIR")) options.snapshotDir = dir;
  return options;
}

LandlordWindow::LandlordWindow(ClientOptions options, Sender sender, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_sender(std::move(sender)) {
  setObjectName(QStringLiteral("LandlordWindow"));
  setWindowTitle(QStringLiteral("视频斗地主"));
  setStyleSheet(QString::fromUtf8(kStyle));
  setAttribute(Qt::WA_StyledBackground);

  m_table = new CardTableView(this);
  auto* side = new QWidget(this);
  side->setObjectName(QStringLiteral("SidePanel"));
  side->setFixedWidth(270);
  auto* heading = new QLabel(QStringLiteral("视 频 斗 地 主"), side);
  heading->setObjectName(QStringLiteral("LBL_HEADING"));
  heading->setAlignment(Qt::AlignCenter);
  auto* room = new QLabel(QStringLiteral("三人斗地主 · 叫分玩法"), side);
  room->setObjectName(QStringLiteral("LBL_ROOM"));
  room->setAlignment(Qt::AlignCenter);
  m_turn = new QLabel(QStringLiteral("正在等待牌局开始"), side);
  m_turn->setObjectName(QStringLiteral("LBL_TURN"));
  m_turn->setAlignment(Qt::AlignCenter);
  m_turn->setWordWrap(true);
  m_clock = new QLabel(side);
  m_clock->setObjectName(QStringLiteral("LBL_CLOCK"));
  m_clock->setAlignment(Qt::AlignCenter);
  m_note = new QLabel(side);
  m_note->setObjectName(QStringLiteral("LBL_NOTE"));
  m_note->setAlignment(Qt::AlignCenter);
  m_note->setWordWrap(true);
  m_score = new QLabel(side);
  m_score->setObjectName(QStringLiteral("LBL_SCORE"));
  m_score->setAlignment(Qt::AlignCenter);
  m_score->setWordWrap(true);

  m_bidButtons = new QWidget(side);
  auto* bids = new QHBoxLayout(m_bidButtons);
  bids->setContentsMargins(0, 0, 0, 0);
  const QString bidTexts[4] = {QStringLiteral("不叫"), QStringLiteral("1分"), QStringLiteral("2分"),
                               QStringLiteral("3分")};
  // Button names carry their points, BTN_BID0 to BTN_BID3, which UpdateControls and Button look up
  // by name; each lambda captures its own points by value.
  for (int points = 0; points <= kMaxBid; ++points) {
    QPushButton* button = MakeButton(QStringLiteral("BTN_BID%1").arg(points), bidTexts[points], m_bidButtons);
    connect(button, &QPushButton::clicked, this, [this, points] { Bid(points); });
    bids->addWidget(button);
  }
  m_playButtons = new QWidget(side);
  auto* plays = new QHBoxLayout(m_playButtons);
  plays->setContentsMargins(0, 0, 0, 0);
  QPushButton* hint = MakeButton(QStringLiteral("BTN_HINT"), QStringLiteral("提示"), m_playButtons);
  QPushButton* pass = MakeButton(QStringLiteral("BTN_PASS"), QStringLiteral("不出"), m_playButtons);
  QPushButton* play = MakeButton(QStringLiteral("BTN_PLAY"), QStringLiteral("出牌"), m_playButtons);
  connect(hint, &QPushButton::clicked, this, [this] { Hint(); });
  connect(pass, &QPushButton::clicked, this, [this] { Play({}); });
  connect(play, &QPushButton::clicked, this, [this] { Play(m_table->Selected()); });
  plays->addWidget(hint);
  plays->addWidget(pass);
  plays->addWidget(play);
  m_again = MakeButton(QStringLiteral("BTN_AGAIN"), QStringLiteral("再来一局"), side);
  connect(m_again, &QPushButton::clicked, this, [this] { SendReady(); });

  auto* column = new QVBoxLayout(side);
  column->setContentsMargins(10, 20, 10, 20);
  column->addWidget(heading);
  column->addWidget(room);
  column->addStretch(2);
  column->addWidget(m_turn);
  column->addWidget(m_clock);
  column->addWidget(m_note);
  column->addStretch(1);
  column->addWidget(m_score);
  column->addStretch(2);
  column->addWidget(m_bidButtons);
  column->addWidget(m_playButtons);
  column->addWidget(m_again);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(m_table, 1);
  layout->addWidget(side);
  resize(980, 680);

  connect(m_table, &CardTableView::SelectionChanged, this, [this] { UpdateControls(); });
  m_tick.setInterval(1000);
  connect(&m_tick, &QTimer::timeout, this, [this] {
    // Between table records the countdown is read from the table view's elapsed timer. The clock
    // is blanked when nobody has the turn, and the table repaints so its own countdown moves too.
    const int seconds = m_table->SecondsLeft();
    m_clock->setText(MyTurn() || (m_table->Table() && m_table->Table()->cbTurn != kNoPlayer)
                         ? QStringLiteral("%1 秒").arg(seconds)
                         : QString());
    m_table->update();
  });
  m_tick.start();
  m_autoTimer.setSingleShot(true);
  connect(&m_autoTimer, &QTimer::timeout, this, [this] { AutoAct(); });
  // Runs once with no table, so none of the bid, play or again buttons are shown yet.
  UpdateControls();
}

QPushButton* LandlordWindow::Button(const QString& name) const {
  return findChild<QPushButton*>(name);
}

void LandlordWindow::SendReady() {
  // Clearing the flag lets the next ended table count as a new finished hand. The again button
  // stays disabled until the next table refreshes the controls.
  m_resultSeen = false;
  m_sender(msg::kReady, {});
  m_again->setEnabled(false);
}

void LandlordWindow::OnRecord(std::int32_t type, std::span<const std::uint8_t> payload) {
  if (type == msg::kTable) {
    if (const auto table = ReadTableRecord(payload)) {
      ShowTable(*table);
    }
  } else if (type == msg::kRefused && payload.size() == sizeof(RefusedRecord)) {
    // A refusal record must be exactly the size of RefusedRecord, and its first byte names the
    // refusal; other sizes are ignored.
    m_note->setText(QString::fromStdString(RefusalText(static_cast<Refusal>(payload[0]))));
  } else if (type == 8000) {
    // The hall's seat reply: the client is seated; it asks for the table.
    SendReady();
  }
}

bool LandlordWindow::MyTurn() const {
  const auto& table = m_table->Table();
  // Bidding and playing are the only phases in which the turn counts as the player's, so a turn
  // marker in any other phase enables nothing.
  return table && table->cbTurn == table->cbMyChair &&
         (table->cbPhase == static_cast<std::uint8_t>(Phase::kBidding) ||
          table->cbPhase == static_cast<std::uint8_t>(Phase::kPlaying));
}

void LandlordWindow::ShowTable(const TableRecord& table) {
  m_table->ShowTable(table);
  m_note->clear();
  const auto phase = static_cast<Phase>(table.cbPhase);
  // A turn index of kPlayers or more leaves the name empty instead of reading past szNames.
  const QString turnName =
      table.cbTurn < kPlayers ? QString::fromUtf8(table.szNames[table.cbTurn]) : QString();
  if (phase == Phase::kBidding) {
    m_turn->setText(MyTurn() ? QStringLiteral("轮到您叫分") : QStringLiteral("等待 %1 叫分").arg(turnName));
  } else if (phase == Phase::kPlaying) {
    m_turn->setText(MyTurn() ? QStringLiteral("轮到您出牌") : QStringLiteral("等待 %1 出牌").arg(turnName));
  } else if (phase == Phase::kEnded) {
    const bool landlordWon = table.cbWinner == table.cbLandlord;
    // The player wins when being the landlord matches whether the landlord won: a farmer (false)
    // with the landlord beaten (false) wins.
    const bool iWon = (table.cbMyChair == table.cbLandlord) == landlordWon;
    m_turn->setText(iWon ? QStringLiteral("恭喜，您赢了！") : QStringLiteral("很遗憾，您输了"));
    const qint64 change = table.lChanges[table.cbMyChair];
    m_score->setText(
        QStringLiteral("本局积分 %1%2").arg(change > 0 ? QStringLiteral("+") : QString()).arg(change));
  } else {
    m_turn->setText(QStringLiteral("正在等待牌局开始"));
  }
  m_clock->setText(table.cbTurn != kNoPlayer ? QStringLiteral("%1 秒").arg(table.wSecondsLeft) : QString());
  UpdateControls();

  // m_resultSeen makes only the first ended table after a ready count toward m_handsFinished and
  // take the result picture; later ended tables change nothing here.
  if (phase == Phase::kEnded && !m_resultSeen) {
    m_resultSeen = true;
    ++m_handsFinished;
    Snapshot("result");
  } else if (phase == Phase::kPlaying || phase == Phase::kBidding) {
    Snapshot("game");
  }
  if (m_options.autoplay) {
    // The timer fires AutoAct after the delay, and AutoAct checks the table again because a newer
    // record may have arrived. After an end it readies again only while fewer than autoplayHands
    // hands are finished, so with the default of 1 it stops after the first hand.
    const bool again = phase == Phase::kEnded && m_handsFinished < m_options.autoplayHands;
    if (MyTurn() || again) m_autoTimer.start(m_options.autoplayDelayMs);
  }
}

void LandlordWindow::UpdateControls() {
  const auto& table = m_table->Table();
  // MyTurn already checks that the table exists, so the dereferences after && are reached only
  // with a table.
  const bool bidding = MyTurn() && table->cbPhase == static_cast<std::uint8_t>(Phase::kBidding);
  const bool playing = MyTurn() && table->cbPhase == static_cast<std::uint8_t>(Phase::kPlaying);
  m_bidButtons->setVisible(bidding);
  // While anyone is playing, the play buttons stay on screen, but they are disabled unless it is
  // the player's turn.
  m_playButtons->setVisible(playing ||
                            (table && table->cbPhase == static_cast<std::uint8_t>(Phase::kPlaying)));
  m_again->setVisible(table && table->cbPhase == static_cast<std::uint8_t>(Phase::kEnded));
  m_again->setEnabled(true);
  if (bidding) {
    // Only bids above the current highest are allowed: with cbBid 1, 2分 and 3分 are enabled and 1分
    // is not. 不叫 is never disabled here.
    for (int points = 1; points <= kMaxBid; ++points)
      Button(QStringLiteral("BTN_BID%1").arg(points))->setEnabled(points > table->cbBid);
  }
  if (m_playButtons->isVisible()) {
    const Cards selected = m_table->Selected();
    // 出牌 is enabled only when the selection analyses as a valid combination of cards.
    Button(QStringLiteral("BTN_PLAY"))->setEnabled(playing && Analyse(selected).Valid());
    Button(QStringLiteral("BTN_HINT"))->setEnabled(playing);
    Button(QStringLiteral("BTN_PASS"))->setEnabled(playing);
  }
}

void LandlordWindow::Bid(int points) {
  if (!MyTurn()) return;
  const BidRecord record{static_cast<std::uint8_t>(points)};
  m_sender(msg::kBid, RecordBytes(record));
}

void LandlordWindow::Play(const Cards& cards) {
  if (!MyTurn()) return;
  m_sender(msg::kPlay, RecordBytes(MakePlay(cards)));
  m_table->ClearSelection();
}

Cards LandlordWindow::Suggestion() const {
  const auto& table = m_table->Table();
  if (!table) return {};
  const int me = table->cbMyChair;
  // The play to beat is the last one shown in this round by someone else.
  Cards last;
  int lastChair = kNoPlayer;
  // Seats are walked backwards from the player, so with three players and me = 0, chair 2 is
  // checked before chair 1. The first seat whose action is a play supplies the cards to beat; if
  // there is none, last stays empty.
  for (int step = 1; step < kPlayers && last.empty(); ++step) {
    const int chair = (me + kPlayers - step) % kPlayers;
    if (table->cbActions[chair] == static_cast<std::uint8_t>(Action::kPlayed)) {
      last.assign(table->cbShown[chair], table->cbShown[chair] + table->cbShownCounts[chair]);
      lastChair = chair;
    }
  }
  // fewest is the smallest hand among the opponents: every other seat for the landlord, only the
  // landlord for a farmer. It starts at kMaxHand.
  int fewest = kMaxHand;
  for (int other = 0; other < kPlayers; ++other) {
    const bool opponent = other != me && (me == table->cbLandlord || other == table->cbLandlord);
    if (opponent) fewest = std::min<int>(fewest, table->cbCounts[other]);
  }
  // The last play counts as a partner's when both the player and the seat that made it are
  // farmers.
  const bool partner = lastChair != kNoPlayer && me != table->cbLandlord && lastChair != table->cbLandlord;
  return ChoosePlay(
      PlayContext{Cards(table->cbHand, table->cbHand + table->cbHandCount), last, partner, fewest});
}

void LandlordWindow::Hint() {
  if (!MyTurn()) return;
  const Cards suggestion = Suggestion();
  // When ChoosePlay returns no cards, the note tells the player, and the empty selection is still
  // passed to the table.
  if (suggestion.empty()) {
    m_note->setText(QStringLiteral("没有能管住上家的牌"));
  }
  m_table->Select(suggestion);
}

void LandlordWindow::AutoAct() {
  const auto& table = m_table->Table();
  if (!table) return;
  if (table->cbPhase == static_cast<std::uint8_t>(Phase::kEnded)) {
    if (m_handsFinished < m_options.autoplayHands) SendReady();
    return;
  }
  if (!MyTurn()) return;
  if (table->cbPhase == static_cast<std::uint8_t>(Phase::kBidding)) {
    // ChooseBid sees the hand and the current highest bid. With the player's turn, any phase other
    // than bidding is playing, so the suggestion is played, and an empty one is a pass.
    Bid(ChooseBid(Cards(table->cbHand, table->cbHand + table->cbHandCount), table->cbBid));
  } else {
    Play(Suggestion());
  }
}

void LandlordWindow::Snapshot(const char* name) {
  // Without a snapshot directory nothing is captured. Each name overwrites its own file, so only
  // the latest game and result pictures remain.
  if (m_options.snapshotDir.empty()) return;
  const QString path =
      QDir(QString::fromStdString(m_options.snapshotDir))
          .filePath(QStringLiteral("ZenvoStreamLandlord-%1.png").arg(QString::fromLatin1(name)));
  grab().save(path);
}

}  // namespace zenvo::games::landlord
