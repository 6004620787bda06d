// Artwork of the skin: emblem and wordmark, vector glyphs, login and launcher pictures, the
// plaza backgrounds, the game-kind icons and the faces.
#include <QLinearGradient>
#include <QRadialGradient>
#include <QTransform>
#include <cmath>

#include "tools/skin-art/Pictures.h"

namespace zenvo::art {
namespace {

// π to double precision, used to turn angles in degrees into radians for std::cos and std::sin.
constexpr double kPi = 3.14159265358979323846;

// ---- shapes ------------------------------------------------------------------------------

// Suit shapes in a unit box (-1..1), mapped into `r`.
QPainterPath Suit(char suit, const QRectF& r) {
  // Shapes are built in a box from −1 to 1 on each axis, with y growing downward. The heart's
  // point (0,1) is therefore at the bottom and the spade's tip (0,−1) at the top.
  QPainterPath s;
  switch (suit) {
    case 'H':
      // The heart starts at its bottom point, rises through the left lobe to the dip at (0,−0.5)
      // and returns through the right lobe.
      s.moveTo(0, 1);
      s.cubicTo(-0.3, 0.7, -1, 0.3, -1, -0.3);
      s.cubicTo(-1, -0.8, -0.35, -1.0, 0, -0.5);
      s.cubicTo(0.35, -1.0, 1, -0.8, 1, -0.3);
      s.cubicTo(1, 0.3, 0.3, 0.7, 0, 1);
      break;
    case 'S':
      // The spade's head runs from the top point round each side to the stem at x ±0.12. The stem
      // then flares into a base from x −0.48 to 0.48 along the bottom edge.
      s.moveTo(0, -1);
      s.cubicTo(0.3, -0.6, 1.0, -0.3, 0.95, 0.2);
      s.cubicTo(0.9, 0.6, 0.4, 0.68, 0.12, 0.4);
      s.cubicTo(0.15, 0.72, 0.3, 0.9, 0.48, 1.0);
      s.lineTo(-0.48, 1.0);
      s.cubicTo(-0.3, 0.9, -0.15, 0.72, -0.12, 0.4);
      s.cubicTo(-0.4, 0.68, -0.9, 0.6, -0.95, 0.2);
      s.cubicTo(-1.0, -0.3, -0.3, -0.6, 0, -1);
      break;
    case 'D':
      // The diamond uses quadratic curves bowed toward the centre and reaches x ±0.75 at
      // mid-height, so it is narrower than its box.
      s.moveTo(0, -1);
      s.quadTo(0.35, -0.45, 0.75, 0);
      s.quadTo(0.35, 0.45, 0, 1);
      s.quadTo(-0.35, 0.45, -0.75, 0);
      s.quadTo(-0.35, -0.45, 0, -1);
      break;
    // Any char other than H, S and D, including 'C', draws a club.
    default:  // clubs
      // Three circles of radius 0.44 (top, lower left and lower right), then a stem from a neck
      // 0.2 wide at y 0.1 to a foot 0.9 wide on the bottom edge.
      s.addEllipse(QPointF(0, -0.5), 0.44, 0.44);
      s.addEllipse(QPointF(-0.5, 0.15), 0.44, 0.44);
      s.addEllipse(QPointF(0.5, 0.15), 0.44, 0.44);
      s.moveTo(-0.1, 0.1);
      s.lineTo(0.1, 0.1);
      s.lineTo(0.45, 1.0);
      s.lineTo(-0.45, 1.0);
      s.closeSubpath();
      // The circles and the stem overlap. The winding fill rule fills those overlaps, which Qt's
      // default odd-even rule would leave as holes.
      s.setFillRule(Qt::WindingFill);
      break;
  }
  // Scale by half of r's size, then translate to r's centre, so the unit box's edges land on r's
  // edges. For a 20×20 r at the origin, (1,1) maps to (20,20) and (0,0) to (10,10).
  QTransform t;
  t.translate(r.center().x(), r.center().y());
  t.scale(r.width() / 2, r.height() / 2);
  return t.map(s);
}

QPainterPath Star(QPointF c, double outer, double inner, double rotate = -90) {
  // Ten vertices 36° apart, alternating the outer radius (even i) and the inner radius (odd i).
  // The default rotate of −90° puts the first outer point straight up.
  QPainterPath s;
  for (int i = 0; i < 10; ++i) {
    const double a = (rotate + i * 36) * kPi / 180;
    const double r = i % 2 ? inner : outer;
    const QPointF pt = c + QPointF(std::cos(a) * r, std::sin(a) * r);
    // The first vertex starts the path; every later vertex extends it.
    i ? s.lineTo(pt) : s.moveTo(pt);
  }
  s.closeSubpath();
  return s;
}

// A playing card centred at `c`, rotated by `angle` degrees.
void Card(QPainter& p, QPointF c, double w, double h, double angle, const QString& rank, char suit) {
  // Hearts and diamonds take red ink; all other suits take near-black ink.
  const bool red = suit == 'H' || suit == 'D';
  const QColor ink = red ? QColor(0xE0, 0x26, 0x1E) : QColor(0x22, 0x22, 0x2A);
  // Translating to c and rotating lets the card be laid out around the origin; restore undoes
  // both.
  p.save();
  p.translate(c);
  p.rotate(angle);
  const QRectF r(-w / 2, -h / 2, w, h);
  // The corner radius is 12% of the width, and the shadow is offset down and to the right.
  Shadow(p, Rounded(r, w * 0.12), 2, {1, 1.5}, Alpha(QColor(0x40, 0x10, 0x00), 90));
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, Qt::white);
  g.setColorAt(1, QColor(0xF4, 0xEE, 0xE6));
  p.setPen(QPen(QColor(0xC8, 0xBC, 0xB0), 0.8));
  p.setBrush(g);
  p.drawPath(Rounded(r, w * 0.12));
  // The rank font is 34% of the card width. The rank sits in the top-left corner, in a box half
  // the width and 30% of the height.
  QFont f = Font(w * 0.34, true);
  Text(p, QRectF(r.left() + w * 0.07, r.top() + h * 0.03, w * 0.5, h * 0.3), rank, f, ink,
       Qt::AlignLeft | Qt::AlignTop);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  // A small suit, 20% of the width square, sits under the rank. The large suit, 48% of the width
  // square, is centred across the card just above the middle. For w 52 these are about 10 px and
  // 25 px.
  p.drawPath(Suit(suit, QRectF(r.left() + w * 0.1, r.top() + h * 0.3, w * 0.2, w * 0.2)));
  p.drawPath(Suit(suit, QRectF(-w * 0.24, -h * 0.02, w * 0.48, w * 0.48)));
  p.restore();
}

// ---- emblem, wordmark, glyphs ------------------------------------------------------------

void Emblem(QPainter& p, const QRectF& box) {
  // The emblem is drawn in the largest square centred in box, so a non-square box still gives a
  // round emblem.
  const double s = std::min(box.width(), box.height());
  const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
  QPainterPath outer;
  // The rim is inset 3% of s and the face disc 11%, which leaves a ring about 8% of s wide. At s =
  // 120 that ring is about 9.6 px.
  outer.addEllipse(r.adjusted(s * 0.03, s * 0.03, -s * 0.03, -s * 0.03));
  // Emblems smaller than 40 px get no drop shadow.
  if (s >= 40) Shadow(p, outer, s * 0.05, {0, s * 0.03}, Alpha(QColor(0x80, 0x28, 0x00), 120));
  QLinearGradient rim(r.topLeft(), r.bottomLeft());
  rim.setColorAt(0, QColor(0xFF, 0xEE, 0xA6));
  rim.setColorAt(0.5, pal::kGold);
  rim.setColorAt(1, QColor(0xC8, 0x7A, 0x10));
  p.setPen(Qt::NoPen);
  p.setBrush(rim);
  p.drawPath(outer);
  const QRectF disc = r.adjusted(s * 0.11, s * 0.11, -s * 0.11, -s * 0.11);
  QRadialGradient face(disc.center() - QPointF(0, disc.height() * 0.25), disc.width() * 0.75);
  face.setColorAt(0, QColor(0xFF, 0x9E, 0x3E));
  face.setColorAt(0.65, QColor(0xF0, 0x4E, 0x1C));
  face.setColorAt(1, QColor(0xC8, 0x2A, 0x12));
  p.setBrush(face);
  p.drawEllipse(disc);
  // The spade with a little star: cards and luck.
  const QRectF sp(disc.center().x() - disc.width() * 0.3, disc.center().y() - disc.height() * 0.28,
                  disc.width() * 0.6, disc.height() * 0.6);
  // The spade's box is 60% of the disc, centred across it, with its top at the disc centre minus
  // 0.28 of the disc's height.
  QPainterPath spade = Suit('S', sp);
  p.setBrush(Alpha(QColor(0x80, 0x10, 0x00), 90));
  // A dark translucent copy drawn 2% of s lower serves as the spade's shadow; the light fill goes
  // over it.
  p.drawPath(spade.translated(0, s * 0.02));
  QLinearGradient sg(sp.topLeft(), sp.bottomLeft());
  sg.setColorAt(0, Qt::white);
  sg.setColorAt(1, QColor(0xFF, 0xE8, 0xC8));
  p.setBrush(sg);
  p.drawPath(spade);
  p.setBrush(pal::kGold);
  // The gold star sits 45% of the way down the spade's box, with radii of 8.5% and 3.6% of s.
  p.drawPath(Star(QPointF(sp.center().x(), sp.top() + sp.height() * 0.45), s * 0.085, s * 0.036));
  // Gloss on the upper half of the disc.
  QLinearGradient gloss(disc.topLeft(), QPointF(disc.left(), disc.center().y()));
  // The gloss fades from translucent white at the disc's top to nothing at its middle, over an
  // ellipse on the upper half.
  gloss.setColorAt(0, Alpha(Qt::white, 110));
  gloss.setColorAt(1, Alpha(Qt::white, 0));
  p.setBrush(gloss);
  p.drawEllipse(QRectF(disc.left() + disc.width() * 0.12, disc.top() + disc.height() * 0.03,
                       disc.width() * 0.76, disc.height() * 0.5));
}

void Wordmark(QPainter& p, const QRectF& r, bool onDark, bool subtitle) {
  const double h = r.height();
  // With a subtitle, the name text takes 50% of the height instead of 72%. baseH then limits it to
  // the top 70%, which leaves the rest for the subtitle row.
  QFont latin = Font(h * (subtitle ? 0.5 : 0.72), true);
  latin.setFamily(QStringLiteral("DejaVu Sans"));
  // A spacing of 96% tightens the Latin letters slightly.
  latin.setLetterSpacing(QFont::PercentageSpacing, 96);
  QFont han = Font(h * (subtitle ? 0.5 : 0.72), true);
  const double baseH = subtitle ? h * 0.7 : h;
  const QString z = QStringLiteral("Zenvo");
  const QString g = QStringLiteral("游戏中心");
  // The Latin width is measured so the Chinese name can start right after it, with a gap of 8% of
  // the height.
  const double zw = QFontMetricsF(latin).horizontalAdvance(z);
  QRectF zr(r.left(), r.top(), zw + 2, baseH);
  QRectF gr(r.left() + zw + h * 0.08, r.top(), r.width(), baseH);
  // On a dark background, both parts are drawn in flat colours with a dark shadow 1.2 px below.
  if (onDark) {
    const QColor sh = Alpha(QColor(0x8A, 0x24, 0x00), 170);
    Text(p, zr, z, latin, pal::kGoldLight, Qt::AlignLeft | Qt::AlignVCenter, sh, {0, 1.2});
    Text(p, gr, g, han, Qt::white, Qt::AlignLeft | Qt::AlignVCenter, sh, {0, 1.2});
  } else {
    // Orange-to-red lettering for "Zenvo", warm dark brown for the Chinese name.
    QFontMetricsF fm(latin);
    QPainterPath path;
    // Drawing the Latin text as a path lets it take a gradient fill. The baseline at the box
    // centre plus (ascent − descent)/2 centres the glyphs vertically in zr.
    path.addText(QPointF(zr.left(), zr.center().y() + (fm.ascent() - fm.descent()) / 2), latin, z);
    QLinearGradient lg(zr.topLeft(), zr.bottomLeft());
    lg.setColorAt(0, QColor(0xFF, 0x9A, 0x2E));
    lg.setColorAt(1, QColor(0xE2, 0x3B, 0x22));
    p.setPen(Qt::NoPen);
    p.setBrush(lg);
    p.drawPath(path);
    Text(p, gr, g, han, QColor(0x5A, 0x2A, 0x14), Qt::AlignLeft | Qt::AlignVCenter);
  }
  // The subtitle row starts 4% of the height above baseH. Its font is 20% of the height, with
  // letter spacing of 6% of the height.
  if (subtitle) {
    QFont sub = Font(h * 0.2, false);
    sub.setFamily(QStringLiteral("DejaVu Sans"));
    sub.setLetterSpacing(QFont::AbsoluteSpacing, h * 0.06);
    Text(p, QRectF(r.left() + 2, r.top() + baseH - h * 0.04, r.width(), h * 0.3),
         QStringLiteral("ZENVO GAME CENTER"), sub, onDark ? Alpha(Qt::white, 200) : QColor(0xB0, 0x80, 0x60),
         Qt::AlignLeft | Qt::AlignTop);
  }
}

// Unknown names draw nothing. save and restore keep each branch's pen and brush changes from
// reaching the caller.
void Glyph(QPainter& p, const QString& name, const QRectF& r, QColor c) {
  p.save();
  // Each glyph is drawn in the largest square centred in r.
  const double s = std::min(r.width(), r.height());
  const QRectF b(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
  // The stroke width is 9% of the square, never under 1.4 px so small glyphs stay legible. Several
  // branches scale it or replace it.
  const double lw = std::max(1.4, s * 0.09);
  QPen pen(c, lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // at(x, y) maps fractions of the square to pixels: with s 20 and b's corner at (0,0), at(0.5,
  // 0.5) is (10,10).
  auto at = [&](double x, double y) { return QPointF(b.left() + x * s, b.top() + y * s); };
  // "pay": a circle around a Y-shaped sign with two crossbars.
  if (name == QLatin1String("pay")) {
    p.drawEllipse(b.adjusted(s * 0.08, s * 0.08, -s * 0.08, -s * 0.08));
    p.drawLine(at(0.35, 0.3), at(0.5, 0.47));
    p.drawLine(at(0.65, 0.3), at(0.5, 0.47));
    p.drawLine(at(0.5, 0.47), at(0.5, 0.74));
    p.drawLine(at(0.36, 0.5), at(0.64, 0.5));
    p.drawLine(at(0.36, 0.62), at(0.64, 0.62));
  } else if (name == QLatin1String("bank")) {
    // "bank": a rounded box with a round dial and its top mark, a vertical handle on the right and
    // two feet.
    p.drawRoundedRect(QRectF(at(0.1, 0.14), at(0.9, 0.82)), s * 0.08, s * 0.08);
    p.drawEllipse(at(0.45, 0.48), s * 0.15, s * 0.15);
    p.drawLine(at(0.45, 0.33), at(0.45, 0.4));
    p.drawLine(at(0.78, 0.36), at(0.78, 0.6));
    p.drawLine(at(0.22, 0.82), at(0.22, 0.9));
    p.drawLine(at(0.78, 0.82), at(0.78, 0.9));
  } else if (name == QLatin1String("shop")) {
    QPainterPath bag;
    bag.moveTo(at(0.16, 0.34));
    bag.lineTo(at(0.84, 0.34));
    bag.lineTo(at(0.9, 0.9));
    bag.lineTo(at(0.1, 0.9));
    bag.closeSubpath();
    p.drawPath(bag);
    // The bag handle is the top half of an ellipse (0 to 180×16 sixteenths of a degree). Short
    // legs drop from it into the bag.
    p.drawArc(QRectF(at(0.32, 0.1), at(0.68, 0.5)), 0, 180 * 16);
    p.drawLine(at(0.32, 0.3), at(0.32, 0.42));
    p.drawLine(at(0.68, 0.3), at(0.68, 0.42));
  } else if (name == QLatin1String("exchange")) {
    // Two horizontal arrows pointing opposite ways, each a shaft with one barb.
    p.drawLine(at(0.12, 0.34), at(0.86, 0.34));
    p.drawLine(at(0.86, 0.34), at(0.68, 0.16));
    p.drawLine(at(0.88, 0.66), at(0.14, 0.66));
    p.drawLine(at(0.14, 0.66), at(0.32, 0.84));
  } else if (name == QLatin1String("service")) {
    // "service": a headset. The band is half an ellipse and the two ear cups are filled. A boom
    // arc over a bottom-right quarter ends in a filled dot.
    p.drawArc(QRectF(at(0.14, 0.1), at(0.86, 0.82)), 0, 180 * 16);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(at(0.1, 0.44), at(0.26, 0.72)), s * 0.05, s * 0.05);
    p.drawRoundedRect(QRectF(at(0.74, 0.44), at(0.9, 0.72)), s * 0.05, s * 0.05);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(at(0.42, 0.5), at(0.82, 0.9)), 270 * 16, 90 * 16);
    p.setBrush(c);
    p.drawEllipse(at(0.5, 0.9), s * 0.05, s * 0.05);
  } else if (name == QLatin1String("site")) {
    // "site": a roof as an open path, walls as a three-sided path under it, and a door.
    QPainterPath house;
    house.moveTo(at(0.08, 0.48));
    house.lineTo(at(0.5, 0.1));
    house.lineTo(at(0.92, 0.48));
    p.drawPath(house);
    QPainterPath body;
    body.moveTo(at(0.2, 0.4));
    body.lineTo(at(0.2, 0.88));
    body.lineTo(at(0.8, 0.88));
    body.lineTo(at(0.8, 0.4));
    p.drawPath(body);
    p.drawRect(QRectF(at(0.42, 0.6), at(0.58, 0.88)));
  } else if (name == QLatin1String("skin")) {
    QPainterPath shirt;
    shirt.moveTo(at(0.34, 0.12));
    shirt.quadTo(at(0.5, 0.28), at(0.66, 0.12));
    shirt.lineTo(at(0.95, 0.3));
    shirt.lineTo(at(0.82, 0.5));
    shirt.lineTo(at(0.74, 0.44));
    shirt.lineTo(at(0.74, 0.9));
    shirt.lineTo(at(0.26, 0.9));
    shirt.lineTo(at(0.26, 0.44));
    shirt.lineTo(at(0.18, 0.5));
    shirt.lineTo(at(0.05, 0.3));
    shirt.closeSubpath();
    // The shirt uses a thinner stroke of 7% of the square, with a 1.2 px floor.
    p.setPen(QPen(c, std::max(1.2, s * 0.07), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(shirt);
  } else if (name == QLatin1String("back")) {
    p.drawLine(at(0.2, 0.5), at(0.85, 0.5));
    p.drawLine(at(0.2, 0.5), at(0.45, 0.25));
    p.drawLine(at(0.2, 0.5), at(0.45, 0.75));
  } else if (name == QLatin1String("play")) {
    QPainterPath tri;
    tri.moveTo(at(0.28, 0.14));
    tri.lineTo(at(0.86, 0.5));
    tri.lineTo(at(0.28, 0.86));
    tri.closeSubpath();
    p.setBrush(c);
    // The play triangle is filled, then stroked with a thin round-joined pen that softens its
    // corners.
    p.setPen(QPen(c, lw * 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tri);
  } else if (name == QLatin1String("pause")) {
    // The pause bars are filled only, without an outline.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(at(0.18, 0.12), at(0.4, 0.88)), s * 0.05, s * 0.05);
    p.drawRoundedRect(QRectF(at(0.6, 0.12), at(0.82, 0.88)), s * 0.05, s * 0.05);
  } else if (name == QLatin1String("delete")) {
    // The cross uses a stroke 1.3 times the base width.
    p.setPen(QPen(c, lw * 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(at(0.18, 0.18), at(0.82, 0.82));
    p.drawLine(at(0.18, 0.82), at(0.82, 0.18));
  } else if (name == QLatin1String("download")) {
    p.drawLine(at(0.5, 0.1), at(0.5, 0.64));
    p.drawLine(at(0.28, 0.42), at(0.5, 0.64));
    p.drawLine(at(0.72, 0.42), at(0.5, 0.64));
    p.drawLine(at(0.12, 0.88), at(0.88, 0.88));
  } else if (name == QLatin1String("check")) {
    // The tick uses a stroke 1.4 times the base width.
    p.setPen(QPen(c, lw * 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(at(0.14, 0.52));
    tick.lineTo(at(0.4, 0.78));
    tick.lineTo(at(0.88, 0.22));
    p.drawPath(tick);
  } else if (name == QLatin1String("user") || name == QLatin1String("lock")) {
    // "user" and "lock" share this branch. The user's shoulders are the 20° to 160° arc of an
    // ellipse that extends below the square; only this upper curve is stroked.
    if (name == QLatin1String("user")) {
      p.drawEllipse(at(0.5, 0.32), s * 0.18, s * 0.18);
      p.drawArc(QRectF(at(0.16, 0.56), at(0.84, 1.2)), 20 * 16, 140 * 16);
    } else {
      // The lock's shackle is the top half of an ellipse, joined to the body by two short legs.
      p.drawRoundedRect(QRectF(at(0.18, 0.44), at(0.82, 0.9)), s * 0.06, s * 0.06);
      p.drawArc(QRectF(at(0.3, 0.1), at(0.7, 0.62)), 0, 180 * 16);
      p.drawLine(at(0.3, 0.36), at(0.3, 0.44));
      p.drawLine(at(0.7, 0.36), at(0.7, 0.44));
    }
  }
  p.restore();
}

// ---- login / launcher ---------------------------------------------------------------------

// Gold sun rays spreading from `c`.
void Rays(QPainter& p, QPointF c, double radius, int count, QColor col) {
  // The painter state is saved because the pen is cleared and the brush changes for every ray.
  p.save();
  p.setPen(Qt::NoPen);
  for (int i = 0; i < count; ++i) {
    // Ray i starts at i × 360/count degrees and spans 180/count degrees, so rays and gaps are
    // equally wide. With 18 rays, each wedge and each gap is 10°.
    const double a0 = (i * 360.0 / count) * kPi / 180, a1 = a0 + (180.0 / count) * kPi / 180;
    QPainterPath ray;
    ray.moveTo(c);
    ray.lineTo(c + QPointF(std::cos(a0), std::sin(a0)) * radius);
    ray.lineTo(c + QPointF(std::cos(a1), std::sin(a1)) * radius);
    ray.closeSubpath();
    // Each wedge fades from col at the centre to transparent at radius.
    QRadialGradient g(c, radius);
    g.setColorAt(0, col);
    g.setColorAt(1, Alpha(col, 0));
    p.setBrush(g);
    p.drawPath(ray);
  }
  p.restore();
}

// Declared ahead because Banner draws a chess piece and a mahjong tile before their definitions
// further down.
void ChessPiece(QPainter& p, QPointF c, double r, const QString& glyph, bool red);
void MahjongTile(QPainter& p, const QRectF& r, double angle, int dots);

// The 156-high banner: warm sky, rays, cards, a mahjong tile, a chess piece and the slogan.
void Banner(QPainter& p, const QRectF& r) {
  p.save();
  // Clipping to r keeps the rays, glow, dots and pieces inside the banner.
  p.setClipRect(r);
  QLinearGradient sky(r.topLeft(), r.bottomLeft());
  sky.setColorAt(0, QColor(0xFF, 0x86, 0x2E));
  sky.setColorAt(0.6, QColor(0xF6, 0x5E, 0x24));
  sky.setColorAt(1, QColor(0xE0, 0x3E, 0x1C));
  p.fillRect(r, sky);
  // The sun's centre is 72% of the way across and 10 px below the banner's bottom, so only the
  // upper part of its rays and glow shows.
  Rays(p, QPointF(r.left() + r.width() * 0.72, r.bottom() + 10), 420, 18, Alpha(pal::kGoldLight, 70));
  QRadialGradient sun(QPointF(r.left() + r.width() * 0.72, r.bottom() + 10), 170);
  sun.setColorAt(0, Alpha(QColor(0xFF, 0xF0, 0xB0), 200));
  sun.setColorAt(1, Alpha(QColor(0xFF, 0xF0, 0xB0), 0));
  p.fillRect(r, sun);
  // Soft bokeh dots.
  Rng rng(20240601);
  for (int i = 0; i < 26; ++i) {
    const QPointF c(r.left() + rng.Range(0, r.width()), r.top() + rng.Range(0, r.height()));
    const double rad = rng.Range(3, 14);
    QRadialGradient g(c, rad);
    g.setColorAt(0, Alpha(QColor(0xFF, 0xF2, 0xC8), int(rng.Range(40, 110))));
    g.setColorAt(1, Alpha(QColor(0xFF, 0xF2, 0xC8), 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, rad, rad);
  }
  // Game pieces on the right.
  const double bx = r.left() + r.width() * 0.55, by = r.top();
  // The pieces are placed from bx, 55% of the way across: a tilted tile, three cards fanned at
  // −16°, 0° and 16°, and a red chess piece on the far right.
  MahjongTile(p, QRectF(bx + 10, by + 54, 44, 60), -14, 5);
  Card(p, QPointF(bx + 112, by + 84), 52, 74, -16, QStringLiteral("A"), 'S');
  Card(p, QPointF(bx + 140, by + 78), 52, 74, 0, QStringLiteral("K"), 'H');
  Card(p, QPointF(bx + 168, by + 84), 52, 74, 16, QStringLiteral("Q"), 'D');
  ChessPiece(p, QPointF(bx + 222, by + 112), 24, QStringLiteral("帥"), true);
  // Slogan on the left.
  QFont big = Font(30, true);
  // The slogan is outlined 2.2 px in translucent dark red so it stands out against the orange sky.
  OutlinedText(p, QRectF(r.left() + 30, r.top() + 36, 300, 44), QStringLiteral("快乐游戏 精彩无限"), big,
               Qt::white, Alpha(QColor(0xB0, 0x30, 0x08), 200), 2.2, Qt::AlignLeft | Qt::AlignVCenter);
  Text(p, QRectF(r.left() + 32, r.top() + 84, 300, 24),
       QStringLiteral("斗地主 · 象棋 · 五子棋 · 升级 · 台球"), Font(14), QColor(0xFF, 0xF1, 0xD8),
       Qt::AlignLeft | Qt::AlignVCenter, Alpha(QColor(0xA0, 0x30, 0x00), 150));
  // A gold ribbon under the slogan.
  QLinearGradient rib(QPointF(r.left() + 30, 0), QPointF(r.left() + 250, 0));
  // The ribbon fades from gold on the left to transparent on the right, over 220 px.
  rib.setColorAt(0, Alpha(pal::kGoldLight, 230));
  rib.setColorAt(1, Alpha(pal::kGoldLight, 0));
  p.fillRect(QRectF(r.left() + 32, r.top() + 114, 220, 2), rib);
  // restore also removes the clip set at the start.
  p.restore();
}

QImage LoginBackground(bool launcher) {
  // 595×409, the size given in the login window's usage note below.
  const int w = 595, h = 409;
  QImage img = NewImage(w, h);
  QPainter p(&img);
  Begin(p);
  QPainterPath win = Rounded(QRectF(0, 0, w, h), 5);
  // Clipping to the rounded window outline also rounds the banner's corners.
  p.setClipPath(win);
  // Lower panel: cream with a faint warm glow.
  QLinearGradient body(0, 193, 0, h);
  // The gradient starts at y 193, so everything above gets the top colour; the banner then paints
  // over that area.
  body.setColorAt(0, QColor(0xFF, 0xFB, 0xF6));
  body.setColorAt(1, QColor(0xF8, 0xEF, 0xE4));
  p.fillRect(QRectF(0, 0, w, h), body);
  // The banner covers the top 193 px, including the caption row that is darkened next.
  Banner(p, QRectF(0, 0, w, 193));
  // Title row: a darker sheen band so the caption buttons and links read well.
  QLinearGradient cap(0, 0, 0, 37);
  // The caption band is 37 px tall and fades from a stronger to a lighter translucent red. A light
  // 1 px line marks its bottom at y 36.
  cap.setColorAt(0, Alpha(QColor(0xB8, 0x30, 0x08), 110));
  cap.setColorAt(1, Alpha(QColor(0xB8, 0x30, 0x08), 30));
  p.fillRect(QRectF(0, 0, w, 37), cap);
  p.fillRect(QRectF(0, 36, w, 1), Alpha(QColor(0xFF, 0xE0, 0xB0), 90));
  // The launcher version leaves the caption row empty; its logo is the separate picture 107,
  // placed at 8,7.
  if (!launcher) {
    Emblem(p, QRectF(10, 6, 24, 24));
    Wordmark(p, QRectF(40, 7, 200, 22), true, false);
  }
  // Edge of the banner: a gold hairline.
  p.fillRect(QRectF(0, 192, w, 1), Alpha(pal::kGold, 200));
  // The lower panel's left side: a large emblem as the welcome mark.
  Emblem(p, QRectF(40, 214, 108, 108));
  // The two welcome lines have boxes centred on x 94, the centre of the emblem's box above them.
  Text(p, QRectF(20, 326, 148, 22), QStringLiteral("欢迎来到"), Font(13), pal::kTextSub);
  Text(p, QRectF(10, 346, 168, 26), QStringLiteral("Zenvo游戏中心"), Font(16, true),
       QColor(0x5A, 0x2A, 0x14));
  // Clipping is turned off so the clip path does not cut the 1 px border drawn on the half-pixel
  // rectangle.
  p.setClipping(false);
  p.setPen(QPen(QColor(0xC8, 0x6A, 0x30), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(Rounded(QRectF(0.5, 0.5, w - 1, h - 1), 5));
  return img;
}

// Small links on the orange title row: white text with an icon; hot gets a soft pill.
QImage TitleLink(int w, int h, const QString& text, const QString& glyph) {
  // Four cells of w × h, in the order normal, hot, pushed, disabled.
  return Strip(w, h, 4, [&](QPainter& p, const QRectF& cell, int st) {
    // Only hot and pushed cells get a pill, translucent white when hot and translucent dark red
    // when pushed. A radius of h/2 makes the ends fully round.
    if (st == kHot || st == kPushed) {
      p.setPen(Qt::NoPen);
      p.setBrush(st == kHot ? Alpha(Qt::white, 60) : Alpha(QColor(0x80, 0x20, 0x00), 60));
      p.drawPath(Rounded(cell.adjusted(0.5, 0.5, -0.5, -0.5), h / 2.0));
    }
    // Disabled cells draw the glyph and text in half-transparent white.
    QColor c = st == kDisabled ? Alpha(Qt::white, 120) : QColor(Qt::white);
    // The glyph is a square 62% of the cell height, 5 px from the left and centred vertically; at
    // h 21 it is about 13 px. The text box starts g + 7, which is 2 px past the glyph.
    const double g = h * 0.62;
    Glyph(p, glyph, QRectF(cell.left() + 5, cell.center().y() - g / 2, g, g), c);
    Text(p, cell.adjusted(g + 7, 0, 0, 0), text, Font(12), c, Qt::AlignLeft | Qt::AlignVCenter,
         Alpha(QColor(0x90, 0x28, 0x00), 120));
  });
}

// ---- backgrounds -----------------------------------------------------------------------------

void Cloud(QPainter& p, QPointF c, double s, QColor col) {
  // An auspicious cloud: three curls on a base line.
  p.save();
  // The pen width is 6% of s, with a 1 px floor.
  p.setPen(QPen(col, std::max(1.0, s * 0.06), Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Arc angles are in sixteenths of a degree. Four open arcs form the curls, and the base line
  // runs from 1.3s left of c to 1.8s right of it, 0.5s below.
  p.drawArc(QRectF(c.x() - s, c.y() - s * 0.5, s, s), 0, 270 * 16);
  p.drawArc(QRectF(c.x() - s * 0.25, c.y() - s * 0.8, s * 1.1, s * 1.1), 0, 200 * 16);
  p.drawArc(QRectF(c.x() + s * 0.6, c.y() - s * 0.4, s * 0.8, s * 0.8), -90 * 16, 270 * 16);
  p.drawArc(QRectF(c.x() - s * 0.6, c.y() - s * 0.25, s * 0.5, s * 0.5), 90 * 16, 270 * 16);
  p.drawLine(QPointF(c.x() - s * 1.3, c.y() + s * 0.5), QPointF(c.x() + s * 1.8, c.y() + s * 0.5));
  p.restore();
}

void Lantern(QPainter& p, QPointF top, double s) {
  p.save();
  // A string hangs from top, and the body starts 0.6s below top.
  p.setPen(QPen(QColor(0xC0, 0x8A, 0x30), 1.2));
  p.drawLine(top, top + QPointF(0, s * 0.5));
  const QRectF body(top.x() - s * 0.55, top.y() + s * 0.6, s * 1.1, s * 0.85);
  QRadialGradient g(body.center() - QPointF(s * 0.15, s * 0.15), s * 0.7);
  g.setColorAt(0, QColor(0xFF, 0x6A, 0x4A));
  g.setColorAt(1, QColor(0xC8, 0x1E, 0x14));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(body);
  p.setBrush(pal::kGold);
  // Gold caps at the body's top and bottom; the bottom cap starts 0.04s above the body's lower
  // edge.
  p.drawRoundedRect(QRectF(top.x() - s * 0.25, top.y() + s * 0.5, s * 0.5, s * 0.14), 2, 2);
  p.drawRoundedRect(QRectF(top.x() - s * 0.25, body.bottom() - s * 0.04, s * 0.5, s * 0.14), 2, 2);
  p.setPen(QPen(Alpha(QColor(0xFF, 0xD0, 0x80), 150), 1));
  p.setBrush(Qt::NoBrush);
  // A narrower inner ellipse, inset 0.25s on each side, suggests the ribs.
  p.drawEllipse(body.adjusted(s * 0.25, 0, -s * 0.25, 0));
  p.setPen(QPen(pal::kGold, 1.5));
  // Three tassel strands below the body, spreading slightly outward as they fall.
  for (int i = -1; i <= 1; ++i)
    p.drawLine(QPointF(top.x() + i * s * 0.08, body.bottom() + s * 0.1),
               QPointF(top.x() + i * s * 0.1, body.bottom() + s * 0.45));
  p.restore();
}

QImage Background(int n) {
  // 1024×728, created white before the gradients are laid over it.
  const int w = 1024, h = 728;
  QImage img = NewImage(w, h, Qt::white);
  QPainter p(&img);
  Begin(p);
  struct Scheme {
    QColor top, bottom, glow, motif;
  };
  const Scheme kSchemes[] = {
      {QColor(0xFF, 0xF7, 0xEE), QColor(0xF5, 0xE6, 0xD6), QColor(0xFF, 0xC8, 0x8A),
       QColor(0xE8, 0xB8, 0x8C)},
      {QColor(0xFF, 0xF5, 0xDC), QColor(0xF5, 0xDD, 0xB2), QColor(0xFF, 0xD2, 0x6A),
       QColor(0xE0, 0xB0, 0x60)},
      {QColor(0xF1, 0xF8, 0xF0), QColor(0xD9, 0xEC, 0xDC), QColor(0xB8, 0xE2, 0xB0),
       QColor(0x9C, 0xC8, 0xA4)},
      {QColor(0xF0, 0xF6, 0xFD), QColor(0xDA, 0xE7, 0xF6), QColor(0xB4, 0xD4, 0xF8),
       QColor(0xA4, 0xC0, 0xE0)},
      {QColor(0xFF, 0xF0, 0xEA), QColor(0xF7, 0xD6, 0xCB), QColor(0xFF, 0xA8, 0x90),
       QColor(0xE8, 0x9C, 0x88)},
  };
  // n % 5 picks the colour scheme, so skins 0–4 each get their own.
  const Scheme& s = kSchemes[n % 5];
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, s.top);
  g.setColorAt(1, s.bottom);
  p.fillRect(QRect(0, 0, w, h), g);
  // A glow in the scheme's colour at the upper left and a white glow at the lower right, each
  // fading to transparent.
  QRadialGradient glow(QPointF(w * 0.2, h * 0.15), w * 0.6);
  glow.setColorAt(0, Alpha(s.glow, 120));
  glow.setColorAt(1, Alpha(s.glow, 0));
  p.fillRect(QRect(0, 0, w, h), glow);
  QRadialGradient glow2(QPointF(w * 0.9, h * 0.9), w * 0.5);
  glow2.setColorAt(0, Alpha(Qt::white, 150));
  glow2.setColorAt(1, Alpha(Qt::white, 0));
  p.fillRect(QRect(0, 0, w, h), glow2);
  // A fine diamond lattice, barely visible.
  p.setPen(QPen(Alpha(s.motif, 26), 1));
  // Starting x at −h lets the 45° lines from (x, 0) to (x + h, h), and their mirror lines, cover
  // the whole image including its corners. The lines are 36 px apart.
  for (int x = -h; x < w; x += 36) {
    p.drawLine(QPointF(x, 0), QPointF(x + h, h));
    p.drawLine(QPointF(x + h, 0), QPointF(x, h));
  }
  // Big soft circles and clouds.
  Rng rng(1000 + n);
  // The seed 1000 + n, set just above, gives each skin its own scatter of 14 soft white circles
  // with radii 30–120.
  for (int i = 0; i < 14; ++i) {
    const QPointF c(rng.Range(0, w), rng.Range(0, h));
    const double r = rng.Range(30, 120);
    QRadialGradient b(c, r);
    b.setColorAt(0, Alpha(Qt::white, int(rng.Range(40, 90))));
    b.setColorAt(0.7, Alpha(Qt::white, 20));
    b.setColorAt(1, Alpha(Qt::white, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(b);
    p.drawEllipse(c, r, r);
  }
  for (int i = 0; i < 7; ++i) {
    // Cloud centres stay at least 60 px from the left, 100 from the right, 120 from the top and 40
    // from the bottom, with sizes 18–34.
    Cloud(p, QPointF(rng.Range(60, w - 100), rng.Range(120, h - 40)), rng.Range(18, 34), Alpha(s.motif, 70));
  }
  // Skin 4 adds two lanterns hanging from the top edge near the right. Skin 1 adds five faint
  // stars.
  if (n == 4) {
    Lantern(p, QPointF(w - 90, 0), 46);
    Lantern(p, QPointF(w - 160, 0), 34);
  }
  if (n == 1) {
    for (int i = 0; i < 5; ++i) {
      p.setPen(Qt::NoPen);
      p.setBrush(Alpha(QColor(0xF0, 0xB0, 0x30), 60));
      p.drawPath(Star(QPointF(rng.Range(40, w - 40), rng.Range(40, h - 40)), 10, 4));
    }
  }
  return img;
}

// ---- game pieces ------------------------------------------------------------------------------

void ChessPiece(QPainter& p, QPointF c, double r, const QString& glyph, bool red) {
  QPainterPath disc;
  disc.addEllipse(c, r, r);
  // The shadow is offset 12% of r downward.
  Shadow(p, disc, r * 0.15, {0, r * 0.12}, Alpha(QColor(0x50, 0x20, 0x00), 130));
  // Side of the wooden piece, then its top.
  p.setPen(Qt::NoPen);
  // A darker disc 10% of r lower shows as the piece's side beneath the lighter top.
  p.setBrush(QColor(0xB8, 0x80, 0x40));
  p.drawEllipse(c + QPointF(0, r * 0.1), r, r);
  QRadialGradient wood(c - QPointF(r * 0.3, r * 0.35), r * 1.3);
  wood.setColorAt(0, QColor(0xFF, 0xEB, 0xC4));
  wood.setColorAt(1, QColor(0xE6, 0xB8, 0x78));
  p.setBrush(wood);
  p.drawEllipse(c, r, r);
  const QColor ink = red ? QColor(0xC8, 0x22, 0x14) : QColor(0x2A, 0x22, 0x1E);
  // An inner ring at 80% of r, stroked at 7% of r with a 1 px floor.
  p.setPen(QPen(ink, std::max(1.0, r * 0.07)));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, r * 0.8, r * 0.8);
  // The glyph font is just over the radius, centred in the piece's bounding square.
  Text(p, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), glyph, Font(r * 1.05, true), ink);
}

void MahjongTile(QPainter& p, const QRectF& r, double angle, int dots) {
  // The tile rotates about its own centre; t is r moved so that its centre is the origin.
  p.save();
  p.translate(r.center());
  p.rotate(angle);
  const QRectF t(-r.width() / 2, -r.height() / 2, r.width(), r.height());
  Shadow(p, Rounded(t, 6), 2, {1, 2}, Alpha(QColor(0x40, 0x10, 0x00), 100));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x2E, 0x9A, 0x5C));
  // The whole tile is filled green first. The face then covers all but the bottom 12%, which
  // leaves a green back strip.
  p.drawPath(Rounded(t, 6));
  QLinearGradient face(t.topLeft(), t.bottomLeft());
  face.setColorAt(0, Qt::white);
  face.setColorAt(1, QColor(0xF2, 0xEC, 0xDE));
  p.setBrush(face);
  p.drawPath(Rounded(t.adjusted(0, 0, 0, -t.height() * 0.12), 6));
  // The dot radius is 13% of the width. The dots are centred 6% of the height above the tile
  // centre, on the face.
  const double d = t.width() * 0.13;
  const QPointF c(0, -t.height() * 0.06);
  QList<QPointF> pts;
  // Five dots form a quincunx, each corner dot 22% of the width and height from the centre. Any
  // other count paints a single dot.
  if (dots == 5) {
    pts = {c + QPointF(-t.width() * 0.22, -t.height() * 0.22),
           c + QPointF(t.width() * 0.22, -t.height() * 0.22), c,
           c + QPointF(-t.width() * 0.22, t.height() * 0.22),
           c + QPointF(t.width() * 0.22, t.height() * 0.22)};
  } else {
    pts = {c};
  }
  int k = 0;
  for (const QPointF& pt : pts) {
    // The middle of five dots (k == 2) is red, as is the single dot when dots is 1; every other
    // dot is blue.
    QColor col = (k++ == 2 || dots == 1) ? QColor(0xD8, 0x2A, 0x1E) : QColor(0x1E, 0x6E, 0xC0);
    QRadialGradient dg(pt - QPointF(d * 0.3, d * 0.3), d * 1.2);
    dg.setColorAt(0, Lighter(col, 0.4));
    dg.setColorAt(1, col);
    p.setBrush(dg);
    p.drawEllipse(pt, d, d);
    p.setBrush(Qt::white);
    // Each dot gets a white centre at 35% of its radius.
    p.drawEllipse(pt, d * 0.35, d * 0.35);
  }
  p.restore();
}

void Board(QPainter& p, const QRectF& r, int lines, QColor wood) {
  Shadow(p, Rounded(r, 4), 3, {0, 2}, Alpha(QColor(0x40, 0x20, 0x00), 110));
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, Lighter(wood, 0.25));
  g.setColorAt(1, wood);
  p.setPen(QPen(Darker(wood, 0.3), 1));
  p.setBrush(g);
  p.drawPath(Rounded(r, 4));
  p.setPen(QPen(Alpha(QColor(0x50, 0x30, 0x10), 170), 0.8));
  // The grid is drawn 5 px inside the board's edge.
  const QRectF in = r.adjusted(5, 5, -5, -5);
  for (int i = 0; i < lines; ++i) {
    // Lines are spaced in/(lines − 1), so the first and last lie on the inner rectangle's edges.
    // Seven lines across a 50 px inner square are 50/6 ≈ 8.33 px apart.
    const double x = in.left() + in.width() * i / (lines - 1);
    const double y = in.top() + in.height() * i / (lines - 1);
    p.drawLine(QPointF(x, in.top()), QPointF(x, in.bottom()));
    p.drawLine(QPointF(in.left(), y), QPointF(in.right(), y));
  }
}

void Stone(QPainter& p, QPointF c, double r, bool black) {
  QRadialGradient g(c - QPointF(r * 0.35, r * 0.4), r * 1.4);
  g.setColorAt(0, black ? QColor(0x80, 0x80, 0x88) : Qt::white);
  g.setColorAt(1, black ? QColor(0x10, 0x10, 0x14) : QColor(0xC8, 0xC4, 0xBE));
  p.setPen(Qt::NoPen);
  // A translucent shadow disc 0.6 px right and 0.9 px down, then the stone with its light point up
  // and to the left.
  p.setBrush(Alpha(QColor(0, 0, 0), 70));
  p.drawEllipse(c + QPointF(0.6, 0.9), r, r);
  p.setBrush(g);
  p.drawEllipse(c, r, r);
}

void Ball(QPainter& p, QPointF c, double r, QColor col, int number) {
  p.setPen(Qt::NoPen);
  p.setBrush(Alpha(QColor(0, 0, 0), 60));
  p.drawEllipse(c + QPointF(1, 1.5), r, r);
  QRadialGradient g(c - QPointF(r * 0.35, r * 0.4), r * 1.4);
  g.setColorAt(0, Lighter(col, 0.55));
  g.setColorAt(0.5, col);
  g.setColorAt(1, Darker(col, 0.35));
  p.setBrush(g);
  p.drawEllipse(c, r, r);
  // A number of 0 or less draws a plain ball. A positive number draws a white disc at 45% of r
  // with the number on it.
  if (number > 0) {
    p.setBrush(Qt::white);
    p.drawEllipse(c, r * 0.45, r * 0.45);
    Text(p, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), QString::number(number), Font(r * 0.6, true),
         QColor(0x20, 0x20, 0x20));
  }
}

// The picture area of a game icon.
void KindArt(QPainter& p, int kind, const QRectF& a) {
  // All positions are offsets from a's centre, and a is not set as a clip.
  const QPointF c = a.center();
  switch (kind) {
    case 101:  // Chinese chess: two pieces
      ChessPiece(p, c + QPointF(-10, 8), 19, QStringLiteral("車"), false);
      ChessPiece(p, c + QPointF(9, -6), 22, QStringLiteral("帥"), true);
      break;
    case 102: {  // go
      Board(p, QRectF(c.x() - 30, c.y() - 30, 60, 60), 7, QColor(0xD8, 0xA4, 0x5C));
      // The board is 60 px with a 5 px inset and 7 lines, so intersections lie 50/6 apart from o,
      // the inner corner. Each stone therefore lands on an intersection.
      const double st = 50.0 / 6;
      const QPointF o(c.x() - 25, c.y() - 25);
      // Each entry is column, row, and 1 for a black stone.
      const int kStones[][3] = {{2, 2, 1}, {3, 2, 0}, {3, 3, 1}, {4, 3, 0}, {2, 4, 0}, {4, 2, 1}, {3, 4, 1}};
      for (const auto& s : kStones) Stone(p, o + QPointF(s[0] * st, s[1] * st), 4.2, s[2] == 1);
      break;
    }
    case 103: {  // gomoku: five in a row
      Board(p, QRectF(c.x() - 30, c.y() - 30, 60, 60), 8, QColor(0xE8, 0xC0, 0x7A));
      // Eight lines give a spacing of 50/7. Five black stones run diagonally from (1,5) to (5,1),
      // and the red line follows that diagonal slightly past both ends.
      const double st = 50.0 / 7;
      const QPointF o(c.x() - 25, c.y() - 25);
      for (int i = 1; i <= 5; ++i) Stone(p, o + QPointF(i * st, (6 - i) * st), 4.0, true);
      Stone(p, o + QPointF(2 * st, 2 * st), 4.0, false);
      Stone(p, o + QPointF(4 * st, 4 * st), 4.0, false);
      Stone(p, o + QPointF(5 * st, 3 * st), 4.0, false);
      p.setPen(QPen(Alpha(QColor(0xE0, 0x30, 0x20), 200), 2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(o + QPointF(0.6 * st, 5.4 * st), o + QPointF(5.4 * st, 0.6 * st));
      break;
    }
    case 104: {  // international chess: a checkered corner and a king
      const QRectF b(c.x() - 30, c.y() - 4, 60, 34);
      p.save();
      p.setClipPath(Rounded(b, 4));
      // 8 × 5 squares of 7.5 px make 60 × 37.5 px; the rounded clip trims this to the 34 px board
      // height.
      for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 5; ++j)
          p.fillRect(QRectF(b.left() + i * 7.5, b.top() + j * 7.5, 7.5, 7.5),
                     (i + j) % 2 ? QColor(0x8A, 0x5A, 0x32) : QColor(0xF2, 0xDE, 0xBA));
      p.restore();
      // A knight standing on the board.
      QFont f(QStringLiteral("DejaVu Sans"));
      // The piece is a single glyph of DejaVu Sans at 54 px, turned into a path so it can take a
      // gradient, a shadow and an outline.
      f.setPixelSize(54);
      QPainterPath king;
      king.addText(QPointF(0, 0), f, QString(QChar(0x265E)));
      const QRectF kb = king.boundingRect();
      // The path is centred horizontally on c, and its bottom is set at c.y() + 6, inside the
      // board's span of c.y() − 4 to c.y() + 30.
      king.translate(c.x() - kb.center().x(), c.y() + 6 - kb.bottom());
      Shadow(p, king, 2, {1, 2}, Alpha(QColor(0x20, 0x10, 0), 140));
      QLinearGradient kg(QPointF(0, c.y() - 40), QPointF(0, c.y() + 6));
      kg.setColorAt(0, QColor(0x6A, 0x62, 0x70));
      kg.setColorAt(1, QColor(0x16, 0x12, 0x1A));
      p.setPen(QPen(QColor(0xFF, 0xF4, 0xE0), 1.2));
      p.setBrush(kg);
      p.drawPath(king);
      break;
    }
    case 201:
    // Kinds 201 and 7001 share the cards and the crown; only 7001 adds the camera badge.
    case 7001: {  // landlord: three cards and the landlord's crown
      // The cards fan at −18°, 0° and 18°, and the crown sits 26 px above the centre.
      Card(p, c + QPointF(-16, 8), 30, 42, -18, QStringLiteral("A"), 'S');
      Card(p, c + QPointF(0, 4), 30, 42, 0, QStringLiteral("2"), 'H');
      Card(p, c + QPointF(16, 8), 30, 42, 18, QStringLiteral("K"), 'C');
      QPainterPath crown;
      const QPointF k = c + QPointF(0, -26);
      // The crown outline has base corners at x ±13 and three peaks at x −15, 0 and 15, with dips
      // between them, and closes along the base.
      crown.moveTo(k + QPointF(-13, 8));
      crown.lineTo(k + QPointF(-15, -5));
      crown.lineTo(k + QPointF(-7, 1));
      crown.lineTo(k + QPointF(0, -9));
      crown.lineTo(k + QPointF(7, 1));
      crown.lineTo(k + QPointF(15, -5));
      crown.lineTo(k + QPointF(13, 8));
      crown.closeSubpath();
      Shadow(p, crown, 2, {0, 1.5}, Alpha(QColor(0x60, 0x20, 0), 120));
      QLinearGradient cg(k + QPointF(0, -9), k + QPointF(0, 8));
      cg.setColorAt(0, pal::kGoldLight);
      cg.setColorAt(1, QColor(0xE0, 0x90, 0x10));
      p.setPen(QPen(QColor(0xB0, 0x68, 0x08), 1));
      p.setBrush(cg);
      p.drawPath(crown);
      p.setPen(Qt::NoPen);
      p.setBrush(pal::kRed);
      p.drawEllipse(k + QPointF(0, 2), 2.2, 2.2);
      if (kind == 7001) {
        // A camera badge for the video room.
        const QRectF cam(c.x() + 8, c.y() + 16, 26, 17);
        // The camera body is the badge minus its right 7 px. The lens triangle fills that strip,
        // widening toward the badge's right edge.
        Shadow(p, Rounded(cam, 4), 2, {0, 1}, Alpha(QColor(0, 0, 0), 100));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2B, 0x7F, 0xE0));
        p.drawPath(Rounded(cam.adjusted(0, 0, -7, 0), 4));
        QPainterPath lens;
        lens.moveTo(cam.right() - 8, cam.center().y());
        lens.lineTo(cam.right(), cam.top() + 2);
        lens.lineTo(cam.right(), cam.bottom() - 2);
        lens.closeSubpath();
        p.drawPath(lens);
        p.setBrush(Qt::white);
        // The lens on the body is a white ring around a blue centre.
        p.drawEllipse(QPointF(cam.left() + 9.5, cam.center().y()), 4, 4);
        p.setBrush(QColor(0x2B, 0x7F, 0xE0));
        p.drawEllipse(QPointF(cam.left() + 9.5, cam.center().y()), 2, 2);
      }
      break;
    }
    case 202: {  // upgrade: two cards and a rising arrow
      Card(p, c + QPointF(-9, 6), 32, 44, -10, QStringLiteral("10"), 'D');
      Card(p, c + QPointF(9, 10), 32, 44, 8, QStringLiteral("J"), 'S');
      QPainterPath arrow;
      // The arrow's tip is 16 px right of and 30 px above the centre. Its head is 22 px wide and
      // its shaft 8 px wide, 26 px tall overall.
      const QPointF t = c + QPointF(16, -30);
      arrow.moveTo(t);
      arrow.lineTo(t + QPointF(11, 12));
      arrow.lineTo(t + QPointF(4, 12));
      arrow.lineTo(t + QPointF(4, 26));
      arrow.lineTo(t + QPointF(-4, 26));
      arrow.lineTo(t + QPointF(-4, 12));
      arrow.lineTo(t + QPointF(-11, 12));
      arrow.closeSubpath();
      Shadow(p, arrow, 2, {0, 1.5}, Alpha(QColor(0x40, 0x10, 0), 120));
      QLinearGradient ag(t, t + QPointF(0, 26));
      ag.setColorAt(0, QColor(0x7A, 0xE0, 0x5A));
      ag.setColorAt(1, QColor(0x22, 0x9A, 0x3A));
      p.setPen(QPen(QColor(0x1A, 0x7A, 0x2C), 1));
      p.setBrush(ag);
      p.drawPath(arrow);
      break;
    }
    case 203: {  // run fast: cards with speed lines
      // Four white speed lines left of the cards, alternately shifted, each ending 14 to 18 px
      // left of the centre.
      p.setPen(QPen(Alpha(Qt::white, 200), 2.5, Qt::SolidLine, Qt::RoundCap));
      for (int i = 0; i < 4; ++i) {
        const double y = c.y() - 14 + i * 10;
        p.drawLine(QPointF(a.left() + 2 + (i % 2) * 5, y), QPointF(c.x() - 14 - (i % 2) * 4, y));
      }
      Card(p, c + QPointF(2, 0), 32, 44, 12, QStringLiteral("3"), 'H');
      Card(p, c + QPointF(14, 4), 32, 44, 22, QStringLiteral("3"), 'S');
      break;
    }
    case 204: {  // thirteen: a wide fan of cards
      const char kSuits[] = {'S', 'H', 'C', 'D'};
      const char* kRanks[] = {"A", "K", "Q", "J", "10", "9", "8"};
      for (int i = 0; i < 7; ++i) {
        // Seven cards fan from −42° to 42° in 14° steps. They sit on a circle of radius 24 around
        // a point 18 px below c, so the middle card (0°) is 6 px above c.
        const double ang = -42 + i * 14;
        const double rad = ang * kPi / 180;
        const QPointF pc = c + QPointF(std::sin(rad) * 24, 18 - std::cos(rad) * 24);
        // The suits cycle spade, heart, club, diamond by i % 4.
        Card(p, pc, 24, 34, ang, QLatin1String(kRanks[i]), kSuits[i % 4]);
      }
      Text(p, QRectF(c.x() - 20, c.y() + 10, 40, 22), QStringLiteral("13"), Font(18, true), Qt::white,
           Qt::AlignCenter, Alpha(QColor(0x40, 0x10, 0x00), 200));
      break;
    }
    case 301: {  // link: a grid of tiles joined by a line
      const QColor kCols[] = {QColor(0xF5, 0x5A, 0x4A), QColor(0x3C, 0xA8, 0xF0), QColor(0x5A, 0xC8, 0x5A),
                              QColor(0xF6, 0xB4, 0x2C), QColor(0xB0, 0x6A, 0xE0)};
      const int kMap[3][3] = {{0, 1, 2}, {3, 4, 1}, {2, 3, 0}};
      const double s = 19;
      // The tiles are 19 px with 2 px gaps, 61 px across in all. Subtracting 1.5s + 2 = 30.5
      // centres the grid on c.
      const QPointF o = c - QPointF(1.5 * s + 2, 1.5 * s + 2);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
          const QRectF t(o.x() + x * (s + 2), o.y() + y * (s + 2), s, s);
          QColor col = kCols[kMap[y][x]];
          p.setPen(Qt::NoPen);
          p.setBrush(Alpha(QColor(0, 0, 0), 50));
          p.drawPath(Rounded(t.translated(0.5, 1.5), 4));
          // Each tile is a pale version of its colour with the suit in full colour. Its shadow
          // copy is offset 0.5 px right and 1.5 px down.
          GlossyBody(p, t, 4, Lighter(col, 0.85), Lighter(col, 0.6), Darker(col, 0.05), 0.8);
          p.setBrush(col);
          p.setPen(Qt::NoPen);
          // The colour index % 4 picks the suit from "HSDC", so tiles of the same colour share a
          // suit.
          p.drawPath(Suit("HSDC"[kMap[y][x] % 4], t.adjusted(5, 5, -5, -5)));
        }
      p.setPen(QPen(QColor(0xFF, 0x30, 0x20), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      QPainterPath link;
      // The line runs from the top-left tile's centre up to 6 px above the grid, across to the
      // right column and down to the bottom-right tile's centre. Both ends have colour 0.
      link.moveTo(o + QPointF(s / 2, s / 2));
      link.lineTo(o + QPointF(s / 2, -6));
      link.lineTo(o + QPointF(2 * (s + 2) + s / 2, -6));
      link.lineTo(o + QPointF(2 * (s + 2) + s / 2, 2 * (s + 2) + s / 2));
      p.drawPath(link);
      break;
    }
    case 302: {  // match: gems
      const QColor kCols[] = {QColor(0xF0, 0x40, 0x50), QColor(0x30, 0x9C, 0xF0), QColor(0x40, 0xC0, 0x60),
                              QColor(0xFA, 0xC0, 0x20)};
      const int kMap[3][3] = {{0, 1, 0}, {2, 0, 3}, {1, 3, 2}};
      // 20 px cells without gaps, centred on c.
      const double s = 20;
      const QPointF o = c - QPointF(1.5 * s, 1.5 * s);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
          const QPointF gc = o + QPointF(x * s + s / 2, y * s + s / 2);
          const QColor col = kCols[kMap[y][x]];
          QPainterPath gem;
          const double r = 8.5;
          // Odd colour indices give round gems and even ones give diamonds, both with radius 8.5.
          if (kMap[y][x] % 2) {
            gem.addEllipse(gc, r, r);
          } else {
            gem.moveTo(gc + QPointF(0, -r));
            gem.lineTo(gc + QPointF(r, 0));
            gem.lineTo(gc + QPointF(0, r));
            gem.lineTo(gc + QPointF(-r, 0));
            gem.closeSubpath();
          }
          p.setPen(Qt::NoPen);
          p.setBrush(Alpha(QColor(0, 0, 0), 60));
          p.drawPath(gem.translated(0.5, 1.5));
          QRadialGradient g(gc - QPointF(3, 3), r * 1.5);
          g.setColorAt(0, Lighter(col, 0.7));
          g.setColorAt(0.5, col);
          g.setColorAt(1, Darker(col, 0.3));
          p.setPen(QPen(Darker(col, 0.35), 0.8));
          p.setBrush(g);
          p.drawPath(gem);
          p.setPen(Qt::NoPen);
          p.setBrush(Alpha(Qt::white, 200));
          // Every gem gets a small white highlight up and to the left.
          p.drawEllipse(gc - QPointF(3, 3.5), 2, 1.4);
        }
      // Swap arrows between the top row's first two gems.
      p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
      // The swap arc spans 20° to 160°, above the top row's first two gems.
      p.drawArc(QRectF(o.x() + 4, o.y() - 12, 2 * s - 8, 14), 20 * 16, 140 * 16);
      break;
    }
    case 303: {  // billiards: a green table and a rack of balls
      const QRectF t(c.x() - 32, c.y() - 24, 64, 52);
      // The table has a wooden rim, felt inset 5 px, and a pocket 6 px inside each corner.
      Shadow(p, Rounded(t, 8), 3, {0, 2}, Alpha(QColor(0x20, 0x10, 0), 120));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x7A, 0x40, 0x1C));
      p.drawPath(Rounded(t, 8));
      QRadialGradient felt(t.center(), 40);
      felt.setColorAt(0, QColor(0x3A, 0xB8, 0x6A));
      felt.setColorAt(1, QColor(0x17, 0x7A, 0x3E));
      p.setBrush(felt);
      p.drawPath(Rounded(t.adjusted(5, 5, -5, -5), 4));
      p.setBrush(QColor(0x10, 0x10, 0x10));
      for (const QPointF& h : {t.topLeft() + QPointF(6, 6), t.topRight() + QPointF(-6, 6),
                               t.bottomLeft() + QPointF(6, -6), t.bottomRight() + QPointF(-6, -6)})
        p.drawEllipse(h, 3, 3);
      const double r = 5;
      const QColor kCols[] = {QColor(0xF6, 0xC0, 0x20), QColor(0x2A, 0x5C, 0xD8), QColor(0xE0, 0x30, 0x28),
                              QColor(0x18, 0x18, 0x18), QColor(0x8A, 0x3C, 0xC8), QColor(0xF0, 0x70, 0x20)};
      int k = 0;
      // Rows of 1, 2 and 3 balls make a rack of six, one per colour; the fourth ball (k == 3) is
      // black and numbered 8.
      for (int row = 0; row < 3; ++row)
        for (int i = 0; i <= row; ++i) {
          // Each row sits 1.75r further right, and its balls are 2.05r apart, centred on c.y() +
          // 2. Row 2 puts its balls at −2.05r, 0 and 2.05r.
          const QPointF bc(c.x() + 6 + row * r * 1.75, c.y() + 2 + (i - row / 2.0) * r * 2.05);
          Ball(p, bc, r, kCols[k], k == 3 ? 8 : 0);
          ++k;
        }
      // The cue ball sits left of centre. The cue runs from beside it leftward and down to 6 px
      // past a's left edge.
      Ball(p, QPointF(c.x() - 18, c.y() + 2), r, QColor(0xF8, 0xF6, 0xF0), 0);
      p.setPen(QPen(QColor(0xE8, 0xC8, 0x90), 2.2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(c.x() - 26, c.y() + 2), QPointF(a.left() - 6, c.y() + 20));
      break;
    }
    default: {  // any other game: a pair of dice
      // die(centre, size, angle, pips) builds the die at the origin after translating and
      // rotating, then restores the painter. Only 5 and 3 pips get dots, and 3 pips are red.
      auto die = [&](QPointF dc, double s, double ang, int pips) {
        p.save();
        p.translate(dc);
        p.rotate(ang);
        const QRectF d(-s / 2, -s / 2, s, s);
        Shadow(p, Rounded(d, s * 0.2), 2, {1, 2}, Alpha(QColor(0x40, 0x10, 0), 120));
        GlossyBody(p, d, s * 0.2, Qt::white, QColor(0xEE, 0xE6, 0xDC), QColor(0xC0, 0xB0, 0xA0), 0.9);
        // q, 26% of the size, is each pip's offset from the die's centre.
        const double q = s * 0.26;
        QList<QPointF> pts;
        if (pips == 5) pts = {{-q, -q}, {q, -q}, {0, 0}, {-q, q}, {q, q}};
        if (pips == 3) pts = {{-q, -q}, {0, 0}, {q, q}};
        p.setPen(Qt::NoPen);
        p.setBrush(pips == 3 ? pal::kRed : QColor(0x30, 0x28, 0x24));
        for (const QPointF& pt : pts) p.drawEllipse(pt, s * 0.09, s * 0.09);
        p.restore();
      };
      die(c + QPointF(-12, 6), 30, -12, 5);
      die(c + QPointF(14, -8), 26, 15, 3);
      break;
    }
  }
}

// The base colour of each game tile by kind. Unlisted kinds, including 0 for the default tile, get
// a muted default colour.
QColor KindColour(int kind) {
  switch (kind) {
    case 101:
      return QColor(0xE0, 0x4A, 0x2C);
    case 102:
      return QColor(0x4A, 0x86, 0x5A);
    case 103:
      return QColor(0x3E, 0x8E, 0xC8);
    case 104:
      return QColor(0x7A, 0x5A, 0xB8);
    case 201:
      return QColor(0xF2, 0x6A, 0x1E);
    case 202:
      return QColor(0xD8, 0x3C, 0x5A);
    case 203:
      return QColor(0x2C, 0xA6, 0xA0);
    case 204:
      return QColor(0xC8, 0x8A, 0x1E);
    case 301:
      return QColor(0x3C, 0x9E, 0xE8);
    case 302:
      return QColor(0xE0, 0x4C, 0x9A);
    case 303:
      return QColor(0x2A, 0x8E, 0x52);
    case 7001:
      return QColor(0xE8, 0x44, 0x2A);
    default:
      return QColor(0x8E, 0x7C, 0x6C);
  }
}

// A game icon: three cells of 97×126 (normal, hot, pushed). The card's lower band (y 98-124)
// is left calm for the game's name label.
QImage KindIcon(int kind) {
  // Three cells of 97×126; the captured kind chooses both the colour and the art.
  return Strip(97, 126, 3, [&](QPainter& p, const QRectF& cell, int st) {
    // Hot lifts the card 1.5 px and pushed lowers it 1 px.
    const double lift = st == kHot ? -1.5 : st == kPushed ? 1 : 0;
    // The card is inset 5 px at the sides and 4 px at top and bottom, leaving 87 × 118 in each
    // cell.
    const QRectF card = cell.adjusted(5, 4, -5, -4).translated(0, lift);
    const QColor base = KindColour(kind);
    if (st == kHot) Glow(p, Rounded(card, 13), 4, Alpha(pal::kGold, 230));
    Shadow(p, Rounded(card, 13), st == kPushed ? 2 : 3, {0, st == kPushed ? 1.0 : 2.5},
           Alpha(Darker(base, 0.5), st == kHot ? 150 : 110));
    QLinearGradient g(card.topLeft(), card.bottomLeft());
    // lighten is positive when hot and negative when pushed. adj lightens or darkens each gradient
    // stop by that amount, so pushed stops are darkened by 0.08.
    const double lighten = st == kHot ? 0.18 : st == kPushed ? -0.08 : 0.0;
    auto adj = [&](QColor c) { return lighten >= 0 ? Lighter(c, lighten) : Darker(c, -lighten); };
    g.setColorAt(0, adj(Lighter(base, 0.35)));
    g.setColorAt(0.7, adj(base));
    g.setColorAt(1, adj(Darker(base, 0.2)));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(Rounded(card, 13));
    p.save();
    // The rays, halo and name band are clipped to the card's rounded shape.
    p.setClipPath(Rounded(card, 13));
    // Rays behind the picture.
    Rays(p, QPointF(card.center().x(), card.top() + 46), 80, 14, Alpha(Qt::white, 40));
    // The halo is centred 46 px below the card's top, at the same point as the rays.
    QRadialGradient halo(QPointF(card.center().x(), card.top() + 46), 44);
    halo.setColorAt(0, Alpha(Qt::white, 110));
    halo.setColorAt(1, Alpha(Qt::white, 0));
    p.fillRect(card, halo);
    // The name band.
    const QRectF band(card.left(), card.bottom() - 28, card.width(), 28);
    // The band is the card's bottom 28 px, a dark translucent shade of the base colour, with a
    // light 1 px line along its top.
    QLinearGradient bg(band.topLeft(), band.bottomLeft());
    bg.setColorAt(0, Alpha(Darker(base, 0.45), 150));
    bg.setColorAt(1, Alpha(Darker(base, 0.6), 200));
    p.fillRect(band, bg);
    p.fillRect(QRectF(band.left(), band.top(), band.width(), 1), Alpha(Qt::white, 70));
    p.restore();
    // The art area is inset 8 px and stops 46 px above the card's bottom. For an 87 × 118 card
    // that gives 71 × 72, clear of the name band.
    KindArt(p, kind, QRectF(card.left() + 8, card.top() + 8, card.width() - 16, card.height() - 46));
    // Gloss and rim.
    p.save();
    p.setClipPath(Rounded(card, 13));
    // The gloss fades out over the card's top 40 px.
    QLinearGradient gloss(card.topLeft(), QPointF(card.left(), card.top() + 40));
    gloss.setColorAt(0, Alpha(Qt::white, 80));
    gloss.setColorAt(1, Alpha(Qt::white, 0));
    p.fillRect(QRectF(card.left(), card.top(), card.width(), 40), gloss);
    p.restore();
    // Hot gets a light-gold 1.5 px rim; other states get a 1 px translucent white rim, both inset
    // 0.75 px.
    p.setPen(QPen(st == kHot ? pal::kGoldLight : Alpha(Qt::white, 140), st == kHot ? 1.5 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Rounded(card.adjusted(0.75, 0.75, -0.75, -0.75), 12.5));
  });
}

// ---- faces --------------------------------------------------------------------------------

struct FaceStyle {
  // back is the tile colour. hair is also the cap colour for style 5.
  QColor back;
  QColor skin;
  QColor hair;
  QColor shirt;
  int hair_style;  // 0 short, 1 spiky, 2 long, 3 buns, 4 ponytail, 5 cap, 6 curly, 7 grey with beard, 8 bob
  int extra;       // 0 none, 1 glasses, 2 bow, 3 headphones, 4 flower, 5 freckles
  // girl lowers the side ends of the default hair and makes the eyes slightly taller.
  bool girl;
};

void DrawFace(QPainter& p, const QRectF& cell, const FaceStyle& f) {
  // The tile is inset 1 px with a corner radius of 12; everything up to the border is clipped to
  // it.
  const QRectF bg = cell.adjusted(1, 1, -1, -1);
  QLinearGradient bgg(bg.topLeft(), bg.bottomLeft());
  bgg.setColorAt(0, Lighter(f.back, 0.35));
  bgg.setColorAt(1, f.back);
  p.setPen(Qt::NoPen);
  p.setBrush(bgg);
  p.drawPath(Rounded(bg, 12));
  p.save();
  p.setClipPath(Rounded(bg, 12));
  QRadialGradient shine(QPointF(bg.left() + 14, bg.top() + 10), 36);
  shine.setColorAt(0, Alpha(Qt::white, 90));
  shine.setColorAt(1, Alpha(Qt::white, 0));
  p.fillRect(bg, shine);
  const double cx = cell.center().x();
  // The head centre is 29 px below the cell top. The shoulders run off the cell's bottom and are
  // cut by the clip.
  const double cy = cell.top() + 29;
  // Long hair behind the head.
  p.setBrush(f.hair);
  // Long hair, the bob and the ponytail are painted before the body and head, so those cover them.
  if (f.hair_style == 2) p.drawPath(Rounded(QRectF(cx - 19, cy - 16, 38, 44), 16));
  if (f.hair_style == 8) p.drawPath(Rounded(QRectF(cx - 19, cy - 17, 38, 34), 14));
  if (f.hair_style == 4) {
    p.drawEllipse(QPointF(cx + 18, cy - 2), 7, 10);
  }
  // Body and neck.
  QPainterPath body;
  body.moveTo(cx - 24, cell.bottom());
  body.cubicTo(cx - 24, cy + 22, cx - 14, cy + 18, cx, cy + 18);
  body.cubicTo(cx + 14, cy + 18, cx + 24, cy + 22, cx + 24, cell.bottom());
  body.closeSubpath();
  QLinearGradient sg(0, cy + 18, 0, cell.bottom());
  sg.setColorAt(0, Lighter(f.shirt, 0.15));
  sg.setColorAt(1, Darker(f.shirt, 0.1));
  p.setBrush(sg);
  p.drawPath(body);
  p.setBrush(Darker(f.skin, 0.08));
  p.drawRect(QRectF(cx - 5, cy + 10, 10, 10));
  p.setBrush(Alpha(Qt::white, 200));
  QPainterPath collar;
  collar.moveTo(cx - 7, cy + 18);
  collar.lineTo(cx, cy + 24);
  collar.lineTo(cx + 7, cy + 18);
  collar.closeSubpath();
  p.drawPath(collar);
  // Head and ears.
  QRadialGradient skin(QPointF(cx - 5, cy - 6), 24);
  skin.setColorAt(0, Lighter(f.skin, 0.25));
  skin.setColorAt(1, f.skin);
  // The ears are drawn before the head so the head hides their inner halves.
  p.setBrush(f.skin);
  p.drawEllipse(QPointF(cx - 16, cy + 2), 3.5, 4.5);
  p.drawEllipse(QPointF(cx + 16, cy + 2), 3.5, 4.5);
  p.setBrush(skin);
  p.drawEllipse(QPointF(cx, cy), 16, 17);
  // Hair in front.
  p.setBrush(f.hair);
  QPainterPath hair;
  // Styles 0, 2, 3, 4 and 8 fall through to the default hair cap. Style 5 leaves the path empty
  // because its cap is drawn later, and style 3 adds buns afterward.
  switch (f.hair_style) {
    case 1:  // spiky
      hair.moveTo(cx - 17, cy - 1);
      for (int i = 0; i <= 6; ++i) {
        const double x = cx - 17 + i * 34.0 / 6;
        hair.lineTo(x + 2.8, cy - 22 - (i % 2 ? 0 : 5));
        hair.lineTo(x + 5.6, cy - 13);
      }
      hair.lineTo(cx + 17, cy - 1);
      hair.cubicTo(cx + 12, cy - 8, cx - 12, cy - 8, cx - 17, cy - 1);
      break;
    case 5:  // cap
      break;
    case 6:  // curly
      for (int i = 0; i < 7; ++i) hair.addEllipse(QPointF(cx - 15 + i * 5, cy - 14 + (i % 2) * 2), 6, 6);
      hair.addEllipse(QPointF(cx - 16, cy - 6), 5, 6);
      hair.addEllipse(QPointF(cx + 16, cy - 6), 5, 6);
      hair.setFillRule(Qt::WindingFill);
      break;
    case 7:  // thin grey hair
      hair.moveTo(cx - 16, cy - 2);
      hair.cubicTo(cx - 17, cy - 14, cx - 8, cy - 18, cx - 4, cy - 12);
      hair.cubicTo(cx - 10, cy - 10, cx - 13, cy - 6, cx - 16, cy - 2);
      hair.moveTo(cx + 16, cy - 2);
      hair.cubicTo(cx + 17, cy - 14, cx + 8, cy - 18, cx + 4, cy - 12);
      hair.cubicTo(cx + 10, cy - 10, cx + 13, cy - 6, cx + 16, cy - 2);
      break;
    default:  // a rounded cap of hair with a side fringe
      // For girls, the side ends drop to cy + 4 instead of cy − 1, so the hair frames the face
      // lower down.
      hair.moveTo(cx - 17, cy + (f.girl ? 4 : -1));
      hair.cubicTo(cx - 19, cy - 22, cx + 19, cy - 24, cx + 17, cy + (f.girl ? 4 : -1));
      hair.cubicTo(cx + 14, cy - 6, cx + 6, cy - 9, cx - 2, cy - 8);
      hair.cubicTo(cx - 8, cy - 6, cx - 12, cy - 3, cx - 17, cy + (f.girl ? 4 : -1));
      break;
  }
  QLinearGradient hg(0, cy - 24, 0, cy);
  hg.setColorAt(0, Lighter(f.hair, 0.25));
  hg.setColorAt(1, f.hair);
  p.setBrush(hg);
  p.drawPath(hair);
  // The buns use the hair gradient brush still set from the previous step.
  if (f.hair_style == 3) {
    p.drawEllipse(QPointF(cx - 14, cy - 17), 6.5, 6.5);
    p.drawEllipse(QPointF(cx + 14, cy - 17), 6.5, 6.5);
  }
  if (f.hair_style == 5) {  // a baseball cap
    // The cap is filled in the hair colour, with a darker peak reaching right and a white button
    // on top.
    QColor capc = f.hair;
    p.setBrush(capc);
    QPainterPath cap;
    cap.moveTo(cx - 17, cy - 4);
    cap.cubicTo(cx - 18, cy - 24, cx + 18, cy - 24, cx + 17, cy - 4);
    cap.closeSubpath();
    p.drawPath(cap);
    p.setBrush(Darker(capc, 0.2));
    p.drawPath(Rounded(QRectF(cx - 4, cy - 7, 26, 5), 2.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(cx - 2, cy - 14), 3, 3);
  }
  // Eyes, brows, cheeks and mouth.
  const QColor ink(0x3A, 0x26, 0x20);
  p.setBrush(ink);
  p.drawEllipse(QPointF(cx - 6.5, cy + 1), 2.4, f.girl ? 3.0 : 2.7);
  p.drawEllipse(QPointF(cx + 6.5, cy + 1), 2.4, f.girl ? 3.0 : 2.7);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(cx - 5.7, cy), 0.9, 0.9);
  p.drawEllipse(QPointF(cx + 7.3, cy), 0.9, 0.9);
  // Brows take a darker shade of the hair colour. Under a cap, where hair holds the cap's colour,
  // they use a fixed brown instead.
  p.setPen(QPen(Darker(f.hair_style == 5 ? QColor(0x50, 0x38, 0x28) : f.hair, 0.1), 1.3, Qt::SolidLine,
                Qt::RoundCap));
  p.drawLine(QPointF(cx - 9, cy - 4.5), QPointF(cx - 4, cy - 5.2));
  p.drawLine(QPointF(cx + 4, cy - 5.2), QPointF(cx + 9, cy - 4.5));
  p.setPen(Qt::NoPen);
  // Translucent pink cheeks; extra 5 adds four small freckle dots around them.
  p.setBrush(Alpha(QColor(0xFF, 0x70, 0x70), 90));
  p.drawEllipse(QPointF(cx - 10.5, cy + 6), 3.2, 2.2);
  p.drawEllipse(QPointF(cx + 10.5, cy + 6), 3.2, 2.2);
  if (f.extra == 5) {
    p.setBrush(Alpha(QColor(0xA0, 0x60, 0x30), 150));
    for (const QPointF& d : {QPointF(-11, 4), QPointF(-9, 5.5), QPointF(9, 5.5), QPointF(11, 4)})
      p.drawEllipse(QPointF(cx, cy) + d, 0.7, 0.7);
  }
  p.setPen(QPen(QColor(0xB8, 0x40, 0x30), 1.4, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Style 7 gets a white beard over the chin and a smaller mouth arc drawn on top of it. Every
  // other style gets a plain smile arc from 200° to 340°.
  if (f.hair_style == 7) {
    // A white beard under the smile.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF2, 0xF0, 0xEC));
    QPainterPath beard;
    beard.moveTo(cx - 14, cy + 4);
    beard.cubicTo(cx - 12, cy + 22, cx + 12, cy + 22, cx + 14, cy + 4);
    beard.cubicTo(cx + 8, cy + 10, cx - 8, cy + 10, cx - 14, cy + 4);
    p.drawPath(beard);
    p.setPen(QPen(QColor(0xB8, 0x40, 0x30), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(cx - 4, cy + 5, 8, 5), 200 * 16, 140 * 16);
  } else {
    p.drawArc(QRectF(cx - 5, cy + 4, 10, 7), 200 * 16, 140 * 16);
  }
  // Accessories.
  switch (f.extra) {
    // extra 1 draws glasses, 2 a bow, 3 headphones and 4 a flower; 0 and 5 draw nothing here.
    case 1:
      p.setPen(QPen(QColor(0x30, 0x30, 0x38), 1.4));
      p.setBrush(Alpha(Qt::white, 40));
      p.drawPath(Rounded(QRectF(cx - 12, cy - 3.5, 10, 8), 3));
      p.drawPath(Rounded(QRectF(cx + 2, cy - 3.5, 10, 8), 3));
      p.drawLine(QPointF(cx - 2, cy - 0.5), QPointF(cx + 2, cy - 0.5));
      break;
    case 2: {
      const QPointF b(cx + 11, cy - 15);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xFF, 0x4A, 0x7A));
      QPainterPath bow;
      bow.moveTo(b);
      bow.lineTo(b + QPointF(-8, -5));
      bow.lineTo(b + QPointF(-8, 5));
      bow.closeSubpath();
      bow.moveTo(b);
      bow.lineTo(b + QPointF(8, -5));
      bow.lineTo(b + QPointF(8, 5));
      bow.closeSubpath();
      p.drawPath(bow);
      p.setBrush(QColor(0xFF, 0xA0, 0xBC));
      p.drawEllipse(b, 2.5, 2.5);
      break;
    }
    case 3:
      p.setPen(QPen(QColor(0x30, 0x30, 0x38), 3));
      p.setBrush(Qt::NoBrush);
      p.drawArc(QRectF(cx - 19, cy - 21, 38, 36), 10 * 16, 160 * 16);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xF0, 0x4A, 0x3A));
      p.drawPath(Rounded(QRectF(cx - 22, cy - 5, 7, 13), 3));
      p.drawPath(Rounded(QRectF(cx + 15, cy - 5, 7, 13), 3));
      break;
    case 4: {
      // Five yellow petals 72° apart around an orange centre, at the head's upper left.
      const QPointF fl(cx - 12, cy - 14);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xFF, 0xD0, 0x40));
      for (int i = 0; i < 5; ++i) {
        const double a = i * 72 * kPi / 180;
        p.drawEllipse(fl + QPointF(std::cos(a) * 3.6, std::sin(a) * 3.6), 2.8, 2.8);
      }
      p.setBrush(QColor(0xF0, 0x70, 0x20));
      p.drawEllipse(fl, 2.2, 2.2);
      break;
    }
    default:
      break;
  }
  // Restoring removes the clip so the 1 px border on the half-pixel outline is drawn in full.
  p.restore();
  p.setPen(QPen(Alpha(Darker(f.back, 0.25), 200), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(Rounded(bg.adjusted(0.5, 0.5, -0.5, -0.5), 12));
}

QImage Face(int n) {
  // Thirteen looks, with fields in FaceStyle's order.
  static const FaceStyle kFaces[] = {
      {QColor(0xFF, 0xC0, 0x80), QColor(0xFF, 0xDC, 0xC0), QColor(0x3A, 0x2A, 0x22), QColor(0x3C, 0x8A, 0xE0),
       0, 0, false},
      {QColor(0xFF, 0xB0, 0xC4), QColor(0xFF, 0xE0, 0xCC), QColor(0x4A, 0x30, 0x28), QColor(0xFF, 0x6A, 0x8A),
       2, 2, true},
      {QColor(0x9C, 0xD8, 0xF0), QColor(0xF8, 0xD4, 0xB4), QColor(0x22, 0x1E, 0x22), QColor(0xF2, 0x7A, 0x24),
       1, 0, false},
      {QColor(0xC4, 0xE8, 0xA8), QColor(0xFF, 0xDC, 0xC0), QColor(0x6A, 0x3A, 0x1E), QColor(0x4C, 0xA8, 0x5A),
       3, 0, true},
      {QColor(0xD8, 0xC8, 0xF4), QColor(0xF0, 0xC8, 0xA4), QColor(0x2A, 0x22, 0x20), QColor(0x7A, 0x5A, 0xC8),
       0, 1, false},
      {QColor(0xFF, 0xD8, 0x80), QColor(0xFF, 0xE2, 0xCC), QColor(0xC8, 0x5A, 0x20), QColor(0xE8, 0x44, 0x3A),
       4, 4, true},
      {QColor(0xA8, 0xE0, 0xD8), QColor(0xE8, 0xB8, 0x90), QColor(0xE0, 0x3A, 0x2A), QColor(0x2A, 0x6A, 0xB0),
       5, 0, false},
      {QColor(0xFF, 0xC4, 0xB0), QColor(0xFF, 0xDC, 0xC4), QColor(0x2E, 0x26, 0x24), QColor(0x30, 0x9C, 0x9A),
       8, 5, true},
      {QColor(0xB8, 0xD0, 0xF8), QColor(0xF6, 0xD0, 0xB0), QColor(0x5A, 0x3A, 0x24), QColor(0xF0, 0xB0, 0x20),
       6, 3, false},
      {QColor(0xF4, 0xD0, 0xF0), QColor(0xFF, 0xE2, 0xD0), QColor(0x20, 0x1C, 0x24), QColor(0xB0, 0x4A, 0xC0),
       2, 1, true},
      {QColor(0xE8, 0xDC, 0xC8), QColor(0xF4, 0xD0, 0xB0), QColor(0xC8, 0xC4, 0xC0), QColor(0x8A, 0x4A, 0x2A),
       7, 1, false},
      {QColor(0xFF, 0xE0, 0x9C), QColor(0xE6, 0xB4, 0x8C), QColor(0x1E, 0x1A, 0x1C), QColor(0xD8, 0x2E, 0x2E),
       1, 3, false},
      {QColor(0xC0, 0xEC, 0xF0), QColor(0xFF, 0xE0, 0xCC), QColor(0x8A, 0x50, 0x2A), QColor(0x3A, 0xB0, 0xD8),
       3, 4, true},
  };
  QImage img = NewImage(64, 64);
  QPainter p(&img);
  Begin(p);
  // A negative number draws the neutral silhouette instead of a look.
  if (n < 0) {
    // The default face: a calm silhouette.
    const QRectF bg(1, 1, 62, 62);
    QLinearGradient g(bg.topLeft(), bg.bottomLeft());
    g.setColorAt(0, QColor(0xF2, 0xEC, 0xE6));
    g.setColorAt(1, QColor(0xDC, 0xD2, 0xC8));
    p.setPen(QPen(QColor(0xCC, 0xC0, 0xB4), 1));
    p.setBrush(g);
    p.drawPath(Rounded(bg.adjusted(0.5, 0.5, -0.5, -0.5), 12));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xFF, 0xFF, 230));
    p.drawEllipse(QPointF(32, 26), 12, 12.5);
    p.save();
    p.setClipPath(Rounded(bg, 12));
    // The shoulders are an ellipse centred on the bottom edge, clipped to the rounded tile so only
    // its top half shows.
    p.drawEllipse(QPointF(32, 64), 23, 22);
    p.restore();
    return img;
  }
  // n % 13 picks a look, so face numbers above 12 repeat the same looks.
  DrawFace(p, QRectF(0, 0, 64, 64), kFaces[n % 13]);
  return img;
}

}  // namespace

// These public functions forward to the file-local drawing functions so the other art files can
// use them.
void DrawEmblem(QPainter& p, const QRectF& r) {
  Emblem(p, r);
}
void DrawWordmark(QPainter& p, const QRectF& r, bool onDark) {
  Wordmark(p, r, onDark, false);
}
void DrawGlyph(QPainter& p, const QString& name, const QRectF& r, QColor c) {
  Glyph(p, name, r, c);
}
void DrawCard(QPainter& p, QPointF c, double w, double h, double angle, const QString& rank, char suit) {
  Card(p, c, w, h, angle, rank, suit);
}
void DrawChessPiece(QPainter& p, QPointF c, double r, const QString& glyph, bool red) {
  ChessPiece(p, c, r, glyph, red);
}
void DrawBoard(QPainter& p, const QRectF& r, int lines, QColor wood) {
  Board(p, r, lines, wood);
}
void DrawStone(QPainter& p, QPointF c, double r, bool black) {
  Stone(p, c, r, black);
}
QImage FacePicture(int n) {
  return Face(n);
}

void AddIllustrations(std::vector<Picture>& out) {
  // Logo in two sizes and the emblem alone.
  {
    QImage big = NewImage(300, 80);
    QPainter p(&big);
    Begin(p);
    // Large logo: a 68 px emblem, then the light-background wordmark with its subtitle row.
    Emblem(p, QRectF(4, 6, 68, 68));
    Wordmark(p, QRectF(82, 10, 214, 58), false, true);
    // The painter is ended before the image is stored, so all drawing is finished in the stored
    // copy.
    p.end();
    out.push_back({QStringLiteral("logo/logo_large.png"), big, QStringLiteral("one picture 300×80"),
                   QStringLiteral("product logo on light backgrounds (about boxes, login panel): "
                                  "bkimage=\"logo/logo_large.png\"")});
    QImage small = NewImage(160, 36);
    QPainter q(&small);
    Begin(q);
    Emblem(q, QRectF(2, 3, 30, 30));
    // The small logo uses the on-dark wordmark, without a subtitle, for the orange caption.
    Wordmark(q, QRectF(38, 7, 122, 22), true, false);
    q.end();
    out.push_back(
        {QStringLiteral("logo/logo_small.png"), small, QStringLiteral("one picture 160×36"),
         QStringLiteral("logo on the orange caption of hall windows: bkimage=\"logo/logo_small.png\"")});
    QImage emblem = NewImage(128, 128);
    QPainter e(&emblem);
    Begin(e);
    Emblem(e, QRectF(4, 2, 120, 120));
    e.end();
    out.push_back({QStringLiteral("logo/emblem.png"), emblem, QStringLiteral("one picture 128×128"),
                   QStringLiteral("the emblem alone: window icon and large badges")});
  }
  // The login background without the launcher flag, so its caption row carries the emblem and
  // wordmark.
  out.push_back(
      {QStringLiteral("login/bkg.png"), LoginBackground(false), QStringLiteral("one picture 595×409"),
       QStringLiteral("whole background of the hall login window (Login3.xml, 595×409, roundcorner 5,5): "
                      "caption row 0-37 with the logo, banner 37-193, form panel 193-409 with the welcome "
                      "mark on its left (0-183): bkimage=\"login/bkg.png\"")});
  // The launcher's pictures, by resource number.
  out.push_back({QStringLiteral("launcher/101.png"), LoginBackground(true),
                 QStringLiteral("one picture 595×409"),
                 QStringLiteral("launcher picture 101: background of \"VLY_MAIN\" (logo 107 sits at 8,7)")});
  {
    QImage logo = NewImage(90, 25);
    QPainter p(&logo);
    Begin(p);
    // Launcher logo: a 25 px emblem with the Latin name above the Chinese name, both shadowed in
    // dark red.
    Emblem(p, QRectF(0, 0, 25, 25));
    QFont z = Font(11, true);
    z.setFamily(QStringLiteral("DejaVu Sans"));
    Text(p, QRectF(28, -1, 62, 13), QStringLiteral("Zenvo"), z, pal::kGoldLight,
         Qt::AlignLeft | Qt::AlignVCenter, Alpha(QColor(0x8A, 0x24, 0), 170));
    Text(p, QRectF(28, 11, 62, 14), QStringLiteral("游戏中心"), Font(12, true), Qt::white,
         Qt::AlignLeft | Qt::AlignVCenter, Alpha(QColor(0x8A, 0x24, 0), 170));
    p.end();
    out.push_back({QStringLiteral("launcher/107.png"), logo, QStringLiteral("one picture 90×25"),
                   QStringLiteral("launcher picture 107: the logo at 8,7")});
  }
  // Each title link has four 76×21 states side by side, at the offsets listed in the layout note.
  out.push_back({QStringLiteral("launcher/105.png"),
                 TitleLink(76, 21, QStringLiteral("充值中心"), QStringLiteral("pay")),
                 QStringLiteral(
                     "4 cells of 76×21 side by side (normal, hot, pushed, disabled): 0,0,76,21; 76,0,152,21; "
                     "152,0,228,21; 228,0,304,21"),
                 QStringLiteral("launcher picture 105: \"BTN_CZZX\"")});
  out.push_back({QStringLiteral("launcher/106.png"),
                 TitleLink(76, 21, QStringLiteral("官方网站"), QStringLiteral("site")),
                 QStringLiteral(
                     "4 cells of 76×21 side by side (normal, hot, pushed, disabled): 0,0,76,21; 76,0,152,21; "
                     "152,0,228,21; 228,0,304,21"),
                 QStringLiteral("launcher picture 106: \"BTN_GFWZ\"")});
  out.push_back({QStringLiteral("launcher/116.png"),
                 TitleLink(76, 21, QStringLiteral("在线客服"), QStringLiteral("service")),
                 QStringLiteral(
                     "4 cells of 76×21 side by side (normal, hot, pushed, disabled): 0,0,76,21; 76,0,152,21; "
                     "152,0,228,21; 228,0,304,21"),
                 QStringLiteral("launcher picture 116: \"BTN_ZXKF\"")});
  // Plaza backgrounds by skin number.
  static const char* kSkinNames[] = {"暖阳 (default)", "金秋", "翠竹", "晴空", "喜庆"};
  // Skins 0–4; kSkinNames holds one name per skin, indexed by n.
  for (int n = 0; n <= 4; ++n) {
    out.push_back({QStringLiteral("%1/bkg.jpg").arg(n), Background(n),
                   QStringLiteral("one picture 1024×728 (JPEG)"),
                   QStringLiteral("plaza background of skin number %1, %2: bkimage=\"file='%1\\bkg.jpg' "
                                  "corner='1010,710,1,1'\" on \"VLAY_BACK\"")
                       .arg(n)
                       .arg(QString::fromUtf8(kSkinNames[n]))});
  }
  // Game icons of the demo world and the default.
  static const struct {
    int id;
    const char* name;
  } kKinds[] = {{101, "中国象棋"}, {102, "围棋"},   {103, "五子棋"}, {104, "国际象棋"},
                {201, "斗地主"},   {202, "升级"},   {203, "跑得快"}, {204, "十三张"},
                {301, "连连看"},   {302, "对对碰"}, {303, "台球"},   {7001, "视频斗地主"}};
  const QString kIconLayout = QStringLiteral(
      "3 cells of 97×126 side by side (normal, hot, pushed): 0,0,97,126; 97,0,194,126; 194,0,291,126");
  // One tile per kind in the list; the note names the kind's id and name.
  for (const auto& k : kKinds) {
    out.push_back({QStringLiteral("ItemIcon/item_%1.png").arg(k.id), KindIcon(k.id), kIconLayout,
                   QStringLiteral("game tile of kind %1 “%2”").arg(k.id).arg(QString::fromUtf8(k.name))});
  }
  // Kind 0 matches none of the cases in KindColour or KindArt, so it gets the default colour and
  // the dice.
  out.push_back({QStringLiteral("ItemIcon/default.png"), KindIcon(0), kIconLayout,
                 QStringLiteral("game tile of a kind without its own picture (dice)")});
  // Faces 0–12 cover all thirteen looks; default.png is the silhouette from Face(-1).
  for (int n = 0; n <= 12; ++n) {
    out.push_back({QStringLiteral("face/%1.png").arg(n), Face(n), QStringLiteral("one picture 64×64"),
                   QStringLiteral("face %1 (face number mod 13)").arg(n)});
  }
  out.push_back({QStringLiteral("face/default.png"), Face(-1), QStringLiteral("one picture 64×64"),
                 QStringLiteral("face for face number 0 (mod 13) in the user panel")});
}

}  // namespace zenvo::art
