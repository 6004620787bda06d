/*
 * Lays out HTML-like text runs into lines of measured pieces, places them as fragments with
 * rectangles and paints those fragments; link hit tests use the same fragments. LayoutBuilder
 * breaks each paragraph with Unicode line-break rules, wraps pieces into lines as they are added
 * and splits words wider than the area. Merge and Measure then join and size each line, end
 * ellipsis drops and cuts lines, and alignment turns lines into fragments. Plain text enters the
 * same path as text and line-break runs, and the Measure functions lay out into a huge top-left
 * area to read the bounds.
 */
#include "toolkit/detail/TextPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <limits>

namespace zenvo::toolkit::detail {
namespace {

// Stands for each picture or space run in the paragraph string, so line-break analysis sees an
// object there and offsets stay aligned with the runs.
constexpr QChar kObjectChar(0xFFFC);
const QString kEllipsis = QString(QChar(0x2026));

enum class PieceKind { kText, kPicture, kSpace };

struct Piece {
  PieceKind kind = PieceKind::kText;
  QString text;
  QFont font;
  QColor color;
  bool ownColor = false;
  int link = -1;
  QPixmap picture;
  int width = 0;
  int trailingBlank = 0;  // width of the blanks that end a text piece (hang at a line end)
  int ascent = 0;
  int descent = 0;
  int height = 0;            // pictures
  bool breakBefore = false;  // a line may end before this piece
  bool blank = false;        // only blanks
};

struct Line {
  std::vector<Piece> pieces;
  bool wrapped = false;  // started by wrapping, not by a line break
  int width = 0;         // without the trailing blanks
  int ascent = 0;
  int descent = 0;
  int height = 0;
};

bool IsBlankText(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

void MeasureText(Piece& piece) {
  const QFontMetrics metrics(piece.font);
  piece.width = metrics.horizontalAdvance(piece.text);
  int keep = static_cast<int>(piece.text.size());
  while (keep > 0 && piece.text[keep - 1].isSpace()) --keep;
  // Example: 'ab  ' at 30 pixels with 'ab' at 20 gives trailingBlank 10; all-blank text gets its
  // whole width.
  piece.trailingBlank = piece.width - metrics.horizontalAdvance(piece.text.left(keep));
  piece.ascent = metrics.ascent();
  piece.descent = metrics.descent();
  piece.blank = IsBlankText(piece.text);
}

Piece TextPiece(const QString& text, const Piece& like) {
  Piece piece = like;
  piece.kind = PieceKind::kText;
  piece.text = text;
  MeasureText(piece);
  return piece;
}

// Splits a text piece into pieces of whole characters, none wider than `width` (at least one
// character each).
std::vector<Piece> SplitToWidth(const Piece& piece, int width) {
  std::vector<Piece> out;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, piece.text);
  const QFontMetrics metrics(piece.font);
  qsizetype start = 0;
  qsizetype last = 0;
  for (qsizetype pos = graphemes.toNextBoundary(); pos != -1; pos = graphemes.toNextBoundary()) {
    // A piece closes only when it already holds a grapheme, so a single grapheme wider than
    // `width` still becomes a piece of its own; inner pieces may break before them, the first
    // keeps the original's flag.
    if (last > start && metrics.horizontalAdvance(piece.text.mid(start, pos - start)) > width) {
      out.push_back(TextPiece(piece.text.mid(start, last - start), piece));
      out.back().breakBefore = true;
      start = last;
    }
    last = pos;
  }
  if (last > start) {
    out.push_back(TextPiece(piece.text.mid(start, last - start), piece));
    out.back().breakBefore = true;
  }
  if (!out.empty()) out.front().breakBefore = piece.breakBefore;
  return out;
}

// The longest start of `piece` that fits in `width`, or an empty text.
QString CutToWidth(const Piece& piece, int width) {
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, piece.text);
  const QFontMetrics metrics(piece.font);
  qsizetype fit = 0;
  for (qsizetype pos = graphemes.toNextBoundary(); pos != -1; pos = graphemes.toNextBoundary()) {
    if (metrics.horizontalAdvance(piece.text.left(pos)) > width) break;
    fit = pos;
  }
  return piece.text.left(fit);
}

class LayoutBuilder {
 public:
  LayoutBuilder(const TextLook& look, const TextFormat& format, const QRect& area)
      : m_look(look), m_format(format), m_area(area) {}

