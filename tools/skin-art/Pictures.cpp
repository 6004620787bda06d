// Window chrome of the skin: caption buttons, buttons, edits, check boxes, options, tabs,
// progress and scroll bars, frames, plaza parts, download rows and dialog pictures.
#include "tools/skin-art/Pictures.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <cmath>

namespace zenvo::art {
namespace {

// Spinner uses this to turn degrees into radians for std::cos and std::sin.
constexpr double kPi = 3.14159265358979323846;

// Builds the layout text of a horizontal strip as n rectangles of w×h, each written
// left,top,right,bottom with left = i*w. For example, Cells(4, 32, 28, names) lists 0,0,32,28;
// 32,0,64,28; 64,0,96,28; 96,0,128,28 after the count, size and names. An n of zero leaves the
// list empty.
QString Cells(int n, int w, int h, const QString& names) {
  QString s;
  for (int i = 0; i < n; ++i) {
    // The separator goes before every rectangle except the first, so the list never ends in "; ".
    if (i) s += QStringLiteral("; ");
    s += QStringLiteral("%1,0,%2,%3").arg(i * w).arg(i * w + w).arg(h);
  }
  // The two-string arg fills %4 and %5 in a single pass, so a '%' inside names is not read as a
  // marker by any later arg.
  return QStringLiteral("%1 cells of %2×%3 side by side (%4): %5").arg(n).arg(w).arg(h).arg(names, s);
}

// Works like Cells for a stacked strip: the top of row i is i*h and every rectangle spans the full
// width. VCells(3, 174, 50, …) gives 0,0,174,50; 0,50,174,100; 0,100,174,150.
QString VCells(int n, int w, int h, const QString& names) {
  QString s;
  for (int i = 0; i < n; ++i) {
    if (i) s += QStringLiteral("; ");
    s += QStringLiteral("0,%1,%2,%3").arg(i * h).arg(w).arg(i * h + h);
  }
  return QStringLiteral("%1 cells of %2×%3 stacked (%4): %5").arg(n).arg(w).arg(h).arg(names, s);
}

// Image texts of a horizontal strip for normal/hot/pushed/disabled.
QString StateTexts(const QString& file, int w, int h, int states, const QString& extra = {}) {
  // kNames has four entries, so states must be between 1 and 4. The picture for state i is the
  // i-th w-wide cell of the strip.
  static const char* kNames[] = {"normalimage", "hotimage", "pushedimage", "disabledimage"};
  QString s;
  for (int i = 0; i < states; ++i) {
    if (i) s += QLatin1Char(' ');
    // Each entry reads like normalimage="file='common/btn_small.png' source='0,0,56,24'
    // corner='4,4,4,4'". The extra text is appended as-is inside the quotes, so it must begin with
    // its own space.
    s += QStringLiteral("%1=\"file='%2' source='%3,0,%4,%5'%6\"")
             .arg(QLatin1String(kNames[i]), file)
             .arg(i * w)
             .arg(i * w + w)
             .arg(h)
             .arg(extra);
  }
  return s;
}

// ---- caption buttons ------------------------------------------------------------------

void CaptionGlyph(QPainter& p, const QString& kind, const QRectF& r, QColor c) {
  // Draws one caption mark centred in r with a 1.6 pen and round caps. Any kind other than close,
  // min or max falls through to the restore mark. The save/restore pair returns the caller's pen,
  // brush and transform, which CaptionButton needs when it draws a shifted shadow copy first.
  const QPointF m = r.center();
  p.save();
  p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  // The half-size of the glyph scales with the smaller side. A 32×28 cell gives s = 28 × 0.19 =
  // 5.32, so the close cross reaches about 5.3 pixels from the centre in each direction.
  const double s = std::min(r.width(), r.height()) * 0.19;
  if (kind == QLatin1String("close")) {
    p.drawLine(m + QPointF(-s, -s), m + QPointF(s, s));
    p.drawLine(m + QPointF(-s, s), m + QPointF(s, -s));
  } else if (kind == QLatin1String("min")) {
    // Min is a single bar 2.2·s long, placed 0.4·s below the centre.
    p.drawLine(m + QPointF(-s * 1.1, s * 0.4), m + QPointF(s * 1.1, s * 0.4));
  } else if (kind == QLatin1String("max")) {
    // Max is a box 2s wide and 1.8s high. A second line at −0.45·s thickens its top edge.
    p.drawRoundedRect(QRectF(m.x() - s, m.y() - s * 0.9, 2 * s, 1.8 * s), 1.5, 1.5);
    p.drawLine(m + QPointF(-s, -s * 0.45), m + QPointF(s, -s * 0.45));
  } else {  // restore
    // Restore draws a front box shifted 2 left and 2 down from the centre. An open path then runs
    // along the top and right of a box behind it, so the two boxes look stacked.
    const double a = s * 0.85;
    p.drawRoundedRect(QRectF(m.x() - a - 2, m.y() - a + 2, 2 * a, 2 * a), 1.5, 1.5);
    QPainterPath back;
    back.moveTo(m.x() - a + 1, m.y() - a - 1);
    back.lineTo(m.x() + a + 2, m.y() - a - 1);
    back.lineTo(m.x() + a + 2, m.y() + a - 2);
    p.drawPath(back);
  }
  p.restore();
}

// White glyph on a warm caption; hot and pushed get a soft pill (red for close).
QImage CaptionButton(const QString& kind, int w, int h) {
  // Four cells, one per state. The glyph is centred on the whole cell, while the pill behind it
  // uses a 2-pixel inset.
  return Strip(w, h, 4, [&](QPainter& p, const QRectF& cell, int st) {
    const QRectF body = cell.adjusted(2, 2, -2, -2);
    const bool close = kind == QLatin1String("close");
    if (st == kHot || st == kPushed) {
      // Close turns solid red when hot and a darker red when pushed. The other kinds get a
      // translucent white or brown wash over the caption colour instead.
      QColor fill = close ? (st == kHot ? QColor(0xF0, 0x3E, 0x2E) : QColor(0xC8, 0x2A, 0x1C))
                          : (st == kHot ? Alpha(Qt::white, 70) : Alpha(QColor(0x80, 0x20, 0x00), 60));
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawPath(Rounded(body, 4));
    }
    QColor glyph = st == kDisabled ? Alpha(Qt::white, 110) : Qt::white;
    // The shadow is skipped when disabled. For close, it is drawn only in the normal state, so the
    // red pill cells show the white glyph alone.
    if (st != kDisabled && !(close && st != kNormal)) {
      // A faint shadow under the glyph keeps it readable on light parts of the caption.
      p.save();
      // The one-pixel translate sits inside save/restore, so only the shadow copy moves and the
      // white glyph below is drawn at its true position.
      p.translate(0, 1);
      CaptionGlyph(p, kind, cell, Alpha(QColor(0x90, 0x30, 0x00), 70));
      p.restore();
    }
    CaptionGlyph(p, kind, cell, glyph);
  });
}

// ---- buttons ----------------------------------------------------------------------------

void PrimaryCell(QPainter& p, const QRectF& cell, int st, double radius) {
  // ButtonColours supplies the state's colours. The body leaves the cell's bottom pixel row free
  // for a one-pixel shadow.
  QColor top, bottom, border;
  ButtonColours(st, top, bottom, border);
  QRectF body = cell.adjusted(0, 0, 0, -1);
  // One pixel of warm shadow under the body (inside the cell, so nine-slices stay clean).
  if (st != kPushed) {
    p.setPen(Qt::NoPen);
    p.setBrush(Alpha(st == kDisabled ? QColor(0x90, 0x88, 0x80) : QColor(0xB0, 0x40, 0x00), 50));
    p.drawPath(Rounded(cell.adjusted(0.5, 1, -0.5, 0), radius));
  } else {
    // Pushed drops the shadow and moves the body down one pixel into the free row. For a 96×34
    // cell the body then covers y 1 to 34 instead of 0 to 33, so the button looks pressed without
    // changing size.
    body.translate(0, 1);
  }
  // The last GlossyBody argument is 0 when pushed, 0.5 when disabled and 0.55 otherwise.
  GlossyBody(p, body, radius, top, bottom, border, st == kPushed ? 0.0 : (st == kDisabled ? 0.5 : 0.55));
}

// Uses the same layout as PrimaryCell (one shadow row, body moved down when pushed) but with
// white-to-cream fills. Only the border takes the accent colour, and it turns darker when pushed.
void SecondaryCell(QPainter& p, const QRectF& cell, int st, double radius) {
  QColor top = Qt::white, bottom = QColor(0xFF, 0xF6, 0xEE), border = QColor(0xF0, 0xA0, 0x68);
  if (st == kHot) {
    top = QColor(0xFF, 0xF7, 0xEF);
    bottom = QColor(0xFF, 0xE6, 0xD0);
    border = pal::kAccent;
  } else if (st == kPushed) {
    top = QColor(0xFF, 0xE2, 0xC8);
    bottom = QColor(0xFF, 0xEE, 0xDF);
    border = pal::kAccentDark;
  } else if (st == kDisabled) {
    top = QColor(0xF6, 0xF4, 0xF2);
    bottom = QColor(0xEE, 0xEB, 0xE8);
    border = pal::kDisabled;
  }
  QRectF body = cell.adjusted(0, 0, 0, -1);
  if (st != kPushed) {
    p.setPen(Qt::NoPen);
    p.setBrush(Alpha(QColor(0xA0, 0x70, 0x40), 35));
    p.drawPath(Rounded(cell.adjusted(0.5, 1, -0.5, 0), radius));
  } else {
    body.translate(0, 1);
  }
  // The last GlossyBody argument is 0.8 in every state except pushed, where it is 0.
  GlossyBody(p, body, radius, top, bottom, border, st == kPushed ? 0.0 : 0.8);
}

// A button with its caption painted in (for windows whose layout names a picture per button).
QImage LabelButton(int w, int h, const QString& text, bool primary, double px, const QString& glyph = {}) {
  // The radius follows the height: buttons 30 or more pixels high get 5, lower ones 4. The 228×46
  // launcher button therefore gets 5 and the 72×26 back button gets 4.
  return Strip(w, h, 4, [&](QPainter& p, const QRectF& cell, int st) {
    primary ? PrimaryCell(p, cell, st, h >= 30 ? 5 : 4) : SecondaryCell(p, cell, st, h >= 30 ? 5 : 4);
    // The text rectangle leaves out the shadow row. When pushed it moves down one pixel along with
    // the body, so label and button move together.
    QRectF tr = cell.adjusted(0, 0, 0, -1).translated(0, st == kPushed ? 1 : 0);
    QColor c = primary ? Qt::white : (st == kDisabled ? pal::kDisabledText : pal::kAccentDark);
    // Disabled primary text stays white at alpha 230, while disabled secondary text uses
    // pal::kDisabledText.
    if (primary && st == kDisabled) c = QColor(0xFF, 0xFF, 0xFF, 230);
    QFont f = Font(px, true);
    // With a glyph, glyph and text are centred as one group: glyph width g = h/2, a 4-pixel gap,
    // then the text's advance. For the 72×26 back button g is 13, so x0 lies (13 + 4 + text
    // width)/2 left of the centre and the text starts at x0 + 17.
    if (!glyph.isEmpty()) {
      const double g = h * 0.5;
      const double tw = QFontMetricsF(f).horizontalAdvance(text);
      const double total = g + 4 + tw;
      const double x0 = tr.center().x() - total / 2;
      DrawGlyph(p, glyph, QRectF(x0, tr.center().y() - g / 2, g, g), c);
      tr.setLeft(x0 + g + 4);
      // The text is left-aligned from that start so the group stays centred. Secondary labels pass
      // a transparent shadow colour.
      Text(p, tr, text, f, c, Qt::AlignLeft | Qt::AlignVCenter,
           primary ? Alpha(QColor(0xA0, 0x38, 0x00), 110) : Qt::transparent);
    } else {
      Text(p, tr, text, f, c, Qt::AlignCenter,
           primary ? Alpha(QColor(0xA0, 0x38, 0x00), 110) : Qt::transparent);
    }
  });
}

// A text link drawn as a picture: orange text, underlined when hot.
QImage LinkButton(int w, int h, const QString& text, QColor normal, QColor hot, double px) {
  // Pushed uses the hot colour passed through Darker with 0.15. Only hot and pushed are
  // underlined, so the normal and disabled cells show plain text.
  return Strip(w, h, 4, [&](QPainter& p, const QRectF& cell, int st) {
    QColor c = st == kHot        ? hot
               : st == kPushed   ? Darker(hot, 0.15)
               : st == kDisabled ? pal::kDisabledText
                                 : normal;
    QFont f = Font(px, false);
    f.setUnderline(st == kHot || st == kPushed);
    Text(p, cell, text, f, c);
  });
}

// ---- edits, checks, options, tabs -------------------------------------------------------------------

QImage EditFrame(int w, int h) {
  // Cell index 2 is the focused cell, as the usage text in AddChromePictures lists normal, hot,
  // focused, disabled. That is why this code compares with 2 rather than with a state name.
  return Strip(w, h, 4, [&](QPainter& p, const QRectF& cell, int st) {
    const QRectF body = cell.adjusted(1, 1, -1, -1);
    QColor border = st == kHot        ? pal::kLineDark
                    : st == 2         ? pal::kAccent
                    : st == kDisabled ? pal::kDisabled
                                      : pal::kLine;
    if (st == 2) {
      // Focused: a soft orange halo inside the cell.
      p.setPen(QPen(Alpha(pal::kAccent, 60), 2));
      p.setBrush(Qt::NoBrush);
      // The 2-wide halo is centred on the 1-pixel inset, and the body's border drawn next covers
      // its inner part. That leaves about one pixel of glow outside the border.
      p.drawPath(Rounded(cell.adjusted(1, 1, -1, -1), 5));
    }
    // Past the 0.25 stop the gradient pads with its last colour, so only the top quarter shades
    // from off-white to white. Disabled uses the same colour at both stops, which gives a flat
    // fill.
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, st == kDisabled ? QColor(0xF3, 0xF1, 0xEF) : QColor(0xFC, 0xFA, 0xF8));
    g.setColorAt(0.25, st == kDisabled ? QColor(0xF3, 0xF1, 0xEF) : Qt::white);
    p.setPen(QPen(border, 1));
    p.setBrush(g);
    p.drawPath(Rounded(body.adjusted(0.5, 0.5, -0.5, -0.5), 4));
  });
}

// Cells: normal, hot, selected, selected hot, disabled.
QImage CheckStrip(bool radio, int size) {
  // The five cell indexes decode into flags: 1 and 3 are hot, 2 and 3 are selected, and 4 is
  // disabled. The disabled cell is never drawn as selected.
  return Strip(size, size, 5, [&](QPainter& p, const QRectF& cell, int i) {
    const bool sel = i == 2 || i == 3;
    const bool hot = i == 1 || i == 3;
    const bool dis = i == 4;
    // For an 18-pixel cell the box is 15×15, starting at 1.5, so its one-pixel border falls on
    // whole pixels.
    const QRectF box = cell.adjusted(1.5, 1.5, -1.5, -1.5);
    // Check boxes are rounded squares. Radio boxes start from an empty path and get a circle
    // inside the same box.
    QPainterPath shape = radio ? QPainterPath() : Rounded(box, 3.5);
    if (radio) shape.addEllipse(box);
    QColor top = Qt::white, bottom = QColor(0xF7, 0xF2, 0xEC);
    QColor border = dis ? pal::kDisabled : hot ? pal::kAccent : QColor(0xC9, 0xBB, 0xAE);
    // Only check boxes change their fill when selected. A selected radio keeps the light box and
    // shows a dot instead.
    if (sel && !radio) {
      top = hot ? pal::kAccentLight : QColor(0xFF, 0x94, 0x3A);
      bottom = hot ? QColor(0xFF, 0x80, 0x2A) : QColor(0xF0, 0x64, 0x14);
      border = hot ? QColor(0xE8, 0x6A, 0x16) : pal::kAccentDark;
    }
    // Disabled sets the flat fill after the selection colours, so it overrides anything set above.
    if (dis) top = bottom = QColor(0xF2, 0xEF, 0xEC);
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(border, 1));
    p.setBrush(g);
    p.drawPath(shape);
    if (sel) {
      if (radio) {
        // The radio dot's radius is 0.24 of the box, which is 3.6 pixels for an 18-pixel cell. Its
        // gradient centre is shifted 0.3·r up and left.
        const double r = box.width() * 0.24;
        QRadialGradient dot(box.center() - QPointF(r * 0.3, r * 0.3), r * 1.4);
        dot.setColorAt(0, pal::kAccentLight);
        dot.setColorAt(1, pal::kAccentDark);
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        p.drawEllipse(box.center(), r, r);
      } else {
        QPainterPath tick;
        // The tick's three points are fractions of the box, so the tick scales with it. For the
        // 15-pixel box it starts about 3.6,7.8 from the box corner, dips to 6.5,10.8 and rises to
        // 11.7,4.5.
        tick.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.72);
        tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.3);
        p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
      }
    }
  });
}

