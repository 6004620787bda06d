/*
 * Runs one game-server room for the hall: it connects, logs on, takes the room configuration,
 * keeps users and their seats in a table model, carries game traffic between the server socket and
 * a separate game-client process, and reports to the plaza sink. Socket callbacks dispatch by main
 * command to the logon, config, user, status and system handlers. User-manager callbacks keep
 * chairs and the game client in step, and game-client callbacks become room requests. m_state
 * moves from records set through logon sent, logon accepted and service to closed. DestroySession
 * only marks the session; the outermost HandlerScope deletes it, and closes and retries are posted
 * to the session window so they run after the current handler.
 */
#include "room/ServerItemProxy.h"

#include <algorithm>
#include <cstring>

#include "bridge/ChannelRecords.h"
#include "catalog/PlatformProxy.h"
#include "catalog/PlazaProxySink.h"
#include "catalog/ServerListData.h"
#include "platform/Log.h"
#include "platform/TextCodec.h"
#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"
#include "shell/KQEncrypt.h"
#include "shell/ParameterGlobal.h"
#include "shell/PlatformConfig.h"
#include "shell/PlatformEvent.h"

namespace zenvo {

namespace {

// The message id PostCommand puts on the session window; OnMessage takes the room command from the
// low 16 bits of its wParam.
constexpr std::uint32_t kWmCommandMessage = 0x0111;
// Game-server payloads above this are never relayed to the game client.
constexpr std::uint16_t kMaxServerRelayPayload = 16376;

// A function-local static, so the factory exists on first use. While it is empty the constructor
// falls back to CreateProcessManager.
CServerItemProxy::ProcessManagerFactory& ProcessFactory() {
  static CServerItemProxy::ProcessManagerFactory factory;
  return factory;
}

// Copies exactly sizeof(Record) bytes from possibly unaligned wire bytes into a packed record.
// Every caller checks the payload size first, because nothing here guards the read.
template <typename Record>
Record ReadRecord(const std::uint8_t* data) {
  Record record;
  std::memcpy(&record, data, sizeof record);
  return record;
}

// Replaces only the first "%s" with the name, and a pattern without one comes back unchanged. For
// example, u"%s is here" with u"abc" gives u"abc is here".
std::u16string Format(std::u16string_view pattern, std::u16string_view name) {
  std::u16string text(pattern);
  const std::size_t at = text.find(u"%s");
  if (at != std::u16string::npos) text.replace(at, 2, name);
  return text;
}

// Names the codec conversion that the host name and base name pass through.
std::u16string ToUtf16(const std::string& utf8) {
  return platform::Utf8ToUtf16(utf8);
}

}  // namespace

// A system message must be at least 5 bytes and exactly the 4-byte head plus 2 × wLength, or the
// text is empty. With wLength 3 only a 10-byte payload passes, and the text still ends at its
// first zero unit.
std::u16string SystemMessageText(const void* data, std::uint16_t size) {
  if (data == nullptr || size < 5) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const auto head = ReadRecord<SystemMessageHead>(bytes);
  if (size != sizeof head + 2u * head.wLength) return {};
  return ReadWireText(bytes + sizeof head, head.wLength);
}

// Applies the same size rule as SystemMessageText. A malformed message therefore reports no flag
// bits rather than flags read from a bad head.
std::uint16_t SystemMessageFlags(const void* data, std::uint16_t size) {
  if (data == nullptr || size < 5) return 0;
  const auto head = ReadRecord<SystemMessageHead>(static_cast<const std::uint8_t*>(data));
  return size == sizeof head + 2u * head.wLength ? head.wType : 0;
}

// Leaving the outermost scope (depth back to zero) of a session that DestroySession has marked
// deletes the session. The code that made the scope must not touch members after it ends.
CServerItemProxy::HandlerScope::~HandlerScope() {
  if (--m_session.m_handlerDepth == 0 && m_session.m_deletePending) delete &m_session;
}

// Replaces the shared factory, so only sessions constructed after the call use it. An empty
// factory restores CreateProcessManager.
void CServerItemProxy::SetProcessManagerFactory(ProcessManagerFactory factory) {
  ProcessFactory() = std::move(factory);
}

// The process manager may come back empty from a factory, so every later use checks
// m_processManager first.
CServerItemProxy::CServerItemProxy() {
  m_processManager = ProcessFactory() ? ProcessFactory()() : CreateProcessManager();
}

CServerItemProxy::~CServerItemProxy() {
  // Cleared first so that no HandlerScope ending during this teardown deletes the session a second
  // time.
  m_deletePending = false;
  if (m_window) platform::KillTimer(m_window.Handle(), kRoomTimerKeepAlive);
  // The tables hold raw user pointers, so they are dropped before the user manager they point into
  // is closed.
  m_tables.clear();
  // The game client is closed and the manager's sink detached before the manager is reset, so it
  // cannot call back into a half-destroyed session.
  if (m_processManager) {
    m_processManager->CloseGameClient(false);
    m_processManager->SetManagerSink(nullptr);
  }
  // The sink is detached before the socket closes, so no shut or read notice reaches this object.
  if (m_socket) {
    m_socket->SetSocketSink(nullptr);
    m_socket.CloseInstance();
  }
  // The cached local user points into the user manager, so it is cleared before that manager
  // closes. The manager's sink is also detached first, so deleting users raises no callbacks here.
  m_localUser = nullptr;
  if (m_userManager) m_userManager->SetUserManagerSink(nullptr);
  m_userManager.CloseInstance();
  m_levelParser.CloseInstance();
  m_processManager.reset();
  // Undoes the registration made in CreateSessionWindow before the window handle goes away.
  if (m_window) {
    if (CPlatformEvent* events = CPlatformEvent::Instance()) events->UnRegisterEventWnd(m_window.Handle());
  }
  m_window.Destroy();
}

// Two-step creation. If the window or a component cannot be made, the session is deleted directly,
// since nothing else holds it yet, and the error text set by CreateSessionWindow is passed back.
IRoomSession* CServerItemProxy::Create(platform::WindowHandle owner, std::u16string& error) {
  auto* session = new CServerItemProxy();
  if (!session->CreateSessionWindow(owner, error)) {
    delete session;
    return nullptr;
  }
  return session;
}

bool CServerItemProxy::CreateSessionWindow(platform::WindowHandle, std::u16string& error) {
  // The order is level parser, then user manager, then sinks, then window, and each failure leaves
  // its own error text. m_initialised is set only when every step succeeded.
  if (!m_levelParser.CreateInstance()) {
    error = room_text::kNoLevelParser;
    return false;
  }
  if (!m_userManager.CreateInstance()) {
    error = room_text::kNoUserManager;
    return false;
  }
  if (m_processManager) m_processManager->SetManagerSink(static_cast<IServerItem*>(this));
  // The user manager must accept this session as its sink. Otherwise no user callbacks would
  // arrive, and creation fails.
  if (!m_userManager->SetUserManagerSink(static_cast<IServerItem*>(this))) {
    error = room_text::kUserManagerSetup;
    return false;
  }
  m_userManager->SetServerItem(static_cast<IServerItem*>(this));
  // Every window message, timers and posted room commands alike, goes through OnMessage on the
  // window's thread.
  const bool created = m_window.Create(
      "", "", [this](std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
        return OnMessage(message, wParam, lParam);
      });
  if (!created) {
    error = room_text::kNoSocket;
    return false;
  }
  m_initialised = true;
  // Registered here and unregistered in the destructor.
  if (CPlatformEvent* events = CPlatformEvent::Instance()) events->RegisterEventWnd(m_window.Handle());
  return true;
}

void CServerItemProxy::Release() {
  // Releasing the interface does not delete directly. DestroySession marks the session, and the
  // deletion follows when its HandlerScope ends.
  DestroySession();
}

// Answers each sink and item interface with the matching base pointer. IUnknownEx is reached
// through IServerItem so that one fixed base path is returned. An unknown guid or version gives
// nullptr.
void* CServerItemProxy::QueryInterface(const Guid& guid, std::uint32_t version) {
  if (QueryMatches<ITCPSocketSink>(guid, version)) return static_cast<ITCPSocketSink*>(this);
  if (QueryMatches<IUserManagerSink>(guid, version)) return static_cast<IUserManagerSink*>(this);
  if (QueryMatches<IProcessManagerSink>(guid, version)) return static_cast<IProcessManagerSink*>(this);
  if (QueryMatches<IServerItem>(guid, version)) return static_cast<IServerItem*>(this);
  if (QueryMatches<IUnknownEx>(guid, version))
    return static_cast<IUnknownEx*>(static_cast<IServerItem*>(this));
  return nullptr;
}

void CServerItemProxy::DestroySession() {
  // Repeat calls do nothing, so the controller, the sink and close paths may all call this safely.
  if (m_destroyed) return;
  HandlerScope scope(*this);
  // Fetched before m_destroyed is set, because Sink() returns null once the session is destroyed.
  // The sink must still hear OnRoomSessionGone.
  IPlazaProxySink* sink = Sink();
  m_destroyed = true;
  if (CPlatformProxy* controller = CPlatformProxy::Instance()) controller->ForgetRoom(this);
  if (sink != nullptr) sink->OnRoomSessionGone(this);
  // Both timers are stopped, so no connect retry or keep-alive fires into a session that is going
  // away.
  if (m_window) {
    platform::KillTimer(m_window.Handle(), kRoomTimerKeepAlive);
    platform::KillTimer(m_window.Handle(), kRoomTimerConnect);
  }
  if (m_processManager) m_processManager->CloseGameClient(false);
  if (m_socket) {
    m_socket->SetSocketSink(nullptr);
    m_socket->CloseSocket();
  }
  m_state = kRoomStateClosed;
  // Only a mark: the actual delete happens when the HandlerScope at the top of this method, or an
  // outer one, ends.
  m_deletePending = true;
}

IPlazaProxySink* CServerItemProxy::Sink() const {
  // After DestroySession every handler's `if (IPlazaProxySink* sink = Sink())` fails, which stops
  // all reporting from a dying session.
  if (m_destroyed) return nullptr;
  CPlatformProxy* controller = CPlatformProxy::Instance();
  return controller != nullptr ? controller->GetPlazaSink() : nullptr;
}

bool CServerItemProxy::IsLocalUser(const IClientUserItem* user) const {
  // m_localUser is set only once the local user's record has been added. Until then the id from
  // the global user info identifies him, and an id of 0 never matches.
  if (user == nullptr) return false;
  if (user == m_localUser) return true;
  const CGlobalUserInfo* me = CGlobalUserInfo::Instance();
  return me != nullptr && me->userId != 0 && user->GetUserId() == me->userId;
}

std::string CServerItemProxy::ProcessName() const {
  return platform::Utf16ToUtf8(FixedText(m_kindRecord.processName));
}

std::string CServerItemProxy::BaseName() const {
  // Cuts the process name at its first '.' and caps the rest at 31 units. For example, "abc.exe"
  // gives "abc"; a name without a dot is kept whole.
  std::u16string process(FixedText(m_kindRecord.processName));
  process = process.substr(0, process.find(u'.'));
  if (process.size() > 31) process.resize(31);
  return platform::Utf16ToUtf8(process);
}

// ---------------------------------------------------------------------------------------------
// Set-up and connecting

bool CServerItemProxy::CopyRecords(const CGameServerItem& server, std::u16string& error) {
  // The state is set even when the server record turns out to be unusable. A server id of 0 means
  // the room is closed. Without a kind, the previously copied kind record stays in place.
  m_state = kRoomStateRecordsSet;
  if (server.m_kind != nullptr) m_kindRecord = server.m_kind->GetRecord();
  m_serverRecord = server.GetRecord();
  if (m_serverRecord.serverId == 0) {
    error = room_text::kRoomClosed;
    return false;
  }
  // The kind and server parameter objects are looked up once here. Later rule requests and seat
  // checks read them through the stored pointers.
  if (CParameterGlobal* parameters = CParameterGlobal::Instance()) {
    m_gameParameters =
        parameters->GetKindParameters(m_kindRecord.kindId, FixedText(m_kindRecord.processName));
    m_serverParameters = parameters->GetServerParameters(m_serverRecord.serverId);
  }
  return true;
}

bool CServerItemProxy::SetRoomData(const CGameServerItem& server, std::u16string& error) {
  // Takes the records without opening a socket, for sessions fed by ConfigureTables and AcceptUser
  // instead of the game server.
  return CopyRecords(server, error);
}

bool CServerItemProxy::ConnectRoom(const CGameServerItem& server, std::u16string& error) {
  if (!CopyRecords(server, error)) return false;
  // The socket needs this session as its sink before connecting. Otherwise the link, shut and read
  // notices would go nowhere.
  if (!m_socket.CreateInstance() || !m_socket->SetSocketSink(static_cast<IServerItem*>(this))) {
    error = room_text::kNoSocket;
    return false;
  }
  if (const CParameterGlobal* parameters = CParameterGlobal::Instance()) {
    m_socket->SetProxyInfo(parameters->proxyKind, parameters->proxyInfo);
  }
  // A fresh connect starts the retry count from zero. OnSocketShut compares this count with the
  // server count.
  m_connectAttempts = 0;
  CPlatformConfig* config = CPlatformConfig::Instance();
  std::u16string host = config != nullptr ? ToUtf16(config->GetCurrentLoginServer()) : std::u16string();
  // The host is cut to 127 UTF-16 units.
  if (host.size() > 127) host.resize(127);
  const std::uint16_t port = config != nullptr ? config->GetGamePort() : kDefaultGamePort;
  // If the connect is not under way at once, the retry is posted to the window rather than run
  // here, so it happens after this call returns. ConnectRoom still returns true, and failures are
  // handled from then on.
  if (m_socket->ConnectServer(host, port) != ConnectUnderWay) PostCommand(kRoomCommandConnect);
  return true;
}

void CServerItemProxy::ConnectAttempt() {
  // Does nothing after the socket is gone or the session destroyed, so a late timer or posted
  // command is harmless.
  if (!m_socket || m_destroyed) return;
  // Every retry counts, whether it fails at once or later. The count is reset by a logon reply or
  // when OnSocketShut gives up.
  ++m_connectAttempts;
  CPlatformConfig* config = CPlatformConfig::Instance();
  std::u16string host = config != nullptr ? ToUtf16(config->GetCurrentLoginServer()) : std::u16string();
  if (host.size() > 127) host.resize(127);
  const std::uint16_t port = config != nullptr ? config->GetGamePort() : kDefaultGamePort;
  // A synchronous failure takes the same path as a failed asynchronous connect, so OnSocketShut
  // alone decides between retrying and giving up.
  if (m_socket->ConnectServer(host, port) != ConnectUnderWay) OnSocketShut(0, ShutConnectFailed);
}

void CServerItemProxy::SendRoomLogon() {
  // Zero-initialised, so without global user info the user id and password stay zero. The 152-byte
  // layout is fixed by the record's asserts.
  RoomLogonRecord logon{};
  logon.wServerID = m_serverRecord.serverId;
  logon.dwHallVersion = kRoomHallVersion;
  logon.dwFrameVersion = kRoomFrameVersion;
  // Reads the version of the installed game process by its process name, with 32 passed as the
  // name capacity.
  logon.dwProcessVersion = ReadInstalledVersion(m_kindRecord.processName, 32);
  if (const CGlobalUserInfo* me = CGlobalUserInfo::Instance()) {
    logon.dwUserID = me->userId;
    // The password field carries the stored digest, packed into the 33-unit field.
    SetPackedText<sizeof logon.szPassword>(logon.szPassword, FixedText(me->passwordDigest));
  }
  SetPackedText<sizeof logon.szMachineID>(logon.szMachineID, CKQEncrypt::MachineSerial());
  logon.wKindID = m_serverRecord.kindId;
  m_socket->SendData(room_cmd::kMainLogon, room_cmd::kSubLogonRequest, &logon, sizeof logon);
}

void CServerItemProxy::PostCommand(std::uint32_t command) {
  // Posted, not called, so the command runs after the current handler has unwound. Without a
  // window the command is dropped.
  if (m_window) platform::PostMessage(m_window.Handle(), kWmCommandMessage, command, 0);
}

platform::LResult CServerItemProxy::OnMessage(std::uint32_t message, platform::WParam wParam,
                                              platform::LParam) {
  // The scope keeps the session alive while a posted close destroys it. The deletion then happens
  // on return from this method.
  HandlerScope scope(*this);
  if (m_destroyed) return 0;
  switch (message) {
    case platform::kWmTimer:
      OnSessionTimer(static_cast<std::uint32_t>(wParam));
      return 0;
    case kWmCommandMessage:
      // Only the low 16 bits of wParam carry the room command.
      if ((wParam & 0xFFFF) == kRoomCommandClose) OnCloseCommand();
      if ((wParam & 0xFFFF) == kRoomCommandConnect) ConnectAttempt();
      return 0;
    default:
      return 0;
  }
}

void CServerItemProxy::OnSessionTimer(std::uint32_t timerId) {
  if (timerId == kRoomTimerConnect) {
    // The connect timer is one-shot in effect: it is killed before the retry, so each SetTimer
    // yields one attempt.
    platform::KillTimer(m_window.Handle(), kRoomTimerConnect);
    ConnectAttempt();
  } else if (timerId == kRoomTimerKeepAlive) {
    // Each keep-alive tick sends a bodyless main-0 command.
    if (m_socket) m_socket->SendCommand(room_cmd::kMainKeepAlive, 0);
  }
}

void CServerItemProxy::CloseRoomLink() {
  // Held so that a close reached from here cannot delete the session before this method returns.
  HandlerScope scope(*this);
  if (m_socket) m_socket->CloseSocket();
  m_state = kRoomStateClosed;
}

bool CServerItemProxy::OnSocketLink(std::uint16_t, int errorCode) {
  HandlerScope scope(*this);
  if (m_destroyed) return true;
  // The logon is sent only on a successful link. The sink hears the error code either way.
  if (errorCode == 0) {
    SendRoomLogon();
    m_state = kRoomStateLogonSent;
  }
  if (IPlazaProxySink* sink = Sink()) sink->OnRoomLinked(this, errorCode);
  return true;
}

// An unrequested shut has three outcomes. A link lost in service is reported. A connect that has
// failed too often gives up and posts a close. Any other failure retries silently and returns
// before reporting. NextLoginServer is called on every unrequested shut, so each retry may go to
// the next login server.
bool CServerItemProxy::OnSocketShut(std::uint16_t, std::uint8_t shutReason) {
  HandlerScope scope(*this);
  if (m_destroyed) return true;
  std::u16string_view text;
  // A shut the session asked for only stops the keep-alive and falls through to the common close
  // report with empty text.
  if (shutReason == ShutByRequest) {
    platform::KillTimer(m_window.Handle(), kRoomTimerKeepAlive);
  } else {
    CPlatformConfig* config = CPlatformConfig::Instance();
    const std::uint16_t counter = config != nullptr ? config->NextLoginServer() : 0;
    const std::uint16_t serverCount = config != nullptr ? config->GetServerCount() : 1;
    if (m_state == kRoomStateService) {
      platform::KillTimer(m_window.Handle(), kRoomTimerKeepAlive);
      m_connectAttempts = 0;
      text = room_text::kLinkLost;
    } else if (m_connectAttempts >= static_cast<std::uint32_t>(serverCount) + 2) {
      m_connectAttempts = 0;
      PostCommand(kRoomCommandClose);
      text = room_text::kLinkFailed;
    } else {
      // When the server counter has come round to the server count, or a server-list fetch is
      // running, the retry waits kRoomRetryMs. Otherwise it is posted at once.
      if (counter == serverCount || (config != nullptr && config->IsFetchRunning())) {
        platform::SetTimer(m_window.Handle(), kRoomTimerConnect, kRoomRetryMs);
      } else {
        PostCommand(kRoomCommandConnect);
      }
      return true;
    }
  }
  // Reached for a requested shut, a lost link and a given-up connect: the game client closes and
  // the sink gets the shut reason and text.
  if (m_processManager) m_processManager->CloseGameClient(false);
  m_state = kRoomStateClosed;
  if (IPlazaProxySink* sink = Sink()) sink->OnRoomClosed(this, shutReason, text);
  return true;
}

bool CServerItemProxy::OnSocketRead(std::uint16_t, PacketCommand command, const void* data,
                                    std::uint16_t dataSize) {
  HandlerScope scope(*this);
  if (m_destroyed) return true;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // A null payload is treated as empty, so each handler's size check rejects it before any read.
  if (bytes == nullptr) dataSize = 0;
  switch (command.mainCommand) {
    case room_cmd::kMainLogon:
      // Any logon reply proves the connection works, so the retry count starts over.
      m_connectAttempts = 0;
      OnLogonCommand(command.subCommand, bytes, dataSize);
      break;
    case room_cmd::kMainConfig:
      OnConfigCommand(command.subCommand, bytes, dataSize);
      break;
    case room_cmd::kMainUser:
      OnUserCommand(command.subCommand, bytes, dataSize);
      break;
    case room_cmd::kMainStatus:
      OnStatusCommand(command.subCommand, bytes, dataSize);
      break;
    case room_cmd::kMainGameNotice:
      // Game notices reach the game client only when their first byte is 1. Empty ones and others
      // are dropped.
      if (dataSize >= 1 && bytes[0] == 1)
        RelayToClient(command.mainCommand, command.subCommand, bytes, dataSize);
      break;
    case room_cmd::kMainFrame:
    case room_cmd::kMainGame:
      RelayToClient(command.mainCommand, command.subCommand, bytes, dataSize);
      break;
    case room_cmd::kMainSystem:
      OnSystemCommand(command.subCommand, bytes, dataSize);
      break;
    default:
      break;
  }
  // A payload never closes a room connection: what breaks its rule is ignored.
  return true;
}

// ---------------------------------------------------------------------------------------------
// Logon and configuration

void CServerItemProxy::OnLogonCommand(std::uint16_t sub, const std::uint8_t* data, std::uint16_t size) {
  switch (sub) {
    case room_cmd::kSubLogonSuccess: {
      // Logon success must be exactly 26 bytes. The rights it carries are kept, because SitDown,
      // LookOn and OnGameClientReady read them.
      if (size != sizeof(RoomLogonSuccess)) return;
      const auto success = ReadRecord<RoomLogonSuccess>(data);
      m_userRight = success.dwUserRight;
      m_masterRight = success.dwMasterRight;
      m_state = kRoomStateLogonAccepted;
      if (IPlazaProxySink* sink = Sink()) sink->OnRoomLinkDone(this, data, size);
      return;
    }
    case room_cmd::kSubLogonFailure: {
      // Needs at least the 4-byte error code. The text after it is left to the sink, which gets
      // the whole payload.
      if (size < sizeof(RoomFailureHead)) return;
      const auto head = ReadRecord<RoomFailureHead>(data);
      if (m_socket) m_socket->CloseSocket();
      m_state = kRoomStateClosed;
      // Error code 200 also removes this server from the catalogue.
      if (head.lErrorCode == 200) {
        if (CPlatformProxy* controller = CPlatformProxy::Instance()) {
          controller->DropCatalogServer(m_serverRecord.kindId, m_serverRecord.serverId);
        }
      }
      // Posted, so the close runs after this read handler and the socket callback have returned.
      PostCommand(kRoomCommandClose);
      if (IPlazaProxySink* sink = Sink()) sink->OnRoomRequestFailure(this, data, size);
      return;
    }
    case room_cmd::kSubLogonFinished:
      OnLogonFinished();
      return;
    default:
      return;
  }
}

void CServerItemProxy::OnLogonFinished() {
  // The keep-alive starts only now. Before service, OnSocketShut treats a lost link as a connect
  // failure to retry.
  platform::SetTimer(m_window.Handle(), kRoomTimerKeepAlive, kRoomKeepAliveMs);
  m_state = kRoomStateService;
  // From here the controller holds the room. OnCloseCommand consults it before destroying the
  // session.
  if (CPlatformProxy* controller = CPlatformProxy::Instance()) controller->AdoptRoom(this);
  // Reads the rule bits as OnRoomConfig or ConfigureTables last stored them.
  if ((m_serverRule & kRuleNoRuleRequest) == 0) SendRuleRequest();
  // A reconnect into a running game: the game client comes back.
  if (m_localUser != nullptr && m_localUser->GetTableId() != kInvalidTable) StartClientFor(m_localUser);
  if (IPlazaProxySink* sink = Sink()) sink->OnRoomLogonFinished(this);
}

void CServerItemProxy::OnConfigCommand(std::uint16_t sub, const std::uint8_t* data, std::uint16_t size) {
  switch (sub) {
    case room_cmd::kSubColumns: {
      // One count byte, then exactly that many 34-byte columns. For example, 3 columns need 103
      // bytes. size is tested first because a null payload arrives with size 0.
      if (size < 1 || size != 1u + sizeof(ColumnItem) * data[0]) return;
      // At most 32 columns are kept for the game client, while the sink still receives the full
      // payload.
      m_columnCount = static_cast<std::uint8_t>(std::min<unsigned>(data[0], 32));
      std::memcpy(m_columns.data(), data + 1, sizeof(ColumnItem) * m_columnCount);
      if (IPlazaProxySink* sink = Sink()) sink->OnRoomColumnList(this, data, size);
      return;
    }
    case room_cmd::kSubRoomConfig: {
      if (size < sizeof(RoomConfigRecord)) return;
      OnRoomConfig(ReadRecord<RoomConfigRecord>(data), data, size);
      return;
    }
    case room_cmd::kSubProperties: {
      // The same shape as columns with 38-byte items, so 2 properties need 77 bytes. At most 128
      // are kept.
      if (size < 1 || size != 1u + sizeof(PropertyItem) * data[0]) return;
      m_propertyCount = static_cast<std::uint8_t>(std::min<unsigned>(data[0], 128));
      std::memcpy(m_properties.data(), data + 1, sizeof(PropertyItem) * m_propertyCount);
      return;
    }
    case room_cmd::kSubConfigFinished:
      OnConfigFinished();
      return;
    case room_cmd::kSubUserRights: {
      if (size < 4) return;
      // The first 4 bytes replace the rights from logon. A linked game client gets the new value
      // at once, since OnGameClientReady sent it the old one.
      std::memcpy(&m_userRight, data, 4);
      if (m_processManager && m_processManager->IsClientLinked()) {
        m_processManager->SendToClient(channel_cmd::kMainConfig, channel_cmd::kSubUserRight, &m_userRight, 4);
      }
      return;
    }
    default:
      return;
  }
}

void CServerItemProxy::OnRoomConfig(const RoomConfigRecord& config, const std::uint8_t* data,
                                    std::uint16_t size) {
  // The table model holds at most 300 chairs a table and a bounded number of tables.
  if (config.wTableCount > kMaxRoomTables || config.wChairCount > kMaxTableChairs) return;
  m_serverType = config.wServerType;
  m_serverRule = config.dwServerRule;
  CreateTables(config.wTableCount, config.wChairCount);
  // The sink gets the raw configuration payload, not just the 10 bytes read.
  if (IPlazaProxySink* sink = Sink()) sink->OnRoomTablesReady(this, data, size);
}

void CServerItemProxy::CreateTables(std::uint16_t tableCount, std::uint16_t chairCount) {
  // Rebuilding discards every chair assignment. Table ids are vector indexes, so GetTable can
  // index by id.
  m_tableCount = tableCount;
  m_chairCount = chairCount;
  m_tables.clear();
  m_tables.reserve(tableCount);
  for (std::uint16_t i = 0; i < tableCount; ++i) {
    auto table = std::make_unique<CTableItem>();
    table->InitTable(i, chairCount);
    m_tables.push_back(std::move(table));
  }
  // Users already known keep their seats in the new tables.
  if (!m_userManager) return;
  // GetUserAt is walked from 0 until it returns null. Lookers-on never hold a chair. A user whose
  // table is beyond the new count is not seated, because SetSeatUser ignores missing tables.
  for (std::uint16_t i = 0; IClientUserItem* user = m_userManager->GetUserAt(i); ++i) {
    if (user->GetUserStatus() > kUserStatusFree && user->GetUserStatus() != kUserStatusLookOn) {
      SetSeatUser(user->GetTableId(), user->GetChairId(), user);
    }
  }
}

void CServerItemProxy::OnConfigFinished() {
  // The base name is both the level-file name and, lowercased, the name of the repair download.
  const std::string baseName = BaseName();
  // The levels load once: a configuration finished again keeps them (the parser refuses to
  // load twice, which is no fault of the game's files).
  if (!m_levelsLoaded) {
    m_levelsLoaded =
        m_levelParser && m_levelParser->LoadLevels(FixedText(m_kindRecord.name), baseName, m_serverType);
  }
  if (!m_levelsLoaded) {
    // Without levels the room cannot be used, so the socket closes before the user is asked about
    // a repair.
    if (m_socket) m_socket->CloseSocket();
    IPlazaProxySink* sink = Sink();
    // The session may be destroyed while the confirm box is up, so m_destroyed is checked before
    // the sink is used again. Only a confirm answer of 1 opens the download.
    if (sink != nullptr && sink->ConfirmBox(room_text::kLevelRepair) == 1 && !m_destroyed) {
      std::u16string lower = ToUtf16(baseName);
      // Only ASCII capitals are lowered. Other characters pass unchanged.
      for (char16_t& c : lower) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      }
      sink->OpenDownload(lower, FixedText(m_kindRecord.processName), m_kindRecord.kindId,
                         m_serverRecord.serverId);
    }
    // A close is posted even when the user declines the repair. The sink still hears that
    // configuration finished.
    PostCommand(kRoomCommandClose);
  }
  if (IPlazaProxySink* sink = Sink()) sink->OnRoomConfigFinished(this);
}

