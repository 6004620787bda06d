/*
 * Runs the hall's login window. InitWindow binds the controls, reflects an update check of "plaza"
 * that has already finished, shows the versions, loads the remembered accounts and opens the local
 * login page. A sign-in either hands the account to the launcher, when an update has replaced
 * files under this hall, or starts a logon through CMissionLogon. The OnLogon callbacks then
 * switch between the loading overlay, the hidden window and message boxes. kWmUpdateChecked leads
 * either to OpenReady or to a CDownloadJob polled on a timer, which ends in OpenReady and may set
 * m_restartPending. That flag reroutes the next sign-in and the close through the launcher.
 */
#include "windows/login/LoginWnd.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "catalog/PlatformProxy.h"
#include "platform/DesktopServices.h"
#include "platform/Files.h"
#include "platform/MessageWindow.h"
#include "platform/Process.h"
#include "platform/TextCodec.h"
#include "shell/HallCommandLine.h"
#include "shell/HallStartup.h"
#include "shell/KQRegKey.h"
#include "shell/PlatformConfig.h"
#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/ItemSkin.h"
#include "toolkit/Label.h"
#include "toolkit/ListUI.h"
#include "toolkit/Progress.h"
#include "toolkit/SkinBuilder.h"
#include "toolkit/WebBrowser.h"
#include "update/DownloadJob.h"
#include "update/GlobalUnits.h"
#include "update/HallHandOver.h"
#include "update/LauncherUpdate.h"
#include "windows/common/SkinFolder.h"
#include "windows/dialogs/BrowserLinks.h"
#include "windows/dialogs/CommonDialogs.h"
#include "windows/register/AccountDialogs.h"
#include "windows/register/SecurityDialogs.h"

namespace zenvo::windows {

namespace {

using toolkit::CButtonUI;
using toolkit::CControlUI;
using toolkit::CEditUI;
using toolkit::CLabelUI;
using toolkit::CListUI;
using toolkit::COptionUI;
using toolkit::CProgressUI;
using toolkit::CWebBrowserUI;

constexpr std::u16string_view kNoAccount = u"请您输入帐号后再登录，请联系客服获取帮助！";
constexpr std::u16string_view kNoPassword = u"请您输入密码后再登录，请联系客服获取帮助！";
constexpr std::u16string_view kLinkFailed = u"服务器连接失败，请检查网络配置以及网络连接情况";
constexpr std::u16string_view kSignInTimedOut = u"连接服务器超时，登录失败，请稍后再次重试！";
constexpr std::u16string_view kCatalogueTimedOut = u"连接服务器超时，游戏列表加载失败，请稍后再次重试！";
constexpr std::u16string_view kSigningIn = u"正在登录...";
constexpr std::u16string_view kLoadingList = u"加载游戏列表";
constexpr char kUpdateFolder[] = "plaza";
constexpr char kLoginPage[] = "/skin/web/hall/loginS.html";
constexpr char kHallExecutable[] = "Halvix.exe";
// The account and password edits hold at most these many characters.
constexpr std::size_t kAccountChars = 31;
constexpr std::size_t kPasswordChars = 32;
// The remembered account keys ("%ld" of the user id) below "UserInfo".
constexpr std::u16string_view kUserInfoKey = u"UserInfo";

// Output longer than the 512-byte buffer is cut to 511 bytes, since snprintf reports the full
// length. For example, n = 600 yields 511 bytes. An encoding error yields an empty string.
std::string Format(const char* format, auto... values) {
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, format, values...);
  if (n < 0) return {};
  return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// Reads a fixed-width field that may lack a terminator, stopping at the first zero or at width.
// For example, a 32-wide field with no zero gives 32 characters.
std::u16string FieldText(const char16_t* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n] != 0) ++n;
  return std::u16string(field, n);
}

std::u16string Utf16(const std::string& text) {
  return platform::Utf8ToUtf16(text);
}

std::u16string Cut(std::u16string text, std::size_t chars) {
  // Counts char16_t units, not characters.
  if (text.size() > chars) text.resize(chars);
  return text;
}

}  // namespace

CDuiLoginWnd::CDuiLoginWnd() = default;

