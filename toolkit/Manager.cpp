/*
 * Holds what one window's controls share and drives it: process-wide fallback folders, this
 * window's skin folder and fonts, the owned root control, focus, layout and notifications. Layout
 * requests are merged into one zero-delay timer that lays the root out to the host widget's size.
 * Notifications and focus moves keep a weak pointer to m_alive, because a receiver may destroy the
 * manager mid-call; loops stop once it expires and skip receivers removed meanwhile. Tab
 * navigation rebuilds the tab-stop list on each key and moves round it, with m_focusByTab telling
 * SetFocus that the keyboard moved the focus.
 */
#include "toolkit/Manager.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/Files.h"
#include "toolkit/Container.h"
#include "toolkit/Control.h"
#include "toolkit/detail/ImageText.h"

namespace zenvo::toolkit {
namespace {

// Function-local statics exist before any manager is built; an empty string means the folder was
// never set.
std::string& DefaultSkinFolder() {
  static std::string folder;
  return folder;
}

std::string& ResourceRoot() {
  static std::string root;
  return root;
}

}  // namespace

CManagerUI::CManagerUI() : m_skinFolder(GetDefaultSkinFolder()) {
  m_defaultFont.name = "微软雅黑";
}

// The root is destroyed here; m_alive itself is released with the members afterwards, which
// expires the weak pointers held by pending layout timers and by outer SendNotify or SetFocus
// calls.
CManagerUI::~CManagerUI() {
  *m_alive = false;
  DestroyRoot();
}

void CManagerUI::SetDefaultSkinFolder(std::string folder) {
  DefaultSkinFolder() = std::move(folder);
}

std::string CManagerUI::GetDefaultSkinFolder() {
  if (!DefaultSkinFolder().empty()) return DefaultSkinFolder();
  return platform::ProgramDirectory() + "/skin";
}

void CManagerUI::SetResourceRoot(std::string folder) {
  ResourceRoot() = std::move(folder);
}

std::string CManagerUI::GetResourceRoot() {
  if (!ResourceRoot().empty()) return ResourceRoot();
  return platform::ProgramDirectory();
}

void CManagerUI::SetSkinFolder(std::string folder) {
  std::filesystem::path path(folder);
  // Relative folders are rooted at the program directory, not the working directory;
  // lexically_normal folds "." and ".." without touching the disk, so "skins/../dark" becomes
  // "<program>/dark".
  if (path.is_relative()) path = std::filesystem::path(platform::ProgramDirectory()) / path;
  m_skinFolder = path.lexically_normal().string();
}

std::optional<std::string> CManagerUI::ResolvePath(std::string_view relative) const {
  return detail::ResolveResourcePath(m_skinFolder, GetResourceRoot(), relative);
}

void CManagerUI::AddFont(int id, FontSpec font, bool isDefault) {
  // The default copy is taken before the move, so the font is also registered under its id.
  if (isDefault) m_defaultFont = font;
  m_fonts[id] = std::move(font);
}

const FontSpec& CManagerUI::GetFont(int id) const {
  auto it = m_fonts.find(id);
  // Unknown ids fall back to the default font, returned by reference, so it lives as long as the
  // manager.
  return it == m_fonts.end() ? m_defaultFont : it->second;
}

void CManagerUI::SetDefaultAttributeList(std::string kind, std::string list) {
  m_defaults[std::move(kind)] = std::move(list);
}

const std::string* CManagerUI::GetDefaultAttributeList(std::string_view kind) const {
  auto it = m_defaults.find(kind);
  return it == m_defaults.end() ? nullptr : &it->second;
}

bool CManagerUI::AttachRoot(CControlUI* root) {
  // A null root or a control that already has a parent is refused. The old root is destroyed
  // before the new one is taken, which also clears the focus.
  if (!root || root->GetParent()) return false;
  DestroyRoot();
  m_root.reset(root);
  root->SetManager(this, nullptr);
  NeedUpdate();
  return true;
}

void CManagerUI::DestroyRoot() {
  // The focus is cleared before the tree goes so m_focus never points into destroyed controls.
  m_focus = nullptr;
  m_root.reset();
}

void CManagerUI::SetHostWidget(QWidget* host) {
  m_host = host;
  // The tree is given the manager again so its controls see the new host widget.
  if (m_root) m_root->SetManager(this, nullptr);
}

CControlUI* CManagerUI::FindControl(std::string_view name) const {
  if (!m_root || name.empty()) return nullptr;
  return m_root->FindControl(name);
}

void CManagerUI::NeedUpdate() {
  // Only the first request schedules the timer: ten NeedUpdate calls in one event give one layout
  // pass.
  if (m_layoutPending) return;
  m_layoutPending = true;
  std::weak_ptr<bool> alive = m_alive;
  // The timer runs once control returns to the event loop; it is skipped when the manager is gone,
  // or when UpdateLayout already ran directly and cleared the flag.
  QTimer::singleShot(0, [this, alive] {
    if (alive.expired()) return;
    if (m_layoutPending) UpdateLayout();
  });
}

void CManagerUI::UpdateLayout() {
  // Cleared first so NeedUpdate calls made during this layout schedule a fresh pass.
  m_layoutPending = false;
  if (!m_root) return;
  Size size = m_initSize;
  // The host's current size wins over the skin's initial size, so a resized window lays out to its
  // real size.
  if (m_host) size = Size{m_host->width(), m_host->height()};
  m_root->SetPos(Rect{0, 0, size.cx, size.cy});
  if (auto* container = dynamic_cast<CContainerUI*>(m_root.get())) container->Relayout();
  CContainerUI::LayOutPending();
}

void CManagerUI::AddNotifier(INotifyUI* notifier) {
  // Null and duplicate receivers are ignored, so each receiver gets a message once.
  if (notifier && std::find(m_notifiers.begin(), m_notifiers.end(), notifier) == m_notifiers.end()) {
    m_notifiers.push_back(notifier);
  }
}

void CManagerUI::RemoveNotifier(INotifyUI* notifier) {
  std::erase(m_notifiers, notifier);
}

void CManagerUI::SendNotify(CControlUI* sender, std::string_view type, std::intptr_t wParam,
                            std::intptr_t lParam) {
  TNotifyUI msg{std::string(type), sender, wParam, lParam};
  const std::weak_ptr<bool> alive = m_alive;
  // A copy is iterated so receivers may add or remove receivers inside Notify: one removed before
  // its turn is skipped, one added waits for the next message.
  const std::vector<INotifyUI*> receivers = m_notifiers;
  for (INotifyUI* receiver : receivers) {
    if (alive.expired()) return;
    if (std::find(m_notifiers.begin(), m_notifiers.end(), receiver) == m_notifiers.end()) continue;
    receiver->Notify(msg);
  }
}

void CManagerUI::SetFocus(CControlUI* control) {
  if (control == m_focus) return;
  // MoveFocus asks for the ring just before the focus moves; every other way clears it.
  m_focusFromKeyboard = m_focusByTab;
  m_focusByTab = false;
  const std::weak_ptr<bool> alive = m_alive;
  CControlUI* old = m_focus;
  m_focus = control;
  if (old) {
    old->Invalidate();
    SendNotify(old, kNotifyKillFocus);
    // A killfocus receiver may have destroyed the window.
    if (alive.expired()) return;
  }
  if (m_focus != control) return;  // a receiver moved the focus on
  QWidget* widget = control ? control->GetWidget() : nullptr;
  if (widget && widget->focusPolicy() != Qt::NoFocus) {
    if (!widget->hasFocus()) widget->setFocus(Qt::OtherFocusReason);
  } else if (m_host && m_host->isAncestorOf(QApplication::focusWidget())) {
    // The keyboard leaves the control that had it: keys now reach the window and nothing else.
    m_host->setFocus(Qt::OtherFocusReason);
  }
  if (control) {
    control->Invalidate();
    SendNotify(control, kNotifySetFocus);
  }
}

std::vector<CControlUI*> CManagerUI::GetTabStops() const {
  std::vector<CControlUI*> stops;
  if (!m_root) return stops;
  // Depth first in skin order; hidden or disabled containers hide their children too.
  std::function<void(CControlUI*)> walk = [&](CControlUI* control) {
    if (!control->IsVisible() || !control->IsEnabled()) return;
    // A tab stop that ignores the mouse is left out, but its children are still walked.
    if (control->IsTabStop() && control->IsMouseEnabled()) stops.push_back(control);
    if (auto* container = dynamic_cast<CContainerUI*>(control)) {
      for (int i = 0; i < container->GetCount(); ++i) walk(container->GetItemAt(i));
    }
  };
  walk(m_root.get());
  return stops;
}

bool CManagerUI::MoveFocus(bool forward) {
  const std::vector<CControlUI*> stops = GetTabStops();
  if (stops.empty()) return false;
  const auto at = std::find(stops.begin(), stops.end(), m_focus);
  std::size_t next = 0;
  if (at == stops.end()) {
    // With no focused tab stop, Tab starts at the first and Shift+Tab at the last.
    next = forward ? 0 : stops.size() - 1;
  } else {
    const std::size_t index = static_cast<std::size_t>(at - stops.begin());
    // Adding the size before subtracting keeps the unsigned index from wrapping: with 3 stops and
    // the focus on index 0, Shift+Tab gives (0 + 3 - 1) % 3 = 2.
    next = forward ? (index + 1) % stops.size() : (index + stops.size() - 1) % stops.size();
  }
  CControlUI* target = stops[next];
  if (target == m_focus) {
    m_focusFromKeyboard = true;  // the only tab stop: it keeps the focus and shows it
    target->Invalidate();
    return true;
  }
  // Set only around the call so SetFocus records a keyboard move; reset afterwards in case the
  // control's SetFocus never reached the manager.
  m_focusByTab = true;
  target->SetFocus();
  m_focusByTab = false;
  CContainerUI::ScrollIntoView(target);
  return true;
}

namespace {

// A named button of the window that may be pressed now.
CControlUI* PressableButton(const CManagerUI& manager, const std::string& name) {
  if (name.empty()) return nullptr;
  CControlUI* button = manager.FindControl(name);
  if (!button || !button->IsEnabled()) return nullptr;
  // A button under any hidden ancestor cannot be pressed, even if it is visible itself.
  for (CControlUI* up = button; up; up = up->GetParent()) {
    if (!up->IsVisible()) return nullptr;
  }
  return button;
}

}  // namespace

void CManagerUI::OnReturnKey(CControlUI* sender) {
  const std::weak_ptr<bool> alive = m_alive;
  // The window hears the key first and may close itself; the button is pressed only if the manager
  // survives.
  if (sender) SendNotify(sender, kNotifyReturn);
  if (alive.expired()) return;
  if (CControlUI* button = PressableButton(*this, m_defaultButton)) button->Activate();
}

void CManagerUI::OnEscapeKey(CControlUI* sender) {
  const std::weak_ptr<bool> alive = m_alive;
  if (sender) SendNotify(sender, kNotifyEscape);
  if (alive.expired()) return;
  if (CControlUI* button = PressableButton(*this, m_cancelButton)) button->Activate();
}

void CManagerUI::ForgetControl(CControlUI* control) {
  // Clearing it keeps later focus moves from invalidating or notifying a destroyed control.
  if (m_focus == control) m_focus = nullptr;
}

}  // namespace zenvo::toolkit
