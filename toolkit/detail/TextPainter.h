// Laying out and painting control texts: the HTML-like text of HtmlText.h and plain text, in a
// rectangle, on one line or wrapped, aligned, with an ellipsis at the end when it does not fit.
// Labels, buttons and the Text control paint through here.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/HtmlText.h"

class QPainter;

namespace zenvo::toolkit::detail {

// How a text sits in its rectangle.
struct TextFormat {
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
  bool singleLine = true;    // no wrapping (explicit line breaks still break)
  bool endEllipsis = false;  // "…" where the text is cut at the right or bottom
};

// What a text is painted with. Fonts by skin id and pictures by file name come from the owner
// (the window's fonts and picture cache); without them every font id is `font` and pictures
// are left out.
struct TextLook {
  QFont font;
  QColor color = Qt::black;
  QColor linkColor;     // link text colour; invalid = `color`
  QColor linkHotColor;  // colour of the link under the mouse; invalid = the link colour
  int hotLink = -1;     // the link under the mouse: drawn underlined in linkHotColor
  std::function<QFont(int fontId)> fontById;
  std::function<QPixmap(const std::string& file)> picture;
};

// One laid-out piece: a stretch of text in one look, a picture part or a space.
struct TextFragment {
  QRect rect;  // where it is painted (text: the line box of its font)
  int baseline = 0;
  QString text;  // empty for pictures and spaces
  QFont font;
  QColor color;
  bool ownColor = false;  // coloured by the text itself (<c>), not by the look
  int link = -1;
  QPixmap picture;  // already cut to its part
};

// A text laid out in a rectangle: its fragments in painting order and what its links are.
class TextLayout {
 public:
  const std::vector<TextFragment>& Fragments() const { return m_fragments; }
  // The rectangle the laid-out text covers (may reach outside the layout rectangle).
  QRect Bounds() const { return m_bounds; }
  QRect Area() const { return m_area; }
  int LineCount() const { return m_lineCount; }
  const std::vector<HtmlLink>& Links() const { return m_links; }
  // Index of the link at `point`, or -1.
  int LinkAt(QPoint point) const;
  // The rectangles of link `link` (several when it is wrapped).
  std::vector<QRect> LinkRects(int link) const;

 private:
  friend TextLayout LayoutHtmlText(const HtmlDocument&, const QRect&, const TextLook&, const TextFormat&);
  std::vector<TextFragment> m_fragments;
  std::vector<HtmlLink> m_links;
  QRect m_bounds;
  QRect m_area;
  int m_lineCount = 0;
};

TextLayout LayoutHtmlText(const HtmlDocument& document, const QRect& area, const TextLook& look,
                          const TextFormat& format);
// Paints a layout, clipped to its area. The hot link is taken from `look`.
void PaintTextLayout(QPainter& painter, const TextLayout& layout, const TextLook& look);

// Parses, lays out and paints `html` (UTF-8) in `area`; returns the layout for link hit tests.
TextLayout DrawHtmlText(QPainter& painter, const QRect& area, std::string_view html, const TextLook& look,
                        const TextFormat& format);
// Paints `text` (UTF-8, no tags; line feeds break lines) in `area`.
void DrawPlainText(QPainter& painter, const QRect& area, std::string_view text, const QFont& font,
                   const QColor& color, const TextFormat& format);

// The size a text needs when laid out `width` pixels wide (single-line formats ignore width).
QSize MeasureHtmlText(std::string_view html, int width, const TextLook& look, const TextFormat& format);
QSize MeasurePlainText(std::string_view text, int width, const QFont& font, const TextFormat& format);

}  // namespace zenvo::toolkit::detail