void CServerItemProxy::SendRuleRequest() {
  // Without a socket nothing is sent, for example in a session fed only through ConfigureTables.
  if (!m_socket) return;
  RuleRequestRecord rule{};
  const CParameterGlobal* global = CParameterGlobal::Instance();
  // Flag bits are 0x01 same-IP limit, 0x02 win rate, 0x04 flee rate and 0x08 game score. A limit
  // that is off leaves its value fields zero.
  if (global != nullptr && global->limitSameIP) rule.cbLimitFlags |= 0x01;
  if (m_gameParameters != nullptr) {
    if (m_gameParameters->limitWinRate) {
      rule.cbLimitFlags |= 0x02;
      rule.wMinWinRate = m_gameParameters->minWinRate;
    }
    if (m_gameParameters->limitFleeRate) {
      rule.cbLimitFlags |= 0x04;
      rule.wMaxFleeRate = m_gameParameters->maxFleeRate;
    }
    if (m_gameParameters->limitGameScore) {
      rule.cbLimitFlags |= 0x08;
      rule.lMaxGameScore = m_gameParameters->maxGameScore;
      rule.lMinGameScore = m_gameParameters->minGameScore;
    }
  }
  // Zero-filled, so the password's terminating zero is already in place when only its characters
  // are copied.
  std::uint8_t buffer[sizeof rule + sizeof(ExtensionHead) + 2 * CParameterServer::kPasswordCapacity]{};
  std::memcpy(buffer, &rule, sizeof rule);
  std::uint16_t size = sizeof rule;
  // The password extension is added only when the server parameters ask for it, the room rule
  // allows it and the password is not empty.
  if (m_serverParameters != nullptr && m_serverParameters->usePassword == 1 &&
      (m_serverRule & kRuleNoTablePassword) == 0) {
    const std::u16string_view password = m_serverParameters->Password();
    if (!password.empty()) {
      // The data size counts the terminator, and the extension type is 1. For example, "abc" gives
      // wDataSize 8 and a total of 13 + 4 + 8 = 25 bytes.
      const ExtensionHead head{static_cast<std::uint16_t>(2 * (password.size() + 1)), 1};
      std::memcpy(buffer + size, &head, sizeof head);
      size += sizeof head;
      std::memcpy(buffer + size, password.data(), 2 * password.size());
      size = static_cast<std::uint16_t>(size + head.wDataSize);
    }
  }
  m_socket->SendData(room_cmd::kMainUser, room_cmd::kSubRuleRequest, buffer, size);
}

