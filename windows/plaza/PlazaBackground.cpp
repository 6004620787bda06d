/*
 * Shows the hall background of a skin number. Apply reads the stored number and, when advancing,
 * moves to the next one. It falls back to 0 when that number has no picture, and it stores the
 * number only when advancing.
 */
#include "windows/plaza/PlazaBackground.h"

#include <filesystem>

#include "toolkit/Control.h"
#include "update/SkinNumber.h"

namespace zenvo::windows {

std::string BackgroundImage(std::uint32_t skinNumber) {
  return "file='" + std::to_string(skinNumber) + "\\bkg.jpg' corner='1010,710,1,1'";
}

void CPlazaBackground::Bind(toolkit::CControlUI* back, std::string skinFolder) {
  m_back = back;
  m_skinFolder = std::move(skinFolder);
}

std::uint32_t CPlazaBackground::Apply(bool advance) {
  std::uint32_t number = ReadSkinId();
  if (advance) ++number;
  std::error_code error;
  const auto picture = std::filesystem::path(m_skinFolder) / std::to_string(number) / "bkg.jpg";
  // The error_code overload makes a filesystem error count as a missing picture, so that case also
  // falls back to 0.
  if (!std::filesystem::is_regular_file(picture, error)) number = 0;
  if (m_back != nullptr) m_back->SetBkImage(BackgroundImage(number));
  if (advance) WriteSkinId(number);
  return number;
}

}  // namespace zenvo::windows
