// Internal: the desktop socket's wire records, and how the serving side reads a request from the
// bytes a peer sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/Messages.h"

namespace zenvo::platform::detail {

// One request per connection: a request header and payloadSize bytes (at most
// kMaxCopyDataSize), answered by a response header and its payloadSize bytes.
inline constexpr std::uint32_t kDesktopMagic = 0x3144565A;  // "ZVD1"

enum DesktopOp : std::uint32_t { kOpFind = 1, kOpIsWindow = 2, kOpSend = 3, kOpPost = 4, kOpInfo = 5 };

struct DesktopRequest {
  std::uint32_t magic;
  std::uint32_t op;
  std::uint32_t localId;
  std::uint32_t message;
  std::uint64_t wParam;
  std::int64_t lParam;
  std::uint32_t payloadSize;
  std::uint32_t reserved;
};
static_assert(sizeof(DesktopRequest) == 40);

struct DesktopResponse {
  std::uint32_t magic;
  std::uint32_t payloadSize;
  std::int64_t result;
};
static_assert(sizeof(DesktopResponse) == 16);

// Collects one request as its bytes arrive. The header is judged as soon as it is whole: a
// wrong magic, an unknown operation or a payload over kMaxCopyDataSize refuses the request
// before any of its payload is taken. The buffer grows only with what arrives.
class DesktopRequestReader {
 public:
  enum class Status { kIncomplete, kComplete, kRefused };

  // Where the next bytes go: at most `chunk` of them, never past the end of the header nor,
  // once the header is taken, past the end of the payload. Empty once complete or refused.
  std::span<char> Room(std::size_t chunk);
  // Takes `count` bytes written at the front of the last Room() (at most its size).
  Status Took(std::size_t count);

  Status status() const { return m_status; }
  // How many bytes of the request have been taken.
  std::size_t Taken() const { return m_taken; }
  // The header, once taken whole.
  const DesktopRequest& Header() const { return m_header; }
  // The payload of a complete request; the reader starts over on a new request.
  std::string TakePayload();

 private:
  std::size_t Wanted() const;

  std::string m_buffer;  // the bytes taken, then room for the next ones
  std::size_t m_taken = 0;
  DesktopRequest m_header{};
  Status m_status = Status::kIncomplete;
};

// A find request's payload: the class name, a NUL, then the title up to the payload's end.
struct DesktopFindQuery {
  std::string_view className;
  std::string_view title;
};
std::string EncodeFindQuery(std::string_view className, std::string_view title);
// None when the payload has no NUL after the class name. The views point into `payload`.
std::optional<DesktopFindQuery> DecodeFindQuery(std::string_view payload);

}  // namespace zenvo::platform::detail
