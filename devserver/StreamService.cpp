/*
 * Runs the stream rooms. The constructor builds a GameRoom with bots for each world room of a
 * stream kind. OnMessage routes each hall message: a login that binds the connection to one room
 * comes first, then keep-alives, sit and leave requests, and game messages that are either relayed
 * to the sender's table or handed to a refereed game. The room calls back through the RoomEvents
 * methods, which turn its changes into broadcasts to the room's connections. m_clients maps
 * connection ids to clients, each RoomSlot maps its user ids to connections, and m_seatReplyTo
 * ties a sit request to the status event it causes.
 */
#include "devserver/StreamService.h"

#include <QTimer>
#include <random>
#include <vector>

#include "platform/Clock.h"
#include "platform/TextCodec.h"

namespace zenvo::devserver {
namespace {

using stream::StreamDirection;

// One hand of a stream table: it starts when the table is full and has a player, lasts the
// service's hand time, and ends with one seated user winning the room's win score from each of
// the others.
class StreamHand final : public TableGame {
 public:
  // The timer fires once per Start. Its connection lives as long as m_timer, a member, so the
  // lambda cannot run after the hand is destroyed.
  StreamHand(TableGameHost& host, std::uint16_t table, int handMs, std::uint32_t seed)
      : m_host(host), m_table(table), m_random(seed) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(handMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Finish(); });
  }

  // Starting a running single-shot timer restarts it, so each hand lasts the full interval from
  // its own start.
  void Start() override { m_timer.start(); }
  void Stop() override { m_timer.stop(); }
  // A timed hand ignores every game message from its players.
  void OnPlayerCommand(std::uint16_t, bool, PacketCommand, std::span<const std::uint8_t>) override {}

 private:
  // Collects the occupied chairs by asking the host who sits at each chair. For example, with
  // three seated users and a win score of 10, the winner gets +20 and each of the other two gets
  // -10, so the table's total stays zero. With fewer than two seated users no score changes, but
  // the game still ends.
  void Finish() {
    std::vector<std::uint16_t> seated;
    const std::uint16_t chairs = RoomChairs(m_host.Settings());
    for (std::uint16_t chair = 0; chair < chairs; ++chair) {
      if (m_host.ChairUser(m_table, chair) != 0) seated.push_back(chair);
    }
    if (seated.size() >= 2) {
      // The winner is picked by taking the engine's next number modulo the seat count. The engine
      // is seeded per table, so runs with the same options draw the same winners.
      const std::uint16_t winner = seated[m_random() % seated.size()];
      const std::int64_t stake = m_host.Settings().winScore;
      for (std::uint16_t chair : seated) {
        if (chair == winner) {
          m_host.ChangeScore(m_table, chair, stake * static_cast<std::int64_t>(seated.size() - 1),
                             TableGameHost::Outcome::kWin);
        } else {
          m_host.ChangeScore(m_table, chair, -stake, TableGameHost::Outcome::kLoss);
        }
      }
    }
    m_host.EndGame(m_table);
  }

  TableGameHost& m_host;
  std::uint16_t m_table;
  // Seeded from the options' bot seed, the room id and the table number.
  std::mt19937 m_random;
  QTimer m_timer;
};

// Maps a room user status to the stream protocol's state. Free and none both read as free, and any
// status not listed here reads as playing.
proto::userInfoState StreamStatus(std::uint8_t status) {
  switch (status) {
    case kUserStatusSit:
      return proto::USERSITDOWN;
    case kUserStatusReady:
      return proto::USERREADY;
    case kUserStatusLookOn:
      return proto::USERLOOKUP;
    case kUserStatusFree:
    case kUserStatusNone:
      return proto::USERFREE;
    default:
      return proto::USERPLAYING;
  }
}

// Stream messages carry table and chair as signed numbers. kInvalidTable becomes -1, and any other
// value passes through unchanged.
std::int32_t SeatNumber(std::uint16_t value) {
  return value == kInvalidTable ? -1 : static_cast<std::int32_t>(value);
}

}  // namespace

