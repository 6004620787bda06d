// The widget each control draws into; it hands paint, mouse, key and focus events to its control.
#pragma once

#include <QWidget>

namespace zenvo::toolkit {
class CControlUI;
}

namespace zenvo::toolkit::detail {

class ControlWidget : public QWidget {
 public:
  explicit ControlWidget(CControlUI* owner);
  // The control went away; the widget only waits to be deleted.
  void Orphan() { m_owner = nullptr; }
  CControlUI* Owner() const { return m_owner; }

  // True while any control widget handles an event: controls destroyed then delete their
  // widget later, so the event handler on the stack never touches a deleted widget.
  static bool InEvent();
  // Deletes the widget now, or later when an event is being handled.
  static void Dispose(QWidget* widget);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CControlUI* m_owner;
};

// Counts nested event handling of toolkit widgets (see ControlWidget::InEvent).
class EventScope {
 public:
  EventScope();
  ~EventScope();
  EventScope(const EventScope&) = delete;
  EventScope& operator=(const EventScope&) = delete;
};

}  // namespace zenvo::toolkit::detail
