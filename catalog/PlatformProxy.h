// The hall controller: the hall's hidden main window ("ZenvoHalvix"). It owns the game
// catalogue, the logon and catalogue missions with their mission manager and the room
// sessions, reacts to the platform events and tells the hall frame through IPlazaProxySink.
// One per process; others reach it through Instance().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/PlazaProxySink.h"
#include "catalog/RoomSession.h"
#include "catalog/ServerListData.h"
#include "platform/MessageWindow.h"
#include "services/MissionList.h"
#include "services/MissionLogon.h"
#include "shell/ProcessWide.h"
#include "shell/SingleInstance.h"
#include "transport/MissionManager.h"

namespace zenvo {

// The controller's window class is the hall's instance name, which a second hall and the
// launcher look for (shell/SingleInstance.h).
inline constexpr const char (&kHallWindowClass)[sizeof kHallInstanceName] = kHallInstanceName;
inline constexpr char kHallWindowTitle[] = "Zenvo游戏中心";

// Messages the controller's window handles beyond the platform's own.
inline constexpr std::uint32_t kWmCommand = 0x0111;
inline constexpr std::uint32_t kWmHallQuit = 0x0466;              // wParam 1: destroy the window
inline constexpr std::uint32_t kWmShowHall = kWmShowHallRequest;  // sent by a second launcher
inline constexpr std::uint32_t kWmSwallowed = 0x0313;
inline constexpr std::uint32_t kCommandSignOut = 32778;  // kWmCommand id
inline constexpr std::uint32_t kOnlineTimerId = 16;
inline constexpr std::uint32_t kOnlineTimerMs = 10000;
inline constexpr int kBossHotKeyId = 256;
inline constexpr std::uint32_t kMaxOpenRooms = 5;

class CPlatformProxy : public ProcessWide<CPlatformProxy> {
 public:
  CPlatformProxy();
  virtual ~CPlatformProxy();

  // Set once by the start-up sequence, before the window is created.
  void SetPlazaSink(IPlazaProxySink* sink) { m_plazaSink = sink; }
  IPlazaProxySink* GetPlazaSink() const { return m_plazaSink; }
  void SetLoginSink(ILogonProxySink* sink);
  ILogonProxySink* GetLoginSink() const { return m_loginSink; }

  // Creates the hidden window: binds the catalogue's listener to the plaza sink, registers for
  // platform events and registers the boss hot key.
  bool CreateProxyWindow();
  platform::WindowHandle GetWindow() const { return m_window.Handle(); }

  // In slot order after the window's own operations.
  virtual void Release();                                                   // deletes the controller
  virtual int QueryHall(platform::WParam wParam, platform::LParam lParam);  // always 0
  // The signed-in user changed his face: stores it, drops the custom face, platform event 3.
  virtual void SetUserFace(std::uint32_t userId, std::uint16_t faceId);
  virtual void NotifyHall(platform::WParam wParam, platform::LParam lParam);  // does nothing
  virtual int Confirm(std::u16string_view text);
  virtual void Message(std::u16string_view text, std::uint32_t flags);

  // Rooms. The room layer hands over its session factory at start-up; without one no room opens.
  void SetRoomSessionFactory(RoomSessionFactory factory) { m_roomFactory = std::move(factory); }
  // A room of a stream game (kind above 7,000): its data comes over the stream connection.
  CServerItemProxy* EnterStreamRoom(CGameServerItem* server);
  // Any other room: the session connects to the game server. Null when nothing was opened.
  CServerItemProxy* EnterPacketRoom(CGameServerItem* server);
  // The first open room of that server (the entering room is not searched).
  CServerItemProxy* FindRoom(std::uint16_t serverId) const;
  // The entering room finished its logon: it joins the open rooms.
  bool AdoptRoom(CServerItemProxy* session);
  // Closes a room quietly, or after asking whether to leave a running game; false when the
  // session is not known or the user keeps it.
  bool CloseRoom(CServerItemProxy* session);
  bool CloseRoomAsk(CServerItemProxy* session);
  // A session that goes away by itself is forgotten.
  void ForgetRoom(CServerItemProxy* session);
  CServerItemProxy* GetEnteringRoom() const;
  // The session is the entering room or an open one.
  bool HoldsRoom(CServerItemProxy* session) const { return FindSession(session) != nullptr; }
  std::size_t GetOpenRoomCount() const { return m_openRooms.size(); }

  // A room logon failed with code 200: the room is dropped from the catalogue.
  bool DropCatalogServer(std::uint16_t kindId, std::uint16_t serverId);
  // Signs out and hands over to the launcher; false when the user keeps his rooms.
  bool SwitchAccount();
  // Ends the hall: the transport falls silent, the hot key goes, the window closes.
  void ExitHall();
  // A game installation finished (the download window): posts platform event 20.
  void RaiseInstalled(std::uint16_t kindId, std::uint16_t serverId);
  // Signs out (command 32778): clears the web login, resets the user, platform event 2.
  void SignOut();

  CServerListData& GetServerListData() { return m_serverListData; }
  CMissionList& GetMissionList() { return m_missionList; }
  CMissionLogon& GetMissionLogon() { return m_missionLogon; }
  CMissionManager& GetMissionManager() { return m_missionManager; }
  bool IsHallVisible() const { return m_visible; }
  bool HasRooms() const { return m_enteringRoom != nullptr || !m_openRooms.empty(); }

 private:
  platform::LResult OnMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam);
  void OnPlatformEvent(std::uint16_t eventId, platform::LParam argument);
  void OnLogonComplete();
  void OnLogout();
  void OnInstalled(platform::LParam argument);
  void OnHotKey();
  void OnCloseWindow();
  void RegisterBossHotKey();
  void ClearWebLogin();
  // Checks the room limit, the game's update and installation; the base name the update items
  // use, or nothing when the room cannot be entered (the user has been told why).
  std::optional<std::string> CheckRoomGame(CGameServerItem& server, bool packetRoom);
  // A new session for the server, stored as the entering room; null when it could not be set up.
  IRoomSession* CreateRoomSession(CGameServerItem& server, bool packetRoom);
  void ShowRoomFailure(const CGameServerItem& server, std::u16string_view text);
  IRoomSession* FindSession(CServerItemProxy* session) const;
  IRoomSession* FindOpenRoom(std::uint16_t serverId) const;
  bool CloseSession(IRoomSession* session, bool ask);
  void CloseAllRoomsQuietly();

  CServerListData m_serverListData;
  CMissionList m_missionList;
  CMissionLogon m_missionLogon;
  CMissionManager m_missionManager;
  // Room sessions: the one being entered and the open ones, in the order they logged on.
  IRoomSession* m_enteringRoom = nullptr;
  std::vector<IRoomSession*> m_openRooms;
  RoomSessionFactory m_roomFactory;
  IPlazaProxySink* m_plazaSink = nullptr;
  ILogonProxySink* m_loginSink = nullptr;
  platform::MessageWindow m_window;
  bool m_visible = false;
  bool m_hotKeyRegistered = false;
  bool m_ending = false;  // the window closes to end the hall
};

}  // namespace zenvo
