/*
 * Lays out a container's children along one axis, in a grid of tiles, or stacked as pages of which
 * one is shown. The vertical and horizontal layouts hand the free length to Distribute, which
 * fills each Span's size, then place the in-flow children one after another with their padding and
 * the child gap between them. The tile layout either places its own children in rows or, with a
 * tile source, keeps a pool of tiles for only the rows in view, records in m_boundIndex which item
 * each tile shows, and reorders m_items so the children follow their items. The tab layout gives
 * every page the client area and keeps m_curSel on the same page as pages are added and removed.
 */
#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

#include "toolkit/Container.h"

namespace zenvo::toolkit {
namespace {

// One child along the layout's axis.
struct Span {
  int fixed;  // 0 = stretch
  int min;
  int max;  // 0 = none
  // Set by Distribute; the layouts read it after the call.
  int size = 0;
};

// The maximum is applied first and then the minimum and zero, so a minimum above the maximum wins:
// with min 80 and max 50, any value gives 80, and a negative value gives at least 0.
int Clamp(const Span& s, int v) {
  if (s.max > 0) v = std::min(v, s.max);
  return std::max({v, s.min, 0});
}

// Fixed spans take their size; stretching spans share what is left equally, and a span held
// by its minimum or maximum leaves the rest to the others.
void Distribute(std::vector<Span>& spans, int available) {
  // Fixed spans are subtracted here and may drive this below zero; the shares below then count it
  // as 0, so the stretching spans get only their minimums.
  int left = available;
  std::vector<Span*> stretch;
  for (Span& s : spans) {
    if (s.fixed > 0) {
      s.size = Clamp(s, s.fixed);
      left -= s.size;
    } else {
      stretch.push_back(&s);
    }
  }
  // With 300 free, one fixed span of 100 and stretching spans A (max 40) and B: left is 200 and
  // the share is 100; A clamps to 40, leaving 160, and the next pass gives B 160.
  bool changed = true;
  while (changed && !stretch.empty()) {
    changed = false;
    const int share = std::max(0, left) / static_cast<int>(stretch.size());
    for (auto it = stretch.begin(); it != stretch.end(); ++it) {
      const int clamped = Clamp(**it, share);
      if (clamped != share) {
        (*it)->size = clamped;
        left -= clamped;
        // The erase invalidates the iterator, so the pass stops and the share is computed again
        // from what is left; each pass settles one span, so the loop ends after at most as many
        // passes as there are stretching spans.
        stretch.erase(it);
        changed = true;
        break;
      }
    }
  }
  if (stretch.empty()) return;
  const int count = static_cast<int>(stretch.size());
  const int share = std::max(0, left) / count;
  // The pixels lost to the division go one each to the first spans: 100 over 3 gives 34, 33, 33.
  int extra = std::max(0, left) - share * count;
  for (Span* s : stretch) {
    s->size = share + (extra > 0 ? 1 : 0);
    if (extra > 0) --extra;
  }
}

}  // namespace

// Returns the height actually used, which can exceed the client height when fixed sizes and
// minimums add up to more than there is room for.
int CVerticalLayoutUI::LayoutChildren(const Rect& client) {
  std::vector<CControlUI*> flow;
  std::vector<Span> spans;
  int paddings = 0;
  for (auto& item : m_items) {
    if (!InFlow(item.get())) continue;
    flow.push_back(item.get());
    spans.push_back(Span{item->GetFixedHeight(), item->GetMinHeight(), item->GetMaxHeight()});
    // Child paddings count against the length to share, like the gaps between children.
    paddings += item->GetPadding().top + item->GetPadding().bottom;
  }
  if (flow.empty()) return 0;
  // One gap between each pair of in-flow children, none at the ends.
  const int gaps = GetChildPadding() * (static_cast<int>(flow.size()) - 1);
  Distribute(spans, client.Height() - gaps - paddings);
  int y = client.top;
  for (std::size_t i = 0; i < flow.size(); ++i) {
    CControlUI* child = flow[i];
    const Rect& pad = child->GetPadding();
    const int avail = client.Width() - pad.left - pad.right;
    // The width is not shared: each child gets its fixed width or the full inner width, clamped,
    // and sits at its left padding.
    const int width = ClampWidth(child, child->GetFixedWidth() > 0 ? child->GetFixedWidth() : avail);
    y += pad.top;
    child->SetPos(Rect{client.left + pad.left, y, client.left + pad.left + width, y + spans[i].size});
    // The child gap is added after every child but the last, matching the gaps subtracted before
    // Distribute.
    y += spans[i].size + pad.bottom + (i + 1 < flow.size() ? GetChildPadding() : 0);
  }
  return y - client.top;
}

// Unlike the vertical layout, the result is the tallest child's height with its padding, not the
// width used.
int CHorizontalLayoutUI::LayoutChildren(const Rect& client) {
  std::vector<CControlUI*> flow;
  std::vector<Span> spans;
  int paddings = 0;
  for (auto& item : m_items) {
    if (!InFlow(item.get())) continue;
    flow.push_back(item.get());
    spans.push_back(Span{item->GetFixedWidth(), item->GetMinWidth(), item->GetMaxWidth()});
    paddings += item->GetPadding().left + item->GetPadding().right;
  }
  if (flow.empty()) return 0;
  const int gaps = GetChildPadding() * (static_cast<int>(flow.size()) - 1);
  Distribute(spans, client.Width() - gaps - paddings);
  int x = client.left;
  int content = 0;
  for (std::size_t i = 0; i < flow.size(); ++i) {
    CControlUI* child = flow[i];
    const Rect& pad = child->GetPadding();
    const int avail = client.Height() - pad.top - pad.bottom;
    const int height = ClampHeight(child, child->GetFixedHeight() > 0 ? child->GetFixedHeight() : avail);
    x += pad.left;
    child->SetPos(Rect{x, client.top + pad.top, x + spans[i].size, client.top + pad.top + height});
    x += spans[i].size + pad.right + (i + 1 < flow.size() ? GetChildPadding() : 0);
    // Heights are not stretched by Distribute; each child takes its fixed height or the full inner
    // height.
    content = std::max(content, pad.top + height + pad.bottom);
  }
  return content;
}

void CTileLayoutUI::SetItemSize(Size size) {
  // Negative parts become 0, which makes the layout fall back to the cell width for that side.
  m_itemSize = Size{std::max(0, size.cx), std::max(0, size.cy)};
  Relayout();
}

void CTileLayoutUI::SetColumns(int columns) {
  // 0 lets GridFor derive the column count from the item width.
  m_columns = std::clamp(columns, 0, 1000);
  Relayout();
}

void CTileLayoutUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "itemsize") {
    if (auto size = ParseSize(value)) SetItemSize(*size);
  } else if (name == "columns") {
    // The clamp happens on the parsed long long so a huge value cannot wrap when cast to int.
    if (auto n = ParseNumber(value)) SetColumns(static_cast<int>(std::clamp<long long>(*n, 0, 1000)));
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

void CTileLayoutUI::SetTileSource(std::unique_ptr<ITileSource> source) {
  // The tiles of the previous source are dropped with their bindings; the new source creates its
  // own on the next layout.
  RemoveAll();
  m_boundIndex.clear();
  m_source = std::move(source);
  NeedLayout();
}

void CTileLayoutUI::TilesChanged() {
  // Every tile forgets its item but stays in the pool, so the next layout binds each shown item
  // again through the source.
  std::fill(m_boundIndex.begin(), m_boundIndex.end(), -1);
  NeedLayout();
}

int CTileLayoutUI::GetTileIndex(const CControlUI* tile) const {
  // A pending layout runs first so the bindings asked about are current; a tile that is not a
  // child, not visible or not bound gives -1.
  LayOutPendingWhenIdle();
  const int slot = GetItemIndex(tile);
  return slot >= 0 && slot < static_cast<int>(m_boundIndex.size()) && tile->IsVisible() ? m_boundIndex[slot] : -1;
}

CTileLayoutUI::Grid CTileLayoutUI::GridFor(const Rect& client) const {
  const int gap = GetChildPadding();
  Grid grid;
  grid.columns = m_columns;
  if (grid.columns <= 0) {
    // Without a column count, as many items fit as the width allows, counting a gap after each:
    // width 500, gap 10, item width 90 gives 510 / 100 = 5 columns, and never fewer than 1.
    grid.columns = m_itemSize.cx > 0 ? std::max(1, (client.Width() + gap) / (m_itemSize.cx + gap)) : 1;
  }
  // A given column count (or no item width) splits the width evenly: 4 columns in 500 with gap 10
  // give (500 - 30) / 4 = 117 per cell.
  grid.cellWidth = m_columns > 0 || m_itemSize.cx <= 0
                       ? std::max(0, (client.Width() - gap * (grid.columns - 1)) / grid.columns)
                       : m_itemSize.cx;
  return grid;
}

int CTileLayoutUI::LayoutSourceTiles(const Rect& client) {
  const int gap = GetChildPadding();
  const Grid grid = GridFor(client);
  const int count = std::max(0, m_source->GetTileCount());
  const int width = m_itemSize.cx > 0 ? m_itemSize.cx : grid.cellWidth;
  // Without an item height tiles are as high as a cell is wide.
  const int height = m_itemSize.cy > 0 ? m_itemSize.cy : grid.cellWidth;
  const int rowStep = height + gap;
  // Rounds up, so a partial last row counts: 11 items in 5 columns make 3 rows.
  const int rows = (count + grid.columns - 1) / grid.columns;
  // The rows in view, and a spare one each side, while the layout is shown.
  const Rect view = ClientRect();
  int firstItem = 0;
  int shown = 0;
  if (IsVisible() && view.Height() > 0 && rowStep > 0 && rows > 0) {
    // With a row step of 100 and the view starting 250 below the client top, row 2 is the first
    // seen, so row 1 is the first laid out; the last row is likewise one past the last seen row,
    // but never past the last row.
    const int firstRow = std::max(0, (view.top - client.top) / rowStep - 1);
    const int lastRow = std::min(rows - 1, (view.bottom - client.top) / rowStep + 1);
    firstItem = firstRow * grid.columns;
    // Nothing is shown while the layout is hidden or has no height; the loop after the binding
    // pass then hides every tile.
    shown = std::max(0, std::min(count, (lastRow + 1) * grid.columns) - firstItem);
  }
  // When the children no longer match the recorded bindings in count, every binding is dropped and
  // each shown item is bound again.
  if (m_boundIndex.size() != m_items.size()) m_boundIndex.assign(m_items.size(), -1);
  // The pool only grows, to as many tiles as items shown; if the source gives no tile or Add
  // refuses it, the tile is deleted and fewer items are shown.
  while (GetCount() < shown) {
    CControlUI* tile = m_source->CreateTile();
    if (tile == nullptr || !Add(tile)) {
      delete tile;
      break;
    }
    m_boundIndex.push_back(-1);
  }
  const int pool = GetCount();
  shown = std::min(shown, pool);
  // A tile that already shows an item in view keeps it; the other items take the free tiles.
  const int lastItem = firstItem + shown;
  std::vector<int> slotOf(static_cast<std::size_t>(shown), -1);
  std::vector<int> freeSlots;
  for (int slot = 0; slot < pool; ++slot) {
    const int index = m_boundIndex[slot];
    // If two tiles claim the same item, the first keeps it and the second becomes free.
    if (index >= firstItem && index < lastItem && slotOf[index - firstItem] < 0) {
      slotOf[index - firstItem] = slot;
    } else {
      freeSlots.push_back(slot);
    }
  }
  std::size_t nextFree = 0;
  for (int index = firstItem; index < lastItem; ++index) {
    int& slot = slotOf[index - firstItem];
    // There are always enough free slots: the pool holds at least as many tiles as items shown,
    // and every tile not kept by an item in view is free.
    if (slot < 0) slot = freeSlots[nextFree++];
    CControlUI* tile = m_items[slot].get();
    // Only tiles whose item changed are bound again, so a scroll of one row rebinds only that
    // row's tiles.
    if (m_boundIndex[slot] != index) {
      m_source->BindTile(tile, index);
      m_boundIndex[slot] = index;
    }
    if (!tile->IsVisible()) tile->SetVisible(true);
    const int column = index % grid.columns;
    const int tileWidth = ClampWidth(tile, width);
    // A tile narrower than its cell is centred in it.
    const int left = client.left + column * (grid.cellWidth + gap) + std::max(0, (grid.cellWidth - tileWidth) / 2);
    const int top = client.top + (index / grid.columns) * rowStep;
    tile->SetPos(Rect{left, top, left + tileWidth, top + ClampHeight(tile, height)});
  }
  // Tiles left free are unbound and hidden, so GetTileIndex reports -1 for them.
  for (; nextFree < freeSlots.size(); ++nextFree) {
    const int slot = freeSlots[nextFree];
    m_boundIndex[slot] = -1;
    if (m_items[slot]->IsVisible()) m_items[slot]->SetVisible(false);
  }
  PutTilesInItemOrder();
  // The height covers every row of the source, not just the pooled ones, so the scroll range
  // reaches all items.
  return rows > 0 ? rows * rowStep - gap : 0;
}

void CTileLayoutUI::PutTilesInItemOrder() {
  // The children follow the items they show, unused ones last: Tab goes through the tiles in
  // the order they are seen.
  const auto key = [this](std::size_t slot) {
    // Unbound tiles sort after all bound ones.
    return m_boundIndex[slot] < 0 ? std::numeric_limits<int>::max() : m_boundIndex[slot];
  };
  const auto before = [&](std::size_t a, std::size_t b) { return key(a) < key(b); };
  std::vector<std::size_t> order(m_items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Most layouts change no order, and then no child is moved.
  if (std::is_sorted(order.begin(), order.end(), before)) return;
  // A stable sort keeps unbound tiles in their present order among themselves.
  std::stable_sort(order.begin(), order.end(), before);
  std::vector<std::unique_ptr<CControlUI>> items;
  std::vector<int> bound;
  items.reserve(order.size());
  bound.reserve(order.size());
  for (const std::size_t slot : order) {
    // Children and bindings are rebuilt in the same order so each slot still pairs a tile with its
    // item.
    items.push_back(std::move(m_items[slot]));
    bound.push_back(m_boundIndex[slot]);
  }
  m_items = std::move(items);
  m_boundIndex = std::move(bound);
}

// Without a source the children fill the rows left to right, one cell each; a row is as high as
// its tallest child.
int CTileLayoutUI::LayoutChildren(const Rect& client) {
  if (m_source != nullptr) return LayoutSourceTiles(client);
  const int gap = GetChildPadding();
  const Grid grid = GridFor(client);
  const int columns = grid.columns;
  const int cellWidth = grid.cellWidth;
  int column = 0;
  int y = client.top;
  int rowHeight = 0;
  for (auto& item : m_items) {
    if (!InFlow(item.get())) continue;
    // Size comes from the layout's item size first, then the child's fixed size, then the cell
    // width, and is clamped by the child's limits.
    const int width = ClampWidth(item.get(), m_itemSize.cx > 0           ? m_itemSize.cx
                                             : item->GetFixedWidth() > 0 ? item->GetFixedWidth()
                                                                         : cellWidth);
    const int height = ClampHeight(item.get(), m_itemSize.cy > 0            ? m_itemSize.cy
                                               : item->GetFixedHeight() > 0 ? item->GetFixedHeight()
                                                                            : cellWidth);
    const int cellLeft = client.left + column * (cellWidth + gap);
    const int left = cellLeft + std::max(0, (cellWidth - width) / 2);
    item->SetPos(Rect{left, y, left + width, y + height});
    rowHeight = std::max(rowHeight, height);
    if (++column == columns) {
      column = 0;
      y += rowHeight + gap;
      rowHeight = 0;
    }
  }
  if (column == 0 && y > client.top) y -= gap;  // no gap after the last full row
  // After a full last row rowHeight is 0 and the trimmed gap is all that changes; a partial row
  // adds its height.
  return y + rowHeight - client.top;
}

bool CTabLayoutUI::SelectItem(int index) {
  // -1 is refused here; no page is left without a selection by this call.
  if (index < 0 || index >= GetCount()) return false;
  m_curSel = index;
  ShowSelected();
  return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* control) {
  return SelectItem(GetItemIndex(control));
}

void CTabLayoutUI::ShowSelected() {
  // Only the selected page is shown; any other index, including -1, hides all.
  for (int i = 0; i < GetCount(); ++i) m_items[i]->SetInternVisible(i == m_curSel);
  Relayout();
}

void CTabLayoutUI::OnItemAdded(CControlUI* control, int index) {
  // The page added at the index named by "selectedid" becomes selected if nothing is yet.
  if (m_curSel < 0 && index == m_initialSel) {
    m_curSel = index;
  } else if (m_curSel >= 0 && index <= m_curSel && GetCount() > 1) {
    ++m_curSel;  // the shown page stays the same page
  }
  control->SetInternVisible(index == m_curSel);
}

bool CTabLayoutUI::Remove(CControlUI* control) {
  // Taken before the removal, after which the control is no longer found.
  const int index = GetItemIndex(control);
  if (!CContainerUI::Remove(control)) return false;
  if (index < m_curSel) {
    --m_curSel;
  } else if (index == m_curSel) {
    // The page that moves into the removed place is shown, or the new last page: removing the
    // selected page 2 of 3 shows page 1.
    m_curSel = GetCount() > 0 ? std::min(index, GetCount() - 1) : -1;
  }
  ShowSelected();
  return true;
}

void CTabLayoutUI::RemoveAll() {
  CContainerUI::RemoveAll();
  // No page is left, so there is nothing to hide or show.
  m_curSel = -1;
}

void CTabLayoutUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "selectedid") {
    if (auto n = ParseNumber(value)) {
      // Kept for pages added later; if the page already exists it is shown now, otherwise nothing
      // is selected until OnItemAdded meets that index.
      m_initialSel = static_cast<int>(std::clamp<long long>(*n, 0, 100000));
      if (!SelectItem(m_initialSel)) m_curSel = -1;
    }
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

// Every page is placed over the same client area, less its padding; the result is the tallest page
// with its padding.
int CTabLayoutUI::LayoutChildren(const Rect& client) {
  int content = 0;
  for (auto& item : m_items) {
    if (!InFlow(item.get())) continue;
    const Rect& pad = item->GetPadding();
    const int left = client.left + pad.left;
    const int top = client.top + pad.top;
    const int width =
        ClampWidth(item.get(),
                   item->GetFixedWidth() > 0 ? item->GetFixedWidth() : client.Width() - pad.left - pad.right);
    const int height =
        ClampHeight(item.get(), item->GetFixedHeight() > 0 ? item->GetFixedHeight()
                                                           : client.Height() - pad.top - pad.bottom);
    item->SetPos(Rect{left, top, left + width, top + height});
    content = std::max(content, pad.top + height + pad.bottom);
  }
  return content;
}

}  // namespace zenvo::toolkit
