// Painting helpers of the skin artwork.
#include "tools/skin-art/Paint.h"

#include <QLinearGradient>
#include <algorithm>
#include <cmath>
#include <vector>

namespace zenvo::art {

QImage NewImage(int w, int h, QColor fill) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(fill);
  return img;
}

void Begin(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QFont Font(double px, bool bold) {
  QFont f(QStringLiteral("WenQuanYi Micro Hei"));
  // Rounds to whole pixels with a floor of 1, so a size of 0.3 still yields a 1px font.
  f.setPixelSize(std::max(1, int(std::lround(px))));
  f.setBold(bold);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

void Text(QPainter& p, const QRectF& r, const QString& s, const QFont& f, QColor c, int align, QColor shadow,
          QPointF offset) {
  p.save();
  p.setFont(f);
  if (shadow.alpha() > 0) {
    p.setPen(shadow);
    // The shadow is drawn first so the main text lands on top; a fully transparent shadow (the
    // default) is skipped.
    p.drawText(r.translated(offset), align, s);
  }
  p.setPen(c);
  p.drawText(r, align, s);
  p.restore();
}

void OutlinedText(QPainter& p, const QRectF& r, const QString& s, const QFont& f, QColor fill, QColor outline,
                  double width, int align) {
  QFontMetricsF fm(f);
  const QRectF box = fm.boundingRect(r, align, s);
  QPainterPath path;
  // addText places the baseline, so the box top plus ascent gives the baseline for the aligned
  // position that boundingRect computed.
  path.addText(QPointF(box.left(), box.top() + fm.ascent()), f, s);
  p.save();
  // The stroke is centred on the outline, and the fill drawn afterwards covers its inner half,
  // leaving `width` visible outside the glyphs.
  p.setPen(QPen(outline, width * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(path);
  p.restore();
}

QPainterPath Rounded(const QRectF& r, double radius) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  return path;
}

QColor Mix(QColor a, QColor b, double t) {
  // t = 0 gives a and t = 1 gives b; halfway between 0 and 255 gives lround(127.5) = 128.
  auto lerp = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()),
                lerp(a.alpha(), b.alpha()));
}

QColor Alpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}

QColor Lighter(QColor c, double t) {
  return Mix(c, QColor(255, 255, 255, c.alpha()), t);
}
QColor Darker(QColor c, double t) {
  return Mix(c, QColor(0, 0, 0, c.alpha()), t);
}

namespace {

// One horizontal and one vertical box pass over premultiplied ARGB.
void BoxPass(std::vector<float>& ch, int w, int h, int r, bool horizontal) {
  // Results go to a separate buffer and are swapped in at the end, so every read in the sliding
  // window sees the unblurred input of this pass.
  std::vector<float> out(ch.size());
  const int n = horizontal ? w : h;
  const int lines = horizontal ? h : w;
  const float norm = 1.0f / float(2 * r + 1);
  for (int line = 0; line < lines; ++line) {
    auto at = [&](int i) -> float {
      // Samples outside the line count as zero (transparent), so content near the image border
      // fades out rather than being extended.
      i = std::clamp(i, -1, n);
      if (i < 0 || i >= n) return 0.0f;
      return horizontal ? ch[std::size_t(line) * w + i] : ch[std::size_t(i) * w + line];
    };
    float sum = 0;
    // The running sum starts as the window of 2r+1 samples centred on index 0; for r = 2 that is
    // indices -2..2, of which -2 and -1 add zero.
    for (int i = -r; i <= r; ++i) sum += at(i);
    for (int i = 0; i < n; ++i) {
      const std::size_t idx = horizontal ? std::size_t(line) * w + i : std::size_t(i) * w + line;
      out[idx] = sum * norm;
      // Slides the window one step by adding the sample entering on the right and dropping the one
      // leaving on the left, so each output costs constant time whatever the radius.
      sum += at(i + r + 1) - at(i - r);
    }
  }
  ch.swap(out);
}

}  // namespace

QImage Blur(const QImage& src, int radius) {
  // Working in premultiplied form lets colour and alpha be averaged independently without dark
  // fringes at transparent edges.
  QImage img = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (radius <= 0) return img;
  const int w = img.width(), h = img.height();
  std::vector<float> ch[4];
  // Four planar float channels in row-major order (index y*w + x), matching the layout BoxPass
  // indexes.
  for (auto& c : ch) c.resize(std::size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      ch[0][i] = qAlpha(line[x]);
      ch[1][i] = qRed(line[x]);
      ch[2][i] = qGreen(line[x]);
      ch[3][i] = qBlue(line[x]);
    }
  }
  // Half the radius per box, applied three times in each direction; for radius 6, r = 3, so each
  // pass averages 7 samples and the spread reaches about 9 pixels. Radius 1 still gets r = 1.
  const int r = std::max(1, radius / 2);
  for (auto& c : ch)
    for (int pass = 0; pass < 3; ++pass) {
      BoxPass(c, w, h, r, true);
      BoxPass(c, w, h, r, false);
    }
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      auto q = [](float v) { return std::clamp(int(std::lround(v)), 0, 255); };
      const int a = q(ch[0][i]);
      // Colour channels are capped at alpha so the pixel stays a valid premultiplied value after
      // rounding.
      line[x] = qRgba(std::min(q(ch[1][i]), a), std::min(q(ch[2][i]), a), std::min(q(ch[3][i]), a), a);
    }
  }
  return img;
}