CDuiLoginWnd::~CDuiLoginWnd() {
  // A self-update job still running when the window goes is cancelled.
  if (m_selfUpdate) m_selfUpdate->Cancel();
}

std::string CDuiLoginWnd::GetSkinFile() {
  return kLoginSkinFile;
}

std::string CDuiLoginWnd::GetSkinFolder() {
  return HallSkinFolder();
}

void CDuiLoginWnd::InitWindow() {
  m_progress = Require<CProgressUI>("PRO_TOTAL");
  m_display = Require<CLabelUI>("LBL_DISP");
  m_remember = Require<COptionUI>("OPN_JZMM");
  m_automatic = Require<COptionUI>("OPN_ZDDL");
  m_account = Require<CEditUI>("TXT_NAME");
  m_password = Require<CEditUI>("TXT_PWD");
  m_signIn = Require<CButtonUI>("BTN_OK");
  m_userList = Require<CListUI>("LIST_USERLIST");
  m_web = Require<CWebBrowserUI>("WEB_LOGIN");
  m_version = Require<CLabelUI>("LBL_VERSION");
  // The rest runs only when every control was found, so the members are used unchecked below.
  if (!MissingControls().empty()) return;

  m_account->SetFocus();
  m_signIn->SetEnabled(false);

  // The start-up check may already have ended; sign-in opens only with kWmUpdateChecked.
  if (CGlobalUnits* units = CGlobalUnits::Instance()) {
    if (CUpdateItem* plaza = units->FindItem(kPlazaItemName);
        plaza != nullptr && plaza->CheckStatus() > kChecking) {
      m_signIn->SetEnabled(true);
      m_display->SetText(ReadyStatusText(plaza));
    }
  }

  const CPlatformConfig* config = CPlatformConfig::Instance();
  const std::string platformVersion = config != nullptr ? config->GetPlatformVersion() : std::string();
  // Shows the file version of Halvix.exe found in the program directory, followed by the platform
  // version.
  m_version->SetText(VersionText(
      platform::ReadFileVersion(platform::ResolveExecutable(kHallExecutable, platform::ProgramDirectory())),
      platformVersion));

  // The list is filled (and the last account preselected) but stays closed until asked for;
  // the keyboard goes back to the account.
  BuildAccountList(true);
  m_userList->SetVisible(false);
  m_accounts.clear();
  m_account->SetFocus();

  m_web->Navigate("about:blank");
  // Unlike the launcher, the page path is not checked before navigating.
  m_web->Navigate(platform::ProgramDirectory() + kLoginPage);
}

std::string CDuiLoginWnd::VersionText(std::uint64_t fileVersion, const std::string& platformVersion) {
  const auto part = [fileVersion](int shift) {
    return static_cast<unsigned>((fileVersion >> shift) & 0xFFFF);
  };
  return "当前版本：" + Format("%u.%u.%u.%u", part(48), part(32), part(16), part(0)) + "," +
         (platformVersion.empty() ? std::string("0") : platformVersion);
}

// --- Notifications ------------------------------------------------------------------------------

void CDuiLoginWnd::Notify(toolkit::TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  const std::string& name = sender->GetName();
  if (msg.sType == toolkit::kNotifyReturn) {
    // Return from any control signs in, but only after the update phase.
    if (m_ready) SignIn();
    return;
  }
  if (msg.sType == toolkit::kNotifySetFocus) {
    if (name == "VLY_MAIN" && m_userList != nullptr) m_userList->SetVisible(false);
    return;
  }
  if (msg.sType == toolkit::kNotifyItemClick) {
    // Only items whose owner is the account list count as a pick.
    if (auto* item = dynamic_cast<toolkit::IListItemUI*>(sender);
        item != nullptr && item->GetOwner() == m_userList)
      OnAccountPicked(sender);
    return;
  }
  if (msg.sType != toolkit::kNotifyClick) return;
  if (name == "BTN_CLOSE") {
    Quit();
  } else if (name == "BTN_MIN") {
    Minimize();
  } else if (name == "BTN_OK") {
    if (m_ready) SignIn();
  } else if (name == "BTN_GFWZ" || name == "BTN_CZZX" || name == "BTN_ZXKF") {
    // Each page button maps to its page name. Without a platform config nothing opens.
    static constexpr std::pair<const char*, const char*> kPages[] = {
        {"BTN_GFWZ", "site"}, {"BTN_CZZX", "pay"}, {"BTN_ZXKF", "service"}};
    const CPlatformConfig* config = CPlatformConfig::Instance();
    if (config == nullptr) return;
    for (const auto& [button, page] : kPages) {
      if (name == button) OpenInBrowserOrSay(Handle(), config->GetWebAddress(page));
    }
  } else if (name == "BTN_DOWNUSERS") {
    if (m_userList->IsVisible()) {
      m_userList->SetVisible(false);
    } else {
      // Reloads the records and shows the list without touching the fields.
      BuildAccountList(false);
    }
  } else if (name == "BTN_CLEAR") {
    ForgetAccount(sender);
  } else if (IsAccountDialogButton(name)) {
    OpenAccountDialog(name);
  }
}

