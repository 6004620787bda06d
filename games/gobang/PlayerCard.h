// One player's card beside the board: his face, nickname, level and score, the colour he plays
// and whether he is ready or to move.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "games/gobang/GobangRules.h"

namespace zenvo::games::gobang {

struct PlayerView {
  bool present = false;
  QString role;  // "您" or "对手"
  QString nickname;
  QString level;
  std::int64_t score = 0;
  QPixmap face;  // null: a drawn face
  std::uint16_t faceId = 0;
  Stone colour = Stone::kEmpty;
  bool ready = false;
  bool toMove = false;
};

class PlayerCard : public QWidget {
 public:
  explicit PlayerCard(QWidget* parent = nullptr);

  void SetPlayer(const PlayerView& player);
  const PlayerView& Player() const { return m_player; }

  QSize sizeHint() const override { return {236, 112}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PlayerView m_player;
};

// The face picture of a face id in the program's skin folder ("skin/face/<n>.png", face 0 the
// default picture), as the hall shows it; a null pixmap when there is none.
QPixmap LoadFace(const QString& programDirectory, std::uint16_t faceId);

}  // namespace zenvo::games::gobang
