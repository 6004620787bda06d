// A number shown as pictures of its digits: a row of controls ("NUMBER_1" … "NUMBER_5"), each
// showing one 20 x 26 cell of the digit strip "Signin\number.png", placed so that the row ends
// where its width says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zenvo::toolkit {
class CWindowBase;
}

namespace zenvo::windows {

inline constexpr int kDigitWidth = 20;
inline constexpr int kDigitHeight = 26;
inline constexpr char kDigitStrip[] = "Signin\\number.png";

// Where a row of digits stands: the top and bottom of the row, and the right end for each count
// of digits (1 … the number of ends).
struct DigitRowPlace {
  int top = 0;
  int bottom = 0;
  std::vector<int> rightEnds;
};

class CDigitRow {
 public:
  // Controls "<prefix>1" … "<prefix><count>" of `window`.
  CDigitRow(std::string prefix, int count, DigitRowPlace place);

  // Shows `value` (0 … the largest number of `count` digits; larger ones show their last digits).
  void Show(toolkit::CWindowBase& window, std::uint64_t value) const;
  // Shows a single "0" between `left` and `left` + 20.
  void ShowZeroAt(toolkit::CWindowBase& window, int left) const;
  // The digits shown now, read back from the controls' pictures ("63000"); "" when none.
  std::string Shown(const toolkit::CWindowBase& window) const;

  // The image text of one digit.
  static std::string DigitImage(int digit);

 private:
  void Place(toolkit::CWindowBase& window, const std::string& digits, int right) const;

  std::string m_prefix;
  int m_count;
  DigitRowPlace m_place;
};

}  // namespace zenvo::windows
