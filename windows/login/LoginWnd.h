// The hall's sign-in window ("用户登录"): picks or takes an account and password, keeps sign-in
// closed until the hall's own files are current (running the hall's self-update with a progress
// bar when they are not), starts the logon and shows how it goes. It is the logon mission's
// receiver. After a self-update the running hall is stale: it then hands the typed account to
// the launcher instead of signing in.
//
// Controls of "Login3.xml":
//
// | Name               | Kind         | Required | Use                                          |
// |--------------------|--------------|----------|----------------------------------------------|
// | PRO_TOTAL          | Progress     | yes      | self-update progress, 0-100                  |
// | LBL_DISP           | Label        | yes      | update status                                |
// | OPN_JZMM           | Option       | yes      | remember the password                        |
// | OPN_ZDDL           | Option       | yes      | sign in automatically                        |
// | TXT_NAME           | Edit         | yes      | account                                      |
// | TXT_PWD            | Edit         | yes      | password                                     |
// | BTN_OK             | Button       | yes      | sign in                                      |
// | LIST_USERLIST      | List         | yes      | drop-down list of remembered accounts        |
// | WEB_LOGIN          | WebBrowser   | yes      | the local news page                          |
// | LBL_VERSION        | Label        | yes      | "当前版本：a.b.c.d,ver"                      |
// | VLY_MAIN           | any          | no       | its "setfocus" closes the account list       |
// | BTN_DOWNUSERS      | Button       | no       | opens / closes the account list              |
// | BTN_MIN, BTN_CLOSE | Button       | no       | minimise; quit the hall                      |
// | BTN_GFWZ, BTN_CZZX, BTN_ZXKF | Button | no  | web site, top-up centre, customer service    |
// | BTN_ZHUCE, BTN_WJMM, BTN_JIESUO_BENJI | Button | no | registration and security dialogs   |
//
// Controls of each "UserlistItem.xml" entry (a ListContainerElement, 250 x 30):
//
// | Name          | Kind   | Required | Use                                              |
// |---------------|--------|----------|--------------------------------------------------|
// | LBL_ACCOUNT   | Label  | yes      | the account name                                 |
// | BTN_CLEAR     | Button | yes      | forget the account; its tag is the entry         |
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/MissionLogon.h"
#include "toolkit/Window.h"
#include "windows/plaza/LoginWindowAccess.h"

namespace zenvo {
class CDownloadJob;
}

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

inline constexpr char kLoginWindowClass[] = "CLoginWnd";
inline constexpr char kLoginSkinFile[] = "Login3.xml";
inline constexpr char kUserListItemSkin[] = "UserlistItem.xml";
inline constexpr char kLoginWindowTitle[] = "用户登录";
inline constexpr int kLoginWindowWidth = 595;
inline constexpr int kLoginWindowHeight = 409;
inline constexpr std::uint32_t kLoginWindowStyle = 0x00060000;

// The start-up update check of the hall's own files has ended.
inline constexpr std::uint32_t kWmUpdateChecked = 0x0400 + 50;
// Posted when a self-update had nothing to fetch.
inline constexpr std::uint32_t kWmUpdateNothing = 0x0400 + 51;
inline constexpr std::uint32_t kSelfUpdateTimerId = 5004;
inline constexpr std::uint32_t kSelfUpdateTimerMs = 30;

// The account list: 30 pixels per account and 5, 2 pixels under the account edit.
inline constexpr int kAccountRowHeight = 30;
inline constexpr int kAccountListExtra = 5;
inline constexpr int kAccountListGap = 2;

class CDuiLoginWnd : public toolkit::CWindowBase, public ILogonProxySink, public ILoginWindowAccess {
 public:
  CDuiLoginWnd();
  ~CDuiLoginWnd() override;

  // --- Window ------------------------------------------------------------------------------
  std::string GetWindowClassName() const override { return kLoginWindowClass; }
  // "Login3.xml", with the shared theme loaded first.
  std::string GetSkinFile() override;
  // The configured skin folder ("skin" when not set).
  std::string GetSkinFolder() override;
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;
  platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam,
                                  bool& handled) override;

  // --- ILogonProxySink --------------------------------------------------------------------
  void OnLogonLink(int errorCode) override;
  void OnLogonShut(std::uint8_t shutReason) override;
  void OnLogonSuccess(const tagGlobalUserData& user) override;
  void OnLogonFailure(const LogonFailureReply& failure) override;
  void OnLogonFinish(const tagLogonFinish& finish) override;
  // Background thread: only posts kWmUpdateChecked to the window.
  void OnUpdateCheckResult(const std::uint8_t* record, std::size_t size) override;
  // The login server left the logon or the catalogue unanswered: this window comes back.
  void OnLogonTimeout(LogonDeadline deadline) override;

  // --- Offered to the hall ----------------------------------------------------------------
  // Signs in with the given credentials at once (the account the launcher handed over).
  void LogonWith(std::u16string_view account, std::u16string_view password, bool remember, bool automatic);
  // The logon succeeded; the hall frame shows this window instead of itself until then.
  bool IsSignedIn() const override { return m_signedIn; }
  void ShowLoginWindow(bool show) override { ShowWindow(show); }
  // The hall's files are current: sign-in is open.
  bool IsReady() const { return m_ready; }
  // A self-update replaced files: signing in or closing hands over to the launcher.
  bool IsRestartPending() const { return m_restartPending; }

  // The launcher's command line for a hand-over with `account` and `password` as typed:
  // spaces removed, the password in a private hand-over that the launcher passes on to the
  // hall, "c" = "plaza". Empty when it does not fit.
  static std::string LauncherCommandLine(std::u16string_view account, std::u16string_view password,
                                         bool remember, bool automatic);
  // The version label text for a stamped version and the "ver" of the user settings.
  static std::string VersionText(std::uint64_t fileVersion, const std::string& platformVersion);

 private:
  // Sign-in from the window: checks, hand-over when stale, logon.
  void SignIn();
  void StartLogon(std::u16string_view account, std::u16string_view password, bool remember, bool automatic);
  void ReportLinkFailure();
  void BuildAccountList(bool preselect);
  void PlaceAccountList(int count);
  void OnAccountPicked(toolkit::CControlUI* entry);
  void ForgetAccount(toolkit::CControlUI* clearButton);
  // Registration, password recovery or unlock, run modally over this window.
  void OpenAccountDialog(const std::string& button);
  void OnUpdateChecked();
  void StartSelfUpdate();
  void PollSelfUpdate();
  void OpenReady();
  void Quit();
  bool StartLauncher(const std::string& commandLine);

  toolkit::CProgressUI* m_progress = nullptr;
  toolkit::CLabelUI* m_display = nullptr;
  toolkit::COptionUI* m_remember = nullptr;
  toolkit::COptionUI* m_automatic = nullptr;
  toolkit::CEditUI* m_account = nullptr;
  toolkit::CEditUI* m_password = nullptr;
  toolkit::CButtonUI* m_signIn = nullptr;
  toolkit::CListUI* m_userList = nullptr;
  toolkit::CWebBrowserUI* m_web = nullptr;
  toolkit::CLabelUI* m_version = nullptr;

  std::vector<std::unique_ptr<tagAccountsInfo>> m_accounts;
  std::shared_ptr<CDownloadJob> m_selfUpdate;
  bool m_ready = false;
  bool m_restartPending = false;
  bool m_signedIn = false;
};

}  // namespace zenvo::windows
