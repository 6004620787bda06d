// Containers and the layouts of skins: a plain container (children fill it), vertical and
// horizontal layouts (fixed or stretching sizes), tile layouts (grid of items) and tab layouts
// (one child shown). Children are owned by their container.
#pragma once

#include <memory>
#include <vector>

#include "toolkit/Control.h"

class QScrollBar;

namespace zenvo::toolkit {

class CContainerUI : public CControlUI {
 public:
  static constexpr const char* kKind = "Container";

  CContainerUI();
  ~CContainerUI() override;
  std::string GetClass() const override { return kKind; }
  bool HasChildControls() const override { return true; }

  // Takes ownership; false for null or a control that already has a parent.
  virtual bool Add(CControlUI* control);
  virtual bool AddAt(CControlUI* control, int index);
  // Removes and destroys the child; false when it is not a child.
  virtual bool Remove(CControlUI* control);
  // Removes the child and hands it back to the caller (who then owns it).
  CControlUI* Detach(CControlUI* control);
  virtual void RemoveAll();
  int GetCount() const { return static_cast<int>(m_items.size()); }
  CControlUI* GetItemAt(int index) const;
  // -1 when not a child.
  int GetItemIndex(const CControlUI* control) const;
  bool SetItemIndex(CControlUI* control, int index);

  const Rect& GetInset() const { return m_inset; }
  void SetInset(const Rect& inset);
  int GetChildPadding() const { return m_childPadding; }
  void SetChildPadding(int padding);

  // vscrollbar="true": a vertical scroll bar appears while the content is taller than the
  // container. hscrollbar is read and kept; horizontal content is clipped.
  void EnableScrollBar(bool vertical, bool horizontal = false);
  bool IsVScrollBarEnabled() const { return m_vscrollEnabled; }
  bool IsVScrollBarShown() const;
  int GetScrollPos() const;
  void SetScrollPos(int y);
  int GetScrollRange() const;
  // Height of the laid-out content.
  int GetContentHeight() const;

  CControlUI* FindControl(std::string_view name) override;
  CControlUI* FindSubControl(std::string_view name);

  void SetAttribute(std::string_view name, std::string_view value) override;
  void SetPos(const Rect& rc) override;
  void SetManager(CManagerUI* manager, CContainerUI* parent) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  // Lays the children out again inside the current position, now.
  void Relayout();
  // The children need laying out again (they came, went or changed size). Done once for any
  // number of changes: when the event loop next runs (before the window paints), when a
  // position is read (GetPos), or when asked (LayOutPending, CManagerUI::UpdateLayout).
  void NeedLayout();
  bool IsLayoutNeeded() const { return m_layoutNeeded; }
  // Lays out every container that needs it, outermost first.
  static void LayOutPending();
  // Lays out what is pending unless a layout is running (positions read inside a layout are
  // the ones being placed).
  static void LayOutPendingWhenIdle();
  // Mouse wheel: scrolls when a scroll bar is shown; false otherwise.
  bool OnWheel(int delta);
  // Scrolls the containers around `control` that scroll, innermost first, until it is in their
  // view (as far as it fits): the keyboard's focus never sits out of sight.
  static void ScrollIntoView(const CControlUI* control);

 protected:
  // The area children are laid out in: the position minus the inset (and a shown scroll bar).
  Rect ClientRect() const;
  // Places the children; returns the height of the content (for scrolling).
  virtual int LayoutChildren(const Rect& client);
  // Places a floating child at its `pos`.
  void PlaceFloat(CControlUI* child);
  // A non-floating child that takes part in the flow.
  static bool InFlow(const CControlUI* child) { return child->IsVisible() && !child->IsFloat(); }
  // Width/height of a child within `available`, clamped to its limits.
  static int ClampWidth(const CControlUI* child, int width);
  static int ClampHeight(const CControlUI* child, int height);
  virtual void OnItemAdded(CControlUI* control, int index);