// ---------------------------------------------------------------------------------------------
// Users

bool CServerItemProxy::SeatInRange(std::uint16_t table, std::uint16_t chair) const {
  // No table is always in range, whatever the chair, since a standing user has no seat. Otherwise
  // the table must exist and the chair must be none or below the chair count. With 4 chairs, chair
  // 3 passes and chair 4 fails.
  if (table == kInvalidTable) return true;
  if (table >= m_tableCount) return false;
  return chair == kInvalidChair || chair < m_chairCount;
}

void CServerItemProxy::OnUserCommand(std::uint16_t sub, const std::uint8_t* data, std::uint16_t size) {
  switch (sub) {
    case room_cmd::kSubGroupRelay:
      // Group relays go to the game client under the frame main command, not the user main command
      // they arrived on.
      RelayToClient(room_cmd::kMainFrame, room_cmd::kSubGroupRelay, data, size);
      return;
    case room_cmd::kSubUserEnter:
      OnUserEnter(data, size);
      return;
    case room_cmd::kSubUserScore:
      OnUserScore(data, size);
      return;
    case room_cmd::kSubUserStatus:
      OnUserStatus(data, size);
      return;
    case room_cmd::kSubRequestFailure:
      OnRequestFailure(data, size);
      return;
    case room_cmd::kSubChat:
      OnChat(data, size);
      return;
    case room_cmd::kSubRoomMessage1:
    case room_cmd::kSubRoomMessage2:
    case room_cmd::kSubRoomMessage3:
    case room_cmd::kSubRoomMessage4:
    case room_cmd::kSubRoomMessage5:
      OnRoomMessage(data, size);
      return;
    case room_cmd::kSubHorn1:
    case room_cmd::kSubHorn2:
      OnHorn(data, size);
      return;
    default:
      return;
  }
}

