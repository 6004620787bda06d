#include "toolkit/Manager.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <filesystem>

#include "platform/Files.h"
#include "toolkit/Container.h"
#include "toolkit/Control.h"
#include "toolkit/detail/ImageText.h"

namespace zenvo::toolkit {
namespace {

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
  if (path.is_relative()) path = std::filesystem::path(platform::ProgramDirectory()) / path;
  m_skinFolder = path.lexically_normal().string();
}

std::optional<std::string> CManagerUI::ResolvePath(std::string_view relative) const {
  return detail::ResolveResourcePath(m_skinFolder, GetResourceRoot(), relative);
}

void CManagerUI::AddFont(int id, FontSpec font, bool isDefault) {
  if (isDefault) m_defaultFont = font;
  m_fonts[id] = std::move(font);
}

const FontSpec& CManagerUI::GetFont(int id) const {
  auto it = m_fonts.find(id);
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
  if (!root || root->GetParent()) return false;
  DestroyRoot();
  m_root.reset(root);
  root->SetManager(this, nullptr);
  NeedUpdate();
  return true;
}

void CManagerUI::DestroyRoot() {
  m_focus = nullptr;
  m_root.reset();
}

void CManagerUI::SetHostWidget(QWidget* host) {
  m_host = host;
  if (m_root) m_root->SetManager(this, nullptr);
}

CControlUI* CManagerUI::FindControl(std::string_view name) const {
  if (!m_root || name.empty()) return nullptr;
  return m_root->FindControl(name);
}

void CManagerUI::NeedUpdate() {
  if (m_layoutPending) return;
  m_layoutPending = true;
  std::weak_ptr<bool> alive = m_alive;
  QTimer::singleShot(0, [this, alive] {
    if (alive.expired()) return;
    if (m_layoutPending) UpdateLayout();
  });
}

void CManagerUI::UpdateLayout() {
  m_layoutPending = false;
  if (!m_root) return;
  Size size = m_initSize;
  if (m_host) size = Size{m_host->width(), m_host->height()};
  m_root->SetPos(Rect{0, 0, size.cx, size.cy});
  if (auto* container = dynamic_cast<CContainerUI*>(m_root.get())) container->Relayout();
}

void CManagerUI::AddNotifier(INotifyUI* notifier) {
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
  const std::vector<INotifyUI*> receivers = m_notifiers;
  for (INotifyUI* receiver : receivers) {
    if (alive.expired()) return;
    if (std::find(m_notifiers.begin(), m_notifiers.end(), receiver) == m_notifiers.end()) continue;
    receiver->Notify(msg);
  }
}

void CManagerUI::SetFocus(CControlUI* control) {
  if (control == m_focus) return;
  const std::weak_ptr<bool> alive = m_alive;
  CControlUI* old = m_focus;
  m_focus = control;
  if (old) {
    old->Invalidate();
    SendNotify(old, kNotifyKillFocus);
    if (alive.expired()) return;
  }
  if (m_focus != control) return;  // a receiver moved the focus on
  if (control) {
    QWidget* widget = control->GetWidget();
    if (!widget->hasFocus() && widget->focusPolicy() != Qt::NoFocus) widget->setFocus(Qt::OtherFocusReason);
    control->Invalidate();
    SendNotify(control, kNotifySetFocus);
  }
}

void CManagerUI::ForgetControl(CControlUI* control) {
  if (m_focus == control) m_focus = nullptr;
}

}  // namespace zenvo::toolkit
