/*
 * Provides lists and the list elements that make up their rows. CListUI holds a header and a body:
 * the body places the rows and, when a row-shown handler is set, tells it which rows are in view
 * while marking the rest out of view. Each element derives from IListItemUI, which carries its
 * owner list, its row index and whether it is selected; the list keeps these up to date as rows
 * are added and removed, and the element uses them to select rows, move the selection with the
 * arrow keys and pick its colours from the list's ListInfo. Element kinds are registered with the
 * skin builder at start, and double clicks on elements are turned into item-activate notifications
 * by one shared event filter.
 */
#include "toolkit/ListUI.h"

#include <QEvent>
#include <QPainter>

#include "toolkit/Manager.h"
#include "toolkit/SkinBuilder.h"
#include "toolkit/TreeViewUI.h"
#include "toolkit/detail/ControlWidget.h"
#include "toolkit/detail/TextDraw.h"

namespace zenvo::toolkit {

// The rows of a list, top to bottom, each as wide as the list and as high as the element (or
// the list's item height); scrolls when they do not fit.
class CListBodyUI : public CVerticalLayoutUI {
 public:
  // The list owns the body, so the owner pointer is valid for the body's life.
  explicit CListBodyUI(CListUI* owner) : m_owner(owner) {}
  std::string GetClass() const override { return "ListBody"; }

  // Row height comes from the row's fixed height, then the list's item height, then the default.
  int RowHeight(const CControlUI* row) const {
    if (row->GetFixedHeight() > 0) return row->GetFixedHeight();
    const int itemHeight = m_owner->GetItemHeight();
    return itemHeight > 0 ? itemHeight : CListUI::kDefaultItemHeight;
  }

 protected:
  int LayoutChildren(const Rect& client) override {
    // The rows inside the view are told so (when the list wants to know); the others keep
    // their widgets hidden meanwhile.
    const Rect view = ClientRect();
    // Rows are marked only while a handler is set and the body is on screen with some height.
    const bool tell = m_owner->m_rowShown && IsVisible() && view.Height() > 0;
    int y = client.top;
    bool first = true;
    for (auto& item : m_items) {
      if (!InFlow(item.get())) continue;
      // The child gap goes before each row but the first, so no gap follows the last row.
      if (!first) y += GetChildPadding();
      first = false;
      const Rect rc{client.left, y, client.right, y + RowHeight(item.get())};
      // Rows keep their place when others are added below them: only moved rows lay out again.
      if (item->GetPos() != rc) item->SetPos(rc);
      if (tell) {
        // A row counts as in view when any part of it overlaps the view.
        const bool inView = rc.bottom > view.top && rc.top < view.bottom;
        item->SetOutOfView(!inView);
        // The handler runs on every layout for each row in view, not only the first time it is
        // seen.
        if (inView) m_owner->m_rowShown(item.get());
      }
      y = rc.bottom;
    }
    // The rows fill the body's width; only the total height is returned.
    return y - client.top;
  }

 private:
  CListUI* m_owner;
};

namespace {

// The element kinds of lists and trees join the skin vocabulary when the program starts (any
// program that uses a list or a tree links this file).
template <class T>
bool Kind() {
  // Each kind gets a factory that makes a new control of that type.
  return CSkinBuilder::RegisterControlKind(T::kKind, [] { return new T; });
}
// Runs during static initialization; the && chain skips the remaining registrations after the
// first that returns false.
[[maybe_unused]] const bool g_registered = Kind<CListUI>() && Kind<CListContainerElementUI>() &&
                                           Kind<CListLabelElementUI>() && Kind<CListTextElementUI>() &&
                                           Kind<CListHeaderUI>() && Kind<CListHeaderItemUI>() &&
                                           Kind<CTreeViewUI>() && Kind<CTreeNodeUI>();

// Double clicks on a list element (or on a control inside it that passes the press on).
class DoubleClickFilter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Every path returns false, so the event always goes on to the widget as well.
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    auto* widget = dynamic_cast<detail::ControlWidget*>(watched);
    CControlUI* element = widget ? widget->Owner() : nullptr;
    auto* item = dynamic_cast<IListItemUI*>(element);
    // Only a list element that belongs to a list and is enabled sends the notification.
    if (item && item->GetOwner() && element->IsEnabled()) element->SendNotify(kNotifyItemActivate);
    return false;  // the press itself still selects and clicks
  }
};

}  // namespace

