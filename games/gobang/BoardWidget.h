// The 五子棋 board as the player sees it: a wooden board with its grid and star points, the
// stones with light and shadow, a red mark on the last move, the winning five outlined and,
// while the player may move, a faint stone under the mouse where his would go.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "games/gobang/GobangRules.h"

namespace zenvo::games::gobang {

class BoardWidget : public QWidget {
 public:
  explicit BoardWidget(QWidget* parent = nullptr);

  void SetPosition(const GobangBoard& board, std::optional<Point> last, std::vector<Point> winningLine = {});
  // The colour whose move a click makes; kEmpty: clicks do nothing and no preview shows.
  void SetPlayable(Stone colour);
  Stone Playable() const { return m_playable; }
  // Called with the empty point the player clicked while playable.
  void SetOnPointClicked(std::function<void(Point)> handler) { m_onClick = std::move(handler); }
  // Called after the widget got a new size (to place what floats over it).
  void SetOnResized(std::function<void()> handler) { m_onResized = std::move(handler); }

  // Widget coordinates of a point's centre, and the point nearest a position (none when the
  // position is not close to an intersection).
  QPointF Centre(Point p) const;
  std::optional<Point> PointAt(QPointF position) const;
  double CellSize() const { return m_cell; }

  QSize sizeHint() const override { return {640, 640}; }
  QSize minimumSizeHint() const override { return {360, 360}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Layout();
  void PaintWood();
  void DrawStone(QPainter& painter, QPointF centre, Stone stone, double opacity) const;

  GobangBoard m_board;
  std::optional<Point> m_last;
  std::vector<Point> m_winning;
  Stone m_playable = Stone::kEmpty;
  std::optional<Point> m_hover;
  std::function<void(Point)> m_onClick;
  std::function<void()> m_onResized;

  QRectF m_boardRect;  // the wooden board
  QPointF m_origin;    // the centre of point (0, 0)
  double m_cell = 0;
  QPixmap m_wood;  // the board and its grid, redrawn on resize
};

}  // namespace zenvo::games::gobang
