/*
 * Draws a verification-code control. The first paint that finds no digits makes kDigits random
 * digits, each with its own colour and vertical offset, and later paints redraw the same digits
 * until NewCode clears them. The digits come from ProcessRandom, a single generator for the whole
 * process, seeded from the clock.
 */
#include "toolkit/Verify.h"

#include <QPainter>
#include <algorithm>
#include <chrono>
#include <random>

#include "toolkit/SkinBuilder.h"
#include "toolkit/detail/TextDraw.h"

namespace zenvo::toolkit {
namespace {

// Registering during static initialisation lets skins create this kind by its name.
[[maybe_unused]] const bool g_registered =
    CSkinBuilder::RegisterControlKind(CVerifyUI::kKind, [] { return new CVerifyUI; });

// Digits start 10 px from the left edge and sit 12 px apart; 12 px is the height kept free when a
// digit's top is chosen.
constexpr int kFirstLeft = 10;
constexpr int kDigitStep = 12;
constexpr int kDigitHeight = 12;
constexpr Color kDefaultOutline = 0xFFA7A6AA;

}  // namespace

int ProcessRandom() {
  // Function-local static: seeded once, on the first call, from the clock's tick count.
  static std::minstd_rand generator(
      static_cast<std::minstd_rand::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
  return static_cast<int>(generator() % 32768u);
}

void CVerifyUI::NewCode() {
  m_digits.clear();
  m_code.clear();
  // Clearing both and repainting is enough, because DoPaint makes a fresh code whenever it finds
  // no digits.
  Invalidate();
}

void CVerifyUI::MakeCode() {
  m_digits.clear();
  m_code.clear();
  // Tops fall in 0 to height-13. The floor of 1 keeps the modulo divisor positive for controls 12
  // px high or less; e.g. 30 px high gives tops 0-17.
  const int room = std::max(GetPos().Height() - kDigitHeight, 1);
  for (int i = 0; i < kDigits; ++i) {
    Digit digit;
    digit.digit = static_cast<char>('0' + ProcessRandom() % 10);
    // Each channel is 0-254 (modulo 255); an opaque alpha byte is added to them.
    const auto part = [] { return static_cast<Color>(ProcessRandom() % 255); };
    const Color red = part();
    const Color green = part();
    const Color blue = part();
    digit.color = 0xFF000000u | red << 16 | green << 8 | blue;
    // Left edges of the four digits: 10, 22, 34 and 46.
    digit.left = kFirstLeft + kDigitStep * i;
    digit.top = ProcessRandom() % room;
    m_digits.push_back(digit);
    m_code.push_back(digit.digit);
  }
}

void CVerifyUI::DoPaint(QPainter& painter) {
  PaintBkColor(painter);
  PaintBkImage(painter);
  const int width = GetPos().Width();
  const int height = GetPos().Height();
  // The code is made at paint time, so GetPos already holds the laid-out height.
  if (m_digits.empty()) MakeCode();
  // A border colour whose alpha byte is zero counts as unset, and the default outline is used
  // instead.
  const Color outline = (GetBorderColor() >> 24) != 0 ? GetBorderColor() : kDefaultOutline;
  painter.setPen(detail::FillColor(outline));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(0, 0, width - 1, height - 1));
  const QFont font = detail::ControlFont(*this);
  painter.setFont(font);
  for (const Digit& digit : m_digits) {
    painter.setPen(detail::TextColor(digit.color));
    // Each digit's box is 12 px wide and reaches the bottom edge, and it is never less than 12 px
    // high.
    painter.drawText(QRect(digit.left, digit.top, kDigitStep, std::max(height - digit.top, kDigitHeight)),
                     Qt::AlignLeft | Qt::AlignTop, QString(QChar(digit.digit)));
  }
  PaintKeyboardFocus(painter);
}

}  // namespace zenvo::toolkit
