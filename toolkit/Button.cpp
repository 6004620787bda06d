/*
 * Click and selection behaviour for buttons and options. Activation, from the mouse or a key, goes
 * through Activate, which for a button sends a click and for an option first changes the
 * selection. Selecting a grouped option walks the window's control tree from its root and clears
 * the other selected options with the same group.
 */
#include "toolkit/Button.h"

#include <QPainter>
#include <algorithm>
#include <functional>

#include "toolkit/Container.h"
#include "toolkit/Manager.h"

namespace zenvo::toolkit {

CButtonUI::CButtonUI() {
  SetTextStyle(kAlignCenter | kAlignVCenter);
}

bool CButtonUI::Activate() {
  // When the base refuses activation, no click is sent.
  if (!CControlUI::Activate()) return false;
  SendNotify(kNotifyClick);
  return true;
}

bool CButtonUI::OnKeyPress(int qtKey) {
  if (qtKey == Qt::Key_Space || qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
    Activate();
    return true;
  }
  return false;
}

void CButtonUI::SetAttribute(std::string_view name, std::string_view value) {
  CLabelUI::SetAttribute(name, value);
}

void CButtonUI::PaintStatusImage(QPainter& painter) {
  PaintStateImages(painter);
}

void COptionUI::SetGroup(std::string group) {
  m_group = std::move(group);
}

void COptionUI::Selected(bool selected, bool notify) {
  // Repeating the current state is a no-op: no repaint, no group walk and no notification.
  if (m_selected == selected) return;
  m_selected = selected;
  Invalidate();
  const auto alive = AliveToken();
  if (selected && !m_group.empty() && GetManager() && GetManager()->GetRoot()) {
    // Unselect the other options of the group in this window.
    std::function<void(CControlUI*)> walk = [&](CControlUI* control) {
      if (auto* option = dynamic_cast<COptionUI*>(control)) {
        // Others are cleared by writing the field directly instead of calling Selected, so they
        // send no "selectchanged" of their own and start no walk again.
        if (option != this && option->m_selected && option->m_group == m_group) {
          option->m_selected = false;
          option->Invalidate();
        }
      }
      if (auto* container = dynamic_cast<CContainerUI*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) walk(container->GetItemAt(i));
      }
    };
    walk(GetManager()->GetRoot());
  }
  if (notify && *alive) SendNotify(kNotifySelectChanged);
}

bool COptionUI::Activate() {
  if (!CControlUI::Activate()) return false;
  const auto alive = AliveToken();
  // Activation only ever selects a grouped option, so clicking it again sends just the click. An
  // ungrouped option toggles.
  if (!m_group.empty()) {
    Selected(true);
  } else {
    Selected(!m_selected);
  }
  if (*alive) SendNotify(kNotifyClick);
  return true;
}

bool COptionUI::OnKeyPress(int qtKey) {
  if (qtKey != Qt::Key_Space) return false;
  Activate();
  return true;
}

void COptionUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "group") {
    SetGroup(std::string(value));
  } else if (name == "selected") {
    Selected(ParseBool(value), false);
  } else {
    CButtonUI::SetAttribute(name, value);
  }
}

void COptionUI::SetManager(CManagerUI* manager, CContainerUI* parent) {
  CButtonUI::SetManager(manager, parent);
  // An option that joins a window selected keeps its group exclusive.
  if (m_selected && !m_group.empty() && manager && manager->GetRoot()) {
    // Clearing the flag first lets Selected(true) pass its equal-state check and run the group
    // walk, without a notification.
    m_selected = false;
    Selected(true, false);
  }
}

Color COptionUI::CurrentTextColor() const {
  if (IsEnabled() && m_selected && m_selectedTextColor) return *m_selectedTextColor;
  return CButtonUI::CurrentTextColor();
}

void COptionUI::PaintBkColor(QPainter& painter) {
  // A selected background whose alpha byte is zero counts as unset, and the normal background is
  // painted.
  if (m_selected && IsEnabled() && (m_selectedBkColor >> 24) != 0) {
    FillBackground(painter, m_selectedBkColor);
    return;
  }
  CButtonUI::PaintBkColor(painter);
}

void COptionUI::PaintStatusImage(QPainter& painter) {
  if (m_selected && IsEnabled()) {
    // The hot selected image is tried only while hot, then the plain selected one. The fore image
    // is layered on whichever drew, and the base images are skipped.
    if ((IsHot() && DrawImage(painter, GetImage(ImageSlot::SelectedHot))) ||
        DrawImage(painter, GetImage(ImageSlot::Selected))) {
      DrawImage(painter, GetImage(ImageSlot::Fore));
      return;
    }
  }
  CButtonUI::PaintStatusImage(painter);
}

}  // namespace zenvo::toolkit