// These are the types the service answers or sends itself, so OnMessage ignores them instead of
// relaying them. Besides the listed cases, the whole range from kMsgSeat through kMsgStandUpOther
// counts.
bool IsStreamServiceType(std::uint16_t type) {
  switch (type) {
    case 0:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case stream::kMsgLogin:
    case stream::kMsgUserList:
    case stream::kMsgRoomInfo:
    case stream::kMsgUserArrive:
    case stream::kMsgKeepAlive:
    case stream::kMsgError:
      return true;
    default:
      return type >= stream::kMsgSeat && type <= stream::kMsgStandUpOther;
  }
}

StreamService::StreamService(LoginWorld world, const SignInBook& signIns, StreamServiceOptions options)
    : m_world(std::move(world)), m_signIns(signIns), m_options(std::move(options)) {
  // Without a given store, logins are checked against the world's accounts, kept in memory.
  if (!m_options.accounts) m_options.accounts = AccountStore::InMemory(m_world);
  // The schemas are registered before any stream body is parsed or serialized.
  stream::RegisterStreamSchemas();
  const double botSeconds = m_options.botSeconds.value_or(m_world.botSeconds);
  // The hand length in milliseconds, at least 1. For example, 0.0004 seconds gives 0 and becomes
  // 1.
  const int handMs = std::max(1, static_cast<int>(m_options.handSeconds * 1000));
  RoomEvents& events = *this;
  for (const WorldRoom& settings : m_world.rooms) {
    // Only kinds strictly above kStreamKindFloor get a room; a kind equal to the floor is skipped.
    if (settings.kind <= kStreamKindFloor) continue;
    RoomSlot& slot = m_rooms[settings.id];
    // Tables 0 and 1 of a room get seed and seed + 1, so their hands draw differently, while the
    // room's bots use the seed itself.
    const std::uint32_t seed = m_options.botSeed ^ settings.id;
    TableGameFactory game = [handMs, seed](TableGameHost& host, std::uint16_t table) {
      return std::make_unique<StreamHand>(host, table, handMs, seed + table);
    };
    if (settings.kind == games::landlord::kLandlordKind && m_options.landlord) {
      slot.refereed = true;
      const std::uint16_t roomId = settings.id;
      // The nickname lookup runs later, during the game. It finds the room by id on each call and
      // yields an empty string when the room or the user is gone.
      game = LandlordGame::Factory(*m_options.landlord, [this, roomId](std::uint32_t userId) {
        const GameRoom* room = FindRoom(roomId);
        const RoomUser* user = room != nullptr ? room->FindUser(userId) : nullptr;
        return user != nullptr ? platform::Utf16ToUtf8(user->nickname) : std::string();
      });
    }
    // The bots are made after the room because they act on it, and the destructor removes them
    // first.
    slot.room = std::make_unique<GameRoom>(settings, events, std::move(game));
    slot.bots = std::make_unique<RoomBots>(*slot.room, seed);
    slot.bots->Start(botSeconds);
  }
}

StreamService::~StreamService() {
  // Bots first: they act on their rooms.
  for (auto& [id, slot] : m_rooms) slot.bots.reset();
}

void StreamService::Log(const std::string& line) const {
  if (m_options.log) m_options.log("stream " + line);
}

std::uint64_t StreamService::Now() const {
  // A clock given in the options replaces the system time for the message limit.
  return m_options.clock ? m_options.clock() : platform::NowMs();
}

// Null for any room id the constructor did not give a stream room.
StreamService::RoomSlot* StreamService::SlotOf(std::uint16_t roomId) {
  auto it = m_rooms.find(roomId);
  return it == m_rooms.end() ? nullptr : &it->second;
}

GameRoom* StreamService::FindRoom(std::uint16_t roomId) {
  RoomSlot* slot = SlotOf(roomId);
  return slot != nullptr ? slot->room.get() : nullptr;
}

