/*
 * Runs the game client's side of a window-message channel to the hall. Outgoing messages are a
 * ChannelPacketHead plus payload, sent to the hall window by SendCopyData, and game commands are
 * first wrapped in a RelayHead. Incoming copy-data from the hall is checked and then either
 * handled at once or queued and handled one packet per posted message. OnPacket routes each packet
 * by main command: relay packets go to the sink, and config, user, control and notice packets go
 * to their own handlers. Stored config and the user table are updated before the sink is called.
 * Connect must come first; after Close or End, every send fails and every incoming packet is
 * refused.
 */
#include "games/kit/GameChannel.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace zenvo::games {
namespace {

using namespace channel_cmd;

// Copies through memcpy, so a record at an unaligned offset in the byte stream is read without
// alignment trouble; the caller must make sure sizeof(Record) bytes are there.
template <typename Record>
Record ReadRecord(const std::uint8_t* data) {
  Record record;
  std::memcpy(&record, data, sizeof record);
  return record;
}

// A list record: a count byte and exactly that many items.
template <typename Item>
bool ReadList(const std::uint8_t* data, std::uint16_t dataSize, std::vector<Item>& items) {
  // The size is checked before data[0] is read. Example: with 8-byte items and a count byte of 3,
  // only a 25-byte payload passes, and an empty list is the single byte 0. On failure, items is
  // left untouched.
  if (dataSize < 1 || dataSize != 1 + data[0] * sizeof(Item)) return false;
  items.resize(data[0]);
  if (!items.empty()) std::memcpy(items.data(), data + 1, items.size() * sizeof(Item));
  return true;
}

}  // namespace

// The sink is held by reference and is called from message handling, so it must outlive the
// channel.
CGameChannel::CGameChannel(IGameChannelSink& sink) : m_sink(sink) {}

CGameChannel::~CGameChannel() {
  // Close sends the closing notice only while still linked and registered.
  Close();
}

platform::WindowHandle CGameChannel::ParseTransmittal(std::string_view argument) {
  constexpr std::string_view prefix = kTransmittalPrefix;
  // The prefix is compared without regard to case, and the argument must be longer than the
  // prefix, so "/Transmittal:" with no number gives 0.
  if (argument.size() <= prefix.size() || ::strncasecmp(argument.data(), prefix.data(), prefix.size()) != 0)
    return 0;
  const std::string_view number = argument.substr(prefix.size());
  std::int64_t value = 0;
  // The whole rest must be a number. A leading minus is accepted, while a plus sign or trailing
  // characters such as "12x" give 0.
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return 0;
  return static_cast<platform::WindowHandle>(value);
}

platform::WindowHandle CGameChannel::FindTransmittal(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    // The first argument that parses wins; later ones are ignored.
    if (platform::WindowHandle hall = ParseTransmittal(argv[i]); hall != 0) return hall;
  }
  return 0;
}

bool CGameChannel::Connect(platform::WindowHandle hall, bool registerNow) {
  // A second Connect while linked is refused.
  if (m_linked || hall == 0 || !platform::IsWindow(hall)) return false;
  if (!m_window.Create({}, {},
                       [this](std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
                         return OnMessage(message, wParam, lParam);
                       })) {
    return false;
  }
  // The hall is recorded only after the window exists, and the flags are reset so that a Connect
  // after End starts registration and configuration afresh.
  m_hall = hall;
  m_linked = true;
  m_registered = false;
  m_configured = false;
  // OnMessage uses this timer to call End(kHallGone) once the hall window has vanished.
  platform::SetTimer(m_window.Handle(), kHallWatchTimer, kHallWatchMs);
  // With registerNow false, Connect succeeds without registering and Register must follow;
  // otherwise the result is Register's.
  return !registerNow || Register();
}

bool CGameChannel::Register() {
  // Only one registration is made per link.
  if (!m_linked || m_registered) return false;
  m_registered = SendToHall(kMainControl, kSubRegister, nullptr, 0);
  return m_registered;
}

void CGameChannel::Close() {
  // The closing notice goes only to a hall that was told about this client. Destroying the window
  // then stops all further messages.
  if (m_linked && m_registered) SendToHall(kMainControl, kSubClientClosing, nullptr, 0);
  m_linked = false;
  m_registered = false;
  m_deferred.clear();
  m_window.Destroy();
}