// Horizontal tabs: normal, hot, selected.
QImage TabStrip(int w, int h) {
  // Three cells: normal, hot and selected. Index 2 is the selected tab.
  return Strip(w, h, 3, [&](QPainter& p, const QRectF& cell, int st) {
    // The body starts 2 pixels down and runs to the bottom edge, so the tab's foot reaches the
    // page below.
    const QRectF body = cell.adjusted(1, 2, -1, 0);
    QPainterPath shape;
    const double r = 6;
    // The path is left open at the bottom. The fill still closes it, but the selected tab's
    // outline strokes only the sides and the rounded top, with no line under the tab.
    shape.moveTo(body.bottomLeft());
    shape.lineTo(body.left(), body.top() + r);
    shape.quadTo(body.topLeft(), QPointF(body.left() + r, body.top()));
    shape.lineTo(body.right() - r, body.top());
    shape.quadTo(body.topRight(), QPointF(body.right(), body.top() + r));
    shape.lineTo(body.bottomRight());
    if (st == 2) {
      p.setPen(QPen(pal::kLine, 1));
      p.setBrush(Qt::white);
      p.drawPath(shape);
      // The selected tab also gets a 3-pixel bar across its top, inset 3 from each side, shading
      // left to right from pal::kAccentLight to pal::kRed.
      QLinearGradient g(body.topLeft(), body.topRight());
      g.setColorAt(0, pal::kAccentLight);
      g.setColorAt(1, pal::kRed);
      p.setPen(Qt::NoPen);
      p.setBrush(g);
      p.drawPath(Rounded(QRectF(body.left() + 3, body.top(), body.width() - 6, 3), 1.5));
    } else if (st == kHot) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xFF, 0xEE, 0xDD));
      p.drawPath(shape);
    } else {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xF4, 0xEC, 0xE3));
      p.drawPath(shape);
    }
  });
}

// The game-type options of the plaza (174 wide; normal, hot, selected stacked, 50 high).
// The frame's attribute texts cut this strip two ways: "所有游戏" takes whole rows (its normal
// picture only the top 44 pixels, stretched to 50) and the other types take the pushed and
// selected rows 158 wide, stretched to 174. So the pictures hold nothing in the top 44 pixels of
// the normal row (it is drawn twice, as background and as normal picture: any mark there would
// show twice), and the hot and selected bars run flat into the right edge, which both cuts keep.
QImage GameTypeOptions() {
  return VStrip(174, 50, 3, [&](QPainter& p, const QRectF& cell, int st) {
    // Rounded at the left; past the right edge, where the cell's clip makes it flat.
    const QRectF body(cell.left() + 8, cell.top() + 4, cell.width() + 4, cell.height() - 8);
    // The bullet sits 18 pixels from the cell's left edge, inside the left part that both cuts
    // keep.
    const double bulletX = body.left() + 10;
    if (st == 0) {
      // The normal row draws only a separator on its last pixel row (y 49.5), inset 18 from both
      // sides.
      p.setPen(QPen(Alpha(pal::kLine, 255), 1));
      p.drawLine(QPointF(cell.left() + 18, cell.bottom() - 0.5),
                 QPointF(cell.right() - 18, cell.bottom() - 0.5));
    } else if (st == 1) {
      p.setPen(QPen(QColor(0xFF, 0xD2, 0xA8), 1));
      p.setBrush(QColor(0xFF, 0xF0, 0xE2));
      p.drawPath(Rounded(body.adjusted(0.5, 0.5, -0.5, -0.5), 8));
      p.setPen(Qt::NoPen);
      p.setBrush(pal::kAccent);
      p.drawEllipse(QPointF(bulletX, body.center().y()), 3.5, 3.5);
    } else {
      // The selected row gets a shadow, then an orange glossy bar with ButtonColours' normal
      // border, then a white arrow and a gold bullet.
      Shadow(p, Rounded(body, 8), 4, {0, 2}, Alpha(QColor(0xD0, 0x50, 0x00), 90));
      QColor top, bottom, border;
      ButtonColours(kNormal, top, bottom, border);
      GlossyBody(p, body, 8, QColor(0xFF, 0x9A, 0x3C), QColor(0xEE, 0x52, 0x1C), border, 0.6);
      // A small white arrow pointing at the tiles, inside both cuts.
      QPainterPath arrow;
      // With the arrow at x 140, its tip lands at 142, inside the 158-wide cut used by the other
      // game types.
      const double cx = cell.left() + 140, cy = body.center().y();
      arrow.moveTo(cx - 3, cy - 5);
      arrow.lineTo(cx + 2, cy);
      arrow.lineTo(cx - 3, cy + 5);
      p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPath(arrow);
      p.setPen(Qt::NoPen);
      p.setBrush(pal::kGoldLight);
      p.drawEllipse(QPointF(bulletX, body.center().y()), 3.5, 3.5);
    }
  });
}

