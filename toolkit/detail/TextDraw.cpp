/*
 * Turns skin font specs and ARGB colours into Qt values, strips markup from HTML-like text and
 * paints plain control text. Multi-line text goes through WrapLines, which lays out each paragraph
 * with QTextLayout and retries slightly narrower widths to avoid a lone last character.
 */
#include "toolkit/detail/TextDraw.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

#include "toolkit/Control.h"
#include "toolkit/Manager.h"

namespace zenvo::toolkit::detail {

QFont MakeFont(const FontSpec& wanted) {
  QFont font;
  QStringList families;
  if (!wanted.name.empty()) families << QString::fromStdString(wanted.name);
  // Skins name Windows fonts; these stand in for them with full Chinese coverage.
  families << QStringLiteral("WenQuanYi Micro Hei") << QStringLiteral("Noto Sans CJK SC")
           << QStringLiteral("Droid Sans Fallback");
  font.setFamilies(families);
  // The pixel size is clamped to 6..200, so a zero or huge skin size still yields a usable font.
  font.setPixelSize(std::clamp(wanted.size, 6, 200));
  font.setBold(wanted.bold);
  font.setItalic(wanted.italic);
  font.setUnderline(wanted.underline);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

QFont ControlFont(const CControlUI& control) {
  const CManagerUI* manager = control.GetManager();
  if (!manager) return MakeFont(FontSpec{});
  // A negative font id means the window's default font; without a manager a default FontSpec is
  // used.
  return MakeFont(control.GetFont() >= 0 ? manager->GetFont(control.GetFont()) : manager->GetDefaultFont());
}

QColor TextColor(Color color) {
  // Channels come from ARGB: 0x80336699 gives alpha 128, red 0x33, green 0x66 and blue 0x99.
  return QColor::fromRgb((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF,
                         (color >> 24) == 0 ? 0xFF : (color >> 24));
}

QColor FillColor(Color color) {
  // Unlike TextColor, alpha is taken as it is, so an alpha of 00 fills transparent.
  return QColor::fromRgb((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF, color >> 24);
}

int QtAlignment(unsigned flags) {
  int align = 0;
  // Centre wins over right and top over bottom; with no vertical flag the text is centred
  // vertically.
  if (flags & kAlignCenter) {
    align |= Qt::AlignHCenter;
  } else if (flags & kAlignRight) {
    align |= Qt::AlignRight;
  } else {
    align |= Qt::AlignLeft;
  }
  if (flags & kAlignTop) {
    align |= Qt::AlignTop;
  } else if (flags & kAlignBottom) {
    align |= Qt::AlignBottom;
  } else {
    align |= Qt::AlignVCenter;
  }
  return align;
}

std::string StripHtml(const std::string& text) {
  QString s = QString::fromStdString(text);
  static const QRegularExpression lineBreak(QStringLiteral("[<{]n[>}]"));
  // Angle and curly brackets both delimit tags, in either combination; only the listed tag
  // letters, opening or closing and with any attributes, are removed, so other bracketed text
  // stays.
  static const QRegularExpression tag(QStringLiteral("[<{]/?(a|b|u|i|s|c|f|x|p|r|h|n)(\\s[^<>{}]*)?[>}]"));
  s.replace(lineBreak, QStringLiteral("\n"));
  s.remove(tag);
  return s.toStdString();
}

namespace {

// The lines of one paragraph at `width`.
QStringList LayoutParagraph(const QString& paragraph, const QFont& font, int width) {
  QStringList lines;
  QTextLayout layout(paragraph, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines << paragraph.mid(line.textStart(), line.textLength());
  }
  layout.endLayout();
  // An empty paragraph yields one empty line, so blank lines keep their height.
  if (lines.isEmpty()) lines << QString();
  return lines;
}

// Characters a reader sees on a line (a surrogate pair or a letter with its marks counts once).
int VisibleCharacters(const QString& line) {
  // Spaces are trimmed first, so one character followed by a space still counts as one.
  const QString trimmed = line.trimmed();
  if (trimmed.isEmpty()) return 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
  int count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

}  // namespace

QStringList WrapLines(const QString& text, const QFont& font, int width) {
  QStringList lines;
  // A width of zero or less gives no lines at all, so nothing is painted.
  if (width <= 0) return lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QStringList wrapped = LayoutParagraph(paragraph, font, width);
    if (wrapped.size() > 1 && VisibleCharacters(wrapped.last()) == 1) {
      // Narrower layouts with as many lines, down to three quarters of the width, until one
      // leaves more than a single character on the last line.
      for (int narrower = width - 1; narrower >= width * 3 / 4; --narrower) {
        const QStringList candidate = LayoutParagraph(paragraph, font, narrower);
        if (candidate.size() != wrapped.size()) break;
        if (VisibleCharacters(candidate.last()) > 1) {
          wrapped = candidate;
          break;
        }
      }
    }
    lines << wrapped;
  }
  return lines;
}

void PaintControlText(QPainter& painter, const QRect& rect, const std::string& text, const QFont& font,
                      const QColor& color, unsigned alignFlags, bool multiLine, bool endEllipsis) {
  if (text.empty() || rect.isEmpty()) return;
  painter.save();
  painter.setFont(font);
  painter.setPen(color);
  QString s = QString::fromStdString(text);
  const int align = QtAlignment(alignFlags);
  if (multiLine) {
    const QStringList lines = WrapLines(s, font, rect.width());
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.lineSpacing();
    const int height = lineHeight * static_cast<int>(lines.size());
    int top = rect.top();
    // A block taller than the rectangle starts above it when centred or bottom-aligned.
    if (align & Qt::AlignVCenter) {
      top = rect.top() + (rect.height() - height) / 2;
    } else if (align & Qt::AlignBottom) {
      top = rect.bottom() + 1 - height;
    }
    const int horizontal = align & (Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignRight);
    // Each line is drawn in its own band of lineSpacing height and centred in it, so the computed
    // block height matches what is painted.
    for (const QString& line : lines) {
      painter.drawText(QRect(rect.left(), top, rect.width(), lineHeight),
                       horizontal | Qt::AlignVCenter | Qt::TextSingleLine, line);
      top += lineHeight;
    }
  } else {
    // Only single-line text is elided; multi-line text is not shortened.
    if (endEllipsis) s = QFontMetrics(font).elidedText(s, Qt::ElideRight, rect.width());
    painter.drawText(rect, align | Qt::TextSingleLine, s);
  }
  painter.restore();
}

}  // namespace zenvo::toolkit::detail
