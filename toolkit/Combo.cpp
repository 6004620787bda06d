/*
 * A drop-down choice control that keeps its items and current index itself and shows them in a Qt
 * popup list made on first opening. Adding, removing or selecting keeps m_curSel on the same item
 * and refills the popup when it exists, so the popup is only a view rebuilt from m_items. A choice
 * in the popup closes it and goes through SelectItem, as do the arrow keys.
 */
#include "toolkit/Combo.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "toolkit/Manager.h"
#include "toolkit/detail/ControlWidget.h"
#include "toolkit/detail/TextDraw.h"
#include "toolkit/detail/TextPainter.h"

namespace zenvo::toolkit {
namespace {
constexpr int kMaxDropHeight = 400;

// Formats a colour as a style-sheet rgba(). A zero alpha byte is written as 255, so 0x00FF8000
// becomes rgba(255,128,0,255).
QString StyleColor(Color color) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg((color >> 16) & 0xFF)
      .arg((color >> 8) & 0xFF)
      .arg(color & 0xFF)
      .arg(((color >> 24) & 0xFF) == 0 ? 255 : (color >> 24) & 0xFF);
}
}  // namespace

CComboUI::CComboUI() = default;

CComboUI::~CComboUI() {
  if (!m_drop) return;
  // A window may drop this control while its drop box handles the choice.
  QObject::disconnect(m_drop, nullptr, nullptr, nullptr);
  detail::ControlWidget::Dispose(m_drop);
}

int CComboUI::AddItem(std::string_view attributeList, int index) {
  if (GetCount() >= kMaxItems) return -1;
  ComboItem item;
  bool selected = false;
  for (const auto& [name, value] : ParseAttributeList(attributeList)) {
    if (name == "text") {
      item.text = value;
    } else if (name == "height") {
      // Heights are clamped to 0..1000, and an unparsable one becomes 0, the default row height.
      item.height = static_cast<int>(std::clamp<long long>(ParseNumber(value).value_or(0), 0, 1000));
    } else if (name == "textpadding") {
      item.textPadding = ParseRect(value).value_or(Rect{});
    } else if (name == "userdata") {
      item.userData = value;
    } else if (name == "tag") {
      item.tag = static_cast<std::uintptr_t>(ParseNumber(value).value_or(0));
    } else if (name == "selected") {
      selected = ParseBool(value);
    }
  }
  // Any index outside 0..count, including the default -1, appends.
  if (index < 0 || index > GetCount()) index = GetCount();
  m_items.insert(m_items.begin() + index, std::move(item));
  // The selection shifts with the items before it: with m_curSel 2, inserting at 1 or 2 moves it
  // to 3, still the same item.
  if (m_curSel >= index) ++m_curSel;
  if (m_drop) FillDropBox();
  // Selecting after the insert makes the index valid, and it sends no "itemselect".
  if (selected) SelectItem(index, false);
  Invalidate();
  return index;
}

int CComboUI::AddString(std::string text) {
  if (GetCount() >= kMaxItems) return -1;
  m_items.push_back(ComboItem{.text = std::move(text)});
  if (m_drop) FillDropBox();
  return GetCount() - 1;
}

bool CComboUI::RemoveAt(int index) {
  if (index < 0 || index >= GetCount()) return false;
  m_items.erase(m_items.begin() + index);
  // Removing the selected item leaves nothing selected, without a notification. Removing index 1
  // while m_curSel is 3 moves the selection to 2.
  if (m_curSel == index) {
    m_curSel = -1;
  } else if (m_curSel > index) {
    --m_curSel;
  }
  if (m_drop) FillDropBox();
  Invalidate();
  return true;
}

void CComboUI::RemoveAll() {
  m_items.clear();
  m_curSel = -1;
  CloseDropBox();
  Invalidate();
}

const ComboItem* CComboUI::GetItemAt(int index) const {
  return index >= 0 && index < GetCount() ? &m_items[static_cast<std::size_t>(index)] : nullptr;
}

