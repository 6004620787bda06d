/*
 * Containers own their children and place them in a deferred pass. Structural changes call
 * NeedLayout, which records the container in a process-wide pending set and queues one zero-delay
 * timer that lays out the outermost pending containers. Getters of layout results flush the set
 * first when no layout is running. Each in-flow child fills the client area less its padding,
 * floating children sit at their own offsets, and a vertical QScrollBar appears when content
 * outgrows the area.
 */
#include "toolkit/Container.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <unordered_set>

#include "toolkit/Manager.h"
#include "toolkit/detail/ControlWidget.h"

namespace zenvo::toolkit {
namespace {
constexpr int kScrollBarWidth = 8;
constexpr int kWheelStep = 40;

// Containers whose layout is due (UI thread only).
std::unordered_set<CContainerUI*>& Pending() {
  static std::unordered_set<CContainerUI*> pending;
  return pending;
}
// At most one flush timer is queued at a time.
bool g_flushPosted = false;
// Set while the pending set drains, so a nested LayOutPending returns at once.
bool g_flushing = false;
// Counts Relayout calls in progress. Getters flush only at zero, so a query during layout starts
// no other layout.
int g_layoutDepth = 0;

}  // namespace

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
  // A pending container leaves the set before destruction, or the next flush would lay out a freed
  // object.
  if (m_layoutNeeded) Pending().erase(this);
  m_items.clear();
  if (m_scrollBar) detail::ControlWidget::Dispose(m_scrollBar);
}

bool CContainerUI::Add(CControlUI* control) {
  return AddAt(control, GetCount());
}

bool CContainerUI::AddAt(CControlUI* control, int index) {
  // The container refuses null, an already parented control, itself, or an index outside 0..count,
  // and the caller keeps ownership. On success this container owns the control and will delete it.
  if (!control || control->GetParent() || control == this || index < 0 || index > GetCount()) return false;
  m_items.insert(m_items.begin() + index, std::unique_ptr<CControlUI>(control));
  control->SetManager(GetManager(), this);
  // Widgets stack in the order of the children; floating ones above the flow.
  if (index + 1 < GetCount()) control->GetWidget()->stackUnder(m_items[index + 1]->GetWidget());
  if (m_scrollBar) m_scrollBar->raise();
  OnItemAdded(control, index);
  NeedLayout();
  return true;
}

void CContainerUI::OnItemAdded(CControlUI*, int) {}

CControlUI* CContainerUI::Detach(CControlUI* control) {
  const int index = GetItemIndex(control);
  if (index < 0) return nullptr;
  // Ownership passes back to the caller. The widget is hidden and unparented so it no longer shows
  // inside this container.
  CControlUI* item = m_items[index].release();
  m_items.erase(m_items.begin() + index);
  item->GetWidget()->hide();
  item->GetWidget()->setParent(nullptr);
  item->SetOutOfView(false);  // out of view of this container only
  // The control leaves the window: it must not reach for its manager any more.
  item->SetManager(nullptr, nullptr);
  NeedLayout();
  return item;
}

bool CContainerUI::Remove(CControlUI* control) {
  CControlUI* item = Detach(control);
  // Deleting null does nothing, so a control that is not a child is neither freed nor reported
  // removed.
  delete item;
  return item != nullptr;
}

void CContainerUI::RemoveAll() {
  m_items.clear();
  m_scrollY = 0;
  NeedLayout();
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_items[index].get();
}

int CContainerUI::GetItemIndex(const CControlUI* control) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (m_items[i].get() == control) return i;
  }
  return -1;
}

bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
  const int from = GetItemIndex(control);
  if (from < 0 || index < 0 || index >= GetCount()) return false;
  // `index` is the final position: with three items, moving index 0 to 2 erases it and then
  // inserts at the end.
  auto item = std::move(m_items[from]);
  m_items.erase(m_items.begin() + from);
  m_items.insert(m_items.begin() + index, std::move(item));
  NeedLayout();
  return true;
}

void CContainerUI::SetInset(const Rect& inset) {
  m_inset = inset;
  Relayout();
}

void CContainerUI::SetChildPadding(int padding) {
  m_childPadding = std::max(0, padding);
  Relayout();
}

void CContainerUI::EnableScrollBar(bool vertical, bool horizontal) {
  m_vscrollEnabled = vertical;
  m_hscrollEnabled = horizontal;
  if (vertical && !m_scrollBar) {
    m_scrollBar = new QScrollBar(Qt::Vertical, GetWidget());
    m_scrollBar->setStyleSheet(
        QStringLiteral("QScrollBar:vertical{background:transparent;width:8px;margin:0}"
                       "QScrollBar::handle:vertical{background:#80A0A0A0;border-radius:4px;min-height:24px}"
                       "QScrollBar::add-line,QScrollBar::sub-line{height:0}"
                       "QScrollBar::add-page,QScrollBar::sub-page{background:none}"));
    m_scrollBar->hide();
    // The check ends the loop that UpdateScrollBar's setValue would start, since that reports a
    // value the container already has.
    QObject::connect(m_scrollBar, &QScrollBar::valueChanged, [this](int value) {
      if (value != m_scrollY) SetScrollPos(value);
    });
  }
  Relayout();
}

