/*
 * Drives a hall room that is served over a stream connection. Bind wires the link, the game client
 * and the dispatcher together and registers one member handler per record or message id. EnterRoom
 * then asks the platform proxy for a room session and starts connecting. While anything is
 * pending, a frame timer posts a dispatch message whose Tick drains the dispatcher, which calls
 * the handlers on the frame's thread. The handlers turn protobuf users into UserRecord values for
 * the session and room view, track the own seat and start the game client. They share the flags
 * m_linkDown and m_quietLoss so that each loss of the link is cleaned up and reported once.
 */
#include "windows/plaza/PlazaStreamRoom.h"

#include <algorithm>
#include <cstring>

#include "bridge/ConduixData.h"
#include "bridge/StreamRecords.h"
#include "catalog/CatalogRecords.h"
#include "catalog/GameListItem.h"
#include "catalog/PlatformProxy.h"
#include "platform/Log.h"
#include "platform/MessageWindow.h"
#include "platform/TextCodec.h"
#include "room/ServerItemProxy.h"
#include "shell/FixedText.h"
#include "shell/PlatformConfig.h"
#include "toolkit/Container.h"
#include "toolkit/ListUI.h"
#include "toolkit/Window.h"
#include "windows/plaza/PlazaDialogs.h"
#include "windows/plaza/PlazaRoomView.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {

// The longest error text of the service shown (characters).
constexpr std::size_t kMaxErrorText = 512;

// Clamps a service seat number into the 16-bit table or chair field, with 0xFFFF as the "no seat"
// value: 7 gives 7, while -1, 65535 and 70000 all give 0xFFFF.
std::uint16_t SeatValue(std::int64_t value) {
  return value < 0 || value >= 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(value);
}

// Copies a UTF-8 name into a fixed char16_t array, cut to N-1 code units so the terminator always
// fits: with N of 32, a 40-unit name keeps its first 31 units and a NUL at index 31.
template <std::size_t N>
void SetNickname(char16_t (&field)[N], const std::string& utf8) {
  std::u16string name = platform::Utf8ToUtf16(utf8);
  if (name.size() > N - 1) name.resize(N - 1);
  std::copy(name.begin(), name.end(), field);
  field[name.size()] = u'\0';
}

// The fields both user messages carry under the same names, into a zero-filled record.
template <typename User>
UserRecord IdentityOf(const User& user) {
  UserRecord record{};
  record.dwUserID = static_cast<std::uint32_t>(user.dwuserid());
  record.dwGameID = static_cast<std::uint32_t>(user.dwgameid());
  record.dwGroupID = static_cast<std::uint32_t>(user.dwgroupid());
  SetNickname(record.szNickName, user.sznickname());
  record.wFaceID = static_cast<std::uint16_t>(user.wfaceid());
  record.dwCustomID = static_cast<std::uint32_t>(user.dwcustomid());
  record.cbGender = static_cast<std::uint8_t>(user.cbgender());
  record.cbMemberOrder = static_cast<std::uint8_t>(user.cbmemberorder());
  return record;
}

// One parse path for every handler; false means the body did not decode, and most handlers then
// return without touching any state.
template <typename Body>
bool Parse(Body& body, const void* payload, std::uint32_t length) {
  return stream::ParseStreamBody(body, payload, length);
}

}  // namespace

// --- The user conversion -----------------------------------------------------------------------

std::uint8_t StreamUserStatus(int state) {
  // Any state not listed, unknown values included, maps to free, so every user gets one of the
  // hall's five statuses.
  switch (state) {
    case proto::USERPLAYING:
      return kUserStatusPlaying;
    case proto::USERSITDOWN:
      return kUserStatusSit;
    case proto::USERREADY:
      return kUserStatusReady;
    case proto::USERLOOKUP:
      return kUserStatusLookOn;
    default:
      return kUserStatusFree;
  }
}