  std::vector<Line> Build(const HtmlDocument& document) {
    // Starts with one line; each line-break run opens a new, unwrapped line, and the loop runs one
    // past the end to flush the last paragraph, so a trailing break leaves an empty last line.
    m_lines.emplace_back();
    // Paragraphs (between line breaks) are broken with the line-break rules of the whole
    // paragraph, so that a style change inside a word does not open a break there.
    std::size_t first = 0;
    for (std::size_t i = 0; i <= document.runs.size(); ++i) {
      if (i == document.runs.size() || document.runs[i].kind == HtmlRunKind::kLineBreak) {
        Paragraph(document, first, i);
        if (i < document.runs.size()) m_lines.emplace_back();
        first = i + 1;
      }
    }
    return std::move(m_lines);
  }

 private:
  QFont FontOf(const HtmlStyle& style) const {
    // A style's font id applies only when the look can map ids; bold, underline and italic can be
    // added but never removed.
    QFont font = (style.fontId >= 0 && m_look.fontById) ? m_look.fontById(style.fontId) : m_look.font;
    if (style.bold) font.setBold(true);
    if (style.underline) font.setUnderline(true);
    if (style.italic) font.setItalic(true);
    return font;
  }

  Piece Styled(const HtmlStyle& style) const {
    Piece piece;
    piece.font = FontOf(style);
    piece.link = style.link;
    piece.ownColor = style.hasColor;
    // Colour precedence: the run's own colour, then the look's link colour for link runs when it
    // is valid, then the look's text colour.
    if (style.hasColor) {
      piece.color = QColor::fromRgba(style.color);
    } else if (style.link >= 0 && m_look.linkColor.isValid()) {
      piece.color = m_look.linkColor;
    } else {
      piece.color = m_look.color;
    }
    return piece;
  }

  void Paragraph(const HtmlDocument& document, std::size_t first, std::size_t last) {
    QString all;
    std::vector<qsizetype> starts;
    for (std::size_t i = first; i < last; ++i) {
      starts.push_back(all.size());
      const HtmlRun& run = document.runs[i];
      if (run.kind == HtmlRunKind::kText) {
        all += QString::fromUtf8(run.text.data(), static_cast<qsizetype>(run.text.size()))
                   .replace(QChar('\t'), QChar(' '));
      } else {
        all += kObjectChar;
      }
    }
    starts.push_back(all.size());
    // One more slot than characters, since a break opportunity can fall at the end of the text.
    std::vector<bool> breakAt(static_cast<std::size_t>(all.size()) + 1, false);
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, all);
    for (qsizetype pos = lines.toNextBoundary(); pos != -1; pos = lines.toNextBoundary()) {
      breakAt[static_cast<std::size_t>(pos)] = true;
    }
    for (std::size_t i = first; i < last; ++i) {
      const HtmlRun& run = document.runs[i];
      const qsizetype start = starts[i - first];
      const qsizetype end = starts[i - first + 1];
      Piece piece = Styled(run.style);
      piece.breakBefore = breakAt[static_cast<std::size_t>(start)];
      if (run.kind == HtmlRunKind::kPicture) {
        piece.kind = PieceKind::kPicture;
        if (m_look.picture) {
          const QPixmap whole = m_look.picture(run.file);
          if (!whole.isNull()) {
            // `parts` splits the picture into equal horizontal slices and `part` picks one: width
            // 90 with 3 parts and part 1 copies columns 30 to 59. A picture narrower than its part
            // count gives no picture and zero width.
            const int partWidth = whole.width() / run.parts;
            if (partWidth > 0) piece.picture = whole.copy(partWidth * run.part, 0, partWidth, whole.height());
          }
        }
        piece.width = piece.picture.isNull() ? 0 : piece.picture.width();
        piece.height = piece.picture.isNull() ? 0 : piece.picture.height();
        Add(std::move(piece));
      } else if (run.kind == HtmlRunKind::kSpace) {
        piece.kind = PieceKind::kSpace;
        piece.width = run.space;
        Add(std::move(piece));
      } else {
        qsizetype from = start;
        // Text runs are cut at every break opportunity inside them, each later part breakable
        // before it; Merge joins them back once the lines are fixed.
        for (qsizetype pos = start + 1; pos <= end; ++pos) {
          if (pos == end || breakAt[static_cast<std::size_t>(pos)]) {
            Piece part = TextPiece(all.mid(from, pos - from), piece);
            part.breakBefore = from == start ? piece.breakBefore : true;
            Add(std::move(part));
            from = pos;
          }
        }
      }
    }
  }

  int LineWidth(const Line& line) const {
    int width = 0;
    for (const Piece& piece : line.pieces) width += piece.width;
    return width;
  }