// --- IListItemUI --------------------------------------------------------------------------------

bool IListItemUI::ActivateItem(CControlUI& self, const std::shared_ptr<bool>& alive) {
  // An element outside a list reports the activation as handled without selecting anything.
  if (!m_owner) return true;
  m_owner->OnItemClick(&self);
  // A window may remove the row while handling "itemselect"; then there is nothing to click.
  if (*alive && m_owner) self.SendNotify(kNotifyItemClick);
  return true;
}

bool IListItemUI::ItemKeyPress(CControlUI& self, int qtKey) {
  if (!m_owner) return false;
  switch (qtKey) {
    case Qt::Key_Up:
      // Up and Down report the key handled at the first and last row too, where the selection
      // stays put.
      if (m_index > 0) m_owner->SelectItem(m_index - 1, true);
      return true;
    case Qt::Key_Down:
      if (m_index + 1 < m_owner->GetCount()) m_owner->SelectItem(m_index + 1, true);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      self.SendNotify(kNotifyItemActivate);
      return true;
    default:
      return false;
  }
}

void IListItemUI::PaintItemBk(CControlUI& self, QPainter& painter, bool hot) const {
  if (!m_owner) return;
  const ListInfo& info = m_owner->GetListInfo();
  Color color = info.bkColor;
  // A colour whose top byte is 0 is not used: selected comes before hot, hot only counts for
  // enabled elements, and otherwise the list's item background applies.
  if (m_selected && (info.selectedBkColor >> 24) != 0) {
    color = info.selectedBkColor;
  } else if (hot && self.IsEnabled() && (info.hotBkColor >> 24) != 0) {
    color = info.hotBkColor;
  }
  if ((color >> 24) != 0)
    painter.fillRect(QRect(0, 0, self.GetWidth(), self.GetHeight()), detail::FillColor(color));
}

// Text colour comes from, in order: the list's disabled colour for disabled elements, its selected
// and hot colours, the element's own colour, the list's item colour, then the manager's default.
Color IListItemUI::ItemTextColor(const CControlUI& self, bool hot) const {
  const CManagerUI* manager = self.GetManager();
  const Color fallback = manager ? manager->GetDefaultTextColor() : 0xFF000000u;
  if (!m_owner) return self.GetTextColor().value_or(fallback);
  const ListInfo& info = m_owner->GetListInfo();
  if (!self.IsEnabled()) {
    if (info.disabledTextColor) return *info.disabledTextColor;
    return manager ? manager->GetDefaultDisabledColor() : 0xFFA7A6AAu;
  }
  if (m_selected && info.selectedTextColor) return *info.selectedTextColor;
  if (hot && info.hotTextColor) return *info.hotTextColor;
  if (self.GetTextColor()) return *self.GetTextColor();
  return info.textColor.value_or(fallback);
}

void IListItemUI::WatchDoubleClicks(CControlUI& self) {
  // One filter serves every element and is never deleted.
  static auto* filter = new DoubleClickFilter;  // lives as long as the program
  self.GetWidget()->installEventFilter(filter);
}

// --- Elements -------------------------------------------------------------------------------------

CListContainerElementUI::CListContainerElementUI() {
  WatchDoubleClicks(*this);
}

bool CListContainerElementUI::Activate() {
  // If the base activation refuses, the row is neither selected nor clicked.
  if (!CControlUI::Activate()) return false;
  return ActivateItem(*this, AliveToken());
}

