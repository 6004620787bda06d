// CDuiFRMRoomPassSetDlg: the table-password dialog ("room\SetRoomLock.xml"). It has two uses:
//   - locking the user's own table ("锁定房间", not modal): the text becomes the password of his
//     table, as the room's SetTablePassword stores and sends it; an empty text unlocks;
//   - sitting down at a locked table (modal, through CTablePasswordPrompt): the text is the
//     password the sit-down request carries.
// "BTN_PASSS_ENTER" (and Return) confirms, "BTN_CLOSE", "BTN_CANCEL" and Escape cancel.
//
// | Control             | Kind         | Required |
// |---------------------|--------------|----------|
// | "TXT_PASSWORD_ROOM" | Edit         | yes      |
// | "LOCKWARNNING"      | Label        | yes      |
// | "BTN_PASSS_ENTER"   | Button       | yes      |
// | "BTN_CLOSE"         | Button       | yes      |
// | "BTN_CANCEL"        | Button       | no       |
// | "LBL_TITLE"         | Label        | no       |
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "room/ServerItemProxy.h"
#include "windows/dialogs/DialogWnd.h"

namespace zenvo::windows {

inline constexpr char kTablePasswordClass[] = "CDuiFRMRoomPassSetDlg";
inline constexpr char kTablePasswordSkin[] = "room\\SetRoomLock.xml";
inline constexpr char kLockTableTitle[] = "锁定房间";
inline constexpr char kLockTablePrompt[] = "请输入您要进入房间的密码(解除密码请清空)~~";
// The longest table password (characters).
inline constexpr int kTablePasswordMaxChars = 32;

class CDuiFRMRoomPassSetDlg : public CDialogWnd {
 public:
  enum class Mode { LockTable, SitDown };

  CDuiFRMRoomPassSetDlg(Mode mode, std::u16string_view prompt);
  ~CDuiFRMRoomPassSetDlg() override;

  // The open dialog of this class, or null.
  static CDuiFRMRoomPassSetDlg* Find();
  // Destroys an open dialog of this class (it counts as cancelled).
  static void CloseOpen();

  // The room whose table is locked (lock mode); the dialog never touches a room the hall
  // controller no longer holds.
  void SetRoom(CServerItemProxy* room) { m_room = room; }
  CServerItemProxy* GetRoom() const { return m_room; }
  Mode GetMode() const { return m_mode; }
  // The confirmed text (sit-down mode).
  const std::u16string& GetPassword() const { return m_password; }

  std::string GetWindowClassName() const override { return kTablePasswordClass; }
  // The owner's skin folder.
  std::string GetSkinFolder() override;
  toolkit::CControlUI* CreateControl(std::string_view kind) override;
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;

 protected:
  void OnFinalMessage() override;
  std::string SkinName() override { return kTablePasswordSkin; }

 private:
  void Confirm();

  Mode m_mode;
  std::string m_prompt;
  CServerItemProxy* m_room = nullptr;
  std::u16string m_password;
  toolkit::CControlUI* m_edit = nullptr;
};

// Opens the dialog over `owner` to lock the user's table in `room`: an open one goes first; the
// new one is centred, shown and not modal, and deletes itself when it closes.
CDuiFRMRoomPassSetDlg* OpenTableLockDialog(platform::WindowHandle owner, CServerItemProxy* room);

// The hall's answer when a locked table asks for its password: the dialog, modally, titled and
// prompted as the room asks. Tests may run the dialog themselves (SetRunner).
class CTablePasswordPrompt final : public ITablePasswordPrompt {
 public:
  // Runs the open dialog and returns its close result (1: confirmed).
  using Runner = std::function<int(CDuiFRMRoomPassSetDlg& dialog)>;

  void SetOwner(platform::WindowHandle owner) { m_owner = owner; }
  void SetRunner(Runner runner) { m_runner = std::move(runner); }
  bool AskTablePassword(std::u16string_view title, std::u16string_view prompt,
                        std::u16string& password) override;

 private:
  platform::WindowHandle m_owner = 0;
  Runner m_runner;
};

}  // namespace zenvo::windows
