/*
 * Connects each control to the Qt widget it draws into: the widget's event overrides pass paint,
 * mouse, key, focus, wheel and resize events to the owning control, and ignore them once the
 * control is gone or does not want them, so Qt hands them to the parent widget. Every event runs
 * through event(), whose EventScope raises a shared depth counter; Dispose reads that counter to
 * defer deletion while a handler may still be on the stack.
 */
#include "toolkit/detail/ControlWidget.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>

#include "toolkit/Container.h"
#include "toolkit/Control.h"

namespace zenvo::toolkit::detail {
namespace {
// A depth, not a flag: an event delivered while another is being handled counts twice, and InEvent
// stays true until the outermost handler returns.
int g_eventDepth = 0;
}

EventScope::EventScope() {
  ++g_eventDepth;
}
EventScope::~EventScope() {
  --g_eventDepth;
}

ControlWidget::ControlWidget(CControlUI* owner) : m_owner(owner) {
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(false);
}

bool ControlWidget::InEvent() {
  return g_eventDepth > 0;
}

// Hiding first makes the widget vanish at once, even when deleteLater leaves the actual deletion
// to the event loop.
void ControlWidget::Dispose(QWidget* widget) {
  widget->hide();
  if (InEvent()) {
    widget->deleteLater();
  } else {
    delete widget;
  }
}

// Each event of this widget, including those dispatched to the overrides below, is handled inside
// this scope.
bool ControlWidget::event(QEvent* e) {
  EventScope scope;
  return QWidget::event(e);
}

void ControlWidget::paintEvent(QPaintEvent*) {
  if (!m_owner) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  m_owner->DoPaint(painter);
}

namespace {
// The control takes the mouse itself (a container with mouse="false" only lets it through).
bool TakesMouse(const CControlUI* owner) {
  return owner && owner->IsMouseEnabled();
}
}  // namespace

void ControlWidget::enterEvent(QEnterEvent*) {
  if (TakesMouse(m_owner)) m_owner->OnMouseEnter();
}

void ControlWidget::leaveEvent(QEvent*) {
  if (m_owner) m_owner->OnMouseLeave();
}

void ControlWidget::mousePressEvent(QMouseEvent* e) {
  if (!TakesMouse(m_owner) || !m_owner->IsClickable() || e->button() != Qt::LeftButton) {
    e->ignore();  // the parent (finally the window's caption) takes it
    return;
  }
  const QPoint at = e->position().toPoint();
  m_owner->OnMousePress(at.x(), at.y());
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (!TakesMouse(m_owner) || !m_owner->IsClickable() || e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  const QPoint at = e->position().toPoint();
  // Qt sends the release to the widget that got the press, so the point may lie outside it; the
  // flag tells the control whether the button came up over it.
  m_owner->OnMouseRelease(at.x(), at.y(), rect().contains(at));
}

void ControlWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  // A double click counts as a second press.
  mousePressEvent(e);
}

void ControlWidget::contextMenuEvent(QContextMenuEvent* e) {
  if (!TakesMouse(m_owner) || !m_owner->IsContextMenuUsed()) {
    e->ignore();
    return;
  }
  m_owner->OnContextMenu(e->pos().x(), e->pos().y());
}

void ControlWidget::keyPressEvent(QKeyEvent* e) {
  if (!m_owner || !m_owner->OnKeyPress(e->key())) e->ignore();
}

void ControlWidget::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  if (m_owner) m_owner->OnFocusChanged(true);
}

void ControlWidget::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  if (m_owner) m_owner->OnFocusChanged(false);
}

void ControlWidget::wheelEvent(QWheelEvent* e) {
  // Only containers react to the wheel, with the vertical angle delta (120 per notch on a common
  // mouse).
  auto* container = dynamic_cast<CContainerUI*>(m_owner);
  if (!container || !container->OnWheel(e->angleDelta().y())) e->ignore();
}

void ControlWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (m_owner) m_owner->OnWidgetResized();
}

}  // namespace zenvo::toolkit::detail
