// Lists of skins: CListUI ("List") shows rows under an optional header, selects one row at a
// time and tells its window about clicks ("itemclick"), selection changes ("itemselect") and
// double clicks ("itemactivate"). Rows are list elements: CListContainerElementUI (controls
// built from an item skin), CListLabelElementUI (one text) and CListTextElementUI (one text
// per header column, asked from the list's IListCallbackUI when painting).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/Container.h"
#include "toolkit/Label.h"

namespace zenvo::toolkit {

class CListUI;
class CListBodyUI;

// Double click (or Return) on a list element; the sender is the element.
inline constexpr const char* kNotifyItemActivate = "itemactivate";

// Supplies the texts of a list's text elements, column by column. Asked each time an element
// paints, so a repaint of the list shows the current texts.
class IListCallbackUI {
 public:
  virtual ~IListCallbackUI() = default;
  virtual std::string GetItemText(CControlUI* element, int index, int subItem) = 0;
};

// What every list element shares: its list, its row index and whether it is selected.
class IListItemUI {
 public:
  virtual ~IListItemUI() = default;
  CListUI* GetOwner() const { return m_owner; }
  int GetIndex() const { return m_index; }
  bool IsSelected() const { return m_selected; }

 protected:
  // A click on the element: selects it in its list and sends "itemclick" from `self`.
  bool ActivateItem(CControlUI& self, const std::shared_ptr<bool>& alive);
  // Up/Down move the selection, Return activates.
  bool ItemKeyPress(CControlUI& self, int qtKey);
  // Background of the row in its state (the list's item colours) over the element's own.
  void PaintItemBk(CControlUI& self, QPainter& painter, bool hot) const;
  // Text colour of the row in its state.
  Color ItemTextColor(const CControlUI& self, bool hot) const;
  // Sends "itemactivate" on double clicks of `self`.
  static void WatchDoubleClicks(CControlUI& self);

 private:
  friend class CListUI;
  CListUI* m_owner = nullptr;
  int m_index = -1;
  bool m_selected = false;
};

// A row holding controls, usually built from an item skin; they are laid out side by side.
// Controls inside are found by name with FindSubControl.
class CListContainerElementUI : public CHorizontalLayoutUI, public IListItemUI {
 public:
  static constexpr const char* kKind = "ListContainerElement";
  CListContainerElementUI();
  std::string GetClass() const override { return kKind; }

  // Clickable only as a row of a list; inside another row the press goes to that row.
  bool IsClickable() const override { return GetOwner() != nullptr; }
  bool Activate() override;
  bool OnKeyPress(int qtKey) override;

 protected:
  void PaintBkColor(QPainter& painter) override;
};

// A row showing one text in the list's item colours and font.
class CListLabelElementUI : public CControlUI, public IListItemUI {
 public:
  static constexpr const char* kKind = "ListLabelElement";
  CListLabelElementUI();
  std::string GetClass() const override { return kKind; }

  bool IsClickable() const override { return GetOwner() != nullptr; }
  bool Activate() override;
  bool OnKeyPress(int qtKey) override;
  Color CurrentTextColor() const override;

 protected:
  void PaintBkColor(QPainter& painter) override;
  void PaintText(QPainter& painter) override;
  // Paints `text` into `area` (element coordinates) with the list's item look.
  void PaintItemText(QPainter& painter, const Rect& area, const std::string& text);
};

// A row with one text per column of the list's header. The texts come from the list's text
// callback; without one, from SetText(subItem, text).
class CListTextElementUI : public CListLabelElementUI {
 public:
  static constexpr const char* kKind = "ListTextElement";
  std::string GetClass() const override { return kKind; }

  using CListLabelElementUI::SetText;
  void SetText(int subItem, std::string text);
  // The text of a column as it would be painted now.
  std::string GetText(int subItem);
  std::string GetText() const override;

 protected:
  void PaintText(QPainter& painter) override;

 private:
  std::vector<std::string> m_texts;
};

// One column of a list header; its width is the column's width (0 = share the rest).
class CListHeaderItemUI : public CLabelUI {
 public:
  static constexpr const char* kKind = "ListHeaderItem";
  CListHeaderItemUI();
  std::string GetClass() const override { return kKind; }
};

// The header band of a list; its items define the columns of text elements.
class CListHeaderUI : public CHorizontalLayoutUI {
 public:
  static constexpr const char* kKind = "ListHeader";
  CListHeaderUI();
  std::string GetClass() const override { return kKind; }

