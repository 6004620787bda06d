#include "toolkit/Label.h"

#include <QPainter>
#include <algorithm>

#include "toolkit/detail/TextDraw.h"

namespace zenvo::toolkit {

void CLabelUI::PaintText(QPainter& painter) {
  const std::string text = GetText();
  if (text.empty()) return;
  const Rect& pad = GetTextPadding();
  const QRect area(pad.left, pad.top, GetWidth() - pad.left - pad.right, GetHeight() - pad.top - pad.bottom);
  detail::PaintControlText(painter, area, IsShowHtml() ? detail::StripHtml(text) : text,
                           detail::ControlFont(*this), detail::TextColor(CurrentTextColor()), GetTextStyle(),
                           IsMultiLine(), IsEndEllipsis());
}

}  // namespace zenvo::toolkit