bool CListContainerElementUI::OnKeyPress(int qtKey) {
  return ItemKeyPress(*this, qtKey);
}

void CListContainerElementUI::PaintBkColor(QPainter& painter) {
  // The element's own background is painted first and the item colour over it.
  CHorizontalLayoutUI::PaintBkColor(painter);
  PaintItemBk(*this, painter, IsHot());
}

CListLabelElementUI::CListLabelElementUI() {
  WatchDoubleClicks(*this);
}

bool CListLabelElementUI::Activate() {
  if (!CControlUI::Activate()) return false;
  return ActivateItem(*this, AliveToken());
}

bool CListLabelElementUI::OnKeyPress(int qtKey) {
  return ItemKeyPress(*this, qtKey);
}

Color CListLabelElementUI::CurrentTextColor() const {
  return ItemTextColor(*this, IsHot());
}

void CListLabelElementUI::PaintBkColor(QPainter& painter) {
  CControlUI::PaintBkColor(painter);
  PaintItemBk(*this, painter, IsHot());
}

void CListLabelElementUI::PaintItemText(QPainter& painter, const Rect& area, const std::string& text) {
  if (text.empty()) return;
  const ListInfo* info = GetOwner() ? &GetOwner()->GetListInfo() : nullptr;
  // The list's item settings, where set, override the element's own padding and alignment.
  const Rect pad = info && info->textPadding ? *info->textPadding : GetTextPadding();
  const unsigned align = info && info->align ? *info->align : GetTextStyle();
  // HTML is stripped and the rest drawn as plain text, so markup is not rendered in list rows.
  const bool html = IsShowHtml() || (info && info->showHtml);
  QFont font = detail::ControlFont(*this);
  // The list's item font applies only to elements without a font of their own.
  if (GetFont() < 0 && info && info->font >= 0 && GetManager()) {
    font = detail::MakeFont(GetManager()->GetFont(info->font));
  }
  const QRect rect(area.left + pad.left, area.top + pad.top, area.Width() - pad.left - pad.right,
                   area.Height() - pad.top - pad.bottom);
  detail::PaintControlText(painter, rect, html ? detail::StripHtml(text) : text, font,
                           detail::TextColor(CurrentTextColor()), align, IsMultiLine(), IsEndEllipsis());
}

void CListLabelElementUI::PaintText(QPainter& painter) {
  PaintItemText(painter, Rect{0, 0, GetWidth(), GetHeight()}, GetText());
}

void CListTextElementUI::SetText(int subItem, std::string text) {
  // Columns are few; a bound keeps a wrong index from growing the element without end.
  constexpr int kMaxColumns = 64;
  // An index outside 0..63 is ignored without a change.
  if (subItem < 0 || subItem >= kMaxColumns) return;
  // Growing leaves empty texts in any columns skipped.
  if (static_cast<int>(m_texts.size()) <= subItem) m_texts.resize(subItem + 1);
  m_texts[subItem] = std::move(text);
  Invalidate();
}

std::string CListTextElementUI::GetText(int subItem) {
  if (subItem < 0) return {};
  // A list's text callback takes precedence over texts stored in the element.
  if (CListUI* list = GetOwner(); list && list->GetTextCallback()) {
    return list->GetTextCallback()->GetItemText(this, GetIndex(), subItem);
  }
  return subItem < static_cast<int>(m_texts.size()) ? m_texts[subItem] : std::string();
}

std::string CListTextElementUI::GetText() const {
  // The first column stands for the element's text, falling back to the label text when no column
  // is set.
  return m_texts.empty() ? CListLabelElementUI::GetText() : m_texts.front();
}

