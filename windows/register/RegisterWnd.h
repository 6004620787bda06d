// CRegisterWnd ("用户注册"): a new player creates an account. While the player types, the
// account and the nickname are checked against the client's rules and, after a pause in typing
// or when the field is left, asked about at the login server (CRegisterProxy); "立即注册" sends
// the registration through the logon mission, which signs the new account in.
//
// Where it was opened decides what happens with the new account:
// - from the launcher window, it is handed to the hall like a sign-in (the hand-over given to
//   the constructor), and the launcher ends;
// - from the hall's login window, the hall's own logon mission registered it, so the hall is
//   signed in with it in place and the login window carries on as after a logon.
//
// Skin: resource "126" (skins/126.xml), 420 x 430.
//
// | Name           | Kind     | Required | Use                                                |
// |----------------|----------|----------|----------------------------------------------------|
// | account        | Edit     | yes      | the account: letters, digits and "_", at most 18   |
// | nickname       | Edit     | yes      | the nickname: also characters above code 127       |
// | password       | Edit     | yes      | password mode, characters below 128 only           |
// | password2      | Edit     | yes      | the password again                                 |
// | code           | Edit     | yes      | the verification code, 4 characters                |
// | sex_man        | Option   | yes      | male (selected), group "sex"                       |
// | sex_woman      | Option   | yes      | female                                             |
// | label_account, label_nick, label_pass, label_pass2 | Label | yes | hints; disabled = error |
// | label_code     | Label    | yes      | code, agreement and server messages                |
// | OptionPTROCOL  | Option   | yes      | agreement to the user service terms (selected)     |
// | VF_CODE        | Verify   | yes      | the verification code picture                      |
// | BTN_REFRESH    | Button   | yes      | a new code                                         |
// | BTN_OK         | Button   | yes      | register                                           |
// | BTN_CLOSE      | Button   | yes      | close                                              |
// | BTN_MIN        | Button   | no       | minimise                                           |
// | Licence_bt, FaceList | any | no      | no behaviour                                       |
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "services/MissionLogon.h"
#include "services/RegisterProxy.h"
#include "windows/dialogs/DialogWnd.h"

namespace zenvo::toolkit {
class CEditUI;
class CLabelUI;
class COptionUI;
class CVerifyUI;
}  // namespace zenvo::toolkit

namespace zenvo::windows {

inline constexpr char kRegisterWindowClass[] = "CRegisterWnd";
inline constexpr char kRegisterSkin[] = "126";
inline constexpr char kRegisterTitle[] = "用户注册";
// A field is asked about at the login server once typing has paused this long.
inline constexpr std::uint32_t kRegisterPauseTimerAccount = 1261;
inline constexpr std::uint32_t kRegisterPauseTimerNickname = 1262;
inline constexpr std::uint32_t kRegisterPauseMs = 700;

class CRegisterWnd : public CDialogWnd, public IUserRegisterSink, public ILogonProxySink {
 public:
  // Hands a registered account over to the hall; false when the hall could not be started.
  using HandOver = std::function<bool(const std::u16string& account, const std::u16string& password)>;

  // Without a hand-over the window registers through the process's logon mission (the hall's)
  // and the hall signs in with the new account in place.
  explicit CRegisterWnd(HandOver handOver = {});
  ~CRegisterWnd() override;

  std::string GetWindowClassName() const override { return kRegisterWindowClass; }
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;
  platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam,
                                  bool& handled) override;

  // IUserRegisterSink
  void OnRegisterBusy(std::u16string_view text) override;
  void OnAccountChecked(std::u16string_view text) override;
  void OnNicknameChecked(std::u16string_view text) override;

  // ILogonProxySink (the window's own logon mission, launcher only)
  void OnLogonLink(int errorCode) override;
  void OnLogonShut(std::uint8_t shutReason) override;
  void OnLogonSuccess(const tagGlobalUserData&) override {}
  void OnLogonFailure(const LogonFailureReply&) override {}
  void OnLogonFinish(const tagLogonFinish&) override {}
  void OnUpdateCheckResult(const std::uint8_t*, std::size_t) override {}
  // Before the account exists this is a busy server, as a lost connection is.
  void OnLogonTimeout(LogonDeadline deadline) override;

  CRegisterProxy& GetRegisterProxy() { return m_proxy; }
  // The gender the registration sends: 1 male, 0 female.
  std::uint16_t SelectedGender() const;

  // The characters each edit accepts as typed.
  static bool AccountChar(char32_t c);
  static bool NicknameChar(char32_t c);
  static bool PasswordChar(char32_t c);

 protected:
  std::string SkinName() override { return kRegisterSkin; }

 private:
  enum class Field { Account, Nickname, Password, Password2, Code };

  void CheckField(Field field);
  void OnFieldFocus(Field field);
  void AskAfterPause(Field field);
  void Submit();
  void OnRegisterResult(platform::LParam argument);
  // A hint in its normal (enabled) or error (disabled) state.
  void ShowHint(toolkit::CLabelUI* label, std::u16string_view text, bool error);
  // An error on a field: its hint, then the field takes the focus with its text selected.
  void FieldError(toolkit::CEditUI* edit, toolkit::CLabelUI* label, std::u16string_view text);
  CMissionLogon* RegisterMission();
  std::u16string Text(const toolkit::CEditUI* edit) const;

  HandOver m_handOver;
  toolkit::CEditUI* m_account = nullptr;
  toolkit::CEditUI* m_nickname = nullptr;
  toolkit::CEditUI* m_password = nullptr;
  toolkit::CEditUI* m_password2 = nullptr;
  toolkit::CEditUI* m_code = nullptr;
  toolkit::COptionUI* m_male = nullptr;
  toolkit::COptionUI* m_female = nullptr;
  toolkit::COptionUI* m_agreement = nullptr;
  toolkit::CLabelUI* m_accountHint = nullptr;
  toolkit::CLabelUI* m_nicknameHint = nullptr;
  toolkit::CLabelUI* m_passwordHint = nullptr;
  toolkit::CLabelUI* m_password2Hint = nullptr;
  toolkit::CLabelUI* m_codeHint = nullptr;
  toolkit::CVerifyUI* m_verify = nullptr;

  // The texts last asked about; an answer for any other text (the player typed on) is dropped.
  std::u16string m_askedAccount;
  std::u16string m_askedNickname;
  bool m_registered = false;
  bool m_eventsRegistered = false;

  CRegisterProxy m_proxy;
  // The launcher's own logon mission (on the proxy's connection); the hall uses its own.
  std::unique_ptr<CMissionLogon> m_ownLogon;
};

}  // namespace zenvo::windows
