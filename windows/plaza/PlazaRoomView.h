// The room view of the hall frame: page 1 of "TAB_SELECTGAME", what the user sees inside a game
// room. It enters rooms through the hall controller, draws every room event of the room session
// (tables and seats, the user list, chat, horns and system messages), sends the user's seat and
// chat requests, leaves the room or returns to the game list, locks the user's table and answers
// a locked table's password question. The frame forwards its room events and room clicks here.
//
// Controls of "Main.xml" used here (R = required, o = optional):
//   TAB_SELECTGAME          TabLayout       R  page 1 is the room view
//   TAB_SELECTGAME_ONE      TabLayout       R  page 0 room tree, page 1 game tiles
//   TILELAY_ROOMITEMS       RoomTileLayout  R  the tables (RoomTableTiles.h)
//   RoomUserList            List            R  the users (RoomUserList.h)
//   REDIT_ROOMMSG           RichEdit        R  messages and chat (RoomChat.h)
//   TXT_CHATTOANYONE        Edit            R  chat input
//   LBL_NICKNAME            Label           R  the signed-in user's nickname (the chat line's name)
//   BTN_BACK                Button          R  hidden when returning to the game list
//   LBL_PATH                Label           o  "<game> -> <room>"
//   VLAY_GAMETYPES          VerticalLayout  o  its first option ("所有游戏") for BTN_RETURN
//   VLAY_NOTICES            Container       o  the notices column, hidden while a room is shown
//   CTL_SEATHIGHLIGHT       Control         o  the quick-join highlight (floating, hidden)
// Clicked by name: BTN_GOROOM, bt_enterroom, RoomSetBT (enter the room of their tag), BTN_USER
// (a chair), BTN_KSJR (quick join), BTN_TUICHU (leave), BTN_RETURN_GLIST and BTN_RETURN (back
// to the game list), BTN_LOCKROOM (lock the table), BTN_SENDMESSAGETOANYBODY (send the chat).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Messages.h"
#include "windows/plaza/RoomChat.h"
#include "windows/plaza/RoomTableTiles.h"
#include "windows/plaza/RoomUserList.h"
#include "windows/plaza/TablePasswordDlg.h"

namespace zenvo {
class CGameServerItem;
class CServerItemProxy;
class IClientUserItem;
}  // namespace zenvo

namespace zenvo::toolkit {
class CControlUI;
class CTabLayoutUI;
class CWindowBase;
struct TNotifyUI;
}  // namespace zenvo::toolkit

namespace zenvo::windows {

class IPlazaDialogs;

// The room whose tables show their lock icon and which offers the room-lock button.
inline constexpr char kLockIconRoomPath[] = "中国象棋 -> 象棋";
// Kinds above this are stream rooms.
inline constexpr std::uint16_t kStreamKindFloor = 7000;
// The quick join's seat highlight: 21 frames, from 80 pixels around the chair button down to
// the button, 4 pixels smaller each; frame k (20 down to 0) stays 40 - 2k milliseconds.
inline constexpr std::uint32_t kSeatHighlightTimer = 10101;
inline constexpr int kSeatHighlightSteps = 21;
inline constexpr int kSeatHighlightShrink = 4;
inline constexpr int kSeatHighlightHoldMs = 40;
// The frame asks itself for the gift window (wParam: the user id).
inline constexpr std::uint32_t kWmRoomGift = platform::kWmUser + 0x2F1;
inline constexpr char kNotifyGift[] = "MSG_ZENGSONG";

// Texts of the room view.
namespace room_view_text {
inline constexpr std::u16string_view kRoomNotFound = u"房间没有找到";
inline constexpr std::u16string_view kEntering = u"正在进入 [ %s ] 游戏房间中，请稍后等待片刻...";
inline constexpr std::u16string_view kStreamRoomLater = u"视频游戏房间暂未开放，敬请期待！";
inline constexpr std::u16string_view kNoTableSkin =
    u"本游戏的桌子图样没有找到，暂时无法显示游戏桌，您可以点击“快速加入”入座。";
}  // namespace room_view_text

class CPlazaRoomView {
 public:
  // What the room view asks of the frame.
  struct Hooks {
    std::function<void(bool show)> showLockRoomButton;
    std::function<void()> queryUserInfo;
    // A room of a stream kind (above 7000) is entered here.
    std::function<void(CGameServerItem* server)> enterStreamRoom;
  };

  CPlazaRoomView();
  ~CPlazaRoomView();

  void Bind(toolkit::CWindowBase& window, Hooks hooks);
  void SetDialogs(IPlazaDialogs* dialogs) { m_dialogs = dialogs; }
  // The prompt every room session entered here gets for its locked tables.
  CTablePasswordPrompt& GetPasswordPrompt() { return m_passwordPrompt; }

  // --- State --------------------------------------------------------------------------------------
  CServerItemProxy* GetCurrentRoom() const { return m_room; }
  bool IsLockIconRoom() const { return m_lockIconRoom; }
  CRoomTableTiles& GetTables() { return m_tables; }
  CRoomUserList& GetUserList() { return m_users; }
  CRoomChat& GetChat() { return m_chat; }

