// The framing of the stream link: every message is an 8-byte big-endian head (total length
// with the head, message type, a 32-bit value) and its payload, at most 20,480 bytes in all.
// Shared by the client's stream network, the stand-in stream service and the tools.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zenvo {

inline constexpr std::size_t kStreamHeadSize = 8;
inline constexpr std::size_t kStreamMaxMessage = 20480;
inline constexpr std::size_t kStreamMaxPayload = kStreamMaxMessage - kStreamHeadSize;  // 20,472

struct StreamHead {
  std::uint16_t totalLength = 0;  // head included
  std::uint16_t type = 0;
  std::uint32_t value = 0;
};

inline void WriteStreamHead(std::uint8_t* out, const StreamHead& head) {
  out[0] = static_cast<std::uint8_t>(head.totalLength >> 8);
  out[1] = static_cast<std::uint8_t>(head.totalLength);
  out[2] = static_cast<std::uint8_t>(head.type >> 8);
  out[3] = static_cast<std::uint8_t>(head.type);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(head.value >> (24 - 8 * i));
}

inline StreamHead ReadStreamHead(const std::uint8_t* in) {
  StreamHead head;
  head.totalLength = static_cast<std::uint16_t>((in[0] << 8) | in[1]);
  head.type = static_cast<std::uint16_t>((in[2] << 8) | in[3]);
  for (int i = 0; i < 4; ++i) head.value = (head.value << 8) | in[4 + i];
  return head;
}

// Appends one framed message to `out`; false (nothing appended) when the payload is over
// kStreamMaxPayload.
inline bool AppendStreamMessage(std::vector<std::uint8_t>& out, std::uint32_t value, std::uint16_t type,
                                const void* payload, std::size_t size) {
  if (size > kStreamMaxPayload || (size > 0 && payload == nullptr)) return false;
  const std::size_t at = out.size();
  out.resize(at + kStreamHeadSize + size);
  WriteStreamHead(out.data() + at, {static_cast<std::uint16_t>(kStreamHeadSize + size), type, value});
  if (size > 0) {
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    std::copy(bytes, bytes + size, out.begin() + static_cast<std::ptrdiff_t>(at + kStreamHeadSize));
  }
  return true;
}

enum class StreamCut {
  kMessage,   // a whole message is at the front
  kNeedMore,  // the front message is not complete yet
  kTooLarge,  // its total length is over kStreamMaxMessage: the stream cannot go on
  kBroken,    // its total length is below the head: the stream cannot go on
};

struct StreamMessageView {
  StreamHead head;
  std::span<const std::uint8_t> payload;
};

// Looks at the front of `bytes`. With a whole head, `message.head` is that head; for kMessage
// `message.payload` is the message's payload.
inline StreamCut CutStreamMessage(std::span<const std::uint8_t> bytes, StreamMessageView& message) {
  if (bytes.size() < kStreamHeadSize) return StreamCut::kNeedMore;
  const StreamHead head = ReadStreamHead(bytes.data());
  message.head = head;
  message.payload = {};
  if (head.totalLength > kStreamMaxMessage) return StreamCut::kTooLarge;
  if (head.totalLength < kStreamHeadSize) return StreamCut::kBroken;
  if (bytes.size() < head.totalLength) return StreamCut::kNeedMore;
  message.payload = bytes.subspan(kStreamHeadSize, head.totalLength - kStreamHeadSize);
  return StreamCut::kMessage;
}

}  // namespace zenvo