void CGameChannel::End(ChannelEnd why) {
  if (!m_linked) return;
  // Clearing m_linked first makes every later send and packet fail, and means a later Close sends
  // no closing notice to a hall that no longer serves messages.
  m_linked = false;
  // Queued packets are dropped, so the sink hears nothing after OnChannelClosed.
  m_deferred.clear();
  platform::KillTimer(m_window.Handle(), kHallWatchTimer);
  m_sink.OnChannelClosed(why);
}

bool CGameChannel::SendToHall(std::uint16_t mainId, std::uint16_t subId, const void* data,
                              std::uint16_t dataSize, bool immediate) {
  // A null pointer forces a zero size, so the size in the head matches the bytes copied.
  if (data == nullptr) dataSize = 0;
  if (!m_linked || dataSize > kMaxChannelPayload) return false;
  std::array<std::uint8_t, kMaxChannelPacket> packet;
  // wPacketSize counts the head too; a 10-byte payload gives kChannelHeadSize + 10.
  const ChannelPacketHead head{kChannelVersion, static_cast<std::uint16_t>(kChannelHeadSize + dataSize),
                               mainId, subId};
  std::memcpy(packet.data(), &head, sizeof head);
  if (dataSize > 0) std::memcpy(packet.data() + sizeof head, data, dataSize);
  // The transfer kind tells the hall whether to handle the packet before SendCopyData returns; a
  // zero result counts as refused.
  return platform::SendCopyData(m_hall, m_window.Handle(), immediate ? kTransferImmediate : kTransferDeferred,
                                packet.data(), head.wPacketSize) != 0;
}

bool CGameChannel::SendGamePacket(std::uint16_t mainId, std::uint16_t subId, const void* data,
                                  std::uint16_t dataSize) {
  if (data == nullptr) dataSize = 0;
  // RelayHead is added in front, and SendToHall checks the total again against kMaxChannelPayload.
  if (dataSize > kMaxRelayPayload) return false;
  std::vector<std::uint8_t> relay(sizeof(RelayHead) + dataSize);
  const RelayHead head{mainId, subId};
  std::memcpy(relay.data(), &head, sizeof head);
  if (dataSize > 0) std::memcpy(relay.data() + sizeof head, data, dataSize);
  return SendToHall(kMainRelay, kSubRelayToServer, relay.data(), static_cast<std::uint16_t>(relay.size()));
}

bool CGameChannel::SendUserRelation(std::uint32_t userId, std::uint8_t relation) {
  const ClientUserRelation record{userId, relation, {}};
  return SendToHall(kMainUser, kSubUserRelation, &record, sizeof record);
}

bool CGameChannel::SendKickUser(std::uint32_t userId) {
  const ClientKickRequest record{userId};
  return SendToHall(kMainUser, kSubKickUser, &record, sizeof record);
}

bool CGameChannel::SendHorn(const GameHorn& horn) {
  // Zero-filling leaves every byte after the packed texts at zero.
  ClientHorn record{};
  record.wValue = horn.value;
  record.dwValue = horn.extra;
  record.dwHornKind = horn.hornKind;
  SetPackedText<sizeof record.szSenderName>(record.szSenderName, horn.senderName);
  SetPackedText<sizeof record.szContent>(record.szContent, horn.content);
  return SendToHall(kMainNotice, kSubHorn, &record, sizeof record);
}

bool CGameChannel::SendServiceRequest() {
  return SendToHall(kMainService, kSubServiceRequest, nullptr, 0);
}

const GameUser* CGameChannel::FindUser(std::uint32_t userId) const {
  auto it =
      std::find_if(m_users.begin(), m_users.end(), [&](const GameUser& u) { return u.userId == userId; });
  return it == m_users.end() ? nullptr : &*it;
}

GameUser* CGameChannel::FindUserEntry(std::uint32_t userId) {
  return const_cast<GameUser*>(FindUser(userId));
}

const GameUser* CGameChannel::UserAtChair(std::uint16_t chairId) const {
  auto it = std::find_if(m_users.begin(), m_users.end(), [&](const GameUser& u) {
    // Only users seated at the local user's table count, so a looker-on sharing a chair number is
    // skipped. The answer follows the latest table in m_server.
    return u.chairId == chairId && u.tableId == m_server.tableId && u.status != kUserStatusLookOn;
  });
  return it == m_users.end() ? nullptr : &*it;
}

