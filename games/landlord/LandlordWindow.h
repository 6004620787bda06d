// The window of the 视频斗地主 game client: the card table and, beside it, the game's name,
// whose turn it is with the countdown, what the service refused, and the buttons of the
// moment (不叫 / 1分 / 2分 / 3分 while bidding; 提示 / 不出 / 出牌 while playing; 再来一局 after a
// hand). It reads the service's table and refusal records and sends the player's ready, bids
// and plays through a sender (the hall's channel in the program, a recorder in tests). With
// autoplay it bids and plays on its own with the computer player.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "games/landlord/CardTableView.h"

namespace zenvo::games::landlord {

struct ClientOptions {
  bool autoplay = false;
  int autoplayDelayMs = 300;
  int autoplayHands = 1;    // hands to play before it stops getting ready
  std::string snapshotDir;  // pictures of the window go here when set

  // ZENVO_GAME_AUTOPLAY, ZENVO_GAME_AUTOPLAY_DELAY_MS, ZENVO_GAME_AUTOPLAY_GAMES, ZENVO_SNAPSHOT_DIR.
  static ClientOptions FromEnvironment();
};

class LandlordWindow final : public QWidget {
  Q_OBJECT

 public:
  using Sender = std::function<bool(std::int32_t type, std::span<const std::uint8_t> payload)>;

  LandlordWindow(ClientOptions options, Sender sender, QWidget* parent = nullptr);

  // A record from the hall (the service's messages come through unchanged).
  void OnRecord(std::int32_t type, std::span<const std::uint8_t> payload);
  // Tells the service the client is ready for a hand (and wants the table).
  void SendReady();

  CardTableView& TableView() { return *m_table; }
  QString TurnText() const { return m_turn->text(); }
  QString NoteText() const { return m_note->text(); }
  int HandsFinished() const { return m_handsFinished; }
  // The buttons by their names: BTN_BID0…BTN_BID3, BTN_HINT, BTN_PASS, BTN_PLAY, BTN_AGAIN.
  QPushButton* Button(const QString& name) const;

 private:
  void ShowTable(const TableRecord& table);
  void UpdateControls();
  void Bid(int points);
  void Play(const Cards& cards);
  void Hint();
  bool MyTurn() const;
  // The computer player's choice for the table on show.
  void AutoAct();
  Cards Suggestion() const;
  void Snapshot(const char* name);

  ClientOptions m_options;
  Sender m_sender;
  CardTableView* m_table = nullptr;
  QLabel* m_turn = nullptr;
  QLabel* m_clock = nullptr;
  QLabel* m_note = nullptr;
  QLabel* m_score = nullptr;
  QWidget* m_bidButtons = nullptr;
  QWidget* m_playButtons = nullptr;
  QPushButton* m_again = nullptr;
  QTimer m_tick;
  QTimer m_autoTimer;
  int m_handsFinished = 0;
  bool m_resultSeen = false;
};

}  // namespace zenvo::games::landlord