void CListTextElementUI::PaintText(QPainter& painter) {
  if (!GetOwner()) {
    PaintItemText(painter, Rect{0, 0, GetWidth(), GetHeight()}, GetText());
    return;
  }
  // One text per visible header column, each clipped to its span so a long text cannot run into
  // the next column; without columns one span covers the width.
  const auto spans = GetOwner()->GetColumnSpans(GetWidth());
  for (int column = 0; column < static_cast<int>(spans.size()); ++column) {
    const auto [left, right] = spans[column];
    painter.save();
    painter.setClipRect(QRect(left, 0, right - left, GetHeight()));
    PaintItemText(painter, Rect{left, 0, right, GetHeight()}, GetText(column));
    painter.restore();
  }
}

CListHeaderItemUI::CListHeaderItemUI() {
  // Header items centre their text both ways.
  SetTextStyle(kAlignCenter | kAlignVCenter);
}

CListHeaderUI::CListHeaderUI() {
  SetFixedHeight(CListUI::kDefaultItemHeight);
}

void CListHeaderUI::OnItemAdded(CControlUI*, int) {
  // The list shows its header once the header has columns.
  if (auto* list = dynamic_cast<CListUI*>(GetParent())) list->UpdateHeaderVisibility();
}

// --- CListUI --------------------------------------------------------------------------------------

CListUI::CListUI() {
  // The header is always child 0 and the body child 1; the header stays hidden while it has no
  // columns.
  m_header = new CListHeaderUI;
  m_body = new CListBodyUI(this);
  CVerticalLayoutUI::AddAt(m_header, 0);
  CVerticalLayoutUI::AddAt(m_body, 1);
  UpdateHeaderVisibility();
}

CListUI::~CListUI() {
  // Rows go first, while the list they point at is still whole.
  m_body->RemoveAll();
}

void CListUI::SetRowShownHandler(RowShownHandler handler) {
  m_rowShown = std::move(handler);
  // With no handler no row would be told it is in view again, so every row is marked in view.
  if (!m_rowShown) {
    for (int i = 0; i < m_body->GetCount(); ++i) m_body->GetItemAt(i)->SetOutOfView(false);
  }
  // A new layout lets a new handler hear of the rows already in view.
  m_body->NeedLayout();
}

CContainerUI* CListUI::GetList() const {
  return m_body;
}

bool CListUI::Add(CControlUI* control) {
  return AddAt(control, GetCount());
}

bool CListUI::AddAt(CControlUI* control, int index) {
  if (auto* header = dynamic_cast<CListHeaderUI*>(control)) {
    // A header that already has a parent is refused; otherwise it replaces the current one at slot
    // 0.
    if (header->GetParent()) return false;
    CVerticalLayoutUI::Remove(m_header);
    m_header = header;
    CVerticalLayoutUI::AddAt(header, 0);
    UpdateHeaderVisibility();
    return true;
  }
  // A new row of a list that makes rows when seen is shown once laid out in view.
  if (m_rowShown && control != nullptr && control->GetParent() == nullptr) control->SetOutOfView(true);
  if (!m_body->AddAt(control, index)) {
    // A row that could not be added loses the out-of-view mark it was given above.
    if (control != nullptr && control->GetParent() == nullptr) control->SetOutOfView(false);
    return false;
  }
  if (auto* item = dynamic_cast<IListItemUI*>(control)) {
    // A new row belongs to this list and starts unselected, whatever it was before.
    item->m_owner = this;
    item->m_selected = false;
  }
  // The selection follows its row: with row 3 selected, an insert at 3 makes it 4.
  if (m_curSel >= index) ++m_curSel;
  // Rows from the insertion point on have moved, so their indexes are set again.
  Renumber(index);
  return true;
}

bool CListUI::Remove(CControlUI* control) {
  const int index = m_body->GetItemIndex(control);
  return index >= 0 && RemoveRow(index);
}

bool CListUI::RemoveRow(int index) {
  CControlUI* control = m_body->GetItemAt(index);
  if (!control) return false;
  // Detached first, so the removed element no longer refers to this list.
  if (auto* item = dynamic_cast<IListItemUI*>(control)) item->m_owner = nullptr;
  m_body->Remove(control);
  // Removing the selected row leaves no selection and sends no itemselect.
  if (m_curSel == index) {
    m_curSel = -1;
  } else if (m_curSel > index) {
    --m_curSel;
  }
  Renumber(index);
  return true;
}