void CServerItemProxy::OnUserEnter(const std::uint8_t* data, std::uint16_t size) {
  // Only the 86-byte fixed part is required. Anything after it is read as extensions.
  if (size < sizeof(UserEnterRecord)) return;
  const auto enter = ReadRecord<UserEnterRecord>(data);
  if (!SeatInRange(enter.wTableID, enter.wChairID)) return;
  const CGlobalUserInfo* me = CGlobalUserInfo::Instance();
  const bool isLocal = me != nullptr && me->userId != 0 && enter.dwUserID == me->userId;
  // Read before the new user is added. For the local user's own enter, m_localUser may not be set
  // yet.
  const std::uint8_t localMaster = m_localUser != nullptr ? m_localUser->GetMasterOrder() : 0;
  // A hidden user is one the room's hide rule covers. The rule does not apply to the local user,
  // to masters, or when the local user is a master.
  const bool hidden =
      (m_serverRule & kRuleHideUsers) != 0 && !isLocal && enter.cbMasterOrder == 0 && localMaster == 0;

  UserRecord record{};
  record.dwUserID = enter.dwUserID;
  record.cbGender = enter.cbGender;
  record.cbMemberOrder = enter.cbMemberOrder;
  record.cbMasterOrder = enter.cbMasterOrder;
  record.wTableID = enter.wTableID;
  record.wChairID = enter.wChairID;
  record.cbUserStatus = enter.cbUserStatus;
  // A hidden user keeps only ids, gender, orders and seat. Game id, group, face, custom id, scores
  // and every extension stay zero, and a placeholder nickname is used.
  if (hidden) {
    SetPackedText<sizeof record.szNickName>(record.szNickName, room_text::kHiddenNickName);
  } else {
    record.dwGameID = enter.dwGameID;
    record.dwGroupID = enter.dwGroupID;
    record.wFaceID = enter.wFaceID;
    record.dwCustomID = enter.dwCustomID;
    SetScoreBlock(record, enter.score);
    // Extensions: a head and its data each, until the payload ends; one that runs past the end
    // stops the walk.
    std::size_t offset = sizeof(UserEnterRecord);
    while (offset + sizeof(ExtensionHead) <= size) {
      const auto head = ReadRecord<ExtensionHead>(data + offset);
      offset += sizeof head;
      if (offset + head.wDataSize > size) break;
      const std::uint8_t* extension = data + offset;
      offset += head.wDataSize;
      // Texts over 64 bytes are skipped, but the walk goes on with the next extension, as it does
      // for unknown types.
      if (head.wDataSize > 64) continue;
      std::uint8_t* field = nullptr;
      switch (head.wDataType) {
        // Types 10, 11 and 12 fill the nickname, group name and signature, each 64 bytes (32
        // units).
        case 10:
          field = reinterpret_cast<std::uint8_t*>(&record) + offsetof(UserRecord, szNickName);
          break;
        case 11:
          field = reinterpret_cast<std::uint8_t*>(&record) + offsetof(UserRecord, szGroupName);
          break;
        case 12:
          field = reinterpret_cast<std::uint8_t*>(&record) + offsetof(UserRecord, szUnderWrite);
          break;
        default:
          continue;
      }
      // The field is cleared before the copy and its last unit forced to zero. A text of the full
      // 64 bytes therefore keeps only 31 characters and stays terminated.
      std::memset(field, 0, 64);
      std::memcpy(field, extension, head.wDataSize);
      field[62] = field[63] = 0;
    }
  }

  // A user already known keeps his stored record. This payload only adds users the manager does
  // not have.
  IClientUserItem* user = m_userManager->FindUserById(enter.dwUserID);
  if (user == nullptr) {
    static const CustomFaceData kNoFace{};
    user = m_userManager->AddUser(record, kNoFace);
    // The session may be marked destroyed during AddUser, so the method stops before touching
    // anything else.
    if (user == nullptr || m_destroyed) return;
  }
  if (isLocal) {
    // The lLoveLiness field is kept as the match marker. The score snapshot lets OnCloseCommand
    // tell whether the score has moved since entering.
    user->SetMatchMarker(static_cast<std::uint32_t>(enter.score.lLoveLiness));
    user->SetScoreSnapshot(enter.score.lScore);
    if (CGlobalUserInfo* global = CGlobalUserInfo::Instance()) {
      global->score = enter.score.lScore;
      global->insureScore = enter.score.lInsure;
      // The global scores are set outright from the entering record, not adjusted.
      global->displayScore = enter.score.lMoney;
    }
  }
  ReportOnlineCount();
  // The friend line appears when the room shows this user, or when a master is on either side. The
  // setting must be on and the user must be a friend.
  const bool roomShowsHim = (m_serverRule & kRuleHideUsers) == 0 && !isLocal;
  const bool masters = user->GetMasterOrder() != 0 || localMaster != 0;
  const CParameterGlobal* global = CParameterGlobal::Instance();
  if ((roomShowsHim || masters) && global != nullptr && global->notifyFriendCome &&
      user->GetRelation() == kRelationFriend) {
    if (IPlazaProxySink* sink = Sink()) sink->OnUserChat(this, user, room_text::kFriendCame);
  }
  // The sink gets the 311-byte stored record, not the wire bytes.
  if (IPlazaProxySink* sink = Sink()) sink->OnUserSeatUpdate(this, user->GetUserRecord(), sizeof(UserRecord));
}

void CServerItemProxy::OnUserScore(const std::uint8_t* data, std::uint16_t size) {
  // Payloads shorter than 64 bytes are ignored, as are scores for users not in the manager.
  if (size < sizeof(UserScoreRecord)) return;
  const auto score = ReadRecord<UserScoreRecord>(data);
  IClientUserItem* user = m_userManager->FindUserById(score.dwUserID);
  if (user == nullptr) return;
  const bool isLocal = IsLocalUser(user);
  // Any score update for the local user clears his match marker. After that, OnCloseCommand no
  // longer asks before quitting.
  if (isLocal) user->SetMatchMarker(0);
  const bool localMaster = m_localUser != nullptr && m_localUser->GetMasterOrder() != 0;
  const bool hidden =
      (m_serverRule & kRuleHideUsers) != 0 && !isLocal && user->GetMasterOrder() == 0 && !localMaster;
  // Scores of hidden users are not stored. The sink still receives the raw payload.
  if (!hidden) m_userManager->UpdateUserScore(user, score.score);
  if (IPlazaProxySink* sink = Sink()) sink->OnRoomUserScore(this, data, size);
}

void CServerItemProxy::OnUserStatus(const std::uint8_t* data, std::uint16_t size) {
  if (size < sizeof(UserStatusRecord)) return;
  const auto status = ReadRecord<UserStatusRecord>(data);
  IClientUserItem* user = m_userManager->FindUserById(status.dwUserID);
  if (user == nullptr) return;
  // Status 0 removes the user whatever seat it names. Any other status must name a valid seat
  // before it is applied.
  if (status.cbUserStatus != kUserStatusNone) {
    if (!SeatInRange(status.wTableID, status.wChairID)) return;
    m_userManager->UpdateUserStatus(user,
                                    tagUserStatus{status.wTableID, status.wChairID, status.cbUserStatus});
  } else {
    // Deleting the user leads to OnUserDeleted, so the user pointer is not used afterwards.
    m_userManager->DeleteUser(user);
    ReportOnlineCount();
  }
  if (IPlazaProxySink* sink = Sink()) sink->OnRoomUserStatus(this, data, size);
}

void CServerItemProxy::OnRequestFailure(const std::uint8_t* data, std::uint16_t size) {
  // There must be at least one byte of text after the 4-byte error code.
  if (size <= sizeof(RoomFailureHead)) return;
  // The pending seat is cleared first, undoing the chair SitDown filled before the server
  // answered.
  ClearPendingSeat();
  // An odd trailing byte is dropped. For example, size 11 gives (11 - 4) / 2 = 3 units.
  const std::u16string text =
      ReadWireText(data + sizeof(RoomFailureHead), (size - sizeof(RoomFailureHead)) / sizeof(char16_t));
  // An empty text is neither shown nor kept for ConsumeRequestFailure.
  if (!text.empty()) {
    m_lastRequestFailure = text;
    if (IPlazaProxySink* sink = Sink()) sink->MessageBoxOp(text, 0);
  }
}

bool CServerItemProxy::ConsumeRequestFailure(std::u16string_view text) {
  // A one-shot match: the same text is consumed once and then cleared. An empty stored text never
  // matches.
  if (m_lastRequestFailure.empty() || m_lastRequestFailure != text) return false;
  m_lastRequestFailure.clear();
  return true;
}

void CServerItemProxy::OnChat(const std::uint8_t* data, std::uint16_t size) {
  if (size < sizeof(ChatHead)) return;
  const auto head = ReadRecord<ChatHead>(data);
  // The size must be exactly the 14-byte head plus 2 × wChatLength. For example, length 5 needs 24
  // bytes.
  if (size != sizeof head + 2u * head.wChatLength) return;
  IClientUserItem* sender = m_userManager->FindUserById(head.dwSendUserID);
  if (sender == nullptr) return;
  if (!IsLocalUser(sender)) {
    // A local group id of 0 never counts as the same group.
    const std::uint32_t localGroup = m_localUser != nullptr ? m_localUser->GetGroupId() : 0;
    const bool sameGroup = localGroup != 0 && localGroup == sender->GetGroupId();
    const CParameterGlobal* global = CParameterGlobal::Instance();
    const std::uint8_t mode = global != nullptr ? global->messageMode : 0;
    // Message mode 2 passes only friends and mode 1 blocks detested users, both unless the sender
    // shares the local group. Other modes pass everyone. The local user's own lines are never
    // filtered.
    if (mode == 2 && sender->GetRelation() != kRelationFriend && !sameGroup) return;
    if (mode == 1 && sender->GetRelation() == kRelationDetest && !sameGroup) return;
  }
  // A chat aimed at an unknown user is dropped. Target 0 is a room-wide chat.
  if (head.dwTargetUserID != 0 && m_userManager->FindUserById(head.dwTargetUserID) == nullptr) return;
  // Sender and target are kept for later use, while the sink gets only the text and no user.
  m_lastChatSender = head.dwSendUserID;
  m_lastChatTarget = head.dwTargetUserID;
  const std::u16string text = ReadWireText(data + sizeof head, head.wChatLength);
  if (IPlazaProxySink* sink = Sink()) sink->OnUserChat(this, nullptr, text);
}

