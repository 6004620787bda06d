/*
 * Implements the two security dialogs on a shared base. The base fills the question combos and
 * answer edits, checks them and packs them into a request record, and runs one request per click
 * through its own mission manager. A click validates the fields and fills m_request, and
 * StartRequest activates the mission. OnMissionLink then sends Packet() under kMainUserService
 * with the subclass's SubCommand, and OnMissionRead concludes the mission and passes the server's
 * text to OnReply. m_pending links these steps: it is set on start, cleared on finish or shut, and
 * it blocks repeat clicks and drops links that carry no request.
 */
#include "windows/register/SecurityDialogs.h"

#include <cstring>

#include "platform/TextCodec.h"
#include "services/AccountRules.h"
#include "services/LogonRecords.h"
#include "shell/FixedText.h"
#include "shell/KQEncrypt.h"
#include "shell/PlatformEvent.h"
#include "toolkit/Button.h"
#include "toolkit/Combo.h"
#include "toolkit/Container.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "windows/dialogs/CommonDialogs.h"

namespace zenvo::windows {
namespace {

using toolkit::CEditUI;
using toolkit::CLabelUI;

constexpr std::u16string_view kSameQuestion = u"密保问题不能重复，请重新选择！";
constexpr std::u16string_view kNoAnswer = u"密保内容不能为空！";
constexpr std::u16string_view kNoAccount = u"账号不能为空！";
constexpr std::u16string_view kNoPassword = u"密码不能为空！";
constexpr std::u16string_view kNewPasswordHint = u"6-18位字符(区分大小写)!";
constexpr std::u16string_view kRetypeHint = u"密码需要6-18位字符!";
constexpr std::u16string_view kLengthWrong = u"密码需6-18位字符";
constexpr std::u16string_view kLengthHint = u"6-18位字符";
constexpr std::u16string_view kPasswordsDiffer = u"前后密码不一致,请重新输入!";
constexpr std::u16string_view kUnlockBusy = u"由于当前服务器处理繁忙，账号解锁操作处理失败，请稍后再重试";
constexpr std::u16string_view kUnreachable = u"服务器连接失败，请检查网络配置以及网络连接状况！";
// Hints use grey for guidance and red for an error.
constexpr toolkit::Color kRed = 0xFFFF0000;
constexpr toolkit::Color kGrey = 0xFF808080;
constexpr std::size_t kPasswordMin = 6;
constexpr std::size_t kPasswordMax = 18;
constexpr std::size_t kRecoveryAccountChars = 31;
constexpr std::size_t kFieldBytes = 64;  // a 32-character text

// The two arrays are index-aligned: combo i pairs with answer edit i.
const char* const kQuestionCombos[3] = {"MIBAO_ONE", "MIBAO_TWO", "MIBAO_THREE"};
const char* const kAnswerEdits[3] = {"TXT_ONE", "TXT_TWO", "TXT_THREE"};

std::u16string Utf16(const std::string& text) {
  return platform::Utf8ToUtf16(text);
}

void SetText(CLabelUI* label, std::u16string_view text, toolkit::Color color) {
  label->SetTextColor(color);
  label->SetText(platform::Utf16ToUtf8(text));
}

}  // namespace

// --- Shared -----------------------------------------------------------------------------------

CSecurityAnswersDlg::CSecurityAnswersDlg() {
  // The dialog joins its own manager as the only mission at construction, so StartRequest can
  // activate it later; the destructor removes it again.
  m_manager.InsertMission(*this);
}

CSecurityAnswersDlg::~CSecurityAnswersDlg() {
  // Leave the manager before it goes; its close then reaches nobody.
  m_manager.DeleteMission(*this);
}

void CSecurityAnswersDlg::InitWindow() {
  CDialogWnd::InitWindow();
  for (int i = 0; i < 3; ++i) {
    m_questions[i] = Require<toolkit::CComboUI>(kQuestionCombos[i]);
    m_answers[i] = Require<CEditUI>(kAnswerEdits[i]);
  }
  Require<toolkit::CButtonUI>("BTN_CLOSE");
  // Each combo gets the full question list and preselects item i, so the combos start on questions
  // 0, 1 and 2 and pass CheckAnswers until the player changes them. A missing control stops the
  // setup at that pair.
  for (int i = 0; i < 3; ++i) {
    if (m_questions[i] == nullptr || m_answers[i] == nullptr) return;
    m_questions[i]->RemoveAll();
    for (const std::u16string_view question : kSecurityQuestions) {
      m_questions[i]->AddString(platform::Utf16ToUtf8(question));
    }
    m_questions[i]->SelectItem(i, false);
    m_answers[i]->SetMaxChar(16);
  }
}

// A selection outside the list, such as -1 when nothing is chosen, gives an empty text, which
// WriteAnswers then packs as it is.
std::u16string CSecurityAnswersDlg::Question(int index) const {
  const int chosen = m_questions[index]->GetCurSel();
  if (chosen < 0 || chosen >= static_cast<int>(kSecurityQuestions.size())) return {};
  return std::u16string(kSecurityQuestions[chosen]);
}

std::u16string CSecurityAnswersDlg::Answer(int index) const {
  return Utf16(m_answers[index]->GetText());
}

// Selection indices are compared, not texts. For example, 0, 1, 1 fails on b == c, and two combos
// with no selection (-1, -1) also count as the same question.
bool CSecurityAnswersDlg::CheckAnswers() {
  const int a = m_questions[0]->GetCurSel();
  const int b = m_questions[1]->GetCurSel();
  const int c = m_questions[2]->GetCurSel();
  if (a == b || a == c || b == c) {
    ShowMessageBox(Handle(), kSameQuestion, true);
    return false;
  }
  // The first empty answer in order takes the focus. Only a truly empty text fails, so spaces
  // count as an answer.
  for (int i = 0; i < 3; ++i) {
    if (Answer(i).empty()) {
      ShowMessageBox(Handle(), kNoAnswer, true);
      m_answers[i]->SetFocus();
      return false;
    }
  }
  return true;
}

// Six 64-byte fields follow questionsOffset: question i at offset + 64·i and answer i at offset +
// 64·(3+i). For example, answer 1 starts at offset + 256, and the block covers 384 bytes.
void CSecurityAnswersDlg::WriteAnswers(void* record, std::size_t questionsOffset) const {
  auto* bytes = static_cast<std::uint8_t*>(record) + questionsOffset;
  for (int i = 0; i < 3; ++i) {
    SetPackedText<kFieldBytes>(bytes + kFieldBytes * i, Question(i));
    SetPackedText<kFieldBytes>(bytes + kFieldBytes * (3 + i), Answer(i));
  }
}

// A repeat click while a request is open returns true without a second activation. If activation
// fails, pending is cleared so the next click can try again.
bool CSecurityAnswersDlg::StartRequest() {
  if (m_pending) return true;  // the packet of this click is on its way
  m_pending = true;
  if (m_manager.ActivateMission(*this, false)) return true;
  m_pending = false;
  return false;
}

void CSecurityAnswersDlg::FinishRequest() {
  m_pending = false;
  m_manager.ConcludeMission(*this, false);
}

// The packet goes out only while a request is pending, so a link with no click behind it sends
// nothing.
bool CSecurityAnswersDlg::OnMissionLink(int errorCode) {
  if (errorCode != 0 || !m_pending) return true;  // a failed link is followed by its close
  const std::span<const std::uint8_t> packet = Packet();
  m_manager.SendData(kMainUserService, SubCommand(), packet.data(), static_cast<std::uint16_t>(packet.size()));
  return true;
}

// Pending is cleared before reporting so the next click can start again. A shut with reason 1 is
// not reported; any other reason while waiting goes to OnUnreachable.
bool CSecurityAnswersDlg::OnMissionShut(std::uint8_t shutReason) {
  const bool waiting = m_pending;
  m_pending = false;
  if (waiting && shutReason != 1) OnUnreachable();
  return true;
}

// Other commands pass through with true, and a reply shorter than a code plus its text is refused
// with false.
bool CSecurityAnswersDlg::OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) {
  if (command.mainCommand != kMainUserService) return true;
  if (command.subCommand != kSubServiceSuccess && command.subCommand != kSubServiceFailure) return true;
  if (data == nullptr || dataSize < kCodeAndTextMinSize) return false;  // not a reply of this request
  const bool wasPending = m_pending;
  // The request is concluded before OnReply runs, because OnReply may show a modal box or close
  // the window. A success that arrives with no pending request is dropped, but a failure is still
  // shown.
  FinishRequest();
  const std::u16string text = ReadTextAt(data, dataSize, kCodeAndTextMinSize);
  if (command.subCommand == kSubServiceSuccess && !wasPending) return true;
  OnReply(command.subCommand == kSubServiceSuccess, text);
  return true;
}