// ---- bars ------------------------------------------------------------------------------------

QImage ProgressBack(int w, int h) {
  // Draws one pill-shaped track. The path is inset half a pixel so the one-pixel border lands on
  // whole pixels, and the radius h/2 rounds the ends. For 100×10 the radius is 5, which matches
  // corner='5,0,5,0' in the usage text.
  QImage img = NewImage(w, h);
  QPainter p(&img);
  Begin(p);
  const QRectF r(0.5, 0.5, w - 1, h - 1);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(0xE6, 0xDD, 0xD3));
  g.setColorAt(1, QColor(0xF3, 0xEE, 0xE8));
  p.setPen(QPen(QColor(0xDC, 0xD0, 0xC3), 1));
  p.setBrush(g);
  p.drawPath(Rounded(r, h / 2.0));
  return img;
}

// The fill runs left to right from a to b with no border. The gloss covers the bar except its
// bottom 0.4·h: for h = 10 it spans y 0.5 to 6 with radius 3.33, fading from white at alpha 120 to
// nearly clear halfway down.
QImage ProgressFore(int w, int h, QColor a, QColor b) {
  QImage img = NewImage(w, h);
  QPainter p(&img);
  Begin(p);
  const QRectF r(0, 0, w, h);
  QLinearGradient g(r.topLeft(), r.topRight());
  g.setColorAt(0, a);
  g.setColorAt(1, b);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawPath(Rounded(r, h / 2.0));
  QLinearGradient gloss(r.topLeft(), r.bottomLeft());
  gloss.setColorAt(0, Alpha(Qt::white, 120));
  gloss.setColorAt(0.5, Alpha(Qt::white, 10));
  gloss.setColorAt(1, Alpha(Qt::white, 0));
  p.setBrush(gloss);
  p.drawPath(Rounded(r.adjusted(1, 0.5, -1, -h * 0.4), h / 3.0));
  return img;
}

// Cells: track, thumb normal, thumb hot, thumb pushed.
QImage ScrollStrip(bool vertical) {
  // Vertical bars use 12×40 cells stacked; horizontal bars use 40×12 cells side by side. The same
  // lambda draws both, insetting 3 on the short axis and 2 on the long one.
  const int w = vertical ? 12 : 40, h = vertical ? 40 : 12;
  auto cell = [&](QPainter& p, const QRectF& c, int i) {
    const QRectF inner = vertical ? c.adjusted(3, 2, -3, -2) : c.adjusted(2, 3, -2, -3);
    // A radius of 3 is half the 6-pixel inner thickness (12 − 2·3), so the track and thumb have
    // fully round ends.
    const double r = 3;
    // Cell 0 is the track and returns early. Cells 1 to 3 are the thumb in its normal, hot and
    // pushed states.
    if (i == 0) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xF3, 0xEE, 0xE8));
      p.drawPath(Rounded(inner, r));
      return;
    }
    QColor col = i == 1 ? QColor(0xD8, 0xCB, 0xBE) : i == 2 ? QColor(0xF5, 0xA8, 0x6A) : pal::kAccent;
    p.setBrush(col);
    p.setPen(Qt::NoPen);
    p.drawPath(Rounded(inner, r));
  };
  return vertical ? VStrip(w, h, 4, cell) : Strip(w, h, 4, cell);
}

QImage ComboStrip(int w, int h) {
  return Strip(w, h, 4, [&](QPainter& p, const QRectF& cell, int st) {
    const QRectF body = cell.adjusted(1, 1, -1, -1);
    QColor border = st == kHot        ? pal::kLineDark
                    : st == kPushed   ? pal::kAccent
                    : st == kDisabled ? pal::kDisabled
                                      : pal::kLine;
    p.setPen(QPen(border, 1));
    p.setBrush(st == kDisabled ? QColor(0xF3, 0xF1, 0xEF) : QColor(Qt::white));
    p.drawPath(Rounded(body.adjusted(0.5, 0.5, -0.5, -0.5), 4));
    // The arrow zone is 25 wide at the right of the body. For a 120-wide cell it spans x 93 to
    // 118, inside the right corner of 28 given in the usage text, so stretching leaves it intact.
    const QRectF btn(body.right() - 26, body.top() + 1, 25, body.height() - 2);
    if (st == kHot || st == kPushed) {
      p.setPen(Qt::NoPen);
      p.setBrush(st == kHot ? QColor(0xFF, 0xF0, 0xE2) : QColor(0xFF, 0xE0, 0xC6));
      // The wash appears only on hot and pushed, and it stops one pixel short of the zone's right
      // side.
      p.drawPath(Rounded(btn.adjusted(0, 0, -1, 0), 3));
    }
    p.setPen(QPen(pal::kLine, 1));
    // A divider on the half pixel, 5 pixels short of each end of the zone, separates the text area
    // from the arrow.
    p.drawLine(QPointF(btn.left() + 0.5, btn.top() + 5), QPointF(btn.left() + 0.5, btn.bottom() - 5));
    QPainterPath tri;
    // The arrow is a 9×5 downward triangle centred half a pixel right of and one pixel below the
    // zone's centre. It is grey when normal, disabled-coloured when disabled, and accent on hot
    // and pushed.
    const QPointF c = btn.center() + QPointF(0.5, 1);
    tri.moveTo(c + QPointF(-4.5, -2.5));
    tri.lineTo(c + QPointF(4.5, -2.5));
    tri.lineTo(c + QPointF(0, 2.5));
    tri.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(st == kDisabled ? pal::kDisabled : st == kNormal ? pal::kTextSub : pal::kAccent);
    p.drawPath(tri);
  });
}

// List rows: normal (transparent), hot, selected.
QImage ListItemStrip(int w, int h) {
  // Cell 0 stays fully transparent, so a normal row shows whatever lies under it. Hot is a plain
  // fill; selected adds an outline and a 3-wide accent bar inset 5 from top and bottom.
  return Strip(w, h, 3, [&](QPainter& p, const QRectF& cell, int st) {
    if (st == 0) return;
    const QRectF body = cell.adjusted(1, 1, -1, -1);
    p.setPen(st == 2 ? QPen(QColor(0xFF, 0xB8, 0x80), 1) : Qt::NoPen);
    p.setBrush(st == 1 ? QColor(0xFF, 0xF3, 0xE8) : QColor(0xFF, 0xE6, 0xD0));
    p.drawPath(Rounded(body.adjusted(0.5, 0.5, -0.5, -0.5), 4));
    if (st == 2) {
      p.setPen(Qt::NoPen);
      p.setBrush(pal::kAccent);
      p.drawPath(Rounded(QRectF(body.left() + 1, body.top() + 5, 3, body.height() - 10), 1.5));
    }
  });
}

// ---- frames --------------------------------------------------------------------------

// The orange caption band with a soft sheen and a hairline at the bottom.
void CaptionBand(QPainter& p, const QRectF& r, bool roundTop) {
  // With roundTop, the top corners get quadratic curves of radius 6 and the bottom stays square.
  // Without it the band is a plain rectangle, so it can be cut and stretched sideways.
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(0xFF, 0x96, 0x3A));
  g.setColorAt(1, QColor(0xF2, 0x62, 0x1E));
  QPainterPath shape;
  if (roundTop) {
    const double rad = 6;
    shape.moveTo(r.bottomLeft());
    shape.lineTo(r.left(), r.top() + rad);
    shape.quadTo(r.topLeft(), QPointF(r.left() + rad, r.top()));
    shape.lineTo(r.right() - rad, r.top());
    shape.quadTo(r.topRight(), QPointF(r.right(), r.top() + rad));
    shape.lineTo(r.bottomRight());
    shape.closeSubpath();
  } else {
    shape.addRect(r);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawPath(shape);
  // The sheen reuses the same shape, so it follows the rounded corners. It fades to clear at
  // mid-height, and the gradient pads clear below that.
  QLinearGradient sheen(r.topLeft(), r.bottomLeft());
  sheen.setColorAt(0, Alpha(Qt::white, 60));
  sheen.setColorAt(0.5, Alpha(Qt::white, 0));
  p.setBrush(sheen);
  p.drawPath(shape);
  p.setPen(QPen(Alpha(QColor(0xC8, 0x48, 0x10), 120), 1));
  // The hairline lies on the last pixel row of r, half a pixel in, so it draws as one crisp line.
  p.drawLine(QPointF(r.left(), r.bottom() - 0.5), QPointF(r.right(), r.bottom() - 0.5));
}