  std::vector<std::unique_ptr<CControlUI>> m_items;

 private:
  void UpdateScrollBar();

  Rect m_inset;
  int m_childPadding = 0;
  bool m_vscrollEnabled = false;
  bool m_hscrollEnabled = false;
  bool m_scrollShown = false;
  int m_scrollY = 0;
  int m_contentHeight = 0;
  bool m_inLayout = false;
  bool m_layoutNeeded = false;
  QScrollBar* m_scrollBar = nullptr;
};

// Children stacked top to bottom: fixed heights first, the rest shared by the others.
class CVerticalLayoutUI : public CContainerUI {
 public:
  static constexpr const char* kKind = "VerticalLayout";
  std::string GetClass() const override { return kKind; }

 protected:
  int LayoutChildren(const Rect& client) override;
};

// Children side by side left to right: fixed widths first, the rest shared by the others.
class CHorizontalLayoutUI : public CContainerUI {
 public:
  static constexpr const char* kKind = "HorizontalLayout";
  std::string GetClass() const override { return kKind; }

 protected:
  int LayoutChildren(const Rect& client) override;
};

// The items of a tile layout that shows many more than fit: only the tiles in view exist as
// controls, and they are bound to the items they show as the layout scrolls or the items change.
class ITileSource {
 public:
  virtual ~ITileSource() = default;
  virtual int GetTileCount() const = 0;
  // A new tile, not yet bound; null when none can be made.
  virtual CControlUI* CreateTile() = 0;
  // Shows item `index` (0 ≤ index < GetTileCount()) on `tile`.
  virtual void BindTile(CControlUI* tile, int index) = 0;
};

// A grid of items, row by row. `columns` fixes the number of columns (items are centred in
// equal cells); otherwise as many `itemsize` cells as fit side by side.
// With a tile source the children are the source's tiles in view (and a spare row each side),
// reused as the view moves; the content height and the scroll bar are those of every item.
class CTileLayoutUI : public CContainerUI {
 public:
  static constexpr const char* kKind = "TileLayout";
  std::string GetClass() const override { return kKind; }

  Size GetItemSize() const { return m_itemSize; }
  void SetItemSize(Size size);
  int GetColumns() const { return m_columns; }
  void SetColumns(int columns);
  void SetAttribute(std::string_view name, std::string_view value) override;

  // The layout owns its source; null goes back to plain children. Either removes the children.
  void SetTileSource(std::unique_ptr<ITileSource> source);
  ITileSource* GetTileSource() const { return m_source.get(); }
  // The source's items came, went or changed: the tiles in view are bound again.
  void TilesChanged();
  // The item a tile in view shows, or -1.
  int GetTileIndex(const CControlUI* tile) const;

 protected:
  int LayoutChildren(const Rect& client) override;

 private:
  struct Grid {
    int columns = 1;
    int cellWidth = 0;
  };
  Grid GridFor(const Rect& client) const;
  int LayoutSourceTiles(const Rect& client);
  void PutTilesInItemOrder();

  Size m_itemSize;
  int m_columns = 0;
  std::unique_ptr<ITileSource> m_source;
  // The item each child shows (-1: none), by child.
  std::vector<int> m_boundIndex;
};

// Pages on top of each other; only the selected one is shown.
class CTabLayoutUI : public CContainerUI {
 public:
  static constexpr const char* kKind = "TabLayout";
  std::string GetClass() const override { return kKind; }

  int GetCurSel() const { return m_curSel; }
  bool SelectItem(int index);
  bool SelectItem(CControlUI* control);
  bool Remove(CControlUI* control) override;
  void RemoveAll() override;
  void SetAttribute(std::string_view name, std::string_view value) override;

 protected:
  int LayoutChildren(const Rect& client) override;
  void OnItemAdded(CControlUI* control, int index) override;

 private:
  void ShowSelected();
  int m_curSel = -1;
  int m_initialSel = 0;
};

}  // namespace zenvo::toolkit
