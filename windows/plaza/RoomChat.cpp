/*
 * Writes the room's message box and reads the chat input. Bind must run first; every method tests
 * the bound pointers and does nothing, or returns nothing, when a control was not found. Each Show
 * call appends one or more coloured runs through Append and closes them with EndLine, so one call
 * makes one line. TakeLine composes the outgoing line with ComposeChatLine, resets the input to
 * its rest value and gives it the focus.
 */
#include "windows/plaza/RoomChat.h"

#include "platform/TextCodec.h"
#include "toolkit/Edit.h"
#include "toolkit/Manager.h"
#include "toolkit/RichEdit.h"
#include "toolkit/Window.h"

namespace zenvo::windows {

using namespace toolkit;

std::optional<std::u16string> ComposeChatLine(std::string_view nickname, std::string_view input) {
  // With nickname "Ann" and input "hi" the line is " Ann: hi"; an input still holding the rest
  // value after a send yields nothing.
  if (input == kChatInputRest) return std::nullopt;
  return platform::Utf8ToUtf16(" " + std::string(nickname) + ": " + std::string(input));
}

void CRoomChat::Bind(CWindowBase& window) {
  m_window = &window;
  m_box = window.Require<CRichEditUI>("REDIT_ROOMMSG");
  m_input = window.Require<CEditUI>("TXT_CHATTOANYONE");
}

void CRoomChat::Clear() {
  if (m_box != nullptr) m_box->Clear();
}

void CRoomChat::Append(std::u16string_view text, std::uint32_t colour, bool chatFont) {
  // An empty text adds no run, so EndLine alone can still close the line.
  if (m_box == nullptr || text.empty()) return;
  RichTextStyle style;
  // The colour keeps the chat's 0x00BBGGRR order and is converted by the toolkit here.
  style.color = CRichEditUI::ColorFromColorRef(colour);
  if (chatFont) style.fontName = kChatFont;
  m_box->AppendText(platform::Utf16ToUtf8(text), style);
}

void CRoomChat::EndLine() {
  if (m_box != nullptr) m_box->AppendText("\n");
}

void CRoomChat::ShowSystemMessage(std::uint16_t type, std::u16string_view text) {
  // Any other type gets no prefix, only the text.
  if (type == 1) {
    Append(u"【系统消息】", kChatNoticeColour, true);
  } else if (type == 0) {
    Append(u"【系统公告】", kChatBulletinColour, true);
  }
  Append(text, kChatSystemTextColour, true);
  EndLine();
}

void CRoomChat::ShowChat(const std::u16string* senderName, std::u16string_view text) {
  // A null sender, as for enter and leave notices, leaves out the bracketed name.
  if (senderName != nullptr) Append(u"[" + *senderName + u"]", kChatNameColour, false);
  Append(text, kChatTextColour, false);
  EndLine();
}

void CRoomChat::ShowSpeaker(std::u16string_view sender, std::u16string_view text, std::uint32_t colour,
                            bool big) {
  Append(u"[" + std::u16string(sender) + u"]", kChatNameColour, true);
  Append(big ? u"发送大喇叭说：" : u"发送小喇叭说：", kChatTextColour, true);
  Append(text, colour, true);
  EndLine();
}

std::optional<std::u16string> CRoomChat::TakeLine(std::string_view nickname) {
  if (m_input == nullptr) return std::nullopt;
  std::optional<std::u16string> line = ComposeChatLine(nickname, m_input->GetText());
  // The input is reset only when a line was taken; otherwise it already holds the rest value.
  if (line) m_input->SetText(kChatInputRest);
  FocusInput();
  return line;
}

void CRoomChat::FocusInput() {
  if (m_input != nullptr) m_input->SetFocus();
}

bool CRoomChat::InputHasFocus() const {
  // Compares the window manager's focused control with the input by pointer.
  return m_input != nullptr && m_window != nullptr && m_window->GetManager().GetFocus() == m_input;
}

}  // namespace zenvo::windows
