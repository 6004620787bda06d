// Artwork of the room view: the default table tiles for 2, 3, 4 and 6 chairs (a table on its rug
// with an empty seat at every chair, normal and playing), the hundred-player table and its dark
// stage, the chair frames, the lock, the user list's member badges and user icons.
#include <QLinearGradient>
#include <QRadialGradient>
#include <cmath>

#include "tools/skin-art/Pictures.h"

namespace zenvo::art {
namespace {

// Used to turn the layout angles from degrees into the radians that std::cos and std::sin expect.
constexpr double kPi = 3.14159265358979323846;
// The tile size matches the "one picture 320×340" text in AddRoomPictures; change both together.
constexpr int kTileW = 320;
constexpr int kTileH = 340;
// Every table piece, the rug, the plaque and the chairs are placed relative to this point. It sits
// 5 px below the middle of the 340-high tile.
const QPointF kTableCentre(160, 165);
// A chair button is 62×60; the face covers it from (2,2) to (60,58).
constexpr double kChairW = 62;
// Used only by ChairRects. It must match the 62×60 cells of table/chair.png and the "62×60
// buttons" text.
constexpr double kChairH = 60;

const QColor kWood(0xC9, 0x86, 0x48);
const QColor kWoodDark(0x8E, 0x54, 0x26);
const QColor kFelt(0x2F, 0x9A, 0x6A);
const QColor kCushion(0xFF, 0xB8, 0x6B);

// One table layout: its chairs (angles in degrees, 0 = right, clockwise) on a circle.
struct TableLayout {
  // The loops index `angles` from 0 to chairs-1, so `angles` must hold at least `chairs` entries.
  int chairs;
  // The distance from kTableCentre to each chair's centre. The rug's radii are also derived from
  // it.
  double radius;
  std::vector<double> angles;
};

// A function-local static, so the table is built once on first use and shared by reference. Each
// chair count gets its own table/N/ folder. Two chairs draw a board table; every other count draws
// a felt table.
const std::vector<TableLayout>& Layouts() {
  static const std::vector<TableLayout> layouts = {
      {2, 106, {180, 0}},
      {3, 118, {270, 30, 150}},
      {4, 118, {270, 0, 90, 180}},
      {6, 124, {270, 330, 30, 90, 150, 210}},
  };
  return layouts;
}

QPointF ChairCentre(const TableLayout& layout, int chair) {
  // Screen y grows downward, so 90° is below the table and 270° is above it. That is why the
  // comment calls the angles clockwise.
  const double a = layout.angles[chair] * kPi / 180;
  // Example: chair 0 of the 4-chair layout has angle 270. cos is about 0 and sin is -1, so the
  // centre is (160, 165 - 118) = (160, 47).
  return kTableCentre + QPointF(std::cos(a), std::sin(a)) * layout.radius;
}

// Where the skins put the chair buttons and name labels, for the documentation.
QString ChairRects(const TableLayout& layout) {
  // Each chair becomes "left,top,right,bottom" of a 62×60 box around its centre. Continuing the
  // example, (160,47) gives "129,17,191,77".
  QStringList rects;
  for (int i = 0; i < layout.chairs; ++i) {
    const QPointF c = ChairCentre(layout, i);
    rects << QStringLiteral("%1,%2,%3,%4")
                 .arg(std::lround(c.x() - kChairW / 2))
                 .arg(std::lround(c.y() - kChairH / 2))
                 .arg(std::lround(c.x() + kChairW / 2))
                 .arg(std::lround(c.y() + kChairH / 2));
  }
  // The rectangles come out in layout order, so they line up with the angles list.
  return rects.join(QStringLiteral("; "));
}

// The rug the table stands on.
void Rug(QPainter& p, double rx, double ry) {
  // The gradient radius is the larger axis, so the fade reaches zero alpha at the edge along the
  // longer axis. Along the shorter axis it stops just short of zero.
  QRadialGradient g(kTableCentre, std::max(rx, ry));
  g.setColorAt(0, QColor(0xFF, 0xE9, 0xCF, 230));
  g.setColorAt(0.75, QColor(0xFC, 0xDD, 0xBA, 200));
  g.setColorAt(1, QColor(0xFC, 0xDD, 0xBA, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  // Drawn first by TableTile, so the seats and table cover it.
  p.drawEllipse(kTableCentre, rx, ry);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0xF2, 0xC3, 0x8E, 150), 1.2, Qt::DashLine));
  // The dashed ring sits at 86% of each radius, inside the fade.
  p.drawEllipse(kTableCentre, rx * 0.86, ry * 0.86);
}

// An empty seat seen from above: the chair back away from the table and the cushion where a
// player's face will be.
void Seat(QPainter& p, QPointF c, double outward) {
  // `outward` is the chair's layout angle, so `out` points from the table through the seat.
  const double a = outward * kPi / 180;
  const QPointF out(std::cos(a), std::sin(a));
  // The back: a rounded bar behind the cushion.
  p.save();
  // The back sits 31 px beyond the seat centre, away from the table. The rotation of outward+90
  // turns the 52-px bar across that direction.
  p.translate(c + out * 31);
  p.rotate(outward + 90);
  const QRectF back(-26, -6, 52, 12);
  // Shadow is drawn before the body so the body covers its inner part.
  Shadow(p, Rounded(back, 6), 2, {0, 1.5}, Alpha(QColor(0x60, 0x30, 0x10), 110));
  GlossyBody(p, back, 6, Lighter(kWood, 0.1), kWoodDark, Darker(kWoodDark, 0.2), 0.35);
  // restore undoes the translate and rotate, so the cushion below is placed in tile coordinates.
  p.restore();
  // The cushion.
  const QRectF cushion(c.x() - 28, c.y() - 27, 56, 54);
  Shadow(p, Rounded(cushion, 12), 3, {0, 2}, Alpha(QColor(0x70, 0x38, 0x10), 120));
  GlossyBody(p, cushion, 12, Lighter(kCushion, 0.25), Darker(kCushion, 0.12), Darker(kCushion, 0.35), 0.5);
  // A quilted dent in the middle.
  p.setPen(QPen(Alpha(Darker(kCushion, 0.4), 90), 1.2));
  p.setBrush(Qt::NoBrush);
  // The dent is inset 9 px on every side of the cushion.
  p.drawPath(Rounded(cushion.adjusted(9, 9, -9, -9), 8));
  p.setPen(Qt::NoPen);
  p.setBrush(Alpha(Darker(kCushion, 0.4), 110));
  // A small button at the very centre of the cushion.
  p.drawEllipse(c, 2.4, 2.4);
}

// The plaque in the middle of a table where the skin writes the table number.
void NumberPlaque(QPainter& p) {
  // This is the box (130,153)-(190,177), quoted in the "where" text of AddRoomPictures. Moving it
  // means editing that text too.
  const QRectF r(kTableCentre.x() - 30, kTableCentre.y() - 12, 60, 24);
  Shadow(p, Rounded(r, 12), 2, {0, 1}, Alpha(QColor(0x30, 0x18, 0x00), 120));
  GlossyBody(p, r, 12, QColor(0xFF, 0xF6, 0xE6), QColor(0xF6, 0xE1, 0xC2), QColor(0xD9, 0xB0, 0x7A), 0.6);
}

// "游戏中" on a playing table.
void PlayingTag(QPainter& p, QPointF c) {
  // A 52×18 pill centred on `c`. TableTile places it 26 px below the table centre.
  const QRectF r(c.x() - 26, c.y() - 9, 52, 18);
  Shadow(p, Rounded(r, 9), 2, {0, 1}, Alpha(QColor(0x50, 0x08, 0x00), 120));
  GlossyBody(p, r, 9, QColor(0xFF, 0x6A, 0x3A), pal::kRed, Darker(pal::kRed, 0.25), 0.45);
  Text(p, r.translated(0, -0.5), QStringLiteral("游戏中"), Font(11.5, true), Qt::white, Qt::AlignCenter,
       Alpha(Darker(pal::kRed, 0.5), 150));
}

// The card is drawn around the origin after translating to `c` and rotating by `angle`. Rotated
// cards therefore turn about their own centre.
void CardBack(QPainter& p, QPointF c, double w, double h, double angle) {
  p.save();
  p.translate(c);
  p.rotate(angle);
  const QRectF r(-w / 2, -h / 2, w, h);
  Shadow(p, Rounded(r, w * 0.14), 1.5, {0.8, 1.2}, Alpha(QColor(0x20, 0x08, 0x00), 100));
  p.setPen(QPen(Qt::white, 1.2));
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, QColor(0xFF, 0x8A, 0x3A));
  g.setColorAt(1, QColor(0xD9, 0x3E, 0x1C));
  p.setBrush(g);
  p.drawPath(Rounded(r, w * 0.14));
  p.setPen(QPen(Alpha(Qt::white, 150), 0.8));
  p.setBrush(Qt::NoBrush);
  // The inner frame is inset by the corner radius, w*0.14, on every side.
  p.drawPath(Rounded(r.adjusted(w * 0.14, w * 0.14, -w * 0.14, -w * 0.14), w * 0.08));
  p.restore();
}

