// CDuiPlazaFrame: the hall's main window ("Main.xml", class "CDuiPlazaFrame", 1024 x 728). It
// shows the signed-in user's panel, the game catalogue (types, game tiles, the rooms of a game),
// the notices and the hall's web page, and opens the web links. It is what the hall controller
// and the room sessions talk to (IPlazaProxySink), the catalogue's listener, the receiver of the
// user-info request and the text source of the room's user list.
//
// Controls of "Main.xml" (R = required, checked when the skin loads; o = optional):
//   LBL_NICKNAME        Label        R  nickname
//   LBL_JINBI           Label        R  gold (panelScore), grouped by four digits
//   LBL_QIANBAO         Label        R  wallet (score), grouped by four digits; tag = low 32 bits
//   LBL_JIANGQUAN       Label        R  vouchers (displayScore, low 32 bits, signed)
//   LBL_USERID          Label        R  game id
//   LBL_VIP             Control      o  its presence switches the member badge on
//   LEAVELSHOW__        Control      o  second member badge
//   BTN_LEAVEL_SHOW     Button       R  member badge
//   BTN_USERFACE        Button       R  face picture; tag = face number mod 13
//   BTN_BD / BTN_JB     Button       R  lock / unlock this machine (one of them shown)
//   UP_PROGRESS         Progress     R  level progress in percent
//   REDIT_SYSTEMMSG     RichEdit     R  welcome and notices
//   REDIT_ROOMMSG       RichEdit     R  room messages (room view)
//   TXT_CHATTOANYONE    Edit         R  chat input (room view)
//   TAB_SELECTGAME      TabLayout    R  page 0 game list, page 1 room view
//   TAB_SELECTGAME_ONE  TabLayout    R  page 0 room tree, page 1 game tiles
//   TAB_GAMEITEMS       TabLayout    R  tile pages; page 0 (TILELAY_GAMEITEMS) all games
//   TILELAY_GAMEITEMS   TileLayout   R  all games
//   VLAY_GAMETYPES      VertLayout   R  game-type options (group "GAME_TYPES")
//   VLAY_GAMEROOMS      VertLayout   R  holds the room tree
//   TREE_GAMEROOMS      TreeView     R  the opened game and its rooms
//   BTN_BACK            Button       R  back to the tiles; hidden at start
//   LIST_MATCH          List         R  match list (room view)
//   TILELAY_ROOMITEMS   TileLayout   R  tables of a room (room view)
//   RoomUserList        List         R  users of a room; its text callback is the frame
//   WEB_HALL            WebBrowser   R  the hall's web page
//   LBL_PATH            Label        o
//   VLAY_BACK           Container    R  background picture of the skin number
//   VLAY_RIGHT          Container    R  user column; its width follows the window's width
//   BTN_CHANGESKIN      Button       R  next background; placed by the window's width
//   BT_MAX / BT_RESTORE Button       R  maximise / restore (one of them shown)
//   HLAY_MENU           Container    R  tool buttons
//   BTN_Signin          Button       R  daily sign-in; its look changes once signed in
//   TitleHorizontalLayout Container  R  room title; wider while BTN_LOCKROOM shows
//   BTN_LOCKROOM        Button       R  room lock (room view)
// The room view's own controls are listed in PlazaRoomView.h.
// Clicked by name: BT_CLOSE, BT_MIN, BT_MAX, BT_RESTORE, BTN_FUZHI, BTN_FRESH, BTN_BACK,
// BTN_RETURN_GLIST, BTN_RETURN, BTN_GAMEITEM, BTN_YXGW, BTN_PAY, BTN_KHZX, BTN_SHANGCHENG, BTN_WISH,
// BTN_AWARD, BTN_NewActive, BTN_CHANGESKIN, BTN_BXG, BTN_BD, BTN_JB, BTN_DUIHUAN, and the room
// view's buttons (PlazaRoomView.h).
// The account windows open from BTN_BXG, BTN_DUIHUAN, BTN_USERFACE, BTN_USERCENTER, BTN_Signin,
// BTN_LEAVEL_SHOW (the member badge), BTN_BD, BTN_JB and the user menu's gift (AccountWindows.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "catalog/PlazaProxySink.h"
#include "services/UserInfoProxy.h"
#include "toolkit/ListUI.h"
#include "toolkit/Window.h"
#include "windows/account/AccountWindows.h"
#include "windows/plaza/LevelProgress.h"
#include "windows/plaza/LoginWindowAccess.h"
#include "windows/plaza/PlazaBackground.h"
#include "windows/plaza/PlazaCatalogView.h"
#include "windows/plaza/PlazaDialogs.h"
#include "windows/plaza/PlazaRoomView.h"
#include "windows/plaza/PlazaStreamRoom.h"
#include "windows/plaza/PlazaUserPanel.h"
#include "windows/plaza/PlazaWebLinks.h"

