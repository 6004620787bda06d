/*
 * PlayerCard paints one player's card: a round face, the stone they play, their nickname, role and
 * level, score, colour badge and a ready tag. LoadFace finds the face picture in the skin folder
 * under the program directory. SetPlayer stores a PlayerView and asks for a repaint, and
 * paintEvent draws everything from that stored view. An empty seat gets a dashed circle and a
 * waiting text instead.
 */
#include "games/gobang/PlayerCard.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace zenvo::games::gobang {
namespace {

// The hall's skin has this many face pictures; ids wrap around them.
constexpr std::uint16_t kFaceCount = 13;

// Colours of drawn faces, by face id.
const QColor kFaceColours[] = {{94, 129, 172},  {191, 97, 106},  {163, 190, 140}, {208, 135, 112},
                               {180, 142, 173}, {136, 192, 208}, {235, 203, 139}};

void DrawStoneIcon(QPainter& p, QPointF centre, double r, Stone stone) {
  // The gradient's focal point sits 0.4 r up and left of the centre, so each stone looks lit from
  // the upper left.
  QRadialGradient body(centre, r, centre - QPointF(r * 0.4, r * 0.4));
  if (stone == Stone::kBlack) {
    body.setColorAt(0, QColor(110, 110, 114));
    body.setColorAt(1, QColor(10, 10, 12));
  } else {
    body.setColorAt(0, QColor(255, 255, 255));
    body.setColorAt(1, QColor(190, 186, 178));
  }
  p.setPen(QPen(QColor(0, 0, 0, 60), 1));
  p.setBrush(body);
  p.drawEllipse(centre, r, r);
}

}  // namespace

QPixmap LoadFace(const QString& programDirectory, std::uint16_t faceId) {
  // Ids wrap over the 13 pictures: faceId 15 gives face 2 and loads "2.png", and faceId 13 gives
  // face 0 and loads "default.png".
  const std::uint16_t face = faceId % kFaceCount;
  const QString name = face == 0 ? QStringLiteral("default") : QString::number(face);
  const QString path = programDirectory + QStringLiteral("/skin/face/") + name + QStringLiteral(".png");
  // A missing file gives a null pixmap, and paintEvent then draws a head in one of kFaceColours.
  if (!QFileInfo(path).isFile()) return {};
  QPixmap picture(path);
  return picture;
}

PlayerCard::PlayerCard(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(104);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PlayerCard::SetPlayer(const PlayerView& player) {
  m_player = player;
  update();
}

void PlayerCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The 1.5 inset is more than half of the 2.5-wide to-move border, so the border is not cut off
  // at the widget's edge.
  const QRectF card = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);

  // The card, its border golden while the player is to move.
  QLinearGradient back(card.topLeft(), card.bottomLeft());
  back.setColorAt(0, QColor(255, 250, 240, 34));
  back.setColorAt(1, QColor(255, 250, 240, 14));
  p.setBrush(back);
  p.setPen(m_player.toMove ? QPen(QColor(255, 196, 64), 2.5) : QPen(QColor(255, 240, 220, 60), 1));
  p.drawRoundedRect(card, 10, 10);

  QFont font = this->font();
  const QRectF faceRect(card.left() + 12, card.top() + 14, 60, 60);
  if (!m_player.present) {
    p.setPen(QPen(QColor(255, 240, 220, 90), 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(faceRect);
    font.setPixelSize(15);
    p.setFont(font);
    p.setPen(QColor(236, 220, 196, 170));
    p.drawText(QRectF(faceRect.right() + 14, card.top(), card.right() - faceRect.right() - 20, card.height()),
               Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("等待对手入座…"));
    // Returning here means an empty seat shows no name, score, stone or ready tag.
    return;
  }

  // The face: the picture clipped to a circle, or a drawn head.
  QPainterPath circle;
  circle.addEllipse(faceRect);
  // Saving and restoring confines the circular clip to the face, so the outline ring drawn after
  // restore is not clipped.
  p.save();
  p.setClipPath(circle);
  if (!m_player.face.isNull()) {
    p.drawPixmap(faceRect.toRect(), m_player.face);
  } else {
    // The colour is picked by the raw faceId modulo 7, not by the wrapped picture number: faceId 9
    // gives colour index 2.
    const QColor colour = kFaceColours[m_player.faceId % std::size(kFaceColours)];
    p.fillRect(faceRect, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(colour.lighter(150));
    p.drawEllipse(QPointF(faceRect.center().x(), faceRect.top() + 24), 12, 12);
    // The shoulders' ellipse reaches below the face and is cut by the circular clip.
    p.drawEllipse(QPointF(faceRect.center().x(), faceRect.bottom() + 8), 24, 22);
  }
  p.restore();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 240, 220, 140), 2));
  p.drawEllipse(faceRect);

  // The stone he plays, at the face's lower right.
  if (m_player.colour != Stone::kEmpty) {
    // The icon's centre is 6 px inside the face's lower-right corner, with radius 10, so it
    // overlaps the ring.
    DrawStoneIcon(p, faceRect.bottomRight() - QPointF(6, 6), 10, m_player.colour);
  }

  const double textLeft = faceRect.right() + 14;
  const double textWidth = card.right() - textLeft - 10;
  font.setPixelSize(16);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(255, 246, 232));
  const QString name =
      QFontMetrics(font).elidedText(m_player.nickname, Qt::ElideRight, static_cast<int>(textWidth));
  p.drawText(QRectF(textLeft, card.top() + 12, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter, name);

  font.setBold(false);
  font.setPixelSize(13);
  p.setFont(font);
  p.setPen(QColor(240, 214, 170));
  p.drawText(
      QRectF(textLeft, card.top() + 36, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
      m_player.level.isEmpty() ? m_player.role : m_player.role + QStringLiteral(" · ") + m_player.level);
  p.setPen(QColor(236, 226, 210));
  p.drawText(QRectF(textLeft, card.top() + 56, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("积分 %1").arg(m_player.score));

  // The colour, and a ready badge between games.
  QString badge;
  // With no colour the badge stays empty and the line draws nothing.
  if (m_player.colour != Stone::kEmpty)
    badge = m_player.colour == Stone::kBlack ? QStringLiteral("执黑") : QStringLiteral("执白");
  p.setPen(QColor(220, 200, 170));
  p.drawText(QRectF(textLeft, card.top() + 76, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, badge);
  if (m_player.ready) {
    // The ready tag sits 10 px in from the card's right edge, on the badge's row.
    const QRectF tag(card.right() - 62, card.top() + 76, 52, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(76, 175, 80));
    p.drawRoundedRect(tag, 10, 10);
    p.setPen(Qt::white);
    p.drawText(tag, Qt::AlignCenter, QStringLiteral("已准备"));
  }
}

}  // namespace zenvo::games::gobang