RoomBots* StreamService::FindBots(std::uint16_t roomId) {
  RoomSlot* slot = SlotOf(roomId);
  return slot != nullptr ? slot->bots.get() : nullptr;
}

// Counts are cast to signed 32-bit fields, and the kind and server id come from the room settings,
// not the user.
proto::GameServerUserInfo StreamService::UserInfo(const RoomUser& user, const WorldRoom& room) {
  proto::GameServerUserInfo info;
  info.set_dwgameid(static_cast<std::int32_t>(user.gameId));
  info.set_dwuserid(static_cast<std::int32_t>(user.userId));
  info.set_sznickname(platform::Utf16ToUtf8(user.nickname));
  info.set_wfaceid(user.faceId);
  info.set_cbgender(user.gender);
  info.set_cbmemberorder(user.memberOrder);
  info.set_cbmasterorder(user.masterOrder);
  info.set_wtableid(SeatNumber(user.table));
  info.set_wchairid(SeatNumber(user.chair));
  info.set_cbuserstatus(StreamStatus(user.status));
  info.set_lscore(user.score.lScore);
  info.set_lgrade(user.score.lGrade);
  info.set_linsure(user.score.lInsure);
  info.set_dwwincount(static_cast<std::int32_t>(user.score.dwWinCount));
  info.set_dwlostcount(static_cast<std::int32_t>(user.score.dwLostCount));
  info.set_dwdrawcount(static_cast<std::int32_t>(user.score.dwDrawCount));
  info.set_dwfleecount(static_cast<std::int32_t>(user.score.dwFleeCount));
  info.set_dwusermedal(static_cast<std::int32_t>(user.score.dwUserMedal));
  info.set_dwexperience(user.score.dwExperience);
  info.set_lloveliness(user.score.lLoveLiness);
  info.set_wkindid(room.kind);
  info.set_wserverid(room.id);
  return info;
}

// A body that does not serialize is logged and dropped, so the connection gets nothing. The value
// goes in the message header and is 0 unless given.
void StreamService::SendBody(StreamConnection& connection, std::uint16_t type,
                             const google::protobuf::Message& body, std::uint32_t value) {
  std::string bytes;
  if (!stream::SerializeStreamBody(body, bytes)) {
    Log("message " + std::to_string(type) + " is missing a required field; not sent");
    return;
  }
  connection.Send(type, value, bytes);
}

// Serializes once and sends the same bytes, with value 0, to every connection of the room except
// the one of exceptUserId. A failed serialization drops the broadcast silently.
void StreamService::Broadcast(RoomSlot& slot, std::uint16_t type, const google::protobuf::Message& body,
                              std::uint32_t exceptUserId) {
  std::string bytes;
  if (!stream::SerializeStreamBody(body, bytes)) return;
  for (auto& [userId, connection] : slot.clients) {
    if (userId != exceptUserId) connection->Send(type, 0, bytes);
  }
}

// The error's cmd names the message it answers, such as kMsgLogin or kMsgSeat.
void StreamService::SendError(StreamConnection& connection, proto::ErrorCode code, const char* text,
                              std::uint16_t command) {
  proto::ErrorMsg error;
  error.set_errorcode(code);
  error.set_msg(text);
  error.set_cmd(command);
  SendBody(connection, stream::kMsgError, error);
}