  void Add(Piece piece) {
    const bool wrap = !m_format.singleLine;
    // At least one pixel, so an empty area still wraps piece by piece.
    const int maxWidth = std::max(1, m_area.width());
    Line* line = &m_lines.back();
    if (wrap) {
      const int used = LineWidth(*line);
      // Trailing blanks of the new piece do not count, so spaces hang past the edge instead of
      // forcing a wrap.
      if (!line->pieces.empty() && used + piece.width - piece.trailingBlank > maxWidth) {
        // Move what follows the last break opportunity to a new line.
        std::size_t cut = line->pieces.size();
        // When the new piece may start a line, cut stays at the line's size and only the piece
        // moves on. Otherwise the pieces from the last one allowing a break move with it; if that
        // is the first piece, or none allows a break, nothing moves and the line overflows.
        if (!piece.breakBefore) {
          while (cut > 0 && !line->pieces[cut - 1].breakBefore) --cut;
          cut = cut > 0 ? cut - 1 : 0;
        }
        if (cut > 0) {
          Line next;
          next.wrapped = true;
          next.pieces.assign(std::make_move_iterator(line->pieces.begin() + static_cast<long>(cut)),
                             std::make_move_iterator(line->pieces.end()));
          line->pieces.resize(cut);
          m_lines.push_back(std::move(next));
          line = &m_lines.back();
        }
      }
      if (line->wrapped && line->pieces.empty() && piece.kind == PieceKind::kText && piece.blank) {
        return;  // blanks at the start of a wrapped line vanish
      }
      // A text piece still wider than the whole line is split by graphemes and each part added
      // again so each wraps on its own; text that cannot be split stays one overflowing piece.
      if (piece.kind == PieceKind::kText && piece.width - piece.trailingBlank > maxWidth) {
        std::vector<Piece> parts = SplitToWidth(piece, maxWidth);
        if (parts.size() > 1) {
          for (Piece& part : parts) Add(std::move(part));
          return;
        }
      }
    }
    line->pieces.push_back(std::move(piece));
  }

  const TextLook& m_look;
  const TextFormat& m_format;
  QRect m_area;
  std::vector<Line> m_lines;
};

// Joins neighbouring text pieces of one look, so that a run is painted (and measured) whole.
void Merge(Line& line) {
  // Runs only after wrapping, so joining never changes where lines break; remeasuring recomputes
  // the width and trailing blanks of the joined text.
  std::vector<Piece> merged;
  for (Piece& piece : line.pieces) {
    if (!merged.empty()) {
      Piece& last = merged.back();
      if (last.kind == PieceKind::kText && piece.kind == PieceKind::kText && last.link == piece.link &&
          last.ownColor == piece.ownColor && last.color == piece.color && last.font == piece.font) {
        last.text += piece.text;
        MeasureText(last);
        continue;
      }
    }
    merged.push_back(std::move(piece));
  }
  line.pieces = std::move(merged);
}

void Measure(Line& line, const QFontMetrics& base) {
  line.width = 0;
  line.ascent = 0;
  line.descent = 0;
  int pictureHeight = 0;
  bool hasText = false;
  for (const Piece& piece : line.pieces) {
    line.width += piece.width;
    if (piece.kind == PieceKind::kText) {
      hasText = true;
      line.ascent = std::max(line.ascent, piece.ascent);
      line.descent = std::max(line.descent, piece.descent);
    } else if (piece.kind == PieceKind::kPicture) {
      pictureHeight = std::max(pictureHeight, piece.height);
    }
  }
  // Trailing blanks of a last text piece are left out, so aligned lines line up on their last
  // visible character.
  if (!line.pieces.empty() && line.pieces.back().kind == PieceKind::kText) {
    line.width -= line.pieces.back().trailingBlank;
  }
  // A line of only pictures or spaces, or an empty line, takes at least the base font's height, so
  // empty lines keep their spacing.
  if (!hasText) {
    line.ascent = base.ascent();
    line.descent = base.descent();
  }
  line.height = std::max(line.ascent + line.descent, pictureHeight);
}

