// CProgressUI: a bar filled in proportion to its value between min and max; horizontal
// (filling from the left) or vertical (filling from the bottom).
#pragma once

#include "toolkit/Label.h"

namespace zenvo::toolkit {

class CProgressUI : public CLabelUI {
 public:
  static constexpr const char* kKind = "Progress";
  CProgressUI();
  std::string GetClass() const override { return kKind; }

  int GetMinValue() const { return m_min; }
  void SetMinValue(int value);
  int GetMaxValue() const { return m_max; }
  void SetMaxValue(int value);
  int GetValue() const { return m_value; }
  // Kept within min..max.
  void SetValue(int value);
  bool IsHorizontal() const { return m_horizontal; }
  void SetHorizontal(bool horizontal);
  // Filled length for a bar `length` pixels long.
  int FilledLength(int length) const;

  void SetAttribute(std::string_view name, std::string_view value) override;

 protected:
  void PaintStatusImage(QPainter& painter) override;

 private:
  int m_min = 0;
  int m_max = 100;
  int m_value = 0;
  bool m_horizontal = true;
  Color m_foreColor = 0;
};

}  // namespace zenvo::toolkit
