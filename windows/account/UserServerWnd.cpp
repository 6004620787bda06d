/*
 * Runs the user centre, whose four pages (basic profile, details, passwords and security
 * questions) are switched by option tabs. InitWindow checks the required controls, sets input
 * filters, fills the question combos and the fields from CGlobalUserInfo, then asks the user
 * service proxy to read the profile, whose reply refills the fields. Each save button validates
 * its page, puts the first problem in that page's error label and focuses the field, and only then
 * starts a proxy request. Results return through OnServiceResult and OnSecurityReply.
 */
#include "windows/account/UserServerWnd.h"

#include <cstddef>
#include <cstring>

#include "platform/TextCodec.h"
#include "services/AccountRules.h"
#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"
#include "toolkit/Button.h"
#include "toolkit/Combo.h"
#include "toolkit/Container.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "update/EmailAddress.h"
#include "windows/account/SecurityQuestions.h"
#include "windows/account/UserFaceDlg.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {

constexpr std::u16string_view kNoNickname = u"请输入昵称！";
constexpr std::u16string_view kBadEmail = u"Email格式错误！";
constexpr std::u16string_view kNoFullName = u"请输入真实姓名！";
constexpr std::u16string_view kNoMobile = u"请输入手机号码！";
constexpr std::u16string_view kNoAddress = u"请输入地址！";
constexpr std::u16string_view kNoOld = u"请输入旧密码！";
constexpr std::u16string_view kNoNew = u"请输入新密码！";
constexpr std::u16string_view kNoConfirm = u"请输入确认密码！";
constexpr std::u16string_view kSameAsOld = u"新旧密码不能相同！";
constexpr std::u16string_view kConfirmDiffers = u"新密码与确认密码必须相同！";
constexpr std::u16string_view kSameQuestions = u"密保问题不能重复，请重新选择！";
constexpr std::u16string_view kNoAnswer = u"密保内容不能为空！";
constexpr std::u16string_view kNoDocument = u"证件号码不能为空！";
constexpr std::u16string_view kNoSecurityEmail = u"邮箱不能为空！";
constexpr std::u16string_view kNotStarted = u"服务器连接失败，请检查网络配置以及网络连接状况！";
// The limit handed to CheckNicknameRule and CheckPasswordRule together with their rule message.
constexpr std::size_t kRuleTextMax = 127;
// Stored face ids are shown modulo 13: face id 20 shows face 7.
constexpr int kFaceCount = 13;

// Keeps at most `max` UTF-16 units; shorter text is returned unchanged.
std::u16string Cut(std::u16string text, std::size_t max) {
  if (text.size() > max) text.resize(max);
  return text;
}

// The document number: letters, digits, "_" and characters beyond ASCII.
bool DocumentCharacter(char32_t c) {
  // Any c >= 128 passes, so every non-ASCII character is allowed alongside ASCII letters, digits
  // and "_".
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c >= 128;
}
bool AsciiOnly(char32_t c) {
  return c < 128;
}

// Writes a text into a packed record's field at `offset` (`Bytes` wide).
template <std::size_t Bytes>
void PutText(tagSecurityQuestions& record, std::size_t offset, std::u16string_view text) {
  // Writes raw bytes at `offset`, so Bytes must be that field's size and offset its offsetof, or
  // neighbouring fields are overwritten.
  SetPackedText<Bytes>(reinterpret_cast<std::uint8_t*>(&record) + offset, text);
}

}  // namespace

std::string FaceButtonImage(std::uint32_t faceNumber) {
  // Face 7 gives "file='face\7.png' dest='2,2,60,58'".
  return "file='face\\" + std::to_string(faceNumber) + ".png' dest='2,2,60,58'";
}

CUserServerWnd::CUserServerWnd() {
  m_proxy.SetSink(this);
  // The face choice is a member function object; the default runs the modal face dialog over this
  // window, and ChooseFace treats an empty one as no choice.
  m_chooseFace = [](CUserServerWnd& window) { return RunFaceChoice(window.Handle()); };
}

CUserServerWnd::~CUserServerWnd() {
  m_proxy.SetSink(nullptr);
}

CUserServerWnd* CUserServerWnd::Find() {
  return FindOpenWindow<CUserServerWnd>(kUserServerWndClass);
}