std::string CComboUI::GetItemText(int index) const {
  const ComboItem* item = GetItemAt(index);
  return item ? item->text : std::string();
}

std::string CComboUI::GetText() const {
  return GetItemText(m_curSel);
}

bool CComboUI::SelectItem(int index, bool notify) {
  // -1 is accepted and clears the choice. Reselecting the current index succeeds without a
  // notification.
  if (index < -1 || index >= GetCount()) return false;
  if (index == m_curSel) return true;
  const int previous = m_curSel;
  m_curSel = index;
  if (m_drop) m_drop->setCurrentRow(index);
  Invalidate();
  if (notify) SendNotify(kNotifyItemSelect, index, previous);
  return true;
}

// Rebuilds the popup from m_items, and callers only call it while m_drop exists. The item font is
// used only when the window has that font; otherwise the control's own font is used.
void CComboUI::FillDropBox() {
  m_drop->clear();
  const CManagerUI* manager = GetManager();
  const QFont font = (manager && m_itemFont >= 0 && manager->HasFont(m_itemFont))
                         ? detail::MakeFont(manager->GetFont(m_itemFont))
                         : detail::ControlFont(*this);
  m_drop->setFont(font);
  for (const ComboItem& item : m_items) {
    auto* row = new QListWidgetItem(QString::fromStdString(item.text), m_drop);
    // Rows without their own height get kDefaultItemHeight, the same figure ShowDropBox sums to
    // size the popup.
    row->setSizeHint(QSize(0, item.height > 0 ? item.height : kDefaultItemHeight));
  }
  QString style = QStringLiteral("QListWidget { border: 1px solid #A0A0A0; outline: 0; }");
  style += QStringLiteral(" QListWidget::item { padding-left: 4px; %1}")
               .arg(m_itemTextColor ? "color: " + StyleColor(*m_itemTextColor) + "; " : QString());
  if (m_itemHotBkColor) {
    style +=
        QStringLiteral(" QListWidget::item:hover { background: %1; }").arg(StyleColor(*m_itemHotBkColor));
  }
  if (m_itemSelectedBkColor || m_itemSelectedTextColor) {
    style += QStringLiteral(" QListWidget::item:selected { %1%2}")
                 .arg(m_itemSelectedBkColor ? "background: " + StyleColor(*m_itemSelectedBkColor) + "; "
                                            : QString(),
                      m_itemSelectedTextColor ? "color: " + StyleColor(*m_itemSelectedTextColor) + "; "
                                              : QString());
  }
  m_drop->setStyleSheet(style);
  // The current row is set once the rows exist; -1 leaves none current.
  m_drop->setCurrentRow(m_curSel);
}

bool CComboUI::ShowDropBox() {
  if (!IsEnabled() || !IsVisible() || m_items.empty()) return false;
  if (!m_drop) {
    m_drop = new QListWidget(GetWidget());
    // As a Qt::Popup the list is a top-level window, so its geometry below is mapped to global
    // coordinates.
    m_drop->setWindowFlags(Qt::Popup);
    m_drop->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Chosen by mouse or by Enter.
    auto choose = [this](QListWidgetItem* row) {
      // The row is read before hiding. The popup closes before SelectItem, so the "itemselect"
      // handler finds it closed.
      const int index = m_drop->row(row);
      const detail::EventScope scope;  // the drop box outlives a window that closes on the choice
      CloseDropBox();
      SelectItem(index);
    };
    QObject::connect(m_drop, &QListWidget::itemClicked, m_drop, choose);
    QObject::connect(m_drop, &QListWidget::itemActivated, m_drop, choose);
  }
  FillDropBox();
  QWidget* widget = GetWidget();
  // Two pixels of border plus each row, so three default rows give 2 + 3 × 22 = 68. The sum is
  // capped at 400, but a dropboxsize height replaces it, up to 4000.
  int height = 2;
  for (const ComboItem& item : m_items) height += item.height > 0 ? item.height : kDefaultItemHeight;
  height = std::min(height, kMaxDropHeight);
  if (m_dropBoxSize.cy > 0) height = m_dropBoxSize.cy;
  const int width = m_dropBoxSize.cx > 0 ? m_dropBoxSize.cx : widget->width();
  QPoint at = widget->mapToGlobal(QPoint(0, widget->height()));
  // Open upwards when there is no room below.
  if (const QScreen* screen = widget->screen()) {
    // A popup that would pass the bottom of the available screen area is moved to end at the
    // combo's top edge.
    if (at.y() + height > screen->availableGeometry().bottom())
      at.setY(widget->mapToGlobal(QPoint(0, 0)).y() - height);
  }
  m_drop->setGeometry(at.x(), at.y(), width, height);
  m_drop->show();
  m_drop->setFocus();
  return true;
}

