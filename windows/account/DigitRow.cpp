/*
 * Draws a number as digit pictures. Show trims the number to the row's length and picks the right
 * end for its digit count. Place lays the digits leftward from that end and hides the unused
 * controls. Shown reads the digits back by matching each control's picture against DigitImage.
 */
#include "windows/account/DigitRow.h"

#include <algorithm>

#include "toolkit/Control.h"
#include "toolkit/Window.h"

namespace zenvo::windows {

CDigitRow::CDigitRow(std::string prefix, int count, DigitRowPlace place)
    : m_prefix(std::move(prefix)), m_count(count), m_place(std::move(place)) {}

std::string CDigitRow::DigitImage(int digit) {
  // Digit d takes the cell from 20·d to 20·d+20, so 3 gives source='60,0,80,26'.
  return "file='" + std::string(kDigitStrip) + "' source='" + std::to_string(kDigitWidth * digit) + ",0," +
         std::to_string(kDigitWidth * digit + kDigitWidth) + "," + std::to_string(kDigitHeight) + "'";
}

void CDigitRow::Show(toolkit::CWindowBase& window, std::uint64_t value) const {
  std::string digits = std::to_string(value);
  // Keeps the last digits: with 5 controls, 1234567 shows as 34567.
  if (static_cast<int>(digits.size()) > m_count) digits.erase(0, digits.size() - m_count);
  const std::size_t ends = m_place.rightEnds.size();
  // Counts beyond the listed ends use the last one, so with ends {100,110,120} five digits end at
  // 120; no ends at all puts the row's end at 0.
  const int right = ends == 0 ? 0 : m_place.rightEnds[std::min(digits.size(), ends) - 1];
  Place(window, digits, right);
}

void CDigitRow::ShowZeroAt(toolkit::CWindowBase& window, int left) const {
  Place(window, "0", left + kDigitWidth);
}

void CDigitRow::Place(toolkit::CWindowBase& window, const std::string& digits, int right) const {
  const int used = static_cast<int>(digits.size());
  // Two digits ending at 120 start at 80: one spans 80–100 and the next 100–120.
  const int left = right - used * kDigitWidth;
  for (int i = 0; i < m_count; ++i) {
    auto* control = window.FindControl<toolkit::CControlUI>(m_prefix + std::to_string(i + 1));
    if (control == nullptr) continue;
    if (i >= used) {
      control->SetVisible(false);
      control->SetBkImage(std::string());
      continue;
    }
    control->SetBkImage(DigitImage(digits[i] - '0'));
    control->SetFloat(true);
    control->SetFloatPos({left + i * kDigitWidth, m_place.top, left + (i + 1) * kDigitWidth, m_place.bottom});
    control->SetVisible(true);
  }
  window.GetManager().NeedUpdate();
}

std::string CDigitRow::Shown(const toolkit::CWindowBase& window) const {
  std::string digits;
  for (int i = 0; i < m_count; ++i) {
    const auto* control = window.FindControl<toolkit::CControlUI>(m_prefix + std::to_string(i + 1));
    // Reading stops at the first missing or hidden control; a visible control whose picture
    // matches no digit adds nothing.
    if (control == nullptr || !control->IsVisible()) break;
    for (int d = 0; d <= 9; ++d) {
      if (control->GetBkImage() == DigitImage(d)) digits += static_cast<char>('0' + d);
    }
  }
  return digits;
}

}  // namespace zenvo::windows