bool CGameChannel::ParseUserRecord(const std::uint8_t* data, std::size_t size, GameUser& user) {
  if (data == nullptr || size < sizeof(ClientUserRecord)) return false;
  const auto record = ReadRecord<ClientUserRecord>(data);
  // The target is reset first, so fields from an earlier use of the same object do not survive.
  user = GameUser{};
  user.relation = record.cbRelation;
  user.gameId = record.dwGameID;
  user.userId = record.dwUserID;
  user.groupId = record.dwGroupID;
  user.faceId = record.wFaceID;
  user.customId = record.dwCustomID;
  user.gender = record.cbGender;
  user.memberOrder = record.cbMemberOrder;
  user.masterOrder = record.cbMasterOrder;
  user.tableId = record.wTableID;
  user.chairId = record.wChairID;
  user.status = record.cbUserStatus;
  std::memcpy(&user.score, data + offsetof(ClientUserRecord, lScore), 52);
  // The score block is copied raw from the record, and the money balance is then zeroed because
  // the hall does not carry it.
  user.score.lMoney = 0;

  // Extensions: a head (length, type) and `length` bytes each, until the end or a type 0.
  std::size_t offset = sizeof(ClientUserRecord);
  while (offset + sizeof(ExtensionHead) <= size) {
    const auto head = ReadRecord<ExtensionHead>(data + offset);
    offset += sizeof head;
    // A zero type or a length running past the end stops parsing without failing, and the fields
    // read so far are kept.
    if (head.wDataType == 0 || head.wDataSize > size - offset) break;
    const std::uint8_t* item = data + offset;
    switch (head.wDataType) {
      case kUserExtNickName:
        // The length is halved because each text unit is two bytes; an odd length drops its last
        // byte.
        user.nickName = ReadWireText(item, head.wDataSize / 2);
        break;
      case kUserExtGroupName:
        user.groupName = ReadWireText(item, head.wDataSize / 2);
        break;
      case kUserExtSignature:
        user.signature = ReadWireText(item, head.wDataSize / 2);
        break;
      case kUserExtNoteText:
        user.noteText = ReadWireText(item, head.wDataSize / 2);
        break;
      case kUserExtCustomFace:
        // A custom face of any other size is ignored.
        if (head.wDataSize == kCustomFaceSize) user.customFace.assign(item, item + head.wDataSize);
        break;
      default:
        break;  // a newer hall's extension
    }
    offset += head.wDataSize;
  }
  return true;
}

platform::LResult CGameChannel::OnMessage(std::uint32_t message, platform::WParam wParam,
                                          platform::LParam lParam) {
  switch (message) {
    case platform::kWmCopyData: {
      const auto* record = reinterpret_cast<const platform::CopyData*>(lParam);
      // A non-null record that OnCopyData accepts answers 1; anything else answers 0.
      return record != nullptr && OnCopyData(static_cast<platform::WindowHandle>(wParam), *record) ? 1 : 0;
    }
    case kWmChannelDeferred: {
      // End may have cleared the queue after the message was posted, so an empty queue is simply
      // ignored.
      if (m_deferred.empty()) return 0;
      std::vector<std::uint8_t> packet = std::move(m_deferred.front());
      m_deferred.pop_front();
      const auto head = ReadRecord<ChannelPacketHead>(packet.data());
      // The packet was checked when it was queued, so it holds at least a head.
      return OnPacket(head.wMainCmdID, head.wSubCmdID, packet.data() + kChannelHeadSize,
                      static_cast<std::uint16_t>(packet.size() - kChannelHeadSize))
                 ? 1
                 : 0;
    }
    case platform::kWmTimer:
      if (wParam == kHallWatchTimer && !platform::IsWindow(m_hall)) End(ChannelEnd::kHallGone);
      return 0;
    default:
      return 0;
  }
}