namespace zenvo::toolkit {
class CButtonUI;
class CControlUI;
class CTabLayoutUI;
}  // namespace zenvo::toolkit

namespace zenvo::windows {

inline constexpr char kPlazaFrameClass[] = "CDuiPlazaFrame";
inline constexpr char kPlazaFrameSkin[] = "Main.xml";
inline constexpr char kPlazaFrameTitle[] = "Zenvo游戏中心";
inline constexpr int kPlazaFrameWidth = 1024;
inline constexpr int kPlazaFrameHeight = 728;
// An overlapped window with caption, system menu, sizing frame, minimise and maximise boxes
// (created hidden; the hall shows it after sign-in).
inline constexpr std::uint32_t kPlazaFrameStyle = 0x00CF0000u;

// Window system commands (message kWmSysCommand, the command in wParam).
using platform::kScClose;
using platform::kScMaximize;
using platform::kScMinimize;
using platform::kScRestore;
using platform::kWmSysCommand;

// The look of "BTN_Signin" once the user has signed in for the day.
inline constexpr char kSignedInLook[] =
    "normalimage=\"file='activity\\btn-1.png' dest='0,5,54,76' source='0,0,54,71'\" "
    "hotimage=\"file='activity\\btn-1.png' dest='0,5,54,76' source='54,0,108,71'\" "
    "pushedimage=\"file='activity\\btn-1.png' dest='0,5,54,76' source='108,0,162,71'\"";

class CDuiPlazaFrame : public toolkit::CWindowBase,
                       public toolkit::IListCallbackUI,
                       public IPlazaProxySink,
                       public IUserInfoProxySink {
 public:
  CDuiPlazaFrame();
  ~CDuiPlazaFrame() override;

  // Creates the frame hidden, titled "Zenvo游戏中心", at 1024 x 728; it may be maximised.
  bool CreateFrame(platform::WindowHandle owner = 0);

  IPlazaProxySink* GetPlazaSink() { return this; }
  IServerListDataSink* GetCatalogSink() { return this; }

  // Who the frame asks whether the user has signed in (ShowMainWindow).
  void SetLoginWindow(ILoginWindowAccess* login) { m_login = login; }
  // The dialogs the frame runs (default: the hall's common dialogs).
  void SetDialogs(IPlazaDialogs* dialogs) {
    m_dialogs = dialogs != nullptr ? dialogs : &CommonPlazaDialogs();
    m_roomView.SetDialogs(m_dialogs);
    m_streamRoom.SetDialogs(m_dialogs);
  }

  CPlazaCatalogView& GetCatalogView() { return m_catalog; }
  CPlazaWebLinks& GetWebLinks() { return m_webLinks; }
  CUserInfoProxy& GetUserInfoProxy() { return m_userInfo; }
  CAccountWindows& GetAccountWindows() { return m_accountWindows; }
  CPlazaRoomView& GetRoomView() { return m_roomView; }
  CServerItemProxy* GetCurrentRoom() const { return m_roomView.GetCurrentRoom(); }
  CPlazaStreamRoom& GetStreamRoom() { return m_streamRoom; }

  // --- The frame's own operations --------------------------------------------------------------
  // A game-type option was selected.
  virtual void OnGameTypeChanged(toolkit::COptionUI* option);
  // Shows or hides the room-lock button (and widens the room title for it).
  virtual void ShowLockRoomButton(bool show);

  // --- CWindowBase -----------------------------------------------------------------------------
  std::string GetWindowClassName() const override { return kPlazaFrameClass; }
  // "Main.xml" with the shared theme expanded.
  std::string GetSkinFile() override;
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;
  platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam,
                                  bool& handled) override;

  // --- IListCallbackUI -------------------------------------------------------------------------
  // The texts of the room's user list (the room view's).
  std::string GetItemText(toolkit::CControlUI* element, int index, int subItem) override;

