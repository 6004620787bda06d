/*
 * Runs the waiting window. InitWindow finds the text label and the optional spinner, then starts
 * the spinner timer only when the skin names a frame strip. ShowText sets the text, widens the
 * window for long texts and shows it. Each timer tick in HandleMessage steps the spinner to the
 * next square frame of the strip.
 */
#include "windows/dialogs/LoadingWnd.h"

#include "platform/TextCodec.h"
#include "toolkit/Label.h"

namespace zenvo::windows {

void CLoadingWnd::InitWindow() {
  CDialogWnd::InitWindow();
  m_desp = Require<toolkit::CLabelUI>("LBL_DESP");
  m_spinner = FindControl<toolkit::CControlUI>("CTL_SPINNER");
  m_frame = 0;
  // The spinner's picture is one strip of square frames; the skin names it in "userdata".
  m_spinnerImage = m_spinner ? m_spinner->GetUserData() : std::string();
  if (!m_spinnerImage.empty()) {
    ShowSpinnerFrame();
    SetTimer(kSpinnerTimerId, kSpinnerFrameMs);
  }
}

bool CLoadingWnd::Open(platform::WindowHandle owner, std::string title) {
  return CDialogWnd::Open(owner, std::move(title), kDialogStyle);
}

int CLoadingWnd::WidthFor(std::size_t characters, int width) {
  // For example, 30 characters in a 250-pixel window give 30 / 15 * 230 = 460 pixels. Fifteen
  // characters or fewer, or a window already wider than 300, keep the current width.
  if (characters <= kWidenAbove || width > kWidenUpTo) return width;
  return static_cast<int>(static_cast<double>(characters) / 15.0 * kWidthPerFifteen);
}

void CLoadingWnd::ShowText(std::u16string_view text) {
  // Without a window, before Open or after close, nothing is changed.
  if (!IsWindow()) return;
  if (m_desp) m_desp->SetText(platform::Utf16ToUtf8(text));
  const toolkit::Rect rc = GetWindowRect();
  const int width = WidthFor(text.size(), rc.Width());
  if (width != rc.Width()) {
    // Grow about the centre: the left edge moves by half the growth, top and height stay.
    MoveWindow(rc.left - (width - rc.Width()) / 2, rc.top, width, rc.Height());
  }
  ShowWindow(true);
}

platform::LResult CLoadingWnd::HandleMessage(std::uint32_t message, platform::WParam wParam,
                                             platform::LParam lParam, bool& handled) {
  if (message == platform::kWmTimer && wParam == kSpinnerTimerId) {
    // The index wraps after 12 frames, so at 80 ms a frame the spinner loops every 960 ms.
    m_frame = (m_frame + 1) % kSpinnerFrames;
    ShowSpinnerFrame();
    handled = true;
    return 0;
  }
  return CDialogWnd::HandleMessage(message, wParam, lParam, handled);
}

void CLoadingWnd::ShowSpinnerFrame() {
  if (!m_spinner || m_spinnerImage.empty()) return;
  const int size = kSpinnerFrameSize;
  // Frame 3, for example, shows the source rectangle 144,0,192,48 of the strip.
  const int left = m_frame * size;
  m_spinner->SetBkImage("file='" + m_spinnerImage + "' source='" + std::to_string(left) + ",0," +
                        std::to_string(left + size) + "," + std::to_string(size) + "'");
}

}  // namespace zenvo::windows