// --- Password recovery --------------------------------------------------------------------------

CDuiFRMEncrypted::CDuiFRMEncrypted(std::u16string account) : m_account(std::move(account)) {
  // Longer accounts are cut to their first 31 characters.
  if (m_account.size() > kRecoveryAccountChars) m_account.resize(kRecoveryAccountChars);
}

void CDuiFRMEncrypted::InitWindow() {
  CSecurityAnswersDlg::InitWindow();
  auto* pages = Require<toolkit::CTabLayoutUI>("MODIFY_PASS");
  m_newPassword = Require<CEditUI>("NewPASSWORDOne");
  m_newPassword2 = Require<CEditUI>("NewPASSWORDTwo");
  m_newPasswordHint = Require<CLabelUI>("LabelUIPassOne");
  m_newPassword2Hint = Require<CLabelUI>("LabelUIPassTwo");
  Require<toolkit::CButtonUI>("BTN_YANZHENGMIBAO");
  // Setup beyond the lookups runs only when every required control was found, and Notify checks
  // the same condition.
  if (!MissingControls().empty()) return;
  pages->SelectItem(0);
  for (CEditUI* edit : {m_newPassword, m_newPassword2}) {
    edit->SetPasswordMode(true);
    edit->SetMaxChar(16);
  }
  // LBL_ACCOUNT is optional. With no account passed in, it asks the player to type one in the
  // login window first.
  if (auto* account = FindControl<CLabelUI>("LBL_ACCOUNT")) {
    account->SetText(m_account.empty() ? std::string("请先在登录窗口输入要找回密码的帐号")
                                       : "帐号：" + platform::Utf16ToUtf8(m_account));
  }
  m_answers[0]->SetFocus();
}

