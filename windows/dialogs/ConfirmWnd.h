// CConfirmWnd: the hall's yes/no question (ShowConfirm in CommonDialogs.h).
//
// Controls:
//   "TXT_CONTENT"  Label (or Text)  required  the question
//   "BTN_OK"       Button           required  closes with 1
//   "BTN_CANCEL"   Button           required  closes with 0
//   "BTN_CLOSE"    Button           required  closes with 0
//   "LBL_TITLE"    Label            optional  the caption bar's text (the window title)
#pragma once

#include <string>
#include <string_view>

#include "toolkit/Notify.h"
#include "windows/dialogs/DialogWnd.h"

namespace zenvo::windows {

inline constexpr char kConfirmWndClass[] = "FrmConfirmWnd";
inline constexpr char kConfirmWndTitle[] = "确认";

class CConfirmWnd : public CDialogWnd {
 public:
  // The text is copied.
  explicit CConfirmWnd(std::u16string_view text);

  std::string GetWindowClassName() const override { return kConfirmWndClass; }
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;

  const std::string& GetContent() const { return m_text; }

 protected:
  std::string SkinName() override { return "Confirm.xml"; }

 private:
  std::string m_text;
};

}  // namespace zenvo::windows