void CUserServerWnd::InitWindow() {
  CAccountWnd::InitWindow();
  Require<CContainerUI>("HLAY_TITLE");
  Require<CTabLayoutUI>("TAY_1");
  for (const char* name : {"OPN_JBZL", "OPN_XXZL", "OPN_MMXG", "OPN_MBSZ", "OPN_BOY", "OPN_GIRL"})
    Require<COptionUI>(name);
  for (const char* name : {"LBL_BANK", "LBL_JB", "LBL_XYD", "LBL_JQ", "LBL_JBZL_ERROR", "LBL_XXZL_ERROR",
                           "LBL_MM_ERROR", "LBL_BXG_ERROR"})
    Require<CLabelUI>(name);
  for (const char* name :
       {"TXT_NC", "TXT_EMAIL", "TXT_QQ", "TXT_ZSXM", "TXT_SJHM", "TXT_GDDH", "TXT_DZ", "TXT_MM_JMM",
        "TXT_MM_XMM", "TXT_MM_QRMM", "TXT_BXG_JMM", "TXT_BXG_XMM", "TXT_BXG_QRMM", "TXT_ONE", "TXT_TWO",
        "TXT_THREE", "TXT_ZJLX", "TXT_ZJHAO", "TXT_YOUXIANG"})
    Require<CEditUI>(name);
  Require<CButtonUI>("BTN_FACE");
  Require<CButtonUI>("BTN_CHANGEFACE");
  for (const char* name : {"MIBAO_ONE", "MIBAO_TWO", "MIBAO_THREE"}) Require<CComboUI>(name);
  // If any required control is missing, setup stops here, so the later FindControl results are
  // used without null checks.
  if (!MissingControls().empty()) return;

  // The document number accepts only DocumentCharacter input, while QQ, landline and mobile accept
  // only ASCII digits.
  FindControl<CEditUI>("TXT_ZJHAO")->SetCharFilter(DocumentCharacter);
  for (const char* name : {"TXT_QQ", "TXT_GDDH", "TXT_SJHM"}) {
    FindControl<CEditUI>(name)->SetCharFilter(AsciiOnly);
    FindControl<CEditUI>(name)->SetNumberOnly(true);
  }
  // The three combos start on questions 0, 1 and 2, so an untouched selection already passes
  // QuestionsDiffer.
  FillQuestionCombo(FindControl<CComboUI>("MIBAO_ONE"), 0);
  FillQuestionCombo(FindControl<CComboUI>("MIBAO_TWO"), 1);
  FillQuestionCombo(FindControl<CComboUI>("MIBAO_THREE"), 2);
  Fill();
  ShowPage(0);
  // The fields already show the cached user info, so the window is usable even if the profile read
  // cannot start.
  if (!m_proxy.ReadProfile()) Say(kNotStarted, false);
}

void CUserServerWnd::Fill() {
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  if (user == nullptr) return;
  SetTextOf("TXT_NC", FixedText(user->nickname));
  SetTextOf("LBL_BANK", std::to_string(user->insureScore));
  SetTextOf("LBL_JB", std::to_string(user->panelScore));
  SetTextOf("LBL_XYD", std::to_string(user->score));
  SetTextOf("LBL_JQ", std::to_string(user->displayScore));
  const tagUserExtendedProfile& profile = user->extendedProfile;
  SetTextOf("TXT_EMAIL", PackedText<sizeof profile.szEmail>(profile.szEmail));
  SetTextOf("TXT_QQ", PackedText<sizeof profile.szQQ>(profile.szQQ));
  SetTextOf("TXT_ZSXM", PackedText<sizeof profile.szFullName>(profile.szFullName));
  SetTextOf("TXT_GDDH", PackedText<sizeof profile.szLandline>(profile.szLandline));
  SetTextOf("TXT_SJHM", PackedText<sizeof profile.szMobile>(profile.szMobile));
  SetTextOf("TXT_DZ", PackedText<sizeof profile.szAddress>(profile.szAddress));
  // Does not reduce a stored face id modulo 13 before display, so ids of 13 and above never appear
  // as such.
  ShowFace(user->faceId % kFaceCount);
  // Gender 1 selects OPN_BOY; any other value selects OPN_GIRL.
  FindControl<COptionUI>(user->gender == 1 ? "OPN_BOY" : "OPN_GIRL")->Selected(true, false);
}

void CUserServerWnd::ShowFace(std::uint32_t number) {
  m_faceNumber = number;
  if (auto* face = FindControl<CButtonUI>("BTN_FACE")) face->SetNormalImage(FaceButtonImage(number));
}

void CUserServerWnd::Notify(TNotifyUI& msg) {
  if (msg.sType == kNotifyClick && msg.pSender != nullptr) OnClick(msg.pSender->GetName());
}