void CDuiLoginWnd::OpenAccountDialog(const std::string& button) {
  // Inside the hall a registration signs this hall in with the new account: the hall's logon
  // mission sends it and this window hears the logon as after a sign-in of its own.
  RunAccountDialog(Handle(), button, Utf16(m_account->GetText()), {}, kSecurityTitle);
}

// --- Window messages ------------------------------------------------------------------------------

platform::LResult CDuiLoginWnd::HandleMessage(std::uint32_t message, platform::WParam wParam,
                                              platform::LParam lParam, bool& handled) {
  switch (message) {
    case platform::kWmClose:
      // Closing the login window ends the hall; a stale hall first starts the launcher so
      // that it moves the downloaded update into place.
      if (CPlatformProxy::Instance() == nullptr) break;
      // A stale hall starts the launcher with an update-only command line before the hall exits.
      if (m_restartPending) StartLauncher(BuildUpdateOnlyCommandLine(kUpdateFolder));
      Quit();
      handled = true;
      return 0;
    case kWmUpdateChecked:
      OnUpdateChecked();
      handled = true;
      return 0;
    case platform::kWmTimer:
      // Other timer ids fall through to the base handler.
      if (wParam == kSelfUpdateTimerId) {
        PollSelfUpdate();
        handled = true;
        return 0;
      }
      break;
    default:
      break;
  }
  return toolkit::CWindowBase::HandleMessage(message, wParam, lParam, handled);
}

void CDuiLoginWnd::Quit() {
  // Without a proxy the window is only hidden.
  if (CPlatformProxy* proxy = CPlatformProxy::Instance()) {
    proxy->ExitHall();
  } else {
    ShowWindow(false);
  }
}

// --- Sign-in ------------------------------------------------------------------------------------

void CDuiLoginWnd::SignIn() {
  const std::u16string account = Utf16(m_account->GetText());
  if (account.empty()) {
    // Unlike the launcher, a missing field is reported in a message box.
    ShowMessageBox(Handle(), kNoAccount, true);
    m_account->SetFocus();
    return;
  }
  const std::u16string password = Utf16(m_password->GetText());
  if (password.empty()) {
    ShowMessageBox(Handle(), kNoPassword, true);
    m_password->SetFocus();
    return;
  }
  const bool remember = m_remember->IsSelected();
  const bool automatic = m_automatic->IsSelected();
  // After a self-update the sign-in is handed to the launcher, with spaces removed, and this hall
  // quits.
  if (m_restartPending) {
    const std::string line = LauncherCommandLine(account, password, remember, automatic);
    if (!line.empty() && StartLauncher(line)) {
      m_restartPending = false;
      Quit();
      return;
    }
    // When the command line is empty or the launcher does not start, the line goes to DropHandOver
    // and the sign-in goes on in this hall.
    DropHandOver(line);
  }
  StartLogon(account, password, remember, automatic);
}

std::string CDuiLoginWnd::LauncherCommandLine(std::u16string_view account, std::u16string_view password,
                                              bool remember, bool automatic) {
  return BuildHallCommandLine(CHallHandOver::RemoveSpaces(account), CHallHandOver::RemoveSpaces(password),
                              remember, automatic, kUpdateFolder);
}

