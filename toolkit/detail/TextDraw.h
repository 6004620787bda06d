// Fonts and plain text painting of labels, buttons and edits.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <string>

#include "toolkit/Attributes.h"

class QPainter;

namespace zenvo::toolkit {
struct FontSpec;
class CControlUI;
}  // namespace zenvo::toolkit

namespace zenvo::toolkit::detail {

// The skin font with the installed Chinese fonts as fallback.
QFont MakeFont(const FontSpec& wanted);
// The font a control paints with (its font id in its window, else the default).
QFont ControlFont(const CControlUI& control);
// A text colour; alpha 00 draws the colour opaque, as skins that write "#00RRGGBB" mean.
QColor TextColor(Color color);
QColor FillColor(Color color);
// Qt alignment of toolkit alignment flags.
int QtAlignment(unsigned flags);
// The text of showhtml controls without its markup ("<n>" becomes a line break).
std::string StripHtml(const std::string& text);

// Paints a control's text into `rect`.
void PaintControlText(QPainter& painter, const QRect& rect, const std::string& text, const QFont& font,
                      const QColor& color, unsigned alignFlags, bool multiLine, bool endEllipsis);

}  // namespace zenvo::toolkit::detail
