// The HTML-like text of a control, painted with the control's window: its fonts by id, its
// pictures from the skin folder, its alignment flags. Labels and buttons with showhtml and the
// Text control paint through here.
#pragma once

#include <QColor>
#include <QRect>
#include <string>

#include "toolkit/detail/TextPainter.h"

namespace zenvo::toolkit {
class CControlUI;
}

namespace zenvo::toolkit::detail {

// The look of `control`'s text in `color`: its font, the window's fonts by id and pictures of
// its skin folder (paths that leave the program directory are left out).
TextLook ControlTextLook(const CControlUI& control, const QColor& color);
// The toolkit's alignment flags (kAlignLeft, …) with the multiline and endellipsis attributes.
TextFormat ControlTextFormat(unsigned alignFlags, bool multiLine, bool endEllipsis);

// Paints `html` for `control` in `rect` (the control's local coordinates) and returns the
// layout for link hit tests. `hotLink` is drawn as the link under the mouse.
TextLayout DrawControlHtml(QPainter& painter, const QRect& rect, const CControlUI& control,
                           const std::string& html, const QColor& color, unsigned alignFlags, bool multiLine,
                           bool endEllipsis, int hotLink = -1);

}  // namespace zenvo::toolkit::detail