// Seat fields go through SeatValue, so a user the service lists without a valid table or chair
// gets 0xFFFF there; loveliness is narrowed to 32 bits.
UserRecord StreamUserRecord(const proto::GameServerUserInfo& user) {
  UserRecord record = IdentityOf(user);
  record.cbMasterOrder = static_cast<std::uint8_t>(user.cbmasterorder());
  record.wTableID = SeatValue(user.wtableid());
  record.wChairID = SeatValue(user.wchairid());
  record.cbUserStatus = StreamUserStatus(user.cbuserstatus());
  record.lScore = user.lscore();
  record.lGrade = user.lgrade();
  record.lInsure = user.linsure();
  record.dwWinCount = static_cast<std::uint32_t>(user.dwwincount());
  record.dwLostCount = static_cast<std::uint32_t>(user.dwlostcount());
  record.dwDrawCount = static_cast<std::uint32_t>(user.dwdrawcount());
  record.dwFleeCount = static_cast<std::uint32_t>(user.dwfleecount());
  record.dwUserMedal = static_cast<std::uint32_t>(user.dwusermedal());
  record.dwExperience = static_cast<std::uint32_t>(user.dwexperience());
  record.lLoveLiness = static_cast<std::int32_t>(user.lloveliness());
  return record;
}

// The login reply carries no seat or state, so the record is placed at no table and marked free.
// Grade, master order and the four game counts stay zero from IdentityOf.
UserRecord StreamUserRecord(const proto::LoginServerLoginResp& user) {
  UserRecord record = IdentityOf(user);
  record.wTableID = kInvalidTable;
  record.wChairID = kInvalidChair;
  record.cbUserStatus = kUserStatusFree;
  record.lScore = user.luserscore();
  record.lInsure = user.luserinsure();
  record.dwUserMedal = static_cast<std::uint32_t>(user.dwusermedal());
  record.dwExperience = static_cast<std::uint32_t>(user.dwexperience());
  record.lLoveLiness = user.dwloveliness();
  return record;
}

// --- Life ------------------------------------------------------------------------------------------

CPlazaStreamRoom::CPlazaStreamRoom() = default;

// Teardown ends the game client and closes the link first. Unregistering afterwards removes every
// handler bound to this object, so the dispatcher keeps no pointer to it.
CPlazaStreamRoom::~CPlazaStreamRoom() {
  Teardown();
  m_dispatcher.UnregisterOwner(this);
}

// Must run before EnterRoom and message handling: until then m_frame is null, and EnterRoom,
// TickWhileBusy and ShowMessage do nothing. The hall channel id is the frame window's process id,
// which StartGameClient hands to the game client and OnGameUp uses to find the shared channel.
void CPlazaStreamRoom::Bind(CWindowBase& frame, CPlazaRoomView& roomView, Hooks hooks) {
  m_frame = &frame;
  m_roomView = &roomView;
  m_hooks = std::move(hooks);
  m_link.CreateNetwork();
  m_link.SetHallChannelId(static_cast<std::int32_t>(platform::WindowProcessId(frame.Handle())));

  m_dispatcher.RegisterHandler(kRecordGameUp, this, &CPlazaStreamRoom::OnGameUp);
  m_dispatcher.RegisterHandler(kRecordLinkState, this, &CPlazaStreamRoom::OnLinkState);
  m_dispatcher.RegisterHandler(kRecordGameRunning, this, &CPlazaStreamRoom::OnGameRunning);
  m_dispatcher.RegisterHandler(kRecordSafeBox, this, &CPlazaStreamRoom::OnSafeBox);
  m_dispatcher.RegisterHandler(kRecordExchange, this, &CPlazaStreamRoom::OnExchange);
  m_dispatcher.RegisterHandler(kRecordShop, this, &CPlazaStreamRoom::OnShop);
  m_dispatcher.RegisterHandler(stream::kMsgLogin, this, &CPlazaStreamRoom::OnLogin);
  m_dispatcher.RegisterHandler(stream::kMsgUserList, this, &CPlazaStreamRoom::OnUserList);
  m_dispatcher.RegisterHandler(stream::kMsgRoomInfo, this, &CPlazaStreamRoom::OnRoomInfo);
  m_dispatcher.RegisterHandler(stream::kMsgUserArrive, this, &CPlazaStreamRoom::OnUserArrive);
  m_dispatcher.RegisterHandler(stream::kMsgError, this, &CPlazaStreamRoom::OnError);
  m_dispatcher.RegisterHandler(stream::kMsgSeat, this, &CPlazaStreamRoom::OnOwnSeat);
  m_dispatcher.RegisterHandler(stream::kMsgTableState, this, &CPlazaStreamRoom::OnTableState);
  m_dispatcher.RegisterHandler(stream::kMsgUserSeat, this, &CPlazaStreamRoom::OnUserSeat);
  // Both stand-up ids share OnStandUp, and records under kMsgLeave go to OnScoreChange, which
  // settles the user's score and the own seat.
  m_dispatcher.RegisterHandler(stream::kMsgLeave, this, &CPlazaStreamRoom::OnScoreChange);
  m_dispatcher.RegisterHandler(stream::kMsgStandUp, this, &CPlazaStreamRoom::OnStandUp);
  m_dispatcher.RegisterHandler(stream::kMsgStandUpOther, this, &CPlazaStreamRoom::OnStandUp);
}

