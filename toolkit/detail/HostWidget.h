// The top-level widget of a skin window: frameless, drags by its caption area (a double click
// there maximises or restores a window that may maximise), lays the controls out when resized
// and tells the window (kWmSize), and hands close requests, Enter, Escape and Tab to it. Once its
// first frame is on the screen it says so with a property (what waits for that, such as web
// pages, starts then).
#pragma once

#include <QPoint>
#include <QWidget>

namespace zenvo::toolkit {
class CWindowBase;
struct Rect;
}  // namespace zenvo::toolkit

namespace zenvo::toolkit::detail {

// The borders of the window that a press at `at` grabs, given the skin's size box (l,t,r,b
// widths; 0 for a border that does not resize).
Qt::Edges SizeBoxEdges(const Rect& sizeBox, const QPoint& at, const QSize& size);

// Tab and Shift+Tab in every skin window walk its tab stops (installed with the first window).
void InstallKeyboardNavigation();

// The property a window's widget gets (true) when its first frame is on the screen, soon after
// its first paint; setting it sends the widget a QEvent::DynamicPropertyChange.
inline constexpr char kFrameShownProperty[] = "zenvoFrameShown";
bool IsFrameShown(const QWidget* host);

class HostWidget : public QWidget {
 public:
  explicit HostWidget(CWindowBase* window);
  void Orphan() { m_window = nullptr; }
  CWindowBase* Window() const { return m_window; }
  // The window was closed by its own code: let the close event through.
  void CloseNow();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Qt moves the focus on when the focused widget is hidden or disabled: it stays in the
  // window, on no control, so typed keys reach nothing they were not meant for.
  bool focusNextPrevChild(bool next) override;

 private:
  void UpdateMask();
  void TellSize();
  CWindowBase* m_window;
  // A press in the caption: the window moves once the mouse has gone far enough, so that a
  // double click stays a double click.
  bool m_captionPressed = false;
  bool m_dragging = false;
  bool m_closingNow = false;
  bool m_framePainted = false;
  QPoint m_pressAt;
  QPoint m_dragOffset;
};

}  // namespace zenvo::toolkit::detail