std::span<const std::uint8_t> CDuiFRMEncrypted::Packet() const {
  return {reinterpret_cast<const std::uint8_t*>(&m_request), sizeof m_request};
}

void CDuiFRMEncrypted::ClearPasswords() {
  m_newPassword->SetText("");
  m_newPassword2->SetText("");
}

// Checks run in this order: pending, answers, new passwords, rule, account. The answers are
// written into m_request before the password checks, so GetRequest shows them even when a later
// check stops the click.
void CDuiFRMEncrypted::Verify() {
  if (IsPending()) return;
  if (!CheckAnswers()) return;
  m_request = {};
  WriteAnswers(&m_request, offsetof(tagSecurityQuestions, szQuestion));

  const std::u16string password = Utf16(m_newPassword->GetText());
  const std::u16string password2 = Utf16(m_newPassword2->GetText());
  // The edit takes the focus first: gaining it resets the grey hint, which the red one replaces.
  if (password.empty()) {
    ClearPasswords();
    m_newPassword->SetFocus();
    SetText(m_newPasswordHint, kNewPasswordHint, kRed);
    return;
  }
  if (password2.empty()) {
    m_newPassword2->SetFocus();
    SetText(m_newPassword2Hint, kRetypeHint, kRed);
    return;
  }
  // On a mismatch both edits are emptied and the player types the new password twice again.
  if (password != password2) {
    ShowMessageBox(Handle(), kPasswordsDiffer, true);
    ClearPasswords();
    m_newPassword->SetFocus();
    return;
  }
  // The new password keeps the rule every password keeps.
  std::u16string message;
  if (!CheckPasswordRule(password, message)) {
    m_newPassword->SetFocus();
    SetText(m_newPasswordHint, message, kRed);
    return;
  }
  if (m_account.empty()) {
    ShowMessageBox(Handle(), kNoAccount, true);
    return;
  }
  // Only the digest of the new password goes into the record, never the typed text.
  SetPackedText<sizeof m_request.szPassword>(m_request.szPassword, CKQEncrypt::PasswordDigest(password));
  SetPackedText<sizeof m_request.szAccounts>(m_request.szAccounts, m_account);
  if (!StartRequest()) OnUnreachable();
}

// A success shows the server's text and closes with 1. A refusal empties both password edits and
// shows the text only when the server sent one.
void CDuiFRMEncrypted::OnReply(bool success, std::u16string_view text) {
  if (success) {
    ShowMessageBox(Handle(), text, true);
    Close(1);
    return;
  }
  ClearPasswords();
  if (!text.empty()) ShowMessageBox(Handle(), text, true);
}

void CDuiFRMEncrypted::OnUnreachable() {
  ShowMessageBox(Handle(), kUnreachable, true);
}

// Length is counted in UTF-16 units, and a length from 6 to 18 leaves the hint alone. For example,
// with 4 characters, leaving the edit shows the red "密码需6-18位字符", and entering it again erases the
// text and shows the grey hint. Typing cannot go past 16 because of SetMaxChar.
void CDuiFRMEncrypted::PasswordHint(CEditUI* edit, CLabelUI* label, bool focused) {
  const std::size_t length = Utf16(edit->GetText()).size();
  if (length >= kPasswordMin && length <= kPasswordMax) return;
  if (focused) {
    edit->SetText("");
    SetText(label, kLengthHint, kGrey);
  } else {
    SetText(label, kLengthWrong, kRed);
  }
}

