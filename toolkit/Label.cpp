/*
 * Paints the label's text in the control's own coordinates, inset by the text padding, in the
 * colour the control reports for its current state; HTML text goes to the rich-text drawer, other
 * text to the plain painter.
 */
#include "toolkit/Label.h"

#include <QPainter>
#include <algorithm>

#include "toolkit/detail/HtmlControlText.h"
#include "toolkit/detail/TextDraw.h"

namespace zenvo::toolkit {

void CLabelUI::PaintText(QPainter& painter) {
  const std::string text = GetText();
  if (text.empty()) return;
  const Rect& pad = GetTextPadding();
  // A width or height can come out zero or negative when the padding exceeds the control's size.
  const QRect area(pad.left, pad.top, GetWidth() - pad.left - pad.right, GetHeight() - pad.top - pad.bottom);
  const QColor color = detail::TextColor(CurrentTextColor());
  if (IsShowHtml()) {
    detail::DrawControlHtml(painter, area, *this, text, color, GetTextStyle(), IsMultiLine(), IsEndEllipsis());
    return;
  }
  detail::PaintControlText(painter, area, text, detail::ControlFont(*this), color, GetTextStyle(), IsMultiLine(),
                           IsEndEllipsis());
}

}  // namespace zenvo::toolkit
