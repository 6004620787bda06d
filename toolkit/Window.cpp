/*
 * Runs skin windows on Qt and the platform message layer. CWindowBase builds its control tree from
 * the skin, creates a frameless HostWidget to show it, and registers a platform message window
 * whose handle maps back to the object; close, show and system-command messages come back through
 * OnPlatformMessage. HostWidget turns Qt events into window behaviour: caption dragging, size-box
 * resizing, rounded masks, size messages, Enter and Escape, and the frame-shown property that
 * deferred work waits for. Close posts a message, and FinishClose tears down the handle, controls
 * and widget before ending any modal loop and calling OnFinalMessage. A token that the window owns
 * lets callbacks holding weak pointers notice that the window is gone.
 */
#include "toolkit/Window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <unordered_map>

#include "platform/Log.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "toolkit/GuiApplication.h"
#include "toolkit/SkinBuilder.h"
#include "toolkit/detail/ControlWidget.h"
#include "toolkit/detail/HostWidget.h"
#include "toolkit/detail/Snapshots.h"

namespace zenvo::toolkit {
namespace {

// Handle-to-window registry: filled in Create, emptied in Teardown and read by FromHandle.
std::unordered_map<platform::WindowHandle, CWindowBase*>& Windows() {
  static std::unordered_map<platform::WindowHandle, CWindowBase*> windows;
  return windows;
}

// The headless display has no stacking order to change.
void Raise(QWidget* widget) {
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) widget->raise();
  widget->activateWindow();
}

bool InCaption(const CManagerUI& manager, const QPoint& at, int width) {
  const Rect& caption = manager.GetCaptionRect();
  // A caption whose bottom is 0 or less means there is no caption, so no area drags the window.
  if (caption.bottom <= 0) return false;
  // The caption runs from `left` to the width minus `right`.
  return at.y() >= caption.top && at.y() < caption.bottom && at.x() >= caption.left &&
         at.x() < width - caption.right;
}

}  // namespace

namespace detail {

// A side of 0 has no grab area. E.g. a size box of 4 on each side and a width of 300: x=298 gives
// RightEdge, and with y=1 as well the result is the top-right corner.
Qt::Edges SizeBoxEdges(const Rect& sizeBox, const QPoint& at, const QSize& size) {
  Qt::Edges edges;
  if (sizeBox.left > 0 && at.x() < sizeBox.left) edges |= Qt::LeftEdge;
  if (sizeBox.right > 0 && at.x() >= size.width() - sizeBox.right) edges |= Qt::RightEdge;
  if (sizeBox.top > 0 && at.y() < sizeBox.top) edges |= Qt::TopEdge;
  if (sizeBox.bottom > 0 && at.y() >= size.height() - sizeBox.bottom) edges |= Qt::BottomEdge;
  return edges;
}

}  // namespace detail

// --- HostWidget -------------------------------------------------------------------------------

namespace detail {

HostWidget::HostWidget(CWindowBase* window)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_window(window) {
  // The widget is not deleted when it closes; Teardown disposes of it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFocusPolicy(Qt::StrongFocus);
}

void HostWidget::CloseNow() {
  // Marks the close as Teardown's own, so closeEvent accepts it instead of routing it back to
  // Close.
  m_closingNow = true;
  close();
}

bool HostWidget::event(QEvent* e) {
  EventScope scope;
  // Layouts that are due come before the window paints.
  if (e->type() == QEvent::UpdateRequest) CContainerUI::LayOutPending();
  return QWidget::event(e);
}

void HostWidget::paintEvent(QPaintEvent*) {
  // A transparent skin leaves the background unpainted so that the translucent window shows
  // through.
  if (!m_window || !m_window->GetManager().IsTransparent()) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
  }
  // Only the first paint with a window starts the frame-shown step.
  if (m_framePainted || !m_window) return;
  m_framePainted = true;
  // The frame reaches the screen when this paint returns; what waits for it starts after that.
  QTimer::singleShot(0, this, [this] {
    // The window may have been orphaned before the timer fires.
    if (!m_window) return;
    if (TracesFrames()) platform::LogLine("frame shown: " + m_window->GetWindowClassName());
    // Setting the dynamic property sends a DynamicPropertyChange event, which frame watchers
    // filter for; IsFrameShown reads the same property.
    setProperty(kFrameShownProperty, true);
  });
}

bool IsFrameShown(const QWidget* host) {
  return host && host->property(kFrameShownProperty).toBool();
}

void HostWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!m_window) return;
  // The mask is recut to the new rect and the controls are laid out again before the new size is
  // reported.
  UpdateMask();
  m_window->GetManager().UpdateLayout();
  TellSize();
}

void HostWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange || !m_window) return;
  if (isMaximized() && !m_window->CanMaximize()) {
    // A window manager that ignores the size hints: a window without a maximise box keeps its size.
    QTimer::singleShot(0, this, [this] {
      // Checked again when the timer fires, since the state may have changed in between.
      if (isMaximized()) showNormal();
    });
    return;
  }
  // Maximised or restored without a new size (a screen no larger than the window) is news too.
  TellSize();
}

void HostWidget::TellSize() {
  // No size message goes out before the platform window exists.
  if (!m_window || !m_window->IsWindow()) return;
  std::uint32_t state = platform::kSizeRestored;
  // Minimised takes precedence over maximised.
  if (isMinimized()) {
    state = platform::kSizeMinimized;
  } else if (isMaximized()) {
    state = platform::kSizeMaximized;
  }
  // Width goes in the low 16 bits and height in the high 16, each clamped to 0-65535; e.g. 800x600
  // packs as 600<<16 | 800 = 0x02580320.
  const auto packed = static_cast<platform::LParam>((std::clamp(width(), 0, 0xFFFF)) |
                                                    (std::clamp(height(), 0, 0xFFFF) << 16));
  m_window->SendMessage(platform::kWmSize, state, packed);
}

void HostWidget::UpdateMask() {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;  // nothing to cut there
  const Size round = m_window->GetManager().GetRoundCorner();
  // A maximised window fills its screen edge to edge: no corner is cut.
  if ((round.cx <= 0 && round.cy <= 0) || isMaximized() || isFullScreen()) {
    clearMask();
    return;
  }
  QPainterPath path;
  // The skin's corner sizes are halved to give the radii, e.g. 8x8 gives radius 4; the mask is a
  // polygon that approximates the rounded rect.
  path.addRoundedRect(QRectF(rect()), round.cx / 2.0, round.cy / 2.0);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void HostWidget::mousePressEvent(QMouseEvent* e) {
  if (!m_window || e->button() != Qt::LeftButton) return;
  const QPoint at = e->position().toPoint();
  // A maximised window is not resized from its border.
  if (!isMaximized()) {
    // The skin's size box: a press on the window's border resizes it (within its minimum size).
    const Qt::Edges edges = SizeBoxEdges(m_window->GetManager().GetSizeBox(), at, size());
    // When the system resize starts, the press is done; otherwise a press on the border may still
    // fall in the caption.
    if (edges && windowHandle() && windowHandle()->startSystemResize(edges)) return;
  }
  if (!InCaption(m_window->GetManager(), at, width())) return;
  m_captionPressed = true;
  // The press is stored in screen coordinates, so the drag distance stays right while the window
  // moves.
  m_pressAt = e->globalPosition().toPoint();
}

void HostWidget::mouseMoveEvent(QMouseEvent* e) {
  // A manual drag is already under way: the press point keeps its offset from the window.
  if (m_dragging) {
    move(e->globalPosition().toPoint() - m_dragOffset);
    return;
  }
  // A caption press becomes a move only after the pointer travels the platform's drag distance, so
  // a plain click does not move the window.
  if (!m_captionPressed || !(e->buttons() & Qt::LeftButton) || isMaximized()) return;
  if ((e->globalPosition().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
    return;
  // Cleared so that each press starts at most one move.
  m_captionPressed = false;
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  // No window manager to move it: follow the mouse ourselves.
  m_dragging = true;
  // Offset from the frame's top-left to the press point, used for every later move.
  m_dragOffset = m_pressAt - frameGeometry().topLeft();
  move(e->globalPosition().toPoint() - m_dragOffset);
}

void HostWidget::mouseReleaseEvent(QMouseEvent*) {
  m_captionPressed = false;
  m_dragging = false;
}

void HostWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  // The double click's first press armed a caption press; clearing it keeps later motion from
  // starting a move.
  m_captionPressed = false;
  if (!m_window || e->button() != Qt::LeftButton) return;
  if (!InCaption(m_window->GetManager(), e->position().toPoint(), width()) || !m_window->CanMaximize())
    return;
  // Toggles through the same system-command message that the platform path handles, so a
  // subclass's HandleMessage sees it.
  m_window->SendMessage(platform::kWmSysCommand,
                        isMaximized() ? platform::kScRestore : platform::kScMaximize);
}

void HostWidget::keyPressEvent(QKeyEvent* e) {
  if (!m_window) {
    QWidget::keyPressEvent(e);
    return;
  }
  // Keys no control took: Enter and Escape go to the window (and its default or cancel button).
  CManagerUI& manager = m_window->GetManager();
  // The focused control is the sender, or the root when nothing has focus.
  CControlUI* sender = manager.GetFocus() ? manager.GetFocus() : manager.GetRoot();
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    manager.OnReturnKey(sender);
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    manager.OnEscapeKey(sender);
    return;
  }
  QWidget::keyPressEvent(e);
}

// Qt's own Tab chain is not used: the focus stays on this widget, and tab stops are moved by the
// navigator below.
bool HostWidget::focusNextPrevChild(bool) {
  setFocus(Qt::OtherFocusReason);
  return true;
}

void HostWidget::closeEvent(QCloseEvent* e) {
  // Teardown's own close, or a widget left without a window, closes at once.
  if (m_closingNow || !m_window) {
    e->accept();
    return;
  }
  // Closing from the desktop goes through the window's own close handling.
  e->ignore();
  // Close only posts a close message; the widget really closes later, in FinishClose's Teardown.
  m_window->Close(0);
}

namespace {

// Tab and Shift+Tab in a skin window move the focus between its tab stops in skin order,
// whatever widget inside holds the focus (line edits, web pages, …).
class KeyboardNavigator : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Tab with Ctrl, Alt or Meta is left to others.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift.
    const bool backward = key->key() == Qt::Key_Backtab ||
                          (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (!backward && key->key() != Qt::Key_Tab) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only widgets inside a host window are handled, whichever of its child widgets has focus.
    auto* host = widget ? dynamic_cast<HostWidget*>(widget->window()) : nullptr;
    if (!host || !host->Window()) return false;
    host->Window()->GetManager().MoveFocus(!backward);
    // Consumed, so the focused widget never sees the Tab.
    return true;
  }
};

}  // namespace