  // --- IServerProxySink (room events) ----------------------------------------------------------
  void OnSystemMessage(CServerItemProxy* session, const void* record, std::uint16_t size,
                       bool showAsBox) override;
  void OnUserChat(CServerItemProxy* session, IClientUserItem* user, std::u16string_view text) override;
  void OnSmallSpeaker(CServerItemProxy* session, std::u16string_view sender, std::u16string_view text,
                      std::uint32_t kind) override;
  void OnBigSpeaker(CServerItemProxy* session, std::u16string_view sender, std::u16string_view text,
                    std::uint32_t kind) override;
  void OnRoomLogonFinished(CServerItemProxy* session) override;
  void OnRoomLinkDone(CServerItemProxy* session, const void* record, std::uint16_t size) override;
  void OnRoomRequestFailure(CServerItemProxy* session, const void* record, std::uint16_t size) override;
  void OnRoomColumnList(CServerItemProxy* session, const void* record, std::uint16_t size) override;
  void OnRoomTablesReady(CServerItemProxy* session, const void* record, std::uint16_t size) override;
  void OnRoomConfigFinished(CServerItemProxy* session) override;
  void OnUserSeatUpdate(CServerItemProxy* session, const void* userRecord, std::uint16_t size) override;
  void OnRoomUserScore(CServerItemProxy* session, const void* payload, std::uint16_t size) override;
  void OnRoomUserStatus(CServerItemProxy* session, const void* payload, std::uint16_t size) override;
  void OnRoomReserved() override;
  void OnRoomUserActive(CServerItemProxy* session, IClientUserItem* user) override;
  void OnUserLeft(CServerItemProxy* session, IClientUserItem* user) override;
  void OnRoomReserved2() override;
  void OnRoomUserRelation(CServerItemProxy* session, IClientUserItem* user,
                          std::uint8_t previousRelation) override;
  void OnUserStatusChange(CServerItemProxy* session, IClientUserItem* user, std::uint16_t previousTable,
                          std::uint16_t previousChair, std::uint8_t previousStatus) override;
  void OnRoomUserScoreChange(CServerItemProxy* session, IClientUserItem* user,
                             const ScoreBlock& previousScore) override;
  void OnTableStatusBatch(CServerItemProxy* session, const void* payload, std::uint16_t size) override;
  void OnTableStatus(CServerItemProxy* session, const void* payload, std::uint16_t size) override;
  void OnRoomLinked(CServerItemProxy* session, int errorCode) override;
  void OnRoomClosed(CServerItemProxy* session, std::uint8_t reason, std::u16string_view text) override;
  void OnRoomSessionGone(CServerItemProxy* session) override;

  // --- IPlazaProxySink -------------------------------------------------------------------------
  void OnShowHall() override;
  void OnAllRoomsClosed() override;
  int ConfirmWithParent(platform::WindowHandle owner, std::u16string_view text) override;
  int ConfirmBox(std::u16string_view text) override;
  void MessageWithParent(platform::WindowHandle owner, std::u16string_view text,
                         std::uint32_t flags) override;
  void MessageBoxOp(std::u16string_view text, std::uint32_t flags) override;
  void RefreshUserPanel() override;
  void HideLoading() override;
  void OpenDownload(std::u16string_view baseName, std::u16string_view processName, std::uint16_t kindId,
                    std::uint16_t serverId) override;
  void ShowMainWindow(int flag) override;
  void EnterRoom(CGameServerItem* server) override;
  tagLevelProgress* UpdateLevelProgress(tagLevelProgress* record) override;
  void LeaveRoomView() override;

  // --- IServerListDataSink ---------------------------------------------------------------------
  void OnCatalogFinished() override;
  void OnKindRoomsFinished(std::uint16_t kindId) override;
  void OnOnlineCountsUpdated() override;
  void OnCatalogItemInserted(CGameListItem* item) override;
  void OnCatalogItemUpdated(CGameListItem* item) override;
  void OnCatalogItemDeleted(CGameListItem* item) override;

  // --- IUserInfoProxySink ----------------------------------------------------------------------
  void OnUserInfoLink(int errorCode) override;
  void OnUserInfoShut(std::uint8_t shutReason) override;
  void OnUserInfoReply(const void* data, std::uint16_t size) override;

 private:
  void OnClick(toolkit::TNotifyUI& msg);
  // The quit dialog; true when the hall is left.
  bool AskQuit();
  void OnSysCommand(std::uint32_t command);
  // Opens a web page in the browser, or says that no browser could be started.
  void OpenLink(const std::string& address);
  void FollowWindowSize();
  void CopyUserId();
  void OnPlatformEvent(platform::WParam eventId);

  CPlazaUserPanel m_userPanel;
  CPlazaCatalogView m_catalog;
  CPlazaWebLinks m_webLinks;
  CPlazaBackground m_background;
  CUserInfoProxy m_userInfo;
  CAccountWindows m_accountWindows;
  IPlazaDialogs* m_dialogs = &CommonPlazaDialogs();
  CPlazaRoomView m_roomView;
  CPlazaStreamRoom m_streamRoom;  // rooms of kinds above 7000
  ILoginWindowAccess* m_login = nullptr;
  bool m_wasMaximized = false;

  toolkit::CTabLayoutUI* m_selectGame = nullptr;
  toolkit::CControlUI* m_right = nullptr;
  toolkit::CControlUI* m_changeSkin = nullptr;
  toolkit::CControlUI* m_max = nullptr;
  toolkit::CControlUI* m_restore = nullptr;
  toolkit::CControlUI* m_menu = nullptr;
  toolkit::CControlUI* m_signin = nullptr;
  toolkit::CControlUI* m_roomTitle = nullptr;
  toolkit::CControlUI* m_lockRoom = nullptr;
};

}  // namespace zenvo::windows
