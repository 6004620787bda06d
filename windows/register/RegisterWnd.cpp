/*
 * Runs the registration form. Each field is checked when the focus leaves it, account and nickname
 * availability is also asked after a typing pause set by timers, and Submit checks everything
 * again before registering. Availability questions go through m_proxy, and m_askedAccount and
 * m_askedNickname remember the last text asked, both to skip repeats and to drop answers for text
 * typed since. Registration runs on the hall's logon mission or on one the window owns, and its
 * result arrives as a platform event that HandleMessage passes to OnRegisterResult. The window
 * registers as an event receiver in InitWindow and unregisters on close or in the destructor.
 */
#include "windows/register/RegisterWnd.h"

#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "services/AccountRules.h"
#include "services/LogonRecords.h"
#include "shell/PlatformEvent.h"
#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/Verify.h"

namespace zenvo::windows {
namespace {

using toolkit::CEditUI;
using toolkit::CLabelUI;

constexpr std::u16string_view kLengthHint = u"6-18位字符";
constexpr std::u16string_view kPasswordHint = u"6-18位字符(区分大小写)";
constexpr std::u16string_view kSameAsAccount = u"昵称跟账号不能相同";
constexpr std::u16string_view kPasswordTooShort = u"密码需要6-18位字符";
constexpr std::u16string_view kPasswordsDiffer = u"两次密码输入不一致";
constexpr std::u16string_view kCodeTooShort = u"验证码需要4位字符";
constexpr std::u16string_view kTypeAccount = u"请输入账号，6-18位字符";
constexpr std::u16string_view kTypeNickname = u"请输入昵称，6-18位字符";
constexpr std::u16string_view kTypePassword = u"请输入密码，6-18位字符";
constexpr std::u16string_view kAgreementNeeded = u"注册需同意用户服务协议";
constexpr std::u16string_view kWrongCode = u"验证码不正确";
constexpr std::u16string_view kHandOverFailed = u"注册成功，但游戏大厅未能启动，请在登录窗口登录";
// The capacity passed with each rule check or availability question for its message.
constexpr std::size_t kMessageCapacity = 127;
constexpr std::size_t kMinPassword = 6;
constexpr std::size_t kCodeLength = 4;

}  // namespace

// The sink is set here and cleared in the destructor, so the proxy's answers only reach a live
// window.
CRegisterWnd::CRegisterWnd(HandOver handOver) : m_handOver(std::move(handOver)) {
  m_proxy.SetRegisterSink(this);
}

CRegisterWnd::~CRegisterWnd() {
  m_proxy.SetRegisterSink(nullptr);
  if (m_ownLogon) m_ownLogon->SetLogonSink(nullptr);
  // Unregisters only if InitWindow's registration succeeded and the close message has not already
  // undone it.
  if (m_eventsRegistered) {
    if (CPlatformEvent* events = CPlatformEvent::Instance()) events->UnRegisterEventWnd(Handle());
  }
}

bool CRegisterWnd::AccountChar(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'_';
}

// Accepts any code point from 128 up, so non-ASCII names are allowed besides the account
// characters.
bool CRegisterWnd::NicknameChar(char32_t c) {
  return AccountChar(c) || c >= 128;
}

// Accepts any ASCII code point, letters and punctuation alike, and refuses non-ASCII.
bool CRegisterWnd::PasswordChar(char32_t c) {
  return c < 128;
}

void CRegisterWnd::InitWindow() {
  CDialogWnd::InitWindow();
  m_account = Require<CEditUI>("account");
  m_nickname = Require<CEditUI>("nickname");
  m_password = Require<CEditUI>("password");
  m_password2 = Require<CEditUI>("password2");
  m_code = Require<CEditUI>("code");
  m_male = Require<toolkit::COptionUI>("sex_man");
  m_female = Require<toolkit::COptionUI>("sex_woman");
  m_agreement = Require<toolkit::COptionUI>("OptionPTROCOL");
  m_accountHint = Require<CLabelUI>("label_account");
  m_nicknameHint = Require<CLabelUI>("label_nick");
  m_passwordHint = Require<CLabelUI>("label_pass");
  m_password2Hint = Require<CLabelUI>("label_pass2");
  m_codeHint = Require<CLabelUI>("label_code");
  m_verify = Require<toolkit::CVerifyUI>("VF_CODE");
  for (const char* button : {"BTN_REFRESH", "BTN_OK", "BTN_CLOSE"}) Require<toolkit::CButtonUI>(button);
  // With a required control missing, the filters, the limits and the event registration are
  // skipped, and Notify then ignores everything.
  if (!MissingControls().empty()) return;

  m_account->SetCharFilter(&AccountChar);
  m_nickname->SetCharFilter(&NicknameChar);
  m_password->SetCharFilter(&PasswordChar);
  m_password2->SetCharFilter(&PasswordChar);
  m_account->SetMaxChar(18);
  m_nickname->SetMaxChar(18);
  m_password->SetMaxChar(18);
  m_password2->SetMaxChar(18);
  m_code->SetMaxChar(static_cast<int>(kCodeLength));
  m_password->SetPasswordMode(true);
  m_password2->SetPasswordMode(true);
  m_verify->MakeCode();
  // Whether the registration succeeded is kept, so the destructor and the close message unregister
  // only in that case.
  if (CPlatformEvent* events = CPlatformEvent::Instance()) m_eventsRegistered = events->RegisterEventWnd(Handle());
  m_account->SetFocus();
}

// Length checks in this class count UTF-16 code units of the converted text.
std::u16string CRegisterWnd::Text(const CEditUI* edit) const {
  return platform::Utf8ToUtf16(edit->GetText());
}

std::uint16_t CRegisterWnd::SelectedGender() const {
  // 1 is male, as the login server and the signed-in user's data count it.
  return m_female != nullptr && m_female->IsSelected() ? 0 : 1;
}

// --- Hints ------------------------------------------------------------------------------------

void CRegisterWnd::ShowHint(CLabelUI* label, std::u16string_view text, bool error) {
  // An error is shown by disabling the label, which leaves its look to the skin's disabled style;
  // a normal hint enables the label again.
  label->SetEnabled(!error);
  label->SetText(platform::Utf16ToUtf8(text));
}

void CRegisterWnd::FieldError(CEditUI* edit, CLabelUI* label, std::u16string_view text) {
  // The focus first: gaining it puts a long enough field's hint back to normal.
  edit->SetFocus();
  // Selecting all the text lets the user retype the field at once.
  edit->SetSel(0, -1);
  ShowHint(label, text, true);
}

// --- Field checks -----------------------------------------------------------------------------

void CRegisterWnd::CheckField(Field field) {
  std::u16string message;
  switch (field) {
    case Field::Account: {
      // The pending pause timer is dropped, so the same text is not asked about again when the
      // timer fires.
      KillTimer(kRegisterPauseTimerAccount);
      const std::u16string account = Text(m_account);
      if (!CheckAccountRule(account, message, kMessageCapacity)) {
        FieldError(m_account, m_accountHint, message);
        return;
      }
      ShowHint(m_accountHint, kLengthHint, false);
      if (account == m_askedAccount) return;  // asked already; its answer follows or came
      m_askedAccount = account;
      m_proxy.CheckAccount(account, message, kMessageCapacity);
      return;
    }
    case Field::Nickname: {
      KillTimer(kRegisterPauseTimerNickname);
      const std::u16string nickname = Text(m_nickname);
      // The equality test comes before the rule, so a nickname equal to the account gets that
      // message even when the rule would also fail.
      if (nickname == Text(m_account)) {
        FieldError(m_nickname, m_nicknameHint, kSameAsAccount);
        return;
      }
      if (!CheckNicknameRule(nickname, message, kMessageCapacity)) {
        FieldError(m_nickname, m_nicknameHint, message);
        return;
      }
      ShowHint(m_nicknameHint, kLengthHint, false);
      if (nickname == m_askedNickname) return;
      m_askedNickname = nickname;
      m_proxy.CheckNickname(nickname, message, kMessageCapacity);
      return;
    }
    case Field::Password:
      // Unlike FieldError, this path does not select the password's text.
      if (Text(m_password).size() < kMinPassword) {
        m_password->SetFocus();
        ShowHint(m_passwordHint, kPasswordTooShort, true);
      } else {
        ShowHint(m_passwordHint, kPasswordHint, false);
      }
      return;
    case Field::Password2:
      // A match clears the hint text and also enables the label.
      if (Text(m_password2) != Text(m_password)) {
        m_password2->SetFocus();
        ShowHint(m_password2Hint, kPasswordsDiffer, true);
      } else {
        ShowHint(m_password2Hint, u"", false);
      }
      return;
    case Field::Code:
      // The code hint only changes its text; its enabled state is not touched.
      if (Text(m_code).size() < kCodeLength) {
        m_code->SetFocus();
        m_codeHint->SetText(platform::Utf16ToUtf8(kCodeTooShort));
      } else {
        m_codeHint->SetText("");
      }
      return;
  }
}

void CRegisterWnd::OnFieldFocus(Field field) {
  switch (field) {
    case Field::Account:
      // The normal hint comes back only for more than six code units; a shorter field keeps
      // whatever message is shown.
      if (Text(m_account).size() > 6) ShowHint(m_accountHint, kLengthHint, false);
      break;
    case Field::Nickname:
      if (Text(m_nickname).size() > 6) ShowHint(m_nicknameHint, kLengthHint, false);
      break;
    case Field::Password:
      if (Text(m_password).size() > 6) ShowHint(m_passwordHint, kPasswordHint, false);
      break;
    case Field::Code:
      if (Text(m_code).size() == kCodeLength) m_codeHint->SetText("");
      break;
    case Field::Password2:
      break;
  }
}

void CRegisterWnd::AskAfterPause(Field field) {
  // While typing only a text that keeps the rule is asked about; the rule's message waits
  // until the field is left.
  std::u16string message;
  if (field == Field::Account) {
    const std::u16string account = Text(m_account);
    // Unlike CheckField, this path never changes the hint; only m_askedAccount moves on.
    if (account == m_askedAccount || !CheckAccountRule(account, message, kMessageCapacity)) return;
    m_askedAccount = account;
    m_proxy.CheckAccount(account, message, kMessageCapacity);
  } else {
    const std::u16string nickname = Text(m_nickname);
    // A nickname equal to the account is not asked about.
    if (nickname == m_askedNickname || nickname == Text(m_account) ||
        !CheckNicknameRule(nickname, message, kMessageCapacity)) {
      return;
    }
    m_askedNickname = nickname;
    m_proxy.CheckNickname(nickname, message, kMessageCapacity);
  }
}

// --- Availability answers ---------------------------------------------------------------------

void CRegisterWnd::OnRegisterBusy(std::u16string_view text) {
  // A busy check is asked again when the field is next left.
  m_askedAccount.clear();
  m_askedNickname.clear();
  // The text "ok" counts as no message and leaves the code hint as it is.
  if (text != u"ok" && m_codeHint != nullptr) m_codeHint->SetText(platform::Utf16ToUtf8(text));
}

void CRegisterWnd::OnAccountChecked(std::u16string_view text) {
  if (m_account == nullptr || Text(m_account) != m_askedAccount) return;  // typed on since
  // Only the exact free text counts as available. Any other answer is shown as a field error, and
  // the focus moves to the account.
  if (text == kAccountFreeText) {
    ShowHint(m_accountHint, text, false);
  } else {
    FieldError(m_account, m_accountHint, text);
  }
}

void CRegisterWnd::OnNicknameChecked(std::u16string_view text) {
  if (m_nickname == nullptr || Text(m_nickname) != m_askedNickname) return;
  if (text == kNicknameFreeText) {
    ShowHint(m_nicknameHint, text, false);
  } else {
    FieldError(m_nickname, m_nicknameHint, text);
  }
}

// --- Registration -----------------------------------------------------------------------------

CMissionLogon* CRegisterWnd::RegisterMission() {
  // Without a hand-over, the hall's own mission is used when it exists, is not this window's own
  // and has a manager.
  if (!m_handOver) {
    CMissionLogon* hall = CMissionLogon::Instance();
    if (hall != nullptr && hall != m_ownLogon.get() && hall->GetMissionManager() != nullptr) return hall;
  }
  // Otherwise one mission is made once, set up with this window as its logon sink and inserted
  // into the proxy's manager; later submits reuse it.
  if (!m_ownLogon) {
    m_ownLogon = std::make_unique<CMissionLogon>();
    m_ownLogon->SetLogonSink(this);
    m_proxy.GetManager().InsertMission(*m_ownLogon);
  }
  return m_ownLogon.get();
}

// Checks run in field order and stop at the first failure, which takes the focus: account,
// nickname, password, confirmation, code length, agreement, and then the code itself.
void CRegisterWnd::Submit() {
  std::u16string message;
  const std::u16string account = Text(m_account);
  if (account.empty()) return FieldError(m_account, m_accountHint, kTypeAccount);
  if (!CheckAccountRule(account, message, kMessageCapacity)) return FieldError(m_account, m_accountHint, message);
  const std::u16string nickname = Text(m_nickname);
  if (nickname.empty()) return FieldError(m_nickname, m_nicknameHint, kTypeNickname);
  if (!CheckNicknameRule(nickname, message, kMessageCapacity))
    return FieldError(m_nickname, m_nicknameHint, message);
  if (nickname == account) return FieldError(m_nickname, m_nicknameHint, kSameAsAccount);
  const std::u16string password = Text(m_password);
  if (password.empty()) return FieldError(m_password, m_passwordHint, kTypePassword);
  if (password.size() < kMinPassword) return FieldError(m_password, m_passwordHint, kPasswordTooShort);
  // The confirmation must match before an account is made with a password nobody typed twice.
  if (Text(m_password2) != password) return FieldError(m_password2, m_password2Hint, kPasswordsDiffer);
  const std::u16string code = Text(m_code);
  if (code.size() < kCodeLength) {
    m_code->SetFocus();
    m_code->SetSel(0, -1);
    m_codeHint->SetText(platform::Utf16ToUtf8(kCodeTooShort));
    return;
  }
  if (!m_agreement->IsSelected()) {
    m_codeHint->SetText(platform::Utf16ToUtf8(kAgreementNeeded));
    return;
  }
  // The code is compared as UTF-8 with the verify control's code, exactly, so letter case matters.
  if (platform::Utf16ToUtf8(code) != m_verify->GetCode()) {
    m_code->SetFocus();
    m_code->SetSel(0, -1);
    m_codeHint->SetText(platform::Utf16ToUtf8(kWrongCode));
    return;
  }
  m_codeHint->SetText("");
  CMissionLogon* logon = RegisterMission();
  // A missing mission or a refused request shows the busy text at once.
  if (logon == nullptr || !logon->Register(account, nickname, password, SelectedGender())) {
    OnRegisterBusy(kRegisterBusyText);
  }
}

void CRegisterWnd::OnRegisterResult(platform::LParam argument) {
  // A non-zero argument points at failure data. A new code is drawn, so the next attempt needs a
  // fresh code.
  if (argument != 0) {
    OnRegisterBusy(ReadRegisterFailure(reinterpret_cast<const void*>(argument)).message);
    m_verify->NewCode();
    return;
  }
  // m_registered makes a repeated success event do nothing.
  if (m_registered) return;
  m_registered = true;
  if (!m_handOver) {
    // Inside the hall: the hall's logon mission goes on to sign the new account in.
    Close(1);
    return;
  }
  if (!m_handOver(Text(m_account), Text(m_password))) {
    // The launcher stays with the new account typed in; nothing ends.
    OnRegisterBusy(kHandOverFailed);
    Close(1);
    return;
  }
  Close(1);
  // Success with a hand-over closes the window and then posts a quit with code 0.
  platform::PostQuit(0);
}

void CRegisterWnd::OnLogonLink(int) {}

void CRegisterWnd::OnLogonShut(std::uint8_t shutReason) {
  // A shut reason of 1, or any shut after success, shows nothing.
  if (shutReason != 1 && !m_registered) OnRegisterBusy(kRegisterBusyText);
}

void CRegisterWnd::OnLogonTimeout(LogonDeadline) {
  if (!m_registered) OnRegisterBusy(kRegisterBusyText);
}

// --- Notifications and messages -------------------------------------------------------------------

void CRegisterWnd::Notify(toolkit::TNotifyUI& msg) {
  if (msg.pSender == nullptr || !MissingControls().empty()) return;
  const toolkit::CControlUI* sender = msg.pSender;
  const std::string& name = sender->GetName();
  // Maps the sender to its field, and returns false for any other control.
  const auto fieldOf = [&](Field& field) {
    if (sender == m_account) field = Field::Account;
    else if (sender == m_nickname) field = Field::Nickname;
    else if (sender == m_password) field = Field::Password;
    else if (sender == m_password2) field = Field::Password2;
    else if (sender == m_code) field = Field::Code;
    else return false;
    return true;
  };
  Field field{};
  if (msg.sType == toolkit::kNotifyKillFocus) {
    if (fieldOf(field)) CheckField(field);
  } else if (msg.sType == toolkit::kNotifySetFocus) {
    if (fieldOf(field)) OnFieldFocus(field);
  } else if (msg.sType == toolkit::kNotifyTextChanged) {
    // Each text change sets the field's pause timer, and AskAfterPause runs when that timer fires.
    if (sender == m_account) SetTimer(kRegisterPauseTimerAccount, kRegisterPauseMs);
    if (sender == m_nickname) SetTimer(kRegisterPauseTimerNickname, kRegisterPauseMs);
  } else if (msg.sType == toolkit::kNotifySelectChanged) {
    // Checking the agreement clears the code hint only while it shows the agreement message; other
    // messages stay.
    if (sender == m_agreement && m_agreement->IsSelected() &&
        platform::Utf8ToUtf16(m_codeHint->GetText()) == kAgreementNeeded) {
      m_codeHint->SetText("");
    }
  } else if (msg.sType == toolkit::kNotifyClick) {
    if (name == "BTN_OK") {
      Submit();
    } else if (name == "BTN_REFRESH") {
      m_verify->NewCode();
    } else if (name == "BTN_CLOSE") {
      Close(0);
    } else if (name == "BTN_MIN") {
      Minimize();
    }
  }
}

platform::LResult CRegisterWnd::HandleMessage(std::uint32_t message, platform::WParam wParam,
                                              platform::LParam lParam, bool& handled) {
  switch (message) {
    case kWmPlatformEvent:
      // Every platform event is marked handled, but only the register result is acted on.
      if (wParam == kEventRegisterResult) OnRegisterResult(lParam);
      handled = true;
      return 0;
    case platform::kWmTimer:
      if (wParam == kRegisterPauseTimerAccount || wParam == kRegisterPauseTimerNickname) {
        // The timer is killed before asking, so each pause asks only once.
        KillTimer(static_cast<std::uint32_t>(wParam));
        AskAfterPause(wParam == kRegisterPauseTimerAccount ? Field::Account : Field::Nickname);
        handled = true;
        return 0;
      }
      break;
    case platform::kWmClose:
      // The window unregisters here as well and clears the flag, so the destructor does not
      // unregister again; both timers stop before the base class handles the close.
      if (m_eventsRegistered) {
        if (CPlatformEvent* events = CPlatformEvent::Instance()) events->UnRegisterEventWnd(Handle());
        m_eventsRegistered = false;
      }
      KillTimer(kRegisterPauseTimerAccount);
      KillTimer(kRegisterPauseTimerNickname);
      break;
    default:
      break;
  }
  return CDialogWnd::HandleMessage(message, wParam, lParam, handled);
}

}  // namespace zenvo::windows