QImage DialogFrame(int w, int h, int caption) {
  // The drawing order matters. The cream body goes first, the caption band over its top, and the
  // border last, so the border outlines both the body and the band's corners.
  QImage img = NewImage(w, h);
  QPainter p(&img);
  Begin(p);
  const QRectF outer(0.5, 0.5, w - 1, h - 1);
  p.setPen(Qt::NoPen);
  p.setBrush(pal::kCream);
  p.drawPath(Rounded(outer, 6));
  CaptionBand(p, QRectF(0, 0, w, caption), true);
  p.setPen(QPen(QColor(0xD9, 0x8C, 0x5A), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(Rounded(outer, 6));
  // The inner light line of the frame gives the edge a soft, raised look.
  p.setPen(QPen(Alpha(Qt::white, 150), 1));
  // The light inner lines start just under the caption and stop 6 pixels above the bottom, clear
  // of the radius-6 corners. The 10,40,10,10 corners used for this picture keep the 36-high
  // caption in the unstretched top.
  p.drawLine(QPointF(1.5, caption + 1.5), QPointF(1.5, h - 6));
  p.drawLine(QPointF(w - 1.5, caption + 1.5), QPointF(w - 1.5, h - 6));
  return img;
}

// The card leaves one pixel free on the left, top and right and two at the bottom, room for a
// shadow offset one pixel down.
QImage Panel(int w, int h, int header, double radius) {
  QImage img = NewImage(w, h);
  QPainter p(&img);
  Begin(p);
  const QRectF r(1, 1, w - 2, h - 3);
  Shadow(p, Rounded(r, radius), 2, {0, 1}, Alpha(QColor(0x90, 0x60, 0x30), 60));
  p.setPen(QPen(pal::kLine, 1));
  p.setBrush(Qt::white);
  p.drawPath(Rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), radius));
  // With a header, the band is clipped to the card's inner rounded shape so its top follows the
  // corners. A header of 0 gives a plain card, which is how common/panel.png is made.
  if (header > 0) {
    QPainterPath clip = Rounded(r.adjusted(1, 1, -1, -1), radius - 1);
    p.save();
    p.setClipPath(clip);
    QLinearGradient g(0, r.top(), 0, r.top() + header);
    g.setColorAt(0, QColor(0xFF, 0xF1, 0xE3));
    g.setColorAt(1, QColor(0xFF, 0xE6, 0xD1));
    p.fillRect(QRectF(r.left(), r.top(), r.width(), header), g);
    p.setPen(QPen(QColor(0xF5, 0xCF, 0xAE), 1));
    p.drawLine(QPointF(r.left(), r.top() + header + 0.5), QPointF(r.right(), r.top() + header + 0.5));
    // A small accent bar before the header's title.
    p.setPen(Qt::NoPen);
    // The accent bar runs from 8 below the top to 8 above the header line. A header of 30 gives a
    // bar 14 high at x 10, inside the 20-pixel left corner of its usage text.
    QLinearGradient bar(0, r.top() + 8, 0, r.top() + header - 8);
    bar.setColorAt(0, pal::kAccentLight);
    bar.setColorAt(1, pal::kRed);
    p.setBrush(bar);
    p.drawPath(Rounded(QRectF(r.left() + 9, r.top() + 8, 4, header - 16), 2));
    p.restore();
  }
  return img;
}

// ---- plaza parts --------------------------------------------------------------------

QImage TopBar(int w, int h) {
  QImage img = NewImage(w, h);
  QPainter p(&img);
  Begin(p);
  const QRectF r(0, 0, w, h);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(0xFF, 0x93, 0x35));
  g.setColorAt(0.55, QColor(0xF5, 0x6C, 0x1E));
  g.setColorAt(1, QColor(0xE8, 0x4E, 0x1A));
  p.fillRect(r, g);
  // A warm glow behind the logo on the left.
  QRadialGradient glow(QPointF(150, h * 0.45), 260);
  // The glow's centre is fixed at x 150 for any width, so it stays in the left end that the
  // 400-pixel left corner keeps.
  glow.setColorAt(0, Alpha(QColor(0xFF, 0xE0, 0x8A), 120));
  glow.setColorAt(1, Alpha(QColor(0xFF, 0xE0, 0x8A), 0));
  p.fillRect(r, glow);
  // Fine auspicious-cloud curls on the right end, very faint.
  p.setPen(QPen(Alpha(Qt::white, 38), 1.4));
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 6; ++i) {
    // Six curl groups step 62 pixels left from w − 60 and alternate between y 58 and y 26. For w =
    // 1024 they span x 634 to 1008, inside the right 400 pixels that the NineText corner keeps.
    const double cx = w - 60 - i * 62, cy = (i % 2 ? 26 : 58);
    // drawArc takes sixteenths of a degree, so 180*16 is the upper half of each ellipse. Three
    // arcs 12 apart overlap over a baseline to form one curl.
    for (int k = 0; k < 3; ++k) p.drawArc(QRectF(cx - 14 + k * 12, cy - 10, 24, 20), 0, 180 * 16);
    p.drawLine(QPointF(cx - 20, cy + 0), QPointF(cx + 44, cy));
  }
  // Sheen on the upper half and a gold hairline at the bottom.
  QLinearGradient sheen(r.topLeft(), r.bottomLeft());
  sheen.setColorAt(0, Alpha(Qt::white, 55));
  sheen.setColorAt(0.45, Alpha(Qt::white, 0));
  p.fillRect(r, sheen);
  // The last two rows are a dark line and then a gold line, and the usage text keeps these 2
  // bottom pixels as its bottom corner.
  p.fillRect(QRectF(0, h - 2, w, 1), Alpha(QColor(0xB8, 0x36, 0x08), 150));
  p.fillRect(QRectF(0, h - 1, w, 1), Alpha(pal::kGoldLight, 160));
  return img;
}

QImage ToolButton(const QString& glyph, const QString& text) {
  // Three 64×64 cells. Normal has no backing, hot gets a white wash and pushed a dark one. Icon
  // and caption drop one pixel when pushed.
  return Strip(64, 64, 3, [&](QPainter& p, const QRectF& cell, int st) {
    const QRectF body = cell.adjusted(4, 3, -4, -3);
    if (st != kNormal) {
      p.setPen(QPen(Alpha(Qt::white, st == kHot ? 90 : 60), 1));
      p.setBrush(st == kHot ? Alpha(Qt::white, 50) : Alpha(QColor(0x90, 0x28, 0x00), 50));
      p.drawPath(Rounded(body, 8));
    }
    const double dy = st == kPushed ? 1 : 0;
    const QRectF icon(cell.center().x() - 14, cell.top() + 8 + dy, 28, 28);
    // The glyph is drawn twice: first a brown copy one pixel lower as a shadow, then the white
    // one. The save/restore pair limits the shift to the shadow.
    p.save();
    p.translate(0, 1);
    DrawGlyph(p, glyph, icon, Alpha(QColor(0x9A, 0x30, 0x00), 90));
    p.restore();
    DrawGlyph(p, glyph, icon, Qt::white);
    // The caption box starts 38 below the cell top, just under the 28-pixel icon that starts at 8.
    Text(p, QRectF(cell.left(), cell.top() + 38 + dy, cell.width(), 20), text, Font(13, false), Qt::white,
         Qt::AlignCenter, Alpha(QColor(0x9A, 0x30, 0x00), 120));
  });
}