// Clearing both flags makes OnClick ignore chair and quick-join clicks and turns the keep-alive
// off until a new room sends its info and login again.
void CPlazaStreamRoom::Teardown() {
  m_gameClient.Terminate();
  m_link.Close();
  m_streamRoom = false;
  m_keepAlive = false;
}

void CPlazaStreamRoom::ShowMessage(std::u16string_view text) {
  // Before Bind or SetDialogs nothing is shown.
  if (m_dialogs != nullptr && m_frame != nullptr) m_dialogs->ShowMessageBox(m_frame->Handle(), text, false);
}

// --- Entering and the tick -------------------------------------------------------------------------

void CPlazaStreamRoom::EnterRoom(CGameServerItem* server) {
  CPlatformProxy* controller = CPlatformProxy::Instance();
  if (server == nullptr || controller == nullptr || m_frame == nullptr) return;
  // The first "%s" of the entering text becomes the server's name; the loading box stays up until
  // OnLogin, OnError, OnLinkState or the failure branch below hides it.
  std::u16string loading(room_view_text::kEntering);
  loading.replace(loading.find(u"%s"), 2, GameServerName(server->GetRecord()));
  if (m_dialogs != nullptr) m_dialogs->ShowLoading(m_frame->Handle(), loading);
  CServerItemProxy* session = controller->EnterStreamRoom(server);
  // A null session means the controller did not open the room: the loading box is taken down and
  // no state changes.
  if (session == nullptr) {
    if (m_dialogs != nullptr) m_dialogs->HideLoading();
    return;
  }
  m_session = session;
  m_serverId = server->GetRecord().serverId;
  // m_linkDown starts true, so link-state records before any room are ignored; clearing it here
  // lets this room's loss be handled once. m_quietLoss left over from an earlier leave must not
  // silence this room's loss.
  m_linkDown = false;
  m_quietLoss = false;
  CPlatformConfig* config = CPlatformConfig::Instance();
  // Without a platform config the link goes to the local host on port 6514.
  const std::string host = config != nullptr ? config->GetCurrentLoginServer() : std::string("127.0.0.1");
  const std::uint16_t port = config != nullptr ? config->GetStreamPort() : 6514;
  // Any result other than kStreamConnectUnderWay counts as a connect that did not start.
  const bool underWay = m_link.Connect(host, port, m_serverId) == kStreamConnectUnderWay;
  // Checked before the failure branch so that a pending connect starts the dispatch timer at once.
  TickWhileBusy();
  if (!underWay) {
    // The network tells nobody about a connect that could not even start: said here, once.
    m_linkDown = true;
    controller->CloseRoom(session);
    m_session = nullptr;
    if (m_dialogs != nullptr) m_dialogs->HideLoading();
    ShowMessage(stream_room_text::kConnectFailed);
  }
}

