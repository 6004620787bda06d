// Painting helpers of the skin artwork: the palette, fonts, soft shadows, glossy rounded
// shapes and picture strips. Everything here is deterministic.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>

namespace zenvo::art {

// The one palette of the product (also written into skin/theme.xml).
namespace pal {
inline const QColor kAccent{0xFF, 0x7A, 0x1A};       // orange
inline const QColor kAccentLight{0xFF, 0xA2, 0x45};  // hot orange
inline const QColor kAccentDark{0xDD, 0x55, 0x0C};   // pressed orange
inline const QColor kRed{0xE2, 0x3B, 0x22};          // festive red
inline const QColor kGold{0xF6, 0xBA, 0x33};         // gold
inline const QColor kGoldLight{0xFF, 0xE3, 0x8C};
inline const QColor kCream{0xFB, 0xF7, 0xF2};  // window background
inline const QColor kPanel{0xFF, 0xFF, 0xFF};
inline const QColor kLine{0xEA, 0xDF, 0xD3};      // soft borders
inline const QColor kLineDark{0xD6, 0xC6, 0xB6};  // hot borders
inline const QColor kText{0x3A, 0x33, 0x30};
inline const QColor kTextSub{0x8C, 0x82, 0x79};
inline const QColor kDisabled{0xD4, 0xCE, 0xC8};
inline const QColor kDisabledText{0xA7, 0xA6, 0xAA};
}  // namespace pal

// Visual states of a strip cell, in strip order.
enum State { kNormal = 0, kHot = 1, kPushed = 2, kDisabled = 3 };

// A small deterministic generator (fixed seed per picture), independent of the library.
class Rng {
 public:
  explicit Rng(std::uint32_t seed) : m_state(seed ? seed : 1) {}
  std::uint32_t Next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
  }
  double Unit() { return (Next() & 0xFFFFFF) / double(0x1000000); }
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }

 private:
  std::uint32_t m_state;
};

QImage NewImage(int w, int h, QColor fill = Qt::transparent);
void Begin(QPainter& p);  // antialiasing and smooth pixmaps

QFont Font(double px, bool bold = false);
// Text centred (or aligned) in a rectangle, with an optional 1px drop shadow.
void Text(QPainter& p, const QRectF& r, const QString& s, const QFont& f, QColor c,
          int align = Qt::AlignCenter, QColor shadow = Qt::transparent, QPointF offset = {0, 1});
// Text with a coloured outline (for titles on busy backgrounds).
void OutlinedText(QPainter& p, const QRectF& r, const QString& s, const QFont& f, QColor fill, QColor outline,
                  double width, int align = Qt::AlignCenter);

QPainterPath Rounded(const QRectF& r, double radius);
QColor Mix(QColor a, QColor b, double t);
QColor Alpha(QColor c, int alpha);
QColor Lighter(QColor c, double t);  // toward white
QColor Darker(QColor c, double t);   // toward black

// Box-blurred copy of the alpha of `src` (three passes, close to a Gaussian).
QImage Blur(const QImage& src, int radius);
// Soft shadow of a path, drawn below it.
void Shadow(QPainter& p, const QPainterPath& path, double blur, QPointF offset, QColor color);
// Outer glow (the shadow without offset).
inline void Glow(QPainter& p, const QPainterPath& path, double blur, QColor color) {
  Shadow(p, path, blur, {0, 0}, color);
}

// A glossy rounded body: vertical gradient, 1px border, a thin inner highlight on top.
void GlossyBody(QPainter& p, const QRectF& r, double radius, QColor top, QColor bottom, QColor border,
                double highlight = 0.45);

// A strip of `count` cells side by side, each w×h, painted by `cell(painter, rect, index)`.
QImage Strip(int w, int h, int count, const std::function<void(QPainter&, const QRectF&, int)>& cell);
// The same, stacked from top to bottom.
QImage VStrip(int w, int h, int count, const std::function<void(QPainter&, const QRectF&, int)>& cell);

// The two accent gradients of clickable things by state.
void ButtonColours(int state, QColor& top, QColor& bottom, QColor& border);

}  // namespace zenvo::art