void InstallKeyboardNavigation() {
  // Installed once per application, on the application object, so the filter sees every widget's
  // key presses first.
  static KeyboardNavigator* navigator = nullptr;
  if (navigator || !QCoreApplication::instance()) return;
  navigator = new KeyboardNavigator;
  QCoreApplication::instance()->installEventFilter(navigator);
}

}  // namespace detail

// --- CWindowBase --------------------------------------------------------------------------------

CWindowBase::CWindowBase() {
  m_manager.SetWindow(this);
}

CWindowBase::~CWindowBase() {
  *m_alive = false;
  // A modal loop still running for this window ends with -1 before the window is torn down.
  if (m_modalLoop) m_modalLoop->End(-1);
  Teardown();
}

std::string CWindowBase::GetSkinFolder() {
  return CManagerUI::GetDefaultSkinFolder();
}

CControlUI* CWindowBase::CreateControl(std::string_view) {
  return nullptr;
}

void CWindowBase::Notify(TNotifyUI&) {}

platform::LResult CWindowBase::HandleMessage(std::uint32_t, platform::WParam, platform::LParam,
                                             bool& handled) {
  // By default nothing is handled, so OnPlatformMessage applies its own handling.
  handled = false;
  return 0;
}

CWindowBase* CWindowBase::FromHandle(platform::WindowHandle handle) {
  auto it = Windows().find(handle);
  return it == Windows().end() ? nullptr : it->second;
}

void CWindowBase::NoteMissing(std::string_view name, const std::string& kind, CControlUI* found) {
  std::string entry = std::string(name) + " (" + kind + ")";
  if (found) entry += ", found a " + found->GetClass();
  // Each entry is kept once; any entry makes Create fail after InitWindow.
  if (std::find(m_missing.begin(), m_missing.end(), entry) == m_missing.end()) m_missing.push_back(entry);
}