bool CPlazaStreamRoom::HandleMessage(std::uint32_t message, platform::WParam wParam) {
  // The timer does no work itself: each tick posts kWmStreamDispatch to the frame. That message
  // runs one Tick and then checks again whether the timer is still needed, so the timer stops once
  // link and game client are gone and the queue is empty.
  if (message == platform::kWmTimer && wParam == kStreamDispatchTimer) {
    if (m_frame != nullptr) platform::PostMessage(m_frame->Handle(), kWmStreamDispatch, 0, 0);
    return true;
  }
  if (message == kWmStreamDispatch) {
    Tick();
    TickWhileBusy();
    return true;
  }
  return false;
}

void CPlazaStreamRoom::Tick() {
  // Records are dispatched before the game-client watch and the keep-alive, so a login handled in
  // this tick already turns the keep-alive on for the same tick.
  m_dispatcher.DispatchRecords();
  m_gameClient.Watch();
  m_link.KeepAliveTick(m_keepAlive);
}

bool CPlazaStreamRoom::IsTicking() const {
  return m_frame != nullptr && platform::IsTimerSet(m_frame->Handle(), kStreamDispatchTimer);
}

void CPlazaStreamRoom::TickWhileBusy() {
  if (m_frame == nullptr) return;
  // Every record comes from the link or the game client's channel (on this thread), so none
  // arrives while neither is there.
  const bool busy = m_link.GetConnection() != 0 || m_link.IsConnecting() || m_gameClient.GetProcessId() != 0 ||
                    m_gameClient.IsGameRunning() || m_dispatcher.QueuedRecords() > 0;
  // The timer is only set or killed when its state must change; a busy room whose timer already
  // runs keeps it as it is.
  if (busy == IsTicking()) return;
  if (busy) {
    platform::SetTimer(m_frame->Handle(), kStreamDispatchTimer, kStreamDispatchPeriodMs);
  } else {
    platform::KillTimer(m_frame->Handle(), kStreamDispatchTimer);
  }
}

void CPlazaStreamRoom::OnRoomSessionGone(CServerItemProxy* session) {
  // Only the pointer is dropped; the link stays, and handlers needing a session then skip their
  // session work.
  if (session != nullptr && session == m_session) m_session = nullptr;
}

// --- The user's clicks -------------------------------------------------------------------------------

bool CPlazaStreamRoom::RequestSeat(std::uint16_t table, std::uint16_t chair) {
  // Sent under kMsgSeat, the id OnOwnSeat is registered for; false also when serialising or
  // sending fails.
  proto::GameServerEnterRoomReq request;
  request.set_tableid(table);
  request.set_chairid(chair);
  std::string bytes;
  if (!stream::SerializeStreamBody(request, bytes)) return false;
  return m_link.SendWithUserTag(stream::kMsgSeat, bytes.data(), bytes.size());
}