void CComboUI::CloseDropBox() {
  if (m_drop) m_drop->hide();
}

bool CComboUI::IsDropBoxOpen() const {
  return m_drop && m_drop->isVisible();
}

bool CComboUI::Activate() {
  if (!CControlUI::Activate()) return false;
  // Activation toggles the popup, and closing leaves the selection alone.
  if (IsDropBoxOpen()) {
    CloseDropBox();
    return true;
  }
  return ShowDropBox();
}

bool CComboUI::OnKeyPress(int qtKey) {
  if (!IsEnabled()) return false;
  switch (qtKey) {
    case Qt::Key_Up:
      // Up and Down are consumed even at the first or last item, where they do nothing.
      if (m_curSel > 0) SelectItem(m_curSel - 1);
      return true;
    case Qt::Key_Down:
      if (m_curSel + 1 < GetCount()) SelectItem(m_curSel + 1);
      return true;
    case Qt::Key_F4:
    case Qt::Key_Space:
      Activate();
      return true;
    default:
      return CControlUI::OnKeyPress(qtKey);
  }
}

void CComboUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "dropboxsize") {
    if (auto size = ParseSize(value)) {
      // Both sides are clamped to 0..4000, where 0 keeps the computed height or the combo's width.
      // Unparsable text keeps the previous size.
      m_dropBoxSize = Size{std::clamp(size->cx, 0, 4000), std::clamp(size->cy, 0, 4000)};
    }
  } else if (name == "itemfont") {
    // -1 means no item font, and an unparsable value also resets to -1.
    m_itemFont = static_cast<int>(std::clamp<long long>(ParseNumber(value).value_or(-1), -1, 10000));
  } else if (name == "itemtextcolor") {
    if (auto color = ParseColor(value)) m_itemTextColor = *color;
  } else if (name == "itemselectedtextcolor") {
    if (auto color = ParseColor(value)) m_itemSelectedTextColor = *color;
  } else if (name == "itemselectedbkcolor") {
    if (auto color = ParseColor(value)) m_itemSelectedBkColor = *color;
  } else if (name == "itemhotbkcolor") {
    if (auto color = ParseColor(value)) m_itemHotBkColor = *color;
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void CComboUI::PaintStatusImage(QPainter& painter) {
  PaintStateImages(painter);
}

void CComboUI::PaintText(QPainter& painter) {
  // The chosen item's text; before a choice, the skin's own text (a prompt).
  const ComboItem* item = GetItemAt(m_curSel);
  const std::string text = item ? item->text : CControlUI::GetText();
  if (text.empty()) return;
  Rect padding = GetTextPadding();
  // The control's own text padding wins, and the item's is used only when the control's is all
  // zero.
  if (padding == Rect{} && item) padding = item->textPadding;
  const QRect area(padding.left, padding.top, GetWidth() - padding.left - padding.right,
                   GetHeight() - padding.top - padding.bottom);
  detail::TextFormat format;
  format.endEllipsis = true;
  format.align = Qt::AlignLeft | Qt::AlignVCenter;
  detail::DrawPlainText(painter, area, text, detail::ControlFont(*this),
                        detail::TextColor(CurrentTextColor()), format);
}

}  // namespace zenvo::toolkit
