// The room's messages and chat: the message box "REDIT_ROOMMSG" (system messages and notices,
// chat lines, the enter and leave notices, horns) and the chat input "TXT_CHATTOANYONE" with
// the line the user sends. Colours are the chat's own (0x00BBGGRR, as they travel); lines are
// added at the end and the box scrolls to them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zenvo::toolkit {
class CEditUI;
class CRichEditUI;
class CWindowBase;
}  // namespace zenvo::toolkit

namespace zenvo::windows {

// Colours of the room's lines (0x00BBGGRR).
inline constexpr std::uint32_t kChatNoticeColour = 0xFF0000;  // "【系统消息】"
inline constexpr std::uint32_t kChatBulletinColour = 255;     // "【系统公告】"
inline constexpr std::uint32_t kChatNameColour = 0xCC6600;
inline constexpr std::uint32_t kChatTextColour = 0x7D7D7D;
inline constexpr std::uint32_t kChatSystemTextColour = 0;
// The colour of the lines the user sends.
inline constexpr std::uint32_t kChatSendColour = 255;
inline constexpr char kChatFont[] = "宋体";
// What the chat input holds once a line was sent.
inline constexpr char kChatInputRest[] = " ";

// The line a chat input sends for `nickname`: " " + nickname + ": " + input; nothing when the
// input holds exactly one space.
std::optional<std::u16string> ComposeChatLine(std::string_view nickname, std::string_view input);

class CRoomChat {
 public:
  void Bind(toolkit::CWindowBase& window);

  void Clear();
  // A system message of the room: "【系统消息】" for type 1, "【系统公告】" for type 0, then the text.
  void ShowSystemMessage(std::uint16_t type, std::u16string_view text);
  // A chat line (or an enter/leave notice): "[nickname]" when there is a sender, then the text.
  void ShowChat(const std::u16string* senderName, std::u16string_view text);
  // A horn: "[name]发送小喇叭说：" (or 大喇叭) and the text in the horn's colour.
  void ShowSpeaker(std::u16string_view sender, std::u16string_view text, std::uint32_t colour, bool big);

  // The line to send from the input, or nothing; the input then holds one space and has the
  // focus either way.
  std::optional<std::u16string> TakeLine(std::string_view nickname);
  void FocusInput();
  bool InputHasFocus() const;
  toolkit::CEditUI* Input() const { return m_input; }
  toolkit::CRichEditUI* Box() const { return m_box; }

 private:
  void Append(std::u16string_view text, std::uint32_t colour, bool chatFont);
  void EndLine();

  toolkit::CWindowBase* m_window = nullptr;
  toolkit::CRichEditUI* m_box = nullptr;
  toolkit::CEditUI* m_input = nullptr;
};

}  // namespace zenvo::windows