bool CPlazaStreamRoom::OnClick(TNotifyUI& msg) {
  // m_streamRoom is set only by OnRoomInfo, so until the room info arrives every click falls
  // through to the frame.
  if (!m_streamRoom || msg.pSender == nullptr) return false;
  const std::string& name = msg.pSender->GetName();
  if (name == kChairButtonName) {
    // A chair button sits in its table tile: the tile's tag is the table number and the button's
    // tag the chair, so tags 3 and 1 ask for chair 1 of table 3. The click is consumed even when
    // there is no tile.
    const CControlUI* tile = msg.pSender->GetParent();
    if (tile != nullptr)
      RequestSeat(static_cast<std::uint16_t>(tile->GetTag()),
                  static_cast<std::uint16_t>(msg.pSender->GetTag()));
    return true;
  }
  if (name == "BTN_KSJR") {
    if (m_session == nullptr) return true;
    // The three search flags are set to 1 and the session fills the result fields. Only a result
    // table other than kInvalidTable is requested; the click is consumed either way.
    tagSearchTable search{};
    search.cbOneNull = 1;
    search.cbAllNull = 1;
    search.cbFilterPass = 1;
    m_session->FindFreeSeat(search);
    if (search.wResultTableID != kInvalidTable) RequestSeat(search.wResultTableID, search.wResultChairID);
    return true;
  }
  if (name == "BTN_TUICHU" || name == "BTN_RETURN_GLIST" || name == "BTN_RETURN") {
    // The service hears the leave first; the room view then closes the room as usual.
    LeaveStream();
  }
  // Leave buttons, like any other name, return false, so the frame still runs its own handling.
  return false;
}

void CPlazaStreamRoom::LeaveStream() {
  // The game client ends first. The leave notice goes out only over an existing connection, and
  // the own seat is forgotten before the link closes.
  m_gameClient.Terminate();
  if (m_link.GetConnection() != 0) m_link.SendWithUserTag(stream::kMsgLeave, nullptr, 0);
  m_streamRoom = false;
  m_keepAlive = false;
  m_ownTable = kInvalidTable;
  m_ownChair = kInvalidChair;
  m_quietLoss = true;  // the close that follows is ours
  m_link.Close();
}

// In a stream room, a seated user gets CloseRoomAsk while an unseated user's room is closed
// outright; then the stream is left and the user list emptied. Outside a stream room only an
// existing session is asked. False means the controller kept the room.
bool CPlazaStreamRoom::LeaveForServiceWindow() {
  CPlatformProxy* controller = CPlatformProxy::Instance();
  if (m_streamRoom) {
    if (m_session != nullptr && controller != nullptr && controller->HoldsRoom(m_session)) {
      const bool seated = m_ownTable != kInvalidTable;
      if (!(seated ? controller->CloseRoomAsk(m_session) : controller->CloseRoom(m_session))) return false;
    }
    LeaveStream();
    if (m_roomView != nullptr) {
      m_roomView->GetUserList().Clear();
      m_roomView->LeaveRoomView();
    }
    return true;
  }
  if (m_session != nullptr && controller != nullptr && !controller->CloseRoomAsk(m_session)) return false;
  if (m_roomView != nullptr) m_roomView->GetUserList().Clear();
  return true;
}

// --- The handlers ----------------------------------------------------------------------------------

