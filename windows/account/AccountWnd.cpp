/*
 * Shared helpers of the account windows. Controls hold UTF-8 text while the windows work in
 * UTF-16, so reads and writes convert at this boundary. A missing control is skipped without
 * complaint, and messages to the player go through the dialogs chosen by SetDialogs.
 */
#include "windows/account/AccountWnd.h"

#include "catalog/PlazaProxySink.h"
#include "platform/TextCodec.h"
#include "toolkit/Control.h"
#include "windows/plaza/PlazaWebLinks.h"

namespace zenvo::windows {

bool CAccountWnd::OpenShown(platform::WindowHandle owner, std::string title) {
  // A failed Open returns before ShowWindow, so a broken skin never shows a window.
  if (!Open(owner, std::move(title), kDialogStyle)) return false;
  ShowWindow(true);
  return true;
}

std::u16string CAccountWnd::TextOf(std::string_view name) const {
  const auto* control = FindControl<toolkit::CControlUI>(name);
  // A missing control reads as an empty text, not an error.
  return control != nullptr ? platform::Utf8ToUtf16(control->GetText()) : std::u16string();
}

void CAccountWnd::SetTextOf(std::string_view name, std::u16string_view text) {
  // Converts and forwards to the UTF-8 overload, which does the lookup.
  SetTextOf(name, platform::Utf16ToUtf8(text));
}

void CAccountWnd::SetTextOf(std::string_view name, const std::string& text) {
  if (auto* control = FindControl<toolkit::CControlUI>(name)) control->SetText(text);
}

void CAccountWnd::FocusControl(std::string_view name) {
  if (auto* control = FindControl<toolkit::CControlUI>(name)) control->SetFocus();
}

void CAccountWnd::Say(std::u16string_view text, bool modal) {
  // m_dialogs is never null: both its initialiser and SetDialogs fall back to the common dialogs.
  m_dialogs->ShowMessageBox(Handle(), text, modal);
}

int CAccountWnd::Ask(std::u16string_view text) {
  return m_dialogs->ShowConfirm(Handle(), text);
}

void CAccountWnd::RefreshFramePanel() {
  if (m_frame != nullptr) m_frame->RefreshUserPanel();
}

std::string SiteBaseAddress() {
  // Every trailing slash is stripped, so "site//" becomes "site" and "%s/…" never doubles the
  // separator.
  std::string site = CPlazaWebLinks::SiteAddress();
  while (!site.empty() && site.back() == '/') site.pop_back();
  return site;
}

}  // namespace zenvo::windows