// The card is filled first, then clipped to its own rounded shape, so the peach band and the gold
// glow near the top right stay inside the corners. The border is drawn last, after restore has
// removed the clip.
QImage UserPanel(int w, int h) {
  QImage img = NewImage(w, h);
  QPainter p(&img);
  Begin(p);
  const QRectF r(1, 1, w - 2, h - 3);
  Shadow(p, Rounded(r, 10), 3, {0, 1}, Alpha(QColor(0x90, 0x60, 0x30), 70));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPath(Rounded(r, 10));
  p.save();
  p.setClipPath(Rounded(r, 10));
  QLinearGradient g(r.topLeft(), QPointF(r.left(), r.top() + 84));
  g.setColorAt(0, QColor(0xFF, 0xE4, 0xC4));
  g.setColorAt(1, QColor(0xFF, 0xFF, 0xFF));
  // The band is 84 pixels high, inside the 90-pixel top corner this picture's usage text gives.
  p.fillRect(QRectF(r.left(), r.top(), r.width(), 84), g);
  QRadialGradient glow(QPointF(r.right() - 30, r.top() + 10), 90);
  glow.setColorAt(0, Alpha(pal::kGoldLight, 150));
  glow.setColorAt(1, Alpha(pal::kGoldLight, 0));
  p.fillRect(r, glow);
  p.restore();
  p.setPen(QPen(pal::kLine, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(Rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 10));
  return img;
}

// A gold ring around the face (the face sits at 2,2,60,58 of a 62×60 button); normal, hot, pushed.
QImage FaceFrame() {
  // The ring is an outer rounded rectangle minus an inner one inset 4, leaving a band about 2.5
  // pixels wide filled with a diagonal gold gradient. The centre stays transparent, so the face
  // shows through.
  return Strip(64, 64, 3, [&](QPainter& p, const QRectF& cell, int st) {
    const QRectF ring = cell.adjusted(1.5, 1.5, -1.5, -1.5);
    QPainterPath outer = Rounded(ring, 10);
    QPainterPath inner = Rounded(cell.adjusted(4, 4, -4, -4), 8);
    QLinearGradient g(ring.topLeft(), ring.bottomRight());
    g.setColorAt(0, st == kHot ? QColor(0xFF, 0xEC, 0xA8) : pal::kGoldLight);
    g.setColorAt(0.5, st == kPushed ? QColor(0xE0, 0x9A, 0x20) : pal::kGold);
    g.setColorAt(1, QColor(0xD8, 0x8A, 0x18));
    p.setPen(QPen(QColor(0xC0, 0x78, 0x10), 1));
    p.setBrush(g);
    p.drawPath(outer.subtracted(inner));
    // Hot adds a white line at inset 3, inside the ring.
    if (st == kHot) {
      p.setPen(QPen(Alpha(Qt::white, 200), 1));
      p.setBrush(Qt::NoBrush);
      p.drawPath(Rounded(cell.adjusted(3, 3, -3, -3), 9));
    }
  });
}

QImage TileBack() {
  // Two 140×140 cells. The body leaves 8 pixels at the sides, 6 above and 10 below, so the
  // downward shadow fits inside the cell. Hot uses a larger, warmer shadow and a 1.5-wide orange
  // border, inset 0.75 so the thicker pen stays within the body.
  return Strip(140, 140, 2, [&](QPainter& p, const QRectF& cell, int st) {
    const QRectF body = cell.adjusted(8, 6, -8, -10);
    if (st == 0) {
      Shadow(p, Rounded(body, 12), 4, {0, 2}, Alpha(QColor(0x90, 0x60, 0x30), 55));
      p.setPen(QPen(pal::kLine, 1));
      p.setBrush(Qt::white);
      p.drawPath(Rounded(body.adjusted(0.5, 0.5, -0.5, -0.5), 12));
    } else {
      Shadow(p, Rounded(body, 12), 6, {0, 3}, Alpha(QColor(0xF0, 0x70, 0x10), 110));
      QLinearGradient g(body.topLeft(), body.bottomLeft());
      g.setColorAt(0, QColor(0xFF, 0xFA, 0xF2));
      g.setColorAt(1, QColor(0xFF, 0xEC, 0xD8));
      p.setPen(QPen(QColor(0xFF, 0xA8, 0x5A), 1.5));
      p.setBrush(g);
      p.drawPath(Rounded(body.adjusted(0.75, 0.75, -0.75, -0.75), 12));
    }
  });
}

QImage RoomItem(int w, int h) {
  // Normal rows get only a faint separator on the bottom row, 8 in from each side. Hot and
  // selected get a fill, and selected also gets an outline.
  return Strip(w, h, 3, [&](QPainter& p, const QRectF& cell, int st) {
    const QRectF body = cell.adjusted(2, 1, -2, -1);
    if (st == 0) {
      p.setPen(QPen(QColor(0xF1, 0xE8, 0xDE), 1));
      p.drawLine(QPointF(body.left() + 8, body.bottom() - 0.5),
                 QPointF(body.right() - 8, body.bottom() - 0.5));
    } else {
      p.setPen(st == 2 ? QPen(QColor(0xFF, 0xB8, 0x80), 1) : Qt::NoPen);
      p.setBrush(st == 1 ? QColor(0xFF, 0xF3, 0xE8) : QColor(0xFF, 0xE4, 0xCC));
      p.drawPath(Rounded(body.adjusted(0.5, 0.5, -0.5, -0.5), 5));
    }
    // A small table-and-chair dot before the room name.
    p.setPen(Qt::NoPen);
    p.setBrush(st == 0 ? QColor(0xF5, 0xB0, 0x70) : pal::kAccent);
    // The dot's centre is at x 14 with radius 3, so it ends at 17, inside the 24-pixel left corner
    // of the usage text.
    p.drawEllipse(QPointF(body.left() + 12, body.center().y()), 3, 3);
  });
}

// The 4-wide accent bar at x 8 lies inside the 20-pixel left corner used for this picture, and it
// runs 8 pixels in from the top and bottom.
QImage RoomRoot(int w, int h) {
  QImage img = NewImage(w, h);
  QPainter p(&img);
  Begin(p);
  const QRectF body(1, 1, w - 2, h - 2);
  GlossyBody(p, body, 6, QColor(0xFF, 0xF0, 0xE0), QColor(0xFF, 0xDE, 0xC0), QColor(0xF5, 0xB8, 0x85), 0.9);
  p.setPen(Qt::NoPen);
  QLinearGradient bar(0, 8, 0, h - 8);
  bar.setColorAt(0, pal::kAccentLight);
  bar.setColorAt(1, pal::kRed);
  p.setBrush(bar);
  p.drawPath(Rounded(QRectF(8, 8, 4, h - 16), 2));
  return img;
}

// Member-order badges: `count` cells of `cw`×`ch`, cell n for order n (0 = grey).
QImage VipBadges(int cw, int ch, int count, bool withText) {
  // Colours go by order: 0 is grey, 1 to 3 yellow, 4 to 6 orange, and 7 and up red. The bottom and
  // border are the top colour passed through Darker with 0.18 and 0.3. A radius of ch/2 turns each
  // badge into a pill.
  return Strip(cw, ch, count, [&](QPainter& p, const QRectF& cell, int n) {
    const QRectF body = cell.adjusted(0.5, 0.5, -0.5, -0.5);
    QColor top = n == 0  ? QColor(0xD8, 0xD3, 0xCE)
                 : n < 4 ? QColor(0xFF, 0xC8, 0x52)
                 : n < 7 ? QColor(0xFF, 0x8A, 0x3A)
                         : QColor(0xE8, 0x40, 0x50);
    QColor bottom = Darker(top, 0.18);
    GlossyBody(p, body, ch / 2.0, top, bottom, Darker(top, 0.3), 0.5);
    if (withText) {
      // Font is asked for ch − 2, which is 10 for a 12-high badge, with tighter letter spacing.
      // The text is nudged half a pixel up, so cell 3 reads V3.
      QFont f = Font(ch - 2, true);
      f.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
      Text(p, body.translated(0, -0.5), QStringLiteral("V%1").arg(n), f, Qt::white, Qt::AlignCenter,
           Alpha(Darker(top, 0.5), 160));
    }
  });
}

// The daily sign-in button of the plaza: a red calendar with a gold ribbon; 3 cells 54×71.
QImage SigninButton(bool signedIn) {
  // The calendar is 40×38 at 7,6 in a 54×71 cell. It drops one pixel with its label when pushed,
  // and hot adds a gold glow around it.
  return Strip(54, 71, 3, [&](QPainter& p, const QRectF& cell, int st) {
    const double dy = st == kPushed ? 1 : 0;
    const QRectF cal(cell.left() + 7, cell.top() + 6 + dy, 40, 38);
    if (st == kHot) Glow(p, Rounded(cal, 8), 6, Alpha(pal::kGoldLight, 230));
    Shadow(p, Rounded(cal, 7), 2, {0, 1.5}, Alpha(QColor(0x80, 0x20, 0x00), 90));
    // Signed-in turns the calendar grey, shows a green check instead of the character, and swaps
    // the label text.
    QColor top = signedIn ? QColor(0xC8, 0xBC, 0xB0) : QColor(0xFF, 0x5A, 0x3A);
    QColor bottom = signedIn ? QColor(0xA8, 0x9C, 0x90) : QColor(0xD8, 0x2A, 0x1A);
    GlossyBody(p, cal, 7, top, bottom, Darker(bottom, 0.2), 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // A white page, inset 4 at the sides and 12 from the top, leaves a coloured header strip. Two
    // gold rings sit 11 pixels in from each side.
    p.drawPath(Rounded(cal.adjusted(4, 12, -4, -4), 3));
    p.setBrush(pal::kGoldLight);
    p.drawEllipse(QPointF(cal.left() + 11, cal.top() + 5), 2.5, 2.5);
    p.drawEllipse(QPointF(cal.right() - 11, cal.top() + 5), 2.5, 2.5);
    if (signedIn) {
      DrawGlyph(p, QStringLiteral("check"), cal.adjusted(11, 14, -11, -5), QColor(0x3C, 0xB0, 0x5A));
    } else {
      Text(p, cal.adjusted(4, 12, -4, -4), QStringLiteral("签"), Font(16, true), pal::kRed);
    }
    // The label starts 46 below the top, two pixels under the calendar's bottom at 44.
    Text(p, QRectF(cell.left(), cell.top() + 46 + dy, cell.width(), 20),
         signedIn ? QStringLiteral("已签到") : QStringLiteral("签到"), Font(12, true),
         signedIn ? QColor(0xFF, 0xF4, 0xE6) : Qt::white, Qt::AlignCenter,
         Alpha(QColor(0x80, 0x20, 0x00), 160));
  });
}

// ---- download window -------------------------------------------------------------------

QImage RoundIconButton(const QString& glyph, QColor colour) {
  // Normal and disabled draw an outlined pale disc with a coloured glyph; hot and pushed draw a
  // solid disc with a white glyph. Disabled swaps the colour for pal::kDisabled before either
  // branch runs. The glyph box is the 23-pixel disc inset 6, so it is 11 pixels across.
  return Strip(26, 26, 4, [&](QPainter& p, const QRectF& cell, int st) {
    const QRectF body = cell.adjusted(1.5, 1.5, -1.5, -1.5);
    QColor c = st == kDisabled ? pal::kDisabled : colour;
    if (st == kNormal || st == kDisabled) {
      p.setPen(QPen(Mix(c, Qt::white, 0.35), 1));
      p.setBrush(Mix(c, Qt::white, 0.9));
      p.drawEllipse(body);
      DrawGlyph(p, glyph, body.adjusted(6, 6, -6, -6), c);
    } else {
      // The radial gradient's centre sits 3 left and 4 up from the disc's centre. Pushed uses a
      // darker outer colour and moves disc and glyph half a pixel down.
      QRadialGradient g(body.center() - QPointF(3, 4), body.width());
      g.setColorAt(0, Lighter(c, 0.25));
      g.setColorAt(1, st == kPushed ? Darker(c, 0.15) : c);
      p.setPen(QPen(Darker(c, 0.15), 1));
      p.setBrush(g);
      p.drawEllipse(body.translated(0, st == kPushed ? 0.5 : 0));
      DrawGlyph(p, glyph, body.adjusted(6, 6, -6, -6).translated(0, st == kPushed ? 0.5 : 0), Qt::white);
    }
  });
}

// ---- dialogs ---------------------------------------------------------------------------

QImage Spinner() {
  const int n = 12, s = 48;
  return Strip(s, s, n, [&](QPainter& p, const QRectF& cell, int frame) {
    const QPointF c = cell.center();
    for (int i = 0; i < n; ++i) {
      // Angles step 30 degrees starting from −90, so dot 0 is straight up. Because y grows
      // downward on screen, the dots go clockwise.
      const double a = (i * 360.0 / n - 90) * kPi / 180;
      // Adding n keeps the value non-negative, since % of a negative int is negative in C++. In
      // frame 3, dot 3 has age 0, dot 2 age 1 and dot 4 age 11, so the bright head moves one dot
      // per frame.
      const int age = (frame - i + n) % n;  // 0 = the brightest dot
      const double t = 1.0 - age / double(n);
      // The radius shrinks with age. Age 0 gives t = 1 and r = 4.8; age 11 gives t = 1/12 and r ≈
      // 2.42. The ring radius of 16 plus 4.8 stays within the 24-pixel half cell.
      const double r = 2.2 + 2.6 * t;
      // The colour mixes from pale cream toward the accent by t. Only the head dot uses red.
      QColor col = Mix(QColor(0xF6, 0xE4, 0xD4), age == 0 ? pal::kRed : pal::kAccent, t);
      p.setPen(Qt::NoPen);
      p.setBrush(col);
      p.drawEllipse(c + QPointF(std::cos(a) * 16, std::sin(a) * 16), r, r);
    }
  });
}

// Any kind other than info, warning or question gets the red colours and the × mark. The larger 30
// font is chosen only when kind is exactly error.
QImage MessageIcon(const QString& kind) {
  QImage img = NewImage(48, 48);
  QPainter p(&img);
  Begin(p);
  const QRectF body(4, 3, 40, 40);
  QColor top, bottom;
  if (kind == QLatin1String("info")) {
    top = QColor(0x5C, 0xB0, 0xF5), bottom = QColor(0x23, 0x7E, 0xD8);
  } else if (kind == QLatin1String("warning")) {
    top = QColor(0xFF, 0xC9, 0x4C), bottom = QColor(0xF5, 0x8C, 0x12);
  } else if (kind == QLatin1String("question")) {
    top = QColor(0xFF, 0xA0, 0x45), bottom = QColor(0xEE, 0x5E, 0x16);
  } else {
    top = QColor(0xFF, 0x6A, 0x55), bottom = QColor(0xD8, 0x2E, 0x22);
  }
  QPainterPath shape;
  if (kind == QLatin1String("warning")) {
    shape.moveTo(24, 4);
    shape.lineTo(44, 40);
    shape.lineTo(4, 40);
    shape.closeSubpath();
    // The triangle is united with its own 6-wide round-join stroke. This rounds its corners and
    // grows it 3 pixels outward on every side.
    QPainterPathStroker st;
    st.setWidth(6);
    st.setJoinStyle(Qt::RoundJoin);
    shape = shape.united(st.createStroke(shape));
  } else {
    shape.addEllipse(body);
  }
  Shadow(p, shape, 3, {0, 2}, Alpha(Darker(bottom, 0.4), 110));
  QLinearGradient g(0, 2, 0, 44);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.setPen(QPen(Darker(bottom, 0.12), 1));
  p.setBrush(g);
  p.drawPath(shape);
  // The gloss is a fixed 26×16 ellipse at 11,5, the same for every kind.
  QLinearGradient gloss(0, 3, 0, 24);
  gloss.setColorAt(0, Alpha(Qt::white, 110));
  gloss.setColorAt(1, Alpha(Qt::white, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(gloss);
  p.drawEllipse(QRectF(11, 5, 26, 16));
  const QString mark = kind == QLatin1String("info")       ? QStringLiteral("i")
                       : kind == QLatin1String("question") ? QStringLiteral("?")
                       : kind == QLatin1String("warning")  ? QStringLiteral("!")
                                                           : QStringLiteral("×");
  QFont f = Font(kind == QLatin1String("error") ? 30 : 26, true);
  // The warning mark goes in a lower box (y 12 to 40) so it sits in the wide part of the triangle.
  // The other marks are centred on the circle.
  QRectF tr = kind == QLatin1String("warning") ? QRectF(4, 12, 40, 28) : QRectF(4, 2, 40, 40);
  Text(p, tr, mark, f, Qt::white, Qt::AlignCenter, Alpha(Darker(bottom, 0.4), 120));
  return img;
}

// The four numbers are the left, top, right and bottom corners. For example,
// NineText("common/panel.png", 10, 10, 10, 10) gives bkimage="file='common/panel.png'
// corner='10,10,10,10'".
QString NineText(const QString& file, int l, int t, int r, int b) {
  return QStringLiteral("bkimage=\"file='%1' corner='%2,%3,%4,%5'\"").arg(file).arg(l).arg(t).arg(r).arg(b);
}

}  // namespace

// VipBadges is in the unnamed namespace; this function makes it reachable from outside this file.
QImage MemberBadges(int cw, int ch, int count, bool withText) {
  return VipBadges(cw, ch, count, withText);
}

// Appends one entry per picture: the file path, the image, a text describing its cell layout, and
// a usage text with attribute strings. Nothing is cleared first, so the entries add to whatever
// out already holds.
void AddChromePictures(std::vector<Picture>& out) {
  // These four state names describe the four-cell strips that StateTexts cuts.
  const QString kStates4 = QStringLiteral("normal, hot, pushed, disabled");
  // Caption buttons of hall windows (on the orange caption).
  for (const char* kind : {"close", "min", "max", "restore"}) {
    // The file name comes from the kind, so close becomes common/sys_close.png.
    const QString file = QStringLiteral("common/sys_%1.png").arg(QLatin1String(kind));
    out.push_back({file, CaptionButton(QLatin1String(kind), 32, 28), Cells(4, 32, 28, kStates4),
                   QStringLiteral("caption button %1 (32×28) on the orange caption: %2")
                       .arg(QLatin1String(kind), StateTexts(file, 32, 28, 4))});
  }
  // The lambda fixes the radius at 5 for the 96×34 strip. The usage text appends corner='6,6,6,6'
  // to each state so that stretching affects only the middle.
  out.push_back(
      {QStringLiteral("common/btn_primary.png"),
       Strip(96, 34, 4, [](QPainter& p, const QRectF& c, int st) { PrimaryCell(p, c, st, 5); }),
       Cells(4, 96, 34, kStates4),
       QStringLiteral("main action button, any size (nine-slice, corner 6,6,6,6); white bold text: ") +
           StateTexts(QStringLiteral("common/btn_primary.png"), 96, 34, 4,
                      QStringLiteral(" corner='6,6,6,6'"))});
  out.push_back({QStringLiteral("common/btn_secondary.png"),
                 Strip(96, 34, 4, [](QPainter& p, const QRectF& c, int st) { SecondaryCell(p, c, st, 5); }),
                 Cells(4, 96, 34, kStates4),
                 QStringLiteral("second action button (cancel, back), any size; orange text #FFDD550C: ") +
                     StateTexts(QStringLiteral("common/btn_secondary.png"), 96, 34, 4,
                                QStringLiteral(" corner='6,6,6,6'"))});
  // The small button uses radius 4 and a matching corner of 4,4,4,4 in the 56×24 strip.
  out.push_back({QStringLiteral("common/btn_small.png"),
                 Strip(56, 24, 4, [](QPainter& p, const QRectF& c, int st) { PrimaryCell(p, c, st, 4); }),
                 Cells(4, 56, 24, kStates4),
                 QStringLiteral("small orange button in rows (进入, 报名), corner 4,4,4,4: ") +
                     StateTexts(QStringLiteral("common/btn_small.png"), 56, 24, 4,
                                QStringLiteral(" corner='4,4,4,4'"))});
  // This text is written out by hand because StateTexts has no focusedimage name. Its sources are
  // the same four 96-wide cuts that Cells lists.
  out.push_back(
      {QStringLiteral("common/edit.png"), EditFrame(96, 32),
       Cells(4, 96, 32, QStringLiteral("normal, hot, focused, disabled")),
       QStringLiteral("edit frame, any size (corner 5,5,5,5): normalimage=\"file='common/edit.png' "
                      "source='0,0,96,32' corner='5,5,5,5'\" hotimage=\"file='common/edit.png' "
                      "source='96,0,192,32' corner='5,5,5,5'\" focusedimage=\"file='common/edit.png' "
                      "source='192,0,288,32' corner='5,5,5,5'\" disabledimage=\"file='common/edit.png' "
                      "source='288,0,384,32' corner='5,5,5,5'\"")});
  const QString kCheckStates = QStringLiteral("normal, hot, selected, selected hot, disabled");
  // One loop makes both the check box and the option box; only the file, the shape and the label
  // in the text differ. dest='0,1,18,19' draws the 18-pixel box one pixel down, and textpadding 22
  // leaves 4 pixels between the box and the text.
  for (bool radio : {false, true}) {
    const QString file = radio ? QStringLiteral("common/option.png") : QStringLiteral("common/check.png");
    out.push_back(
        {file, CheckStrip(radio, 18), Cells(5, 18, 18, kCheckStates),
         QStringLiteral("%1 box left of the text (textpadding='22,0,0,0'): normalimage=\"file='%2' "
                        "source='0,0,18,18' dest='0,1,18,19'\" hotimage=\"file='%2' source='18,0,36,18' "
                        "dest='0,1,18,19'\" selectedimage=\"file='%2' source='36,0,54,18' dest='0,1,18,19'\" "
                        "selectedhotimage=\"file='%2' source='54,0,72,18' dest='0,1,18,19'\" "
                        "disabledimage=\"file='%2' source='72,0,90,18' dest='0,1,18,19'\"")
             .arg(radio ? QStringLiteral("option (radio)") : QStringLiteral("check"), file)});
  }
  // The bottom corner of 2 matches the tab's square foot. The other sides keep 8, which covers the
  // radius-6 rounded top.
  out.push_back(
      {QStringLiteral("common/tab.png"), TabStrip(100, 34),
       Cells(3, 100, 34, QStringLiteral("normal, hot, selected")),
       QStringLiteral("horizontal page tabs (Option in a group), corner 8,8,8,2: normalimage=\"file='common/"
                      "tab.png' source='0,0,100,34' corner='8,8,8,2'\" hotimage=\"file='common/tab.png' "
                      "source='100,0,200,34' corner='8,8,8,2'\" selectedimage=\"file='common/tab.png' "
                      "source='200,0,300,34' corner='8,8,8,2'\"")});
  // The cells are stacked, so the rectangles in the usage text step along y. The frame supplies
  // its own attribute texts for this picture.
  out.push_back(
      {QStringLiteral("opn_1.png"), GameTypeOptions(),
       VCells(3, 174, 50, QStringLiteral("normal, hot, selected")),
       QStringLiteral("game-type options of the plaza's left column (174 wide, 50 high), used by the "
                      "frame's own attribute texts (normal 0,0,174,50, hot 0,50,174,100, selected "
                      "0,100,174,150)")});
  out.push_back({QStringLiteral("common/progress_bg.png"), ProgressBack(100, 10),
                 QStringLiteral("one picture 100×10"),
                 QStringLiteral("progress bar track, any width (corner 5,0,5,0): bkimage=\"file='common/"
                                "progress_bg.png' corner='5,0,5,0'\"")});
  out.push_back(
      {QStringLiteral("common/progress_fg.png"),
       ProgressFore(100, 10, QColor(0xFF, 0xB0, 0x40), QColor(0xF0, 0x52, 0x1A)),
       QStringLiteral("one picture 100×10"),
       QStringLiteral("progress bar fill: foreimage=\"file='common/progress_fg.png' corner='5,0,5,0'\"")});
  // The track text cuts the first stacked cell and the thumb text the second. Corners of 6 at top
  // and bottom keep the round ends intact when stretched.
  out.push_back({QStringLiteral("common/scroll_v.png"), ScrollStrip(true),
                 VCells(4, 12, 40, QStringLiteral("track, thumb normal, thumb hot, thumb pushed")),
                 QStringLiteral("vertical scroll bar 12 wide, thumb and track with corner 0,6,0,6: track "
                                "\"file='common/scroll_v.png' source='0,0,12,40' corner='0,6,0,6'\", thumb "
                                "\"file='common/scroll_v.png' source='0,40,12,80' corner='0,6,0,6'\"")});
  out.push_back(
      {QStringLiteral("common/scroll_h.png"), ScrollStrip(false),
       Cells(4, 40, 12, QStringLiteral("track, thumb normal, thumb hot, thumb pushed")),
       QStringLiteral("horizontal scroll bar 12 high, corner 6,0,6,0: thumb \"file='common/scroll_h.png' "
                      "source='40,0,80,12' corner='6,0,6,0'\"")});
  out.push_back(
      {QStringLiteral("common/combo.png"), ComboStrip(120, 30), Cells(4, 120, 30, kStates4),
       QStringLiteral("drop-down box with its arrow at the right (corner 5,5,28,5): ") +
           StateTexts(QStringLiteral("common/combo.png"), 120, 30, 4, QStringLiteral(" corner='5,5,28,5'"))});
  out.push_back(
      {QStringLiteral("common/list_item.png"), ListItemStrip(100, 30),
       Cells(3, 100, 30, QStringLiteral("normal (empty), hot, selected")),
       QStringLiteral("list rows (corner 6,6,6,6): hot \"file='common/list_item.png' source='100,0,200,30' "
                      "corner='6,6,6,6'\", selected \"file='common/list_item.png' source='200,0,300,30' "
                      "corner='6,6,6,6'\"")});
  // The 10,40,10,10 corners keep the 36-high caption and the frame edges, and only the cream
  // middle is stretched.
  out.push_back({QStringLiteral("common/dlg_bkg.png"), DialogFrame(160, 120, 36),
                 QStringLiteral("one picture 160×120: a 36-high caption band over the cream body"),
                 QStringLiteral("background of every dialog (caption 36 high, roundcorner 6,6): ") +
                     NineText(QStringLiteral("common/dlg_bkg.png"), 10, 40, 10, 10)});
  {
    // The band is drawn without rounded tops so it can be cut with 2-pixel side corners and
    // stretched to any width. p.end() finishes painting before the image is pushed.
    QImage cap = NewImage(64, 36);
    QPainter p(&cap);
    Begin(p);
    CaptionBand(p, QRectF(0, 0, 64, 36), false);
    p.end();
    out.push_back({QStringLiteral("common/caption.png"), cap, QStringLiteral("one picture 64×36"),
                   QStringLiteral("caption bar of a window whose body has its own background: ") +
                       NineText(QStringLiteral("common/caption.png"), 2, 0, 2, 0)});
  }
  out.push_back({QStringLiteral("common/panel.png"), Panel(60, 60, 0, 8), QStringLiteral("one picture 60×60"),
                 QStringLiteral("white card with a soft shadow for groups of controls: ") +
                     NineText(QStringLiteral("common/panel.png"), 10, 10, 10, 10)});
  {
    // The body is inset 6 at the sides, 4 at the top and 6 at the bottom, so the shadow, offset 2
    // down, fits inside the 120×80 picture.
    QImage menu = NewImage(120, 80);
    QPainter p(&menu);
    Begin(p);
    const QRectF r(6, 4, 108, 70);
    Shadow(p, Rounded(r, 6), 4, {0, 2}, Alpha(QColor(0x60, 0x40, 0x20), 110));
    p.setPen(QPen(pal::kLine, 1));
    p.setBrush(Qt::white);
    p.drawPath(Rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 6));
    p.end();
    out.push_back(
        {QStringLiteral("menu_bk.png"), menu, QStringLiteral("one picture 120×80 with its shadow"),
         QStringLiteral("shadow and body of pop-up menus: \"file='menu_bk.png' corner='40,8,8,8'\"")});
  }
  // Plaza frame.
  out.push_back({QStringLiteral("plaza/topbar.png"), TopBar(1024, 90), QStringLiteral("one picture 1024×90"),
                 QStringLiteral("top bar of the plaza frame (logo left, tool buttons right): ") +
                     NineText(QStringLiteral("plaza/topbar.png"), 400, 0, 400, 2)});
  // The glyph field selects the painted symbol and the name field builds the file name. In every
  // entry here both hold the same word.
  const struct {
    const char* glyph;
    const char* name;
    const char* text;
  } kTools[] = {{"pay", "pay", "充值"},           {"bank", "bank", "保险柜"},     {"shop", "shop", "商城"},
                {"exchange", "exchange", "兑换"}, {"service", "service", "客服"}, {"site", "site", "官网"}};
  for (const auto& t : kTools) {
    const QString file = QStringLiteral("plaza/tool_%1.png").arg(QLatin1String(t.name));
    out.push_back({file, ToolButton(QLatin1String(t.glyph), QString::fromUtf8(t.text)),
                   Cells(3, 64, 64, QStringLiteral("normal, hot, pushed")),
                   QStringLiteral("top-bar tool button “%1” (64×64, caption painted in): %2")
                       .arg(QString::fromUtf8(t.text), StateTexts(file, 64, 64, 3))});
  }
  // Drawn like a caption button without the shadow: a 17×16 skin glyph in a 31×24 cell, with the
  // same white or brown wash on hot and pushed.
  out.push_back({QStringLiteral("plaza/btn_changeskin.png"),
                 Strip(31, 24, 4,
                       [](QPainter& p, const QRectF& c, int st) {
                         if (st == kHot || st == kPushed) {
                           p.setPen(Qt::NoPen);
                           p.setBrush(st == kHot ? Alpha(Qt::white, 70) : Alpha(QColor(0x80, 0x20, 0), 60));
                           p.drawPath(Rounded(c.adjusted(1, 1, -1, -1), 4));
                         }
                         DrawGlyph(p, QStringLiteral("skin"), c.adjusted(7, 4, -7, -4),
                                   st == kDisabled ? Alpha(Qt::white, 110) : QColor(Qt::white));
                       }),
                 Cells(4, 31, 24, kStates4),
                 QStringLiteral("“BTN_CHANGESKIN” on the caption (31 wide): ") +
                     StateTexts(QStringLiteral("plaza/btn_changeskin.png"), 31, 24, 4)});
  out.push_back({QStringLiteral("plaza/user_panel.png"), UserPanel(230, 150),
                 QStringLiteral("one picture 230×150"),
                 QStringLiteral("user panel card (face, nickname, amounts): ") +
                     NineText(QStringLiteral("plaza/user_panel.png"), 12, 90, 12, 12)});
  out.push_back(
      {QStringLiteral("plaza/face_frame.png"), FaceFrame(),
       Cells(3, 64, 64, QStringLiteral("normal, hot, pushed")),
       QStringLiteral("gold frame over the face button (place the 64×64 frame at -1,-2 of a 62×60 button, "
                      "or use it as the button's foreimage with dest='0,0,62,60'): ") +
           StateTexts(QStringLiteral("plaza/face_frame.png"), 64, 64, 3)});
  out.push_back(
      {QStringLiteral("plaza/level_bg.png"), ProgressBack(120, 8), QStringLiteral("one picture 120×8"),
       QStringLiteral("“UP_PROGRESS” track: bkimage=\"file='plaza/level_bg.png' corner='4,0,4,0'\"")});
  out.push_back(
      {QStringLiteral("plaza/level_fg.png"), ProgressFore(120, 8, pal::kGoldLight, QColor(0xF2, 0x9A, 0x12)),
       QStringLiteral("one picture 120×8"),
       QStringLiteral("“UP_PROGRESS” fill: foreimage=\"file='plaza/level_fg.png' corner='4,0,4,0'\"")});
  out.push_back(
      {QStringLiteral("plaza/tile_bg.png"), TileBack(), Cells(2, 140, 140, QStringLiteral("normal, hot")),
       QStringLiteral("card behind a game tile (140×140 tile items): normal \"file='plaza/tile_bg.png' "
                      "source='0,0,140,140'\", hot \"file='plaza/tile_bg.png' source='140,0,280,140'\"")});
  out.push_back(
      {QStringLiteral("plaza/room_item.png"), RoomItem(200, 28),
       Cells(3, 200, 28, QStringLiteral("normal, hot, selected")),
       QStringLiteral("room rows of the room tree (height 28), corner 24,4,6,4: normal \"file='plaza/"
                      "room_item.png' source='0,0,200,28' corner='24,4,6,4'\", hot \"file='plaza/"
                      "room_item.png' source='200,0,400,28' corner='24,4,6,4'\", selected \"file='plaza/"
                      "room_item.png' source='400,0,600,28' corner='24,4,6,4'\"")});
  out.push_back({QStringLiteral("plaza/room_root.png"), RoomRoot(200, 32),
                 QStringLiteral("one picture 200×32"),
                 QStringLiteral("the kind node at the top of the room tree: ") +
                     NineText(QStringLiteral("plaza/room_root.png"), 20, 8, 8, 8)});
  out.push_back(
      {QStringLiteral("plaza/notice_frame.png"), Panel(230, 180, 30, 8),
       QStringLiteral("one picture 230×180"),
       QStringLiteral("frame of the notice box and the hall web page, a 30-high title band with an accent "
                      "bar (title text at 20,0): ") +
           NineText(QStringLiteral("plaza/notice_frame.png"), 20, 36, 10, 10)});
  out.push_back({QStringLiteral("plaza/btn_back.png"),
                 LabelButton(72, 26, QStringLiteral("返回"), false, 13, QStringLiteral("back")),
                 Cells(4, 72, 26, kStates4),
                 QStringLiteral("“BTN_BACK” above the room tree: ") +
                     StateTexts(QStringLiteral("plaza/btn_back.png"), 72, 26, 4)});
  // The %d markers stay as written because this QStringLiteral has no arg call. Under that
  // formula, order 3 would be cut at source='75,0,100,12'.
  out.push_back({QStringLiteral("Signin/vip.png"), VipBadges(25, 12, 10, true),
                 Cells(10, 25, 12, QStringLiteral("member orders 0-9")),
                 QStringLiteral(
                     "member-level badge, cut by the frame as source='%d,0,%d,12' (order×25, order×25+25)")});
  {
    // A count of 1 makes a single grey order-0 badge, 22×10, reading V0.
    QImage zero = VipBadges(22, 10, 1, true);
    out.push_back({QStringLiteral("ShowVIP/VIPzero.png"), zero, QStringLiteral("one picture 22×10"),
                   QStringLiteral("badge for member order 0 (“LEAVELSHOW__”), shown at 22×10")});
  }
  out.push_back(
      {QStringLiteral("activity/btn-1.png"), SigninButton(true),
       Cells(3, 54, 71, QStringLiteral("normal, hot, pushed")),
       QStringLiteral("“BTN_Signin” after today's sign-in, used by the frame's own attribute texts")});
  // The usage text draws the 71-high cells at dest 0,5,54,76, five pixels below the button's top.
  out.push_back(
      {QStringLiteral("activity/btn-0.png"), SigninButton(false),
       Cells(3, 54, 71, QStringLiteral("normal, hot, pushed")),
       QStringLiteral(
           "“BTN_Signin” before today's sign-in (Main.xml): normalimage=\"file='activity/btn-0.png' "
           "dest='0,5,54,76' source='0,0,54,71'\" hotimage=\"file='activity/btn-0.png' "
           "dest='0,5,54,76' source='54,0,108,71'\" pushedimage=\"file='activity/btn-0.png' "
           "dest='0,5,54,76' source='108,0,162,71'\"")});
  // Download window.
  {
    // Every state draws a bordered card, with the bottom inset by 2 instead of 1. Selected uses a
    // warm border and a deeper fill.
    QImage row = Strip(120, 56, 3, [](QPainter& p, const QRectF& c, int st) {
      const QRectF body = c.adjusted(1, 1, -1, -2);
      p.setPen(QPen(st == 2 ? QColor(0xFF, 0xB8, 0x80) : pal::kLine, 1));
      p.setBrush(st == 0 ? QColor(Qt::white) : st == 1 ? QColor(0xFF, 0xF8, 0xF1) : QColor(0xFF, 0xEE, 0xDF));
      p.drawPath(Rounded(body.adjusted(0.5, 0.5, -0.5, -0.5), 6));
    });
    out.push_back(
        {QStringLiteral("download/row.png"), row, Cells(3, 120, 56, QStringLiteral("normal, hot, selected")),
         QStringLiteral("a row of the download list (DownItem.xml, corner 8,8,8,8): normal \"file='download/"
                        "row.png' source='0,0,120,56' corner='8,8,8,8'\", hot \"file='download/row.png' "
                        "source='120,0,240,56' corner='8,8,8,8'\"")});
  }
  // Each entry gives a file, a glyph, a colour and a usage note. The loop below turns each one
  // into a four-state 26×26 round button.
  const struct {
    const char* file;
    const char* glyph;
    QColor colour;
    const char* use;
  } kRowButtons[] = {
      {"download/btn_start.png", "play", QColor(0x2F, 0xA8, 0x5A), "“BTN_START” (start, continue, retry)"},
      {"download/btn_stop.png", "pause", pal::kAccent, "“BTN_STOP” (pause)"},
      {"download/btn_delete.png", "delete", QColor(0xD8, 0x3A, 0x2C), "“BTN_DELETE” (remove the row)"}};
  for (const auto& b : kRowButtons) {
    const QString file = QLatin1String(b.file);
    out.push_back(
        {file, RoundIconButton(QLatin1String(b.glyph), b.colour), Cells(4, 26, 26, kStates4),
         QStringLiteral("%1, 26×26: %2").arg(QString::fromUtf8(b.use), StateTexts(file, 26, 26, 4))});
  }
  // The link changes from pal::kAccentDark to pal::kRed on hover, at size 12.
  out.push_back({QStringLiteral("download/btn_gwxz.png"),
                 LinkButton(72, 24, QStringLiteral("官网下载"), pal::kAccentDark, pal::kRed, 12),
                 Cells(4, 72, 24, kStates4),
                 QStringLiteral("“BTN_GWXZ” (fetch the installer by hand): ") +
                     StateTexts(QStringLiteral("download/btn_gwxz.png"), 72, 24, 4)});
  out.push_back({QStringLiteral("download/progress_fg.png"),
                 ProgressFore(100, 8, QColor(0x7E, 0xD8, 0x6A), QColor(0x26, 0xA0, 0x50)),
                 QStringLiteral("one picture 100×8"),
                 QStringLiteral("“PRO_DOWN” fill, green while downloading (track: common/progress_bg.png): "
                                "foreimage=\"file='download/progress_fg.png' corner='4,0,4,0'\"")});
  // Common dialogs.
  out.push_back({QStringLiteral("dialog/loading.png"), Spinner(),
                 Cells(12, 48, 48, QStringLiteral("animation frames 0-11, one every 80 ms")),
                 QStringLiteral("spinner of the loading window; frame i is source='48i,0,48i+48,48', "
                                "e.g. bkimage=\"file='dialog/loading.png' source='0,0,48,48'\"")});
  // One 48×48 icon per kind, named from the kind, so error becomes dialog/icon_error.png.
  for (const char* kind : {"info", "warning", "question", "error"}) {
    const QString file = QStringLiteral("dialog/icon_%1.png").arg(QLatin1String(kind));
    out.push_back(
        {file, MessageIcon(QLatin1String(kind)), QStringLiteral("one picture 48×48"),
         QStringLiteral("message box / confirm icon (%1): bkimage=\"%2\"").arg(QLatin1String(kind), file)});
  }
  // The launcher's pictures, by resource number (the launcher's title row is orange too).
  const auto launcherCells = [](int w, int h) {
    // Every launcher button strip here has the four standard states, so only the size varies.
    return Cells(4, w, h, QStringLiteral("normal, hot, pushed, disabled"));
  };
  // The 228×46 login button is a primary button with an 18 label and no glyph. Its height of 46
  // selects radius 5.
  out.push_back({QStringLiteral("launcher/103.png"), LabelButton(228, 46, QStringLiteral("登  录"), true, 18),
                 launcherCells(228, 46), QStringLiteral("launcher picture 103: \"BTN_OK\" (228×46)")});
  out.push_back(
      {QStringLiteral("launcher/104.png"), CheckStrip(false, 18),
       Cells(5, 18, 18, QStringLiteral("normal, hot, selected, selected hot, disabled")),
       QStringLiteral("launcher picture 104: the box of \"OPN_JZMM\"/\"OPN_ZDDL\" (dest='0,1,18,19', "
                      "textpadding='22,0,0,0')")});
  // The launcher's caption buttons reuse CaptionButton at 30×25 and 46×25. For both, s = 25 × 0.19
  // = 4.75.
  out.push_back({QStringLiteral("launcher/108.png"), CaptionButton(QStringLiteral("min"), 30, 25),
                 launcherCells(30, 25), QStringLiteral("launcher picture 108: \"BTN_MIN\" (30×25)")});
  out.push_back({QStringLiteral("launcher/110.png"), CaptionButton(QStringLiteral("close"), 46, 25),
                 launcherCells(46, 25), QStringLiteral("launcher picture 110: \"BTN_CLOSE\" (46×25)")});
  // The 592×6 fill has radius-3 ends and a gloss only 3.1 high (6 − 0.5 − 2.4).
  out.push_back(
      {QStringLiteral("launcher/109.png"),
       ProgressFore(592, 6, QColor(0xFF, 0xC0, 0x50), QColor(0xF0, 0x52, 0x1A)),
       QStringLiteral("one picture 592×6"),
       QStringLiteral("launcher picture 109: fill of \"PRO_TOTAL\" (592×6; track bkcolor #FFEDE4DB)")});
  // The launcher's edit frame is the same four-cell frame as common/edit.png, drawn at 232×34.
  out.push_back({QStringLiteral("launcher/113.png"), EditFrame(232, 34),
                 Cells(4, 232, 34, QStringLiteral("normal, hot, focused, disabled")),
                 QStringLiteral("launcher picture 113: frame of \"TXT_NAME\" and \"TXT_PWD\" (232×34, "
                                "textpadding='10,8,10,6')")});
  out.push_back({QStringLiteral("launcher/114.png"),
                 LinkButton(72, 19, QStringLiteral("忘记密码?"), pal::kTextSub, pal::kAccentDark, 12),
                 launcherCells(72, 19), QStringLiteral("launcher picture 114: \"BTN_WJMM\" (72×19)")});
  out.push_back({QStringLiteral("launcher/115.png"),
                 LabelButton(84, 33, QStringLiteral("注册帐号"), false, 13), launcherCells(84, 33),
                 QStringLiteral("launcher picture 115: \"BTN_ZHUCE\" (84×33)")});
  // This drop arrow uses the same state colours as the combo arrow. It is a 10×5.5 triangle
  // centred one pixel below the middle (1.5 when pushed), over a light wash on hot and pushed.
  out.push_back(
      {QStringLiteral("launcher/117.png"),
       Strip(24, 17, 4,
             [](QPainter& p, const QRectF& c, int st) {
               if (st == kHot || st == kPushed) {
                 p.setPen(Qt::NoPen);
                 p.setBrush(st == kHot ? QColor(0xFF, 0xF0, 0xE2) : QColor(0xFF, 0xE0, 0xC6));
                 p.drawPath(Rounded(c.adjusted(1, 0.5, -1, -0.5), 3));
               }
               QPainterPath tri;
               const QPointF m = c.center() + QPointF(0, st == kPushed ? 1.5 : 1);
               tri.moveTo(m + QPointF(-5, -2.5));
               tri.lineTo(m + QPointF(5, -2.5));
               tri.lineTo(m + QPointF(0, 3));
               tri.closeSubpath();
               p.setPen(Qt::NoPen);
               p.setBrush(st == kDisabled ? pal::kDisabled : st == kNormal ? pal::kTextSub : pal::kAccent);
               p.drawPath(tri);
             }),
       launcherCells(24, 17),
       QStringLiteral("launcher picture 117: \"BTN_DOWNUSERS\", the arrow inside the account edit (24×17)")});
  // The same link style as launcher picture 114, at 77×20.
  out.push_back({QStringLiteral("launcher/139.png"),
                 LinkButton(77, 20, QStringLiteral("解锁本机"), pal::kTextSub, pal::kAccentDark, 12),
                 launcherCells(77, 20),
                 QStringLiteral("launcher picture 139: \"BTN_JIESUO_BENJI\" (77×20)")});
}

}  // namespace zenvo::art