void CServerItemProxy::OnRoomMessage(const std::uint8_t* data, std::uint16_t size) {
  // A room message is a whole 518-byte record; a shorter one is not read.
  if (size < sizeof(RoomMessageRecord)) return;
  const auto message = ReadRecord<RoomMessageRecord>(data);
  const std::u16string text = PackedText<sizeof message.szContent>(message.szContent);
  // Kind 2 goes to a linked game client as a notice. It is shown in the hall only if that send
  // fails.
  if (message.wMessageKind == 2 && m_processManager && m_processManager->IsClientLinked()) {
    ClientMessage notice{};
    notice.dwValue = message.dwValue;
    std::memcpy(notice.szContent, message.szContent, sizeof notice.szContent);
    if (m_processManager->SendToClient(channel_cmd::kMainNotice, channel_cmd::kSubMessage, &notice,
                                       sizeof notice)) {
      return;
    }
  }
  if (IPlazaProxySink* sink = Sink()) sink->MessageBoxOp(text, 0);
}

void CServerItemProxy::OnHorn(const std::uint8_t* data, std::uint16_t size) {
  // A horn must be exactly 330 bytes.
  if (size != sizeof(HornRecord)) return;
  const auto horn = ReadRecord<HornRecord>(data);
  // A linked game client gets a copy, and the hall shows the horn as well.
  if (m_processManager && m_processManager->IsClientLinked()) {
    ClientHorn record{};
    record.wValue = horn.wValue;
    record.dwValue = horn.dwValue;
    record.dwHornKind = horn.dwHornKind;
    std::memcpy(record.szSenderName, horn.szSenderName, sizeof record.szSenderName);
    std::memcpy(record.szContent, horn.szContent, sizeof record.szContent);
    m_processManager->SendToClient(channel_cmd::kMainNotice, channel_cmd::kSubHorn, &record, sizeof record);
  }
  const std::u16string sender = PackedText<sizeof horn.szSenderName>(horn.szSenderName);
  const std::u16string text = PackedText<sizeof horn.szContent>(horn.szContent);
  IPlazaProxySink* sink = Sink();
  if (sink == nullptr) return;
  // Kind 18 goes to the small speaker. Every other kind goes to the big speaker together with its
  // kind.
  if (horn.dwHornKind == kHornKindSmall) {
    sink->OnSmallSpeaker(this, sender, text, kHornKindSmall);
  } else {
    sink->OnBigSpeaker(this, sender, text, horn.dwHornKind);
  }
}

void CServerItemProxy::ReportOnlineCount() {
  // The catalogue's online count for this server becomes the manager's current user count.
  CServerListData* catalogue = CServerListData::Instance();
  if (catalogue != nullptr && m_userManager) {
    catalogue->SetServerOnlineCount(m_serverRecord.serverId, m_userManager->GetUserCount());
  }
}

void CServerItemProxy::NotifyInOut(IClientUserItem* user, std::u16string_view text) {
  const CParameterGlobal* global = CParameterGlobal::Instance();
  // In/out lines appear only in service, so the users listed while logging on produce none. Quiet
  // servers and a disabled setting suppress them too.
  if (global == nullptr || !global->notifyUserInOut || m_state != kRoomStateService) return;
  if (m_serverRecord.serverType == kServerTypeQuiet) return;
  if (IPlazaProxySink* sink = Sink()) sink->OnUserChat(this, user, text);
}

bool CServerItemProxy::AtLocalTable(std::uint16_t table) const {
  // False for no table or no local user. It compares with the local user's current table, so
  // callers after a move see the new table.
  return table != kInvalidTable && m_localUser != nullptr && m_localUser->GetTableId() == table;
}

void CServerItemProxy::OnUserAdded(IClientUserItem* user) {
  const CGlobalUserInfo* me = CGlobalUserInfo::Instance();
  // The first user whose id matches the global user info becomes the local user.
  if (m_localUser == nullptr && me != nullptr && me->userId != 0 && user->GetUserId() == me->userId) {
    m_localUser = user;
  }
  const std::uint8_t status = user->GetUserStatus();
  // Only users sitting or beyond take a chair. Lookers-on share a table without a chair.
  if (status > kUserStatusFree && status != kUserStatusLookOn)
    SetSeatUser(user->GetTableId(), user->GetChairId(), user);
  NotifyInOut(user, room_text::kUserCame);
  if (IPlazaProxySink* sink = Sink()) sink->OnRoomUserActive(this, user);
}

void CServerItemProxy::OnUserDeleted(IClientUserItem* user) {
  const std::uint16_t table = user->GetTableId();
  const std::uint16_t chair = user->GetChairId();
  if (table != kInvalidTable && chair != kInvalidChair) {
    // The chair is cleared only if it still shows this user; it may already show the local user's
    // pending seat.
    if (GetSeatUser(table, chair) == user) SetSeatUser(table, chair, nullptr);
    // The game client hears of the departure when the user is local or at the local table.
    if ((IsLocalUser(user) || AtLocalTable(table)) && m_processManager) {
      m_processManager->SendUserStatus(user->GetUserId(), kInvalidTable, kInvalidChair, kUserStatusNone);
    }
  }
  NotifyInOut(user, room_text::kUserLeft);
  if (IPlazaProxySink* sink = Sink()) sink->OnUserLeft(this, user);
  // Cleared last, because IsLocalUser and AtLocalTable above still need the pointer.
  if (user == m_localUser) m_localUser = nullptr;
}

void CServerItemProxy::OnUserFaceChanged(IClientUserItem* user) {
  // Face changes reach the game client only for users at the local table.
  if (m_localUser == nullptr || !AtLocalTable(user->GetTableId()) || !m_processManager) return;
  m_processManager->SendUserFace(user->GetUserId(), user->GetCustomId(), *user->GetCustomFace());
}

void CServerItemProxy::OnUserRelationChanged(IClientUserItem* user, const std::uint8_t* previousRelation) {
  if (AtLocalTable(user->GetTableId()) && m_processManager) {
    m_processManager->SendUserRelation(user->GetUserId(), user->GetRelation());
  }
  if (IPlazaProxySink* sink = Sink()) {
    // A missing previous relation is reported as 0.
    sink->OnRoomUserRelation(this, user, previousRelation != nullptr ? *previousRelation : 0);
  }
}

void CServerItemProxy::OnUserStatusChanged(IClientUserItem* user, const tagUserStatus& previous) {
  const std::uint16_t table = user->GetTableId();
  const std::uint16_t chair = user->GetChairId();
  const std::uint8_t status = user->GetUserStatus();
  const bool moved = previous.wTableID != table || previous.wChairID != chair;
  const bool isLocal = IsLocalUser(user);
  // Captured before the sink call below, which may change what the local user's table reads.
  const std::uint16_t localTableBefore = m_localUser != nullptr ? m_localUser->GetTableId() : kInvalidTable;

  // Seat bookkeeping.
  if (previous.wTableID != kInvalidTable && moved &&
      GetSeatUser(previous.wTableID, previous.wChairID) == user) {
    SetSeatUser(previous.wTableID, previous.wChairID, nullptr);
  }
  // A new chair is taken unless the user is looking on.
  if (table != kInvalidTable && status != kUserStatusLookOn && moved) {
    const CParameterGlobal* global = CParameterGlobal::Instance();
    // With the detest limit on, a detested user who sits down at the local table is expelled at
    // once by an expel request. The local user's id goes in as the requester.
    if (!isLocal && status == kUserStatusSit && AtLocalTable(table) && global != nullptr &&
        global->limitDetest && user->GetRelation() == kRelationDetest && m_socket) {
      const CGlobalUserInfo* me = CGlobalUserInfo::Instance();
      const ExpelRequest expel{table, chair, me != nullptr ? me->userId : 0, user->GetUserId()};
      m_socket->SendData(room_cmd::kMainUser, room_cmd::kSubExpel, &expel, sizeof expel);
    }
    SetSeatUser(table, chair, user);
  }
  if (IPlazaProxySink* sink = Sink())
    sink->OnUserStatusChange(this, user, previous.wTableID, previous.wChairID, previous.cbUserStatus);
  // The sink may destroy the session, so nothing below runs after that.
  if (m_destroyed) return;

  // Game-client traffic.
  if (isLocal) {
    // A confirmed seat for the local user ends the pending request and starts the game client,
    // which gets its users in OnGameClientReady. Other changes are passed on as status.
    if (table != kInvalidTable && moved) {
      ClearPendingSeat();
      StartClientFor(user);
      return;
    }
    if (m_processManager) m_processManager->SendUserStatus(user->GetUserId(), table, chair, status);
    return;
  }
  if (!m_processManager) return;
  // A user coming from no table is entered into the game client only if he lands at the local
  // table.
  if (previous.wTableID == kInvalidTable && table != kInvalidTable) {
    if (AtLocalTable(table)) m_processManager->SendUserEnter(*user);
  } else if (moved) {
    // A user who moved away from the local table, as it was before this change, is reported with
    // his new status. One arriving from another table is entered.
    if (previous.wTableID != kInvalidTable && previous.wTableID == localTableBefore) {
      m_processManager->SendUserStatus(user->GetUserId(), table, chair, status);
    }
    if (table != kInvalidTable && AtLocalTable(table) && table != previous.wTableID)
      m_processManager->SendUserEnter(*user);
  } else if (AtLocalTable(table)) {
    m_processManager->SendUserStatus(user->GetUserId(), table, chair, status);
  }
}

void CServerItemProxy::OnUserScoreChanged(IClientUserItem* user, const ScoreBlock& previous) {
  // Hall scores follow the local user except on servers whose type equals kServerTypeNoHallScore,
  // compared as a whole value, not a bit.
  if (IsLocalUser(user) && m_serverType != kServerTypeNoHallScore) {
    if (CGlobalUserInfo* global = CGlobalUserInfo::Instance()) {
      const ScoreBlock now = GetScoreBlock(*user->GetUserRecord());
      // Only the differences are added. For example, a score going from 1000 to 1200 adds 200 to
      // the global score.
      global->score += now.lScore - previous.lScore;
      global->insureScore += now.lInsure - previous.lInsure;
      global->logonValueA += now.dwUserMedal - previous.dwUserMedal;
      global->displayScore += now.lMoney - previous.lMoney;
    }
    if (CPlatformEvent* events = CPlatformEvent::Instance())
      events->PostPlatformEvent(kEventUserInfoChanged, 0);
  }
  // The game client receives the score block rebuilt from the stored record for anyone at the
  // local table.
  if (AtLocalTable(user->GetTableId()) && m_processManager) {
    m_processManager->SendUserScore(user->GetUserId(), GetScoreBlock(*user->GetUserRecord()));
  }
  if (IPlazaProxySink* sink = Sink()) sink->OnRoomUserScoreChange(this, user, previous);
}

// ---------------------------------------------------------------------------------------------
// Tables