bool CContainerUI::IsVScrollBarShown() const {
  LayOutPendingWhenIdle();
  return m_scrollShown;
}

int CContainerUI::GetScrollPos() const {
  LayOutPendingWhenIdle();
  return m_scrollY;
}

int CContainerUI::GetContentHeight() const {
  LayOutPendingWhenIdle();
  return m_contentHeight;
}

int CContainerUI::GetScrollRange() const {
  LayOutPendingWhenIdle();
  const Rect client = ClientRect();
  // Content 500 high in a 300 high client area gives a range of 200. Content that fits gives 0.
  return std::max(0, m_contentHeight - client.Height());
}

void CContainerUI::SetScrollPos(int y) {
  y = std::clamp(y, 0, GetScrollRange());
  if (y == m_scrollY) return;
  m_scrollY = y;
  Relayout();
}

bool CContainerUI::OnWheel(int delta) {
  if (!m_scrollShown) return false;
  // A 120 notch moves 40 pixels, and positive deltas scroll up. Integer division drops deltas
  // under a notch, so 60 moves nothing.
  SetScrollPos(m_scrollY - delta / 120 * kWheelStep);
  return true;
}

void CContainerUI::ScrollIntoView(const CControlUI* control) {
  if (control == nullptr) return;
  LayOutPendingWhenIdle();
  for (CContainerUI* up = control->GetParent(); up != nullptr; up = up->GetParent()) {
    if (!up->m_scrollShown) continue;
    const Rect view = up->ClientRect();
    const Rect& at = control->GetPos();
    if (at.top < view.top) {
      up->SetScrollPos(up->m_scrollY - (view.top - at.top));
    } else if (at.bottom > view.bottom) {
      // Scrolling down covers the overhang but never pushes the control's top above the view's
      // top. In a 100–300 view, a control at 250–600 moves by 150, not 300.
      up->SetScrollPos(up->m_scrollY + std::min(at.bottom - view.bottom, at.top - view.top));
    }
  }
}

CControlUI* CContainerUI::FindControl(std::string_view name) {
  // The search is depth-first in child order, with the container itself first, and returns the
  // first match.
  if (CControlUI* self = CControlUI::FindControl(name)) return self;
  return FindSubControl(name);
}

CControlUI* CContainerUI::FindSubControl(std::string_view name) {
  for (auto& item : m_items) {
    if (CControlUI* found = item->FindControl(name)) return found;
  }
  return nullptr;
}

void CContainerUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "inset") {
    if (auto rc = ParseRect(value)) SetInset(*rc);
  } else if (name == "childpadding") {
    if (auto n = ParseNumber(value)) SetChildPadding(static_cast<int>(std::clamp<long long>(*n, 0, 10000)));
  } else if (name == "vscrollbar") {
    EnableScrollBar(ParseBool(value), m_hscrollEnabled);
  } else if (name == "hscrollbar") {
    EnableScrollBar(m_vscrollEnabled, ParseBool(value));
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void CContainerUI::SetManager(CManagerUI* manager, CContainerUI* parent) {
  CControlUI::SetManager(manager, parent);
  // Children join with this container as parent, so a whole subtree moves to the new window at
  // once.
  for (auto& item : m_items) item->SetManager(manager, this);
}

void CContainerUI::SetVisible(bool visible) {
  CControlUI::SetVisible(visible);
}

void CContainerUI::SetEnabled(bool enabled) {
  CControlUI::SetEnabled(enabled);
  for (auto& item : m_items) item->SetEnabled(enabled);
}

void CContainerUI::SetPos(const Rect& rc) {
  CControlUI::SetPos(rc);
  Relayout();
}

Rect CContainerUI::ClientRect() const {
  const Rect& pos = GetPos();
  Rect client{pos.left + m_inset.left, pos.top + m_inset.top, pos.right - m_inset.right,
              pos.bottom - m_inset.bottom};
  // A shown bar takes its width off the right edge. Sizes stay non-negative when the inset exceeds
  // the position.
  if (m_scrollShown) client.right -= kScrollBarWidth;
  client.right = std::max(client.left, client.right);
  client.bottom = std::max(client.top, client.bottom);
  return client;
}

void CContainerUI::NeedLayout() {
  // A change made while this container places its children is part of that layout.
  if (m_inLayout || m_layoutNeeded) return;
  m_layoutNeeded = true;
  Pending().insert(this);
  if (g_flushPosted) return;
  // Without a QCoreApplication no timer can fire, so the layout happens at once.
  if (QCoreApplication::instance() == nullptr) {
    // No event loop to wait for.
    LayOutPending();
    return;
  }
  g_flushPosted = true;
  QTimer::singleShot(0, [] {
    g_flushPosted = false;
    LayOutPending();
  });
}

void CContainerUI::LayOutPending() {
  if (g_flushing) return;
  g_flushing = true;
  auto& pending = Pending();
  while (!pending.empty()) {
    // The outermost container that needs it: laying it out places the ones inside too.
    CContainerUI* top = *pending.begin();
    for (CContainerUI* up = top->GetParent(); up != nullptr; up = up->GetParent()) {
      if (up->m_layoutNeeded) top = up;
    }
    // Relayout removes top from the set first, and nested containers are laid out through their
    // SetPos, so each round shrinks the set.
    top->Relayout();
  }
  g_flushing = false;
}

void CContainerUI::LayOutPendingWhenIdle() {
  if (g_layoutDepth == 0 && !g_flushing && !Pending().empty()) LayOutPending();
}

void CContainerUI::Relayout() {
  // The pending mark is cleared even when this call returns early for being inside its own layout.
  if (m_layoutNeeded) {
    m_layoutNeeded = false;
    Pending().erase(this);
  }
  if (m_inLayout) return;
  m_inLayout = true;
  ++g_layoutDepth;
  Rect client = ClientRect();
  // Children shift up by the scroll position; floating children, placed later, do not.
  client.top -= m_scrollY;
  client.bottom -= m_scrollY;
  m_contentHeight = LayoutChildren(client);
  // Show or hide the scroll bar when the content outgrows the container (or fits again).
  const bool need = m_vscrollEnabled && m_contentHeight > ClientRect().Height() && GetHeight() > 0;
  // Showing the bar narrows the client area, and hiding it resets the scroll, so the children are
  // laid out again to match.
  if (need != m_scrollShown) {
    m_scrollShown = need;
    if (!need) m_scrollY = 0;
    client = ClientRect();
    client.top -= m_scrollY;
    client.bottom -= m_scrollY;
    m_contentHeight = LayoutChildren(client);
  }
  const int range = GetScrollRange();
  // Shrunken content can leave the old position past the end, so it is clamped and the children
  // are placed a third time.
  if (m_scrollY > range) {
    m_scrollY = range;
    client = ClientRect();
    client.top -= m_scrollY;
    client.bottom -= m_scrollY;
    LayoutChildren(client);
  }
  for (auto& item : m_items) {
    if (item->IsVisible() && item->IsFloat()) PlaceFloat(item.get());
  }
  UpdateScrollBar();
  --g_layoutDepth;
  m_inLayout = false;
}

void CContainerUI::UpdateScrollBar() {
  if (!m_scrollBar) return;
  if (!m_scrollShown) {
    m_scrollBar->hide();
    return;
  }
  const Rect client = ClientRect();
  const Rect& pos = GetPos();
  // Geometry is in the container widget's own coordinates, hence the subtraction of pos.
  m_scrollBar->setGeometry(client.right - pos.left, client.top - pos.top, kScrollBarWidth, client.Height());
  m_scrollBar->setRange(0, GetScrollRange());
  m_scrollBar->setPageStep(std::max(1, client.Height()));
  m_scrollBar->setSingleStep(kWheelStep);
  m_scrollBar->setValue(m_scrollY);
  m_scrollBar->show();
  m_scrollBar->raise();
}

// The maximum counts only when positive, the minimum wins over it, and the result is never
// negative. Width 200 with max 100 and min 150 gives 150.
int CContainerUI::ClampWidth(const CControlUI* child, int width) {
  if (child->GetMaxWidth() > 0) width = std::min(width, child->GetMaxWidth());
  width = std::max(width, child->GetMinWidth());
  return std::max(0, width);
}

int CContainerUI::ClampHeight(const CControlUI* child, int height) {
  if (child->GetMaxHeight() > 0) height = std::min(height, child->GetMaxHeight());
  height = std::max(height, child->GetMinHeight());
  return std::max(0, height);
}

void CContainerUI::PlaceFloat(CControlUI* child) {
  const Rect& pos = GetPos();
  const Rect& at = child->GetFloatPos();
  // A float rectangle side that is empty falls back to the fixed size. Offsets are from the
  // container's corner, not its client area.
  int width = at.Width() > 0 ? at.Width() : child->GetFixedWidth();
  int height = at.Height() > 0 ? at.Height() : child->GetFixedHeight();
  child->SetPos(Rect{pos.left + at.left, pos.top + at.top, pos.left + at.left + ClampWidth(child, width),
                     pos.top + at.top + ClampHeight(child, height)});
}

int CContainerUI::LayoutChildren(const Rect& client) {
  int content = 0;
  for (auto& item : m_items) {
    if (!InFlow(item.get())) continue;
    const Rect& pad = item->GetPadding();
    const int width =
        item->GetFixedWidth() > 0 ? item->GetFixedWidth() : client.Width() - pad.left - pad.right;
    const int height =
        item->GetFixedHeight() > 0 ? item->GetFixedHeight() : client.Height() - pad.top - pad.bottom;
    const int left = client.left + pad.left;
    const int top = client.top + pad.top;
    // Every in-flow child starts at the same client corner, so they overlap. The content height is
    // the tallest child including its vertical padding.
    item->SetPos(
        Rect{left, top, left + ClampWidth(item.get(), width), top + ClampHeight(item.get(), height)});
    content = std::max(content, pad.top + item->GetHeight() + pad.bottom);
  }
  return content;
}

}  // namespace zenvo::toolkit
