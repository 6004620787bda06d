/*
 * Implements the hall controller, whose hidden window dispatches close, timer, hot-key,
 * platform-event and command messages to handlers that drive sign-in, sign-out and shutdown.
 * Entering a room runs CheckRoomGame, which may send the user to a download instead, then
 * CreateRoomSession, which makes the session the single entering room; AdoptRoom later moves it
 * into the open rooms. Every close goes through CloseSession, which may ask the user first and
 * then checks that the session is still held before forgetting and destroying it. The catalogue,
 * missions and sinks are wired in the constructor and CreateProxyWindow, and unwound in the
 * destructor and OnCloseWindow.
 */
#include "catalog/PlatformProxy.h"

#include "catalog/HallFlags.h"
#include "platform/DesktopServices.h"
#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"
#include "shell/ParameterGlobal.h"
#include "shell/PlatformConfig.h"
#include "shell/PlatformEvent.h"
#include "transport/TransportClosing.h"
#include "update/GlobalUnits.h"
#include "update/UpdateItem.h"

namespace zenvo {

namespace {

constexpr std::u16string_view kSwitchAccountQuestion = u"所有的游戏房间即将关闭，确实要“切换帐号”吗？ ";
constexpr std::u16string_view kTooManyRooms = u"您进入的游戏房间太多了，请关闭部分后再次尝试！";
constexpr std::u16string_view kGameNotInstalled = u"游戏未安装或文件错误，无法进入游戏！";
constexpr std::u16string_view kForceQuitQuestion = u"您正在游戏中，强行退出将被扣分，确实要强退吗？";
constexpr std::u16string_view kNoRoomComponent = u"无法创建网络连接组件，游戏房间进入失败！";
// Kinds above this are stream rooms.
constexpr std::uint16_t kLastPacketKind = 7000;

// The catalogue is complete: each kind's update item is looked up here, on the UI thread, and
// checked on a detached thread; the result stays in the item for the room entry.
void StartKindUpdateCheck(const std::string& updateName) {
  // With either global missing, or no item under that name, nothing is checked.
  CGlobalUnits* units = CGlobalUnits::Instance();
  if (units == nullptr) return;
  CUpdateItem* item = units->FindItem(updateName);
  if (item == nullptr) return;
  // The worker captures the raw item pointer, so the item must outlive the detached check; only
  // the check itself leaves the UI thread.
  units->StartWorker([units, item] { units->CheckItem(item); });
}

// The web site's login cookies, for its pages in the hall.
void WriteWebLogin(const CGlobalUserInfo& user) {
  const std::string site = deployment::kWebSiteAddress;
  // The id goes out as a signed 32-bit decimal, so a user id of 4294967295 is written as -1.
  platform::SetCookie(site, "UserID", std::to_string(static_cast<std::int32_t>(user.userId)));
  // The account and the password digest go out as UTF-8 cookie values.
  platform::SetCookie(site, "Accounts", platform::Utf16ToUtf8(FixedText(user.account)));
  platform::SetCookie(site, "Password", platform::Utf16ToUtf8(FixedText(user.passwordDigest)));
}

}  // namespace

CPlatformProxy::CPlatformProxy() {
  // Both missions are registered with the manager before anything runs.
  m_missionManager.InsertMission(m_missionList);
  m_missionManager.InsertMission(m_missionLogon);
  // The sink is read when the callback fires, not now, so it may be set after construction.
  m_missionLogon.SetHideLoading([this] {
    if (m_plazaSink != nullptr) m_plazaSink->HideLoading();
  });
  m_serverListData.SetKindUpdateStarter(&StartKindUpdateCheck);
}

CPlatformProxy::~CPlatformProxy() {
  // Rooms close without asking, then the event registration and hot key are dropped while the
  // window handle is still valid.
  CloseAllRoomsQuietly();
  if (m_window) {
    if (CPlatformEvent* events = CPlatformEvent::Instance()) events->UnRegisterEventWnd(m_window.Handle());
    if (m_hotKeyRegistered) platform::UnregisterHotKey(m_window.Handle(), kBossHotKeyId);
  }
  m_window.Destroy();
  // The catalogue stops reporting to the plaza sink it was bound to in CreateProxyWindow.
  m_serverListData.SetCatalogSink(nullptr);
}

void CPlatformProxy::SetLoginSink(ILogonProxySink* sink) {
  m_loginSink = sink;
  // The logon mission gets the same listener as the controller.
  m_missionLogon.SetLogonSink(sink);
}

bool CPlatformProxy::CreateProxyWindow() {
  // A second call keeps the existing window and reports success.
  if (m_window) return true;
  const bool created =
      m_window.Create(kHallWindowClass, kHallWindowTitle,
                      [this](std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
                        return OnMessage(message, wParam, lParam);
                      });
  if (!created) return false;
  m_visible = false;
  // The catalogue binds to whatever plaza sink is set now, so SetPlazaSink must come first.
  m_serverListData.SetCatalogSink(m_plazaSink);
  if (CPlatformEvent* events = CPlatformEvent::Instance()) events->RegisterEventWnd(m_window.Handle());
  // A failed registration leaves m_hotKeyRegistered false, so no unregistration is tried later.
  RegisterBossHotKey();
  return true;
}

void CPlatformProxy::RegisterBossHotKey() {
  const CParameterGlobal* parameters = CParameterGlobal::Instance();
  // Without parameters no hot key is registered.
  if (parameters == nullptr) return;
  m_hotKeyRegistered =
      platform::RegisterHotKey(m_window.Handle(), kBossHotKeyId, HotKeyModifiers(parameters->bossHotKey),
                               HotKeyVirtualKey(parameters->bossHotKey));
}

platform::LResult CPlatformProxy::OnMessage(std::uint32_t message, platform::WParam wParam,
                                            platform::LParam lParam) {
  switch (message) {
    case platform::kWmClose:
      // OnCloseWindow marks the hall as ending before destroying the window, so the destroy
      // message then posts the quit.
      OnCloseWindow();
      return 0;
    case platform::kWmDestroy:
      // The hall ends with its main window (not when the controller itself goes away).
      if (m_ending) platform::PostQuit(0);
      return 0;
    case platform::kWmTimer:
      // Only the online timer refreshes counts: every 10000 ms once OnLogonComplete has started
      // it.
      if (wParam == kOnlineTimerId) {
        m_missionList.UpdateOnLineCount();
        return 0;
      }
      return 0;
    case platform::kWmHotKey:
      // Hot keys other than the boss key are ignored.
      if (wParam == static_cast<platform::WParam>(kBossHotKeyId)) OnHotKey();
      return 0;
    case kWmPlatformEvent:
      // The event id travels in the low 16 bits of wParam; higher bits are dropped.
      OnPlatformEvent(static_cast<std::uint16_t>(wParam), lParam);
      return 0;
    case kWmHallQuit:
      // Only wParam 1 ends the hall; m_ending is set first so the destroy message posts the quit.
      if (wParam == 1) {
        m_ending = true;
        m_window.Destroy();
      }
      return 0;
    case kWmShowHall:
    case platform::kWmActivate:
      // A second hall brings this one forward by activating the controller's window, which is
      // never shown itself: the frame (or, before the sign-in, the login window) comes instead.
      if (m_plazaSink != nullptr) m_plazaSink->ShowMainWindow(1);
      return 0;
    case kWmSwallowed:
      return 0;
    case kWmCommand:
      // Only the low word of wParam is compared, so the high word does not matter.
      if ((wParam & 0xFFFF) == kCommandSignOut) {
        SignOut();
        return 0;
      }
      return 0;
    case platform::kWmShowWindow:
      // Hidden and minimized count as not visible; any other show state counts as visible.
      m_visible = wParam != platform::kSwHide && wParam != platform::kSwShowMinimized;
      return 0;
    default:
      return 0;
  }
}

void CPlatformProxy::OnCloseWindow() {
  // Closing without asking means a running game is left without the force-quit question.
  CloseAllRoomsQuietly();
  if (m_hotKeyRegistered) {
    // The flag is cleared too, so the destructor does not unregister the key again.
    platform::UnregisterHotKey(m_window.Handle(), kBossHotKeyId);
    m_hotKeyRegistered = false;
  }
  m_ending = true;
  m_window.Destroy();
}

void CPlatformProxy::OnPlatformEvent(std::uint16_t eventId, platform::LParam argument) {
  switch (eventId) {
    // Only these three events are handled; any other is ignored.
    case kEventLogonComplete:
      OnLogonComplete();
      break;
    case kEventLogout:
      OnLogout();
      break;
    case kEventHallNotice:
      OnInstalled(argument);
      break;
    default:
      break;
  }
}

void CPlatformProxy::OnLogonComplete() {
  const CParameterGlobal* parameters = CParameterGlobal::Instance();
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  // Cookies are written only when the parameters ask for them and a user exists.
  if (parameters != nullptr && parameters->writeCookie && user != nullptr) WriteWebLogin(*user);
  if (m_plazaSink != nullptr) m_plazaSink->OnShowHall();
  m_missionList.UpdateOnLineCount();
  // The count is requested once now, then by the timer.
  platform::SetTimer(m_window.Handle(), kOnlineTimerId, kOnlineTimerMs);
}

void CPlatformProxy::OnLogout() {
  // Each close asks when the user is playing; a refused close stops here, leaving the remaining
  // rooms open and the frame untold.
  if (m_enteringRoom != nullptr && !CloseSession(m_enteringRoom, true)) return;
  while (!m_openRooms.empty()) {
    // A successful close removes the front session, so the loop advances; a refusal returns
    // instead of spinning.
    if (!CloseSession(m_openRooms.front(), true)) return;
  }
  if (m_plazaSink != nullptr) m_plazaSink->OnAllRoomsClosed();
}

void CPlatformProxy::OnInstalled(platform::LParam argument) {
  // Unpacks what RaiseInstalled packed: kind id in the low 16 bits, server id in the high 16;
  // 0x00070010 gives kind 16 and server 7.
  const auto value = static_cast<std::uint32_t>(argument);
  const auto kindId = static_cast<std::uint16_t>(value & 0xFFFF);
  const auto serverId = static_cast<std::uint16_t>(value >> 16);
  // The version is refreshed even when no room will be entered.
  m_serverListData.RefreshKindVersion(kindId);
  // A zero in either id means refresh only, no room entry.
  if (kindId == 0 || serverId == 0) return;
  CGameServerItem* server = m_serverListData.FindGameServer(serverId);
  if (server != nullptr && m_plazaSink != nullptr) m_plazaSink->EnterRoom(server);
}

void CPlatformProxy::OnHotKey() {
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  // Ignored until a user is signed in.
  if (user == nullptr || user->userId == 0) return;
  const platform::WindowHandle window = m_window.Handle();
  if (m_visible) {
    // Minimize then hide; the other branch restores, shows and brings forward.
    platform::ShowWindow(window, platform::kSwShowMinimized);
    platform::ShowWindow(window, platform::kSwHide);
    m_visible = false;
  } else {
    platform::ShowWindow(window, platform::kSwRestore);
    platform::ShowWindow(window, platform::kSwShow);
    platform::BringWindowToFront(window);
    m_visible = true;
  }
}

void CPlatformProxy::Release() {
  // The controller must have been created with new; nothing may use it after this call.
  delete this;
}

int CPlatformProxy::QueryHall(platform::WParam, platform::LParam) {
  return 0;
}

void CPlatformProxy::NotifyHall(platform::WParam, platform::LParam) {}

void CPlatformProxy::SetUserFace(std::uint32_t userId, std::uint16_t faceId) {
  CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  // Only the signed-in user's own id changes anything.
  if (user == nullptr || user->userId != userId) return;
  user->faceId = faceId;
  // The custom face id and its bytes are cleared along with the stock face change.
  user->customFaceId = 0;
  user->customFace.fill(0);
  if (CPlatformEvent* events = CPlatformEvent::Instance())
    events->SendPlatformEvent(kEventUserInfoChanged, 0);
}

int CPlatformProxy::Confirm(std::u16string_view text) {
  // Without a plaza sink the answer is 0, which the callers here treat as no.
  return m_plazaSink != nullptr ? m_plazaSink->ConfirmBox(text) : 0;
}

void CPlatformProxy::Message(std::u16string_view text, std::uint32_t flags) {
  if (m_plazaSink != nullptr) m_plazaSink->MessageBoxOp(text, flags);
}

bool CPlatformProxy::DropCatalogServer(std::uint16_t, std::uint16_t serverId) {
  // The kind id is not used; only the server id selects the entry, and the result is always true.
  m_serverListData.DeleteGameServer(serverId);
  return true;
}

void CPlatformProxy::ClearWebLogin() {
  if (CGlobalUnits* units = CGlobalUnits::Instance()) units->ClearWebLogin();
}

void CPlatformProxy::SignOut() {
  // Cookies go first, then the user is reset, then the logout event that OnLogout handles by
  // closing the rooms.
  ClearWebLogin();
  if (CGlobalUserInfo* user = CGlobalUserInfo::Instance()) user->ResetUserInfo();
  if (CPlatformEvent* events = CPlatformEvent::Instance()) events->SendPlatformEvent(kEventLogout, 0);
}

bool CPlatformProxy::SwitchAccount() {
  // Only an answer of exactly 1 goes on; with no rooms nothing is asked.
  if (HasRooms() && Confirm(kSwitchAccountQuestion) != 1) return false;
  SignOut();
  // The hall's exit reads both flags to start the launcher again and clear automatic sign-in.
  SetRestartLauncher(true);
  SetClearAutoLogon(true);
  return true;
}

void CPlatformProxy::ExitHall() {
  // The transport is marked closing before the window closes.
  SetTransportClosing(true);
  if (m_window) {
    if (m_hotKeyRegistered) {
      // The hot key is dropped here, so OnCloseWindow finds it already unregistered.
      platform::UnregisterHotKey(m_window.Handle(), kBossHotKeyId);
      m_hotKeyRegistered = false;
    }
    platform::SendMessage(m_window.Handle(), platform::kWmClose, 0, 0);
  }
}

void CPlatformProxy::RaiseInstalled(std::uint16_t kindId, std::uint16_t serverId) {
  if (CPlatformEvent* events = CPlatformEvent::Instance()) {
    // Server id in the high 16 bits, kind id in the low 16: kind 16 with server 7 becomes
    // 0x00070010.
    events->PostPlatformEvent(kEventHallNotice, static_cast<platform::LParam>(
                                                    (static_cast<std::uint32_t>(serverId) << 16) | kindId));
  }
}

CServerItemProxy* CPlatformProxy::EnterStreamRoom(CGameServerItem* server) {
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  if (server == nullptr || user == nullptr || user->userId == 0) return nullptr;
  // An open room of the same server is handed back instead of opening a second one.
  if (IRoomSession* open = FindOpenRoom(server->GetRecord().serverId)) {
    AdoptRoom(open->GetProxy());
    return open->GetProxy();
  }
  // Stream rooms keep the base name's case; packet rooms lowercase it.
  if (!CheckRoomGame(*server, false)) return nullptr;
  IRoomSession* session = CreateRoomSession(*server, false);
  return session != nullptr ? session->GetProxy() : nullptr;
}

CServerItemProxy* CPlatformProxy::EnterPacketRoom(CGameServerItem* server) {
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  if (server == nullptr || user == nullptr || user->userId == 0) return nullptr;
  const std::uint16_t serverId = server->GetRecord().serverId;
  // Unlike stream rooms, an open room of the same server is closed first, asking when a game is
  // running.
  IRoomSession* open = FindOpenRoom(serverId);
  if (open != nullptr) {
    const bool closed = CloseSession(open, true);
    if (m_enteringRoom != nullptr) {
      // No second session while one is entering: the answer only tells success. The room found
      // is answered only while it is still open (the description's choice would hand back a
      // session that was just destroyed).
      if (!closed && m_enteringRoom->GetServerId() == serverId) return open->GetProxy();
      return m_enteringRoom->GetProxy();
    }
  }
  if (!CheckRoomGame(*server, true)) return nullptr;
  IRoomSession* session = CreateRoomSession(*server, true);
  return session != nullptr ? session->GetProxy() : nullptr;
}

std::optional<std::string> CPlatformProxy::CheckRoomGame(CGameServerItem& server, bool packetRoom) {
  // Only open rooms count, so with 5 open a sixth is refused while the entering room is not
  // counted.
  if (m_openRooms.size() >= kMaxOpenRooms) {
    Message(kTooManyRooms, 0);
    return std::nullopt;
  }
  CGameKindItem* kind = server.m_kind;
  if (kind == nullptr) {
    Message(kGameNotInstalled, 0);
    return std::nullopt;
  }
  const GameKindRecord& kindRecord = kind->GetRecord();
  std::string baseName = KindUpdateName(kindRecord);
  if (packetRoom) {
    // ASCII capitals only: a base name AbC becomes abc; other bytes stay.
    for (char& c : baseName) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  CGlobalUnits* units = CGlobalUnits::Instance();
  CUpdateItem* item = units != nullptr ? units->FindItem(baseName) : nullptr;
  // A needed update diverts to the download window and the room is not entered now; RaiseInstalled
  // can lead back to it.
  if (item != nullptr && units->CheckItem(item) == kCheckUpdate) {
    // The wide name is cut to 64 UTF-16 units.
    const std::u16string wideBase = platform::AnsiToUtf16(baseName).substr(0, 64);
    const std::u16string processName(FixedText(kindRecord.processName));
    const std::uint16_t serverId = server.GetRecord().serverId;
    // Stream rooms start preparing before the download window opens, packet rooms after.
    if (!packetRoom) units->StartPrepare(baseName);
    if (m_plazaSink != nullptr) m_plazaSink->OpenDownload(wideBase, processName, kindRecord.kindId, serverId);
    if (packetRoom) units->StartPrepare(baseName);
    return std::nullopt;
  }
  // The installed version is re-read so a game installed since the catalogue loaded is seen.
  m_serverListData.RefreshKindVersion(kindRecord.kindId);
  if (kind->m_installedVersion == 0) {
    Message(kGameNotInstalled, 0);
    return std::nullopt;
  }
  return baseName;
}

IRoomSession* CPlatformProxy::CreateRoomSession(CGameServerItem& server, bool packetRoom) {
  std::u16string error;
  IRoomSession* session = m_roomFactory ? m_roomFactory(m_window.Handle(), error) : nullptr;
  if (session == nullptr) {
    // A factory failure without its own text shows the generic component message.
    ShowRoomFailure(server, error.empty() ? kNoRoomComponent : std::u16string_view(error));
    return nullptr;
  }
  // One room enters at a time: a room still connecting is given up for the new one.
  if (m_enteringRoom != nullptr) CloseSession(m_enteringRoom, false);
  // The session is the entering room before it starts, so callbacks during ConnectRoom or
  // SetRoomData can find it through FindSession.
  m_enteringRoom = session;
  const bool started = packetRoom ? session->ConnectRoom(server, error) : session->SetRoomData(server, error);
  if (!started) {
    // The slot is cleared only if it still holds this session, since the start may have changed
    // it.
    if (m_enteringRoom == session) m_enteringRoom = nullptr;
    session->DestroySession();
    ShowRoomFailure(server, error);
    return nullptr;
  }
  // Null also when the session started but no longer holds the entering slot, for example after
  // being adopted or forgotten during the start.
  return m_enteringRoom == session ? session : nullptr;
}

void CPlatformProxy::ShowRoomFailure(const CGameServerItem& server, std::u16string_view text) {
  std::u16string message = GameServerName(server.GetRecord());
  message += u':';
  message += text;
  // Built as "name:text" and cut to 259 UTF-16 units, so a 300-unit message shows its first 259.
  if (message.size() > 259) message.resize(259);
  Message(message, 0);
}

IRoomSession* CPlatformProxy::FindSession(CServerItemProxy* session) const {
  if (session == nullptr) return nullptr;
  // The entering room is checked before the open ones; a null proxy finds nothing.
  if (m_enteringRoom != nullptr && m_enteringRoom->GetProxy() == session) return m_enteringRoom;
  for (IRoomSession* open : m_openRooms) {
    if (open->GetProxy() == session) return open;
  }
  return nullptr;
}

IRoomSession* CPlatformProxy::FindOpenRoom(std::uint16_t serverId) const {
  // Open rooms only, in logon order; the first match wins.
  for (IRoomSession* open : m_openRooms) {
    if (open->GetServerId() == serverId) return open;
  }
  return nullptr;
}

CServerItemProxy* CPlatformProxy::FindRoom(std::uint16_t serverId) const {
  IRoomSession* open = FindOpenRoom(serverId);
  return open != nullptr ? open->GetProxy() : nullptr;
}

CServerItemProxy* CPlatformProxy::GetEnteringRoom() const {
  return m_enteringRoom != nullptr ? m_enteringRoom->GetProxy() : nullptr;
}

bool CPlatformProxy::AdoptRoom(CServerItemProxy* session) {
  // Any other session, including one already open, is left as it is and still reports true.
  if (m_enteringRoom != nullptr && m_enteringRoom->GetProxy() == session) {
    m_openRooms.push_back(m_enteringRoom);
    m_enteringRoom = nullptr;
  }
  return true;
}

bool CPlatformProxy::CloseRoom(CServerItemProxy* session) {
  IRoomSession* found = FindSession(session);
  return found != nullptr && CloseSession(found, false);
}

bool CPlatformProxy::CloseRoomAsk(CServerItemProxy* session) {
  IRoomSession* found = FindSession(session);
  return found != nullptr && CloseSession(found, true);
}

bool CPlatformProxy::CloseSession(IRoomSession* session, bool ask) {
  // When asked, a playing user must agree; on agreement the forced leave is reported before the
  // close.
  if (ask && session->IsLocalUserPlaying()) {
    if (Confirm(kForceQuitQuestion) != 1) return false;
    session->OnForcedLeave();
  }
  // The question may have let other work run: the session is looked up again.
  if (FindSession(session->GetProxy()) != session) return false;
  // The session leaves every slot before it is destroyed, so no list keeps a pointer to it.
  ForgetRoom(session->GetProxy());
  session->DestroySession();
  return true;
}

void CPlatformProxy::ForgetRoom(CServerItemProxy* session) {
  // Clears the entering slot and removes every open entry with that proxy; nothing is destroyed
  // here.
  if (m_enteringRoom != nullptr && m_enteringRoom->GetProxy() == session) m_enteringRoom = nullptr;
  std::erase_if(m_openRooms, [session](IRoomSession* open) { return open->GetProxy() == session; });
}

void CPlatformProxy::CloseAllRoomsQuietly() {
  // The entering room goes first, then the open rooms from the front, with no questions.
  if (m_enteringRoom != nullptr) CloseSession(m_enteringRoom, false);
  while (!m_openRooms.empty()) CloseSession(m_openRooms.front(), false);
}

}  // namespace zenvo
