// The desktop socket's requests as the serving side reads them: what a peer sends arrives in
// reads of a size set by the first byte, and is read as one request after another. Each request
// is refused at its header or taken whole, never past the record limit, and its header and
// payload are the bytes that were sent; a find request's query encodes back to its payload.
#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/detail/DesktopRecords.h"

using namespace zenvo::platform;
using detail::DesktopRequest;
using detail::DesktopRequestReader;
using zenvo::fuzz::Require;

namespace {

constexpr std::size_t kHeader = sizeof(DesktopRequest);

// The find query rules: no NUL, no query; otherwise the query encodes back to the payload and
// decodes again to itself.
void CheckFindQuery(const std::string& payload) {
  const auto query = detail::DecodeFindQuery(payload);
  if (!query) {
    Require(payload.find('\0') == std::string::npos, "a payload with a NUL holds a query");
    return;
  }
  Require(query->className.find('\0') == std::string_view::npos, "the class name ends at the first NUL");
  const std::string again = detail::EncodeFindQuery(query->className, query->title);
  Require(again == payload, "the query encodes back to its payload");
  const auto twice = detail::DecodeFindQuery(again);
  Require(twice && twice->className == query->className && twice->title == query->title,
          "an encoded query decodes to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t chunk = data[0] == 0 ? 64 * 1024 : data[0];
  std::string_view sent(reinterpret_cast<const char*>(data + 1), size - 1);

  DesktopRequestReader reader;
  for (;;) {
    // Feed the reader what it asks for, as long as the peer has sent more.
    std::size_t at = 0;
    for (;;) {
      const std::size_t end = reader.Taken() < kHeader ? kHeader : kHeader + reader.Header().payloadSize;
      std::span<char> room = reader.Room(chunk);
      if (room.empty()) break;
      Require(room.size() <= chunk, "one read brings at most one chunk");
      Require(reader.Taken() + room.size() <= end, "a read never goes past the request");
      const std::size_t n = std::min(room.size(), sent.size() - at);
      if (n == 0) break;
      std::memcpy(room.data(), sent.data() + at, n);
      at += n;
      reader.Took(n);
      Require(reader.Taken() <= kHeader + kMaxCopyDataSize, "a request never grows past the record limit");
    }

    // What the rules say of these bytes.
    if (sent.size() < kHeader) {
      Require(reader.status() == DesktopRequestReader::Status::kIncomplete && reader.Taken() == sent.size(),
              "a short header waits for more");
      return 0;
    }
    DesktopRequest header;
    std::memcpy(&header, sent.data(), kHeader);
    const bool acceptable = header.magic == detail::kDesktopMagic && header.payloadSize <= kMaxCopyDataSize &&
                            header.op >= detail::kOpFind && header.op <= detail::kOpInfo;
    if (!acceptable) {
      Require(reader.status() == DesktopRequestReader::Status::kRefused && reader.Taken() == kHeader,
              "a header that no request has is refused before its payload");
      return 0;
    }
    const std::size_t total = kHeader + header.payloadSize;
    if (sent.size() < total) {
      Require(reader.status() == DesktopRequestReader::Status::kIncomplete && reader.Taken() == sent.size(),
              "a short payload waits for more");
      return 0;
    }
    Require(reader.status() == DesktopRequestReader::Status::kComplete && reader.Taken() == total,
            "a whole request is complete");
    Require(std::memcmp(&reader.Header(), sent.data(), kHeader) == 0, "the header is the bytes sent");
    const std::string payload = reader.TakePayload();
    Require(payload.size() == header.payloadSize && payload.size() <= kMaxCopyDataSize,
            "the payload has the size its header gives");
    Require(payload == sent.substr(kHeader, header.payloadSize), "the payload is the bytes sent");
    Require(reader.status() == DesktopRequestReader::Status::kIncomplete && reader.Taken() == 0,
            "taking the payload starts a new request");
    if (header.op == detail::kOpFind) CheckFindQuery(payload);
    sent.remove_prefix(total);
  }
}
