// CMainDlg: the launcher window. It brings the hall's own files up to date (the update item
// "plaza"), lets the player type or pick an account and hands it over to "Halvix.exe".
//
// Controls of its skin (held in the program, LauncherSkins.h):
//   Name               Kind        Required  Role
//   VLY_MAIN           layout      yes       the root (the three bands share the name)
//   BTN_MIN            Button      yes       minimise
//   BTN_CLOSE          Button      yes       close
//   BTN_GFWZ           Button      yes       the web site
//   BTN_CZZX           Button      yes       the payment page
//   BTN_ZXKF           Button      yes       the customer-service page
//   WEB_LOGIN          WebBrowser  yes       the advertisement page
//   TXT_NAME           Edit        yes       account (at most 18 characters)
//   TXT_PWD            Edit        yes       password (password style, at most 18 characters)
//   OPN_JZMM           Option      yes       remember the password
//   OPN_ZDDL           Option      yes       sign in automatically (hidden)
//   BTN_JIESUO_BENJI   Button      yes       unlock dialog
//   BTN_OK             Button      yes       sign in; enabled once the update phase is over
//   BTN_ZHUCE          Button      yes       registration
//   BTN_WJMM           Button      yes       password recovery
//   PRO_TOTAL          Progress    yes       update progress, 0–100
//   LBL_DISP           Button      yes       update status; the retry link after a failure
//   LIST_USERLIST      List        yes       the saved accounts (hidden until asked for)
//   LBL_VERSION        Label       yes       the hall's and the platform's version
//   BTN_DOWNUSERS      Button      yes       shows or hides the account list
// Entry of LIST_USERLIST (resource 118): ListContainerElement holding LBL_ACCOUNT (Label) and
// BTN_CLEAR (Button, "{a}清除{/a}").
//
// The advertisement page opens at once, except while an automatic sign-in is under way (the
// update check, the sign-in and the hand-over close the window before anyone reads the page,
// and the web engine would only slow the hall's start): then it opens once the launcher is
// known to stay on screen — an update to download, a sign-in that starts nothing, automatic
// sign-in turned off — or when the hand-over has not come within kAdvertisementHoldMs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "toolkit/Window.h"
#include "update/LauncherUpdate.h"
#include "update/SavedAccounts.h"

namespace zenvo::toolkit {
class CButtonUI;
class CEditUI;
class CLabelUI;
class CListUI;
class COptionUI;
class CProgressUI;
class CWebBrowserUI;
}  // namespace zenvo::toolkit

namespace zenvo::windows {

// Window class and caption of the launcher window.
inline constexpr char kLauncherClassName[] = "PlazaUpdate";
inline constexpr char kLauncherCaption[] = "Zenvo游戏中心";
// Resizable frame with a minimise box.
inline constexpr std::uint32_t kLauncherStyle = 0x00060000u;
inline constexpr int kLauncherWidth = 595;
inline constexpr int kLauncherHeight = 409;
// How long an automatic sign-in holds the advertisement page back at most.
inline constexpr std::uint32_t kAdvertisementTimerId = 5005;
inline constexpr std::uint32_t kAdvertisementHoldMs = 2000;

class CMainDlg : public toolkit::CWindowBase {
 public:
  // Clears the process's hand-over flag.
  CMainDlg();
  ~CMainDlg() override;

  std::string GetWindowClassName() const override { return kLauncherClassName; }
  std::string GetSkinFile() override;
  std::string GetSkinFolder() override;
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;
  platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam,
                                  bool& handled) override;

  // The hand-over to the hall: starts "Halvix.exe" with the account and closes the window, or
  // writes "log.dat" and stays open. Also used after a registration.
  bool StartHall(const std::u16string& account, const std::u16string& password, bool remember,
                 bool automatic);

  // The update phase is over and sign-in is possible.
  bool IsReady() const { return m_ready; }
  const CSavedAccounts& SavedAccounts() const { return m_saved; }

 private:
  void LoadSavedAccounts();
  void ShowVersion();
  // Opens the advertisement page, once.
  void OpenAdvertisement();

  void StartUpdate();
  void RefreshProgress();
  void RetryUpdate();
  void BecomeReady();
  // "最新版本", or that the update server could not be reached.
  void ShowReadyStatus();

  // The account and the password as they are handed over (without spaces).
  std::pair<std::u16string, std::u16string> TypedAccount() const;
  // True when the hall was started (and the window closes).
  bool SignIn();
  void ShowAccountList();
  void HideAccountList();
  void ForgetAccount(toolkit::CControlUI* entry);
  void PickAccount(toolkit::CControlUI* entry);
  void OpenWebPage(const char* page);
  // Registration, password recovery or unlock, run modally over this window.
  void OpenAccountDialog(const std::string& button);

  toolkit::CEditUI* m_name = nullptr;
  toolkit::CEditUI* m_password = nullptr;
  toolkit::COptionUI* m_remember = nullptr;
  toolkit::COptionUI* m_automatic = nullptr;
  toolkit::CButtonUI* m_ok = nullptr;
  toolkit::CButtonUI* m_status = nullptr;
  toolkit::CProgressUI* m_progress = nullptr;
  toolkit::CLabelUI* m_version = nullptr;
  toolkit::CListUI* m_accountList = nullptr;
  toolkit::CWebBrowserUI* m_web = nullptr;

  bool m_ready = false;
  bool m_advertisementOpened = false;
  // The status line says why a sign-in did nothing.
  bool m_hintShown = false;
  CLauncherUpdate m_update;
  CSavedAccounts m_saved;
};

}  // namespace zenvo::windows
