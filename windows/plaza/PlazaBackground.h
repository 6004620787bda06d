// The hall frame's background picture: one per skin number ("<n>\bkg.jpg" in the skin folder),
// chosen per user; a number without a picture falls back to 0.
#pragma once

#include <cstdint>
#include <string>

namespace zenvo::toolkit {
class CControlUI;
}

namespace zenvo::windows {

// The background image text of a skin number.
std::string BackgroundImage(std::uint32_t skinNumber);

class CPlazaBackground {
 public:
  // `back` is "VLAY_BACK"; `skinFolder` the window's skin folder.
  void Bind(toolkit::CControlUI* back, std::string skinFolder);
  // Shows the stored background; with `advance` the next one, which is then stored.
  // Returns the number shown.
  std::uint32_t Apply(bool advance);

 private:
  toolkit::CControlUI* m_back = nullptr;
  std::string m_skinFolder;
};

}  // namespace zenvo::windows
