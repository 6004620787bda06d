/*
 * Opens the hall frame's account windows over the frame given to Bind. Every entry point first
 * asks its window type's Find for one already open and only brings that to the front. Non-modal
 * windows are built on the heap by OpenOwned and delete themselves when they close. The exchange
 * and binding windows live on the stack for one RunModal, which goes through the replaceable
 * runner. Before Bind the frame, sink and dialogs are null, so windows open with owner 0 and a
 * null dialogs pointer.
 */
#include "windows/account/AccountWindows.h"

#include <memory>

#include "toolkit/Button.h"
#include "toolkit/Window.h"
#include "windows/account/BankBoxWnd.h"
#include "windows/account/BindingWnd.h"
#include "windows/account/ExchangeWnd.h"
#include "windows/account/GiveWnd.h"
#include "windows/account/SigninWnd.h"
#include "windows/account/UserServerWnd.h"
#include "windows/account/VipShowDlg.h"

namespace zenvo::windows {

namespace {

// Opens a window of kind T over the frame, not modal; it deletes itself when it closes.
template <class T, class... Args>
T* OpenOwned(toolkit::CWindowBase* frame, IPlazaProxySink* sink, IPlazaDialogs* dialogs, const char* title,
             Args&&... args) {
  // The unique_ptr deletes the window again if opening fails, so a failed open leaks nothing.
  auto window = std::make_unique<T>(std::forward<Args>(args)...);
  window->SetFrame(sink);
  window->SetDialogs(dialogs);
  // Without a frame the window is opened with owner handle 0.
  if (!window->OpenShown(frame != nullptr ? frame->Handle() : 0, title)) return nullptr;
  // Delete-on-close is set only after a successful open, and ownership is released to the window
  // itself; the returned pointer is not the caller's to free.
  window->SetDeleteOnClose(true);
  return window.release();
}

}  // namespace

void CAccountWindows::Bind(toolkit::CWindowBase& frame, IPlazaProxySink* sink,
                           IPlazaDialogs* const* dialogs) {
  m_frame = &frame;
  m_dialogs = dialogs;
  m_sink = sink;
  // A missing badge is tolerated; only its mouse handling and tooltip are changed.
  if (auto* badge = frame.FindControl<toolkit::CButtonUI>("BTN_LEAVEL_SHOW")) {
    badge->SetMouseEnabled(true);
    badge->SetToolTip(kVipShowDlgTitle);
  }
}

int CAccountWindows::RunModal(CDialogWnd& window) {
  // Without a runner the window's own modal loop runs, with -1 passed as its argument.
  return m_runModal ? m_runModal(window) : window.RunModal(-1);
}

void CAccountWindows::OpenBankBox() {
  // An open safe box is reused and never duplicated; the same pattern holds for the user centre,
  // sign-in, overview and gift.
  if (CBankBoxWnd* open = CBankBoxWnd::Find()) return open->BringToFront();
  OpenOwned<CBankBoxWnd>(m_frame, m_sink, Dialogs(), kBankBoxWndTitle);
}

int CAccountWindows::RunExchange() {
  if (CExchangeWnd* open = CExchangeWnd::Find()) {
    open->BringToFront();
    // An already open exchange yields -1, the same value as a window that failed to open.
    return -1;
  }
  CExchangeWnd window;
  window.SetFrame(m_sink);
  window.SetDialogs(Dialogs());
  if (!window.Open(m_frame != nullptr ? m_frame->Handle() : 0, kExchangeWndTitle, kDialogStyle)) return -1;
  return RunModal(window);
}

void CAccountWindows::OpenUserCenter() {
  if (CUserServerWnd* open = CUserServerWnd::Find()) return open->BringToFront();
  OpenOwned<CUserServerWnd>(m_frame, m_sink, Dialogs(), kUserServerWndTitle);
}

void CAccountWindows::OpenSignin() {
  if (CSigninWnd* open = CSigninWnd::Find()) return open->BringToFront();
  OpenOwned<CSigninWnd>(m_frame, m_sink, Dialogs(), kSigninWndTitle);
}

void CAccountWindows::OpenVipOverview() {
  if (DuiFRMVipShowDlg* open = DuiFRMVipShowDlg::Find()) return open->BringToFront();
  // The overview is opened by its own function instead of OpenOwned, with the same owner rule.
  OpenVipOverviewWindow(m_frame != nullptr ? m_frame->Handle() : 0, m_sink, Dialogs());
}

int CAccountWindows::RunBinding(bool bind) {
  if (CBindingWnd* open = CBindingWnd::Find()) {
    open->BringToFront();
    // Already open and failed to open both answer kBindingCancelled.
    return kBindingCancelled;
  }
  CBindingWnd window;
  window.SetFrame(m_sink);
  window.SetDialogs(Dialogs());
  if (!window.Open(m_frame != nullptr ? m_frame->Handle() : 0, bind ? kBindTitle : kReleaseTitle,
                   kDialogStyle, kBindingCreateWidth, kBindingCreateHeight))
    return kBindingCancelled;
  const int result = RunModal(window);
  // Only a completed bind or release touches the frame's buttons; any other result leaves them as
  // they were.
  if (m_frame != nullptr && (result == kBound || result == kReleased)) {
    auto* bindButton = m_frame->FindControl<toolkit::CButtonUI>("BTN_BD");
    auto* releaseButton = m_frame->FindControl<toolkit::CButtonUI>("BTN_JB");
    // The buttons swap: after a binding only "BTN_JB" (release) shows, and after a release only
    // "BTN_BD" (bind).
    if (bindButton != nullptr) bindButton->SetVisible(result == kReleased);
    if (releaseButton != nullptr) releaseButton->SetVisible(result == kBound);
  }
  return result;
}

void CAccountWindows::OpenGift(std::uint32_t userId, std::u16string_view nickname, std::uint32_t gameId) {
  if (CGiveWnd* open = CGiveWnd::Find()) return open->BringToFront();
  // The user id, nickname and game id are forwarded to the CGiveWnd constructor.
  OpenOwned<CGiveWnd>(m_frame, m_sink, Dialogs(), kGiveWndTitle, userId, nickname, gameId);
}

}  // namespace zenvo::windows