ITableItem* CServerItemProxy::GetTable(std::uint16_t table) const {
  // Table ids index the vector directly. No table and ids past the end give null, so every seat
  // helper ignores them.
  if (table == kInvalidTable || table >= m_tables.size()) return nullptr;
  return m_tables[table].get();
}

IClientUserItem* CServerItemProxy::GetSeatUser(std::uint16_t table, std::uint16_t chair) const {
  const ITableItem* item = GetTable(table);
  return item != nullptr ? item->GetChairUser(chair) : nullptr;
}

bool CServerItemProxy::SetSeatUser(std::uint16_t table, std::uint16_t chair, IClientUserItem* user) {
  // Returns true even when the table does not exist. Callers learn nothing from the result.
  if (ITableItem* item = GetTable(table)) item->SetChairUser(chair, user);
  return true;
}

void CServerItemProxy::SetTableState(std::uint16_t table, bool playing, bool locked) {
  if (ITableItem* item = GetTable(table)) item->SetTableState(playing ? 1 : 0, locked ? 1 : 0);
}

bool CServerItemProxy::IsTablePlaying(std::uint16_t table) const {
  const ITableItem* item = GetTable(table);
  return item != nullptr && item->IsPlaying() != 0;
}

bool CServerItemProxy::IsTableLocked(std::uint16_t table) const {
  const ITableItem* item = GetTable(table);
  return item != nullptr && item->IsLocked() != 0;
}

std::uint16_t CServerItemProxy::CountFreeChairs(std::uint16_t table, std::uint16_t& firstFree) const {
  // Reset first, so firstFree reads no chair when the table is missing.
  firstFree = kInvalidChair;
  const ITableItem* item = GetTable(table);
  return item != nullptr ? item->CountFreeChairs(firstFree) : 0;
}

void CServerItemProxy::OnStatusCommand(std::uint16_t sub, const std::uint8_t* data, std::uint16_t size) {
  if (sub == room_cmd::kSubTableList) {
    // A 16-bit count, then exactly that many 6-byte items. For example, 10 tables need 62 bytes.
    if (size < 2) return;
    std::uint16_t count = 0;
    std::memcpy(&count, data, 2);
    if (size != 2u + sizeof(TableStatusItem) * count) return;
    // Items beyond the configured tables are ignored. Playing and locked are true only for a value
    // of exactly 1.
    for (std::uint16_t i = 0; i < count && i < m_tableCount; ++i) {
      const auto item = ReadRecord<TableStatusItem>(data + 2 + sizeof(TableStatusItem) * i);
      SetTableState(i, item.cbPlayStatus == 1, item.cbTableLock == 1);
    }
    if (IPlazaProxySink* sink = Sink()) sink->OnTableStatusBatch(this, data, size);
  } else if (sub == room_cmd::kSubTableStatus) {
    // Exactly 8 bytes, and the table must exist.
    if (size != sizeof(TableStatusRecord)) return;
    const auto status = ReadRecord<TableStatusRecord>(data);
    if (status.wTableID >= m_tableCount) return;
    SetTableState(status.wTableID, status.cbPlayStatus == 1, status.cbTableLock == 1);
    if (IPlazaProxySink* sink = Sink()) sink->OnTableStatus(this, data, size);
  }
}

// ---------------------------------------------------------------------------------------------
// Seat decisions

void CServerItemProxy::ClearPendingSeat() {
  // Undoes the chair SitDown filled in advance: only when a real chair was requested, it still
  // shows the local user and he is not actually sitting there. The any-chair request never filled
  // a chair.
  if (m_requestTable != kInvalidTable && m_requestChair != kInvalidChair && m_requestChair != kAnyChair &&
      m_localUser != nullptr && GetSeatUser(m_requestTable, m_requestChair) == m_localUser &&
      !(m_localUser->GetTableId() == m_requestTable && m_localUser->GetChairId() == m_requestChair)) {
    SetSeatUser(m_requestTable, m_requestChair, nullptr);
  }
  m_requestTable = kInvalidTable;
  m_requestChair = kInvalidChair;
  // Every pending-request field goes back to its empty value.
  m_requestExtra = 0xFFFF;
}

bool CServerItemProxy::ClickSeat(std::uint16_t table, std::uint16_t chair, std::u16string& message) {
  HandlerScope scope(*this);
  message.clear();
  if (m_state != kRoomStateService || table == kInvalidTable || chair == kInvalidChair) return false;
  // A second click on the seat already requested does nothing.
  if (table == m_requestTable && chair == m_requestChair) return false;
  IClientUserItem* occupant = chair == kAnyChair ? nullptr : GetSeatUser(table, chair);
  // When the room hides users the clicked seat is ignored. A sit-down without table or chair asks
  // the server to place the user, with no password prompt.
  if ((m_serverRule & kRuleHideUsers) != 0) return SitDown(kInvalidTable, kInvalidChair, false, message);
  const bool pending = m_requestTable != kInvalidTable || m_requestChair != kInvalidChair;
  if (occupant != nullptr && occupant == m_localUser) {
    // Clicking his own chair stands the local user up, but only before he is playing and with no
    // request pending.
    if (m_localUser->GetUserStatus() < kUserStatusPlaying && !pending) return StandUp(table, chair, message);
    return false;
  }
  if (occupant != nullptr) {
    // If the local user's own seat shows someone else, for example while tables are being rebuilt,
    // the click is ignored instead of becoming a look-on.
    if (m_localUser != nullptr && m_localUser->GetTableId() == table && m_localUser->GetChairId() == chair)
      return false;
    if (!pending) return LookOn(table, chair, message);
    return false;
  }
  // The any-chair at the local user's own table brings his running game client forward rather than
  // sending a request.
  if (chair == kAnyChair && m_localUser != nullptr && m_localUser->GetTableId() == table &&
      m_localUser->GetUserStatus() != kUserStatusLookOn) {
    if (m_processManager)
      m_processManager->SendToClient(channel_cmd::kMainControl, channel_cmd::kSubActivate);
    return true;
  }
  return SitDown(table, chair, true, message);
}

bool CServerItemProxy::SitDown(std::uint16_t table, std::uint16_t chair, bool checkPassword,
                               std::u16string& message) {
  HandlerScope scope(*this);
  message.clear();
  if (m_state != kRoomStateService || !m_socket) return false;
  // A request whose table equals the pending table, or whose chair equals the pending chair, is
  // refused.
  if ((m_requestTable != kInvalidTable && m_requestTable == table) ||
      (m_requestChair != kInvalidChair && m_requestChair == chair)) {
    return false;
  }
  if (m_localUser != nullptr && m_localUser->GetUserStatus() >= kUserStatusPlaying) {
    message = room_text::kInGame;
    return false;
  }
  if ((m_userRight & kUserRightNoSit) != 0) {
    message = room_text::kNoSitRight;
    return false;
  }
  const bool realChair = table != kInvalidTable && chair != kInvalidChair && chair != kAnyChair;
  // Real chairs are checked against the table's occupants and limits. Server-chosen and any-chair
  // requests skip the check.
  if (realChair && !CheckSeat(table, chair, false, message)) return false;
  std::u16string password;
  const bool master = m_localUser != nullptr && m_localUser->GetMasterOrder() != 0;
  // A locked table asks non-masters for its password, unless checkPassword is off. With no prompt,
  // or a cancelled one, nothing is sent.
  if (!master && checkPassword && realChair && IsTableLocked(table)) {
    if (m_passwordPrompt == nullptr || !m_passwordPrompt->AskTablePassword(
                                           room_text::kPasswordTitle, room_text::kPasswordPrompt, password)) {
      return false;
    }
    // The session may have closed or left service while the prompt was open.
    if (m_destroyed || m_state != kRoomStateService) return false;
    if (password.size() > 31) password.resize(31);
  } else if ((m_serverType & kServerTypeCloseClientToMove) != 0 && m_processManager &&
             m_processManager->IsClientLinked()) {
    message = room_text::kCloseClientFirst;
    return false;
  }
  ClearPendingSeat();
  // The chair shows the local user at once. The status change confirms it, and a failure or a new
  // request clears it through ClearPendingSeat.
  if (realChair && m_localUser != nullptr) SetSeatUser(table, chair, m_localUser);
  m_requestTable = table;
  m_requestChair = chair;
  m_requestExtra = 0xFFFF;
  SitDownRequest request{};
  request.wTableID = table;
  request.wChairID = chair;
  // An empty password leaves the 33-unit field zero.
  SetPackedText<sizeof request.szPassword>(request.szPassword, password);
  m_socket->SendData(room_cmd::kMainUser, room_cmd::kSubSitDown, &request, sizeof request);
  return true;
}

bool CServerItemProxy::LookOn(std::uint16_t table, std::uint16_t chair, std::u16string& message) {
  message.clear();
  if (m_state != kRoomStateService || !m_socket) return false;
  // The same seat as the pending request is refused, so repeated clicks send one request.
  if (table == m_requestTable && chair == m_requestChair) return false;
  if (m_localUser != nullptr && m_localUser->GetUserStatus() >= kUserStatusPlaying) {
    message = room_text::kInGame;
    return false;
  }
  if ((m_userRight & kUserRightNoLookOn) != 0) {
    message = room_text::kNoLookOnRight;
    return false;
  }
  ClearPendingSeat();
  m_requestTable = table;
  m_requestChair = chair;
  // Lookers take no chair, so only the request is recorded.
  const LookOnRequest request{table, chair};
  m_socket->SendData(room_cmd::kMainUser, room_cmd::kSubLookOn, &request, sizeof request);
  return true;
}

bool CServerItemProxy::StandUp(std::uint16_t table, std::uint16_t chair, std::u16string& message) {
  message.clear();
  if (m_state != kRoomStateService || !m_socket) return false;
  if (table == m_requestTable && chair == m_requestChair) return false;
  if (m_localUser != nullptr && m_localUser->GetUserStatus() >= kUserStatusPlaying) {
    message = room_text::kInGame;
    return false;
  }
  ClearPendingSeat();
  // Not forced: a voluntary stand-up, unlike the forced one after the game client closes.
  SendStandUp(table, chair, false);
  return true;
}

void CServerItemProxy::SendStandUp(std::uint16_t table, std::uint16_t chair, bool force) {
  if (!m_socket) return;
  // cbForceLeave is 1 only for a forced stand-up.
  const StandUpRequest request{table, chair, static_cast<std::uint8_t>(force ? 1 : 0)};
  m_socket->SendData(room_cmd::kMainUser, room_cmd::kSubStandUp, &request, sizeof request);
}