void CDuiFRMEncrypted::Notify(toolkit::TNotifyUI& msg) {
  if (msg.pSender == nullptr || !MissingControls().empty()) return;
  const std::string& name = msg.pSender->GetName();
  const bool focusChange = msg.sType == toolkit::kNotifySetFocus || msg.sType == toolkit::kNotifyKillFocus;
  // Focus changes on the two new-password edits only drive their hints; every other action here is
  // a click.
  if (focusChange && (msg.pSender == m_newPassword || msg.pSender == m_newPassword2)) {
    const bool first = msg.pSender == m_newPassword;
    PasswordHint(first ? m_newPassword : m_newPassword2, first ? m_newPasswordHint : m_newPassword2Hint,
                 msg.sType == toolkit::kNotifySetFocus);
  } else if (msg.sType == toolkit::kNotifyClick) {
    if (name == "BTN_YANZHENGMIBAO") {
      Verify();
    } else if (name == "BTN_CLOSE") {
      Close(-1);
    }
  }
}

platform::LResult CDuiFRMEncrypted::HandleMessage(std::uint32_t message, platform::WParam wParam,
                                                  platform::LParam lParam, bool& handled) {
  if (message == kWmPlatformEvent) {
    handled = true;  // platform events are not for this dialog
    return 0;
  }
  return CSecurityAnswersDlg::HandleMessage(message, wParam, lParam, handled);
}

// --- Unlock -------------------------------------------------------------------------------------

void CDuiFRMReleaseLock::InitWindow() {
  CSecurityAnswersDlg::InitWindow();
  m_account = Require<CEditUI>("USERNAMEACCOUNT");
  m_lockPassword = Require<CEditUI>("LOCK_PASS");
  Require<toolkit::CButtonUI>("BTN_ENTER_TO_LOCK");
  Require<toolkit::CButtonUI>("BTN_CANCEL");
  if (!MissingControls().empty()) return;
  m_account->SetMaxChar(32);
  m_lockPassword->SetPasswordMode(true);
  m_lockPassword->SetMaxChar(16);
  m_account->SetFocus();
}

std::span<const std::uint8_t> CDuiFRMReleaseLock::Packet() const {
  return {reinterpret_cast<const std::uint8_t*>(&m_request), sizeof m_request};
}

// Checks run in this order: account, lock password, answers. Unlike Verify, m_request is reset and
// filled only after every check passes.
void CDuiFRMReleaseLock::Unlock() {
  if (IsPending()) return;
  const std::u16string account = Utf16(m_account->GetText());
  if (account.empty()) {
    ShowMessageBox(Handle(), kNoAccount, true);
    m_account->SetFocus();
    return;
  }
  const std::u16string password = Utf16(m_lockPassword->GetText());
  if (password.empty()) {
    ShowMessageBox(Handle(), kNoPassword, true);
    m_lockPassword->SetFocus();
    return;
  }
  if (!CheckAnswers()) return;
  m_request = {};
  SetPackedText<sizeof m_request.szAccounts>(m_request.szAccounts, account);
  SetPackedText<sizeof m_request.szPassword>(m_request.szPassword, CKQEncrypt::PasswordDigest(password));
  WriteAnswers(&m_request, offsetof(tagReleaseLock, szQuestion));
  if (!StartRequest()) OnUnreachable();
}

// A refusal leaves the fields as typed, so the player can correct one of them and click again.
void CDuiFRMReleaseLock::OnReply(bool success, std::u16string_view text) {
  if (success) {
    ShowMessageBox(Handle(), text, true);
    Close(1);
    return;
  }
  if (!text.empty()) ShowMessageBox(Handle(), text, true);
}

// A lost or failed connection reports the busy-server text here rather than the connection-failure
// text used for recovery.
void CDuiFRMReleaseLock::OnUnreachable() {
  ShowMessageBox(Handle(), kUnlockBusy, false);
}

// Only clicks matter, and BTN_CLOSE and BTN_CANCEL both close with -1.
void CDuiFRMReleaseLock::Notify(toolkit::TNotifyUI& msg) {
  if (msg.pSender == nullptr || msg.sType != toolkit::kNotifyClick || !MissingControls().empty()) return;
  const std::string& name = msg.pSender->GetName();
  if (name == "BTN_ENTER_TO_LOCK") {
    Unlock();
  } else if (name == "BTN_CLOSE" || name == "BTN_CANCEL") {
    Close(-1);
  }
}

}  // namespace zenvo::windows
