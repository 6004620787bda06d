/*
 * Builds the yes/no dialog. The constructor keeps the question as UTF-8 until InitWindow puts it
 * in the label. Notify turns a click on OK into 1, and a click on Cancel or the close button into
 * 0; CDialogWnd's RunModal then hands that close value back.
 */
#include "windows/dialogs/ConfirmWnd.h"

#include "platform/TextCodec.h"
#include "toolkit/Button.h"
#include "toolkit/Label.h"

namespace zenvo::windows {

CConfirmWnd::CConfirmWnd(std::u16string_view text) : m_text(platform::Utf16ToUtf8(text)) {}

void CConfirmWnd::InitWindow() {
  CDialogWnd::InitWindow();
  Require<toolkit::CButtonUI>("BTN_OK");
  Require<toolkit::CButtonUI>("BTN_CANCEL");
  Require<toolkit::CButtonUI>("BTN_CLOSE");
  if (auto* content = Require<toolkit::CLabelUI>("TXT_CONTENT")) content->SetText(m_text);
}

void CConfirmWnd::Notify(toolkit::TNotifyUI& msg) {
  if (msg.sType != toolkit::kNotifyClick || !msg.pSender) return;
  const std::string& name = msg.pSender->GetName();
  if (name == "BTN_OK") {
    Close(1);
  } else if (name == "BTN_CANCEL" || name == "BTN_CLOSE") {
    Close(0);
  }
}

}  // namespace zenvo::windows