void CPlazaStreamRoom::OnGameUp(const void*, std::uint32_t) {
  CConduixData* channel = CConduixData::GetOrCreate(m_link.GetHallChannelId());
  // The channel is found by the hall channel id from Bind; nothing happens until the game client
  // has a process id.
  if (channel == nullptr || m_gameClient.GetProcessId() == 0) return;
  channel->SetTarget(m_gameClient.GetProcessId());
  // m_ownReply holds the last own-seat reply from OnOwnSeat; it is forwarded to the game under
  // kMsgSeat before the client is marked running.
  if (m_ownReply) {
    std::string bytes;
    if (stream::SerializeStreamBody(*m_ownReply, bytes))
      channel->SendToGame(stream::kMsgSeat, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  m_gameClient.SetGameRunning(true);
}

void CPlazaStreamRoom::OnLinkState(const void*, std::uint32_t code) {
  // A close we asked for while a new connection is already on its way belongs to the old one.
  if (code == kStreamShutByRequest && (m_link.GetConnection() != 0 || m_link.IsConnecting())) return;
  if (m_linkDown) return;  // the same loss reported a second time
  // From here the loss is handled in full: game client, session, room view, tab pages, own seat
  // and keep-alive are all reset before any message.
  m_linkDown = true;
  m_gameClient.Terminate();
  m_streamRoom = false;
  CPlatformProxy* controller = CPlatformProxy::Instance();
  if (m_session != nullptr && controller != nullptr && controller->HoldsRoom(m_session))
    controller->CloseRoom(m_session);
  m_session = nullptr;
  if (m_roomView != nullptr) {
    m_roomView->GetUserList().Clear();
    m_roomView->GetTables().Clear();
    m_roomView->LeaveRoomView();
  }
  if (m_frame != nullptr) {
    if (auto* pages = m_frame->FindControl<CTabLayoutUI>("TAB_SELECTGAME_ONE")) pages->SelectItem(0);
    if (auto* pages = m_frame->FindControl<CTabLayoutUI>("TAB_SELECTGAME")) pages->SelectItem(0);
  }
  m_ownTable = kInvalidTable;
  m_ownChair = kInvalidChair;
  m_keepAlive = false;
  // Codes 0 and 2 show kLinkBroken, 3 and 4 kConnectFailed, 1 nothing, and any other code
  // kLinkLost. After OnError or LeaveStream has set m_quietLoss, no code shows a message.
  if (!m_quietLoss) {
    if (code == 0 || code == 2) {
      ShowMessage(stream_room_text::kLinkBroken);
    } else if (code == 3 || code == 4) {
      ShowMessage(stream_room_text::kConnectFailed);
    } else if (code != 1) {
      ShowMessage(stream_room_text::kLinkLost);
    }
  }
  if (m_dialogs != nullptr) m_dialogs->HideLoading();
}

void CPlazaStreamRoom::OnGameRunning(const void*, std::uint32_t) {
  m_gameClient.SetGameRunning(true);
}

void CPlazaStreamRoom::OnSafeBox(const void*, std::uint32_t) {
  // If LeaveForServiceWindow returns false the user kept the room and the button is not clicked.
  if (LeaveForServiceWindow() && m_hooks.clickButton) m_hooks.clickButton("BTN_BXG");
}

void CPlazaStreamRoom::OnExchange(const void*, std::uint32_t) {
  if (LeaveForServiceWindow() && m_hooks.clickButton) m_hooks.clickButton("BTN_DUIHUAN");
}

void CPlazaStreamRoom::OnShop(const void*, std::uint32_t) {
  // The shop opens without leaving the room.
  if (m_hooks.openShop) m_hooks.openShop();
}

IClientUserItem* CPlazaStreamRoom::Accept(const UserRecord& record) {
  // A record without a session or with user id 0 is dropped.
  if (m_session == nullptr || record.dwUserID == 0) return nullptr;
  IPlazaUserManager* users = m_session->GetUserManager();
  // The known item is looked up before AcceptUser, so it can take the new record afterwards. The
  // final lookup runs after the accept, so a user the session did not keep yields null.
  IClientUserItem* known = users != nullptr ? users->FindUserById(record.dwUserID) : nullptr;
  m_session->AcceptUser(record, CustomFaceData{});
  // A user the session knew keeps his item: it takes the service's newer record.
  if (known != nullptr) known->SetUserRecord(record);
  return users != nullptr ? users->FindUserById(record.dwUserID) : nullptr;
}

void CPlazaStreamRoom::OnLogin(const void* payload, std::uint32_t length) {
  proto::LoginServerLoginResp reply;
  // The keep-alive starts even when the body did not parse or no session exists, and the loading
  // box is hidden in any case.
  if (Parse(reply, payload, length) && m_session != nullptr) Accept(StreamUserRecord(reply));
  if (m_dialogs != nullptr) m_dialogs->HideLoading();
  m_keepAlive = true;
}

void CPlazaStreamRoom::OnUserList(const void* payload, std::uint32_t length) {
  proto::GameServerUserInfoResp entry;
  if (!Parse(entry, payload, length) || !entry.has_gameserveruserinfo() || m_session == nullptr) return;
  // The list shows what the session knows of a user: he is taken in, then listed.
  IClientUserItem* user = Accept(StreamUserRecord(entry.gameserveruserinfo()));
  // Listing happens only while the room view shows this session; the session takes the user in
  // either way.
  if (user != nullptr && m_roomView != nullptr && m_roomView->GetCurrentRoom() == m_session)
    m_roomView->GetUserList().Insert(*m_session, *user);
}

void CPlazaStreamRoom::OnRoomInfo(const void* payload, std::uint32_t length) {
  proto::GameServerRoomInfoResp info;
  if (!Parse(info, payload, length) || m_session == nullptr) return;
  // Each count is clamped into 16 bits: -3 becomes 0, 70000 becomes 65535, and 40 stays 40.
  auto clamp16 = [](std::int32_t value) { return static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF)); };
  m_session->ConfigureTables(clamp16(info.tablecount()), clamp16(info.maxdistributeuser()),
                             clamp16(info.servertype()), static_cast<std::uint32_t>(info.serverrule()));
  // From here OnClick handles chair and quick-join clicks.
  m_streamRoom = true;
  // The room is open now: the controller counts it among its rooms.
  if (CPlatformProxy* controller = CPlatformProxy::Instance(); controller != nullptr && m_session != nullptr)
    controller->AdoptRoom(m_session);
}

