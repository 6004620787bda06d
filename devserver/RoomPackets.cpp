/*
 * Serialises room state into byte payloads. Each builder fills a fixed record and copies its raw
 * object bytes with Append, so the layout follows the records' in-memory layout and the host's
 * byte order. Text is appended as char16_t units followed by a zero unit. The functions keep no
 * state; each result depends only on its arguments and the room's current state.
 */
#include "devserver/RoomPackets.h"

#include <algorithm>
#include <cstring>

namespace zenvo::devserver {

namespace {

template <typename T>
void Append(Payload& out, const T& value) {
  // Grown, then copied into: GCC 12 at -O3 takes an insert of the object's bytes for an overflow.
  const std::size_t at = out.size();
  out.resize(at + sizeof(T));
  std::memcpy(out.data() + at, &value, sizeof(T));
}

void AppendText(Payload& out, std::u16string_view text) {
  // Two bytes per character plus two for the zero, so "ab" takes 6 bytes.
  for (char16_t c : text) Append(out, c);
  Append(out, char16_t{0});
}

template <typename T>
Payload Bytes(const T& record) {
  Payload out;
  Append(out, record);
  return out;
}

// An extension of a user enter: head (bytes with the terminating zero, type) and the text.
void AppendExtension(Payload& out, std::uint16_t type, std::u16string_view text) {
  text = text.substr(0, 31);  // the hall keeps 32 characters with the zero
  // The length field counts bytes including the zero: "abc" gives (3 + 1) × 2 = 8, and the
  // 31-character cut keeps it at most 64.
  ExtensionHead head{static_cast<std::uint16_t>((text.size() + 1) * sizeof(char16_t)), type};
  Append(out, head);
  AppendText(out, text);
}

// A count byte and `count` opaque items of `size` bytes, each marked with its index.
Payload OpaqueItems(std::uint8_t count, std::size_t size) {
  // For count 3 and size 4, this gives 13 bytes: 3, then 0,0,0,0, then 1,0,0,0, then 2,0,0,0.
  // Because count is a uint8, each index fits its byte.
  Payload out(1 + count * size, 0);
  out[0] = count;
  for (std::size_t i = 0; i < count; ++i) out[1 + i * size] = static_cast<std::uint8_t>(i);
  return out;
}

constexpr std::uint16_t kExtensionNickname = 10;
constexpr std::uint16_t kExtensionGroupName = 11;
constexpr std::uint16_t kExtensionSignature = 12;

}  // namespace

Payload FailurePayload(std::int32_t code, std::u16string_view text) {
  Payload out = Bytes(RoomFailureHead{code});
  // The payload is the head followed by at most 1025 UTF-16 units, the zero included.
  AppendText(out, text.substr(0, kMaxSystemMessageChars));
  return out;
}

Payload LogonSuccessPayload() {
  return Bytes(RoomLogonSuccess{});
}

Payload ColumnsPayload(const GameRoom& room) {
  return OpaqueItems(room.Settings().columns, sizeof(ColumnItem));
}

Payload RoomConfigPayload(const GameRoom& room) {
  RoomConfigRecord config{};
  config.wTableCount = room.TableCount();
  config.wChairCount = room.ChairCount();
  config.wServerType = RoomConfigType(room.Settings());
  config.dwServerRule = room.Settings().rule;
  return Bytes(config);
}

Payload PropertiesPayload(const GameRoom& room) {
  return OpaqueItems(room.Settings().properties, sizeof(PropertyItem));
}

Payload UserEnterPayload(const RoomUser& user, std::int32_t matchMarker) {
  UserEnterRecord record{};
  record.dwGameID = user.gameId;
  record.dwUserID = user.userId;
  record.wFaceID = user.faceId;
  record.cbGender = user.gender;
  record.cbMemberOrder = user.memberOrder;
  record.cbMasterOrder = user.masterOrder;
  record.wTableID = user.table;
  record.wChairID = user.chair;
  record.cbUserStatus = user.status;
  record.score = user.score;
  // The user's score is copied first, and then its lLoveLiness is overwritten by the marker.
  record.score.lLoveLiness = matchMarker;
  Payload out = Bytes(record);
  // The nickname and signature extensions are always present; for empty text each is just the head
  // and a zero. The group name extension is left out when it is empty.
  AppendExtension(out, kExtensionNickname, user.nickname);
  if (!user.groupName.empty()) AppendExtension(out, kExtensionGroupName, user.groupName);
  AppendExtension(out, kExtensionSignature, user.signature);
  return out;
}

Payload UserStatusPayload(const RoomUser& user) {
  return Bytes(UserStatusRecord{user.userId, user.table, user.chair, user.status});
}

Payload TableListPayload(const GameRoom& room) {
  Payload out;
  // A leading table count, then one item per table in table order, so the payload length grows
  // with the number of tables.
  Append(out, room.TableCount());
  for (std::uint16_t t = 0; t < room.TableCount(); ++t) {
    TableStatusItem item{};
    item.cbTableLock = room.IsLocked(t) ? 1 : 0;
    item.cbPlayStatus = room.IsPlaying(t) ? 1 : 0;
    Append(out, item);
  }
  return out;
}

Payload TableStatusPayload(const GameRoom& room, std::uint16_t table) {
  TableStatusRecord record{};
  record.wTableID = table;
  record.cbTableLock = room.IsLocked(table) ? 1 : 0;
  record.cbPlayStatus = room.IsPlaying(table) ? 1 : 0;
  return Bytes(record);
}

Payload RoomMessagePayload(std::uint16_t kind, std::u16string_view text) {
  RoomMessageRecord record{};
  record.wMessageKind = kind;
  SetPackedText<sizeof record.szContent>(record.szContent, text);
  return Bytes(record);
}

Payload HornPayload(std::uint32_t kind, std::u16string_view sender, std::u16string_view text) {
  HornRecord record{};
  record.dwHornKind = kind;
  SetPackedText<sizeof record.szSenderName>(record.szSenderName, sender);
  SetPackedText<sizeof record.szContent>(record.szContent, text);
  return Bytes(record);
}

Payload SystemMessagePayload(std::uint16_t flags, std::u16string_view text) {
  // The text is cut at its first zero unit and at 1024 units; find returns npos when there is no
  // zero, so min falls back to the cap. The length field counts the zero, so "hi" gives 3.
  text = text.substr(0, std::min(text.find(u'\0'), kMaxSystemMessageChars));
  Payload out = Bytes(SystemMessageHead{flags, static_cast<std::uint16_t>(text.size() + 1)});
  AppendText(out, text);
  return out;
}

}  // namespace zenvo::devserver