// A connection without a client entry may only log in. After login, every message passes the rate
// limit first, then keep-alive, sit and leave requests are handled, service types are ignored, and
// anything else is a game message.
bool StreamService::OnMessage(StreamConnection& connection, std::uint16_t type, std::uint32_t value,
                              std::span<const std::uint8_t> payload) {
  const std::string who = "connection " + std::to_string(connection.Id());
  auto it = m_clients.find(connection.Id());
  if (it == m_clients.end()) {
    // For a login, the message value carries the room id.
    if (type == stream::kMsgLogin) return OnLogin(connection, value, payload);
    Log(who + " sent message " + std::to_string(type) + " before signing in");
    return false;
  }
  Client& client = it->second;
  // The limit uses Now, so a clock from the options governs it.
  if (!client.messages.Allow(Now())) {
    Log(who + " sends more than " + std::to_string(m_options.messagesPerSecond) + " messages a second");
    return false;
  }
  RoomSlot* slot = SlotOf(client.roomId);
  if (slot == nullptr) return false;
  switch (type) {
    case stream::kMsgKeepAlive:
      // The echo carries the user id as its value and has no body.
      connection.Send(stream::kMsgKeepAlive, client.userId);
      return true;
    case stream::kMsgSeat:
      return OnSitRequest(client, payload);
    case stream::kMsgLeave:
      Log(who + " leaves its seat");
      slot->room->StandUp(client.userId);
      return true;
    default:
      break;
  }
  if (IsStreamServiceType(type)) {
    Log(who + " sent message " + std::to_string(type) + ", which the service does not take; ignored");
    return true;
  }
  // A refereed room's game gets the message as game command main 200, with the stream type as sub
  // command. Its answers come back through SendToUser.
  if (slot->refereed) {
    // The table's game referees every game message; nothing is passed on to the others.
    slot->room->OnGameCommand(client.userId, PacketCommand{200, type}, payload);
    return true;
  }
  Relay(client, type, payload);
  return true;
}

// Checks in order that the room exists and is open, that the account and password match, and that
// the machine digest matches the recorded sign-in. Each refusal returns true, so the connection
// stays open until the error has been sent.
bool StreamService::OnLogin(StreamConnection& connection, std::uint32_t roomId,
                            std::span<const std::uint8_t> payload) {
  const std::string who = "connection " + std::to_string(connection.Id());
  proto::LoginServerLoginReq request;
  if (!stream::ParseStreamBody(request, payload.data(), payload.size())) {
    Log(who + " sent a login request that does not parse");
    return false;
  }
  // The hall sends its texts in the protocol's ANSI code page.
  const std::string account = platform::Utf16ToUtf8(platform::AnsiToUtf16(request.szaccounts()));
  // Room ids above 0xFFFF are refused like unknown rooms instead of being truncated; 0x11B59 would
  // otherwise become 0x1B59.
  RoomSlot* slot = roomId <= 0xFFFF ? SlotOf(static_cast<std::uint16_t>(roomId)) : nullptr;
  auto refuse = [&](proto::ErrorCode code, const char* text, const std::string& why) {
    Log(who + " login " + account + " to room " + std::to_string(roomId) + " refused: " + why);
    SendError(connection, code, text, stream::kMsgLogin);
    connection.CloseAfterSending("login refused");
    return true;
  };
  if (slot == nullptr || slot->room->Settings().closed)
    return refuse(proto::GAME_SERVER_LOGON, kStreamNoRoomText, "no such stream room");
  const auto known = m_options.accounts->CheckLogon(account, platform::AnsiToUtf16(request.szpassword()));
  if (!known)
    return refuse(proto::LOGIN_ACCOUNT_PASSWORD_ERROR, kStreamLoginRefusedText, "account or password");
  // The machine id field holds a digest, which SignedInFrom compares with the digest of the serial
  // recorded at the login server.
  if (!m_signIns.SignedInFrom(account, platform::AnsiToUtf16(request.szmachineid())))
    return refuse(proto::SYS_SESSION_EXPIRY, kStreamSessionExpiredText, "not signed in from this machine");

  // A second login of the same account to this room sends the earlier connection an error and
  // closes it once sent. The new connection then takes its place in the room's map below.
  if (auto old = slot->clients.find(known->userId); old != slot->clients.end()) {
    StreamConnection* earlier = old->second;
    SendError(*earlier, proto::PLAYER_IS_OTHER_LOGIN, kStreamOtherLoginText, stream::kMsgLogin);
    earlier->CloseAfterSending("the account entered the room again");  // leaves the room (OnClosed)
  }
  if (slot->clients.size() >= m_options.maxRoomClients)
    return refuse(proto::ROOM_FULL, kStreamRoomFullText, "room full");

  connection.SetSignedIn();
  // The room id was checked against 0xFFFF above, so narrowing it keeps its value.
  m_clients.emplace(connection.Id(), Client{&connection, static_cast<std::uint16_t>(roomId), known->userId,
                                            RateLimiter(m_options.messagesPerSecond)});
  Log(who + " login " + account + " to room " + std::to_string(roomId) + " ok");

  proto::LoginServerLoginResp reply;
  reply.set_wfaceid(known->faceId);
  reply.set_dwuserid(static_cast<std::int32_t>(known->userId));
  reply.set_dwgameid(static_cast<std::int32_t>(known->gameId));
  reply.set_dwexperience(static_cast<std::int32_t>(known->experience));
  reply.set_luserscore(known->score);
  reply.set_luserinsure(known->insureScore);
  reply.set_cbgender(known->gender);
  reply.set_szaccounts(known->account);
  reply.set_sznickname(known->nickname);
  reply.set_cbmemberorder(known->memberOrder);
  // The money field repeats the score.
  reply.set_lusermoney(known->score);
  reply.set_isreceived(1);
  // The login reply carries the room id as its value.
  SendBody(connection, stream::kMsgLogin, reply, roomId);

  const WorldRoom& settings = slot->room->Settings();
  proto::GameServerRoomInfoResp info;
  info.set_serverid(settings.id);
  info.set_roomname(settings.name);
  info.set_servertype(RoomConfigType(settings));
  info.set_serverscore(0);
  info.set_mintablescore(static_cast<std::int32_t>(settings.minSitScore));
  info.set_minenterscore(0);
  info.set_maxenterscore(0);
  info.set_maxplayer(static_cast<std::int32_t>(settings.full));
  info.set_revenueratio(0);
  info.set_serverrule(static_cast<std::int32_t>(settings.rule));
  // The minimum and maximum distribute counts are both the chair count of the room.
  info.set_mindistributeuser(RoomChairs(settings));
  info.set_maxdistributeuser(RoomChairs(settings));
  info.set_tablecount(slot->room->TableCount());
  SendBody(connection, stream::kMsgRoomInfo, info);

  // Enter runs before the connection joins the room's clients, so the arrival broadcast reaches
  // only the others. The user sees himself in the full list that SendRoom sends next.
  slot->room->Enter(PlayerOf(*known));  // the others hear him arrive
  slot->clients[known->userId] = &connection;
  SendRoom(connection, *slot, known->userId);
  return true;
}

