// Artwork of the account windows: the safe box, the exchange coins, the gift box and the locked
// computer; the frame of a face tile; the daily sign-in's day cards, check marks, digit strip
// and member-level highlights; the member-level overview's small level badges, reached mark
// and page arrows.
#include <QLinearGradient>
#include <QRadialGradient>
#include <cmath>

#include "tools/skin-art/Pictures.h"

namespace zenvo::art {
namespace {

// Steel gradient ends shared by the safe box's body, door, dial and feet; kGreen fills the
// signed-day mark and the reached-level mark.
const QColor kSteelTop(0x8A, 0x98, 0xA8);
const QColor kSteelBottom(0x4E, 0x5B, 0x6B);
const QColor kGreen(0x3C, 0xB0, 0x5A);

// A gold coin seen from the front, centred at `c`.
void Coin(QPainter& p, QPointF c, double r) {
  // The gradient's centre sits 0.35r left of and 0.4r above the coin's centre, and its radius of
  // 1.4r reaches past the rim. The face therefore brightens toward the upper left, and only the
  // lower right reaches the darkest stop.
  QRadialGradient g(c - QPointF(r * 0.35, r * 0.4), r * 1.4);
  g.setColorAt(0, pal::kGoldLight);
  g.setColorAt(0.6, pal::kGold);
  g.setColorAt(1, Darker(pal::kGold, 0.25));
  p.setPen(QPen(Darker(pal::kGold, 0.4), 1));
  p.setBrush(g);
  p.drawEllipse(c, r, r);
  // A second, semi-transparent ring at 72% of the radius gives the coin a raised edge around the
  // character.
  p.setPen(QPen(Alpha(Darker(pal::kGold, 0.35), 200), 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, r * 0.72, r * 0.72);
  // The text box is the coin's bounding square, so the character is centred on the coin, in a bold
  // font just under the radius.
  Text(p, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), QStringLiteral("豆"), Font(r * 0.95, true),
       Darker(pal::kGold, 0.45));
}

// A lucky bean: a plump orange-red bean with a highlight.
void Bean(QPainter& p, QPointF c, double r, double angle, bool grey = false) {
  // Translating to the centre and rotating lets the bean be built around the origin. The
  // save/restore pair undoes both, so later drawing on the same painter is unaffected.
  p.save();
  p.translate(c);
  p.rotate(angle);
  QPainterPath bean;
  // The outline starts at the left tip, rises over a left lobe to a dent at (0.25r, −0.35r) and
  // over a right lobe to the right tip. One curve along the belly then closes it, giving the bean
  // its notch on top.
  bean.moveTo(-r, 0);
  bean.cubicTo(-r, -r * 0.95, r * 0.1, -r * 0.9, r * 0.25, -r * 0.35);
  bean.cubicTo(r * 0.4, -r * 0.9, r, -r * 0.8, r, 0);
  bean.cubicTo(r, r * 0.85, -r, r * 0.85, -r, 0);
  // grey swaps both gradient ends for muted tones; DayCard passes it for days not yet signed.
  const QColor top = grey ? QColor(0xD6, 0xCF, 0xC8) : QColor(0xFF, 0x8A, 0x3A);
  const QColor bottom = grey ? QColor(0xB0, 0xA8, 0xA0) : pal::kRed;
  QLinearGradient g(0, -r, 0, r);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.setPen(QPen(Darker(bottom, 0.25), 0.8));
  p.setBrush(g);
  p.drawPath(bean);
  p.setPen(Qt::NoPen);
  // The highlight is a small flat translucent white ellipse on the upper-left lobe, drawn without
  // an outline.
  p.setBrush(Alpha(Qt::white, 150));
  p.drawEllipse(QPointF(-r * 0.4, -r * 0.3), r * 0.28, r * 0.16);
  p.restore();
}

// A 96×96 picture. The body is 72×70 at (10,12), so its bottom edge is at y 82, where the feet
// hang.
QImage SafeBox() {
  QImage img = NewImage(96, 96);
  QPainter p(&img);
  Begin(p);
  const QRectF body(10, 12, 72, 70);
  Shadow(p, Rounded(body, 10), 5, {0, 3}, Alpha(Qt::black, 80));
  GlossyBody(p, body, 10, kSteelTop, kSteelBottom, Darker(kSteelBottom, 0.3), 0.35);
  // The door is inset 7 px on each side, here (17,19) to (75,75), with its centre at (46,47).
  const QRectF door = body.adjusted(7, 7, -7, -7);
  p.setPen(QPen(Darker(kSteelBottom, 0.35), 1.5));
  p.setBrush(Lighter(kSteelBottom, 0.15));
  p.drawPath(Rounded(door, 6));
  // The dial with its ticks and the handle.
  const QPointF dial(door.center().x() - 6, door.center().y());
  // The dial sits 6 px left of the door centre, at (40,47), which leaves the right side free for
  // the handle. Its gradient centre is shifted up and left, like the coin's.
  QRadialGradient g(dial - QPointF(4, 4), 18);
  g.setColorAt(0, QColor(0xF4, 0xF6, 0xF8));
  g.setColorAt(1, QColor(0x9A, 0xA6, 0xB4));
  p.setPen(QPen(Darker(kSteelBottom, 0.3), 1.2));
  p.setBrush(g);
  p.drawEllipse(dial, 14, 14);
  p.setPen(QPen(Darker(kSteelBottom, 0.2), 1.2));
  // Twelve ticks, one every π/6 (30°). Each runs from radius 10 to 13, inside the dial's radius of
  // 14.
  for (int i = 0; i < 12; ++i) {
    const double a = i * 3.14159265 / 6;
    p.drawLine(dial + QPointF(std::cos(a), std::sin(a)) * 10, dial + QPointF(std::cos(a), std::sin(a)) * 13);
  }
  p.setBrush(pal::kAccent);
  p.setPen(Qt::NoPen);
  p.drawEllipse(dial, 4, 4);
  p.setBrush(QColor(0xDD, 0xE2, 0xE8));
  // The handle is a 6×24 bar from x 63 to 69, 12 px inside the door's right edge, centred on the
  // dial's y of 47.
  p.drawPath(Rounded(QRectF(door.right() - 12, door.center().y() - 12, 6, 24), 3));
  // Feet and a few coins in front.
  p.setBrush(Darker(kSteelBottom, 0.3));
  // The feet start at y 82, the body's bottom edge, under its left and right ends.
  p.drawRect(QRectF(18, 82, 10, 5));
  p.drawRect(QRectF(64, 82, 10, 5));
  // The coins are drawn last so they overlap the safe's lower-right corner.
  Coin(p, QPointF(70, 76), 11);
  Coin(p, QPointF(84, 66), 9);
  return img;
}

QImage ExchangeCoins() {
  QImage img = NewImage(96, 96);
  QPainter p(&img);
  Begin(p);
  // A stack of gold coins on the left, beans on the right, the exchange arrows between.
  for (int i = 0; i < 5; ++i) {
    // Each coin edge is 8 px above the previous one but 14 px tall, so they overlap. i = 0 fills y
    // 66–80 and i = 4 fills y 34–48; drawing from the bottom up leaves each higher edge on top.
    const QRectF edge(8, 66 - i * 8, 40, 14);
    p.setPen(QPen(Darker(pal::kGold, 0.4), 1));
    QLinearGradient g(edge.topLeft(), edge.bottomLeft());
    g.setColorAt(0, pal::kGoldLight);
    g.setColorAt(1, Darker(pal::kGold, 0.2));
    p.setBrush(g);
    p.drawEllipse(edge);
  }
  // A front-facing coin over the top of the stack, then three beans at different angles on the
  // right.
  Coin(p, QPointF(28, 28), 16);
  Bean(p, QPointF(70, 70), 12, -20);
  Bean(p, QPointF(82, 56), 10, 25);
  Bean(p, QPointF(62, 52), 9, 60);
  // DrawGlyph is the public wrapper in Illustrations.cpp; "exchange" draws two opposite arrows.
  DrawGlyph(p, QStringLiteral("exchange"), QRectF(52, 8, 36, 36), pal::kAccentDark);
  return img;
}

QImage GiftBox() {
  QImage img = NewImage(96, 96);
  QPainter p(&img);
  Begin(p);
  const QRectF box(14, 40, 68, 46);
  // The lid is 8 px wider than the box (x 10–86 against 14–82), so it overhangs by 4 px on each
  // side. It also overlaps the box's top from y 40 to 44.
  const QRectF lid(10, 28, 76, 16);
  Shadow(p, Rounded(box, 6), 5, {0, 3}, Alpha(Qt::black, 70));
  // The box is drawn before the lid so that the lid covers the seam.
  GlossyBody(p, box, 6, QColor(0xFF, 0x5A, 0x3A), pal::kRed, Darker(pal::kRed, 0.3), 0.3);
  GlossyBody(p, lid, 5, QColor(0xFF, 0x72, 0x4A), QColor(0xE8, 0x40, 0x28), Darker(pal::kRed, 0.3), 0.5);
  p.setPen(Qt::NoPen);
  QLinearGradient ribbon(0, 28, 0, 86);
  ribbon.setColorAt(0, pal::kGoldLight);
  ribbon.setColorAt(1, pal::kGold);
  p.setBrush(ribbon);
  // The vertical ribbon is 12 px wide, centred on x 48, and runs from the lid top to the box
  // bottom (y 28 to 86). The horizontal band crosses the lid only.
  p.drawRect(QRectF(42, 28, 12, 58));
  p.drawRect(QRectF(10, 32, 76, 7));
  // The bow.
  QPainterPath bow;
  // Each loop starts at the bow's centre (48,28), bulges up and outward and ends 2 px short of the
  // centre, so the two loops meet under the knot.
  bow.moveTo(48, 28);
  bow.cubicTo(30, 6, 16, 22, 46, 28);
  bow.moveTo(48, 28);
  bow.cubicTo(66, 6, 80, 22, 50, 28);
  p.setPen(QPen(Darker(pal::kGold, 0.35), 1.2));
  p.setBrush(pal::kGold);
  p.drawPath(bow);
  // The knot reuses the pen and brush set for the bow.
  p.drawEllipse(QPointF(48, 28), 5, 4);
  return img;
}

QImage LockedComputer() {
  // This picture is 64×64, smaller than the other single pictures here.
  QImage img = NewImage(64, 64);
  QPainter p(&img);
  Begin(p);
  const QRectF screen(4, 6, 50, 36);
  Shadow(p, Rounded(screen, 5), 3, {0, 2}, Alpha(Qt::black, 70));
  GlossyBody(p, screen, 5, QColor(0x5A, 0x66, 0x76), QColor(0x3A, 0x44, 0x52), QColor(0x2A, 0x32, 0x3C), 0.3);
  QLinearGradient glass(0, 10, 0, 38);
  glass.setColorAt(0, QColor(0x8F, 0xD0, 0xFF));
  glass.setColorAt(1, QColor(0x3C, 0x8C, 0xD8));
  p.setPen(Qt::NoPen);
  p.setBrush(glass);
  // The glass is inset 4 px inside the screen's frame.
  p.drawRect(screen.adjusted(4, 4, -4, -4));
  p.setBrush(QColor(0x4E, 0x5B, 0x6B));
  // A stand neck below the screen's bottom edge (y 42), then a rounded base under it.
  p.drawRect(QRectF(24, 42, 10, 8));
  p.drawPath(Rounded(QRectF(14, 50, 30, 5), 2));
  // The padlock in front.
  const QRectF lock(34, 34, 26, 22);
  p.setPen(QPen(Darker(pal::kGold, 0.45), 3.2));
  p.setBrush(Qt::NoBrush);
  // The shackle is the upper half of an ellipse: start 0 and span 180×16, since Qt counts arc
  // angles in sixteenths of a degree. It is centred on x 47 like the lock body and stroked before
  // the body, so the body hides its lower part.
  p.drawArc(QRectF(39, 22, 16, 22), 0, 180 * 16);
  GlossyBody(p, lock, 4, pal::kGoldLight, pal::kGold, Darker(pal::kGold, 0.4), 0.5);
  p.setPen(Qt::NoPen);
  p.setBrush(Darker(pal::kGold, 0.55));
  // The keyhole is a dot with a short bar under it, near the lock body's centre (47,45).
  p.drawEllipse(QPointF(47, 43), 3, 3);
  p.drawRect(QRectF(46, 44, 2, 6));
  return img;
}

// The frame of a face tile: faint at rest, an orange ring when hot, darker when pressed.
QImage FaceTileFrames() {
  // Three cells of 64×64; st selects normal, hot or pushed.
  return Strip(64, 64, 3, [](QPainter& p, const QRectF& cell, int st) {
    // The 1.5 px inset keeps the wider 2.5 px outline of the hot and pushed cells inside the cell.
    const QRectF r = cell.adjusted(1.5, 1.5, -1.5, -1.5);
    const QColor ring = st == kNormal ? pal::kLine : st == kHot ? pal::kAccent : pal::kAccentDark;
    // Only hot and pushed cells get a glow, in their ring colour at partial alpha.
    if (st != kNormal) Glow(p, Rounded(r, 8), 3, Alpha(ring, 160));
    p.setPen(QPen(ring, st == kNormal ? 1.5 : 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Rounded(r, 8));
  });
}

// A day of the sign-in calendar (64 × 64): "第N天" over beans; gold once signed.
QImage DayCard(int day, bool signedIn) {
  QImage img = NewImage(64, 64);
  QPainter p(&img);
  Begin(p);
  const QRectF card(3, 3, 58, 58);
  Shadow(p, Rounded(card, 9), 2.5, {0, 1.5}, Alpha(Qt::black, 60));
  const QColor top = signedIn ? pal::kGoldLight : QColor(0xFF, 0xFF, 0xFF);
  const QColor bottom = signedIn ? pal::kGold : QColor(0xF1, 0xEA, 0xE2);
  // Unsigned days get a white-to-cream card with a line-coloured border; signed days get a gold
  // gradient.
  GlossyBody(p, card, 9, top, bottom, signedIn ? Darker(pal::kGold, 0.3) : pal::kLineDark, 0.4);
  p.setPen(Qt::NoPen);
  p.setBrush(signedIn ? pal::kRed : pal::kAccent);
  // The header is a rounded rectangle whose radius of 9 matches the card's corners. A plain
  // rectangle from y 12 to 20 then squares off the header's lower corners.
  p.drawPath(Rounded(QRectF(3, 3, 58, 17), 9));
  p.drawRect(QRectF(3, 12, 58, 8));
  // The day number goes into the header in bold white, size 12.
  Text(p, QRectF(3, 3, 58, 17), QStringLiteral("第%1天").arg(day), Font(12, true), Qt::white);
  // More beans for later days.
  const int beans = 1 + (day + 1) / 2;
  for (int i = 0; i < beans; ++i) {
    // Beans are 9 px apart and centred on x 32. With 5 beans, i = 0 sits at 32 + (0 − 2) × 9 = 14
    // and i = 4 at 50.
    const double x = 32 + (i - (beans - 1) / 2.0) * 9;
    // Odd beans sit 4 px above y 42 and even beans 3 px below it.
    const double y = 42 + ((i % 2) ? -4 : 3);
    // Each bean turns 17° more than the last, starting at −25°. Unsigned cards get grey beans.
    Bean(p, QPointF(x, y), 8, -25 + i * 17, !signedIn);
  }
  return img;
}

// The day marks: 1 today's day to sign (an orange ring with a star), 2 signed (a green tick).
QImage DayMark(bool done) {
  QImage img = NewImage(20, 20);
  QPainter p(&img);
  Begin(p);
  const QRectF r(1.5, 1.5, 17, 17);
  // Green fill when done, the accent colour for today's day.
  const QColor fill = done ? kGreen : pal::kAccent;
  // The corner radius of 8.5 is half the 17 px box, so the body is a circle.
  GlossyBody(p, r, 8.5, Lighter(fill, 0.2), fill, Darker(fill, 0.3), 0.4);
  if (done) {
    DrawGlyph(p, QStringLiteral("check"), r.adjusted(3, 3, -3, -3), Qt::white);
  } else {
    QPainterPath star;
    // Ten vertices are placed π/5 (36°) apart, starting straight up at −π/2. Even i uses the outer
    // radius 6.2 and odd i the inner 2.6, which gives a five-pointed star.
    for (int i = 0; i < 10; ++i) {
      const double a = -3.14159265 / 2 + i * 3.14159265 / 5;
      const double radius = (i % 2) ? 2.6 : 6.2;
      const QPointF pt = r.center() + QPointF(std::cos(a), std::sin(a)) * radius;
      if (i == 0)
        star.moveTo(pt);
      else
        star.lineTo(pt);
    }
    star.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(star);
  }
  return img;
}

// The digits 0-9 in cells of 20 × 26: bold gold figures with a red outline.
QImage DigitStrip() {
  // Ten cells of 20×26; the cell index is the digit painted in that cell.
  return Strip(20, 26, 10, [](QPainter& p, const QRectF& cell, int digit) {
    QFont f = Font(24, true);
    // The text box is extended 1 px downward. The figure is gold with a red outline 2.4 px wide.
    OutlinedText(p, cell.adjusted(0, 0, 0, 1), QString::number(digit), f, pal::kGold, pal::kRed, 2.4);
  });
}

// The player's own member level on the sign-in pages: a light pill with the level's colour.
QImage OwnLevelPills() {
  // The badges use the same cell size and count as this strip, so badge cell i matches pill i.
  const QImage badges = MemberBadges(52, 21, 9, false);
  return Strip(52, 21, 9, [&](QPainter& p, const QRectF& cell, int level) {
    // The rim colour is sampled from the badge image at the horizontal centre of the level's cell
    // and at y 10, about mid-height of the 21 px cell. The x is 26 + 52 × level, so level 3 reads
    // x 182.
    const QColor rim = badges.pixelColor(26 + 52 * level, 10);
    const QRectF body = cell.adjusted(0.5, 0.5, -0.5, -0.5);
    // A corner radius of 10 is about half the 20 px body height, so the ends are round. The inner
    // ring is inset 1 px with radius 9.
    GlossyBody(p, body, 10, QColor(0xFF, 0xFB, 0xEE), QColor(0xFF, 0xEC, 0xC0), rim, 0.5);
    p.setPen(QPen(rim, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Rounded(body.adjusted(1, 1, -1, -1), 9));
  });
}

QImage ReachedMark() {
  QImage img = NewImage(24, 24);
  QPainter p(&img);
  Begin(p);
  const QRectF r(1.5, 1.5, 21, 21);
  Shadow(p, Rounded(r, 10.5), 1.5, {0, 1}, Alpha(Qt::black, 70));
  // A radius of 10.5 is half of 21, so the body is a circle. The white tick is inset 4 px inside
  // it.
  GlossyBody(p, r, 10.5, Lighter(kGreen, 0.25), kGreen, Darker(kGreen, 0.3), 0.45);
  DrawGlyph(p, QStringLiteral("check"), r.adjusted(4, 4, -4, -4), Qt::white);
  return img;
}

// A page arrow (28 × 40) pointing left or right, by state.
QImage PageArrow(bool left) {
  // Four cells of 28×40; the captured flag left decides which way the chevron points.
  return Strip(28, 40, 4, [left](QPainter& p, const QRectF& cell, int st) {
    const QRectF r = cell.adjusted(2, 2, -2, -2);
    QColor top, bottom, border;
    // ButtonColours fills top, bottom and border for the state through its reference parameters.
    ButtonColours(st, top, bottom, border);
    GlossyBody(p, r, 7, top, bottom, border, 0.4);
    QPainterPath chevron;
    // s = 1 for a left arrow puts the apex at cx − 4 and both arm ends at cx + 4. s = −1 mirrors
    // them for a right arrow.
    const double cx = r.center().x(), cy = r.center().y(), s = left ? 1 : -1;
    chevron.moveTo(cx + 4 * s, cy - 8);
    chevron.lineTo(cx - 4 * s, cy);
    chevron.lineTo(cx + 4 * s, cy + 8);
    // Disabled arrows take the disabled text colour and every other state is white, stroked 3 px
    // with round caps and joins.
    p.setPen(QPen(st == kDisabled ? pal::kDisabledText : Qt::white, 3, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);
  });
}

}  // namespace

// Appends one entry per picture, each holding its file path, the image, a layout note and where
// the skin uses it.
void AddAccountPictures(std::vector<Picture>& out) {
  // Template filled with width and height by two arg calls; one.arg(96).arg(96) gives "one picture
  // 96×96".
  const QString one = QStringLiteral("one picture %1×%2");
  out.push_back({QStringLiteral("account/bank_safe.png"), SafeBox(), one.arg(96).arg(96),
                 QStringLiteral("the safe box's deposit page: bkimage=\"file='account/bank_safe.png'\"")});
  out.push_back({QStringLiteral("account/exchange_coins.png"), ExchangeCoins(), one.arg(96).arg(96),
                 QStringLiteral("the exchange window: bkimage=\"file='account/exchange_coins.png'\"")});
  out.push_back(
      {QStringLiteral("account/gift_box.png"), GiftBox(), one.arg(96).arg(96),
       QStringLiteral("the gift tab and the gift window: bkimage=\"file='account/gift_box.png'\"")});
  out.push_back({QStringLiteral("account/lock_machine.png"), LockedComputer(), one.arg(64).arg(64),
                 QStringLiteral("the machine binding: bkimage=\"file='account/lock_machine.png'\"")});
  out.push_back({QStringLiteral("account/face_tile.png"), FaceTileFrames(),
                 QStringLiteral("3 cells of 64×64 (normal, hot, pushed)"),
                 QStringLiteral("frame over a face of the face choice (\"sFace.xml\")")});
  // Each of the seven days yields two entries, the unsigned card (dou1-N) and the signed one
  // (dou2-N), 14 in all.
  for (int day = 1; day <= 7; ++day) {
    out.push_back({QStringLiteral("Signin/dou1-%1.png").arg(day), DayCard(day, false), one.arg(64).arg(64),
                   QStringLiteral("day %1 of the sign-in before it is signed").arg(day)});
    out.push_back({QStringLiteral("Signin/dou2-%1.png").arg(day), DayCard(day, true), one.arg(64).arg(64),
                   QStringLiteral("day %1 once signed: file='Signin\\dou2-%1.png'").arg(day)});
  }
  out.push_back({QStringLiteral("Signin/gouxuan_1.png"), DayMark(false), one.arg(20).arg(20),
                 QStringLiteral("the day to sign today (\"RIGHT_%d\")")});
  out.push_back({QStringLiteral("Signin/gouxuan_2.png"), DayMark(true), one.arg(20).arg(20),
                 QStringLiteral("a signed day (\"RIGHT_%d\")")});
  out.push_back({QStringLiteral("Signin/number.png"), DigitStrip(),
                 QStringLiteral("10 cells of 20×26, the digits 0-9"),
                 QStringLiteral("digit pictures: file='Signin\\number.png' source='20×d,0,20×d+20,26'")});
  out.push_back({QStringLiteral("Signin/VIP-1.png"), OwnLevelPills(),
                 QStringLiteral("9 cells of 52×21, member orders 0-8"),
                 QStringLiteral("the player's own level icon: file='Signin\\VIP-1.png' dest='0,0,52,21' "
                                "source='52×i,0,52×i+52,21'")});
  // The badge strip is built with 9 cells of 37×12. Copying from x 37 with width 296 (8 × 37)
  // drops cell 0. Level L then starts at x 37 × (L − 1), as the source rectangle in the usage note
  // says.
  out.push_back({QStringLiteral("ShowVIP/vip_small.png"), MemberBadges(37, 12, 9, true).copy(37, 0, 296, 12),
                 QStringLiteral("8 cells of 37×12, levels 1-8"),
                 QStringLiteral("level L: file='ShowVIP\\vip_small.png' source='37×L-37,0,37×L,12'")});
  out.push_back({QStringLiteral("ShowVIP/icon_success.png"), ReachedMark(), one.arg(24).arg(24),
                 QStringLiteral("a reached level of the overview (\"ICON_SUCCESS_%d\")")});
  // Both page arrows share this four-state layout note.
  const QString arrows = QStringLiteral("4 cells of 28×40 (normal, hot, pushed, disabled)");
  out.push_back({QStringLiteral("ShowVIP/arrow_left.png"), PageArrow(true), arrows,
                 QStringLiteral("\"BTN_TO_LEFT\" of the overview")});
  out.push_back({QStringLiteral("ShowVIP/arrow_right.png"), PageArrow(false), arrows,
                 QStringLiteral("\"BTN_TO_RIGHT\" of the overview")});
}

}  // namespace zenvo::art
