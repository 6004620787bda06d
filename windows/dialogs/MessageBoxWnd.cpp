/*
 * Builds the one-button message box. The text is kept as UTF-8 until InitWindow puts it in the
 * label. Both of the skin's buttons close the dialog with 0.
 */
#include "windows/dialogs/MessageBoxWnd.h"

#include "platform/TextCodec.h"
#include "toolkit/Button.h"
#include "toolkit/Label.h"

namespace zenvo::windows {

CMessageBoxWnd::CMessageBoxWnd(std::u16string_view text) : m_text(platform::Utf16ToUtf8(text)) {}

void CMessageBoxWnd::InitWindow() {
  CDialogWnd::InitWindow();
  Require<toolkit::CButtonUI>("BTN_OK");
  Require<toolkit::CButtonUI>("BTN_CLOSE");
  if (auto* content = Require<toolkit::CLabelUI>("TXT_CONTENT")) content->SetText(m_text);
}

void CMessageBoxWnd::Notify(toolkit::TNotifyUI& msg) {
  if (msg.sType != toolkit::kNotifyClick || !msg.pSender) return;
  const std::string& name = msg.pSender->GetName();
  if (name == "BTN_OK" || name == "BTN_CLOSE") Close(0);
}

}  // namespace zenvo::windows
