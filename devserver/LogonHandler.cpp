#include "devserver/LogonHandler.h"

#include <algorithm>
#include <cstring>

#include "catalog/CatalogRecords.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "services/AccountRules.h"
#include "services/LogonRecords.h"
#include "shell/FixedText.h"
#include "shell/KQEncrypt.h"

namespace zenvo::devserver {

namespace {

constexpr std::uint16_t kMainServerList = 2;
constexpr std::uint16_t kSubGetOnline = 3;
// The most server ids one online-count request may list.
constexpr std::size_t kMaxOnlineIds = 1024;
constexpr std::uint16_t kSubCheckAccount = 4;
constexpr std::uint16_t kSubCheckNickname = 5;
constexpr std::uint16_t kSubAccountChecked = 104;
constexpr std::uint16_t kSubNicknameChecked = 105;
// The availability request is exactly 64 bytes: 32 UTF-16 units of name.
constexpr std::size_t kNameCheckSize = 64;



// Converts UTF-8 text to UTF-16 and writes it into a fixed-size UTF-16 field of a record.
template <std::size_t N>
void SetText(char16_t (&field)[N], const std::string& utf8) {
  SetFixedText(field, platform::Utf8ToUtf16(utf8));
}

// Appends the raw bytes of a value in host byte order, so T must be trivially copyable.
template <typename T>
void Append(std::vector<std::uint8_t>& out, const T& value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// A block is a header with the data size and the block type, then the data bytes. The size is
// stored in 16 bits.
void AppendBlock(std::vector<std::uint8_t>& out, std::uint16_t type, std::span<const std::uint8_t> data) {
  tagDataDescribe head{static_cast<std::uint16_t>(data.size()), type};
  Append(out, head);
  out.insert(out.end(), data.begin(), data.end());
}

// Records of one kind, cut into packets no larger than the packet limit.
template <typename Record>
void AppendRecords(std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>& packets,
                   std::uint16_t sub, const std::vector<Record>& records) {
  // Records are copied byte for byte, as many as fit in one packet. For example, with room for 10
  // records per packet, 25 records go out as packets of 10, 10 and 5. An empty list sends no
  // packet.
  const std::size_t perPacket = kPacketMaxPayload / sizeof(Record);
  for (std::size_t first = 0; first < records.size(); first += perPacket) {
    const std::size_t count = std::min(perPacket, records.size() - first);
    std::vector<std::uint8_t> payload(count * sizeof(Record));
    std::memcpy(payload.data(), records.data() + first, payload.size());
    packets.emplace_back(sub, std::move(payload));
  }
}

}  // namespace

// m_catalogue and m_store are built from m_world, so they depend on m_world being declared, and so
// initialised, before them.
LogonHandler::LogonHandler(LoginWorld world, std::shared_ptr<AccountStore> store)
    : m_world(std::move(world)),
      m_catalogue(BuildCatalogue(m_world)),
      m_store(store ? std::move(store) : AccountStore::InMemory(m_world)) {}

// Does nothing while no log callback is set.
void LogonHandler::Log(const std::string& line) const {
  if (log) log(line);
}

// Returns false only for commands it does not know, so the caller can pass them on. Every known
// command returns true, even when the request is refused.
bool LogonHandler::OnCommand(PacketConnection& connection, PacketCommand command,
                             std::span<const std::uint8_t> payload) {
  if (command.mainCommand == kMainLogon && command.subCommand == kSubLogonAccounts) {
    return OnLogon(connection, payload);
  }
  if (command.mainCommand == kMainLogon && command.subCommand == kSubRegisterAccounts) {
    return OnRegister(connection, payload);
  }
  if (command.mainCommand == kMainLogon &&
      (command.subCommand == kSubCheckAccount || command.subCommand == kSubCheckNickname)) {
    return OnAvailability(connection, command.subCommand, payload);
  }
  if (command.mainCommand == kMainUserService && command.subCommand == kSubSignInQuery) {
    return OnSignInQuery(connection, payload);
  }
  if (command.mainCommand == kMainServerList && command.subCommand == kSubGetOnline) {
    return OnOnlineRequest(connection, payload);
  }
  return false;
}

// The failure payload is a 32-bit code followed by the message as UTF-16 units and a terminating
// zero unit.
void LogonHandler::SendFailure(PacketConnection& connection, std::uint16_t main, std::uint16_t sub,
                               std::int32_t code, const char* message) {
  std::vector<std::uint8_t> payload;
  Append(payload, code);
  const std::u16string text = platform::Utf8ToUtf16(message);
  for (char16_t c : text) Append(payload, c);
  Append(payload, char16_t{0});
  connection.SendPacket(main, sub, payload);
}

bool LogonHandler::OnLogon(PacketConnection& connection, std::span<const std::uint8_t> payload) {
  // A payload of the wrong size gets no reply; it is logged only.
  if (payload.size() != sizeof(tagLogonAccounts)) {
    Log("logon request of " + std::to_string(payload.size()) + " bytes refused");
    return true;
  }
  tagLogonAccounts request;
  std::memcpy(&request, payload.data(), sizeof request);
  const std::string account = platform::Utf16ToUtf8(FixedText(request.szAccounts));
  const std::u16string digest(FixedText(request.szPassword));
  // The store checks the account name together with the password digest sent, so an unknown
  // account and a wrong password get the same refusal.
  const auto user = m_store->CheckLogon(account, digest);
  if (!user) {
    Log("logon " + account + " refused");
    SendFailure(connection, kMainLogon, kSubLogonFailure, kLogonRefused, kLogonRefusedMessage);
    return true;
  }
  // A machine-bound account logs on only from the machine whose serial was stored, and gets its
  // own refusal code otherwise.
  if (user->machineBound && user->machineSerial != FixedText(request.szMachineID)) {
    Log("logon " + account + " refused: bound to another machine");
    SendFailure(connection, kMainLogon, kSubLogonFailure, kLogonMachineLocked, kLogonMachineLockedMessage);
    return true;
  }
  Log("logon " + account + " ok");
  SendSignedIn(connection, *user);
  return true;
}

void LogonHandler::SendSignedIn(PacketConnection& connection, const StoredAccount& account) {
  const StoredAccount* user = &account;
  // The user's data with the member and signature blocks.
  tagLogonSuccess success{};
  success.wFaceID = user->faceId;
  success.dwUserID = user->userId;
  success.dwGameID = user->gameId;
  success.dwExperience = user->experience;
  success.lScore = user->score;
  success.lInsureScore = user->insureScore;
  // The display score field carries the user's vouchers.
  success.lDisplayScore = user->vouchers;
  success.cbGender = user->gender;
  success.cbMachineBound = user->machineBound ? 1 : 0;
  SetText(success.szAccounts, user->account);
  SetText(success.szNickName, user->nickname);
  std::vector<std::uint8_t> reply;
  Append(reply, success);
  // Byte 0 of the member block is the member order, and byte 1 is 1 whenever that order is not
  // zero.
  std::uint8_t member[kMemberBlockSize] = {};
  member[0] = user->memberOrder;
  member[1] = user->memberOrder != 0 ? 1 : 0;
  AppendBlock(reply, kBlockMember, member);
  // With no signature, the signature block is left out entirely rather than sent empty.
  if (!user->signature.empty()) {
    const std::u16string signature = platform::Utf8ToUtf16(user->signature);
    std::vector<std::uint8_t> bytes;
    // kSignatureBlockMax counts bytes, so at most half that many UTF-16 units are sent.
    for (char16_t c : signature.substr(0, kSignatureBlockMax / 2)) Append(bytes, c);
    AppendBlock(reply, kBlockSignature, bytes);
  }
  // An empty end block closes the list of blocks after the success record.
  AppendBlock(reply, kBlockEnd, {});
  connection.SendPacket(kMainLogon, kSubLogonSuccess, reply);

  // The catalogue goes out between the success and finish packets, using packets that were built
  // once when the handler was made.
  for (const auto& [sub, packet] : CataloguePackets()) connection.SendPacket(kMainServerList, sub, packet);

  // The finish packet carries the world's idle hold time and a fixed title text.
  tagLogonFinish finish{};
  finish.wIdleHoldTime = m_world.idleHoldSeconds;
  SetPackedText<sizeof finish.szText1>(finish.szText1, u"Zenvo游戏中心");
  connection.SendPacket(kMainLogon, kSubLogonFinish,
                        std::span(reinterpret_cast<const std::uint8_t*>(&finish), sizeof finish));
}

bool LogonHandler::OnRegister(PacketConnection& connection, std::span<const std::uint8_t> payload) {
  // Every refusal is logged with its reason and sends kRegisterRefused with the user-facing text
  // on the logon-failure sub command. It returns true, so the request counts as handled.
  auto refuse = [&](const std::string& why, std::u16string_view text) {
    Log("registration refused: " + why);
    std::vector<std::uint8_t> reply;
    Append(reply, kRegisterRefused);
    for (char16_t c : text) Append(reply, c);
    Append(reply, char16_t{0});
    connection.SendPacket(kMainLogon, kSubLogonFailure, reply);
    return true;
  };
  if (payload.size() != sizeof(tagRegisterAccounts)) {
    return refuse(std::to_string(payload.size()) + " bytes", u"注册数据有误，请重新注册！");
  }
  tagRegisterAccounts request;
  std::memcpy(&request, payload.data(), sizeof request);
  NewAccount account;
  const std::u16string name(FixedText(request.szAccounts));
  const std::u16string nickname(FixedText(request.szNickName));
  account.account = platform::Utf16ToUtf8(name);
  account.nickname = platform::Utf16ToUtf8(nickname);
  account.passwordDigest = FixedText(request.szLogonPass);
  account.gender = request.cbGender != 0 ? 1 : 0;
  account.faceId = request.wFaceID;
  account.machineSerial = FixedText(request.szMachineID);
  std::u16string message;
  // The rule checks fill `message` with the text shown to the user when a rule fails.
  if (!CheckAccountRule(name, message) || !CheckNicknameRule(nickname, message)) {
    return refuse("the name rules", message);
  }
  // Compared as UTF-16 text, before any conversion can change it.
  if (name == nickname) return refuse("nickname equals the account", u"昵称跟账号不能相同");
  // A digest in the wrong format is refused before the store is asked to register anything.
  if (!AccountStore::IsPasswordDigest(account.passwordDigest)) return refuse("no password digest", u"注册数据有误，请重新注册！");
  std::uint32_t userId = 0;
  // Any store result other than the three named ones counts as a store failure.
  switch (m_store->Register(account, userId)) {
    case StoreResult::kOk: break;
    case StoreResult::kAccountTaken: return refuse(account.account + " taken", u"此账号已被注册");
    case StoreResult::kNicknameTaken: return refuse(account.nickname + " taken", u"此昵称已被注册");
    default: return refuse("the account store failed", u"服务器处理失败，注册失败，请稍后重试！");
  }
  // The new account is read back by its id, so the user is signed in with what the store holds, as
  // on a normal logon.
  const auto user = m_store->FindUser(userId);
  if (!user) return refuse("the new account cannot be read", u"服务器处理失败，注册失败，请稍后重试！");
  Log("registration " + account.account + " ok: user " + std::to_string(userId));
  SendSignedIn(connection, *user);
  return true;
}

bool LogonHandler::OnAvailability(PacketConnection& connection, std::uint16_t sub,
                                  std::span<const std::uint8_t> payload) {
  if (payload.size() != kNameCheckSize) {
    Log("availability request of " + std::to_string(payload.size()) + " bytes refused");
    return true;
  }
  // Half of 64 bytes, so the whole payload fills the array.
  char16_t units[kNameCheckSize / 2];
  std::memcpy(units, payload.data(), sizeof units);
  const std::string name = platform::Utf16ToUtf8(FixedText(units));
  const bool account = sub == kSubCheckAccount;
  // An empty name is always reported as taken, without asking the store.
  const bool taken = name.empty() || (account ? m_store->AccountTaken(name) : m_store->NicknameTaken(name));
  const std::uint32_t result = taken ? 1 : 0;
  std::vector<std::uint8_t> reply;
  Append(reply, result);
  // The reply is a 32-bit 1 (taken) or 0 (free), sent on the checked sub command that matches the
  // request.
  connection.SendPacket(kMainLogon, account ? kSubAccountChecked : kSubNicknameChecked, reply);
  Log(std::string(account ? "account " : "nickname ") + name + (taken ? " taken" : " free"));
  return true;
}

// Builds one packet list: types (sub 100), kinds (101), nodes (102), pages (103), rooms (104), the
// list of kind ids (201) and, always last, an empty packet on sub 200. Each list is split into
// packets by AppendRecords.
LogonHandler::CataloguePacketList LogonHandler::BuildCatalogue(const LoginWorld& world) {
  CataloguePacketList packets;
  std::vector<GameTypeRecord> types;
  for (const auto& t : world.types) {
    GameTypeRecord r{};
    r.typeId = t.id;
    r.parentId = t.parent;
    r.sortId = t.sort;
    SetText(r.name, t.name);
    types.push_back(r);
  }
  AppendRecords(packets, 100, types);
  std::vector<GameKindRecord> kinds;
  for (const auto& k : world.kinds) {
    GameKindRecord r{};
    r.kindId = k.id;
    r.typeId = k.type;
    r.parentId = k.parent;
    r.sortId = k.sort;
    // A kind's online and full counts are the sums over all rooms of that kind. A kind with no
    // rooms keeps 0.
    for (const auto& room : world.rooms) {
      if (room.kind == k.id) {
        r.onlineCount += room.online;
        r.fullCount += room.full;
      }
    }
    SetText(r.name, k.name);
    SetText(r.processName, k.process);
    kinds.push_back(r);
  }
  AppendRecords(packets, 101, kinds);
  std::vector<GameNodeRecord> nodes;
  for (const auto& n : world.nodes) {
    GameNodeRecord r{};
    r.nodeId = n.id;
    r.kindId = n.kind;
    r.parentId = n.parent;
    r.sortId = n.sort;
    nodes.push_back(r);
  }
  AppendRecords(packets, 102, nodes);
  std::vector<GamePageRecord> pages;
  for (const auto& p : world.pages) {
    GamePageRecord r{};
    r.pageId = p.id;
    r.kindId = p.kind;
    r.nodeId = p.node;
    r.sortId = p.sort;
    pages.push_back(r);
  }
  AppendRecords(packets, 103, pages);
  std::vector<GameServerRecord> rooms;
  for (const auto& m : world.rooms) {
    GameServerRecord r{};
    r.serverId = m.id;
    r.kindId = m.kind;
    r.nodeId = m.node;
    r.sortId = m.sort;
    r.serverType = m.serverType;
    r.onlineCount = m.online;
    r.fullCount = m.full;
    r.minSitScore = m.minSitScore;
    SetPackedText<sizeof r.serverName>(r.serverName, platform::Utf8ToUtf16(m.name));
    rooms.push_back(r);
  }
  AppendRecords(packets, 104, rooms);
  // The sub-201 records are the bare 16-bit ids of every kind, in world order.
  std::vector<std::uint16_t> finished;
  for (const auto& k : world.kinds) finished.push_back(k.id);
  AppendRecords(packets, 201, finished);
  packets.emplace_back(200, std::vector<std::uint8_t>{});
  return packets;
}

// Gives a count that moves with each request but is the same for the same request number and room.
std::uint32_t LogonHandler::OnlineAt(const WorldRoom& room, int request) {
  // The value inside the modulo is never negative here, because request numbers and room ids are
  // positive, so delta ranges from -4 to +4. For example, request 2 for room 2 gives (14 + 6) % 9
  // − 4 = −2.
  const std::int64_t delta = ((static_cast<std::int64_t>(request) * 7 + room.id * 3) % 9) - 4;
  // The count is kept within 0 and the room's full count, so a room with 3 online and a delta of
  // −4 shows 0.
  const std::int64_t count =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(room.online) + delta, 0, room.full);
  return static_cast<std::uint32_t>(count);
}

bool LogonHandler::OnOnlineRequest(PacketConnection& connection, std::span<const std::uint8_t> payload) {
  std::uint16_t count = 0;
  if (payload.size() >= 2) std::memcpy(&count, payload.data(), 2);
  // The payload is a 16-bit count followed by that many 16-bit server ids, and its size must match
  // exactly. A count above kMaxOnlineIds is refused.
  if (payload.size() < 2 || count > kMaxOnlineIds || payload.size() != 2 + 2u * count) {
    Log("online-count request of " + std::to_string(payload.size()) + " bytes refused");
    return true;
  }
  // One request number serves every room in this request, so their counts move together.
  const int request = ++m_onlineRequests;
  std::map<std::uint16_t, std::uint32_t> kindTotals;
  // The first two bytes are reserved for the count of answered rooms, which is only known after
  // the loop.
  std::vector<std::uint8_t> rooms(2, 0);
  std::uint16_t answered = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint16_t serverId = 0;
    std::memcpy(&serverId, payload.data() + 2 + 2 * i, 2);
    const auto room = std::find_if(m_world.rooms.begin(), m_world.rooms.end(),
                                   [&](const WorldRoom& r) { return r.id == serverId; });
    // Unknown server ids are skipped and are not counted as answered.
    if (room == m_world.rooms.end()) continue;
    const std::uint32_t online = OnlineAt(*room, request);
    Append(rooms, serverId);
    Append(rooms, online);
    // A server id listed twice is answered twice and adds to its kind's total twice. Totals cover
    // only the rooms that were answered.
    kindTotals[room->kind] += online;
    ++answered;
  }
  // Writes the answered count into the two bytes reserved at the start.
  std::memcpy(rooms.data(), &answered, 2);
  std::vector<std::uint8_t> kinds(2, 0);
  const auto kindCount = static_cast<std::uint16_t>(kindTotals.size());
  std::memcpy(kinds.data(), &kindCount, 2);
  for (const auto& [kindId, total] : kindTotals) {
    Append(kinds, kindId);
    Append(kinds, total);
  }
  // The kind totals (sub 300) are sent before the room counts (sub 301). The kinds come in
  // ascending id order because they are held in a map.
  connection.SendPacket(kMainServerList, 300, kinds);
  connection.SendPacket(kMainServerList, 301, rooms);
  Log("online counts of " + std::to_string(answered) + " rooms");
  return true;
}