// Sends the room's state in three passes: every user, bots included, as kMsgUserList; the seated
// users again as kMsgUserSeat; then the tables that play. Free tables are not sent. The user id
// argument is unused.
void StreamService::SendRoom(StreamConnection& connection, RoomSlot& slot, std::uint32_t) {
  const WorldRoom& settings = slot.room->Settings();
  for (const auto& [id, user] : slot.room->Users()) {
    proto::GameServerUserInfoResp entry;
    *entry.mutable_gameserveruserinfo() = UserInfo(user, settings);
    SendBody(connection, stream::kMsgUserList, entry);
  }
  // The seats, so that the tables show who sits where, then the tables that play.
  for (const auto& [id, user] : slot.room->Users()) {
    if (user.table == kInvalidTable) continue;
    proto::GameServerUserInfoResp entry;
    *entry.mutable_gameserveruserinfo() = UserInfo(user, settings);
    SendBody(connection, stream::kMsgUserSeat, entry);
  }
  for (std::uint16_t table = 0; table < slot.room->TableCount(); ++table) {
    if (!slot.room->IsPlaying(table)) continue;
    proto::GameServerTableStateResp state;
    state.set_tableid(table);
    state.set_tablestate(proto::TABLEPLAYING);
    SendBody(connection, stream::kMsgTableState, state);
  }
}