bool CGameChannel::OnCopyData(platform::WindowHandle sender, const platform::CopyData& record) {
  // Only the hall that started the game speaks on this channel.
  if (!m_linked || sender != m_hall || record.data == nullptr || record.size < kChannelHeadSize) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(record.data);
  const auto head = ReadRecord<ChannelPacketHead>(bytes);
  // The size in the head must equal the whole transfer, so truncated or padded packets are
  // rejected.
  if (head.wVersion != kChannelVersion || head.wPacketSize != record.size) return false;
  if (record.kind == kTransferImmediate) {
    return OnPacket(head.wMainCmdID, head.wSubCmdID, bytes + kChannelHeadSize,
                    static_cast<std::uint16_t>(record.size - kChannelHeadSize));
  }
  if (record.kind == kTransferDeferred) {
    // The bytes are copied because the packet is handled after this message returns. The queue and
    // the posted messages keep the hall's order.
    m_deferred.emplace_back(bytes, bytes + record.size);
    platform::PostMessage(m_window.Handle(), kWmChannelDeferred, sender, record.size);
    return true;
  }
  return true;
}

bool CGameChannel::OnPacket(std::uint16_t mainId, std::uint16_t subId, const std::uint8_t* data,
                            std::uint16_t dataSize) {
  if (!m_linked) return false;
  switch (mainId) {
    case kMainRelay: {
      if (subId != kSubRelayToClient || dataSize < sizeof(RelayHead)) return false;
      const auto relay = ReadRecord<RelayHead>(data);
      const auto size = static_cast<std::uint16_t>(dataSize - sizeof relay);
      // A relay with no game payload reaches the sink as nullptr with size 0.
      return m_sink.OnGamePacket(relay.wMainCmdID, relay.wSubCmdID, size > 0 ? data + sizeof relay : nullptr,
                                 size);
    }
    case kMainControl:
      if (subId == kSubCloseRequest) {
        End(ChannelEnd::kCloseRequested);
        return true;
      }
      if (subId == kSubActivate) {
        m_sink.OnActivate();
        return true;
      }
      return false;
    case kMainConfig:
      return OnConfigPacket(subId, data, dataSize);
    case kMainUser:
      return OnUserPacket(subId, data, dataSize);
    case kMainNotice:
      // Notice records are accepted only at their exact size.
      if (subId == kSubMessage && dataSize == sizeof(ClientMessage)) {
        const auto message = ReadRecord<ClientMessage>(data);
        m_sink.OnRoomMessage(message.dwValue, PackedText<sizeof message.szContent>(message.szContent));
        return true;
      }
      if (subId == kSubHorn && dataSize == sizeof(ClientHorn)) {
        const auto record = ReadRecord<ClientHorn>(data);
        GameHorn horn;
        horn.value = record.wValue;
        horn.extra = record.dwValue;
        horn.hornKind = record.dwHornKind;
        horn.senderName = PackedText<sizeof record.szSenderName>(record.szSenderName);
        horn.content = PackedText<sizeof record.szContent>(record.szContent);
        m_sink.OnHorn(horn);
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool CGameChannel::OnConfigPacket(std::uint16_t subId, const std::uint8_t* data, std::uint16_t dataSize) {
  switch (subId) {
    case kSubLevelList: {
      std::vector<tagLevelDescribe> items;
      // The list is parsed before the old levels are cleared, so a malformed list keeps the
      // previous table.
      if (!ReadList(data, dataSize, items)) return false;
      m_levels.clear();
      for (const auto& item : items) {
        m_levels.push_back({item.lLevelScore, PackedText<sizeof item.szLevelName>(item.szLevelName)});
      }
      m_sink.OnLevelList(m_levels);
      return true;
    }
    case kSubColumnList:
      // ReadList fails before it resizes, so a bad list leaves m_columns as it was.
      if (!ReadList(data, dataSize, m_columns)) return false;
      m_sink.OnColumnList(m_columns);
      return true;
    case kSubPropertyList:
      if (!ReadList(data, dataSize, m_properties)) return false;
      m_sink.OnPropertyList(m_properties);
      return true;
    case kSubServerInfo: {
      if (dataSize != sizeof(ClientServerRecord)) return false;
      const auto record = ReadRecord<ClientServerRecord>(data);
      m_server.tableId = record.wTableID;
      m_server.chairId = record.wChairID;
      m_server.userId = record.dwUserID;
      m_server.userRight = record.dwUserRight;
      m_server.masterRight = record.dwMasterRight;
      m_server.kindId = record.wKindID;
      m_server.serverId = record.wServerID;
      m_server.serverType = record.wServerType;
      m_server.serverRule = record.dwServerRule;
      m_server.serverName = PackedText<sizeof record.szServerName>(record.szServerName);
      m_sink.OnServerInfo(m_server);
      return true;
    }
    case kSubConfigFinished:
      m_configured = true;
      m_sink.OnConfigFinished();
      return true;
    case kSubUserRight:
      if (dataSize != sizeof(std::uint32_t)) return false;
      // The stored right is updated before the sink hears it.
      m_server.userRight = ReadRecord<std::uint32_t>(data);
      m_sink.OnUserRight(m_server.userRight);
      return true;
    default:
      return false;
  }
}

bool CGameChannel::OnUserPacket(std::uint16_t subId, const std::uint8_t* data, std::uint16_t dataSize) {
  switch (subId) {
    case kSubUserEnter: {
      GameUser user;
      if (!ParseUserRecord(data, dataSize, user)) return false;
      // A user who enters again replaces his entry, so the table holds no duplicates. The sink
      // gets a reference into m_users, valid only until the table changes.
      if (GameUser* known = FindUserEntry(user.userId)) {
        *known = std::move(user);
        m_sink.OnUserEnter(*known);
      } else {
        m_users.push_back(std::move(user));
        m_sink.OnUserEnter(m_users.back());
      }
      return true;
    }
    case kSubUserScore: {
      if (dataSize != sizeof(ClientUserScore)) return false;
      const auto record = ReadRecord<ClientUserScore>(data);
      // A score for an unknown user is accepted but changes nothing and tells no one.
      if (GameUser* user = FindUserEntry(record.dwUserID)) {
        user->score = record.score;
        m_sink.OnUserScore(*user);
      }
      return true;
    }
    case kSubUserStatus: {
      if (dataSize != sizeof(ClientUserStatus)) return false;
      const auto record = ReadRecord<ClientUserStatus>(data);
      // The local user's own seat is updated first, so the leave test below compares against his
      // new table.
      if (record.dwUserID == m_server.userId) {
        m_server.tableId = record.wTableID;
        m_server.chairId = record.wChairID;
      }
      if (GameUser* user = FindUserEntry(record.dwUserID)) {
        user->tableId = record.wTableID;
        user->chairId = record.wChairID;
        user->status = record.cbUserStatus;
        // Someone else who left the table (or the room) is no longer one of its users.
        const bool left = record.cbUserStatus == kUserStatusNone || record.wTableID != m_server.tableId;
        if (left && record.dwUserID != m_server.userId) {
          // The pointer's distance from data() gives the index of the entry to erase.
          m_users.erase(m_users.begin() + (user - m_users.data()));
        }
      }
      // The sink hears every status, including one for an unknown or just-erased user.
      m_sink.OnUserStatus(record.dwUserID, record.wTableID, record.wChairID, record.cbUserStatus);
      return true;
    }
    case kSubUserRelation: {
      if (dataSize != sizeof(ClientUserRelation)) return false;
      const auto record = ReadRecord<ClientUserRelation>(data);
      if (GameUser* user = FindUserEntry(record.dwUserID)) user->relation = record.cbRelation;
      m_sink.OnUserRelation(record.dwUserID, record.cbRelation);
      return true;
    }
    case kSubUserFace: {
      if (dataSize != sizeof(ClientUserFace)) return false;
      std::uint32_t userId, customId;
      // Fields are read at their offsets with memcpy, so the record's alignment does not matter.
      std::memcpy(&userId, data + offsetof(ClientUserFace, dwUserID), sizeof userId);
      std::memcpy(&customId, data + offsetof(ClientUserFace, dwCustomID), sizeof customId);
      // The exact size check above guarantees kCustomFaceSize bytes of face data.
      std::vector<std::uint8_t> face(data + offsetof(ClientUserFace, cbFaceData),
                                     data + offsetof(ClientUserFace, cbFaceData) + kCustomFaceSize);
      if (GameUser* user = FindUserEntry(userId)) {
        user->customId = customId;
        user->customFace = face;
      }
      m_sink.OnUserFace(userId, customId, face);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace zenvo::games
