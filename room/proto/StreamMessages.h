// The messages of the stream rooms: the generated classes of the ten schema files (package
// `proto`), the message types of the stream link and which message each type carries in each
// direction, strict parsing (a required field missing refuses the body) and one-line text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "ErrorMsg.pb.h"
#include "GameServerEnterRoomReq.pb.h"
#include "GameServerRoomInfoResp.pb.h"
#include "GameServerStandUpResp.pb.h"
#include "GameServerTableInfoResp.pb.h"
#include "GameServerTableStateResp.pb.h"
#include "GameServerUserInfo.pb.h"
#include "GameServerUserInfoResp.pb.h"
#include "LoginServerLoginReq.pb.h"
#include "LoginServerLoginResp.pb.h"

namespace zenvo::stream {

// Message types of the stream link.
inline constexpr std::uint16_t kMsgByteTable = 0;      // both ways, exactly 256 bytes
inline constexpr std::uint16_t kMsgLogin = 200;        // LoginServerLoginReq / LoginServerLoginResp
inline constexpr std::uint16_t kMsgUserList = 201;     // GameServerUserInfoResp
inline constexpr std::uint16_t kMsgRoomInfo = 500;     // GameServerRoomInfoResp
inline constexpr std::uint16_t kMsgUserArrive = 501;   // GameServerUserInfoResp
inline constexpr std::uint16_t kMsgKeepAlive = 3000;   // empty
inline constexpr std::uint16_t kMsgError = 5000;       // ErrorMsg
inline constexpr std::uint16_t kMsgSeat = 8000;        // GameServerEnterRoomReq / GameServerUserInfoResp
inline constexpr std::uint16_t kMsgTableState = 8001;  // GameServerTableStateResp
inline constexpr std::uint16_t kMsgUserSeat = 8002;    // GameServerUserInfoResp
// 8004: to the service an empty leave notice; to the hall a score change (GameServerUserInfo).
inline constexpr std::uint16_t kMsgLeave = 8004;
inline constexpr std::uint16_t kMsgStandUp = 8005;       // GameServerStandUpResp
inline constexpr std::uint16_t kMsgStandUpOther = 8007;  // GameServerStandUpResp

// The byte table that opens every connection.
inline constexpr std::size_t kByteTableSize = 256;

enum class StreamDirection { kToService, kToHall };

struct StreamMessageType {
  std::uint16_t type;
  StreamDirection direction;
  const char* body;  // full name of the body's message; null for an empty body
  const char* what;  // a few words for people
};

// Every message type of the link, in order of type.
std::span<const StreamMessageType> StreamMessageTypes();
// The entry of a type in a direction; null when the link has none.
const StreamMessageType* FindStreamMessageType(std::uint16_t type, StreamDirection direction);

// Makes sure the ten schema files are registered with the generated-descriptor pool (they
// register themselves when linked; this keeps them linked). Safe to call more than once.
void RegisterStreamSchemas();

// A new empty body for a type in a direction; null for empty bodies and unknown types.
std::unique_ptr<google::protobuf::Message> NewStreamBody(std::uint16_t type, StreamDirection direction);

// Parses a body: false for malformed bytes or a required field missing (nothing of it is to be
// used then).
bool ParseStreamBody(google::protobuf::Message& message, const void* data, std::size_t size);
// Serializes a body into `bytes`; false (and `bytes` empty) when a required field is missing.
bool SerializeStreamBody(const google::protobuf::Message& message, std::string& bytes);

// The fields in protobuf text format on one line, texts as UTF-8.
std::string StreamTextLine(const google::protobuf::Message& message);

}  // namespace zenvo::stream