// Cuts `line` so that it and a closing "…" fit in `width`.
void Ellipsize(Line& line, int width, const TextLook& look) {
  // The ellipsis takes the look of the last piece visited, or the look's font and colour on an
  // empty line. Example with width 100 and a 10-pixel ellipsis: pieces of 40, 45 and 30 keep the
  // first two (rooms 90 and 50), then the third is cut to at most 5 pixels.
  Piece ellipsis;
  ellipsis.font = look.font;
  ellipsis.color = look.color;
  std::vector<Piece> kept;
  int used = 0;
  for (Piece& piece : line.pieces) {
    ellipsis.font = piece.font;
    ellipsis.color = piece.color;
    ellipsis.ownColor = piece.ownColor;
    ellipsis.link = piece.link;
    const int room = width - QFontMetrics(piece.font).horizontalAdvance(kEllipsis) - used;
    if (piece.width - (piece.kind == PieceKind::kText ? piece.trailingBlank : 0) <= room) {
      used += piece.width;
      kept.push_back(std::move(piece));
      continue;
    }
    // Pictures and spaces that do not fit are dropped whole.
    if (piece.kind == PieceKind::kText) {
      const QString fit = CutToWidth(piece, std::max(0, room));
      if (!fit.isEmpty()) kept.push_back(TextPiece(fit, piece));
    }
    break;
  }
  while (!kept.empty() && kept.back().kind == PieceKind::kText && kept.back().blank) kept.pop_back();
  kept.push_back(TextPiece(kEllipsis, ellipsis));
  line.pieces = std::move(kept);
}

}  // namespace

int TextLayout::LinkAt(QPoint point) const {
  for (const TextFragment& fragment : m_fragments) {
    // Fragments are checked in layout order and the first link fragment containing the point wins.
    if (fragment.link >= 0 && fragment.rect.contains(point)) return fragment.link;
  }
  return -1;
}

std::vector<QRect> TextLayout::LinkRects(int link) const {
  std::vector<QRect> rects;
  for (const TextFragment& fragment : m_fragments) {
    // One rectangle per fragment, so a link wrapped across lines yields several.
    if (fragment.link == link && link >= 0) rects.push_back(fragment.rect);
  }
  return rects;
}

TextLayout LayoutHtmlText(const HtmlDocument& document, const QRect& area, const TextLook& look,
                          const TextFormat& format) {
  TextLayout layout;
  layout.m_links = document.links;
  layout.m_area = area;
  std::vector<Line> lines = LayoutBuilder(look, format, area).Build(document);
  const QFontMetrics base(look.font);
  for (Line& line : lines) {
    Merge(line);
    Measure(line, base);
  }

  if (format.endEllipsis) {
    // Keep the lines that fit (at least one); the last kept line ends in "…" when lines were
    // dropped, and every kept line that is too wide is cut.
    std::size_t keep = 0;
    int height = 0;
    // The first line is always kept. Example: an area 40 high with 18-pixel lines keeps two (36),
    // and with three or more lines the second then ends in an ellipsis.
    while (keep < lines.size() && (keep == 0 || height + lines[keep].height <= area.height())) {
      height += lines[keep].height;
      ++keep;
    }
    const bool dropped = keep < lines.size();
    lines.resize(keep);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].width > area.width() || (dropped && i + 1 == lines.size())) {
        Ellipsize(lines[i], area.width(), look);
        Measure(lines[i], base);
      }
    }
  }

  int total = 0;
  for (const Line& line : lines) total += line.height;
  int y = area.top();
  // A block taller than the area starts above its top when bottom- or centre-aligned;
  // PaintTextLayout clips to the area.
  if (format.align.testFlag(Qt::AlignBottom)) {
    y = area.bottom() + 1 - total;
  } else if (format.align.testFlag(Qt::AlignVCenter)) {
    y = area.top() + (area.height() - total) / 2;
  }
  QRect bounds;
  for (const Line& line : lines) {
    int x = area.left();
    if (format.align.testFlag(Qt::AlignRight)) {
      x = area.right() + 1 - line.width;
    } else if (format.align.testFlag(Qt::AlignHCenter)) {
      x = area.left() + (area.width() - line.width) / 2;
    }
    // The text block is centred in lines raised by a picture: line height 30 with ascent 12 and
    // descent 4 puts the baseline at y + 7 + 12.
    const int baseline = y + (line.height - line.ascent - line.descent) / 2 + line.ascent;
    for (const Piece& piece : line.pieces) {
      TextFragment fragment;
      fragment.link = piece.link;
      fragment.color = piece.color;
      fragment.font = piece.font;
      if (piece.kind == PieceKind::kText) {
        fragment.text = piece.text;
        fragment.rect = QRect(x, baseline - piece.ascent, piece.width, piece.ascent + piece.descent);
        fragment.baseline = baseline;
      } else if (piece.kind == PieceKind::kPicture) {
        fragment.picture = piece.picture;
        // Pictures are centred vertically in the line; space fragments span the whole line height.
        fragment.rect = QRect(x, y + (line.height - piece.height) / 2, piece.width, piece.height);
      } else {
        fragment.rect = QRect(x, y, piece.width, line.height);
      }
      fragment.ownColor = piece.ownColor;
      x += piece.width;
      // Zero-width fragments stay out of the bounds, so a layout without visible pieces has null
      // bounds.
      if (fragment.rect.width() > 0) bounds = bounds.united(fragment.rect);
      layout.m_fragments.push_back(std::move(fragment));
    }
    y += line.height;
  }
  layout.m_bounds = bounds;
  layout.m_lineCount = static_cast<int>(lines.size());
  return layout;
}

