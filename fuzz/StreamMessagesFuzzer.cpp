// The stream rooms' protobuf bodies: parsing received bytes as the body of a message type, and
// the parse/serialize round trip.
#include <google/protobuf/message.h>

#include <span>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "room/proto/StreamMessages.h"

using namespace zenvo;
using namespace zenvo::stream;
using zenvo::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (RegisterStreamSchemas(), true);
  (void)registered;
  if (size < 1) return 0;
  // The first byte picks a message type of the link; the rest is the body.
  const auto types = StreamMessageTypes();
  const StreamMessageType& type = types[data[0] % types.size()];
  Require(FindStreamMessageType(type.type, type.direction) != nullptr, "listed type is found");
  auto body = NewStreamBody(type.type, type.direction);
  Require((body != nullptr) == (type.body != nullptr), "a body exactly for types that carry one");
  if (!body) return 0;
  if (!ParseStreamBody(*body, data + 1, size - 1)) return 0;
  (void)StreamTextLine(*body);
  std::string bytes;
  Require(SerializeStreamBody(*body, bytes), "a parsed body serializes");
  auto again = NewStreamBody(type.type, type.direction);
  Require(ParseStreamBody(*again, bytes.data(), bytes.size()), "a serialized body parses");
  std::string bytesAgain;
  Require(SerializeStreamBody(*again, bytesAgain) && bytesAgain == bytes, "round trip keeps the body");
  Require(StreamTextLine(*again) == StreamTextLine(*body), "round trip keeps the text");
  return 0;
}