void CUserServerWnd::OnClick(const std::string& name) {
  if (name == "BTN_CLOSE") {
    Close(0);
  } else if (name == "OPN_JBZL") {
    ShowPage(0);
  } else if (name == "OPN_XXZL") {
    ShowPage(1);
  } else if (name == "OPN_MMXG") {
    ShowPage(2);
  } else if (name == "OPN_MBSZ") {
    ShowPage(3);
  } else if (name == "BTN_FACE" || name == "BTN_CHANGEFACE") {
    ChooseFace();
  } else if (name == "BTN_JBZL_SAVE") {
    SaveBasic();
  } else if (name == "BTN_XXZL_SAVE") {
    SaveDetails();
  } else if (name == "BTN_MMXG_MM_SAVE") {
    SavePassword(false);
  } else if (name == "BTN_MMXG_BXX_SAVE") {
    SavePassword(true);
  } else if (name == "BTN_MIBAO_QUESTION_SAVE") {
    SaveSecurity();
  }
}

void CUserServerWnd::ShowPage(int page) {
  FindControl<CTabLayoutUI>("TAY_1")->SelectItem(page);
  // `page` must be 0 … 3, because it indexes kTabs directly.
  static constexpr const char* kTabs[] = {"OPN_JBZL", "OPN_XXZL", "OPN_MMXG", "OPN_MBSZ"};
  if (auto* tab = FindControl<COptionUI>(kTabs[page])) tab->Selected(true, false);
}

// Puts the message in the page's error label and moves focus to the offending field; callers
// `return` it to stop at the first problem.
void CUserServerWnd::Refuse(const char* errorLine, std::u16string_view text, const char* field) {
  SetTextOf(errorLine, text);
  FocusControl(field);
}

void CUserServerWnd::SaveBasic() {
  // Clears any earlier error so a passing save leaves the label empty.
  SetTextOf("LBL_JBZL_ERROR", std::string());
  const std::u16string nickname = TextOf("TXT_NC");
  if (nickname.empty()) return Refuse("LBL_JBZL_ERROR", kNoNickname, "TXT_NC");
  std::u16string rule;
  if (!CheckNicknameRule(nickname, rule, kRuleTextMax)) return Refuse("LBL_JBZL_ERROR", rule, "TXT_NC");
  const std::u16string email = TextOf("TXT_EMAIL");
  // The email is optional and is checked only when filled in.
  if (!email.empty() && !IsEmailAddress(email)) return Refuse("LBL_JBZL_ERROR", kBadEmail, "TXT_EMAIL");
  // Both SaveBasic and SaveDetails send the whole profile, so each also carries the other page's
  // current fields.
  SaveProfile();
}

void CUserServerWnd::SaveDetails() {
  SetTextOf("LBL_XXZL_ERROR", std::string());
  if (TextOf("TXT_ZSXM").empty()) return Refuse("LBL_XXZL_ERROR", kNoFullName, "TXT_ZSXM");
  if (TextOf("TXT_SJHM").empty()) return Refuse("LBL_XXZL_ERROR", kNoMobile, "TXT_SJHM");
  if (TextOf("TXT_DZ").empty()) return Refuse("LBL_XXZL_ERROR", kNoAddress, "TXT_DZ");
  SaveProfile();
}

void CUserServerWnd::SaveProfile() {
  // Each field is cut to a fixed length before sending; for example, a 14-digit mobile number goes
  // out as its first 11 digits.
  UserProfileChange change;
  change.nickname = Cut(TextOf("TXT_NC"), 31);
  change.qq = Cut(TextOf("TXT_QQ"), 15);
  change.email = Cut(TextOf("TXT_EMAIL"), 32);
  // Gender is 1 when OPN_BOY is selected, and 0 otherwise.
  change.gender = FindControl<COptionUI>("OPN_BOY")->IsSelected() ? 1 : 0;
  change.fullName = Cut(TextOf("TXT_ZSXM"), 15);
  change.mobile = Cut(TextOf("TXT_SJHM"), 11);
  change.landline = Cut(TextOf("TXT_GDDH"), 32);
  change.address = Cut(TextOf("TXT_DZ"), 127);
  if (!m_proxy.ChangeProfile(change)) Say(kNotStarted, true);
}

// One routine serves both the login password and the safe-box password; `safeBox` picks the
// fields, the error label and the proxy call. The checks run in a fixed order and stop at the
// first failure, so an empty old password is reported even when the confirmation also differs.
void CUserServerWnd::SavePassword(bool safeBox) {
  const char* oldField = safeBox ? "TXT_BXG_JMM" : "TXT_MM_JMM";
  const char* newField = safeBox ? "TXT_BXG_XMM" : "TXT_MM_XMM";
  const char* confirmField = safeBox ? "TXT_BXG_QRMM" : "TXT_MM_QRMM";
  const char* errorLine = safeBox ? "LBL_BXG_ERROR" : "LBL_MM_ERROR";
  SetTextOf(errorLine, std::string());
  const std::u16string oldPassword = TextOf(oldField);
  const std::u16string newPassword = TextOf(newField);
  const std::u16string confirmation = TextOf(confirmField);
  if (oldPassword.empty()) return Refuse(errorLine, kNoOld, oldField);
  if (newPassword.empty()) return Refuse(errorLine, kNoNew, newField);
  std::u16string rule;
  if (!CheckPasswordRule(newPassword, rule, kRuleTextMax)) return Refuse(errorLine, rule, newField);
  if (confirmation.empty()) return Refuse(errorLine, kNoConfirm, confirmField);
  if (newPassword == oldPassword) return Refuse(errorLine, kSameAsOld, newField);
  if (newPassword != confirmation) return Refuse(errorLine, kConfirmDiffers, confirmField);
  const bool started = safeBox ? m_proxy.ChangeSafePassword(oldPassword, newPassword)
                               : m_proxy.ChangePassword(oldPassword, newPassword);
  if (!started) Say(kNotStarted, true);
}

