#include "devserver/GameServer.h"

#include <cstring>

#include "devserver/GobangGame.h"
#include "devserver/RoomPackets.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"

namespace zenvo::devserver {

namespace {

using namespace room_cmd;

// The password extension of a rule request.
constexpr std::uint16_t kExtensionTablePassword = 1;
// A chat length counts UTF-16 units including the terminating zero, so at most 128 units are
// accepted.
constexpr std::size_t kMaxChatChars = 127;
// The match marker a player of a match room enters with.
constexpr std::int32_t kMatchMarker = 1;

// Accepts only a payload of exactly sizeof(T) bytes; memcpy reads the record from a buffer that
// may be unaligned.
template <typename T>
std::optional<T> ReadExactly(std::span<const std::uint8_t> payload) {
  if (payload.size() != sizeof(T)) return std::nullopt;
  T record;
  std::memcpy(&record, payload.data(), sizeof record);
  return record;
}

// The password of a rule request's extensions (type 1); empty when there is none. False when
// an extension runs past the payload or the password is longer than a table password.
bool ReadRulePassword(std::span<const std::uint8_t> extensions, std::u16string& password) {
  // Cleared first so a request without a type-1 extension yields an empty password, which unlocks
  // the table.
  password.clear();
  while (!extensions.empty()) {
    // Each extension is a head followed by wDataSize bytes of data; extensions of any other type
    // are skipped whole.
    if (extensions.size() < sizeof(ExtensionHead)) return false;
    ExtensionHead head;
    std::memcpy(&head, extensions.data(), sizeof head);
    extensions = extensions.subspan(sizeof head);
    if (head.wDataSize > extensions.size()) return false;
    if (head.wDataType == kExtensionTablePassword) {
      // The data must be whole UTF-16 units, at most one more than a table password holds (room
      // for the zero); a later type-1 extension replaces an earlier one.
      if (head.wDataSize % 2 != 0 || head.wDataSize / 2 > kMaxTablePasswordChars + 1) return false;
      password = ReadWireText(extensions.data(), head.wDataSize / 2);
    }
    extensions = extensions.subspan(head.wDataSize);
  }
  return true;
}

// Log form of a user, e.g. 42 and a nickname give "42 (nickname)".
std::string Describe(const std::u16string& nickname, std::uint32_t userId) {
  return std::to_string(userId) + " (" + platform::Utf16ToUtf8(nickname) + ")";
}

}  // namespace

// Fills in defaults before the rooms are built: an in-memory account store made from the world,
// the gobang factory unless one is given for its kind, and the world's bot interval unless the
// options override it.
GameServer::GameServer(LoginWorld world, GameServerOptions options)
    : m_world(std::move(world)), m_options(std::move(options)) {
  if (!m_options.accounts) m_options.accounts = AccountStore::InMemory(m_world);
  if (m_options.games.count(kGobangKind) == 0) m_options.games[kGobangKind] = GobangGame::Factory();
  const double botSeconds = m_options.botSeconds.value_or(m_world.botSeconds);
  RoomEvents& events = *this;
  for (const WorldRoom& settings : m_world.rooms) {
    RoomSlot& slot = m_rooms[settings.id];
    // A room whose kind has no factory gets an empty one, so its tables never play.
    auto game = m_options.games.find(settings.kind);
    slot.room = std::make_unique<GameRoom>(settings, events,
                                           game != m_options.games.end() ? game->second : TableGameFactory{});
    // Each room's bots get their own seed, the option's seed XOR the room id: seed 5 in room 3
    // gives 6.
    slot.bots = std::make_unique<RoomBots>(*slot.room, m_options.botSeed ^ settings.id);
    slot.bots->Start(botSeconds);
  }
}

GameServer::~GameServer() {
  // Bots first: they act on their rooms.
  for (auto& [id, slot] : m_rooms) slot.bots.reset();
}

// Without a log sink lines are dropped; with one each is prefixed "game ".
void GameServer::Log(const std::string& line) const {
  if (m_options.log) m_options.log("game " + line);
}

// An injected clock wins over the platform's, which lets the chat rate limit be driven by tests.
std::uint64_t GameServer::Now() const {
  return m_options.clock ? m_options.clock() : platform::NowMs();
}

GameServer::RoomSlot* GameServer::SlotOf(std::uint16_t roomId) {
  auto it = m_rooms.find(roomId);
  return it == m_rooms.end() ? nullptr : &it->second;
}

const GameRoom* GameServer::FindRoom(std::uint16_t roomId) const {
  auto it = m_rooms.find(roomId);
  return it == m_rooms.end() ? nullptr : it->second.room.get();
}

GameRoom* GameServer::FindRoom(std::uint16_t roomId) {
  RoomSlot* slot = SlotOf(roomId);
  return slot != nullptr ? slot->room.get() : nullptr;
}

RoomBots* GameServer::FindBots(std::uint16_t roomId) {
  RoomSlot* slot = SlotOf(roomId);
  return slot != nullptr ? slot->bots.get() : nullptr;
}

void GameServer::SendFailure(PacketConnection& connection, std::uint16_t mainCommand,
                             std::uint16_t subCommand, std::int32_t code, std::u16string_view text) {
  connection.SendPacket(mainCommand, subCommand, FailurePayload(code, text));
}

// Only connected clients receive; bots have no connection and hear nothing.
void GameServer::Broadcast(RoomSlot& slot, std::uint16_t mainCommand, std::uint16_t subCommand,
                           std::span<const std::uint8_t> payload, std::uint32_t exceptUserId) {
  for (const auto& [userId, connection] : slot.clients) {
    if (userId != exceptUserId) connection->SendPacket(mainCommand, subCommand, payload);
  }
}

// A logon request is handled at any time; anything else needs a completed logon. Every path
// returns true, so no command closes the connection from here.
bool GameServer::OnCommand(PacketConnection& connection, PacketCommand command,
                           std::span<const std::uint8_t> payload) {
  if (command.mainCommand == kMainLogon && command.subCommand == kSubLogonRequest) {
    return OnLogon(connection, payload);
  }
  auto client = m_clients.find(connection.Id());
  if (client == m_clients.end()) {
    Log("connection " + std::to_string(connection.Id()) + " sent " + std::to_string(command.mainCommand) +
        "/" + std::to_string(command.subCommand) + " before its room logon; ignored");
    return true;
  }
  OnClientCommand(client->second, command, payload);
  return true;
}

// Connections that never logged on have nothing to undo.
void GameServer::OnClosed(PacketConnection& connection) {
  auto it = m_clients.find(connection.Id());
  if (it == m_clients.end()) return;
  // Copied before the erase, which would invalidate the reference.
  const Client client = it->second;
  m_clients.erase(it);
  RoomSlot* slot = SlotOf(client.roomId);
  if (slot == nullptr) return;
  slot->clients.erase(client.userId);
  // Leaving ends a running game at his table and reports him with status 0 to the remaining
  // clients.
  slot->room->Leave(client.userId);
}

// Only players of a match room carry the marker; bots and players of other rooms get 0.
std::int32_t GameServer::MatchMarkerOf(const GameRoom& room, const RoomUser& user) const {
  return room.Settings().match && !user.bot ? kMatchMarker : 0;
}

// Checks run in order: second logon, record size, room, closed room, credentials, an earlier
// connection of the same user, capacity. Each refusal is logged and answered with a logon failure.
bool GameServer::OnLogon(PacketConnection& connection, std::span<const std::uint8_t> payload) {
  const std::string who = "connection " + std::to_string(connection.Id());
  if (m_clients.count(connection.Id()) != 0) {
    Log(who + " sent a second room logon; ignored");
    return true;
  }
  const auto logon = ReadExactly<RoomLogonRecord>(payload);
  if (!logon) {
    Log(who + " room logon of " + std::to_string(payload.size()) + " bytes refused");
    SendFailure(connection, kMainLogon, kSubLogonFailure, kRoomLogonRefused,
                platform::Utf8ToUtf16(kRoomLogonRefusedText));
    return true;
  }
  const std::string where =
      who + " room " + std::to_string(logon->wServerID) + " user " + std::to_string(logon->dwUserID);
  auto refuse = [&](std::int32_t code, const char* text, const char* why) {
    Log(where + " logon refused: " + why);
    SendFailure(connection, kMainLogon, kSubLogonFailure, code, platform::Utf8ToUtf16(text));
    return true;
  };
  RoomSlot* slot = SlotOf(logon->wServerID);
  if (slot == nullptr) return refuse(kRoomLogonRefused, kRoomLogonRefusedText, "unknown room");
  if (slot->room->Settings().closed) return refuse(kRoomClosed, kRoomClosedText, "the room is closed");
  // The record's fixed-size password field, read up to its end or terminator, is what the account
  // store checks.
  const std::u16string digest = PackedText<sizeof logon->szPassword>(logon->szPassword);
  const auto account = m_options.accounts->CheckUser(logon->dwUserID, digest);
  if (!account) {
    return refuse(kRoomLogonRefused, kRoomLogonRefusedText, "unknown user or wrong password");
  }
  // The earlier connection is sent away before the capacity check.
  if (auto old = slot->clients.find(account->userId); old != slot->clients.end()) {
    Log(where + " entered again; the earlier connection " + std::to_string(old->second->Id()) +
        " is sent away");
    PacketConnection* earlier = old->second;
    earlier->SendPacket(kMainSystem, kSubSystemMessage,
                        SystemMessagePayload(kSentAwayFlags, platform::Utf8ToUtf16(kReplacedText)));
    earlier->Close();  // OnClosed takes him out of the room
  }
  if (slot->clients.size() >= m_options.maxRoomClients || m_clients.size() >= m_options.maxClients) {
    return refuse(kRoomLogonFull, kRoomLogonFullText, "the server is full");
  }

  // The order matters: SendRoom gives him the room as it is, Enter tells the others (the broadcast
  // leaves him out), and only then does he join slot->clients and receive the room's later
  // broadcasts.
  RoomUser user = PlayerOf(*account);
  Log(where + " logon ok: " + Describe(user.nickname, user.userId));
  SendRoom(connection, *slot, user);
  slot->room->Enter(user);  // tells the room's other clients
  slot->clients[user.userId] = &connection;
  // Each client gets its own limiter for chat and horn lines.
  m_clients.emplace(connection.Id(), Client{&connection, logon->wServerID, user.userId,
                                            RateLimiter(m_options.chatLinesPerSecond)});
  return true;
}

// The hall expects this order: logon success, the configuration ending with its finished marker,
// the users, the tables, logon finished. He is sent separately because he is not yet among
// room.Users().
void GameServer::SendRoom(PacketConnection& connection, RoomSlot& slot, const RoomUser& user) {
  const GameRoom& room = *slot.room;
  connection.SendPacket(kMainLogon, kSubLogonSuccess, LogonSuccessPayload());
  connection.SendPacket(kMainConfig, kSubColumns, ColumnsPayload(room));
  connection.SendPacket(kMainConfig, kSubRoomConfig, RoomConfigPayload(room));
  connection.SendPacket(kMainConfig, kSubProperties, PropertiesPayload(room));
  connection.SendPacket(kMainConfig, kSubConfigFinished);
  for (const auto& [id, other] : room.Users()) {
    connection.SendPacket(kMainUser, kSubUserEnter, UserEnterPayload(other, MatchMarkerOf(room, other)));
  }
  connection.SendPacket(kMainUser, kSubUserEnter, UserEnterPayload(user, MatchMarkerOf(room, user)));
  connection.SendPacket(kMainStatus, kSubTableList, TableListPayload(room));
  connection.SendPacket(kMainLogon, kSubLogonFinished);
}

// The room exists because a Client is recorded only for a slot found at logon.
void GameServer::OnClientCommand(Client& client, PacketCommand command,
                                 std::span<const std::uint8_t> payload) {
  if (command.mainCommand == kMainFrame || command.mainCommand == kMainGame) {
    FindRoom(client.roomId)->OnGameCommand(client.userId, command, payload);
    return;
  }
  // Commands of any other main command are dropped without an answer.
  if (command.mainCommand != kMainUser) return;
  switch (command.subCommand) {
    case kSubRuleRequest:
      return OnRuleRequest(client, payload);
    case kSubLookOn:
      return OnLookOn(client, payload);
    case kSubSitDown:
      return OnSitDown(client, payload);
    case kSubStandUp:
      return OnStandUp(client, payload);
    case kSubExpel:
      return OnExpel(client, payload);
    case kSubChat:
      return OnChat(client, payload);
    case kSubHornRequest:
      return OnHornRequest(client, payload);
    default:
      return;
  }
}

// A granted request needs no answer here: the room's events have already broadcast the change.
void GameServer::Answer(Client& client, const SeatAnswer& answer, const char* what) {
  if (answer.Granted()) return;
  Log("room " + std::to_string(client.roomId) + " user " + std::to_string(client.userId) + " " + what +
      " refused: " + answer.refusal);
  SendFailure(*client.connection, kMainUser, kSubRequestFailure, kRequestRefused,
              platform::Utf8ToUtf16(answer.refusal));
}

// The payload is a RuleRequestRecord followed by extensions; only the extensions are read.
void GameServer::OnRuleRequest(Client& client, std::span<const std::uint8_t> payload) {
  std::u16string password;
  if (payload.size() < sizeof(RuleRequestRecord) ||
      !ReadRulePassword(payload.subspan(sizeof(RuleRequestRecord)), password)) {
    Log("room " + std::to_string(client.roomId) + " user " + std::to_string(client.userId) +
        " rule request of " + std::to_string(payload.size()) + " bytes ignored");
    return;
  }
  GameRoom& room = *FindRoom(client.roomId);
  // In a room whose rule forbids table passwords the request can only unlock; a user who sits
  // nowhere is ignored by the room.
  if ((room.Settings().rule & kRuleNoTablePassword) != 0) password.clear();
  room.SetTablePassword(client.userId, password);
}

void GameServer::OnSitDown(Client& client, std::span<const std::uint8_t> payload) {
  const auto request = ReadExactly<SitDownRequest>(payload);
  // A malformed request gets a failure with an empty text.
  if (!request) return SendFailure(*client.connection, kMainUser, kSubRequestFailure, kRequestMalformed, u"");
  const std::u16string password = PackedText<sizeof request->szPassword>(request->szPassword);
  Answer(client,
         FindRoom(client.roomId)->SitDown(client.userId, request->wTableID, request->wChairID, password),
         "sit down");
}

void GameServer::OnLookOn(Client& client, std::span<const std::uint8_t> payload) {
  const auto request = ReadExactly<LookOnRequest>(payload);
  if (!request) return SendFailure(*client.connection, kMainUser, kSubRequestFailure, kRequestMalformed, u"");
  Answer(client, FindRoom(client.roomId)->LookOn(client.userId, request->wTableID, request->wChairID),
         "look on");
}

// Only the request's size is checked; its fields are not used.
void GameServer::OnStandUp(Client& client, std::span<const std::uint8_t> payload) {
  const auto request = ReadExactly<StandUpRequest>(payload);
  if (!request) return SendFailure(*client.connection, kMainUser, kSubRequestFailure, kRequestMalformed, u"");
  FindRoom(client.roomId)->StandUp(client.userId);
}

// Malformed and refused expels are only logged; the requester gets no answer.
void GameServer::OnExpel(Client& client, std::span<const std::uint8_t> payload) {
  const auto request = ReadExactly<ExpelRequest>(payload);
  if (!request ||
      !FindRoom(client.roomId)
           ->Expel(client.userId, request->wTableID, request->wChairID, request->dwTargetUserID)) {
    Log("room " + std::to_string(client.roomId) + " user " + std::to_string(client.userId) +
        " expel ignored");
  }
}

// Chat and horn draw on the same per-client limit; a refused line gets a failure text.
bool GameServer::WithinLineLimit(Client& client) {
  if (client.lines.Allow(Now())) return true;
  SendFailure(*client.connection, kMainUser, kSubRequestFailure, kRequestRefused,
              platform::Utf8ToUtf16(kChatTooFastText));
  return false;
}

// wChatLength counts UTF-16 units with the zero: "hi" has length 3, and the payload must be the
// head plus exactly 6 bytes. Lengths below 2 carry no text.
void GameServer::OnChat(Client& client, std::span<const std::uint8_t> payload) {
  // The hall's request: its head, then the text with its terminating zero.
  ChatRequestHead request;
  if (payload.size() >= sizeof request) std::memcpy(&request, payload.data(), sizeof request);
  if (payload.size() < sizeof request || request.wChatLength < 2 || request.wChatLength > kMaxChatChars + 1 ||
      payload.size() != sizeof request + request.wChatLength * sizeof(char16_t)) {
    Log("room " + std::to_string(client.roomId) + " user " + std::to_string(client.userId) + " chat of " +
        std::to_string(payload.size()) + " bytes ignored");
    return;
  }
  if (!WithinLineLimit(client)) return;
  // Everyone in the room hears it with the sender's real id.
  const ChatHead head{request.wChatLength, request.dwChatColor, client.userId, 0};
  std::vector<std::uint8_t> line(sizeof head);
  std::memcpy(line.data(), &head, sizeof head);
  // The text, zero included, is copied unchanged after the new head.
  line.insert(line.end(), payload.begin() + sizeof request, payload.end());
  Log("room " + std::to_string(client.roomId) + " user " + std::to_string(client.userId) + " chats " +
      std::to_string(request.wChatLength - 1) + " characters");
  // No user is left out, so the sender sees his own line too.
  Broadcast(*SlotOf(client.roomId), kMainUser, kSubChat, line);
}

void GameServer::OnHornRequest(Client& client, std::span<const std::uint8_t> payload) {
  const auto request = ReadExactly<HornRequestRecord>(payload);
  if (!request) return;
  if (!WithinLineLimit(client)) return;
  const RoomUser* user = FindRoom(client.roomId)->FindUser(client.userId);
  // Kind 1 is kept; any other value becomes the small horn.
  const std::uint32_t kind = request->dwHornKind == 1 ? 1 : kHornKindSmall;
  // The sender's name comes from the room's record of him, not from the request.
  SendHorn(client.roomId, kind, user->nickname, PackedText<sizeof request->szContent>(request->szContent));
}

// False only for an unknown room; an empty room still returns true.
bool GameServer::SendRoomMessage(std::uint16_t roomId, std::u16string_view text) {
  RoomSlot* slot = SlotOf(roomId);
  if (slot == nullptr) return false;
  Log("room " + std::to_string(roomId) + " message to " + std::to_string(slot->clients.size()) + " clients");
  Broadcast(*slot, kMainUser, kSubRoomMessage1, RoomMessagePayload(1, text));
  return true;
}

bool GameServer::SendHorn(std::uint16_t roomId, std::uint32_t kind, std::u16string_view sender,
                          std::u16string_view text) {
  RoomSlot* slot = SlotOf(roomId);
  if (slot == nullptr) return false;
  Log("room " + std::to_string(roomId) + " horn of kind " + std::to_string(kind) + " from " +
      platform::Utf16ToUtf8(sender));
  Broadcast(*slot, kMainUser, kSubHorn1, HornPayload(kind, sender, text));
  return true;
}

bool GameServer::SendSystemMessage(std::uint16_t roomId, std::uint16_t flags, std::u16string_view text) {
  RoomSlot* slot = SlotOf(roomId);
  if (slot == nullptr) return false;
  Log("room " + std::to_string(roomId) + " system message with flags " + std::to_string(flags));
  Broadcast(*slot, kMainSystem, kSubSystemMessage, SystemMessagePayload(flags, text));
  return true;
}

// False when the room is unknown or the user has no connection there, as for a bot.
bool GameServer::Kick(std::uint16_t roomId, std::uint32_t userId) {
  RoomSlot* slot = SlotOf(roomId);
  if (slot == nullptr) return false;
  auto it = slot->clients.find(userId);
  if (it == slot->clients.end()) return false;
  PacketConnection* connection = it->second;
  Log("room " + std::to_string(roomId) + " user " + std::to_string(userId) + " is sent out of the room");
  connection->SendPacket(kMainSystem, kSubSystemMessage,
                         SystemMessagePayload(kSentAwayFlags, platform::Utf8ToUtf16(kKickedText)));
  connection->Close();  // OnClosed takes him out of the room
  return true;
}

// The entering user is left out: SendRoom already sent him his own entry.
void GameServer::OnUserEntered(GameRoom& room, const RoomUser& user) {
  RoomSlot& slot = *SlotOf(room.Id());
  Log("room " + std::to_string(room.Id()) + " user " + Describe(user.nickname, user.userId) + " enters");
  Broadcast(slot, kMainUser, kSubUserEnter, UserEnterPayload(user, MatchMarkerOf(room, user)), user.userId);
}

// The user himself hears his change too.
void GameServer::OnUserStatus(GameRoom& room, const RoomUser& user) {
  Log("room " + std::to_string(room.Id()) + " user " + std::to_string(user.userId) + " status " +
      std::to_string(user.status) + " table " + std::to_string(user.table) + " chair " +
      std::to_string(user.chair));
  Broadcast(*SlotOf(room.Id()), kMainUser, kSubUserStatus, UserStatusPayload(user));
}

void GameServer::OnTableStatus(GameRoom& room, std::uint16_t table) {
  Log("room " + std::to_string(room.Id()) + " table " + std::to_string(table) +
      (room.IsLocked(table) ? " locked" : " open") + (room.IsPlaying(table) ? " playing" : " waiting"));
  Broadcast(*SlotOf(room.Id()), kMainStatus, kSubTableStatus, TableStatusPayload(room, table));
}

// Only players' changes are written to the store; bots' changes are not kept, and a refusal by the
// store is only logged.
void GameServer::OnScoreChange(GameRoom& room, const RoomUser& user, std::int64_t change) {
  // A player's winnings and losses stay with his account: the safe box and the next sign-in
  // see them.
  if (!user.bot && m_options.accounts->ApplyGameScore(user.userId, change) != StoreResult::kOk) {
    Log("room " + std::to_string(room.Id()) + " user " + std::to_string(user.userId) +
        ": the account database refused the score change");
  }
}

void GameServer::OnUserScore(GameRoom& room, const RoomUser& user) {
  Log("room " + std::to_string(room.Id()) + " user " + std::to_string(user.userId) + " score " +
      std::to_string(user.score.lScore));
  UserScoreRecord record{user.userId, user.score};
  // The lLoveLiness field carries the match marker, replacing the copied value.
  record.score.lLoveLiness = MatchMarkerOf(room, user);
  Payload payload(sizeof record);
  std::memcpy(payload.data(), &record, sizeof record);
  Broadcast(*SlotOf(room.Id()), kMainUser, kSubUserScore, payload);
}

// Packets for users without a connection in this room, such as bots, are dropped.
void GameServer::SendToUser(GameRoom& room, std::uint32_t userId, std::uint16_t mainCommand,
                            std::uint16_t subCommand, std::span<const std::uint8_t> payload) {
  RoomSlot& slot = *SlotOf(room.Id());
  if (auto it = slot.clients.find(userId); it != slot.clients.end()) {
    it->second->SendPacket(mainCommand, subCommand, payload);
  }
}

}  // namespace zenvo::devserver
