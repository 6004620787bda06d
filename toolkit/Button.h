// Clickable controls: CButtonUI ("click"), COptionUI (selectable, exclusive within a group:
// "selectchanged") and CCheckBoxUI (an option without a group that toggles).
#pragma once

#include "toolkit/Label.h"

namespace zenvo::toolkit {

class CButtonUI : public CLabelUI {
 public:
  static constexpr const char* kKind = "Button";
  CButtonUI();
  std::string GetClass() const override { return kKind; }

  bool IsClickable() const override { return true; }
  bool TakesKeyboard() const override { return true; }
  bool Activate() override;
  // Space and Enter click a button.
  bool OnKeyPress(int qtKey) override;
  void SetAttribute(std::string_view name, std::string_view value) override;

 protected:
  void PaintStatusImage(QPainter& painter) override;
};

class COptionUI : public CButtonUI {
 public:
  static constexpr const char* kKind = "Option";
  std::string GetClass() const override { return kKind; }

  const std::string& GetGroup() const { return m_group; }
  void SetGroup(std::string group);
  bool IsSelected() const { return m_selected; }
  // Selecting an option of a group unselects the others of that group in the window.
  // Sends "selectchanged" when the state changes (unless `notify` is false).
  virtual void Selected(bool selected, bool notify = true);

  bool Activate() override;
  // Space selects or toggles an option; Enter is left to the window (its default button).
  bool OnKeyPress(int qtKey) override;
  void SetAttribute(std::string_view name, std::string_view value) override;
  void SetManager(CManagerUI* manager, CContainerUI* parent) override;
  Color CurrentTextColor() const override;

 protected:
  void PaintBkColor(QPainter& painter) override;
  void PaintStatusImage(QPainter& painter) override;

 private:
  std::string m_group;
  bool m_selected = false;
};

class CCheckBoxUI : public COptionUI {
 public:
  static constexpr const char* kKind = "CheckBox";
  std::string GetClass() const override { return kKind; }
  bool GetCheck() const { return IsSelected(); }
  void SetCheck(bool check, bool notify = true) { Selected(check, notify); }
};

}  // namespace zenvo::toolkit
