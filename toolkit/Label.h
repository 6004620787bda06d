// CLabelUI: a control that shows its text (font, colour, alignment, padding).
#pragma once

#include "toolkit/Control.h"

namespace zenvo::toolkit {

class CLabelUI : public CControlUI {
 public:
  static constexpr const char* kKind = "Label";
  std::string GetClass() const override { return kKind; }

 protected:
  void PaintText(QPainter& painter) override;
};

}  // namespace zenvo::toolkit