 protected:
  void OnItemAdded(CControlUI* control, int index) override;
};

// The look every row of a list shares (the item* attributes of the list).
struct ListInfo {
  int itemHeight = 0;  // 0: the element's own height, else kDefaultItemHeight
  int font = -1;
  std::optional<unsigned> align;
  std::optional<Rect> textPadding;
  std::optional<Color> textColor;
  std::optional<Color> selectedTextColor;
  std::optional<Color> hotTextColor;
  std::optional<Color> disabledTextColor;
  Color bkColor = 0;
  Color selectedBkColor = 0;
  Color hotBkColor = 0;
  bool showHtml = false;
};

class CListUI : public CVerticalLayoutUI {
 public:
  static constexpr const char* kKind = "List";
  static constexpr int kDefaultItemHeight = 24;
  CListUI();
  ~CListUI() override;
  std::string GetClass() const override { return kKind; }

  // --- Rows (the header is not a row) ----------------------------------------------------
  // Takes ownership of any control; list elements take part in selection. A ListHeader added
  // here replaces the list's header.
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  // Removes and destroys the row.
  bool Remove(CControlUI* control) override;
  bool RemoveAt(int index) { return Remove(GetItemAt(index)); }
  // Removes and destroys every row; the selection is cleared and the list scrolls to the top.
  void RemoveAll() override;
  int GetCount() const;
  CControlUI* GetItemAt(int index) const;
  int GetItemIndex(const CControlUI* control) const;

  // --- Selection --------------------------------------------------------------------------
  int GetCurSel() const { return m_curSel; }
  // Selects the row (-1: none) and scrolls it into view; "itemselect" (wParam = new index,
  // lParam = old index) when the selection changed. False for an index out of range or a row
  // that is not a list element.
  bool SelectItem(int index, bool takeFocus = false);
  void EnsureVisible(int index);

  // --- Look -----------------------------------------------------------------------------------
  CListHeaderUI* GetHeader() const { return m_header; }
  // The container the rows live in (it scrolls).
  CContainerUI* GetList() const;
  bool IsHeaderHidden() const { return m_headerHidden; }
  void SetHeaderHidden(bool hidden);
  const ListInfo& GetListInfo() const { return m_info; }
  int GetItemHeight() const { return m_info.itemHeight; }
  void SetItemHeight(int height);
  void SetItemTextColor(Color color);
  void SetSelectedItemBkColor(Color color);
  void SetHotItemBkColor(Color color);
  // Left and right edge (element coordinates) of every column in an element `width` wide:
  // the header items' widths, the items without one sharing the rest; one column without a
  // header.
  std::vector<std::pair<int, int>> GetColumnSpans(int width) const;

  // --- Texts ----------------------------------------------------------------------------------
  IListCallbackUI* GetTextCallback() const { return m_callback; }
  void SetTextCallback(IListCallbackUI* callback);
  // Repaints every row (texts of the callback changed).
  void InvalidateItems();

  void SetAttribute(std::string_view name, std::string_view value) override;

  // --- Rows made when first seen ------------------------------------------------------------
  // Called for every row the list lays out inside its view, each time it does: a window with
  // many rows can give a row its controls only when the row first comes into view. Meanwhile
  // the rows outside the view keep their widgets hidden.
  using RowShownHandler = std::function<void(CControlUI* row)>;
  void SetRowShownHandler(RowShownHandler handler);

  // --- Used by the list elements --------------------------------------------------------------
  // A row was clicked: selects it; the caller then sends "itemclick".
  virtual void OnItemClick(CControlUI* element);
  void UpdateHeaderVisibility();

 protected:
  // Removes and destroys one row, keeping the selection on the same element.
  bool RemoveRow(int index);
  // Rows `from`.. got new positions: renumber the elements.
  void Renumber(int from);
  // The row container.
  CListBodyUI* Body() const { return m_body; }

 private:
  friend class CListBodyUI;
  CListHeaderUI* m_header = nullptr;
  CListBodyUI* m_body = nullptr;
  IListCallbackUI* m_callback = nullptr;
  RowShownHandler m_rowShown;
  ListInfo m_info;
  bool m_headerHidden = false;
  int m_curSel = -1;
};

}  // namespace zenvo::toolkit