// A coin stack for the card tables.
void Chips(QPainter& p, QPointF c, int count, QColor colour) {
  // A count of 0 draws nothing. Each coin sits 2.6 px above the previous one and is drawn after
  // it, so the stack builds upward.
  for (int i = 0; i < count; ++i) {
    const QPointF at = c - QPointF(0, i * 2.6);
    p.setPen(QPen(Darker(colour, 0.35), 0.8));
    p.setBrush(Darker(colour, 0.15));
    // A darker ellipse 1.4 px lower shows the coin's edge under its face.
    p.drawEllipse(at + QPointF(0, 1.4), 7, 3.6);
    QRadialGradient g(at - QPointF(2, 1.5), 8);
    g.setColorAt(0, Lighter(colour, 0.45));
    g.setColorAt(1, colour);
    p.setBrush(g);
    p.drawEllipse(at, 7, 3.6);
  }
}

// A card table top: wooden rim, green felt, round (`square` false) or square.
void FeltTable(QPainter& p, double size, bool square) {
  // `size` is the half-width of the whole table, wooden rim included.
  const QRectF outer(kTableCentre.x() - size, kTableCentre.y() - size, 2 * size, 2 * size);
  QPainterPath rim;
  if (square) {
    rim = Rounded(outer, 22);
  } else {
    rim.addEllipse(outer);
  }
  Shadow(p, rim, 8, {0, 5}, Alpha(QColor(0x5A, 0x2A, 0x08), 120));
  QLinearGradient wood(outer.topLeft(), outer.bottomRight());
  wood.setColorAt(0, Lighter(kWood, 0.2));
  wood.setColorAt(1, kWoodDark);
  p.setPen(QPen(Darker(kWoodDark, 0.25), 1.2));
  p.setBrush(wood);
  p.drawPath(rim);
  // The felt is inset 10 px, so the rim is 10 px wide.
  const QRectF inner = outer.adjusted(10, 10, -10, -10);
  QPainterPath felt;
  if (square) {
    felt = Rounded(inner, 14);
  } else {
    felt.addEllipse(inner);
  }
  // The highlight is off-centre toward the upper left.
  QRadialGradient g(kTableCentre - QPointF(size * 0.25, size * 0.3), size * 1.2);
  g.setColorAt(0, Lighter(kFelt, 0.22));
  g.setColorAt(1, Darker(kFelt, 0.2));
  p.setPen(QPen(Alpha(Darker(kFelt, 0.5), 160), 1));
  p.setBrush(g);
  p.drawPath(felt);
  // A gold line around the felt.
  p.setPen(QPen(Alpha(pal::kGoldLight, 150), 1.2));
  p.setBrush(Qt::NoBrush);
  if (square) {
    p.drawPath(Rounded(inner.adjusted(7, 7, -7, -7), 9));
  } else {
    p.drawEllipse(kTableCentre, size - 17, size - 17);
  }
}