void Shadow(QPainter& p, const QPainterPath& path, double blur, QPointF offset, QColor color) {
  // The margin keeps the blurred edge inside the layer; for blur 4, pad = 10, while the spread is
  // three passes of r = 2, about 6 pixels.
  const int pad = int(std::ceil(blur * 2)) + 2;
  const QRectF b = path.boundingRect().translated(offset).adjusted(-pad, -pad, pad, pad);
  const QRect area = b.toAlignedRect();
  QImage layer = NewImage(area.width(), area.height());
  {
    QPainter lp(&layer);
    Begin(lp);
    // Maps the path's coordinates into the layer's local origin and applies the offset in one
    // step.
    lp.translate(-area.topLeft() + offset);
    lp.setPen(Qt::NoPen);
    lp.setBrush(color);
    lp.drawPath(path);
  }
  // The layer painter is closed by the end of the scope above, so the image is complete before
  // Blur reads it.
  p.drawImage(area.topLeft(), Blur(layer, int(std::lround(blur))));
}

void GlossyBody(QPainter& p, const QRectF& r, double radius, QColor top, QColor bottom, QColor border,
                double highlight) {
  p.save();
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.setPen(QPen(border, 1));
  p.setBrush(g);
  // Insetting by half a pixel puts the 1px border on pixel centres so it stays crisp.
  p.drawPath(Rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), radius));
  if (highlight > 0) {
    // A thin light line just inside the top edge, fading out downwards.
    QLinearGradient hl(r.topLeft(), QPointF(r.left(), r.top() + r.height() * 0.55));
    hl.setColorAt(0, Alpha(Qt::white, int(255 * highlight)));
    hl.setColorAt(1, Alpha(Qt::white, 0));
    p.setPen(QPen(QBrush(hl), 1));
    p.setBrush(Qt::NoBrush);
    // Inset one pixel further than the border, with the radius reduced to match and never below
    // zero.
    p.drawPath(Rounded(r.adjusted(1.5, 1.5, -1.5, -1.5), std::max(0.0, radius - 1)));
  }
  p.restore();
}

QImage Strip(int w, int h, int count, const std::function<void(QPainter&, const QRectF&, int)>& cell) {
  QImage img = NewImage(w * count, h);
  QPainter p(&img);
  Begin(p);
  for (int i = 0; i < count; ++i) {
    p.save();
    // The clip stops a cell's painting from spilling into its neighbours; restore clears it and
    // any other state before the next cell. Cell 2 of width 20 spans x 40 to 60.
    p.setClipRect(QRect(i * w, 0, w, h));
    cell(p, QRectF(i * w, 0, w, h), i);
    p.restore();
  }
  return img;
}

QImage VStrip(int w, int h, int count, const std::function<void(QPainter&, const QRectF&, int)>& cell) {
  QImage img = NewImage(w, h * count);
  QPainter p(&img);
  Begin(p);
  for (int i = 0; i < count; ++i) {
    p.save();
    p.setClipRect(QRect(0, i * h, w, h));
    cell(p, QRectF(0, i * h, w, h), i);
    p.restore();
  }
  return img;
}

void ButtonColours(int state, QColor& top, QColor& bottom, QColor& border) {
  switch (state) {
    case kHot:
      top = QColor(0xFF, 0xB4, 0x5C);
      bottom = QColor(0xFF, 0x80, 0x2A);
      border = QColor(0xE8, 0x6A, 0x16);
      break;
    case kPushed:
      top = QColor(0xE8, 0x62, 0x14);
      bottom = QColor(0xF0, 0x78, 0x24);
      border = QColor(0xC4, 0x4C, 0x08);
      break;
    case kDisabled:
      top = QColor(0xE4, 0xDF, 0xDA);
      bottom = QColor(0xD2, 0xCB, 0xC4);
      border = QColor(0xC4, 0xBC, 0xB4);
      break;
    // kNormal and any unlisted state value take these colours.
    default:
      top = QColor(0xFF, 0x9C, 0x40);
      bottom = QColor(0xF2, 0x66, 0x16);
      border = QColor(0xD9, 0x58, 0x0E);
      break;
  }
}

}  // namespace zenvo::art