void CListUI::RemoveAll() {
  for (int i = 0; i < m_body->GetCount(); ++i) {
    if (auto* item = dynamic_cast<IListItemUI*>(m_body->GetItemAt(i))) item->m_owner = nullptr;
  }
  m_curSel = -1;
  m_body->RemoveAll();
}

int CListUI::GetCount() const {
  return m_body->GetCount();
}

CControlUI* CListUI::GetItemAt(int index) const {
  return m_body->GetItemAt(index);
}

int CListUI::GetItemIndex(const CControlUI* control) const {
  // A list element knows its row; other rows are looked for.
  if (const auto* item = dynamic_cast<const IListItemUI*>(control);
      item != nullptr && item->m_owner == this && m_body->GetItemAt(item->m_index) == control) {
    return item->m_index;
  }
  return m_body->GetItemIndex(control);
}

void CListUI::Renumber(int from) {
  // A negative start renumbers from the first row.
  for (int i = std::max(0, from); i < m_body->GetCount(); ++i) {
    if (auto* item = dynamic_cast<IListItemUI*>(m_body->GetItemAt(i))) item->m_index = i;
  }
}

bool CListUI::SelectItem(int index, bool takeFocus) {
  // -1 clears the selection; a row that is not a list element cannot be selected.
  if (index < -1 || index >= GetCount()) return false;
  CControlUI* control = index >= 0 ? GetItemAt(index) : nullptr;
  auto* item = dynamic_cast<IListItemUI*>(control);
  if (control && !item) return false;
  // Selecting the selected row again only moves focus and sends no notification.
  if (index == m_curSel) {
    if (control && takeFocus) control->SetFocus();
    return true;
  }
  const int old = m_curSel;
  if (auto* previous = dynamic_cast<IListItemUI*>(GetItemAt(old))) {
    previous->m_selected = false;
    GetItemAt(old)->Invalidate();
  }
  m_curSel = index;
  if (item) {
    item->m_selected = true;
    control->Invalidate();
    EnsureVisible(index);
    if (takeFocus) control->SetFocus();
  }
  // Sent after the new state is in place, with the new and the old index.
  SendNotify(kNotifyItemSelect, index, old);
  return true;
}

// Scrolls just far enough to bring the row inside the body's inset: a row top 40 above the view
// top scrolls the body 40 up.
void CListUI::EnsureVisible(int index) {
  CControlUI* row = GetItemAt(index);
  if (!row || !row->IsVisible()) return;
  const Rect& view = m_body->GetPos();
  const Rect& at = row->GetPos();
  const Rect& inset = m_body->GetInset();
  if (at.top < view.top + inset.top) {
    m_body->SetScrollPos(m_body->GetScrollPos() - (view.top + inset.top - at.top));
  } else if (at.bottom > view.bottom - inset.bottom) {
    m_body->SetScrollPos(m_body->GetScrollPos() + (at.bottom - (view.bottom - inset.bottom)));
  }
}

void CListUI::OnItemClick(CControlUI* element) {
  const int index = GetItemIndex(element);
  if (index >= 0) SelectItem(index);
}

void CListUI::SetHeaderHidden(bool hidden) {
  m_headerHidden = hidden;
  UpdateHeaderVisibility();
}

void CListUI::UpdateHeaderVisibility() {
  // An empty header takes no room either.
  m_header->SetVisible(!m_headerHidden && m_header->GetCount() > 0);
}

void CListUI::SetItemHeight(int height) {
  // 0 makes rows use the default item height.
  m_info.itemHeight = std::clamp(height, 0, 10000);
  m_body->Relayout();
}