// The board-game table for two: a wooden table with a board on it.
void BoardTable(QPainter& p, bool playing) {
  // A 124-px square table. The board inside is inset 11 px, making it 102 px with 9 lines.
  const QRectF outer(kTableCentre.x() - 62, kTableCentre.y() - 62, 124, 124);
  Shadow(p, Rounded(outer, 14), 8, {0, 5}, Alpha(QColor(0x5A, 0x2A, 0x08), 120));
  QLinearGradient wood(outer.topLeft(), outer.bottomRight());
  wood.setColorAt(0, Lighter(kWood, 0.2));
  wood.setColorAt(1, kWoodDark);
  p.setPen(QPen(Darker(kWoodDark, 0.25), 1.2));
  p.setBrush(wood);
  p.drawPath(Rounded(outer, 14));
  const QRectF board = outer.adjusted(11, 11, -11, -11);
  DrawBoard(p, board, 9, QColor(0xF2, 0xC9, 0x86));
  // A table with nobody playing shows only the empty board.
  if (!playing) return;
  // A game under way: pieces of both sides on the board.
  const struct {
    double x, y;
    const char* glyph;
    bool red;
  } kPieces[] = {{-38, -40, "车", false}, {0, -40, "将", false}, {38, -40, "马", false},
                 {-40, 20, "炮", true},   {-38, 41, "兵", true}, {38, 41, "帅", true}};
  for (const auto& piece : kPieces) {
    DrawChessPiece(p, kTableCentre + QPointF(piece.x, piece.y), 9, QString::fromUtf8(piece.glyph), piece.red);
  }
}