bool CServerItemProxy::CheckSeat(std::uint16_t table, std::uint16_t chair, bool skip,
                                 std::u16string& message) const {
  message.clear();
  // Fails outside service and for seats beyond the configured counts.
  if (m_state != kRoomStateService || table >= m_tableCount || chair >= m_chairCount) return false;
  // A playing table is refused unless the room allows joining one. With skip set, only this and
  // the range are checked.
  if (IsTablePlaying(table) && (m_serverRule & kRuleJoinPlaying) == 0) {
    if (skip) return true;
    message = room_text::kTablePlaying;
    return false;
  }
  if (skip) return true;
  // Masters pass every occupant check.
  if (m_localUser != nullptr && m_localUser->GetMasterOrder() != 0) return true;
  const CParameterGlobal* global = CParameterGlobal::Instance();
  const CParameterGame* limits = m_gameParameters;
  for (std::uint16_t i = 0; i < m_chairCount; ++i) {
    const IClientUserItem* user = GetSeatUser(table, i);
    if (user == nullptr || user == m_localUser) continue;
    const std::u16string name = user->GetNickName();
    if (global != nullptr && global->limitDetest && user->GetRelation() == kRelationDetest) {
      message = Format(room_text::kDetested, name);
      return false;
    }
    if (limits == nullptr) continue;
    // Rates are compared as the real values (percent × 1,000), not cut to 16 bits.
    if (limits->limitWinRate &&
        static_cast<std::uint32_t>(user->GetWinRate() * 1000.0f) < limits->minWinRate) {
      message = Format(room_text::kWinRateLow, name);
      return false;
    }
    if (limits->limitFleeRate &&
        static_cast<std::uint32_t>(user->GetFleeRate() * 1000.0f) > limits->maxFleeRate) {
      message = Format(room_text::kFleeRateHigh, name);
      return false;
    }
    if (limits->limitGameScore) {
      // Both bounds apply when the score limit is on. For example, with limits 0 to 1000, a score
      // of 1001 or -1 refuses the seat.
      if (user->GetUserScore() > limits->maxGameScore) {
        message = Format(room_text::kScoreHigh, name);
        return false;
      }
      if (user->GetUserScore() < limits->minGameScore) {
        message = Format(room_text::kScoreLow, name);
        return false;
      }
    }
  }
  return true;
}

void CServerItemProxy::FindFreeSeat(tagSearchTable& search) const {
  search.wResultTableID = kInvalidTable;
  search.wResultChairID = kInvalidChair;
  // Rooms that allow joining playing tables and have at least 300 chairs always answer table 0 and
  // the any-chair.
  if ((m_serverRule & kRuleJoinPlaying) != 0 && m_chairCount >= kAnyChair) {
    search.wResultTableID = 0;
    search.wResultChairID = kAnyChair;
    return;
  }
  if (m_tableCount == 0) return;
  const std::uint16_t localTable = m_localUser != nullptr ? m_localUser->GetTableId() : kInvalidTable;
  std::u16string message;
  // Tables are scanned round-robin from the start table. For example, with 10 tables and start 7
  // the order is 7, 8, 9, 0 … 6. The first table that passes the filters wins, and none leaves the
  // result at no seat.
  for (std::uint32_t i = 0; i < m_tableCount; ++i) {
    const auto t = static_cast<std::uint16_t>((search.wStartTableID + i) % m_tableCount);
    if (t == localTable) continue;
    // Locked tables are skipped only when the filter asks for that. Playing tables are skipped
    // unless the room has exactly 6 chairs.
    if (IsTableLocked(t) && search.cbFilterPass == 1) continue;
    if (m_chairCount != 6 && IsTablePlaying(t)) continue;
    std::uint16_t firstFree = kInvalidChair;
    const std::uint16_t free = CountFreeChairs(t, firstFree);
    if (free == 0) continue;
    // A table is judged by whether its first free chair passes CheckSeat.
    if (!CheckSeat(t, firstFree, false, message)) continue;
    // The one-empty, two-empty, not-all-empty and all-empty flags each accept a matching
    // free-chair count. For example, with 4 chairs and 1 free, one-empty and not-all-empty match.
    const bool accepted = (search.cbOneNull == 1 && free == 1) || (search.cbTwoNull == 1 && free == 2) ||
                          (search.cbNotAllNull == 1 && free < m_chairCount) ||
                          (search.cbAllNull == 1 && free == m_chairCount);
    if (accepted) {
      search.wResultTableID = t;
      search.wResultChairID = firstFree;
      return;
    }
  }
}

void CServerItemProxy::SetTablePassword(std::u16string_view password) {
  if (m_serverParameters == nullptr) return;
  m_serverParameters->SetPassword(password);
  m_serverParameters->usePassword = 1;
  // The new password reaches the server through a fresh rule request.
  SendRuleRequest();
}

bool CServerItemProxy::SendChat(std::u16string_view text, std::uint32_t colour, std::uint32_t userField) {
  // Chat is sent only in service.
  if (!m_socket || m_state != kRoomStateService) return false;
  // Text stops at its first zero and at 127 characters. The wire length counts the terminator,
  // which the zero-filled body supplies.
  const std::size_t characters = std::min<std::size_t>(std::min(text.find(u'\0'), text.size()), 127);
  std::uint8_t body[10 + 256]{};
  const auto length = static_cast<std::uint16_t>(characters + 1);
  std::memcpy(body, &length, 2);
  std::memcpy(body + 2, &colour, 4);
  std::memcpy(body + 6, &userField, 4);
  std::memcpy(body + 10, text.data(), characters * 2);
  // For example, "hi" gives length 3 and a 10 + 6 = 16-byte body.
  return m_socket->SendData(room_cmd::kMainUser, room_cmd::kSubChat, body,
                            static_cast<std::uint16_t>(10 + 2 * length));
}

bool CServerItemProxy::SendRoomData(std::uint16_t mainCommand, std::uint16_t subCommand, const void* data,
                                    std::uint16_t size) {
  if (!m_socket) return false;
  // A zero size sends the command without a body, whatever data points to.
  return size == 0 ? m_socket->SendCommand(mainCommand, subCommand)
                   : m_socket->SendData(mainCommand, subCommand, data, size);
}

// ---------------------------------------------------------------------------------------------
// The game client

bool CServerItemProxy::StartClientFor(IClientUserItem* localUser) {
  // True only when the game process starts.
  if (!m_processManager) return false;
  if (m_processManager->StartGameClient(ProcessName())) return true;
  // The game cannot be started: the user stands up again and is told, the room stays usable.
  if (localUser != nullptr && localUser->GetTableId() != kInvalidTable) {
    SendStandUp(localUser->GetTableId(), localUser->GetChairId(), false);
  }
  if (IPlazaProxySink* sink = Sink()) sink->MessageBoxOp(room_text::kClientStartFailed, 0);
  return false;
}

bool CServerItemProxy::IsLocalUserPlaying() const {
  // Playing means status kUserStatusPlaying or above.
  return m_localUser != nullptr && m_localUser->GetUserStatus() >= kUserStatusPlaying;
}

void CServerItemProxy::OnForcedLeave() {
  HandlerScope scope(*this);
  // A forced leave is handled like a closed game client, including the forced stand-up.
  OnGameClientClosed(0);
}

bool CServerItemProxy::OnGameClientLost() {
  return OnGameClientClosed(0);
}

bool CServerItemProxy::OnGameClientClosed(std::uint32_t) {
  HandlerScope scope(*this);
  // Forced stand-up only while seated and in service. The result is true in every case.
  if (m_localUser != nullptr && m_localUser->GetTableId() != kInvalidTable && m_state == kRoomStateService) {
    SendStandUp(m_localUser->GetTableId(), m_localUser->GetChairId(), true);
  }
  return true;
}

bool CServerItemProxy::OnGameClientReady(bool wasRunning) {
  HandlerScope scope(*this);
  if (!m_processManager || m_destroyed) return false;
  // Levels, columns and properties go only to a newly started client. A client that was already
  // running keeps what it got before.
  if (!wasRunning) {
    if (m_levelParser) m_processManager->SendLevelList(*m_levelParser.GetInterface());
    m_processManager->SendColumnList(m_columns.data(), m_columnCount);
    m_processManager->SendPropertyList(m_properties.data(), m_propertyCount);
  }
  tagClientServerInfo info;
  if (m_localUser != nullptr) {
    info.wTableID = m_localUser->GetTableId();
    info.wChairID = m_localUser->GetChairId();
    info.dwUserID = m_localUser->GetUserId();
  }
  info.dwUserRight = m_userRight;
  info.dwMasterRight = m_masterRight;
  info.wKindID = m_serverRecord.kindId;
  info.wServerID = m_serverRecord.serverId;
  info.wServerType = m_serverType;
  info.dwServerRule = m_serverRule;
  info.serverName = GetServerName();
  m_processManager->SendServerInfo(info);
  // For a seated local user, everyone at his table is entered: players in the first pass,
  // lookers-on in the second.
  if (m_localUser != nullptr && m_localUser->GetTableId() != kInvalidTable &&
      m_localUser->GetChairId() != kInvalidChair) {
    const std::uint16_t table = m_localUser->GetTableId();
    for (bool lookers : {false, true}) {
      for (std::uint16_t i = 0; IClientUserItem* user = m_userManager->GetUserAt(i); ++i) {
        if (user->GetTableId() != table) continue;
        if ((user->GetUserStatus() == kUserStatusLookOn) == lookers) m_processManager->SendUserEnter(*user);
      }
    }
  }
  // The finished marker comes last, after server info and every user.
  m_processManager->SendToClient(channel_cmd::kMainConfig, channel_cmd::kSubConfigFinished);
  return true;
}

void CServerItemProxy::RelayToClient(std::uint16_t mainCommand, std::uint16_t subCommand, const void* data,
                                     std::uint16_t size) {
  // Nothing is relayed without a linked client, and payloads over 16376 bytes are dropped.
  if (!m_processManager || !m_processManager->IsClientLinked() || size > kMaxServerRelayPayload) return;
  // The relay record: main, sub, then the payload; what does not fit a channel packet is
  // refused with a log line rather than lost silently.
  if (size > kMaxRelayPayload) {
    platform::LogLine("room " + std::to_string(m_serverRecord.serverId) + ": game command " +
                      std::to_string(mainCommand) + "/" + std::to_string(subCommand) + " of " +
                      std::to_string(size) +
                      " bytes does not fit a channel packet and is not relayed to the game client");
    return;
  }
  // The record is the relay head (main, sub) followed by the payload.
  std::uint8_t record[kMaxChannelPayload];
  const RelayHead head{mainCommand, subCommand};
  std::memcpy(record, &head, sizeof head);
  if (size != 0) std::memcpy(record + sizeof head, data, size);
  m_processManager->SendToClient(channel_cmd::kMainRelay, channel_cmd::kSubRelayToClient, record,
                                 static_cast<std::uint16_t>(sizeof head + size));
}

