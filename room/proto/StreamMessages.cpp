/*
 * Holds the table of stream message types, each a pair of type number and direction with the full
 * protobuf name of its body. FindStreamMessageType selects an entry. NewStreamBody looks the body
 * name up in the generated descriptor pool, after RegisterStreamSchemas has pulled in the ten
 * generated files. ParseStreamBody and SerializeStreamBody convert bodies to and from bytes,
 * refusing any body with a required field unset. StreamTextLine renders a body on one line.
 */
#include "room/proto/StreamMessages.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <algorithm>
#include <climits>

namespace zenvo::stream {
namespace {

// Each pair of type and direction appears once, so the first match is the only one. Entries with a
// null body carry no payload, and type 8004 carries a different body in each direction.
constexpr StreamMessageType kTypes[] = {
    {kMsgByteTable, StreamDirection::kToHall, nullptr, "byte table"},
    {kMsgByteTable, StreamDirection::kToService, nullptr, "byte table answer"},
    {kMsgLogin, StreamDirection::kToService, "proto.LoginServerLoginReq", "login request"},
    {kMsgLogin, StreamDirection::kToHall, "proto.LoginServerLoginResp", "login accepted"},
    {kMsgUserList, StreamDirection::kToHall, "proto.GameServerUserInfoResp", "a user of the room's list"},
    {kMsgRoomInfo, StreamDirection::kToHall, "proto.GameServerRoomInfoResp", "room information"},
    {kMsgUserArrive, StreamDirection::kToHall, "proto.GameServerUserInfoResp", "a user arrives"},
    {kMsgKeepAlive, StreamDirection::kToService, nullptr, "keep-alive"},
    {kMsgKeepAlive, StreamDirection::kToHall, nullptr, "keep-alive"},
    {kMsgError, StreamDirection::kToHall, "proto.ErrorMsg", "error"},
    {kMsgSeat, StreamDirection::kToService, "proto.GameServerEnterRoomReq", "sit request"},
    {kMsgSeat, StreamDirection::kToHall, "proto.GameServerUserInfoResp", "own seat"},
    {kMsgTableState, StreamDirection::kToHall, "proto.GameServerTableStateResp", "table state"},
    {kMsgUserSeat, StreamDirection::kToHall, "proto.GameServerUserInfoResp", "a user takes a seat"},
    {kMsgLeave, StreamDirection::kToService, nullptr, "leave notice"},
    {kMsgLeave, StreamDirection::kToHall, "proto.GameServerUserInfo", "score change"},
    {kMsgStandUp, StreamDirection::kToHall, "proto.GameServerStandUpResp", "stand up"},
    {kMsgStandUpOther, StreamDirection::kToHall, "proto.GameServerStandUpResp", "stand up"},
};

}  // namespace

std::span<const StreamMessageType> StreamMessageTypes() {
  return kTypes;
}

// A linear search over the eighteen entries.
const StreamMessageType* FindStreamMessageType(std::uint16_t type, StreamDirection direction) {
  const auto* found = std::find_if(std::begin(kTypes), std::end(kTypes), [&](const StreamMessageType& entry) {
    return entry.type == type && entry.direction == direction;
  });
  return found == std::end(kTypes) ? nullptr : found;
}

void RegisterStreamSchemas() {
  // Naming every message keeps each generated file in the program, and asking for its
  // descriptor builds the file's entry of the generated pool.
  static const bool registered = [] {
    // The function-local static runs this list once, on the first call, with the language's
    // thread-safe initialization; later calls do nothing.
    const google::protobuf::Descriptor* descriptors[] = {
        proto::LoginServerLoginReq::descriptor(),      proto::LoginServerLoginResp::descriptor(),
        proto::GameServerUserInfo::descriptor(),       proto::GameServerUserInfoResp::descriptor(),
        proto::GameServerRoomInfoResp::descriptor(),   proto::GameServerEnterRoomReq::descriptor(),
        proto::GameServerStandUpResp::descriptor(),    proto::GameServerTableInfo::descriptor(),
        proto::GameServerTableStateResp::descriptor(), proto::ErrorMsg::descriptor(),
    };
    // The result only feeds the static; nothing reads whether any descriptor was null.
    return std::all_of(std::begin(descriptors), std::end(descriptors),
                       [](const google::protobuf::Descriptor* d) { return d != nullptr; });
  }();
  (void)registered;
}

std::unique_ptr<google::protobuf::Message> NewStreamBody(std::uint16_t type, StreamDirection direction) {
  const StreamMessageType* entry = FindStreamMessageType(type, direction);
  // Bodyless types such as the keep-alive and the byte table return null here, as unknown pairs
  // do.
  if (entry == nullptr || entry->body == nullptr) return nullptr;
  RegisterStreamSchemas();
  const google::protobuf::Descriptor* descriptor =
      google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(entry->body);
  // The lookup needs the full name with its package, for example `proto.ErrorMsg` for type 5000 to
  // the hall.
  if (descriptor == nullptr) return nullptr;
  const google::protobuf::Message* prototype =
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor);
  if (prototype == nullptr) return nullptr;
  // New gives a fresh, empty message of the prototype's type, owned by the caller.
  return std::unique_ptr<google::protobuf::Message>(prototype->New());
}

bool ParseStreamBody(google::protobuf::Message& message, const void* data, std::size_t size) {
  message.Clear();
  // The library's array parser takes an int size, so larger sizes are refused. Null data is
  // allowed only with size 0, which parses as an empty message.
  if (size > static_cast<std::size_t>(INT_MAX) || (size > 0 && data == nullptr)) return false;
  // The required fields are checked here rather than by the library, which would log each refusal.
  if (message.ParsePartialFromArray(data, static_cast<int>(size)) && message.IsInitialized()) return true;
  // Clearing again drops any fields a partial parse had set, so a refused message is empty.
  message.Clear();
  return false;
}

bool SerializeStreamBody(const google::protobuf::Message& message, std::string& bytes) {
  bytes.clear();
  // Checking IsInitialized first refuses a missing required field before any bytes are written.
  if (message.IsInitialized() && message.SerializeToString(&bytes)) return true;
  bytes.clear();
  return false;
}

std::string StreamTextLine(const google::protobuf::Message& message) {
  google::protobuf::TextFormat::Printer printer;
  // Single-line mode puts a space after each field, including the last, which the loop below
  // removes.
  printer.SetSingleLineMode(true);
  // Keeps non-ASCII text as UTF-8 rather than escaping it byte by byte.
  printer.SetUseUtf8StringEscaping(true);
  std::string text;
  printer.PrintToString(message, &text);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace zenvo::stream