void CListUI::SetItemTextColor(Color color) {
  m_info.textColor = color;
  InvalidateItems();
}

void CListUI::SetSelectedItemBkColor(Color color) {
  m_info.selectedBkColor = color;
  InvalidateItems();
}

void CListUI::SetHotItemBkColor(Color color) {
  m_info.hotBkColor = color;
  InvalidateItems();
}

// Spans run left to right from 0: width 300 with columns fixed 100, stretch and stretch gives
// (0,100), (100,200), (200,300).
std::vector<std::pair<int, int>> CListUI::GetColumnSpans(int width) const {
  std::vector<int> widths;
  int fixed = 0;
  int stretch = 0;
  for (int i = 0; i < m_header->GetCount(); ++i) {
    const CControlUI* column = m_header->GetItemAt(i);
    if (!column->IsVisible()) continue;
    widths.push_back(column->GetFixedWidth());
    fixed += column->GetFixedWidth();
    if (column->GetFixedWidth() == 0) ++stretch;
  }
  if (widths.empty()) return {{0, width}};
  // The stretching columns share what the fixed ones leave, none when they take it all; pixels
  // lost to the division are left at the right.
  const int share = stretch > 0 ? std::max(0, width - fixed) / stretch : 0;
  std::vector<std::pair<int, int>> spans;
  int x = 0;
  for (int w : widths) {
    const int right = x + (w > 0 ? w : share);
    spans.emplace_back(x, right);
    x = right;
  }
  return spans;
}

void CListUI::SetTextCallback(IListCallbackUI* callback) {
  m_callback = callback;
  InvalidateItems();
}

void CListUI::InvalidateItems() {
  for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->Invalidate();
}

void CListUI::SetAttribute(std::string_view name, std::string_view value) {
  // A value that does not parse leaves the colour as it was, but the rows are still repainted.
  auto color = [&](std::optional<Color>& slot) {
    if (auto c = ParseColor(value)) slot = *c;
    InvalidateItems();
  };
  auto fill = [&](Color& slot) {
    if (auto c = ParseColor(value)) slot = *c;
    InvalidateItems();
  };
  if (name == "header") {
    // Any value other than "hidden" shows the header, if it has columns.
    SetHeaderHidden(value == "hidden");
  } else if (name == "itemheight") {
    if (auto n = ParseNumber(value)) SetItemHeight(static_cast<int>(std::clamp<long long>(*n, 0, 10000)));
  } else if (name == "itemfont") {
    if (auto n = ParseNumber(value)) m_info.font = static_cast<int>(std::clamp<long long>(*n, -1, 100000));
  } else if (name == "itemalign") {
    // Parsed on top of the current item alignment, or left and vertically centred if none is set.
    m_info.align = ParseAlign(value, m_info.align.value_or(kAlignLeft | kAlignVCenter));
  } else if (name == "itemtextpadding") {
    if (auto rc = ParseRect(value)) m_info.textPadding = *rc;
  } else if (name == "itemtextcolor") {
    color(m_info.textColor);
  } else if (name == "itemselectedtextcolor") {
    color(m_info.selectedTextColor);
  } else if (name == "itemhottextcolor") {
    color(m_info.hotTextColor);
  } else if (name == "itemdisabledtextcolor") {
    color(m_info.disabledTextColor);
  } else if (name == "itembkcolor") {
    fill(m_info.bkColor);
  } else if (name == "itemselectedbkcolor") {
    fill(m_info.selectedBkColor);
  } else if (name == "itemhotbkcolor") {
    fill(m_info.hotBkColor);
  } else if (name == "itemshowhtml") {
    m_info.showHtml = ParseBool(value);
  } else if (name == "vscrollbar" || name == "hscrollbar") {
    // Scroll bars go to the body, which is what scrolls the rows.
    m_body->SetAttribute(name, value);
  } else {
    CVerticalLayoutUI::SetAttribute(name, value);
  }
}

}  // namespace zenvo::toolkit