void CPlazaStreamRoom::OnUserArrive(const void* payload, std::uint32_t length) {
  proto::GameServerUserInfoResp entry;
  if (!Parse(entry, payload, length) || !entry.has_gameserveruserinfo() || m_session == nullptr) return;
  const UserRecord record = StreamUserRecord(entry.gameserveruserinfo());
  // Arrival, seat and own-seat records all draw the user through the same OnUserSeatUpdate call,
  // passing the record's bytes and size.
  if (Accept(record) != nullptr && m_roomView != nullptr)
    m_roomView->OnUserSeatUpdate(m_session, &record, sizeof record);
}

void CPlazaStreamRoom::OnError(const void* payload, std::uint32_t length) {
  proto::ErrorMsg error;
  if (Parse(error, payload, length) && error.has_msg()) {
    std::u16string text = platform::Utf8ToUtf16(error.msg());
    // The text is cut to kMaxErrorText characters. An empty or missing text shows nothing and
    // leaves m_quietLoss as it was, so the following loss reports by its code.
    if (text.size() > kMaxErrorText) text.resize(kMaxErrorText);
    if (!text.empty()) {
      ShowMessage(text);
      m_quietLoss = true;  // the loss of the link that follows says nothing more
    }
  }
  if (m_dialogs != nullptr) m_dialogs->HideLoading();
  // The link closes whether or not the body parsed.
  m_link.Close();
}

void CPlazaStreamRoom::OnOwnSeat(const void* payload, std::uint32_t length) {
  proto::GameServerUserInfoResp reply;
  if (!Parse(reply, payload, length) || !reply.has_gameserveruserinfo()) return;
  // Stored before the session check, so OnGameUp can forward it once the game client reports that
  // it is up.
  m_ownReply = reply;
  if (m_session == nullptr) return;
  const UserRecord record = StreamUserRecord(reply.gameserveruserinfo());
  if (Accept(record) != nullptr && m_roomView != nullptr)
    m_roomView->OnUserSeatUpdate(m_session, &record, sizeof record);
  // m_ownTable and m_ownChair are what OnScoreChange later clears, and what LeaveForServiceWindow
  // uses to choose between asking and closing.
  StartGameClient();
  m_ownTable = record.wTableID;
  m_ownChair = record.wChairID;
}

void CPlazaStreamRoom::StartGameClient() {
  // m_session is non-null here because the one caller returns first without a session. A failed
  // start is only logged, and the room stays open.
  const std::string processName = platform::Utf16ToUtf8(FixedText(m_session->GetKindRecord().processName));
  if (!m_gameClient.Start(processName, m_link.GetHallChannelId()))
    platform::LogLine("stream room: the game client \"" + processName + "\" did not start");
}

