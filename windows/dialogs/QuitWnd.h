// CQuitWnd: the plaza frame's quit question — quit, change account, visit the web site or stay
// (ShowQuitDialog in CommonDialogs.h). Result: kQuitStay (-1) or kQuitLeave (0).
//
// Controls:
//   "BTN_QUIT"        Button  required  closes with 0
//   "BTN_CHANGEUSER"  Button  required  the change-account operation; closes with 0 unless refused
//   "BTN_LINK"        Button  required  opens the "site" page; the dialog stays
//   "BTN_CANCEL"      Button  required  closes with -1
//   "BTN_CLOSE"       Button  required  closes with -1
//   "LBL_TITLE"       Label   optional  the caption bar's text (the window title)
#pragma once

#include <functional>
#include <string>

#include "toolkit/Notify.h"
#include "windows/dialogs/DialogWnd.h"

namespace zenvo::windows {

inline constexpr char kQuitWndClass[] = "FrmQuitWnd";
inline constexpr char kQuitWndTitle[] = "退出";
inline constexpr int kQuitStay = -1;
inline constexpr int kQuitLeave = 0;
// The size the quit dialog is created with; its skin sets the real one.
inline constexpr int kQuitCreateWidth = 800;
inline constexpr int kQuitCreateHeight = 572;

class CQuitWnd : public CDialogWnd {
 public:
  // Changes the account: true when the hall signs out (the dialog then closes with 0), false
  // when the user keeps his rooms.
  using ChangeAccountHandler = std::function<bool()>;
  // Opens a web address in the user's browser.
  using AddressOpener = std::function<bool(const std::string& address)>;

  // Process-wide: the hall sets the change-account handler when it builds its frame. Without
  // one, the hall controller's SwitchAccount is used (no controller: refused). Without an
  // opener, the platform's browser is used. An empty function restores the default.
  static void SetChangeAccountHandler(ChangeAccountHandler handler);
  static void SetAddressOpener(AddressOpener opener);

  std::string GetWindowClassName() const override { return kQuitWndClass; }
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;

 protected:
  std::string SkinName() override { return "Quit.xml"; }

 private:
  void OpenSite();
  void ChangeAccount();
};

}  // namespace zenvo::windows
