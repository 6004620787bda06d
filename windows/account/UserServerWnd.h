// CUserServerWnd: the user centre ("UserServer2.xml", class "CUserServerWnd", title "用户中心",
// not modal): basic data, details, the login and safe-box passwords and the security questions,
// on the four pages of "TAY_1". It owns its user-service request and is its receiver; the face
// button runs the face choice.
//
// | Control                         | Kind      | Required | Use                               |
// |---------------------------------|-----------|----------|-----------------------------------|
// | "HLAY_TITLE"                    | Container | yes      | caption bar                       |
// | "TAY_1"                         | TabLayout | yes      | 0 basic, 1 details, 2 passwords, 3 security |
// | "OPN_JBZL" "OPN_XXZL" "OPN_MMXG" "OPN_MBSZ" | Option | yes | the page tabs                 |
// | "TXT_NC"                        | Edit      | yes      | nickname                          |
// | "LBL_VIP"                       | Label     | no       | member badge                      |
// | "LBL_BANK" "LBL_JB" "LBL_XYD" "LBL_JQ" | Label | yes   | safe box, gold, beans, vouchers   |
// | "OPN_BOY" "OPN_GIRL"            | Option    | yes      | gender: 1 boy, 0 girl             |
// | "TXT_EMAIL" "TXT_QQ"            | Edit      | yes      | e-mail; QQ (digits)               |
// | "LBL_JBZL_ERROR"                | Label     | yes      | error line of page 0              |
// | "BTN_FACE" "BTN_CHANGEFACE"     | Button    | yes      | face picture; open the face choice |
// | "TXT_ZSXM" "TXT_SJHM" "TXT_GDDH" "TXT_DZ" | Edit | yes | full name, mobile, telephone, address |
// | "LBL_XXZL_ERROR"                | Label     | yes      | error line of page 1              |
// | "TXT_MM_JMM" "TXT_MM_XMM" "TXT_MM_QRMM" "LBL_MM_ERROR" | Edit/Label | yes | login password |
// | "TXT_BXG_JMM" "TXT_BXG_XMM" "TXT_BXG_QRMM" "LBL_BXG_ERROR" | Edit/Label | yes | safe-box password |
// | "MIBAO_ONE" "MIBAO_TWO" "MIBAO_THREE" | Combo | yes     | security questions                |
// | "TXT_ONE" "TXT_TWO" "TXT_THREE" | Edit      | yes      | answers                           |
// | "TXT_ZJLX" "TXT_ZJHAO" "TXT_YOUXIANG" | Edit | yes     | document type, number, e-mail     |
// Clicked: BTN_JBZL_SAVE, BTN_XXZL_SAVE, BTN_MMXG_MM_SAVE, BTN_MMXG_BXX_SAVE,
// BTN_MIBAO_QUESTION_SAVE, BTN_CLOSE.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "services/UserServiceProxy.h"
#include "windows/account/AccountWnd.h"

namespace zenvo::windows {

inline constexpr char kUserServerWndClass[] = "CUserServerWnd";
inline constexpr char kUserServerWndSkin[] = "UserServer2.xml";
inline constexpr char kUserServerWndTitle[] = "用户中心";
// The face picture of the face button: "file='face\<n>.png' dest='2,2,60,58'".
std::string FaceButtonImage(std::uint32_t faceNumber);

class CUserServerWnd : public CAccountWnd, public IUserServiceSink {
 public:
  // Runs the face choice over the window; the new face number or -1.
  using FaceChooser = std::function<int(CUserServerWnd& window)>;

  CUserServerWnd();
  ~CUserServerWnd() override;

  static CUserServerWnd* Find();

  CUserServiceProxy& GetProxy() { return m_proxy; }
  // Default: the face choice CUserFaceDlg, modally.
  void SetFaceChooser(FaceChooser chooser) { m_chooseFace = std::move(chooser); }
  std::uint32_t GetFaceNumber() const { return m_faceNumber; }

  std::string GetWindowClassName() const override { return kUserServerWndClass; }
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;

  // Shows the signed-in user's data (at start and after a profile read).
  void Fill();

  // IUserServiceSink
  void OnServiceResult(std::u16string_view message, bool success, UserServiceRequest kind) override;
  void OnSecurityReply(std::u16string_view message) override;

 protected:
  std::string SkinName() override { return kUserServerWndSkin; }

 private:
  void OnClick(const std::string& name);
  void ShowPage(int page);
  // Writes `text` into the error line and focuses `field`.
  void Refuse(const char* errorLine, std::u16string_view text, const char* field);
  void SaveBasic();
  void SaveDetails();
  void SaveProfile();
  // The login (false) or safe-box (true) password.
  void SavePassword(bool safeBox);
  void SaveSecurity();
  void ChooseFace();
  void ShowFace(std::uint32_t number);

  CUserServiceProxy m_proxy;
  FaceChooser m_chooseFace;
  std::uint32_t m_faceNumber = 0;
};

}  // namespace zenvo::windows
