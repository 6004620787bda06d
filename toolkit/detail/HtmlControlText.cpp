/*
 * Builds a control's text look and format from its window and alignment flags, then paints
 * HTML-like text with them through DrawHtmlText and returns the layout for link hit tests.
 */
#include "toolkit/detail/HtmlControlText.h"

#include <QPixmap>

#include "toolkit/Control.h"
#include "toolkit/Manager.h"
#include "toolkit/detail/ImageText.h"
#include "toolkit/detail/TextDraw.h"

namespace zenvo::toolkit::detail {

TextLook ControlTextLook(const CControlUI& control, const QColor& color) {
  TextLook look;
  look.font = ControlFont(control);
  look.color = color;
  // Links are told apart by their underline under the mouse; their colour is the text's
  // unless a skin colours them.
  if (const CManagerUI* manager = control.GetManager()) {
    // Captures the manager and the control by pointer, so the look must not be used after either
    // is gone; an id the window does not have falls back to the control's own font.
    look.fontById = [manager, base = look.font](int id) {
      return manager->HasFont(id) ? MakeFont(manager->GetFont(id)) : base;
    };
    // Resolves the name through the control, loads it through the shared picture cache and returns
    // a copy, or a null pixmap when either step fails.
    look.picture = [owner = &control](const std::string& file) {
      const std::optional<std::string> path = owner->ResolvePicturePath(file);
      const QPixmap* picture = path ? LoadPicture(*path) : nullptr;
      return picture ? *picture : QPixmap();
    };
  }
  return look;
}

TextFormat ControlTextFormat(unsigned alignFlags, bool multiLine, bool endEllipsis) {
  TextFormat format;
  Qt::Alignment align;
  // Right wins over centre and bottom over vertical centre; with neither flag the text sits at the
  // top left.
  align |= (alignFlags & kAlignRight)    ? Qt::AlignRight
           : (alignFlags & kAlignCenter) ? Qt::AlignHCenter
                                         : Qt::AlignLeft;
  align |= (alignFlags & kAlignBottom)    ? Qt::AlignBottom
           : (alignFlags & kAlignVCenter) ? Qt::AlignVCenter
                                          : Qt::AlignTop;
  format.align = align;
  format.singleLine = !multiLine;
  format.endEllipsis = endEllipsis;
  return format;
}

TextLayout DrawControlHtml(QPainter& painter, const QRect& rect, const CControlUI& control,
                           const std::string& html, const QColor& color, unsigned alignFlags, bool multiLine,
                           bool endEllipsis, int hotLink) {
  TextLook look = ControlTextLook(control, color);
  look.hotLink = hotLink;
  return DrawHtmlText(painter, rect, html, look, ControlTextFormat(alignFlags, multiLine, endEllipsis));
}

}  // namespace zenvo::toolkit::detail