void CUserServerWnd::SaveSecurity() {
  const char* combos[] = {"MIBAO_ONE", "MIBAO_TWO", "MIBAO_THREE"};
  const char* answers[] = {"TXT_ONE", "TXT_TWO", "TXT_THREE"};
  int chosen[3];
  // These are the selected indexes, and QuestionsDiffer compares them pairwise.
  for (int i = 0; i < 3; ++i) chosen[i] = FindControl<CComboUI>(combos[i])->GetCurSel();
  // No further checks run once two questions repeat.
  if (!QuestionsDiffer(chosen[0], chosen[1], chosen[2])) return Say(kSameQuestions, true);
  for (const char* answer : answers) {
    if (TextOf(answer).empty()) return Say(kNoAnswer, true);
  }
  if (TextOf("TXT_ZJHAO").empty()) return Say(kNoDocument, true);
  if (TextOf("TXT_YOUXIANG").empty()) return Say(kNoSecurityEmail, true);

  // The record belongs to the proxy and is filled in place, since SendSecurityQuestions takes no
  // arguments. It is zeroed first so every byte not written below is zero.
  tagSecurityQuestions& record = m_proxy.SecurityRecord();
  std::memset(&record, 0, sizeof record);
  // Without user info, the account, id and password digest stay zeroed.
  if (const CGlobalUserInfo* user = CGlobalUserInfo::Instance()) {
    PutText<sizeof record.szAccounts>(record, offsetof(tagSecurityQuestions, szAccounts),
                                      FixedText(user->account));
    record.dwUserID = user->userId;
    PutText<sizeof record.szPassword>(record, offsetof(tagSecurityQuestions, szPassword),
                                      FixedText(user->passwordDigest));
  }
  // Question and answer slots are kText bytes each, and slot i begins at its array's offset plus i
  // x kText. A question is stored as its combo text, not its index.
  constexpr std::size_t kText = sizeof record.szQuestion[0];
  for (int i = 0; i < 3; ++i) {
    PutText<kText>(record, offsetof(tagSecurityQuestions, szQuestion) + i * kText,
                   platform::Utf8ToUtf16(FindControl<CComboUI>(combos[i])->GetText()));
    PutText<kText>(record, offsetof(tagSecurityQuestions, szAnswer) + i * kText, TextOf(answers[i]));
  }
  // The document type is always sent as 1.
  record.cbDocumentType = 1;
  PutText<sizeof record.szDocumentNumber>(record, offsetof(tagSecurityQuestions, szDocumentNumber),
                                          TextOf("TXT_ZJHAO"));
  PutText<sizeof record.szEmail>(record, offsetof(tagSecurityQuestions, szEmail), TextOf("TXT_YOUXIANG"));
  if (!m_proxy.SendSecurityQuestions()) Say(kNotStarted, true);
}

void CUserServerWnd::ChooseFace() {
  // Any negative number, including the -1 of a cancelled or failed choice, leaves the shown face
  // unchanged.
  const int number = m_chooseFace ? m_chooseFace(*this) : -1;
  if (number < 0) return;
  ShowFace(static_cast<std::uint32_t>(number));
  // Refreshes the hall frame so the new face shows there too.
  RefreshFramePanel();
}

void CUserServerWnd::OnServiceResult(std::u16string_view message, bool success, UserServiceRequest kind) {
  // A successful profile read only refreshes the fields and says nothing.
  if (kind == UserServiceRequest::ReadProfile && success) {
    Fill();
    return;
  }
  // A changed nickname or gender shows on the hall frame too.
  if (success && kind == UserServiceRequest::ChangeProfile) RefreshFramePanel();
  // Every other result shows the server's message, if one came with it.
  if (!message.empty()) Say(message, true);
}

void CUserServerWnd::OnSecurityReply(std::u16string_view message) {
  if (!message.empty()) Say(message, true);
}

}  // namespace zenvo::windows
