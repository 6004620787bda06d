// CMessageBoxWnd: the hall's message box — a text and one button. Only one exists at a time
// (ShowMessageBox in CommonDialogs.h).
//
// Controls:
//   "TXT_CONTENT"  Label (or Text)  required  the message
//   "BTN_OK"       Button           required  closes with 0
//   "BTN_CLOSE"    Button           required  closes with 0
//   "LBL_TITLE"    Label            optional  the caption bar's text (the window title)
#pragma once

#include <string>
#include <string_view>

#include "toolkit/Notify.h"
#include "windows/dialogs/DialogWnd.h"

namespace zenvo::windows {

inline constexpr char kMessageBoxWndClass[] = "FrmMessageBoxWnd";
inline constexpr char kMessageBoxWndTitle[] = "确认";

class CMessageBoxWnd : public CDialogWnd {
 public:
  // The text is copied.
  explicit CMessageBoxWnd(std::u16string_view text);

  std::string GetWindowClassName() const override { return kMessageBoxWndClass; }
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;

  const std::string& GetContent() const { return m_text; }

 protected:
  std::string SkinName() override { return "MessageBox.xml"; }

 private:
  std::string m_text;
};

}  // namespace zenvo::windows
