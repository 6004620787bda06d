/*
 * The game client's window. It builds the board and the side panel, passes hall and game-server
 * events into GobangTable, and redraws everything from the table after each change through
 * Refresh. Player input (a board click, Start, Give up, Play again) becomes packets sent through
 * Send, and the table changes only when the server answers. A 250 ms ticker counts the move clock
 * down locally from the last value the server sent. In autoplay, single-shot timers get ready and
 * choose moves with GobangAi, and a serial number discards stale move timers. Finish ends the
 * window once.
 */
#include "games/gobang/GobangWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "games/gobang/BoardWidget.h"
#include "games/gobang/PlayerCard.h"
#include "platform/Files.h"
#include "platform/MessageLoop.h"

namespace zenvo::games::gobang {
namespace {

// Converts by the string's explicit length, so no terminator is needed.
QString Text(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Reads an environment variable as a base-10 integer: unset, empty, or with trailing text ("12x")
// gives the fallback, and numbers out of range are clamped, so 99999999 for a delay capped at
// 60000 gives 60000.
int EnvironmentNumber(const char* name, int fallback, int lowest, int highest) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  char* end = nullptr;
  const long number = std::strtol(value, &end, 10);
  if (end == value || *end != '\0') return fallback;
  return static_cast<int>(std::clamp<long>(number, lowest, highest));
}

// Reasons outside the enum fall through to the general message after the switch.
QString IllegalText(std::uint8_t reason) {
  switch (static_cast<IllegalReason>(reason)) {
    case IllegalReason::kOffBoard:
      return QStringLiteral("落子位置不在棋盘上。");
    case IllegalReason::kOccupied:
      return QStringLiteral("这里已经有棋子了，请另选位置。");
    case IllegalReason::kNotYourTurn:
      return QStringLiteral("还没轮到您落子。");
    case IllegalReason::kNotPlaying:
      return QStringLiteral("游戏还没有开始。");
  }
  return QStringLiteral("这一步不能走。");
}

// Positive changes get an explicit plus sign; QString::number already writes the minus, and zero
// stays "0".
QString SignedScore(std::int64_t change) {
  return change > 0 ? QStringLiteral("+%1").arg(change) : QString::number(change);
}

// Style of the side column; the object names set in the constructor pick out the heading, room,
// turn, clock, note and give-up button.
constexpr char kSideStyle[] = R"(
QLabel { color: #f6ead8; background: transparent; }
QLabel#LBL_HEADING { color: #f0c987; font-size: 22px; font-weight: bold; letter-spacing: 4px; }
QLabel#LBL_ROOM { color: #cdb493; font-size: 13px; }
QLabel#LBL_TURN { color: #fff3dc; font-size: 19px; font-weight: bold; }
QLabel#LBL_CLOCK_CAPTION { color: #cdb493; font-size: 13px; }
QLabel#LBL_CLOCK { color: #ffe7b0; font-size: 40px; font-weight: bold; }
QLabel#LBL_NOTE { color: #ffb48a; font-size: 13px; }
QPushButton {
  color: #3a2410; font-size: 16px; font-weight: bold; padding: 9px 0; border-radius: 8px;
  border: 1px solid #b57a2c;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffe2a3, stop:1 #e9ad4f);
}
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff0c8, stop:1 #f3c067); }
QPushButton:pressed { background: #d99a3c; }
QPushButton:disabled { color: #8a7560; border-color: #6b5640; background: #4a3a2b; }
QPushButton#BTN_GIVEUP {
  color: #fff1e6; border-color: #8e2f22;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #d9654e, stop:1 #a8372a);
}
QPushButton#BTN_GIVEUP:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e87a62, stop:1 #b94232); }
)";

// Style of the result panel that floats over the board.
constexpr char kResultStyle[] = R"(
QWidget#PNL_RESULT { background: rgba(36, 24, 14, 232); border: 2px solid #e8b85a; border-radius: 16px; }
QLabel { background: transparent; }
QLabel#LBL_RESULT_TITLE { color: #ffd98a; font-size: 30px; font-weight: bold; }
QLabel#LBL_RESULT_REASON { color: #f3e4cc; font-size: 15px; }
QLabel#LBL_RESULT_SCORE { color: #ffffff; font-size: 18px; font-weight: bold; }
QPushButton {
  color: #3a2410; font-size: 16px; font-weight: bold; padding: 8px 26px; border-radius: 8px;
  border: 1px solid #b57a2c;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffe2a3, stop:1 #e9ad4f);
}
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff0c8, stop:1 #f3c067); }
QPushButton:disabled { color: #8a7560; border-color: #6b5640; background: #4a3a2b; }
)";

}  // namespace

// Autoplay is on only for the exact value "1"; the delay defaults to 300 ms within 0..60000, and
// the game count defaults to 1 within 1..100000.
ClientOptions ClientOptions::FromEnvironment() {
  ClientOptions options;
  const char* autoplay = std::getenv("ZENVO_GAME_AUTOPLAY");
  options.autoplay = autoplay != nullptr && std::string_view(autoplay) == "1";
  options.autoplayDelayMs = EnvironmentNumber("ZENVO_GAME_AUTOPLAY_DELAY_MS", 300, 0, 60000);
  options.autoplayGames = EnvironmentNumber("ZENVO_GAME_AUTOPLAY_GAMES", 1, 1, 100000);
  if (const char* folder = std::getenv("ZENVO_SNAPSHOT_DIR"); folder != nullptr && *folder != '\0')
    options.snapshotDirectory = QString::fromLocal8Bit(folder);
  return options;
}

GobangWindow::GobangWindow(ClientOptions options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
  setWindowTitle(QStringLiteral("五子棋"));
  resize(940, 680);
  setMinimumSize(720, 520);

  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(14, 14, 14, 14);
  root->setSpacing(16);

  m_board = new BoardWidget(this);
  // A click only sends the move; the stone appears when the server's move record comes back
  // through OnGamePacket.
  m_board->SetOnPointClicked([this](Point p) { SendMove(p); });
  root->addWidget(m_board, 1);

  auto* side = new QWidget(this);
  side->setFixedWidth(262);
  side->setStyleSheet(QString::fromUtf8(kSideStyle));
  auto* column = new QVBoxLayout(side);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(10);

  auto* heading = new QLabel(QStringLiteral("五子棋"), side);
  heading->setObjectName(QStringLiteral("LBL_HEADING"));
  heading->setAlignment(Qt::AlignHCenter);
  column->addWidget(heading);
  auto* room = new QLabel(side);
  room->setObjectName(QStringLiteral("LBL_ROOM"));
  room->setAlignment(Qt::AlignHCenter);
  column->addWidget(room);

  m_opponentCard = new PlayerCard(side);
  m_opponentCard->setObjectName(QStringLiteral("CARD_OPPONENT"));
  column->addWidget(m_opponentCard);
  column->addStretch(1);

  m_turn = new QLabel(side);
  m_turn->setObjectName(QStringLiteral("LBL_TURN"));
  m_turn->setAlignment(Qt::AlignHCenter);
  column->addWidget(m_turn);
  m_clockCaption = new QLabel(QStringLiteral("本步剩余时间"), side);
  m_clockCaption->setObjectName(QStringLiteral("LBL_CLOCK_CAPTION"));
  m_clockCaption->setAlignment(Qt::AlignHCenter);
  column->addWidget(m_clockCaption);
  m_clock = new QLabel(side);
  m_clock->setObjectName(QStringLiteral("LBL_CLOCK"));
  m_clock->setAlignment(Qt::AlignHCenter);
  column->addWidget(m_clock);
  m_noteLabel = new QLabel(side);
  m_noteLabel->setObjectName(QStringLiteral("LBL_NOTE"));
  m_noteLabel->setAlignment(Qt::AlignHCenter);
  m_noteLabel->setWordWrap(true);
  m_noteLabel->setMinimumHeight(36);
  column->addWidget(m_noteLabel);
  column->addStretch(1);

  m_myCard = new PlayerCard(side);
  m_myCard->setObjectName(QStringLiteral("CARD_ME"));
  column->addWidget(m_myCard);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(10);
  m_start = new QPushButton(QStringLiteral("开始"), side);
  m_start->setObjectName(QStringLiteral("BTN_START"));
  m_start->setCursor(Qt::PointingHandCursor);
  connect(m_start, &QPushButton::clicked, this, [this] { SendReady(); });
  buttons->addWidget(m_start);
  m_giveUp = new QPushButton(QStringLiteral("认输"), side);
  m_giveUp->setObjectName(QStringLiteral("BTN_GIVEUP"));
  m_giveUp->setCursor(Qt::PointingHandCursor);
  connect(m_giveUp, &QPushButton::clicked, this, [this] { AskGiveUp(); });
  buttons->addWidget(m_giveUp);
  column->addLayout(buttons);
  root->addWidget(side);

  // The result panel floats over the middle of the board.
  m_result = new QWidget(m_board);
  m_result->setObjectName(QStringLiteral("PNL_RESULT"));
  m_result->setAttribute(Qt::WA_StyledBackground);
  m_result->setStyleSheet(QString::fromUtf8(kResultStyle));
  m_result->setFixedSize(320, 210);
  auto* panel = new QVBoxLayout(m_result);
  panel->setContentsMargins(20, 18, 20, 18);
  panel->setSpacing(6);
  m_resultTitle = new QLabel(m_result);
  m_resultTitle->setObjectName(QStringLiteral("LBL_RESULT_TITLE"));
  m_resultTitle->setAlignment(Qt::AlignHCenter);
  panel->addWidget(m_resultTitle);
  m_resultReason = new QLabel(m_result);
  m_resultReason->setObjectName(QStringLiteral("LBL_RESULT_REASON"));
  m_resultReason->setAlignment(Qt::AlignHCenter);
  panel->addWidget(m_resultReason);
  m_resultScore = new QLabel(m_result);
  m_resultScore->setObjectName(QStringLiteral("LBL_RESULT_SCORE"));
  m_resultScore->setAlignment(Qt::AlignHCenter);
  panel->addWidget(m_resultScore);
  panel->addStretch(1);
  m_again = new QPushButton(QStringLiteral("再来一局"), m_result);
  m_again->setObjectName(QStringLiteral("BTN_AGAIN"));
  m_again->setCursor(Qt::PointingHandCursor);
  connect(m_again, &QPushButton::clicked, this, [this] { SendReady(); });
  panel->addWidget(m_again, 0, Qt::AlignHCenter);
  m_result->hide();
  // Keeps the panel centred whenever the board is resized; e.g. a 640-wide board and the 320-wide
  // panel give x = 160.
  m_board->SetOnResized([this] {
    m_result->move((m_board->width() - m_result->width()) / 2, (m_board->height() - m_result->height()) / 2);
  });

  // The ticker only repaints the countdown between server messages; the time itself comes from
  // SecondsLeft.
  m_ticker = new QTimer(this);
  m_ticker->setInterval(250);
  connect(m_ticker, &QTimer::timeout, this, [this] { RefreshClock(); });
  m_ticker->start();

  // Draws the empty state before any server information has arrived.
  Refresh();
}

GobangWindow::~GobangWindow() = default;

// When a sender function is set, it takes every packet instead of the channel; an empty payload
// goes to the channel as a null pointer with size 0.
bool GobangWindow::Send(std::uint16_t mainId, std::uint16_t subId, std::span<const std::uint8_t> payload) {
  if (m_sender) return m_sender(mainId, subId, payload);
  return m_channel.SendGamePacket(mainId, subId, payload.empty() ? nullptr : payload.data(),
                                  static_cast<std::uint16_t>(payload.size()));
}

void GobangWindow::SendReady() {
  // Only a seated player may get ready, and only between games.
  if (!m_table.IsPlayer() || m_table.Playing()) return;
  if (Send(cmd::kMainFrame, cmd::kSubReady)) {
    // m_readySent hides the result panel and disables Start until the next game start clears it.
    m_readySent = true;
    m_note.clear();
  } else {
    m_note = QStringLiteral("与游戏大厅的连接已断开。");
  }
  Refresh();
}

void GobangWindow::SendMove(Point p) {
  // Clicks out of turn and on taken points are refused here; the server still judges the move.
  if (!m_table.MyTurn() || !m_table.Board().IsEmpty(p.x, p.y)) return;
  const MoveRecord record{static_cast<std::uint8_t>(p.x), static_cast<std::uint8_t>(p.y)};
  const auto bytes = RecordBytes(record);
  if (!Send(cmd::kMainGame, cmd::kSubMove, bytes)) m_note = QStringLiteral("与游戏大厅的连接已断开。");
  // Nothing more to do until the server's answer arrives: no second stone meanwhile.
  m_board->SetPlayable(Stone::kEmpty);
  // Only the note label is updated, not a full Refresh, so the preview stays off until the next
  // Refresh redraws the board.
  m_noteLabel->setText(m_note);
}

void GobangWindow::SendGiveUp() {
  if (!m_table.Playing() || !m_table.IsPlayer()) return;
  // The answer comes back as an end record; nothing changes here until then.
  Send(cmd::kMainFrame, cmd::kSubGiveUp);
}

void GobangWindow::AskGiveUp() {
  if (!m_table.Playing() || !m_table.IsPlayer()) return;
  // No is the default button, so pressing Enter does not give the game up.
  const auto answer =
      QMessageBox::question(this, QStringLiteral("认输"), QStringLiteral("确定要认输吗？认输将输掉本局。"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer == QMessageBox::Yes) SendGiveUp();
}

void GobangWindow::OnLevelList(const std::vector<GameLevel>& levels) {
  m_levels = levels;
  // Sorted by ascending score, which LevelName relies on to find the highest level reached.
  std::sort(m_levels.begin(), m_levels.end(),
            [](const GameLevel& a, const GameLevel& b) { return a.score < b.score; });
  RefreshPlayers();
}

void GobangWindow::OnServerInfo(const GameServerInfo& info) {
  m_server = info;
  // Reseeded from the user id, so the same user's autoplay breaks ties the same way for the same
  // positions.
  m_ai = GobangAi(info.userId);
  setWindowTitle(info.serverName.empty() ? QStringLiteral("五子棋")
                                         : QStringLiteral("五子棋 - ") + Text(info.serverName));
  // Found by object name, since the room label is not kept as a member.
  if (auto* room = findChild<QLabel*>(QStringLiteral("LBL_ROOM"))) room->setText(Text(info.serverName));
  m_table.SetMyChair(info.chairId);
  Refresh();
}

void GobangWindow::OnUserEnter(const GameUser& user) {
  // A user already known is replaced in place, so a score update does not duplicate the entry.
  auto it = std::find_if(m_users.begin(), m_users.end(),
                         [&](const GameUser& u) { return u.userId == user.userId; });
  if (it != m_users.end()) {
    *it = user;
  } else {
    m_users.push_back(user);
  }
  // Entering as a looker-on takes the local user off any chair.
  if (user.userId == m_server.userId && user.status == kUserStatusLookOn) m_table.SetMyChair(kNoChair);
  Refresh();
}

void GobangWindow::OnConfigFinished() {
  const GameUser* me = nullptr;
  for (const auto& user : m_users) {
    // Finds the local user among the users received so far; the last match wins.
    if (user.userId == m_server.userId) me = &user;
  }
  if (me != nullptr && me->status == kUserStatusLookOn) {
    // A looker-on asks for the game in progress; the server answers with its position.
    m_table.SetMyChair(kNoChair);
    Send(cmd::kMainFrame, cmd::kSubReady);
  } else if (m_options.autoplay) {
    // Autoplay gets ready after its delay; the guards in AutoplayReady drop the request if the
    // state has changed meanwhile.
    QTimer::singleShot(m_options.autoplayDelayMs, this, [this] { AutoplayReady(); });
  }
  Refresh();
}

void GobangWindow::OnActivate() {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void GobangWindow::OnUserScore(const GameUser& user) {
  // A score change carries a whole user record and is handled as a re-entry.
  OnUserEnter(user);
}

void GobangWindow::OnUserStatus(std::uint32_t userId, std::uint16_t tableId, std::uint16_t chairId,
                                std::uint8_t status) {
  // A user counts as at a table only with a real table id and a status other than none or free.
  const bool atTable = status != kUserStatusNone && status != kUserStatusFree && tableId != kInvalidTable;
  if (userId == m_server.userId) {
    if (!atTable) {
      // The hall stood the player up: this game is over for him.
      Finish();
      return;
    }
    // The local user is kept and moved to the new table and chair; as a looker-on he gets no
    // chair.
    m_server.tableId = tableId;
    m_server.chairId = chairId;
    m_table.SetMyChair(status == kUserStatusLookOn ? kNoChair : chairId);
  }
  auto it =
      std::find_if(m_users.begin(), m_users.end(), [&](const GameUser& u) { return u.userId == userId; });
  if (it != m_users.end()) {
    // Other users who leave the table or sit at another one are dropped; users not yet known are
    // not added here.
    if (userId != m_server.userId && (!atTable || tableId != m_server.tableId)) {
      m_users.erase(it);
    } else {
      it->tableId = tableId;
      it->chairId = chairId;
      it->status = status;
    }
  }
  Refresh();
}

bool GobangWindow::OnGamePacket(std::uint16_t mainId, std::uint16_t subId, const void* data,
                                std::uint16_t dataSize) {
  // A null data pointer is read as an empty payload, whatever dataSize says.
  const std::span<const std::uint8_t> payload(static_cast<const std::uint8_t*>(data),
                                              data != nullptr ? dataSize : 0);
  const GobangTable::Event event = m_table.OnServerCommand(mainId, subId, payload);
  switch (event) {
    case GobangTable::Event::kIgnored:
      // False tells the caller that the table did not take the command.
      return false;
    case GobangTable::Event::kStatus:
      if (m_table.Playing()) {
        // A playing status carries the current move's time left, so the local countdown restarts
        // from it; the serial bump cancels any pending autoplay move.
        m_clockSince.restart();
        ++m_moveSerial;
      } else if (m_table.IsPlayer()) {
        // A status that reports this chair unready does not clear m_readySent; only a game start
        // clears it.
        m_readySent = m_readySent || m_table.Ready(m_table.MyChair());
      }
      break;
    case GobangTable::Event::kStart:
      // The ready request is used up by the start.
      m_readySent = false;
      ++m_moveSerial;
      m_clockSince.restart();
      if (m_table.IsPlayer()) {
        m_note = m_table.MyColour() == Stone::kBlack ? QStringLiteral("新的一局开始了，您执黑先行。")
                                                     : QStringLiteral("新的一局开始了，您执白后行。");
      } else {
        m_note = QStringLiteral("新的一局开始了。");
      }
      break;
    case GobangTable::Event::kMove:
      ++m_moveSerial;
      m_clockSince.restart();
      m_note.clear();
      break;
    case GobangTable::Event::kIllegal:
      // The table stores the record before returning kIllegal, so it is present here.
      m_note = IllegalText(m_table.LastIllegal()->cbReason);
      break;
    case GobangTable::Event::kWarning:
      m_clockSince.restart();
      // Only the player to move gets the warning note; for anyone else the clock just restarts
      // from the new value.
      if (m_table.MyTurn()) m_note = QStringLiteral("请尽快落子，还剩 %1 秒。").arg(m_table.TimeLeft());
      break;
    case GobangTable::Event::kEnd:
      // Counts only games played in a chair, which bounds how many games autoplay repeats.
      if (m_table.IsPlayer()) ++m_gamesPlayed;
      m_note.clear();
      break;
  }
  Refresh();
  // Snapshots are taken after Refresh so the picture shows the new position or result.
  if (event == GobangTable::Event::kMove) Snapshot(QStringLiteral("ZenvoGobang-game.png"));
  if (event == GobangTable::Event::kEnd) {
    Snapshot(QStringLiteral("ZenvoGobang-result.png"));
    // Autoplay gets ready again until autoplayGames games have ended; with the default of 1 it
    // stops after the first.
    if (m_options.autoplay && m_table.IsPlayer() && m_gamesPlayed < m_options.autoplayGames)
      QTimer::singleShot(m_options.autoplayDelayMs, this, [this] { AutoplayReady(); });
  }
  if (m_options.autoplay && m_table.MyTurn() &&
      (event == GobangTable::Event::kStart || event == GobangTable::Event::kMove ||
       event == GobangTable::Event::kStatus)) {
    // The serial taken now is compared when the timer fires; any start, move or playing status in
    // between bumps m_moveSerial, and the stale move is skipped.
    const std::uint32_t serial = m_moveSerial;
    QTimer::singleShot(m_options.autoplayDelayMs, this, [this, serial] {
      if (serial == m_moveSerial) AutoplayMove();
    });
  }
  return true;
}

void GobangWindow::OnChannelClosed(ChannelEnd) {
  Finish();
}

void GobangWindow::AutoplayReady() {
  // Timers may fire after the state has moved on, so every condition is checked again.
  if (m_finished || m_readySent || m_table.Playing() || !m_table.IsPlayer()) return;
  SendReady();
}

void GobangWindow::AutoplayMove() {
  if (m_finished || !m_table.MyTurn()) return;
  // ChooseMove gives nothing only on a full board or without a colour; SendMove checks the turn
  // and the point once more.
  if (const auto move = m_ai.ChooseMove(m_table.Board(), m_table.MyColour())) SendMove(*move);
}

void GobangWindow::Finish() {
  // Runs once: later calls from closing, a closed channel or a status change return here.
  if (m_finished) return;
  m_finished = true;
  m_ticker->stop();
  m_channel.Close();
  hide();
  if (m_onFinished) {
    m_onFinished();
  } else {
    platform::PostQuit(0);
  }
}

void GobangWindow::closeEvent(QCloseEvent* event) {
  // Only a seated player of a running game is asked, and not in autoplay; answering No keeps the
  // window open.
  if (!m_finished && m_table.Playing() && m_table.IsPlayer() && !m_options.autoplay) {
    const auto answer =
        QMessageBox::question(this, QStringLiteral("退出游戏"),
                              QStringLiteral("游戏正在进行中，现在退出将结束本局。确定要退出吗？"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
      event->ignore();
      return;
    }
  }
  event->accept();
  // An accepted close still goes through Finish, which closes the channel and reports the end.
  Finish();
}

void GobangWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient back(rect().topLeft(), rect().bottomRight());
  back.setColorAt(0, QColor(74, 44, 30));
  back.setColorAt(1, QColor(38, 22, 16));
  p.fillRect(rect(), back);
}

const GameUser* GobangWindow::UserAtChair(std::uint16_t chair) const {
  for (const auto& user : m_users) {
    // Lookers-on and users who are free or have no status are not shown in a chair.
    if (user.tableId == m_server.tableId && user.chairId == chair && user.status != kUserStatusLookOn &&
        user.status != kUserStatusNone && user.status != kUserStatusFree)
      return &user;
  }
  return nullptr;
}

QString GobangWindow::LevelName(std::int64_t score) const {
  QString name;
  for (const auto& level : m_levels) {
    // Relies on the ascending order from OnLevelList: the last level at or below the score wins,
    // e.g. levels at 0, 100 and 500 give the 100 level's name for 250; below every level the name
    // is empty.
    if (level.score <= score) name = Text(level.name);
  }
  return name;
}

int GobangWindow::SecondsLeft() const {
  if (!m_table.Playing()) return 0;
  const qint64 elapsed = m_clockSince.isValid() ? m_clockSince.elapsed() : 0;
  const qint64 left = static_cast<qint64>(m_table.TimeLeft()) * 1000 - elapsed;
  // Rounds up, so the display reads 30 right after a 30-second update: 250 ms elapsed leaves 29750
  // ms, shown as 30, and 1000 ms elapsed leaves 29000 ms, shown as 29.
  return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
}

void GobangWindow::RefreshPlayers() {
  // The local player sits at the bottom; a looker-on sees chair 0 at the bottom.
  const std::uint16_t bottomChair = m_table.IsPlayer() ? m_table.MyChair() : 0;
  // E.g. a player in chair 1 sees himself at the bottom and chair 0 at the top.
  const std::uint16_t topChair = bottomChair == 0 ? 1 : 0;
  const QString programDirectory = QString::fromStdString(platform::ProgramDirectory());
  auto view = [&](std::uint16_t chair, const QString& role) {
    PlayerView player;
    const GameUser* user = UserAtChair(chair);
    if (user == nullptr) return player;
    player.present = true;
    player.role = role;
    player.nickname = Text(user->nickName);
    player.score = user->score.lScore;
    player.level = LevelName(user->score.lScore);
    player.faceId = user->faceId;
    player.face = LoadFace(programDirectory, user->faceId);
    player.colour = m_table.ColourOf(chair);
    // Ready marks show only between games, from either the game server's flag or the hall's user
    // status.
    player.ready = !m_table.Playing() && (m_table.Ready(chair) || user->status == kUserStatusReady);
    player.toMove = m_table.Playing() && m_table.CurrentChair() == chair;
    return player;
  };
  const bool player = m_table.IsPlayer();
  m_myCard->SetPlayer(view(bottomChair, player ? QStringLiteral("您") : QStringLiteral("玩家")));
  m_opponentCard->SetPlayer(view(topChair, player ? QStringLiteral("对手") : QStringLiteral("玩家")));
}

void GobangWindow::RefreshClock() {
  if (!m_table.Playing()) {
    m_clock->setText(QStringLiteral("--"));
    m_clock->setStyleSheet(QString());
    return;
  }
  const int left = SecondsLeft();
  m_clock->setText(QStringLiteral("%1 秒").arg(left));
  // The clock turns red at kWarningSeconds (10) and below.
  m_clock->setStyleSheet(left <= kWarningSeconds ? QStringLiteral("color: #ff6b5a;") : QString());
}

void GobangWindow::Refresh() {
  const bool player = m_table.IsPlayer();
  const bool playing = m_table.Playing();
  // The last move is made and the end is on its way: nobody is to move any more.
  const bool decided = playing && m_table.CurrentChair() == kNoChair;
  // A looker-on's chair is kNoChair, so this looks at chair 0.
  const bool opponentHere = UserAtChair(m_table.MyChair() == 0 ? 1 : 0) != nullptr;

  m_board->SetPosition(m_table.Board(), m_table.LastMove(), m_table.WinningLine());
  // In autoplay the board never shows a preview or takes clicks; its moves come from AutoplayMove.
  m_board->SetPlayable(m_table.MyTurn() && !m_options.autoplay ? m_table.MyColour() : Stone::kEmpty);
  RefreshPlayers();

  QString turn;
  // Branch order matters: a decided game overrides everything, lookers-on get colour-based text,
  // and a waiting player sees the first state that applies.
  if (decided) {
    turn = QStringLiteral("本局结束");
  } else if (!player) {
    if (playing) {
      turn = m_table.ColourOf(m_table.CurrentChair()) == Stone::kBlack ? QStringLiteral("黑方落子")
                                                                       : QStringLiteral("白方落子");
    } else {
      turn = QStringLiteral("旁观中，等待开局");
    }
  } else if (playing) {
    turn = m_table.MyTurn() ? QStringLiteral("轮到您落子") : QStringLiteral("等待对方落子");
  } else if (!opponentHere) {
    turn = m_readySent ? QStringLiteral("已准备，等待对手入座…") : QStringLiteral("等待对手入座…");
  } else if (m_readySent) {
    turn = QStringLiteral("已准备，等待对方准备…");
  } else if (m_table.LastEnd()) {
    turn = QStringLiteral("本局结束");
  } else {
    turn = QStringLiteral("点击“开始”准备游戏");
  }
  m_turn->setText(turn);
  m_clockCaption->setVisible(playing && !decided);
  m_clock->setVisible(playing && !decided);
  RefreshClock();
  m_noteLabel->setText(m_note);

  // Start is hidden once any game has ended, since the result panel's Play again button takes its
  // place.
  m_start->setVisible(player && !playing && !m_table.LastEnd());
  m_start->setEnabled(!m_readySent && !m_finished);
  m_giveUp->setVisible(player && playing && !decided);
  m_giveUp->setEnabled(!m_finished);
  ShowResult();
}

void GobangWindow::ShowResult() {
  const auto& end = m_table.LastEnd();
  // The panel shows after an end until the player gets ready again or the next game starts.
  const bool show = end.has_value() && !m_table.Playing() && !m_readySent;
  if (!show) {
    m_result->hide();
    return;
  }
  const auto reason = static_cast<EndReason>(end->cbReason);
  const std::uint16_t winner = end->wWinnerChair;
  const bool player = m_table.IsPlayer();
  const std::uint16_t me = m_table.MyChair();
  QString title;
  if (winner == kNoChair) {
    // A player leaving gives no winner, but it is not called a draw.
    title = reason == EndReason::kPlayerLeft ? QStringLiteral("本局结束") : QStringLiteral("和棋");
  } else if (player) {
    title = winner == me ? QStringLiteral("您赢了！") : QStringLiteral("您输了");
  } else {
    title = m_table.ColourOf(winner) == Stone::kBlack ? QStringLiteral("黑方胜") : QStringLiteral("白方胜");
  }

  const bool mine = player && winner == me;
  QString why;
  switch (reason) {
    case EndReason::kFive:
      why = QStringLiteral("五子连珠");
      break;
    case EndReason::kBoardFull:
      why = QStringLiteral("棋盘已满，双方和棋");
      break;
    case EndReason::kGiveUp:
      // The loser gave up or timed out, so for a player who won, the fault was the opponent's.
      why = !player ? QStringLiteral("一方认输")
            : mine  ? QStringLiteral("对方认输")
                    : QStringLiteral("您认输了");
      break;
    case EndReason::kTimeOut:
      why = !player ? QStringLiteral("一方落子超时")
            : mine  ? QStringLiteral("对方落子超时")
                    : QStringLiteral("您落子超时");
      break;
    case EndReason::kPlayerLeft:
      why = player ? QStringLiteral("对方离开了游戏") : QStringLiteral("有玩家离开了游戏");
      break;
  }

  QString score;
  if (player && me < kChairCount) {
    score = QStringLiteral("积分 ") + SignedScore(end->lScoreChange[me]);
  } else {
    // Lookers-on see black's score first; an out-of-range black chair falls back to chair 0.
    const std::uint16_t black = m_table.BlackChair() < kChairCount ? m_table.BlackChair() : 0;
    score =
        QStringLiteral("黑方 %1　白方 %2")
            .arg(SignedScore(end->lScoreChange[black]), SignedScore(end->lScoreChange[black == 0 ? 1 : 0]));
  }
  m_resultTitle->setText(title);
  m_resultReason->setText(why);
  m_resultScore->setText(score);
  m_again->setVisible(player);
  m_again->setEnabled(!m_finished);
  // Centred here as well, because the panel may be shown before any resize.
  m_result->move((m_board->width() - m_result->width()) / 2, (m_board->height() - m_result->height()) / 2);
  m_result->show();
  m_result->raise();
}

void GobangWindow::Snapshot(const QString& name) {
  if (m_options.snapshotDirectory.isEmpty()) return;
  // Creates the folder on demand; a failed save leaves any earlier picture in place.
  QDir().mkpath(m_options.snapshotDirectory);
  const QString path = QDir(m_options.snapshotDirectory).filePath(name);
  const QString partial = path + QStringLiteral(".part");
  // Written beside and renamed, so a reader never sees half a picture.
  if (grab().save(partial, "PNG")) {
    // The old picture is removed first, since QFile::rename does not overwrite an existing file.
    QFile::remove(path);
    QFile::rename(partial, path);
  }
}

}  // namespace zenvo::games::gobang
