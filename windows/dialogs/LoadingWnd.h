// CLoadingWnd: the small waiting window with a progress text, shown while the hall waits for a
// server. The hall's own one is opened through ShowLoading/HideLoading (CommonDialogs.h);
// windows that need their own progress text hold a CLoadingWnd with a title of their choice.
//
// Controls:
//   "LBL_DESP"     Label    required  the progress text
//   "CTL_SPINNER"  Control  optional  the spinner; "userdata" names its strip of 48x48 frames
//   "LBL_TITLE"    Label    optional  the caption bar's text (the window title)
#pragma once

#include <string>
#include <string_view>

#include "windows/dialogs/DialogWnd.h"

namespace zenvo::toolkit {
class CControlUI;
class CLabelUI;
}  // namespace zenvo::toolkit

namespace zenvo::windows {

inline constexpr char kLoadingWndClass[] = "FrmLoadingWnd";
inline constexpr char kLoadingWndTitle[] = "等待";

class CLoadingWnd : public CDialogWnd {
 public:
  // Texts longer than this widen a window that is not wider than kWidenUpTo.
  static constexpr std::size_t kWidenAbove = 15;
  static constexpr int kWidenUpTo = 300;
  static constexpr double kWidthPerFifteen = 230.0;
  static constexpr std::uint32_t kSpinnerTimerId = 1;
  static constexpr std::uint32_t kSpinnerFrameMs = 80;
  static constexpr int kSpinnerFrames = 12;
  static constexpr int kSpinnerFrameSize = 48;

  std::string GetWindowClassName() const override { return kLoadingWndClass; }
  void InitWindow() override;

  // Creates the window hidden over `owner`, centred.
  bool Open(platform::WindowHandle owner, std::string title = kLoadingWndTitle);
  // Sets the progress text, widens the window for a long text and shows it.
  void ShowText(std::u16string_view text);

  // The width a window of `width` pixels takes for a text of `characters` UTF-16 units.
  static int WidthFor(std::size_t characters, int width);

 protected:
  platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam,
                                  bool& handled) override;

  std::string SkinName() override { return "Loading.xml"; }

 private:
  void ShowSpinnerFrame();

  toolkit::CLabelUI* m_desp = nullptr;
  toolkit::CControlUI* m_spinner = nullptr;
  std::string m_spinnerImage;
  int m_frame = 0;
};

}  // namespace zenvo::windows
