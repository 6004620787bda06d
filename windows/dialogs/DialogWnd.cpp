/*
 * Holds the plumbing the hall dialogs share. Open creates the window hidden and centred.
 * HandleMessage records the value carried by the first close request. After the modal loop ends,
 * RunModal reads that record, or answers the caller's onQuit when no close request arrived.
 */
#include "windows/dialogs/DialogWnd.h"

#include "shell/PlatformConfig.h"
#include "toolkit/Label.h"
#include "windows/common/SkinFolder.h"

namespace zenvo::windows {
std::string CDialogWnd::GetSkinFolder() {
  return HallSkinFolder();
}

std::string CDialogWnd::GetSkinFile() {
  return SkinName();
}

void CDialogWnd::InitWindow() {
  // A skin that names its caption keeps it (the message box reads "提示" whatever its title).
  auto* title = FindControl<toolkit::CLabelUI>("LBL_TITLE");
  if (title != nullptr && title->GetText().empty()) title->SetText(GetTitle());
}

bool CDialogWnd::Open(platform::WindowHandle owner, std::string title, std::uint32_t style, int cx, int cy) {
  // Reset before every creation, so an object that is opened again never reports the previous
  // run's result.
  m_closeSeen = false;
  m_closeResult = 0;
  if (!Create(owner, std::move(title), style & ~toolkit::kStyleVisible, 0, 0, 0, cx, cy)) return false;
  CenterWindow();
  return true;
}

int CDialogWnd::RunModal(int onQuit) {
  ShowModal();
  return m_closeSeen ? m_closeResult : onQuit;
}

platform::LResult CDialogWnd::HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam,
                                            bool& handled) {
  handled = false;
  // Only the first close counts. handled stays false, so the message still goes on to the base
  // window and closes it.
  if (message == platform::kWmClose && !m_closeSeen) {
    m_closeSeen = true;
    m_closeResult = static_cast<int>(wParam);
  }
  return 0;
}

void CDialogWnd::OnFinalMessage() {
  if (m_deleteOnClose) delete this;
}

}  // namespace zenvo::windows
