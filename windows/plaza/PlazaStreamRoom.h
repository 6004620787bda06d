// The stream rooms of the hall frame (game kinds above 7000): the frame owns one of these and
// forwards to it. It opens the stream connection when such a room is entered, registers one
// handler per message id with the dispatcher, turns the service's protobuf users into the room
// session's user records so that the room view draws them, sends the seat requests, starts and
// watches the game client, keeps the connection alive, and tears everything down on leave, on
// link loss, on quit and when the frame goes.
//
// Controls of "Main.xml" used here (R = required, o = optional):
//   TAB_SELECTGAME      TabLayout   R  page 0 is shown again after a lost link
//   TAB_SELECTGAME_ONE  TabLayout   R  page 0 is shown again after a lost link
//   RoomUserList        List        R  emptied on leave and link loss
//   TILELAY_ROOMITEMS   TileLayout  R  emptied after a lost link
// Clicked by name while a stream room is shown: BTN_USER (a chair), BTN_KSJR (quick join),
// BTN_TUICHU, BTN_RETURN_GLIST and BTN_RETURN (leave; the room view then goes on as usual).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "bridge/DoData.h"
#include "bridge/StreamDispatcher.h"
#include "bridge/StreamGameClient.h"
#include "platform/Messages.h"
#include "room/RoomRecords.h"
#include "room/proto/StreamMessages.h"

namespace zenvo {
class CGameServerItem;
class CServerItemProxy;
class IClientUserItem;
}  // namespace zenvo

namespace zenvo::toolkit {
class CWindowBase;
struct TNotifyUI;
}  // namespace zenvo::toolkit

namespace zenvo::windows {

class CPlazaRoomView;
class IPlazaDialogs;

// The frame's dispatcher timer (20 ms) and the message it posts to the frame on each tick. It
// runs only while there is something to tick for: a stream connection made or under way, a
// game client, or records waiting; an idle hall is not woken.
inline constexpr std::uint32_t kStreamDispatchTimer = 10001;
inline constexpr std::uint32_t kStreamDispatchPeriodMs = 20;
inline constexpr std::uint32_t kWmStreamDispatch = platform::kWmUser + 101;

namespace stream_room_text {
inline constexpr std::u16string_view kLinkBroken = u"与游戏服务器的连接已经中断2，是否关闭当前游戏房间？";
inline constexpr std::u16string_view kConnectFailed = u"连接游戏服务器失败1，请检查网络配置连接情况！";
inline constexpr std::u16string_view kLinkLost = u"与游戏服务器的连接已经中断3，是否关闭当前游戏房间？";
}  // namespace stream_room_text

// The room session's user record of a service user: the fields copied one to one, the
// nickname from UTF-8, table and chair 0xFFFF when absent or out of range, the service's user
// state as the hall's user status.
UserRecord StreamUserRecord(const proto::GameServerUserInfo& user);
// The signed-in user as the service's login reply describes him (no seat).
UserRecord StreamUserRecord(const proto::LoginServerLoginResp& user);
// The hall's user status (1 free, 2 seated, 3 ready, 4 looking on, 5 playing) of a service state.
std::uint8_t StreamUserStatus(int state);

class CPlazaStreamRoom {
 public:
  // What the stream room asks of the frame.
  struct Hooks {
    // Runs the frame's click of a button ("BTN_BXG", "BTN_DUIHUAN") as if the user clicked it.
    std::function<void(const char* button)> clickButton;
    // Opens the shop's page.
    std::function<void()> openShop;
    // Shows the signed-in user's amounts again.
    std::function<void()> refreshUserPanel;
  };

  CPlazaStreamRoom();
  // Ends the game client and closes the stream connection.
  ~CPlazaStreamRoom();
  CPlazaStreamRoom(const CPlazaStreamRoom&) = delete;
  CPlazaStreamRoom& operator=(const CPlazaStreamRoom&) = delete;

  // From the frame's initialisation: the link's network, the hall channel id and the handlers.
  void Bind(toolkit::CWindowBase& frame, CPlazaRoomView& roomView, Hooks hooks);
  void SetDialogs(IPlazaDialogs* dialogs) { m_dialogs = dialogs; }

