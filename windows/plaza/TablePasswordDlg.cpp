/*
 * A table-password dialog of which at most one exists at a time, tracked by a static slot that
 * InitWindow fills and the destructor and OnFinalMessage clear. OpenTableLockDialog makes a heap
 * dialog in lock mode that deletes itself when it closes. CTablePasswordPrompt runs a stack dialog
 * in sit-down mode modally and reads its password only after a close result of 1. Confirm stores
 * the typed text, truncated to kTablePasswordMaxChars, and passes it to the room only in lock
 * mode.
 */
#include "windows/plaza/TablePasswordDlg.h"

#include "catalog/PlatformProxy.h"
#include "platform/MessageWindow.h"
#include "platform/TextCodec.h"
#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "windows/plaza/RoomControls.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {

constexpr int kConfirmed = 1;
constexpr int kCancelled = 0;

// The dialog on show (there is at most one).
CDuiFRMRoomPassSetDlg*& OpenDialog() {
  static CDuiFRMRoomPassSetDlg* open = nullptr;
  return open;
}

}  // namespace

CDuiFRMRoomPassSetDlg::CDuiFRMRoomPassSetDlg(Mode mode, std::u16string_view prompt)
    : m_mode(mode), m_prompt(platform::Utf16ToUtf8(prompt)) {}

CDuiFRMRoomPassSetDlg::~CDuiFRMRoomPassSetDlg() {
  if (OpenDialog() == this) OpenDialog() = nullptr;
}

CDuiFRMRoomPassSetDlg* CDuiFRMRoomPassSetDlg::Find() {
  CDuiFRMRoomPassSetDlg* open = OpenDialog();
  return open != nullptr && open->IsWindow() ? open : nullptr;
}

void CDuiFRMRoomPassSetDlg::CloseOpen() {
  // Closed at once (not posted), so that a new dialog never finds the old one still there.
  while (CDuiFRMRoomPassSetDlg* open = Find()) {
    open->SendMessage(platform::kWmClose, kCancelled);
    // Stops when closing did not clear the slot, so the loop cannot repeat on the same dialog.
    if (Find() == open) break;
  }
}

std::string CDuiFRMRoomPassSetDlg::GetSkinFolder() {
  return OwnerSkinFolder(GetOwner());
}

CControlUI* CDuiFRMRoomPassSetDlg::CreateControl(std::string_view kind) {
  if (kind == CEscapeLayoutUI::kKind) return new CEscapeLayoutUI;
  return nullptr;
}

void CDuiFRMRoomPassSetDlg::OnFinalMessage() {
  if (OpenDialog() == this) OpenDialog() = nullptr;
  // The slot is cleared first, because the base call may delete this.
  CDialogWnd::OnFinalMessage();  // may delete this
}

void CDuiFRMRoomPassSetDlg::InitWindow() {
  CDialogWnd::InitWindow();
  OpenDialog() = this;
  auto* edit = Require<CEditUI>("TXT_PASSWORD_ROOM");
  auto* warning = Require<CLabelUI>("LOCKWARNNING");
  Require<CButtonUI>("BTN_PASSS_ENTER");
  Require<CButtonUI>("BTN_CLOSE");
  // With a required control missing, the dialog stays open but m_edit stays null, so Confirm then
  // stores an empty password.
  if (!MissingControls().empty()) return;
  m_edit = edit;
  // Confirm truncates the text again, so the stored password never exceeds this limit.
  edit->SetMaxChar(kTablePasswordMaxChars);
  edit->SetText(std::string());
  warning->SetText(m_prompt);
  edit->SetFocus();
}

void CDuiFRMRoomPassSetDlg::Notify(TNotifyUI& msg) {
  // A notification without a sender gets an empty name, so no click handler matches it.
  const std::string name = msg.pSender != nullptr ? msg.pSender->GetName() : std::string();
  if (msg.sType == kNotifyClick) {
    if (name == "BTN_PASSS_ENTER") {
      Confirm();
    } else if (name == "BTN_CLOSE" || name == "BTN_CANCEL") {
      Close(kCancelled);
    }
  } else if (msg.sType == kNotifyReturn) {
    Confirm();
  } else if (msg.sType == kNotifyEscape) {
    Close(kCancelled);
  }
}

void CDuiFRMRoomPassSetDlg::Confirm() {
  std::u16string text = m_edit != nullptr ? platform::Utf8ToUtf16(m_edit->GetText()) : std::u16string();
  // The limit counts UTF-16 code units after the UTF-8 text is converted.
  if (text.size() > static_cast<std::size_t>(kTablePasswordMaxChars)) text.resize(kTablePasswordMaxChars);
  m_password = text;
  if (m_mode == Mode::LockTable) {
    // The room may have closed while the dialog was open.
    CPlatformProxy* controller = CPlatformProxy::Instance();
    if (m_room != nullptr && controller != nullptr && controller->HoldsRoom(m_room))
      m_room->SetTablePassword(text);
  }
  Close(kConfirmed);
}

CDuiFRMRoomPassSetDlg* OpenTableLockDialog(platform::WindowHandle owner, CServerItemProxy* room) {
  CDuiFRMRoomPassSetDlg::CloseOpen();
  auto* dialog = new CDuiFRMRoomPassSetDlg(CDuiFRMRoomPassSetDlg::Mode::LockTable,
                                           platform::Utf8ToUtf16(kLockTablePrompt));
  dialog->SetRoom(room);
  // Delete-on-close is set only after Open succeeds, so until then this function owns the dialog
  // and frees it itself.
  if (!dialog->Open(owner, kLockTableTitle, kDialogStyle)) {
    delete dialog;
    return nullptr;
  }
  dialog->SetDeleteOnClose(true);
  dialog->ShowWindow(true);
  return dialog;
}

bool CTablePasswordPrompt::AskTablePassword(std::u16string_view title, std::u16string_view prompt,
                                            std::u16string& password) {
  CDuiFRMRoomPassSetDlg::CloseOpen();
  CDuiFRMRoomPassSetDlg dialog(CDuiFRMRoomPassSetDlg::Mode::SitDown, prompt);
  if (!dialog.Open(m_owner, platform::Utf16ToUtf8(title), kDialogStyle)) return false;
  // A runner set through SetRunner replaces the modal loop, and its result alone decides whether
  // the password is read.
  const int result = m_runner ? m_runner(dialog) : dialog.RunModal(kCancelled);
  // The stack dialog's window is closed as cancelled before the object leaves scope, even when the
  // runner left it open.
  if (dialog.IsWindow()) dialog.SendMessage(platform::kWmClose, kCancelled);
  if (result != kConfirmed) return false;
  password = dialog.GetPassword();
  return true;
}

}  // namespace zenvo::windows