bool LogonHandler::OnSignInQuery(PacketConnection& connection, std::span<const std::uint8_t> payload) {
  if (payload.size() != sizeof(tagSignInQuery)) {
    Log("sign-in query of " + std::to_string(payload.size()) + " bytes refused");
    return true;
  }
  tagSignInQuery query;
  std::memcpy(&query, payload.data(), sizeof query);
  // The day's state of the user the query names (no logon needed: it only reads).
  const auto user = m_store->FindUser(query.dwUserID);
  // An unknown user id gets a failure reply on the user-service command, with the logon-refused
  // code.
  if (!user) {
    SendFailure(connection, kMainUserService, kSubServiceFailure, kLogonRefused, "用户信息不存在，请重新登录后再试！");
    return true;
  }
  // The consecutive days count on while the last sign-in was today, or yesterday within a week.
  const std::int64_t now = platform::UnixTime();
  // The stored day is compared as text with the day of now and of 86400 seconds (one day) earlier.
  const bool today = user->signedIn == platform::Utf16ToUtf8(SignInDateText(now));
  const bool yesterday = user->signedIn == platform::Utf16ToUtf8(SignInDateText(now - 86400));
  tagSignInQuery reply{};
  // The day count is kept when the user signed in today, or yesterday with fewer than kDaysPerWeek
  // days. Otherwise 0 is sent, as for a new run of days. The reply reuses the query record and
  // also carries the stored day.
  reply.dwReserved = today || (yesterday && user->signedDays < AccountStore::kDaysPerWeek) ? user->signedDays : 0;
  SetText(reply.szDate, user->signedIn);
  connection.SendPacket(kMainUserService, kSubSignInState,
                        std::span(reinterpret_cast<const std::uint8_t*>(&reply), sizeof reply));
  return true;
}

}  // namespace zenvo::devserver