QImage TableTile(const TableLayout& layout, bool playing) {
  // The seats are drawn before the table so the table top overlaps their inner edges.
  QImage img = NewImage(kTileW, kTileH);
  QPainter p(&img);
  Begin(p);
  // Example: the 6-chair layout gives radii 158 and 154 around (160,165). That stays inside the
  // 320×340 tile.
  Rug(p, layout.radius + 34, layout.radius + 30);
  for (int i = 0; i < layout.chairs; ++i) Seat(p, ChairCentre(layout, i), layout.angles[i]);
  if (layout.chairs == 2) {
    BoardTable(p, playing);
  } else {
    // Six chairs get a wider table (half-width 70). Only the 4-chair table is square.
    const double size = layout.chairs == 6 ? 70 : 64;
    FeltTable(p, size, layout.chairs == 4);
    if (playing) {
      // Each player's hand in front of him, cards played in the middle, the pot.
      for (int i = 0; i < layout.chairs; ++i) {
        // `toward` is the unit vector from the centre to chair i.
        const double a = layout.angles[i] * kPi / 180;
        const QPointF toward(std::cos(a), std::sin(a));
        for (int k = -1; k <= 1; ++k) {
          const QPointF side(-toward.y(), toward.x());
          // Three backs per player sit on the gold line (size-17 from the centre). They are offset
          // sideways by -7, 0 and +7 px, and the outer two are turned ±12° to fan the hand.
          CardBack(p, kTableCentre + toward * (size - 17) + side * (k * 7.0), 13, 18,
                   layout.angles[i] + 90 + k * 12);
        }
      }
      // The three played cards fan above the plaque at -12°, 0° and +12°.
      DrawCard(p, kTableCentre + QPointF(-19, -24), 17, 23, -12, QStringLiteral("A"), 'S');
      DrawCard(p, kTableCentre + QPointF(0, -27), 17, 23, 0, QStringLiteral("K"), 'H');
      DrawCard(p, kTableCentre + QPointF(19, -24), 17, 23, 12, QStringLiteral("Q"), 'D');
      Chips(p, kTableCentre + QPointF(-26, 26), 4, pal::kGold);
      Chips(p, kTableCentre + QPointF(26, 26), 3, QColor(0xE8, 0x4A, 0x3A));
    } else {
      // A fresh deck beside the plaque.
      for (int k = 0; k < 4; ++k) CardBack(p, kTableCentre + QPointF(0, -30 - k * 1.2), 18, 25, 0);
    }
  }
  // The plaque and tag are drawn last, so cards and pieces never cover the table number.
  NumberPlaque(p);
  if (playing) PlayingTag(p, kTableCentre + QPointF(0, 26));
  // The painter still holds the image until it is destroyed, which happens only after the return
  // value is made. Ending it here finishes the painting first.
  p.end();
  return img;
}

