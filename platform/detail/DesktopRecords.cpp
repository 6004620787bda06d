/*
 * Implements the incremental reader for one desktop request and the find-query payload. Room hands
 * out space sized by Wanted, so a caller is never offered bytes past the header or past the
 * declared payload. Took records what arrived, checks the header the moment it becomes whole, and
 * latches kComplete or kRefused. TakePayload resets the reader to its initial state.
 */
#include "platform/detail/DesktopRecords.h"

#include <algorithm>
#include <cstring>

namespace zenvo::platform::detail {
namespace {

constexpr std::size_t kHeaderSize = sizeof(DesktopRequest);

bool LooksLikeARequest(const DesktopRequest& header) {
  return header.magic == kDesktopMagic && header.payloadSize <= kMaxCopyDataSize && header.op >= kOpFind &&
         header.op <= kOpInfo;
}

}  // namespace

// Example: with 30 of the 40 header bytes taken, 10 are wanted. Once a header declaring an 8-byte
// payload is in, and 44 bytes are taken, 4 are wanted.
std::size_t DesktopRequestReader::Wanted() const {
  if (m_taken < kHeaderSize) return kHeaderSize - m_taken;
  return kHeaderSize + m_header.payloadSize - m_taken;
}

std::span<char> DesktopRequestReader::Room(std::size_t chunk) {
  if (m_status != Status::kIncomplete) return {};
  const std::size_t room = std::min(Wanted(), chunk);
  m_buffer.resize(m_taken + room);
  return {m_buffer.data() + m_taken, room};
}

DesktopRequestReader::Status DesktopRequestReader::Took(std::size_t count) {
  if (m_status != Status::kIncomplete) return m_status;
  const bool hadHeader = m_taken >= kHeaderSize;
  // count is clamped to the room last handed out, and the resize trims any room that went unused.
  m_taken += std::min(count, m_buffer.size() - m_taken);
  m_buffer.resize(m_taken);
  // The header is checked only on the call that completes it, before any payload room is offered.
  if (!hadHeader && m_taken == kHeaderSize) {
    std::memcpy(&m_header, m_buffer.data(), kHeaderSize);
    if (!LooksLikeARequest(m_header)) return m_status = Status::kRefused;
  }
  // A header declaring payloadSize 0 completes the request at once.
  if (m_taken >= kHeaderSize && Wanted() == 0) m_status = Status::kComplete;
  return m_status;
}

std::string DesktopRequestReader::TakePayload() {
  // Resetting the reader lets the same object collect the next request from zero.
  std::string payload = m_status == Status::kComplete ? m_buffer.substr(kHeaderSize) : std::string();
  *this = DesktopRequestReader();
  return payload;
}

std::string EncodeFindQuery(std::string_view className, std::string_view title) {
  std::string payload(className);
  payload.push_back('\0');
  payload += title;
  return payload;
}

std::optional<DesktopFindQuery> DecodeFindQuery(std::string_view payload) {
  // The first NUL splits the payload, so a class name can never hold a NUL while a title can.
  const std::size_t split = payload.find('\0');
  if (split == std::string_view::npos) return std::nullopt;
  // The title is all that follows, as written: a NUL it ends with is part of it.
  return DesktopFindQuery{payload.substr(0, split), payload.substr(split + 1)};
}

}  // namespace zenvo::platform::detail
