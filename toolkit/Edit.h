// CEditUI: a one-line text box (password style, maximum length, digits only, read-only,
// prompt text, and a filter that decides which characters may be typed).
#pragma once

#include <functional>

#include "toolkit/Label.h"

class QLineEdit;

namespace zenvo::toolkit {

class CEditUI : public CLabelUI {
 public:
  static constexpr const char* kKind = "Edit";
  CEditUI();
  ~CEditUI() override;
  std::string GetClass() const override { return kKind; }

  std::string GetText() const override;
  void SetText(std::string text) override;
  void SetPasswordMode(bool on);
  bool IsPasswordMode() const;
  // Characters (not bytes); 0 = no limit.
  void SetMaxChar(int count);
  int GetMaxChar() const;
  void SetNumberOnly(bool on);
  bool IsNumberOnly() const { return m_numberOnly; }
  void SetReadOnly(bool on);
  bool IsReadOnly() const;
  void SetPromptText(std::string text);
  std::string GetPromptText() const;
  // Typed or pasted text is refused when the filter refuses one of its characters.
  using CharFilter = std::function<bool(char32_t)>;
  void SetCharFilter(CharFilter filter) { m_filter = std::move(filter); }
  // Selects the characters [start, end) (end -1: to the end).
  void SetSel(int start, int end);

  void SetFocus() override;
  void SetEnabled(bool enabled) override;
  void SetAttribute(std::string_view name, std::string_view value) override;
  bool IsClickable() const override { return true; }
  bool TakesKeyboard() const override { return !IsReadOnly(); }
  void OnWidgetResized() override;
  // True when `text` may stand in the box (digits only, the filter).
  bool Accepts(std::u32string_view text) const;
  QLineEdit* GetLineEdit() const { return m_edit; }

 protected:
  void PaintText(QPainter& painter) override;
  void PaintStatusImage(QPainter& painter) override;

 private:
  void ApplyLook();
  QLineEdit* m_edit = nullptr;
  bool m_numberOnly = false;
  CharFilter m_filter;
};

}  // namespace zenvo::toolkit
