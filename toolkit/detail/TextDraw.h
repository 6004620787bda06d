// Fonts and plain text painting of labels, buttons and edits.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QStringList>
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

// The lines `text` wraps into at `width` pixels: each paragraph (split at line breaks) breaks
// between words, or between any two characters of Chinese text. A paragraph whose last line
// would hold a single character breaks a little earlier instead, so that no character stands
// alone on a line when a narrower layout of the same number of lines avoids it.
QStringList WrapLines(const QString& text, const QFont& font, int width);

// Paints a control's text into `rect` (multi-line text wrapped by WrapLines).
void PaintControlText(QPainter& painter, const QRect& rect, const std::string& text, const QFont& font,
                      const QColor& color, unsigned alignFlags, bool multiLine, bool endEllipsis);

}  // namespace zenvo::toolkit::detail
