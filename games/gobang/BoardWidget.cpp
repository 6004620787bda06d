/*
 * Draws a gobang board as a Qt widget and turns mouse input into grid points. Layout fits a square
 * board with a margin into the widget and sets the cell size and grid origin that Centre and
 * PointAt convert with. PaintWood renders the unchanging table, wood, grid, star points and
 * coordinates into a cached pixmap. paintEvent copies that pixmap, then draws the stones, the
 * winning ring, the last-move dot and a translucent preview at the hovered point. SetPosition and
 * SetPlayable change what is shown; a left click on an empty point reaches m_onClick only while a
 * colour is playable.
 */
#include "games/gobang/BoardWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <random>

namespace zenvo::games::gobang {
namespace {

// The margin around the grid, in cells: room for the coordinates and the board's edge.
constexpr double kMarginCells = 1.05;
// A stone is 0.92 of a cell across, leaving a thin gap between neighbours.
constexpr double kStoneRadius = 0.46;  // of a cell
// Grid coordinates of the marked points, drawn as small dots on the grid.
constexpr std::array<Point, 5> kStarPoints{{{3, 3}, {11, 3}, {7, 7}, {3, 11}, {11, 11}}};

const QColor kGridColour(52, 34, 16);
const QColor kLastMoveColour(224, 38, 38);

}  // namespace

BoardWidget::BoardWidget(QWidget* parent) : QWidget(parent) {
  // Mouse moves must arrive without a button held, for the hover preview.
  setMouseTracking(true);
  // paintEvent covers the whole widget with the wood pixmap, so Qt need not clear the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void BoardWidget::SetPosition(const GobangBoard& board, std::optional<Point> last,
                              std::vector<Point> winningLine) {
  m_board = board;
  m_last = last;
  m_winning = std::move(winningLine);
  // A hovered point that the new position fills is dropped, so no preview is drawn over a stone.
  if (m_hover && !m_board.IsEmpty(m_hover->x, m_hover->y)) m_hover.reset();
  update();
}

void BoardWidget::SetPlayable(Stone colour) {
  // An unchanged colour leaves the cursor and the hover as they are and causes no repaint.
  if (m_playable == colour) return;
  m_playable = colour;
  // kEmpty means the user may not place a stone: the preview goes and the cursor turns back to an
  // arrow.
  if (colour == Stone::kEmpty) m_hover.reset();
  setCursor(colour == Stone::kEmpty ? Qt::ArrowCursor : Qt::PointingHandCursor);
  update();
}

QPointF BoardWidget::Centre(Point p) const {
  return m_origin + QPointF(p.x * m_cell, p.y * m_cell);
}

std::optional<Point> BoardWidget::PointAt(QPointF position) const {
  // Before the first Layout the cell size is zero, and dividing by it would give nonsense.
  if (m_cell <= 0) return std::nullopt;
  const QPointF grid = (position - m_origin) / m_cell;
  // Rounds to the nearest intersection: with a 30 px cell, a point 44 px right of the origin gives
  // 1.47, so column 1.
  const Point p{static_cast<int>(std::lround(grid.x())), static_cast<int>(std::lround(grid.y()))};
  if (!GobangBoard::Inside(p.x, p.y)) return std::nullopt;
  const QPointF offset = position - Centre(p);
  // Within 0.48 of a cell of the intersection only: in the example the offset is 14 px against a
  // limit of 14.4, so it is taken; points near a cell's corners are not.
  if (std::hypot(offset.x(), offset.y()) > m_cell * 0.48) return std::nullopt;
  return p;
}

void BoardWidget::Layout() {
  const double side = std::min(width(), height());
  // The board spans kSize - 1 gaps between lines plus 1.05 cells of margin on each side, fitted to
  // the widget's shorter side.
  m_cell = side / (kSize - 1 + 2 * kMarginCells);
  const double boardSide = m_cell * (kSize - 1 + 2 * kMarginCells);
  // Centres the square, so the longer axis gets equal empty strips on both sides.
  m_boardRect = QRectF((width() - boardSide) / 2, (height() - boardSide) / 2, boardSide, boardSide);
  // The origin is the top-left intersection, one margin in from the board's corner.
  m_origin = m_boardRect.topLeft() + QPointF(kMarginCells * m_cell, kMarginCells * m_cell);
}

void BoardWidget::resizeEvent(QResizeEvent*) {
  Layout();
  // The pixmap is widget-sized, so it is redrawn on every resize; m_onResized is called after,
  // when the new layout is in place.
  PaintWood();
  if (m_onResized) m_onResized();
}

void BoardWidget::PaintWood() {
  const qreal ratio = devicePixelRatioF();
  // Sized in device pixels, with the ratio set so drawing in logical coordinates stays sharp on
  // dense screens.
  m_wood = QPixmap(size() * ratio);
  m_wood.setDevicePixelRatio(ratio);
  m_wood.fill(QColor(58, 40, 26));
  QPainter p(&m_wood);
  p.setRenderHint(QPainter::Antialiasing);

  // The table under the board, darker towards the corners.
  QRadialGradient table(rect().center(), std::max(width(), height()) * 0.75);
  table.setColorAt(0, QColor(92, 62, 38));
  table.setColorAt(1, QColor(46, 30, 19));
  p.fillRect(rect(), table);

  // The board's shadow, then the board in warm maple with a soft light from the upper left.
  const double radius = m_cell * 0.22;
  // Six translucent rectangles, widest and farthest first, overlap into a shadow that darkens
  // towards the board.
  for (int i = 6; i >= 1; --i) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 14));
    p.drawRoundedRect(m_boardRect.translated(i * 0.6, i * 0.9).adjusted(-i * 0.4, -i * 0.4, i * 0.4, i * 0.4),
                      radius, radius);
  }
  QLinearGradient wood(m_boardRect.topLeft(), m_boardRect.bottomRight());
  wood.setColorAt(0.0, QColor(236, 196, 128));
  wood.setColorAt(0.45, QColor(223, 174, 102));
  wood.setColorAt(1.0, QColor(200, 144, 76));
  QPainterPath boardPath;
  boardPath.addRoundedRect(m_boardRect, radius, radius);
  p.fillPath(boardPath, wood);

  // Grain: long, gently waving strokes, lighter and darker, always the same.
  p.save();
  p.setClipPath(boardPath);
  // A fixed seed makes the grain come out the same on every repaint.
  std::mt19937 random(20240615);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // One stroke for each 3.2 pixels of board height.
  const int strokes = static_cast<int>(m_boardRect.height() / 3.2);
  for (int i = 0; i < strokes; ++i) {
    const double y0 = m_boardRect.top() + unit(random) * m_boardRect.height();
    const double amplitude = 1.5 + unit(random) * 5.0;
    const double wave = 0.004 + unit(random) * 0.01;
    const double phase = unit(random) * 6.28;
    QPainterPath grain;
    // Steps of 8 px run just past the right edge; the 0.04 term tilts each stroke slightly
    // downwards, and the clip path cuts off whatever leaves the board.
    for (double x = m_boardRect.left(); x <= m_boardRect.right() + 8; x += 8) {
      const double y = y0 + amplitude * std::sin(x * wave + phase) + 0.04 * (x - m_boardRect.left());
      if (x == m_boardRect.left()) {
        grain.moveTo(x, y);
      } else {
        grain.lineTo(x, y);
      }
    }
    // About seven strokes in ten are dark.
    const bool dark = unit(random) < 0.7;
    const int alpha = 10 + static_cast<int>(unit(random) * 22);
    p.setPen(
        QPen(dark ? QColor(120, 72, 28, alpha) : QColor(255, 236, 200, alpha), 0.6 + unit(random) * 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(grain);
  }
  QRadialGradient sheen(
      m_boardRect.topLeft() + QPointF(m_boardRect.width() * 0.3, m_boardRect.height() * 0.25),
      m_boardRect.width() * 0.8);
  sheen.setColorAt(0, QColor(255, 248, 225, 46));
  sheen.setColorAt(1, QColor(255, 248, 225, 0));
  p.fillRect(m_boardRect, sheen);
  // Lifting the clip lets the edge stroke that follows reach outside the board's outline.
  p.restore();

  // The board's edge.
  p.setPen(QPen(QColor(120, 78, 36), std::max(1.0, m_cell * 0.05)));
  p.setBrush(Qt::NoBrush);
  p.drawPath(boardPath);

  // The grid: thin inner lines, a firmer outer square.
  const double last = (kSize - 1) * m_cell;
  p.setPen(QPen(kGridColour, std::max(1.0, m_cell * 0.03), Qt::SolidLine, Qt::FlatCap));
  // Inner lines only; the outer square is drawn thicker just after.
  for (int i = 1; i < kSize - 1; ++i) {
    p.drawLine(m_origin + QPointF(0, i * m_cell), m_origin + QPointF(last, i * m_cell));
    p.drawLine(m_origin + QPointF(i * m_cell, 0), m_origin + QPointF(i * m_cell, last));
  }
  p.setPen(QPen(kGridColour, std::max(2.0, m_cell * 0.06), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawRect(QRectF(m_origin, QSizeF(last, last)));

  p.setPen(Qt::NoPen);
  p.setBrush(kGridColour);
  for (const Point& star : kStarPoints) p.drawEllipse(Centre(star), m_cell * 0.11, m_cell * 0.11);

  // Coordinates: letters across the top, numbers down the left, as players write moves.
  QFont font = this->font();
  font.setPixelSize(std::max(9, static_cast<int>(m_cell * 0.32)));
  p.setFont(font);
  p.setPen(QColor(92, 58, 24));
  for (int i = 0; i < kSize; ++i) {
    // Letters from 'A' sit above the columns; rows are numbered from the bottom, so row 0 shows
    // kSize and the last row shows 1.
    const QPointF top = Centre({i, 0}) - QPointF(m_cell / 2, m_cell * 0.98);
    p.drawText(QRectF(top, QSizeF(m_cell, m_cell * 0.5)), Qt::AlignCenter, QString(QChar('A' + i)));
    const QPointF left = Centre({0, i}) - QPointF(m_cell * 1.02, m_cell / 2);
    p.drawText(QRectF(left, QSizeF(m_cell * 0.55, m_cell)), Qt::AlignCenter, QString::number(kSize - i));
  }
}

void BoardWidget::DrawStone(QPainter& painter, QPointF centre, Stone stone, double opacity) const {
  const double r = m_cell * kStoneRadius;
  painter.save();
  painter.setOpacity(opacity);
  painter.setPen(Qt::NoPen);

  // A soft shadow falling to the lower right; a stone only shown (the preview) casts none.
  if (opacity >= 1.0) {
    const QPointF shadowCentre = centre + QPointF(r * 0.14, r * 0.2);
    QRadialGradient shadow(shadowCentre, r * 1.12);
    shadow.setColorAt(0.72, QColor(0, 0, 0, 110));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    painter.setBrush(shadow);
    painter.drawEllipse(shadowCentre, r * 1.12, r * 1.12);
  }

  // The stone, lit from the upper left.
  QRadialGradient body(centre, r, centre - QPointF(r * 0.38, r * 0.42));
  if (stone == Stone::kBlack) {
    body.setColorAt(0.0, QColor(112, 112, 116));
    body.setColorAt(0.35, QColor(40, 40, 44));
    body.setColorAt(1.0, QColor(8, 8, 10));
  } else {
    body.setColorAt(0.0, QColor(255, 255, 255));
    body.setColorAt(0.55, QColor(240, 238, 232));
    body.setColorAt(1.0, QColor(188, 184, 176));
  }
  painter.setBrush(body);
  painter.drawEllipse(centre, r, r);
  painter.restore();
}

void BoardWidget::paintEvent(QPaintEvent*) {
  // Also catches the first paint before any resize, and a change of device pixel ratio that leaves
  // the widget size as it was.
  if (m_wood.isNull() || m_wood.size() != size() * devicePixelRatioF()) {
    Layout();
    PaintWood();
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.drawPixmap(0, 0, m_wood);

  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const Stone stone = m_board.At(x, y);
      if (stone != Stone::kEmpty) DrawStone(p, Centre({x, y}), stone, 1.0);
    }
  }

  // The winning five, ringed in gold.
  if (!m_winning.empty()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 196, 40), std::max(2.0, m_cell * 0.08)));
    for (const Point& point : m_winning) {
      p.drawEllipse(Centre(point), m_cell * (kStoneRadius + 0.02), m_cell * (kStoneRadius + 0.02));
    }
  }

  // The dot is drawn only while the point still holds a stone, outlined light on black and dark on
  // white.
  if (m_last && m_board.At(*m_last) != Stone::kEmpty) {
    const QPointF c = Centre(*m_last);
    p.setPen(
        QPen(m_board.At(*m_last) == Stone::kBlack ? QColor(255, 255, 255, 90) : QColor(0, 0, 0, 50), 1.0));
    p.setBrush(kLastMoveColour);
    p.drawEllipse(c, m_cell * 0.13, m_cell * 0.13);
  }

  // The preview needs a playable colour and a hovered point that is still empty.
  if (m_playable != Stone::kEmpty && m_hover && m_board.IsEmpty(m_hover->x, m_hover->y)) {
    DrawStone(p, Centre(*m_hover), m_playable, 0.45);
  }
}

void BoardWidget::mouseMoveEvent(QMouseEvent* event) {
  std::optional<Point> hover;
  // While no colour is playable the hover stays empty.
  if (m_playable != Stone::kEmpty) hover = PointAt(event->position());
  if (hover && !m_board.IsEmpty(hover->x, hover->y)) hover.reset();
  // Repaints only when the hovered point actually changes.
  if (hover != m_hover) {
    m_hover = hover;
    update();
  }
}

void BoardWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || m_playable == Stone::kEmpty) return;
  const std::optional<Point> p = PointAt(event->position());
  // Only reports the point; the board changes through a later SetPosition call.
  if (p && m_board.IsEmpty(p->x, p->y) && m_onClick) m_onClick(*p);
}

// Leaving the widget removes the preview.
void BoardWidget::leaveEvent(QEvent*) {
  if (m_hover) {
    m_hover.reset();
    update();
  }
}

}  // namespace zenvo::games::gobang