void PaintTextLayout(QPainter& painter, const TextLayout& layout, const TextLook& look) {
  painter.save();
  painter.setClipRect(layout.Area(), Qt::IntersectClip);
  for (const TextFragment& fragment : layout.Fragments()) {
    if (!fragment.picture.isNull()) {
      painter.drawPixmap(fragment.rect.topLeft(), fragment.picture);
      continue;
    }
    if (fragment.text.isEmpty()) continue;
    QFont font = fragment.font;
    QColor color = fragment.color;
    // The hot link is underlined, and recoloured only when its run has no colour of its own and
    // the look sets a valid hot colour.
    if (fragment.link >= 0 && fragment.link == look.hotLink) {
      font.setUnderline(true);
      if (!fragment.ownColor && look.linkHotColor.isValid()) color = look.linkHotColor;
    }
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPoint(fragment.rect.left(), fragment.baseline), fragment.text);
  }
  painter.restore();
}

TextLayout DrawHtmlText(QPainter& painter, const QRect& area, std::string_view html, const TextLook& look,
                        const TextFormat& format) {
  // Returns the layout so the caller can hit-test links with LinkAt on the same geometry that was
  // painted.
  TextLayout layout = LayoutHtmlText(ParseHtmlText(html), area, look, format);
  PaintTextLayout(painter, layout, look);
  return layout;
}

namespace {

HtmlDocument PlainDocument(std::string_view text) {
  if (text.size() > kHtmlMaxSource) text = text.substr(0, kHtmlMaxSource);
  HtmlDocument document;
  std::size_t start = 0;
  // Text 'a', newline, newline, 'b' gives a text run, two breaks and a text run; a trailing
  // newline adds a break, so 'a' plus newline lays out as two lines. Empty lines add no text run,
  // and a carriage return before a newline is dropped.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty())
      document.runs.push_back(HtmlRun{.kind = HtmlRunKind::kText, .text = std::string(line)});
    if (end == text.size()) break;
    document.runs.push_back(HtmlRun{.kind = HtmlRunKind::kLineBreak});
    start = end + 1;
  }
  return document;
}

QSize SizeOf(const TextLayout& layout) {
  const QRect bounds = layout.Bounds();
  // The size runs from the area origin to the far edge of the bounds, which MeasureArea and
  // MeasureFormat place from 0,0 at the top left.
  return QSize(bounds.isNull() ? 0 : bounds.right() + 1, bounds.isNull() ? 0 : bounds.bottom() + 1);
}

QRect MeasureArea(int width, const TextFormat& format) {
  // A quarter of the int range leaves room for positions plus sizes; single-line text, or a width
  // of zero or less, is measured unwrapped.
  constexpr int kLarge = std::numeric_limits<int>::max() / 4;
  return QRect(0, 0, format.singleLine || width <= 0 ? kLarge : width, kLarge);
}

TextFormat MeasureFormat(TextFormat format) {
  // Top-left with no ellipsis, so the bounds start at the origin and no line is dropped or cut.
  format.align = Qt::AlignLeft | Qt::AlignTop;
  format.endEllipsis = false;
  return format;
}

}  // namespace

void DrawPlainText(QPainter& painter, const QRect& area, std::string_view text, const QFont& font,
                   const QColor& color, const TextFormat& format) {
  TextLook look;
  look.font = font;
  look.color = color;
  PaintTextLayout(painter, LayoutHtmlText(PlainDocument(text), area, look, format), look);
}

QSize MeasureHtmlText(std::string_view html, int width, const TextLook& look, const TextFormat& format) {
  return SizeOf(LayoutHtmlText(ParseHtmlText(html), MeasureArea(width, format), look, MeasureFormat(format)));
}

QSize MeasurePlainText(std::string_view text, int width, const QFont& font, const TextFormat& format) {
  TextLook look;
  look.font = font;
  return SizeOf(LayoutHtmlText(PlainDocument(text), MeasureArea(width, format), look, MeasureFormat(format)));
}

}  // namespace zenvo::toolkit::detail