bool CDuiLoginWnd::StartLauncher(const std::string& commandLine) {
  if (commandLine.empty()) return false;
  return platform::Process::Start(kLauncherExecutable, {commandLine}) != nullptr;
}

void CDuiLoginWnd::LogonWith(std::u16string_view account, std::u16string_view password, bool remember,
                             bool automatic) {
  // The account the player typed in the launcher is the one this window shows from now on,
  // whatever account it had preselected, so that a refusal leaves it in the field.
  if (m_account != nullptr) {
    m_account->SetText(platform::Utf16ToUtf8(account));
    m_password->SetText(platform::Utf16ToUtf8(password));
    m_remember->Selected(remember, false);
    m_automatic->Selected(automatic, false);
  }
  if (account.empty()) {
    // The window may be hidden when this is called, so it is shown before the message box.
    ShowWindow(true);
    ShowMessageBox(Handle(), kNoAccount, true);
    if (m_account != nullptr) m_account->SetFocus();
    return;
  }
  if (password.empty()) {
    ShowWindow(true);
    ShowMessageBox(Handle(), kNoPassword, true);
    if (m_password != nullptr) m_password->SetFocus();
    return;
  }
  StartLogon(account, password, remember, automatic);
}

void CDuiLoginWnd::StartLogon(std::u16string_view account, std::u16string_view password, bool remember,
                              bool automatic) {
  // The window hides behind the loading overlay. ReportLinkFailure brings it back.
  ShowWindow(false);
  ShowLoading(Handle(), kSigningIn);
  CMissionLogon* logon = CMissionLogon::Instance();
  // With no logon mission, or when the request is refused at once, this counts as a link failure.
  // Both fields are cut to 31 and 32 UTF-16 units.
  if (logon == nullptr ||
      !logon->LogonByAccount(Cut(std::u16string(account), kAccountChars),
                             Cut(std::u16string(password), kPasswordChars), remember, automatic)) {
    ReportLinkFailure();
  }
}

void CDuiLoginWnd::ReportLinkFailure() {
  HideLoading();
  ShowWindow(true);
  ShowMessageBox(Handle(), kLinkFailed, true);
}

void CDuiLoginWnd::OnLogonLink(int errorCode) {
  // Any nonzero code is reported as a failed connection.
  if (errorCode != 0) ReportLinkFailure();
}

void CDuiLoginWnd::OnLogonShut(std::uint8_t shutReason) {
  // Any reason other than 1 re-shows the window with the link-failure box.
  if (shutReason != 1) ReportLinkFailure();
}

void CDuiLoginWnd::OnLogonSuccess(const tagGlobalUserData&) {
  // The overlay now shows the catalogue loading. m_signedIn is cleared again on a timeout.
  ShowLoading(Handle(), kLoadingList);
  m_signedIn = true;
}

void CDuiLoginWnd::OnLogonFailure(const LogonFailureReply& failure) {
  HideLoading();
  ShowWindow(true);
  // The account stays; the password is selected, so that typing replaces it.
  if (m_password != nullptr) {
    m_password->SetFocus();
    // Selecting from 0 to -1 covers the whole password.
    m_password->SetSel(0, -1);
  }
  ShowMessageBox(Handle(), failure.message, false);
}

void CDuiLoginWnd::OnLogonFinish(const tagLogonFinish&) {
  HideLoading();
  // The loaded account records are no longer needed once the logon has finished.
  m_accounts.clear();
  ShowWindow(false);
}

void CDuiLoginWnd::OnLogonTimeout(LogonDeadline deadline) {
  m_signedIn = false;
  HideLoading();
  ShowWindow(true);
  // The deadline chooses between the sign-in and the game-list message.
  ShowMessageBox(Handle(), deadline == LogonDeadline::SignIn ? kSignInTimedOut : kCatalogueTimedOut, true);
}

void CDuiLoginWnd::OnUpdateCheckResult(const std::uint8_t*, std::size_t) {
  // The result bytes are not read here. OnUpdateChecked runs when HandleMessage gets the posted
  // kWmUpdateChecked.
  platform::PostMessage(Handle(), kWmUpdateChecked, 0, 0);
}

// --- Remembered accounts ------------------------------------------------------------------------

