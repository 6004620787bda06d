// The top-level widget of a skin window: frameless, drags by its caption area, lays the
// controls out when resized and hands close requests and Enter to the window.
#pragma once

#include <QPoint>
#include <QWidget>

namespace zenvo::toolkit {
class CWindowBase;
struct Rect;
}

namespace zenvo::toolkit::detail {

// The borders of the window that a press at `at` grabs, given the skin's size box (l,t,r,b
// widths; 0 for a border that does not resize).
Qt::Edges SizeBoxEdges(const Rect& sizeBox, const QPoint& at, const QSize& size);

class HostWidget : public QWidget {
 public:
  explicit HostWidget(CWindowBase* window);
  void Orphan() { m_window = nullptr; }
  // The window was closed by its own code: let the close event through.
  void CloseNow();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void UpdateMask();
  CWindowBase* m_window;
  bool m_dragging = false;
  bool m_closingNow = false;
  QPoint m_dragOffset;
};

}  // namespace zenvo::toolkit::detail