  // --- Entering ----------------------------------------------------------------------------------
  // Enters a room of the catalogue (a click or the controller's EnterRoom); null: "房间没有找到".
  void EnterRoom(CGameServerItem* server);
  // The room item held in a control's tag, when it is a room of the catalogue.
  static CGameServerItem* RoomOfTag(std::uintptr_t tag);

  // --- Room events (IPlazaProxySink) -----------------------------------------------------------
  void OnSystemMessage(CServerItemProxy* session, const void* record, std::uint16_t size, bool showAsBox);
  void OnUserChat(CServerItemProxy* session, IClientUserItem* user, std::u16string_view text);
  void OnSpeaker(CServerItemProxy* session, std::u16string_view sender, std::u16string_view text,
                 std::uint32_t colour, bool big);
  void OnRoomTablesReady(CServerItemProxy* session, const void* record, std::uint16_t size);
  void OnUserSeatUpdate(CServerItemProxy* session, const void* userRecord, std::uint16_t size);
  void OnUserLeft(CServerItemProxy* session, IClientUserItem* user);
  void OnUserStatusChange(CServerItemProxy* session, IClientUserItem* user, std::uint16_t previousTable,
                          std::uint16_t previousChair);
  void OnUserScoreChange(CServerItemProxy* session, IClientUserItem* user);
  void OnTableStatusBatch(CServerItemProxy* session, const void* payload, std::uint16_t size);
  void OnTableStatus(CServerItemProxy* session, const void* payload, std::uint16_t size);
  void OnRoomClosed(CServerItemProxy* session, std::uint8_t reason, std::u16string_view text);
  void OnRoomSessionGone(CServerItemProxy* session);
  // Back to the game list after the room closed itself (also without a room: page 0).
  void LeaveRoomView();
  // A message the room asked the frame to show: a refused seat request redraws the seat.
  void OnRoomMessageShown(std::u16string_view text);

  // --- The user ------------------------------------------------------------------------------------
  // A click on a room control; false when the control is not one of the room view's.
  bool OnClick(toolkit::TNotifyUI& msg);
  // "return": sends the chat line when the chat input has the focus; false otherwise.
  bool OnReturn(toolkit::TNotifyUI& msg);
  // "menu" from the user list (or one of its rows): the user menu.
  bool OnMenu(toolkit::TNotifyUI& msg);
  // Any other notification of the frame while the user menu is open closes it.
  void CloseUserMenu();
  void OnTimer(std::uint32_t timerId);
  // The gift asked for from the user menu (kWmRoomGift), as the frame's "MSG_ZENGSONG".
  void OnGiftRequest(platform::WParam userId);
  const std::u16string& GetGiftNickname() const { return m_giftNickname; }

  // The text of the user list (the frame's text callback).
  std::string GetItemText(toolkit::CControlUI* element, int index, int subItem);

  // Quick join, leave and return (also the clicks of BTN_KSJR, BTN_TUICHU, BTN_RETURN*).
  void QuickJoin();
  void LeaveRoom();
  // False when the user keeps the room (he is asked when he is playing).
  bool ReturnToGameList(bool selectAllGames);
  void SendChatLine();
  void OpenTableLock();

 private:
  bool IsCurrent(const CServerItemProxy* session) const;
  void ForgetRoom();
  void ShowRoomPage(bool show);
  void ShowMessage(std::u16string_view text, bool modal);
  void ClickSeat(std::uint16_t table, std::uint16_t chair);
  // Draws a table's chairs as the room's table model has them.
  void RedrawTable(std::uint16_t table);
  void DrawSeat(std::uint16_t table, std::uint16_t chair, const IClientUserItem* user);
  void ShowTableStatus(std::uint16_t table, bool locked, bool playing);
  void PlaySeatHighlight(std::uint16_t table, std::uint16_t chair);
  // Shows the frame of the current step and holds it; false when the chair is gone.
  bool ShowSeatHighlight();
  void FinishSeatHighlight();

  toolkit::CWindowBase* m_window = nullptr;
  IPlazaDialogs* m_dialogs = nullptr;
  Hooks m_hooks;
  CRoomTableTiles m_tables;
  CRoomUserList m_users;
  CRoomChat m_chat;
  CTablePasswordPrompt m_passwordPrompt;
  toolkit::CTabLayoutUI* m_selectGame = nullptr;
  toolkit::CTabLayoutUI* m_listOrRooms = nullptr;
  toolkit::CControlUI* m_back = nullptr;
  toolkit::CControlUI* m_path = nullptr;
  toolkit::CControlUI* m_nickname = nullptr;
  toolkit::CControlUI* m_notices = nullptr;
  toolkit::CControlUI* m_highlight = nullptr;

  CServerItemProxy* m_room = nullptr;
  bool m_lockIconRoom = false;
  // The table whose chair the user clicked last: drawn at once, redrawn when refused.
  std::uint16_t m_clickedTable = 0xFFFF;
  // The quick join's highlight: the chair it shrinks onto and the frame on show (-1: none).
  std::uint16_t m_highlightTable = 0xFFFF;
  std::uint16_t m_highlightChair = 0xFFFF;
  int m_highlightStep = -1;
  std::u16string m_giftNickname;
};

}  // namespace zenvo::windows