void CDuiLoginWnd::BuildAccountList(bool preselect) {
  m_accounts.clear();
  m_userList->RemoveAll();
  CKQRegKey userInfo;
  if (!userInfo.OpenItem(kUserInfoKey, false)) {
    // Without a "UserInfo" key, an empty list is still placed and shown.
    PlaceAccountList(0);
    return;
  }
  // A last user id of 0 preselects no account.
  const std::uint32_t lastUserId = userInfo.ReadDWORD(u"LastUserID", 0);
  CMissionLogon::LoadAccounts(m_accounts);
  for (const auto& record : m_accounts) {
    const std::u16string account = FieldText(record->szAccounts, std::size(record->szAccounts));
    CControlUI* built = toolkit::CItemSkinCache::Build(kUserListItemSkin, &GetManager());
    auto* entry = dynamic_cast<toolkit::CContainerUI*>(built);
    auto* label = entry != nullptr ? dynamic_cast<CLabelUI*>(entry->FindSubControl("LBL_ACCOUNT")) : nullptr;
    auto* clear = entry != nullptr ? dynamic_cast<CButtonUI*>(entry->FindSubControl("BTN_CLEAR")) : nullptr;
    if (label == nullptr || clear == nullptr) {
      // An entry that lacks its label or clear button is deleted rather than added.
      delete built;
      continue;
    }
    const std::string accountText = platform::Utf16ToUtf8(account);
    entry->SetUserData(accountText);
    // The entry's tag is the user id used by OnAccountPicked. The clear button's tag is the
    // entry's address used by ForgetAccount.
    entry->SetTag(record->dwUserID);
    label->SetText(accountText);
    clear->SetTag(reinterpret_cast<std::uintptr_t>(entry));
    m_userList->Add(entry);
    // The preselected account also sets remember on, and sets automatic from the record.
    if (preselect && lastUserId != 0 && lastUserId == record->dwUserID) {
      m_account->SetText(accountText);
      m_password->SetText(
          platform::Utf16ToUtf8(FieldText(record->szPassword, std::size(record->szPassword))));
      m_remember->Selected(true);
      m_automatic->Selected(record->cbLogonAuto != 0);
    }
  }
  PlaceAccountList(m_userList->GetCount());
}

void CDuiLoginWnd::PlaceAccountList(int count) {
  // The list is positioned relative to its parent. For example, an edit at left 200 in a parent
  // starting at 20 gives a float left of 180. The height is kAccountRowHeight per entry plus
  // kAccountListExtra.
  const toolkit::Rect edit = m_account->GetPos();
  toolkit::Rect origin;
  if (const CControlUI* parent = m_userList->GetParent()) origin = parent->GetPos();
  const int top = edit.top + edit.Height() + kAccountListGap;
  const int bottom = top + kAccountRowHeight * count + kAccountListExtra;
  m_userList->SetFloatPos(toolkit::Rect{edit.left - origin.left, top - origin.top, edit.right - origin.left,
                                        bottom - origin.top});
  m_userList->SetVisible(true);
  // Layout is updated so the new float position applies before the list takes focus.
  GetManager().UpdateLayout();
  m_userList->SetFocus();
}

void CDuiLoginWnd::OnAccountPicked(CControlUI* entry) {
  // When no loaded record matches the tag, the fields stay as they are, but the list still closes.
  const std::uint32_t userId = static_cast<std::uint32_t>(entry->GetTag());
  for (const auto& record : m_accounts) {
    if (record->dwUserID != userId) continue;
    m_account->SetText(platform::Utf16ToUtf8(FieldText(record->szAccounts, std::size(record->szAccounts))));
    m_password->SetText(platform::Utf16ToUtf8(FieldText(record->szPassword, std::size(record->szPassword))));
    break;
  }
  m_userList->SetVisible(false);
}