bool StreamService::OnSitRequest(Client& client, std::span<const std::uint8_t> payload) {
  proto::GameServerEnterRoomReq request;
  if (!stream::ParseStreamBody(request, payload.data(), payload.size())) {
    Log("connection " + std::to_string(client.connection->Id()) + " sent a sit request that does not parse");
    return false;
  }
  RoomSlot* slot = SlotOf(client.roomId);
  // The range is checked before narrowing, so -1 or 70000 is refused instead of wrapping to
  // another table or chair.
  if (request.tableid() < 0 || request.tableid() > 0xFFFF || request.chairid() < 0 ||
      request.chairid() > 0xFFFF) {
    SendError(*client.connection, proto::GAME_SERVER_ENTERROOM, kSeatBadTable, stream::kMsgSeat);
    return true;
  }
  // SitDown reports the new seat through OnUserStatus during the call, and m_seatReplyTo marks
  // that status as the answer to this request. It is cleared afterwards in case no status event
  // came.
  m_seatReplyTo = client.userId;
  const SeatAnswer answer = slot->room->SitDown(client.userId, static_cast<std::uint16_t>(request.tableid()),
                                                static_cast<std::uint16_t>(request.chairid()), {});
  m_seatReplyTo = 0;
  // A granted seat is answered by OnUserStatus; only refusals are answered here.
  if (!answer.Granted()) {
    Log("user " + std::to_string(client.userId) + " may not sit at " + std::to_string(request.tableid()) +
        "/" + std::to_string(request.chairid()) + ": " + answer.refusal);
    // The refusal text is compared by content. Too low a score maps to MONEY_NOT_ENOUGH, and any
    // other refusal maps to the generic enter-room error.
    const bool tooPoor = std::string_view(answer.refusal) == kSeatScoreTooLow;
    SendError(*client.connection, tooPoor ? proto::MONEY_NOT_ENOUGH : proto::GAME_SERVER_ENTERROOM,
              answer.refusal, stream::kMsgSeat);
  }
  return true;
}

// Forwards the raw payload, with the sender's user id as value, to every other connected user of
// the room at the same table number. A sender without a table loses the message, and only the log
// records it.
void StreamService::Relay(Client& client, std::uint16_t type, std::span<const std::uint8_t> payload) {
  RoomSlot* slot = SlotOf(client.roomId);
  const RoomUser* sender = slot->room->FindUser(client.userId);
  if (sender == nullptr || sender->table == kInvalidTable) {
    Log("user " + std::to_string(client.userId) + " sent game message " + std::to_string(type) +
        " without a table; dropped");
    return;
  }
  for (auto& [userId, connection] : slot->clients) {
    if (userId == client.userId) continue;
    const RoomUser* other = slot->room->FindUser(userId);
    if (other != nullptr && other->table == sender->table) connection->Send(type, client.userId, payload);
  }
}

// The main command is unused: the sub command becomes the stream type, with value 0. A user
// without a connection in the room, such as a bot, gets nothing.
void StreamService::SendToUser(GameRoom& room, std::uint32_t userId, std::uint16_t, std::uint16_t subCommand,
                               std::span<const std::uint8_t> payload) {
  RoomSlot* slot = SlotOf(room.Id());
  if (slot == nullptr) return;
  if (auto it = slot->clients.find(userId); it != slot->clients.end()) it->second->Send(subCommand, 0, payload);
}

void StreamService::OnClosed(StreamConnection& connection) {
  auto it = m_clients.find(connection.Id());
  if (it == m_clients.end()) return;
  // The client is copied because erasing the entry would leave a reference to it dangling.
  const Client client = it->second;
  m_clients.erase(it);
  RoomSlot* slot = SlotOf(client.roomId);
  if (slot == nullptr) return;
  // Only the connection currently registered for the user makes him leave the room.
  auto own = slot->clients.find(client.userId);
  if (own == slot->clients.end() || own->second != &connection) return;  // replaced by a later login
  slot->clients.erase(own);
  slot->room->Leave(client.userId);
}