bool CWindowBase::Create(platform::WindowHandle owner, std::string title, std::uint32_t style, std::uint32_t,
                         int x, int y, int cx, int cy) {
  // One platform window per object.
  if (m_handle) {
    m_lastError = "the window exists already";
    return false;
  }
  // Leftovers of an earlier attempt are cleared.
  m_lastError.clear();
  m_missing.clear();
  m_closing = false;
  m_owner = owner;
  m_title = std::move(title);
  m_style = style;
  detail::InstallKeyboardNavigation();
  m_manager.SetSkinFolder(GetSkinFolder());

  std::string error;
  CSkinBuilder::Options options;
  // Subclasses can supply controls by kind while the skin is built.
  options.createControl = [this](std::string_view kind) { return CreateControl(kind); };
  options.error = &error;
  CControlUI* root = CSkinBuilder::Build(GetSkinFile(), &m_manager, nullptr, &options);
  // The build fails before any widget or handle exists, so there is nothing to tear down.
  if (!root) {
    m_lastError = error.empty() ? "the skin could not be built" : error;
    return false;
  }

  m_host = new detail::HostWidget(this);
  m_host->setWindowTitle(QString::fromStdString(m_title));
  m_manager.SetHostWidget(m_host);
  m_manager.AttachRoot(root);
  const Size skinSize = m_manager.GetInitSize();
  // A skin size with both sides positive overrides the cx and cy passed in.
  if (skinSize.cx > 0 && skinSize.cy > 0) {
    cx = skinSize.cx;
    cy = skinSize.cy;
  }
  const Size minInfo = m_manager.GetMinInfo();
  const Size maxInfo = m_manager.GetMaxInfo();
  // A minimum is set when either side is given, a maximum only when both are.
  if (minInfo.cx > 0 || minInfo.cy > 0) m_host->setMinimumSize(minInfo.cx, minInfo.cy);
  if (maxInfo.cx > 0 && maxInfo.cy > 0) m_host->setMaximumSize(maxInfo.cx, maxInfo.cy);
  if (m_manager.IsTransparent()) m_host->setAttribute(Qt::WA_TranslucentBackground);
  // Alpha 0-255 becomes an opacity, e.g. 204 gives 0.8.
  if (m_manager.GetAlpha() < 255) m_host->setWindowOpacity(m_manager.GetAlpha() / 255.0);
  m_host->setGeometry(x, y, std::max(cx, 1), std::max(cy, 1));
  m_manager.AddNotifier(this);

  // The callback holds only a weak pointer, so messages after destruction return 0 without
  // touching this object.
  std::weak_ptr<bool> alive = m_alive;
  m_handle = platform::CreateMessageWindow(
      GetWindowClassName(), m_title,
      [this, alive](std::uint32_t message, platform::WParam wp, platform::LParam lp) -> platform::LResult {
        if (alive.expired()) return 0;
        return OnPlatformMessage(message, wp, lp);
      });
  if (!m_handle) {
    m_lastError = "the platform window could not be created";
    Teardown();
    return false;
  }
  // Registered before InitWindow, so FromHandle and messages find the window during it.
  Windows()[m_handle] = this;
  m_manager.UpdateLayout();

  InitWindow();
  // InitWindow may have destroyed the window; in that case nothing more may touch this object.
  if (alive.expired()) return false;
  if (!m_missing.empty()) {
    // Only the first 64 characters of the skin file name are quoted.
    m_lastError = "skin " + GetSkinFile().substr(0, 64) + " lacks required controls:";
    for (const auto& entry : m_missing) m_lastError += " " + entry;
    Teardown();
    return false;
  }
  // Window-init goes out only after every check has passed, and before the window is shown.
  m_manager.SendNotify(root, kNotifyWindowInit);
  if (style & kStyleDisabled) EnableWindow(false);
  if (style & kStyleVisible) ShowWindow(true);
  return true;
}

void CWindowBase::Teardown() {
  // The handle is unregistered and zeroed before DestroyWindow, so messages that arrive during
  // destruction find no window and SendMessage returns 0.
  if (m_handle) {
    Windows().erase(m_handle);
    const platform::WindowHandle handle = m_handle;
    m_handle = 0;
    platform::DestroyWindow(handle);
  }
  m_manager.RemoveNotifier(this);
  // The controls go before the widget they draw on.
  m_manager.DestroyRoot();
  if (m_host) {
    detail::HostWidget* host = m_host;
    m_host = nullptr;
    m_manager.SetHostWidget(nullptr);
    host->Orphan();
    // Because of the closing-now flag, closeEvent accepts at once instead of calling Close again.
    host->CloseNow();
    detail::ControlWidget::Dispose(host);
  }
}

