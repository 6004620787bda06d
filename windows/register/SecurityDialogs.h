// The two account-security dialogs opened beside the registration window. Each is a request of
// its own: it holds a mission manager (a connection to the login server) with itself as the one
// mission, and sends one packet of main command 3 when the connection is up.
//
// CDuiFRMEncrypted ("密保验证", resource "134", 410 x 470): a forgotten password is replaced
// after the account's three security questions are answered (sub command 105, 647 bytes).
// CDuiFRMReleaseLock ("密保验证", resource "141", 380 x 430): an account bound to another
// machine is released with its safe-box password and the security answers (sub command 106,
// 514 bytes). Both hear 900 (done) and 901 (refused) with a code and the server's text.
//
// Controls of both skins:
//
// | Name                                 | Kind   | Required | Use                          |
// |--------------------------------------|--------|----------|------------------------------|
// | MIBAO_ONE, MIBAO_TWO, MIBAO_THREE    | Combo  | yes      | the three questions          |
// | TXT_ONE, TXT_TWO, TXT_THREE          | Edit   | yes      | the answers, at most 16      |
// | BTN_CLOSE                            | Button | yes      | close                        |
//
// "134" also:
//
// | MODIFY_PASS                          | TabLayout | yes   | page 0 shown                 |
// | NewPASSWORDOne, NewPASSWORDTwo       | Edit   | yes      | the new password twice       |
// | LabelUIPassOne, LabelUIPassTwo       | Label  | yes      | their hints                  |
// | BTN_YANZHENGMIBAO                    | Button | yes      | check the answers and change |
// | LBL_ACCOUNT                          | Label  | no       | the account being recovered  |
//
// "141" also:
//
// | USERNAMEACCOUNT                      | Edit   | yes      | the account, at most 32      |
// | LOCK_PASS                            | Edit   | yes      | the safe-box password        |
// | BTN_ENTER_TO_LOCK                    | Button | yes      | unlock                       |
// | BTN_CANCEL                           | Button | yes      | close with -1                |
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/ServiceRecords.h"
#include "transport/MissionManager.h"
#include "windows/dialogs/DialogWnd.h"

namespace zenvo::toolkit {
class CComboUI;
class CEditUI;
class CLabelUI;
}  // namespace zenvo::toolkit

namespace zenvo::windows {

inline constexpr char kRecoveryWindowClass[] = "CDuiFRMEncrypted";
inline constexpr char kRecoverySkin[] = "134";
inline constexpr char kUnlockWindowClass[] = "CDuiFRMReleaseLock";
inline constexpr char kUnlockSkin[] = "141";
inline constexpr char kSecurityTitle[] = "密保验证";

// The questions each combo offers, in order; the first combo preselects the first, the second
// the second, the third the third.
inline constexpr std::array<std::u16string_view, 14> kSecurityQuestions = {
    u"您母亲的姓名是",       u"您父亲的姓名是",       u"您配偶的姓名是",     u"您的出生地是",
    u"您高中班主任的姓名是", u"您初中班主任的姓名是", u"您小学班主任的姓名是", u"您的小学校名是",
    u"您的学号（或工号）是", u"您母亲的生日是",       u"您父亲的生日是",     u"您配偶的生日是",
    u"您最熟悉的童年好友的名字是", u"对您影响最大的人名是"};

// What both dialogs share: the questions and answers, the connection and the replies.
class CSecurityAnswersDlg : public CDialogWnd, public CMissionItem {
 public:
  CSecurityAnswersDlg();
  ~CSecurityAnswersDlg() override;

  void InitWindow() override;
  const CMissionManager& GetManager() const { return m_manager; }
  bool IsPending() const { return m_pending; }

  // CMissionItem
  bool OnMissionLink(int errorCode) override;
  bool OnMissionShut(std::uint8_t shutReason) override;
  bool OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) override;

 protected:
  // The three chosen questions differ ("密保问题不能重复，请重新选择！") and every answer is
  // given ("密保内容不能为空！"); otherwise a modal message and false.
  bool CheckAnswers();
  // The chosen question texts and the answers.
  std::u16string Question(int index) const;
  std::u16string Answer(int index) const;
  // Writes the three questions at `questionsOffset` and the three answers after them
  // (32 characters each) into `record`.
  void WriteAnswers(void* record, std::size_t questionsOffset) const;
  // Connects (the packet goes out on the link); false when no connection can be started.
  bool StartRequest();
  void FinishRequest();

  virtual std::uint16_t SubCommand() const = 0;
  virtual std::span<const std::uint8_t> Packet() const = 0;
  virtual void OnReply(bool success, std::u16string_view text) = 0;
  // The connection failed or was lost before an answer.
  virtual void OnUnreachable() = 0;

  std::array<toolkit::CComboUI*, 3> m_questions{};
  std::array<toolkit::CEditUI*, 3> m_answers{};

 private:
  bool m_pending = false;
  CMissionManager m_manager;
};

class CDuiFRMEncrypted final : public CSecurityAnswersDlg {
 public:
  // `account`: the text of the login window's account edit (at most 31 characters are used).
  explicit CDuiFRMEncrypted(std::u16string account = {});

  std::string GetWindowClassName() const override { return kRecoveryWindowClass; }
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;
  platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam,
                                  bool& handled) override;

  // The request as it was last filled in.
  const tagSecurityQuestions& GetRequest() const { return m_request; }

 protected:
  std::string SkinName() override { return kRecoverySkin; }
  std::uint16_t SubCommand() const override { return kSubRecoverPassword; }
  std::span<const std::uint8_t> Packet() const override;
  void OnReply(bool success, std::u16string_view text) override;
  void OnUnreachable() override;

 private:
  void Verify();
  void ClearPasswords();
  void PasswordHint(toolkit::CEditUI* edit, toolkit::CLabelUI* label, bool focused);

  std::u16string m_account;
  tagSecurityQuestions m_request{};
  toolkit::CEditUI* m_newPassword = nullptr;
  toolkit::CEditUI* m_newPassword2 = nullptr;
  toolkit::CLabelUI* m_newPasswordHint = nullptr;
  toolkit::CLabelUI* m_newPassword2Hint = nullptr;
};

class CDuiFRMReleaseLock final : public CSecurityAnswersDlg {
 public:
  std::string GetWindowClassName() const override { return kUnlockWindowClass; }
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;

  const tagReleaseLock& GetRequest() const { return m_request; }

 protected:
  std::string SkinName() override { return kUnlockSkin; }
  std::uint16_t SubCommand() const override { return kSubReleaseLock; }
  std::span<const std::uint8_t> Packet() const override;
  void OnReply(bool success, std::u16string_view text) override;
  void OnUnreachable() override;

 private:
  void Unlock();

  tagReleaseLock m_request{};
  toolkit::CEditUI* m_account = nullptr;
  toolkit::CEditUI* m_lockPassword = nullptr;
};

}  // namespace zenvo::windows
