// The 五子棋 game client's window: the board, both players, whose move it is with the move
// clock, the result of a game and the 开始 / 认输 / 再来一局 buttons. It is the game's end of the
// hall's channel: it hears the table's users and the game server's commands and sends the
// player's moves back.
//
// Named child widgets (for tests and tools):
//   BTN_START   QPushButton  ready before the first game
//   BTN_GIVEUP  QPushButton  give the running game up (asks first)
//   BTN_AGAIN   QPushButton  on the result panel: ready for the next game
//   CARD_ME, CARD_OPPONENT  PlayerCard  the local player (a looker-on: chair 0) and the other
//   LBL_TURN    QLabel       "轮到您落子" / "等待对方落子" / waiting texts
//   LBL_CLOCK   QLabel       the move clock, seconds
//   LBL_NOTE    QLabel       the last refusal or event
//   PNL_RESULT  QWidget      the result panel over the board
//   LBL_RESULT_TITLE, LBL_RESULT_REASON, LBL_RESULT_SCORE  QLabel  its texts
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "games/gobang/GobangAi.h"
#include "games/gobang/GobangTable.h"
#include "games/kit/GameChannel.h"

class QLabel;
class QPushButton;
class QTimer;

namespace zenvo::games::gobang {

class BoardWidget;
class PlayerCard;

// How the client runs, from its environment.
struct ClientOptions {
  bool autoplay = false;      // ZENVO_GAME_AUTOPLAY=1: ready and move on its own
  int autoplayDelayMs = 300;  // ZENVO_GAME_AUTOPLAY_DELAY_MS
  int autoplayGames = 1;      // ZENVO_GAME_AUTOPLAY_GAMES: games to play before it stops readying
  QString snapshotDirectory;  // ZENVO_SNAPSHOT_DIR: PNGs of the window after moves and results

  static ClientOptions FromEnvironment();
};

class GobangWindow : public QWidget, public IGameChannelSink {
 public:
  explicit GobangWindow(ClientOptions options, QWidget* parent = nullptr);
  ~GobangWindow() override;

  CGameChannel& Channel() { return m_channel; }
  const GobangTable& Table() const { return m_table; }
  BoardWidget& Board() { return *m_board; }
  int GamesPlayed() const { return m_gamesPlayed; }

  // Replaces the channel as the way game commands go out (tests).
  using Sender =
      std::function<bool(std::uint16_t mainId, std::uint16_t subId, std::span<const std::uint8_t>)>;
  void SetSender(Sender sender) { m_sender = std::move(sender); }
  // Called when the window wants the program to end (closed by the hall or the player).
  void SetOnFinished(std::function<void()> finished) { m_onFinished = std::move(finished); }

  // The player's actions, as the buttons and the board do them.
  void SendReady();
  void SendMove(Point p);
  void SendGiveUp();

  // IGameChannelSink.
  void OnLevelList(const std::vector<GameLevel>& levels) override;
  void OnServerInfo(const GameServerInfo& info) override;
  void OnUserEnter(const GameUser& user) override;
  void OnConfigFinished() override;
  void OnActivate() override;
  void OnUserScore(const GameUser& user) override;
  void OnUserStatus(std::uint32_t userId, std::uint16_t tableId, std::uint16_t chairId,
                    std::uint8_t status) override;
  bool OnGamePacket(std::uint16_t mainId, std::uint16_t subId, const void* data,
                    std::uint16_t dataSize) override;
  void OnChannelClosed(ChannelEnd why) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool Send(std::uint16_t mainId, std::uint16_t subId, std::span<const std::uint8_t> payload = {});
  void Refresh();
  void RefreshPlayers();
  void RefreshClock();
  void ShowResult();
  void Snapshot(const QString& name);
  void Finish();
  void AskGiveUp();
  void AutoplayReady();
  void AutoplayMove();
  const GameUser* UserAtChair(std::uint16_t chair) const;
  QString LevelName(std::int64_t score) const;
  int SecondsLeft() const;

  ClientOptions m_options;
  CGameChannel m_channel{*this};
  GobangTable m_table;
  GobangAi m_ai{1};
  Sender m_sender;
  std::function<void()> m_onFinished;

  GameServerInfo m_server;
  std::vector<GameLevel> m_levels;
  std::vector<GameUser> m_users;
  bool m_readySent = false;
  bool m_finished = false;
  int m_gamesPlayed = 0;
  std::uint32_t m_moveSerial = 0;  // moves and starts seen; a stale autoplay move is dropped
  QElapsedTimer m_clockSince;      // since the table's time left was last announced
  QString m_note;

  BoardWidget* m_board = nullptr;
  PlayerCard* m_opponentCard = nullptr;
  PlayerCard* m_myCard = nullptr;
  QLabel* m_turn = nullptr;
  QLabel* m_clock = nullptr;
  QLabel* m_clockCaption = nullptr;
  QLabel* m_noteLabel = nullptr;
  QPushButton* m_start = nullptr;
  QPushButton* m_giveUp = nullptr;
  QWidget* m_result = nullptr;
  QLabel* m_resultTitle = nullptr;
  QLabel* m_resultReason = nullptr;
  QLabel* m_resultScore = nullptr;
  QPushButton* m_again = nullptr;
  QTimer* m_ticker = nullptr;
};

}  // namespace zenvo::games::gobang