// Everyone in the room hears the arrival except the user himself.
void StreamService::OnUserEntered(GameRoom& room, const RoomUser& user) {
  RoomSlot* slot = SlotOf(room.Id());
  if (slot == nullptr) return;
  proto::GameServerUserInfoResp entry;
  *entry.mutable_gameserveruserinfo() = UserInfo(user, room.Settings());
  Broadcast(*slot, stream::kMsgUserArrive, entry, user.userId);
}

// Each user's last seat is kept in slot->seats because the stand-up message needs the table and
// chair he just left, which the user record no longer holds once he has no table.
void StreamService::OnUserStatus(GameRoom& room, const RoomUser& user) {
  RoomSlot* slot = SlotOf(room.Id());
  if (slot == nullptr) return;
  std::pair<std::uint16_t, std::uint16_t> previous{kInvalidTable, kInvalidChair};
  if (auto seat = slot->seats.find(user.userId); seat != slot->seats.end()) previous = seat->second;

  // For example, a user at table 3, chair 1 who stands up sends kMsgStandUp with 3 and 1 to the
  // others. A user who leaves the room without a seat sends kMsgStandUpOther with invalid table
  // and chair. A user with no table and no earlier seat sends nothing.
  if (user.status == kUserStatusNone || user.table == kInvalidTable) {
    slot->seats.erase(user.userId);
    const bool left = user.status == kUserStatusNone;
    if (!left && previous.first == kInvalidTable) return;
    // Table and chair 0xFFFF: he had no seat.
    proto::GameServerStandUpResp standUp;
    standUp.set_chairid(previous.second);
    standUp.set_tableid(previous.first);
    standUp.set_userid(static_cast<std::int32_t>(user.userId));
    standUp.set_score(user.score.lScore);
    standUp.set_userstate(proto::USERFREE);
    Broadcast(*slot, left ? stream::kMsgStandUpOther : stream::kMsgStandUp, standUp, user.userId);
    return;
  }

  slot->seats[user.userId] = {user.table, user.chair};
  proto::GameServerUserInfoResp entry;
  *entry.mutable_gameserveruserinfo() = UserInfo(user, room.Settings());
  // The requester gets kMsgSeat as his own reply and the others get kMsgUserSeat. Any other seat
  // change goes as kMsgUserSeat to everyone, the user included.
  if (user.userId == m_seatReplyTo) {
    m_seatReplyTo = 0;
    if (auto own = slot->clients.find(user.userId); own != slot->clients.end())
      SendBody(*own->second, stream::kMsgSeat, entry);
    Broadcast(*slot, stream::kMsgUserSeat, entry, user.userId);
    return;
  }
  Broadcast(*slot, stream::kMsgUserSeat, entry);
}

void StreamService::OnTableStatus(GameRoom& room, std::uint16_t table) {
  RoomSlot* slot = SlotOf(room.Id());
  if (slot == nullptr) return;
  proto::GameServerTableStateResp state;
  state.set_tableid(table);
  // Every table change is broadcast, with the table marked as either playing or free.
  state.set_tablestate(room.IsPlaying(table) ? proto::TABLEPLAYING : proto::TABLEFREE);
  Broadcast(*slot, stream::kMsgTableState, state);
}

void StreamService::OnScoreChange(GameRoom& /*room*/, const RoomUser& user, std::int64_t change) {
  // A player's winnings and losses stay with his account.
  if (!user.bot && m_options.accounts->ApplyGameScore(user.userId, change) != StoreResult::kOk) {
    Log("user " + std::to_string(user.userId) + ": the account database refused the score change");
  }
}

void StreamService::OnUserScore(GameRoom& room, const RoomUser& user) {
  RoomSlot* slot = SlotOf(room.Id());
  if (slot == nullptr) return;
  // The user's full record, new scores included, goes to every client of the room under the
  // kMsgLeave type.
  Broadcast(*slot, stream::kMsgLeave, UserInfo(user, room.Settings()));
}

}  // namespace zenvo::devserver