bool CServerItemProxy::OnGameClientData(std::uint16_t mainId, std::uint16_t subId, const void* data,
                                        std::uint16_t dataSize) {
  HandlerScope scope(*this);
  if (m_destroyed) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (bytes == nullptr) dataSize = 0;
  if (mainId == channel_cmd::kMainRelay && subId == channel_cmd::kSubRelayToServer) {
    // The client's relay head names the room command. The rest is sent to the server unchanged.
    if (dataSize < sizeof(RelayHead) || !m_socket) return false;
    const auto head = ReadRecord<RelayHead>(bytes);
    return SendRoomData(head.wMainCmdID, head.wSubCmdID, bytes + sizeof head,
                        static_cast<std::uint16_t>(dataSize - sizeof head));
  }
  if (mainId == channel_cmd::kMainUser && subId == channel_cmd::kSubUserRelation) {
    // Exactly 8 bytes: the user id, then the relation in byte 4. Unknown users are acknowledged
    // without change.
    if (dataSize != 8) return false;
    std::uint32_t userId = 0;
    std::memcpy(&userId, bytes, 4);
    const std::uint8_t relation = bytes[4];
    if (IClientUserItem* user = m_userManager->FindUserById(userId))
      m_userManager->UpdateUserRelation(user, &relation);
    return true;
  }
  if (mainId == channel_cmd::kMainUser && subId == channel_cmd::kSubKickUser) {
    if (dataSize != 4) return false;
    std::uint32_t userId = 0;
    std::memcpy(&userId, bytes, 4);
    // Kicks for unknown users are acknowledged silently.
    if (m_userManager->FindUserById(userId) == nullptr) return true;
    const bool master = m_localUser != nullptr && m_localUser->GetMasterOrder() != 0;
    // Rooms of 300 or more chairs refuse kicks from non-masters and tell the user.
    if (!master && m_chairCount >= kAnyChair) {
      if (IPlazaProxySink* sink = Sink()) sink->MessageBoxOp(room_text::kNoHundredKick, 0);
      return true;
    }
    const KickRequest kick{userId};
    SendRoomData(room_cmd::kMainUser, room_cmd::kSubKick, &kick, sizeof kick);
    return true;
  }
  if (mainId == channel_cmd::kMainUser && subId == channel_cmd::kSubUserAccepted) return true;
  if (mainId == channel_cmd::kMainNotice && subId == channel_cmd::kSubNoticeAccepted) {
    // The notice acknowledgement is accepted only at its expected size.
    return dataSize == kNoticeAcceptedSize;
  }
  if (mainId == channel_cmd::kMainNotice && subId == channel_cmd::kSubHorn) {
    if (dataSize != sizeof(ClientHorn)) return false;
    const auto request = ReadRecord<ClientHorn>(bytes);
    // The client's horn becomes a room horn request with kind byte 2. The sender name is not
    // carried.
    HornRequestRecord horn{};
    horn.cbKind = 2;
    horn.wValue = request.wValue;
    horn.dwHornKind = request.dwHornKind;
    std::memcpy(horn.szContent, request.szContent, sizeof horn.szContent);
    SendRoomData(room_cmd::kMainUser, room_cmd::kSubHornRequest, &horn, sizeof horn);
    return true;
  }
  if (mainId == channel_cmd::kMainService && subId == channel_cmd::kSubServiceRequest) {
    // Service requests go to the server without a body.
    SendRoomData(room_cmd::kMainService, room_cmd::kSubServiceRequest, nullptr, 0);
    return true;
  }
  // Any other client command is refused.
  return false;
}

// ---------------------------------------------------------------------------------------------
// System messages and closing

void CServerItemProxy::OnSystemCommand(std::uint16_t sub, const std::uint8_t* data, std::uint16_t size) {
  if (sub == room_cmd::kSubSystemMessage) OnSystemMessage(data, size);
  if (sub == room_cmd::kSubActionMessage) OnActionMessage(data, size);
}

void CServerItemProxy::OnSystemMessage(const std::uint8_t* data, std::uint16_t size) {
  if (size < 5) return;
  const auto head = ReadRecord<SystemMessageHead>(data);
  // The size must be exactly the head plus 2 × wLength.
  if (size != sizeof head + 2u * head.wLength) return;
  const std::uint16_t flags = head.wType;
  // Close-room and close-link bits end the connection and the game client before the text is
  // shown.
  if ((flags & (kSystemCloseRoom | kSystemCloseLink)) != 0) {
    if (m_socket) m_socket->CloseSocket();
    if (m_processManager) m_processManager->CloseGameClient(false);
    m_state = kRoomStateClosed;
  }
  // The chat line is reported before the message box, and the game client closes in between when
  // asked.
  if ((flags & kSystemChatLine) != 0) {
    if (IPlazaProxySink* sink = Sink()) sink->OnSystemMessage(this, data, size, false);
  }
  if ((flags & kSystemCloseGame) != 0 && m_processManager) m_processManager->CloseGameClient(false);
  if ((flags & kSystemMessageBox) != 0) {
    if (IPlazaProxySink* sink = Sink()) sink->OnSystemMessage(this, data, size, true);
  }
  // Only close-room, and only if the session survived the sink calls, leaves the room view and
  // posts a close.
  if ((flags & kSystemCloseRoom) != 0 && !m_destroyed) {
    m_localUser = nullptr;
    PostCommand(kRoomCommandClose);
    if (IPlazaProxySink* sink = Sink()) sink->LeaveRoomView();
  }
}

void CServerItemProxy::OnActionMessage(const std::uint8_t* data, std::uint16_t size) {
  // There must be more than the 8-byte head, and at least its text.
  if (size <= sizeof(ActionMessageHead)) return;
  const auto head = ReadRecord<ActionMessageHead>(data);
  if (size < sizeof head + 2u * head.wLength) return;
  if ((head.wType & (kSystemCloseRoom | kSystemCloseLink)) != 0) {
    if (m_socket) m_socket->CloseSocket();
    if (m_processManager) m_processManager->CloseGameClient(false);
    m_state = kRoomStateClosed;
  }
  const std::u16string text = ReadWireText(data + sizeof head, head.wLength);
  // The text is always shown in a box.
  if (IPlazaProxySink* sink = Sink()) sink->MessageBoxOp(text, 0);
  if (m_destroyed) return;
  std::size_t offset = sizeof head + 2u * head.wLength;
  // Each item is its 7-byte head plus wDataLength bytes, so an item with length 5 takes 12 bytes.
  // An item running past the payload ends the walk without posting a close.
  while (offset < size) {
    if (offset + sizeof(ActionItemHead) > size) return;
    const auto item = ReadRecord<ActionItemHead>(data + offset);
    offset += sizeof item + item.wDataLength;
    if (offset > size) return;
  }
  // Close-room posts the close only after every item fitted the payload exactly. The socket was
  // already closed above.
  if ((head.wType & kSystemCloseRoom) != 0) PostCommand(kRoomCommandClose);
}

void CServerItemProxy::OnCloseCommand() {
  IPlazaProxySink* sink = Sink();
  // A playing user must confirm the forced quit, and declining keeps the room open.
  if (m_localUser != nullptr && m_localUser->GetUserStatus() >= kUserStatusPlaying) {
    if (sink == nullptr || sink->ConfirmBox(room_text::kForceQuit) != 1) return;
    if (m_destroyed) return;
    OnGameClientClosed(0);
    if (m_localUser != nullptr) {
      // After the forced stand-up, the local record is set free at once rather than waiting for
      // the server.
      UserRecord record = *m_localUser->GetUserRecord();
      record.cbUserStatus = kUserStatusFree;
      m_localUser->SetUserRecord(record);
    }
  } else if (m_localUser != nullptr && m_localUser->GetMatchMarker() != 0) {
    // In a match where the score has not moved since entering, the user must confirm. Either way
    // the hall score is then set to 0.
    if (m_localUser->GetUserScore() == m_localUser->GetScoreSnapshot()) {
      if (sink == nullptr || sink->ConfirmBox(room_text::kMatchQuit) != 1) return;
      if (m_destroyed) return;
    }
    if (CGlobalUserInfo* global = CGlobalUserInfo::Instance()) global->score = 0;
  }
  if (m_socket) m_socket->CloseSocket();
  m_state = kRoomStateClosed;
  CPlatformProxy* controller = CPlatformProxy::Instance();
  // The controller may take over the close. Otherwise a session it does not hold destroys itself,
  // and one it holds stays.
  if (controller != nullptr && controller->CloseRoomAsk(this)) return;
  // A session the controller does not hold closes by itself.
  if (controller == nullptr || !controller->HoldsRoom(this)) DestroySession();
}

// ---------------------------------------------------------------------------------------------
// Stream rooms

void CServerItemProxy::ConfigureTables(std::uint16_t tableCount, std::uint16_t chairCount,
                                       std::uint16_t serverType, std::uint32_t serverRule) {
  HandlerScope scope(*this);
  // Over-large counts are clamped here, not rejected as in OnRoomConfig.
  tableCount = std::min(tableCount, kMaxRoomTables);
  chairCount = std::min(chairCount, kMaxTableChairs);
  m_serverType = serverType;
  m_serverRule = serverRule;
  CreateTables(tableCount, chairCount);
  // The sink gets a configuration record built from the clamped values.
  const RoomConfigRecord config{tableCount, chairCount, serverType, serverRule};
  if (IPlazaProxySink* sink = Sink()) sink->OnRoomTablesReady(this, &config, sizeof config);
}

void CServerItemProxy::AcceptUser(const UserRecord& record, const CustomFaceData& face) {
  HandlerScope scope(*this);
  // Sessions fed without a game server add users here instead of through the user-enter payload.
  if (m_destroyed) return;
  IClientUserItem* user = m_userManager->FindUserById(record.dwUserID);
  if (user == nullptr) user = m_userManager->AddUser(record, face);
  if (user == nullptr || m_destroyed) return;
  if (IsLocalUser(user)) {
    // Like OnUserEnter, the local user sets the score snapshot and the global scores outright.
    user->SetScoreSnapshot(record.lScore);
    if (CGlobalUserInfo* global = CGlobalUserInfo::Instance()) {
      global->score = record.lScore;
      global->insureScore = record.lInsure;
      global->displayScore = record.lMoney;
    }
  } else {
    // Other users are put in the chair their record names, whatever their status. A record with no
    // table is ignored by SetSeatUser.
    SetSeatUser(record.wTableID, record.wChairID, user);
  }
  ReportOnlineCount();
  // Any accepted user puts the session in service.
  m_state = kRoomStateService;
}

bool CServerItemProxy::RemoveUser(std::uint32_t userId) {
  HandlerScope scope(*this);
  IClientUserItem* user = m_userManager->FindUserById(userId);
  if (user == nullptr) return false;
  // The chair is cleared only if it still shows this user.
  if (GetSeatUser(user->GetTableId(), user->GetChairId()) == user)
    SetSeatUser(user->GetTableId(), user->GetChairId(), nullptr);
  if (IPlazaProxySink* sink = Sink()) sink->OnUserLeft(this, user);
  if (user == m_localUser) m_localUser = nullptr;
  // The announcement above is the only one: the manager's own deletion notice stays quiet.
  m_userManager->SetUserManagerSink(nullptr);
  m_userManager->DeleteUser(user);
  m_userManager->SetUserManagerSink(static_cast<IServerItem*>(this));
  ReportOnlineCount();
  return true;
}

bool CServerItemProxy::ApplyUserScore(std::uint32_t userId, std::int64_t score) {
  IClientUserItem* user = m_userManager->FindUserById(userId);
  if (user == nullptr) return false;
  // The score is set directly. Only the local user's global score follows, and no sink hears of
  // it.
  user->SetUserScore(score);
  if (IsLocalUser(user)) {
    if (CGlobalUserInfo* global = CGlobalUserInfo::Instance()) global->score = score;
  }
  return true;
}

}  // namespace zenvo
