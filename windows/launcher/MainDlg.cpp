/*
 * Runs the launcher window. InitWindow binds the skin's controls, restores the last saved account
 * and decides whether the advertisement page opens now or waits. HandleMessage receives the update
 * messages: kWmUpdateNeeded starts a CLauncherUpdate job that a timer polls, and kWmUpdateCurrent
 * or kWmNothingToDownload go straight to BecomeReady. BecomeReady sets m_ready, which gates every
 * sign-in, and may sign in automatically. A sign-in strips spaces from the typed fields and hands
 * them to CHallHandOver, which closes the window on success. The saved-account list is rebuilt
 * from CSavedAccounts each time it is shown.
 */
#include "windows/launcher/MainDlg.h"

#include <filesystem>

#include "platform/DesktopServices.h"
#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "shell/PlatformConfig.h"
#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/ListUI.h"
#include "toolkit/Progress.h"
#include "toolkit/SkinBuilder.h"
#include "toolkit/WebBrowser.h"
#include "update/GlobalUnits.h"
#include "update/HallHandOver.h"
#include "windows/common/SkinFolder.h"
#include "windows/dialogs/BrowserLinks.h"
#include "windows/launcher/LauncherSkins.h"
#include "windows/register/AccountDialogs.h"

namespace zenvo::windows {
namespace {

constexpr char kLocalLoginPage[] = "skin/web/hall/loginS.html";
// Why a sign-in did nothing, in the status line (the launcher shows no message box for it).
constexpr char kTypeAccountHint[] = "<c #DD550C>请输入帐号后再登录</c>";
constexpr char kTypePasswordHint[] = "<c #DD550C>请输入密码后再登录</c>";
// Local page paths and configured addresses longer than this are not navigated to.
constexpr std::size_t kMaxPagePath = 259;

// A null sender gives false, as does a different type or name.
bool Is(const toolkit::TNotifyUI& msg, const char* type, std::string_view name) {
  return msg.sType == type && msg.pSender && msg.pSender->GetName() == name;
}

}  // namespace

CMainDlg::CMainDlg() {
  CHallHandOver::SetUpdatePending(false);
}

CMainDlg::~CMainDlg() = default;

std::string CMainDlg::GetSkinFile() {
  return kLauncherWindowSkin;
}

std::string CMainDlg::GetSkinFolder() {
  return HallSkinFolder();
}

void CMainDlg::InitWindow() {
  // These controls are only checked for presence; the buttons are reached later by name in Notify.
  Require<toolkit::CContainerUI>("VLY_MAIN");
  for (const char* button : {"BTN_MIN", "BTN_CLOSE", "BTN_GFWZ", "BTN_CZZX", "BTN_ZXKF", "BTN_JIESUO_BENJI",
                             "BTN_ZHUCE", "BTN_WJMM", "BTN_DOWNUSERS"}) {
    Require<toolkit::CButtonUI>(button);
  }
  m_web = Require<toolkit::CWebBrowserUI>("WEB_LOGIN");
  m_name = Require<toolkit::CEditUI>("TXT_NAME");
  m_password = Require<toolkit::CEditUI>("TXT_PWD");
  m_remember = Require<toolkit::COptionUI>("OPN_JZMM");
  m_automatic = Require<toolkit::COptionUI>("OPN_ZDDL");
  m_ok = Require<toolkit::CButtonUI>("BTN_OK");
  m_status = Require<toolkit::CButtonUI>("LBL_DISP");
  m_progress = Require<toolkit::CProgressUI>("PRO_TOTAL");
  m_version = Require<toolkit::CLabelUI>("LBL_VERSION");
  m_accountList = Require<toolkit::CListUI>("LIST_USERLIST");
  // The rest of the setup runs only when every required control was found, so the code below
  // dereferences the member pointers without checks.
  if (!MissingControls().empty()) return;

  m_name->SetFocus();
  // Sign-in stays off until BecomeReady, whatever the skin says.
  m_ok->SetEnabled(false);
  LoadSavedAccounts();
  ShowVersion();
  const auto [account, password] = TypedAccount();
  // The page is held back only when automatic sign-in could really start. For example, a saved
  // account with automatic on but no stored password opens the page at once. When the timer fires,
  // HandleMessage opens the page anyway.
  if (m_automatic->IsSelected() && !account.empty() && !password.empty()) {
    SetTimer(kAdvertisementTimerId, kAdvertisementHoldMs);
  } else {
    OpenAdvertisement();
  }
}

// --- Initialisation ---------------------------------------------------------------------------

void CMainDlg::LoadSavedAccounts() {
  // If loading fails or there is no last account, the fields stay empty and the options keep the
  // skin's state.
  if (!m_saved.Load()) return;
  const tagSavedAccount* last = m_saved.LastAccount();
  if (!last) return;
  m_automatic->Selected(last->automatic, false);
  m_name->SetText(platform::Utf16ToUtf8(last->account));
  m_password->SetText(platform::Utf16ToUtf8(last->password));
  // Remember is ticked only when a password was stored for that account.
  m_remember->Selected(!last->password.empty(), false);
}

void CMainDlg::ShowVersion() {
  m_version->SetText(CurrentVersionText());
}

void CMainDlg::OpenAdvertisement() {
  // Every call cancels the pending hold. m_advertisementOpened then makes later calls no-ops.
  KillTimer(kAdvertisementTimerId);
  if (m_advertisementOpened) return;
  m_advertisementOpened = true;
  // The page is blanked first. A local page is used when it exists as a regular file; otherwise
  // the "loginad" address from the platform config is used. With neither, the page stays blank.
  // The error_code overload keeps is_regular_file from throwing.
  m_web->Navigate("about:blank");
  const std::string local = platform::ProgramDirectory() + "/" + kLocalLoginPage;
  std::error_code error;
  if (local.size() <= kMaxPagePath && std::filesystem::is_regular_file(local, error)) {
    m_web->Navigate(local);
    return;
  }
  const CPlatformConfig* config = CPlatformConfig::Instance();
  const std::string address = config ? config->GetWebAddress("loginad") : std::string();
  if (!address.empty() && address.size() <= kMaxPagePath) m_web->Navigate(address);
}

// --- Update phase -------------------------------------------------------------------------------

void CMainDlg::StartUpdate() {
  CGlobalUnits* units = CGlobalUnits::Instance();
  if (!units) {
    // Without global units the update is skipped. It is posted, so BecomeReady runs from the
    // message loop after this returns.
    PostMessage(kWmNothingToDownload);
    return;
  }
  switch (m_update.StartUpdate(*units)) {
    case CLauncherUpdate::StartResult::NothingToDownload:
      PostMessage(kWmNothingToDownload);
      break;
    case CLauncherUpdate::StartResult::AlreadyStarted:
      // The timer set by the first start keeps polling.
      break;
    case CLauncherUpdate::StartResult::Started:
      SetTimer(kUpdateTimerId, kUpdateTimerMs);
      m_status->SetText(UpdateStartText(m_update.TaskCount()));
      OpenAdvertisement();  // the download keeps the launcher on screen
      break;
  }
}

void CMainDlg::RefreshProgress() {
  // Called on each kUpdateTimerId tick.
  const tagLauncherStep step = m_update.Refresh();
  switch (step.kind) {
    case tagLauncherStep::Kind::None:
      break;
    case tagLauncherStep::Kind::Progress:
    case tagLauncherStep::Kind::Downloaded:
      m_status->SetText(step.text);
      // A negative progress leaves the bar where it was.
      if (step.progress >= 0) m_progress->SetValue(step.progress);
      break;
    case tagLauncherStep::Kind::Failed:
      // Enabling LBL_DISP turns the status into the retry link handled in Notify. The timer keeps
      // running, so the retried job still reports.
      m_status->SetEnabled(true);
      m_status->SetText(step.text);
      break;
    case tagLauncherStep::Kind::Ready:
      KillTimer(kUpdateTimerId);
      BecomeReady();
      break;
  }
}

void CMainDlg::RetryUpdate() {
  // Without a job there is nothing to retry. Disabling the link stops repeated retries until the
  // next failure enables it again.
  if (!m_update.HasJob()) return;
  m_status->SetEnabled(false);
  m_update.Retry();
}

void CMainDlg::BecomeReady() {
  // This can be reached through kWmUpdateCurrent, kWmNothingToDownload or a Ready step, so the
  // timer is killed again here.
  m_ready = true;
  KillTimer(kUpdateTimerId);
  ShowReadyStatus();
  m_progress->SetValue(100);
  m_ok->SetEnabled(true);
  ShowVersion();
  // A successful automatic sign-in closes the window, so no page is opened. An empty field or a
  // hall that did not start leaves the launcher up, and the page opens.
  if (m_automatic->IsSelected() && SignIn()) return;
  OpenAdvertisement();
}

void CMainDlg::ShowReadyStatus() {
  // Clearing the flag stops edits from rewriting the status line. Without global units,
  // ReadyStatusText gets null.
  m_hintShown = false;
  CGlobalUnits* units = CGlobalUnits::Instance();
  m_status->SetText(ReadyStatusText(units != nullptr ? units->FindItem(kPlazaItemName) : nullptr));
}

// --- Sign-in and hand-over ------------------------------------------------------------------------

std::pair<std::u16string, std::u16string> CMainDlg::TypedAccount() const {
  // Spaces are removed before the emptiness check, so a field of only spaces counts as empty.
  return {CHallHandOver::RemoveSpaces(platform::Utf8ToUtf16(m_name->GetText())),
          CHallHandOver::RemoveSpaces(platform::Utf8ToUtf16(m_password->GetText()))};
}

bool CMainDlg::SignIn() {
  const auto [account, password] = TypedAccount();
  if (account.empty() || password.empty()) {
    // Nothing starts: the empty edit takes the keyboard and the status line says what is missing
    // until the player types.
    (account.empty() ? m_name : m_password)->SetFocus();
    m_status->SetText(account.empty() ? kTypeAccountHint : kTypePasswordHint);
    m_hintShown = true;
    return false;
  }
  return StartHall(account, password, m_remember->IsSelected(), m_automatic->IsSelected());
}

bool CMainDlg::StartHall(const std::u16string& account, const std::u16string& password, bool remember,
                         bool automatic) {
  // On failure the window stays open and the hold timer stays set.
  if (!CHallHandOver::StartHall(account, password, remember, automatic)) return false;
  KillTimer(kAdvertisementTimerId);
  // Close runs only while the window handle still exists.
  if (IsWindow()) Close(0);
  return true;
}

void CMainDlg::OpenAccountDialog(const std::string& button) {
  // A new account goes to the hall like a sign-in; when the hall cannot start, the launcher
  // stays with the account typed in.
  auto handOver = [this](const std::u16string& account, const std::u16string& password) {
    if (StartHall(account, password, false, false)) return true;
    m_name->SetText(platform::Utf16ToUtf8(account));
    return false;
  };
  RunAccountDialog(Handle(), button, platform::Utf8ToUtf16(m_name->GetText()), handOver, "解锁");
}

// --- Account list --------------------------------------------------------------------------------

void CMainDlg::ShowAccountList() {
  // With no saved accounts the list is not rebuilt or shown, so BTN_DOWNUSERS has no visible
  // effect.
  if (m_saved.Accounts().empty()) return;
  m_accountList->RemoveAll();
  // Each entry goes in at the top: the highest user id ends up first.
  for (const auto& [userId, saved] : m_saved.Accounts()) {
    auto* entry = dynamic_cast<toolkit::CListContainerElementUI*>(
        toolkit::CSkinBuilder::Build(kLauncherUserItemSkin, &GetManager()));
    // An entry whose skin does not build as a list element is skipped.
    if (!entry) continue;
    // Both the entry and its clear button carry the user id, which is what PickAccount and
    // ForgetAccount look up.
    entry->SetTag(userId);
    if (auto* label = dynamic_cast<toolkit::CLabelUI*>(entry->FindControl("LBL_ACCOUNT")))
      label->SetText(platform::Utf16ToUtf8(saved.account));
    if (toolkit::CControlUI* clear = entry->FindControl("BTN_CLEAR")) clear->SetTag(userId);
    m_accountList->AddAt(entry, 0);
  }
  // Directly under the account edit, with its left and right edges.
  const toolkit::Rect name = m_name->GetFloatPos();
  // The list starts kListGap below the edit's bottom. For the skin's edit at 18–52, top is 52 +
  // kListGap, and the height comes from ListHeight.
  const int top = name.top + name.Height() + CSavedAccounts::kListGap;
  m_accountList->SetFloatPos(toolkit::Rect{name.left, top, name.right, top + m_saved.ListHeight()});
  m_accountList->SetVisible(true);
  m_accountList->SetFocus();
}

void CMainDlg::HideAccountList() {
  m_accountList->SetVisible(false);
}

void CMainDlg::ForgetAccount(toolkit::CControlUI* clear) {
  // After forgetting, the list is rebuilt from what remains, or hidden when nothing is left.
  const auto userId = static_cast<std::uint32_t>(clear->GetTag());
  m_saved.Forget(userId);
  m_accountList->RemoveAll();
  if (m_saved.Accounts().empty()) {
    HideAccountList();
  } else {
    ShowAccountList();
  }
}

void CMainDlg::PickAccount(toolkit::CControlUI* entry) {
  const auto found = m_saved.Accounts().find(static_cast<std::uint32_t>(entry->GetTag()));
  // An id that is no longer saved does nothing, and the list stays open.
  if (found == m_saved.Accounts().end()) return;
  m_name->SetText(platform::Utf16ToUtf8(found->second.account));
  m_password->SetText(platform::Utf16ToUtf8(found->second.password));
  HideAccountList();
}

void CMainDlg::OpenWebPage(const char* page) {
  const CPlatformConfig* config = CPlatformConfig::Instance();
  const std::string address = config ? config->GetWebAddress(page) : std::string();
  // Without a config an empty address is passed to OpenInBrowserOrSay.
  OpenInBrowserOrSay(Handle(), address);
}

// --- Messages and notifications --------------------------------------------------------------------

void CMainDlg::Notify(toolkit::TNotifyUI& msg) {
  if (!msg.pSender) return;
  const std::string& name = msg.pSender->GetName();
  if (msg.sType == toolkit::kNotifyClick) {
    if (name == "BTN_CLOSE") {
      KillTimer(kUpdateTimerId);
      // Polling stops before the window is closed.
      Close(1);
    } else if (name == "BTN_MIN") {
      Minimize();
    } else if (name == "BTN_OK") {
      // The button only acts once m_ready is set.
      if (m_ready) SignIn();
    } else if (name == "BTN_GFWZ") {
      OpenWebPage("site");
    } else if (name == "BTN_CZZX") {
      OpenWebPage("pay");
    } else if (name == "BTN_ZXKF") {
      OpenWebPage("service");
    } else if (name == "BTN_DOWNUSERS") {
      if (m_accountList->IsVisible()) {
        HideAccountList();
      } else {
        ShowAccountList();
      }
    } else if (name == "BTN_CLEAR") {
      ForgetAccount(msg.pSender);
    } else if (name == "LBL_DISP") {
      // LBL_DISP becomes clickable only through a Failed step in RefreshProgress.
      RetryUpdate();
    } else if (IsAccountDialogButton(name)) {
      OpenAccountDialog(name);
    }
  } else if (Is(msg, toolkit::kNotifySelectChanged, "OPN_ZDDL")) {
    // Turning automatic sign-in off means the launcher stays, so the held-back page opens now.
    if (!m_automatic->IsSelected()) OpenAdvertisement();
  } else if (msg.sType == toolkit::kNotifyTextChanged) {
    // Once a hint is shown, the first edit in either field restores the ready status.
    if (m_hintShown && (msg.pSender == m_name || msg.pSender == m_password)) ShowReadyStatus();
  } else if (msg.sType == toolkit::kNotifyReturn) {
    // Return in any edit signs in only after the update phase, while BTN_OK is enabled.
    if (dynamic_cast<toolkit::CEditUI*>(msg.pSender) && m_ok->IsEnabled() && m_ready) SignIn();
  } else if (msg.sType == toolkit::kNotifyItemClick) {
    // Only clicks on items of the account list pick an account.
    if (msg.pSender->GetParent() && m_accountList->GetItemIndex(msg.pSender) >= 0) PickAccount(msg.pSender);
  } else if (Is(msg, toolkit::kNotifySetFocus, "VLY_MAIN") || Is(msg, toolkit::kNotifySetFocus, "TXT_PWD")) {
    // Focus moving to the root or the password edit closes the account list.
    HideAccountList();
  }
}

platform::LResult CMainDlg::HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam,
                                          bool& handled) {
  switch (message) {
    case kWmUpdateNeeded:
      StartUpdate();
      handled = true;
      return 0;
    case kWmUpdateCurrent:
    case kWmNothingToDownload:
      BecomeReady();
      handled = true;
      return 0;
    case platform::kWmTimer:
      // Other timer ids return 0 with handled left false.
      if (wParam == kUpdateTimerId) {
        RefreshProgress();
        handled = true;
      } else if (wParam == kAdvertisementTimerId) {
        OpenAdvertisement();  // the hand-over is slow in coming: the launcher is on show
        handled = true;
      }
      return 0;
    case platform::kWmClose:
      // The downloaded update is applied by the hall even without a sign-in.
      CHallHandOver::StartHallForUpdate();
      platform::PostQuit(0);
      return 0;  // the window then closes as usual
    default:
      return 0;
  }
}

}  // namespace zenvo::windows