platform::LResult CWindowBase::OnPlatformMessage(std::uint32_t message, platform::WParam wParam,
                                                 platform::LParam lParam) {
  // Destroy is ignored; teardown happens in FinishClose.
  if (message == platform::kWmDestroy) return 0;
  bool handled = false;
  // The subclass goes first; setting handled skips the defaults below.
  const platform::LResult result = HandleMessage(message, wParam, lParam, handled);
  if (handled) return result;
  switch (message) {
    case platform::kWmClose:
      // The posted close carries the result in wParam.
      FinishClose(static_cast<std::int64_t>(wParam));
      return 0;
    case platform::kWmShowWindow: {
      const int command = static_cast<int>(wParam);
      if (command == platform::kSwHide) {
        ShowWindow(false);
      } else if (command == platform::kSwShowMinimized) {
        // Minimised show: the window is shown without taking focus, then minimised.
        ShowWindow(true, false);
        Minimize();
      } else {
        if (command == platform::kSwRestore && m_host && m_host->isMinimized()) Restore();
        ShowWindow(true);
      }
      return 1;
    }
    case platform::kWmActivate:
      BringToFront();
      return 1;
    case platform::kWmSysCommand:
      // The low four bits are masked off before matching, e.g. 0x1234 is compared as 0x1230.
      switch (static_cast<std::uint32_t>(wParam) & 0xFFF0u) {
        case platform::kScMinimize:
          Minimize();
          break;
        case platform::kScMaximize:
          if (CanMaximize()) Maximize();
          break;
        case platform::kScRestore:
          Restore();
          break;
        case platform::kScClose:
          // Close goes through the close message, so a subclass can handle it.
          SendMessage(platform::kWmClose);
          break;
        default:
          break;
      }
      return 0;
    default:
      return result;
  }
}

void CWindowBase::FinishClose(std::int64_t result) {
  // Runs once: a second close, or a window already closed, does nothing.
  if (m_closing || !m_handle) return;
  m_closing = true;
  if (m_host) m_host->hide();
  // The loop is taken before Teardown and is ended only after teardown, with the result.
  platform::ModalLoop* loop = m_modalLoop;
  m_modalLoop = nullptr;
  Teardown();
  if (loop) loop->End(result);
  OnFinalMessage();  // may delete this
}

void CWindowBase::ShowWindow(bool show, bool takeFocus) {
  if (!m_host) return;
  if (!show) {
    m_host->hide();
    return;
  }
  // Laid out before showing, so the first frame paints the controls in place.
  m_manager.UpdateLayout();
  const bool wasVisible = m_host->isVisible();
  m_host->show();
  if (takeFocus) Raise(m_host);
  // Snapshots only when the window goes from hidden to shown.
  if (!wasVisible) detail::ScheduleSnapshots(*this);
}

bool CWindowBase::IsWindowVisible() const {
  return m_host && m_host->isVisible();
}

void CWindowBase::Close(int result) {
  // Posted, not sent: the close runs later from the message loop, and without a handle nothing
  // happens.
  if (m_handle) platform::PostMessage(m_handle, platform::kWmClose, static_cast<platform::WParam>(result), 0);
}

std::int64_t CWindowBase::ShowModal() {
  // No nested modal run and no modal run without a window.
  if (!m_handle || m_modalLoop) return -1;
  const std::weak_ptr<bool> alive = m_alive;
  const platform::WindowHandle owner = m_owner;
  if (CWindowBase* ownerWindow = FromHandle(owner)) ownerWindow->EnableWindow(false);
  ShowWindow(true);
  platform::ModalLoop loop;
  m_modalLoop = &loop;
  const std::int64_t result = loop.Run();
  // If the window was destroyed during the loop, no member is touched.
  if (!alive.expired()) {
    m_modalLoop = nullptr;
    // A quit ended the loop: the window goes, and the quit travels on (ModalLoop re-posts it).
    if (loop.EndedByQuit()) FinishClose(result);
  }
  // The owner is looked up again, since it may have gone during the loop; it is re-enabled and
  // raised.
  if (CWindowBase* ownerWindow = FromHandle(owner)) {
    ownerWindow->EnableWindow(true);
    ownerWindow->BringToFront();
  }
  return result;
}