void CPlazaStreamRoom::OnTableState(const void* payload, std::uint32_t length) {
  proto::GameServerTableStateResp state;
  if (!Parse(state, payload, length) || m_roomView == nullptr) return;
  // Table ids outside 0 to 65534 are ignored, as are tables with no tile in the view.
  if (state.tableid() < 0 || state.tableid() >= 0xFFFF) return;
  const auto table = static_cast<std::uint16_t>(state.tableid());
  if (m_roomView->GetTables().Tile(table) == nullptr) return;
  // Other states keep the picture the table has.
  if (state.tablestate() == proto::TABLEFREE) m_roomView->GetTables().ShowPlaying(table, false);
  if (state.tablestate() == proto::TABLEPLAYING) m_roomView->GetTables().ShowPlaying(table, true);
}

void CPlazaStreamRoom::OnUserSeat(const void* payload, std::uint32_t length) {
  proto::GameServerUserInfoResp entry;
  if (!Parse(entry, payload, length) || !entry.has_gameserveruserinfo() || m_session == nullptr) return;
  const UserRecord record = StreamUserRecord(entry.gameserveruserinfo());
  if (Accept(record) != nullptr && m_roomView != nullptr)
    m_roomView->OnUserSeatUpdate(m_session, &record, sizeof record);
}

void CPlazaStreamRoom::ClearSeatPicture(std::int32_t table, std::int32_t chair) {
  if (m_roomView == nullptr) return;
  // Out-of-range numbers become 0xFFFF through SeatValue and are rejected, so table -1 or 70000
  // clears nothing; a table with no tile is skipped as well.
  const std::uint16_t t = SeatValue(table), c = SeatValue(chair);
  if (t == 0xFFFF || c == 0xFFFF || m_roomView->GetTables().Tile(t) == nullptr) return;
  m_roomView->GetTables().ClearSeat(t, c);
}

void CPlazaStreamRoom::OnScoreChange(const void* payload, std::uint32_t length) {
  proto::GameServerUserInfo user;
  if (!Parse(user, payload, length)) return;
  // The own seat picture is cleared once and the own seat forgotten, so a second record of this id
  // finds nothing to clear.
  if (m_ownTable != kInvalidTable && m_ownChair != kInvalidChair) {
    ClearSeatPicture(m_ownTable, m_ownChair);
    m_ownTable = kInvalidTable;
    m_ownChair = kInvalidChair;
  }
  if (m_session != nullptr) {
    const auto userId = static_cast<std::uint32_t>(user.dwuserid());
    // The score is applied by id whether or not the user is known; the view is refreshed only for
    // a user the session holds.
    m_session->ApplyUserScore(userId, user.lscore());
    IPlazaUserManager* users = m_session->GetUserManager();
    if (IClientUserItem* item = users != nullptr ? users->FindUserById(userId) : nullptr;
        item != nullptr && m_roomView)
      m_roomView->OnUserScoreChange(m_session, item);
  }
  // The panel hook runs for every parsed record, even without a session.
  if (m_hooks.refreshUserPanel) m_hooks.refreshUserPanel();
}

void CPlazaStreamRoom::OnStandUp(const void* payload, std::uint32_t length) {
  proto::GameServerStandUpResp standUp;
  if (!Parse(standUp, payload, length)) return;
  // The seat picture is cleared even without a session. The score is applied before RemoveUser,
  // while the session still holds the user.
  ClearSeatPicture(standUp.tableid(), standUp.chairid());
  if (m_session == nullptr) return;
  const auto userId = static_cast<std::uint32_t>(standUp.userid());
  m_session->ApplyUserScore(userId, standUp.score());
  m_session->RemoveUser(userId);
}

}  // namespace zenvo::windows
