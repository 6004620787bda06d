// CComboUI ("Combo"): a drop-down choice. Items are built from attribute lists
// (`text="10" height="20" textpadding="5,1,1,1"`) or plain texts; choosing one sends
// "itemselect" (wParam the new index, lParam the previous one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/Control.h"

class QListWidget;

namespace zenvo::toolkit {

struct ComboItem {
  std::string text;
  int height = 0;  // 0: the drop box's default
  Rect textPadding;
  std::string userData;
  std::uintptr_t tag = 0;
};

class CComboUI : public CControlUI {
 public:
  static constexpr const char* kKind = "Combo";
  static constexpr int kMaxItems = 10000;
  static constexpr int kDefaultItemHeight = 22;

  CComboUI();
  ~CComboUI() override;
  std::string GetClass() const override { return kKind; }

  // Adds an item from an attribute list (text, height, textpadding, userdata, tag, selected)
  // at `index` (-1: the end); returns its index, or -1 when the list is full.
  int AddItem(std::string_view attributeList, int index = -1);
  int AddString(std::string text);
  bool RemoveAt(int index);
  void RemoveAll();
  int GetCount() const { return static_cast<int>(m_items.size()); }
  const ComboItem* GetItemAt(int index) const;
  std::string GetItemText(int index) const;

  int GetCurSel() const { return m_curSel; }
  // Selects `index` (-1: none); "itemselect" when it changed and `notify` is set.
  bool SelectItem(int index, bool notify = true);
  // The text of the chosen item.
  std::string GetText() const override;

  // The drop box: open while shown.
  bool ShowDropBox();
  void CloseDropBox();
  bool IsDropBoxOpen() const;
  QListWidget* GetDropBox() const { return m_drop; }

  // Besides the common ones: dropboxsize, itemfont, itemtextcolor, itemselectedtextcolor,
  // itemselectedbkcolor, itemhotbkcolor.
  void SetAttribute(std::string_view name, std::string_view value) override;
  bool IsClickable() const override { return true; }
  bool TakesKeyboard() const override { return true; }
  bool Activate() override;
  bool OnKeyPress(int qtKey) override;

 protected:
  void PaintStatusImage(QPainter& painter) override;
  void PaintText(QPainter& painter) override;

 private:
  void FillDropBox();

  std::vector<ComboItem> m_items;
  int m_curSel = -1;
  Size m_dropBoxSize;
  int m_itemFont = -1;
  std::optional<Color> m_itemTextColor;
  std::optional<Color> m_itemSelectedTextColor;
  std::optional<Color> m_itemSelectedBkColor;
  std::optional<Color> m_itemHotBkColor;
  QListWidget* m_drop = nullptr;
};

}  // namespace zenvo::toolkit