void CDuiLoginWnd::ForgetAccount(CControlUI* clearButton) {
  // The clear button's tag holds its entry's address.
  auto* entry = reinterpret_cast<CControlUI*>(clearButton->GetTag());
  // The tag is only trusted when it names one of this list's entries.
  if (entry == nullptr || m_userList->GetItemIndex(entry) < 0) return;
  const std::uint32_t userId = static_cast<std::uint32_t>(entry->GetTag());
  // The entry, its loaded record and its registry key go. The list stays open at its old height.
  m_userList->Remove(entry);
  for (auto it = m_accounts.begin(); it != m_accounts.end(); ++it) {
    if ((*it)->dwUserID == userId) {
      m_accounts.erase(it);
      break;
    }
  }
  CKQRegKey userInfo;
  if (userInfo.OpenItem(kUserInfoKey, true)) userInfo.DeleteKey(UserKeyName(userId));
}

// --- Self-update -------------------------------------------------------------------------------

void CDuiLoginWnd::OnUpdateChecked() {
  CGlobalUnits* units = CGlobalUnits::Instance();
  CUpdateItem* plaza = units != nullptr ? units->FindItem(kPlazaItemName) : nullptr;
  // Only kCheckUpdate starts the self-update. A missing "plaza" item or any other status opens
  // sign-in at once.
  if (plaza != nullptr && plaza->CheckStatus() == kCheckUpdate) {
    StartSelfUpdate();
    return;
  }
  OpenReady();
}

void CDuiLoginWnd::OpenReady() {
  m_ready = true;
  m_progress->SetValue(100);
  m_signIn->SetEnabled(true);
  CGlobalUnits* units = CGlobalUnits::Instance();
  m_display->SetText(ReadyStatusText(units != nullptr ? units->FindItem(kPlazaItemName) : nullptr));
}

void CDuiLoginWnd::StartSelfUpdate() {
  // Only one job runs; a second call does nothing.
  if (m_selfUpdate) return;
  CGlobalUnits* units = CGlobalUnits::Instance();
  CUpdateItem* plaza = units != nullptr ? units->FindItem(kPlazaItemName) : nullptr;
  if (plaza == nullptr) return;
  m_selfUpdate = CDownloadJob::Create(kPlazaItemName);
  const std::vector<tagDownloadRecord> records = plaza->DownloadList();
  if (records.empty()) {
    // Nothing listed yet: the job compares the files by MD5 itself and fetches what differs;
    // with nothing to fetch it finishes at once and sign-in opens.
    m_selfUpdate->StartPreparation();
  } else {
    for (const auto& record : records) m_selfUpdate->AddTask(record.remote, record.local, record.md5);
    m_selfUpdate->Advance();
  }
  // The timer drives PollSelfUpdate until the job reports failure or finish.
  SetTimer(kSelfUpdateTimerId, kSelfUpdateTimerMs);
  m_display->SetText(Format("已经更新 0/%d 个文件", m_selfUpdate->TaskCount()));
}

void CDuiLoginWnd::PollSelfUpdate() {
  if (!m_selfUpdate) return;
  tagDownloadProgress record;
  // -1 means no new record this tick.
  if (m_selfUpdate->Progress(record) == -1) return;
  const int count = m_selfUpdate->TaskCount();
  const int current = m_selfUpdate->CurrentTask();
  switch (record.displayState) {
    case CDownloadJob::kShowRunning:
      m_display->SetText(Format("已经更新 %d/%d 个文件 [%s]", current, count, record.localPath.c_str()));
      // taskRatio runs from 0 to 1. For example, 0.375 sets the bar to 37.
      m_progress->SetValue(static_cast<int>(record.taskRatio * 100.0f));
      break;
    case CDownloadJob::kShowFailed:
      m_display->SetText(Format("更新失败[%d],已经更新 %d/%d 个文件 [%s]", record.code, current, count,
                                record.localPath.c_str()));
      // Polling stops and m_ready stays false, so sign-in remains closed.
      KillTimer(kSelfUpdateTimerId);
      break;
    case CDownloadJob::kShowTaskDone:
      m_display->SetText("更新完成");
      m_progress->SetValue(100);
      // The timer keeps running to wait for kShowFinished after the install.
      m_selfUpdate->Install();
      break;
    case CDownloadJob::kShowFinished:
      KillTimer(kSelfUpdateTimerId);
      OpenReady();
      // Files were (or are being) replaced: this hall is stale.
      if (record.code != 0 || count > 0) m_restartPending = true;
      break;
    default:
      break;
  }
}

}  // namespace zenvo::windows