  // Enters a stream room of the catalogue: the controller makes its session, the connection opens.
  void EnterRoom(CGameServerItem* server);
  // The frame's timer and dispatch messages; true when the message was one of them.
  bool HandleMessage(std::uint32_t message, platform::WParam wParam);
  // One tick: the dispatcher's records, the watch over the game client and the keep-alive.
  void Tick();
  // Whether the dispatcher timer runs.
  bool IsTicking() const;
  // A click in a stream room; true when it was handled here (the frame stops there).
  bool OnClick(toolkit::TNotifyUI& msg);
  // A room session went away: it is forgotten when it is this room's.
  void OnRoomSessionGone(CServerItemProxy* session);
  // The hall quits or the frame goes: the game client ends and the connection closes.
  void Teardown();

  // --- State ------------------------------------------------------------------------------------
  bool IsStreamRoom() const { return m_streamRoom; }
  CServerItemProxy* GetSession() const { return m_session; }
  std::uint16_t GetOwnTable() const { return m_ownTable; }
  std::uint16_t GetOwnChair() const { return m_ownChair; }
  bool IsKeepAliveOn() const { return m_keepAlive; }
  CDoData& GetLink() { return m_link; }
  CStreamDispatcher& GetDispatcher() { return m_dispatcher; }
  CStreamGameClient& GetGameClient() { return m_gameClient; }

  // Sends the sit request (8000) for a chair; false without a connection.
  bool RequestSeat(std::uint16_t table, std::uint16_t chair);

 private:
  // The handlers, one per message id.
  void OnGameUp(const void* payload, std::uint32_t length);
  void OnLinkState(const void* payload, std::uint32_t length);
  void OnGameRunning(const void* payload, std::uint32_t length);
  void OnSafeBox(const void* payload, std::uint32_t length);
  void OnExchange(const void* payload, std::uint32_t length);
  void OnShop(const void* payload, std::uint32_t length);
  void OnLogin(const void* payload, std::uint32_t length);
  void OnUserList(const void* payload, std::uint32_t length);
  void OnRoomInfo(const void* payload, std::uint32_t length);
  void OnUserArrive(const void* payload, std::uint32_t length);
  void OnError(const void* payload, std::uint32_t length);
  void OnOwnSeat(const void* payload, std::uint32_t length);
  void OnTableState(const void* payload, std::uint32_t length);
  void OnUserSeat(const void* payload, std::uint32_t length);
  void OnScoreChange(const void* payload, std::uint32_t length);
  void OnStandUp(const void* payload, std::uint32_t length);

  // Takes a service user into the room session (a user it knows gets the new record); the
  // session's item, or null.
  IClientUserItem* Accept(const UserRecord& record);
  void ClearSeatPicture(std::int32_t table, std::int32_t chair);
  // Leaves before a safe-box or exchange window opens; false when the user keeps the room.
  bool LeaveForServiceWindow();
  // Ends the game client, sends the leave notice and closes the connection.
  void LeaveStream();
  void ShowMessage(std::u16string_view text);
  void StartGameClient();
  // Starts the dispatcher timer while there is work for it, and stops it when there is none.
  void TickWhileBusy();

  CStreamDispatcher m_dispatcher;
  CDoData m_link{m_dispatcher};
  CStreamGameClient m_gameClient;
  toolkit::CWindowBase* m_frame = nullptr;
  CPlazaRoomView* m_roomView = nullptr;
  IPlazaDialogs* m_dialogs = nullptr;
  Hooks m_hooks;

  CServerItemProxy* m_session = nullptr;
  std::uint16_t m_serverId = 0;
  bool m_streamRoom = false;
  bool m_keepAlive = false;
  std::uint16_t m_ownTable = kInvalidTable;
  std::uint16_t m_ownChair = kInvalidChair;
  std::optional<proto::GameServerUserInfoResp> m_ownReply;
  // A lost link is handled once: a failed connect reports twice (close reason, then error).
  bool m_linkDown = true;
  // The service said why it ends the link (5000): the loss that follows shows no second message.
  bool m_quietLoss = false;
};

}  // namespace zenvo::windows
