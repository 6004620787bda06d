/*
 * Drives the machine-lock dialog. InitWindow shows the bind or the release button by the user's
 * current lock flag. Enter or either button calls Start, which checks the password and starts the
 * proxy in bind or release mode. The proxy's callbacks then report errors or close the window with
 * its result. m_done, set on success, keeps a later shut from warning.
 */
#include "windows/account/BindingWnd.h"

#include "shell/GlobalUserInfo.h"
#include "toolkit/Button.h"
#include "toolkit/Edit.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {
constexpr std::u16string_view kNoPassword = u"密码不能为空，请输入保险柜密码进行绑定或者解除绑定！";
constexpr std::u16string_view kNoServer = u"服务器连接失败，请检查网络配置以及网络连接状况！";
constexpr std::u16string_view kBusy = u"由于当前服务器处理繁忙，帐号绑定操作处理失败，请稍后再重试";

// No user info counts as not bound, so the bind button shows.
bool MachineBound() {
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  return user != nullptr && user->machineBound != 0;
}
}  // namespace

CBindingWnd::CBindingWnd() {
  m_proxy.SetSink(this);
}

CBindingWnd::~CBindingWnd() {
  m_proxy.SetSink(nullptr);
}

CBindingWnd* CBindingWnd::Find() {
  return FindOpenWindow<CBindingWnd>(kBindingWndClass);
}

void CBindingWnd::InitWindow() {
  CAccountWnd::InitWindow();
  auto* password = Require<CEditUI>("TXT_PWD");
  auto* bind = Require<CButtonUI>("BTN_BD");
  auto* release = Require<CButtonUI>("BTN_JB");
  // Every control is looked up before this check, so none of them is touched while any is missing.
  if (!MissingControls().empty()) return;
  password->SetPasswordMode(true);
  password->SetMaxChar(kBindingPasswordMax);
  const bool bound = MachineBound();
  bind->SetVisible(!bound);
  release->SetVisible(bound);
  password->SetFocus();
}

void CBindingWnd::Notify(TNotifyUI& msg) {
  // Enter binds or releases, whichever of the two buttons shows.
  if (msg.sType == kNotifyReturn) return Start();
  if (msg.sType != kNotifyClick || msg.pSender == nullptr) return;
  const std::string& name = msg.pSender->GetName();
  if (name == "BTN_BD" || name == "BTN_JB") {
    Start();
  } else if (name == "BTN_CLOSE" || name == "BTN_CANCEL") {
    Close(kBindingCancelled);
  }
}

void CBindingWnd::Start() {
  // Anything past 32 characters is dropped before sending.
  const std::u16string password = TextOf("TXT_PWD").substr(0, kBindingPasswordMax);
  if (password.empty()) {
    Say(kNoPassword, false);
    FocusControl("TXT_PWD");
    return;
  }
  // Binds while the machine is free, releases while it is locked.
  m_proxy.SetBind(!MachineBound());
  // A request that does not start is told like a failed connection.
  if (!m_proxy.Start(password)) Say(kNoServer, false);
}

void CBindingWnd::OnLockLink(int errorCode) {
  if (errorCode != 0) Say(kNoServer, false);
}

void CBindingWnd::OnLockShut(std::uint8_t shutReason) {
  // Reason 1, and any shut after a success, show nothing.
  if (shutReason != 1 && !m_done) Say(kBusy, false);
}

void CBindingWnd::OnLockFailure(const void* data, std::uint16_t size) {
  if (data == nullptr || size < kCodeAndTextMinSize) return;
  const std::u16string text = ReadTextAt(data, size, kCodeTextOffset);
  if (!text.empty()) Say(text, false);
}

void CBindingWnd::OnLockSuccess(const void* data, std::uint16_t size) {
  // Set before closing so that a shut reported afterwards stays silent.
  m_done = true;
  if (data != nullptr && size >= kCodeAndTextMinSize) {
    const std::u16string text = ReadTextAt(data, size, kCodeTextOffset);
    if (!text.empty()) Say(text, false);
  }
  // The lock flag is read after the reply, so the result follows the user info as it stands then.
  Close(MachineBound() ? kBound : kReleased);
}

int RunBinding(platform::WindowHandle owner, const std::string& title, IPlazaDialogs* dialogs) {
  CBindingWnd window;
  window.SetDialogs(dialogs);
  // A window that fails to open counts as cancelled.
  if (!window.Open(owner, title, kDialogStyle, kBindingCreateWidth, kBindingCreateHeight))
    return kBindingCancelled;
  return window.RunModal(kBindingCancelled);
}

}  // namespace zenvo::windows