// The hundred-player table: a long oval table ringed with players, the pot in the middle.
QImage HundredTable() {
  const int w = 440, h = 260;
  QImage img = NewImage(w, h);
  QPainter p(&img);
  Begin(p);
  // The centre is (220,136), 6 px below the image middle.
  const QPointF c(w / 2.0, h / 2.0 + 6);
  QRadialGradient glow(c, 220);
  glow.setColorAt(0, QColor(0xFF, 0xB0, 0x50, 90));
  glow.setColorAt(1, QColor(0xFF, 0xB0, 0x50, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  // The glow spans the full 440-px width.
  p.drawEllipse(c, 220, 128);
  // The rim oval is 340×168, and the felt is inset 14 px from it.
  const QRectF outer(c.x() - 170, c.y() - 84, 340, 168);
  QPainterPath rim;
  rim.addEllipse(outer);
  Shadow(p, rim, 10, {0, 6}, Alpha(QColor(0, 0, 0), 160));
  QLinearGradient wood(outer.topLeft(), outer.bottomRight());
  wood.setColorAt(0, Lighter(kWood, 0.25));
  wood.setColorAt(1, kWoodDark);
  p.setPen(QPen(Darker(kWoodDark, 0.3), 1.5));
  p.setBrush(wood);
  p.drawPath(rim);
  QRadialGradient felt(c - QPointF(40, 30), 190);
  felt.setColorAt(0, Lighter(kFelt, 0.25));
  felt.setColorAt(1, Darker(kFelt, 0.25));
  p.setPen(QPen(Alpha(pal::kGoldLight, 170), 1.5));
  p.setBrush(felt);
  p.drawEllipse(outer.adjusted(14, 14, -14, -14));
  // Betting areas on the felt.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Alpha(pal::kGoldLight, 140), 1.2));
  // Three 80×60 boxes whose left edges are 92 px apart, leaving 12-px gaps. They are centred at
  // c.x-92, c.x and c.x+92.
  for (int i = -1; i <= 1; ++i) p.drawPath(Rounded(QRectF(c.x() - 40 + i * 92, c.y() - 30, 80, 60), 10));
  const char* kAreas[] = {"闲", "和", "庄"};
  for (int i = -1; i <= 1; ++i) {
    // i runs from -1 to 1, so i+1 indexes kAreas from 0 to 2. This keeps each label in the box
    // drawn for the same i.
    Text(p, QRectF(c.x() - 40 + i * 92, c.y() - 30, 80, 60), QString::fromUtf8(kAreas[i + 1]), Font(26, true),
         Alpha(pal::kGoldLight, 120));
  }
  Chips(p, c + QPointF(-112, 22), 5, pal::kGold);
  Chips(p, c + QPointF(-72, 22), 3, QColor(0xE8, 0x4A, 0x3A));
  Chips(p, c + QPointF(74, 22), 6, QColor(0x3C, 0x8A, 0xE0));
  Chips(p, c + QPointF(110, 22), 2, pal::kGold);
  DrawCard(p, c + QPointF(-12, -4), 20, 28, -8, QStringLiteral("9"), 'H');
  DrawCard(p, c + QPointF(12, -4), 20, 28, 8, QStringLiteral("8"), 'S');
  // Players all around the rim.
  const int seats = 18;
  for (int i = 0; i < seats; ++i) {
    // The half-step offset puts the seats at 10°, 30° … 350°. No seat falls exactly on the table's
    // left or right end.
    const double a = (i + 0.5) * 2 * kPi / seats;
    // The player ring is 22 px outside the rim on both axes. The rightmost face ends near x =
    // 220+192+13 = 425, inside the 440 width.
    const QPointF at = c + QPointF(std::cos(a) * 192, std::sin(a) * 106);
    QPainterPath ring;
    ring.addEllipse(at, 13, 13);
    Shadow(p, ring, 2, {0, 1.5}, Alpha(QColor(0, 0, 0), 140));
    p.setPen(QPen(pal::kGold, 2));
    p.setBrush(Qt::white);
    p.drawPath(ring);
    p.save();
    // Clipping to the ring makes the square face picture show as a disc. save/restore removes the
    // clip before the next seat.
    p.setClipPath(ring);
    // 1 + i%12 cycles faces 1 to 12, so faces repeat after the twelfth seat. Face 0 is never used
    // here.
    p.drawImage(QRectF(at.x() - 13, at.y() - 13, 26, 26), FacePicture(1 + i % 12));
    p.restore();
  }
  p.end();
  return img;
}

// The dark stage behind a hundred-player room ("black.png"), stretched over the view.
QImage Stage() {
  const int s = 256;
  // The image is first filled with the darkest brown, then covered by the gradient.
  QImage img = NewImage(s, s, QColor(0x14, 0x0E, 0x0C));
  QPainter p(&img);
  Begin(p);
  QRadialGradient g(QPointF(s / 2.0, s * 0.42), s * 0.75);
  g.setColorAt(0, QColor(0x4A, 0x2C, 0x1E));
  g.setColorAt(0.6, QColor(0x24, 0x16, 0x12));
  g.setColorAt(1, QColor(0x10, 0x0B, 0x0A));
  p.fillRect(QRectF(0, 0, s, s), g);
  // A faint diamond pattern.
  p.setPen(QPen(QColor(0xFF, 0xC8, 0x80, 14), 1));
  // Starting k at -s lets lines that begin left of the image still cross it. The two lines per
  // step run in opposite diagonals and form the diamonds.
  for (int k = -s; k < 2 * s; k += 16) {
    p.drawLine(QPointF(k, 0), QPointF(k + s, s));
    p.drawLine(QPointF(k, s), QPointF(k + s, 0));
  }
  p.end();
  return img;
}

// Frames over a chair button: normal (a thin gold edge), hot (an orange glow), pushed.
QImage ChairFrames() {
  // The lambda is called with a state index; the cells match the source rects of the chair.png
  // text (0,0,62,60 / 62,0,124,60 / 124,0,186,60).
  return Strip(62, 60, 3, [](QPainter& p, const QRectF& cell, int st) {
    // A 1.5-px inset keeps the thicker strokes of the hot and pushed frames inside the cell.
    const QRectF r = cell.adjusted(1.5, 1.5, -1.5, -1.5);
    if (st == kNormal) {
      p.setPen(QPen(Alpha(pal::kGold, 150), 1.5));
    } else {
      QPainterPath ring = Rounded(r, 12);
      Glow(p, ring, 3, Alpha(st == kHot ? pal::kAccentLight : pal::kAccentDark, 200));
      p.setPen(QPen(st == kHot ? pal::kAccent : pal::kAccentDark, 3));
    }
    // This brush applies to every state. Only pushed gets the translucent brown tint; normal and
    // hot stay hollow.
    p.setBrush(st == kPushed ? Alpha(QColor(0x80, 0x30, 0x00), 40) : QColor(Qt::transparent));
    p.drawPath(Rounded(r, 12));
  });
}

void Padlock(QPainter& p, const QRectF& r, QColor body, QColor dark) {
  // Every size comes from the width. The lock fills r only when r is square, with the box reaching
  // 0.92 of the width down.
  const double w = r.width();
  const QRectF shackle(r.left() + w * 0.27, r.top() + w * 0.06, w * 0.46, w * 0.5);
  p.setPen(QPen(QColor(0x9A, 0x9A, 0xA4), w * 0.1, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  QPainterPath arc;
  arc.moveTo(shackle.left(), shackle.center().y() + w * 0.08);
  // The arc starts at the left (180°) and sweeps -180° over the top to the right. The shackle's
  // two legs then continue 0.08w below its centre.
  arc.arcTo(shackle, 180, -180);
  arc.lineTo(shackle.right(), shackle.center().y() + w * 0.08);
  p.drawPath(arc);
  const QRectF box(r.left() + w * 0.16, r.top() + w * 0.42, w * 0.68, w * 0.5);
  GlossyBody(p, box, w * 0.1, Lighter(body, 0.25), body, dark, 0.5);
  p.setPen(Qt::NoPen);
  p.setBrush(Darker(dark, 0.3));
  // The keyhole is a small disc with a short slot under it.
  p.drawEllipse(QPointF(box.center().x(), box.center().y() - w * 0.03), w * 0.065, w * 0.065);
  p.drawRect(QRectF(box.center().x() - w * 0.025, box.center().y(), w * 0.05, w * 0.12));
}

QImage TableLock() {
  QImage img = NewImage(26, 26);
  QPainter p(&img);
  Begin(p);
  QPainterPath disc;
  disc.addEllipse(QRectF(1, 1, 24, 24));
  Shadow(p, disc, 2, {0, 1}, Alpha(QColor(0x40, 0x10, 0x00), 140));
  p.setPen(QPen(Qt::white, 1.5));
  p.setBrush(pal::kRed);
  p.drawPath(disc);
  // A 16-px lock on a 24-px red disc.
  Padlock(p, QRectF(5, 4, 16, 16), pal::kGold, Darker(pal::kGold, 0.35));
  p.end();
  return img;
}

QImage DialogLockIcon() {
  QImage img = NewImage(48, 48);
  QPainter p(&img);
  Begin(p);
  QPainterPath disc;
  disc.addEllipse(QRectF(3, 3, 42, 42));
  Shadow(p, disc, 3, {0, 2}, Alpha(QColor(0x80, 0x30, 0x00), 110));
  QLinearGradient g(0, 3, 0, 45);
  g.setColorAt(0, pal::kAccentLight);
  g.setColorAt(1, pal::kAccentDark);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawPath(disc);
  // A cream lock on an orange disc, at 24 px in the 48-px icon.
  Padlock(p, QRectF(12, 10, 24, 24), QColor(0xFF, 0xF4, 0xE2), QColor(0xD9, 0xA0, 0x60));
  p.end();
  return img;
}

// Small user icons of the user list, 12 of 16×16; the list shows part 6 (the hall's own colour).
QImage UserIcons() {
  // Twelve colours, one per cell. Strip's count of 12 must not exceed this array. Index 6 is
  // pal::kAccent, the part the user list shows.
  static const QColor kColours[] = {QColor(0x9A, 0x92, 0x8A),
                                    QColor(0x3C, 0x8A, 0xE0),
                                    QColor(0x2F, 0x9A, 0x6A),
                                    QColor(0x8E, 0x5A, 0xD0),
                                    QColor(0xE0, 0x4A, 0x8A),
                                    QColor(0x20, 0xA0, 0xB0),
                                    pal::kAccent,
                                    QColor(0xE2, 0x3B, 0x22),
                                    pal::kGold,
                                    QColor(0x50, 0x60, 0x70),
                                    QColor(0x6A, 0xB0, 0x30),
                                    QColor(0xB0, 0x70, 0x30)};
  return Strip(16, 16, 12, [](QPainter& p, const QRectF& cell, int n) {
    const QColor c = kColours[n];
    p.setPen(Qt::NoPen);
    // The gradient centre is 1 px up and left of the head centre (8,5), giving the head a
    // highlight.
    QRadialGradient head(cell.topLeft() + QPointF(7, 4), 6);
    head.setColorAt(0, Lighter(c, 0.45));
    head.setColorAt(1, c);
    p.setBrush(head);
    p.drawEllipse(cell.topLeft() + QPointF(8, 5), 3.6, 3.6);
    QPainterPath body;
    body.moveTo(cell.left() + 2, cell.bottom() - 1);
    // Both control points at top+8 bend the path into rounded shoulders. closeSubpath joins its
    // two bottom corners.
    body.cubicTo(cell.left() + 2, cell.top() + 8, cell.right() - 2, cell.top() + 8, cell.right() - 2,
                 cell.bottom() - 1);
    body.closeSubpath();
    QLinearGradient g(cell.topLeft() + QPointF(0, 9), cell.bottomLeft());
    g.setColorAt(0, Lighter(c, 0.2));
    g.setColorAt(1, Darker(c, 0.15));
    p.setBrush(g);
    p.drawPath(body);
  });
}

}  // namespace

void AddRoomPictures(std::vector<Picture>& out) {
  for (const TableLayout& layout : Layouts()) {
    // The paths use '/' and are relative to the skin folder, for example "table/4/".
    const QString folder = QStringLiteral("table/%1/").arg(layout.chairs);
    const QString where = QStringLiteral(
                              "chairs (62×60 buttons) at %1; the table number on the plaque at "
                              "130,153,190,177")
                              .arg(ChairRects(layout));
    // Only the normal tile's text carries the chair and plaque rectangles. The playing tile is
    // described as the same table.
    out.push_back({folder + QStringLiteral("table_Normal.png"), TableTile(layout, false),
                   QStringLiteral("one picture 320×340"),
                   QStringLiteral("tile of a table of %1 chairs, nobody playing (the tile's background); %2")
                       .arg(layout.chairs)
                       .arg(where)});
    out.push_back(
        {folder + QStringLiteral("table_Playing.png"), TableTile(layout, true),
         QStringLiteral("one picture 320×340"),
         QStringLiteral("the same table while a game is played (cards or pieces on it, “游戏中”)")});
  }
  // The hundred-player picture and everything after it are added once, after the eight table
  // tiles.
  out.push_back({QStringLiteral("table/hundred/hundred.png"), HundredTable(),
                 QStringLiteral("one picture 440×260"),
                 QStringLiteral("the table of a hundred-player room, centred in its view")});
  out.push_back({QStringLiteral("black.png"), Stage(), QStringLiteral("one picture 256×256"),
                 QStringLiteral("dark stage behind a hundred-player room, stretched over the tables' view")});
  out.push_back(
      {QStringLiteral("table/chair.png"), ChairFrames(),
       QStringLiteral("3 cells of 62×60 side by side "
                      "(normal, hot, pushed)"),
       QStringLiteral("frame over a chair button (the face lies under it): normalimage=\"file='table/"
                      "chair.png' source='0,0,62,60'\" hotimage=\"file='table/chair.png' "
                      "source='62,0,124,60'\" pushedimage=\"file='table/chair.png' "
                      "source='124,0,186,60'\"")});
  out.push_back({QStringLiteral("table/lock.png"), TableLock(), QStringLiteral("one picture 26×26"),
                 QStringLiteral("lock icon of a locked table (child 5 of a two-chair tile)")});
  out.push_back({QStringLiteral("room/icon_lock.png"), DialogLockIcon(), QStringLiteral("one picture 48×48"),
                 QStringLiteral("icon of the table-password dialog, beside its prompt")});
  // Nine badge cells of 25×12. Badge N's source starts at N×25, which relies on this cell width.
  out.push_back({QStringLiteral("vip.png"), MemberBadges(25, 12, 9, true),
                 QStringLiteral("9 cells of 25×12 side by side (member orders 0-8)"),
                 QStringLiteral("member badge of the user list (\"<i vip.png 9 N>\") and of the user card "
                                "(source='N×25,0,N×25+25,12')")});
  out.push_back(
      {QStringLiteral("face_2.png"), UserIcons(), QStringLiteral("12 cells of 16×16 side by side"),
       QStringLiteral("user icons of the user list; the list shows part 6 (\"<i face_2.png 12 6>\")")});
}

}  // namespace zenvo::art
