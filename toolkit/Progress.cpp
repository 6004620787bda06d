/*
 * A progress bar drawn as a label: the value stays clamped inside [min, max], and the fore image
 * or colour is painted only over the filled share of the control. Setting either bound drags the
 * other along when they cross, then clamps the value again.
 */
#include "toolkit/Progress.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "toolkit/detail/TextDraw.h"

namespace zenvo::toolkit {

CProgressUI::CProgressUI() {
  SetTextStyle(kAlignCenter | kAlignVCenter);
}

void CProgressUI::SetMinValue(int value) {
  m_min = value;
  // Max follows when min passes it: min 50 with max 30 gives 50..50, and the value is clamped to
  // the new range.
  if (m_max < m_min) m_max = m_min;
  SetValue(m_value);
  Invalidate();
}

void CProgressUI::SetMaxValue(int value) {
  m_max = value;
  if (m_min > m_max) m_min = m_max;
  SetValue(m_value);
  Invalidate();
}

void CProgressUI::SetValue(int value) {
  m_value = std::clamp(value, m_min, m_max);
  Invalidate();
}

void CProgressUI::SetHorizontal(bool horizontal) {
  m_horizontal = horizontal;
  Invalidate();
}

// The product is taken in 64 bits so length times value cannot overflow: length 200, range 0..400,
// value 100 gives 50. An empty range fills nothing.
int CProgressUI::FilledLength(int length) const {
  if (m_max <= m_min || length <= 0) return 0;
  return static_cast<int>(static_cast<long long>(length) * (m_value - m_min) / (m_max - m_min));
}

void CProgressUI::SetAttribute(std::string_view name, std::string_view value) {
  auto number = [&]() {
    // Missing or unreadable numbers count as 0; the clamp to ±10^9 keeps max − min within an int.
    return static_cast<int>(std::clamp<long long>(ParseNumber(value).value_or(0), -1000000000, 1000000000));
  };
  if (name == "min") {
    SetMinValue(number());
  } else if (name == "max") {
    SetMaxValue(number());
  } else if (name == "value") {
    SetValue(number());
  } else if (name == "hor") {
    SetHorizontal(ParseBool(value, true));
  } else if (name == "forecolor") {
    if (auto c = ParseColor(value)) {
      m_foreColor = *c;
      Invalidate();
    }
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

void CProgressUI::PaintStatusImage(QPainter& painter) {
  DrawImage(painter, GetImage(ImageSlot::Normal));
  QRect filled;
  if (m_horizontal) {
    filled = QRect(0, 0, FilledLength(GetWidth()), GetHeight());
  } else {
    const int h = FilledLength(GetHeight());
    filled = QRect(0, GetHeight() - h, GetWidth(), h);
  }
  if (filled.isEmpty()) return;
  painter.save();
  painter.setClipRect(filled);
  // The fore colour is used only when no fore image draws and its alpha is nonzero. The rounded
  // path covers the whole control and the clip cuts it to the filled part, so the bar keeps the
  // border's rounding.
  if (!DrawImage(painter, GetImage(ImageSlot::Fore)) && (m_foreColor >> 24) != 0) {
    const Size round = GetBorderRound();
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, GetWidth(), GetHeight()), round.cx / 2.0, round.cy / 2.0);
    painter.fillPath(path, detail::FillColor(m_foreColor));
  }
  painter.restore();
}

}  // namespace zenvo::toolkit