void CWindowBase::CenterWindow() {
  if (!m_host) return;
  CWindowBase* ownerWindow = FromHandle(m_owner);
  QScreen* screen = nullptr;
  if (ownerWindow && ownerWindow->m_host) screen = ownerWindow->m_host->screen();
  if (!screen) screen = m_host->screen();
  // The owner's screen first, then this window's, then the primary screen.
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect work = screen->availableGeometry();
  QRect over = work;
  // Centred over the owner when it is shown and not minimised, otherwise over the work area.
  if (ownerWindow && ownerWindow->m_host && ownerWindow->m_host->isVisible() &&
      !ownerWindow->m_host->isMinimized()) {
    over = ownerWindow->m_host->frameGeometry();
  }
  QRect frame = m_host->frameGeometry();
  frame.moveCenter(over.center());
  // Keep the whole window (or at least its top-left corner) on the work area.
  if (frame.right() > work.right()) frame.moveRight(work.right());
  if (frame.bottom() > work.bottom()) frame.moveBottom(work.bottom());
  // Left and top are applied last, so a window larger than the work area keeps its top-left corner
  // on it; e.g. a 1400-wide window on a 1200-wide area ends with its left edge at work.left.
  if (frame.left() < work.left()) frame.moveLeft(work.left());
  if (frame.top() < work.top()) frame.moveTop(work.top());
  m_host->move(frame.topLeft());
}

void CWindowBase::BringToFront() {
  if (!m_host) return;
  // Restored from minimised before it is raised.
  if (m_host->isMinimized()) m_host->showNormal();
  if (!m_host->isVisible()) ShowWindow(true);
  Raise(m_host);
}

void CWindowBase::Minimize() {
  if (m_host) m_host->showMinimized();
}
void CWindowBase::Maximize() {
  if (m_host && CanMaximize()) m_host->showMaximized();
}
void CWindowBase::Restore() {
  if (m_host) m_host->showNormal();
}
bool CWindowBase::IsMinimized() const {
  return m_host && m_host->isMinimized();
}
bool CWindowBase::IsMaximized() const {
  return m_host && m_host->isMaximized();
}

void CWindowBase::EnableWindow(bool enable) {
  if (m_host) m_host->setEnabled(enable);
}

bool CWindowBase::IsWindowEnabled() const {
  return m_host && m_host->isEnabled();
}

Rect CWindowBase::GetWindowRect() const {
  if (!m_host) return {};
  const QRect g = m_host->geometry();
  // Right and bottom are exclusive: left plus width.
  return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

Rect CWindowBase::GetClientRect() const {
  if (!m_host) return {};
  return Rect{0, 0, m_host->width(), m_host->height()};
}

void CWindowBase::MoveWindow(int x, int y, int cx, int cy) {
  if (!m_host) return;
  // At least 1x1, followed by a relayout, as in Create.
  m_host->setGeometry(x, y, std::max(cx, 1), std::max(cy, 1));
  m_manager.UpdateLayout();
}

void CWindowBase::ResizeClient(int cx, int cy) {
  if (!m_host) return;
  m_host->resize(std::max(cx, 1), std::max(cy, 1));
  m_manager.UpdateLayout();
}

void CWindowBase::SetTitle(std::string title) {
  m_title = std::move(title);
  if (m_host) m_host->setWindowTitle(QString::fromStdString(m_title));
  // The title is kept in both the widget and the platform window.
  if (m_handle) platform::SetWindowTitle(m_handle, m_title);
}

bool CWindowBase::SetTimer(std::uint32_t id, std::uint32_t elapseMs) {
  return m_handle && platform::SetTimer(m_handle, id, elapseMs);
}

bool CWindowBase::KillTimer(std::uint32_t id) {
  return m_handle && platform::KillTimer(m_handle, id);
}

platform::LResult CWindowBase::SendMessage(std::uint32_t message, platform::WParam wParam,
                                           platform::LParam lParam) {
  return m_handle ? platform::SendMessage(m_handle, message, wParam, lParam) : 0;
}

bool CWindowBase::PostMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  return m_handle && platform::PostMessage(m_handle, message, wParam, lParam);
}

void CWindowBase::SetClipboardText(const std::string& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
}

std::string CWindowBase::GetClipboardText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->text().toStdString() : std::string();
}

bool CWindowBase::SaveToPng(const std::string& path) {
  if (!m_host) return false;
  // Laid out first, so the picture shows the controls' current positions.
  m_manager.UpdateLayout();
  const QPixmap picture = m_host->grab();
  // A null grab or a failed save gives false.
  return !picture.isNull() && picture.save(QString::fromStdString(path), "PNG");
}

QWidget* CWindowBase::GetHostWidget() const {
  return m_host;
}

}  // namespace zenvo::toolkit
