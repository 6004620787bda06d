// CDialogWnd: what the hall's small dialogs share — the hall's skin folder, the window title on
// the caption bar, the close result of a modal run and, for dialogs nobody holds, deleting
// themselves once they are gone.
//
// Controls (all optional):
//   "LBL_TITLE"  Label  the caption bar's text; the window title unless the skin gives one
// Enter and Escape press the buttons the skin names as `defaultbutton` and `cancelbutton`.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Messages.h"
#include "toolkit/Window.h"

namespace zenvo::windows {

// The styles the dialogs are created with: popup, visible, clip siblings/children, caption and
// system menu for the loading window, the message box and the confirm dialog; thick frame and
// minimise box for the quit dialog.
inline constexpr std::uint32_t kDialogStyle = 0x96C80000u;
inline constexpr std::uint32_t kQuitDialogStyle = 0x00060000u;

class CDialogWnd : public toolkit::CWindowBase {
 public:
  // The hall's skin folder: the "skin" value of the platform configuration once it is loaded,
  // otherwise the toolkit's default ("skin" in the program directory).
  std::string GetSkinFolder() override;
  // The skin as it is built: see Open.
  std::string GetSkinFile() final;
  void InitWindow() override;

  // Creates the window over `owner` hidden, sized by its skin (cx/cy until then), and centres
  // it over the owner within the work area. A dialog shows itself once it is placed, so it
  // never flashes at the corner of the screen. False when the skin is broken (LastError()).
  bool Open(platform::WindowHandle owner, std::string title, std::uint32_t style, int cx = 0, int cy = 0);

  // Runs the dialog modally. The result is the close request's value; a dialog ended by a quit
  // (which travels on to the enclosing loop) answers `onQuit`. Not for dialogs that delete
  // themselves on close.
  int RunModal(int onQuit);

  // A dialog nobody holds deletes itself when it is gone.
  void SetDeleteOnClose(bool on) { m_deleteOnClose = on; }

 protected:
  // The dialog's skin file in the skin folder.
  virtual std::string SkinName() = 0;
  platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam,
                                  bool& handled) override;
  void OnFinalMessage() override;

 private:
  bool m_deleteOnClose = false;
  bool m_closeSeen = false;
  int m_closeResult = 0;
};

}  // namespace zenvo::windows
