// HTTP requests of the update over libcurl: fetching a list text, asking whether a file exists,
// and the transfer settings every update request and download uses.
#pragma once

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace zenvo {

// The transfer settings of every update request and download.
inline constexpr long kMaxRedirects = 10;
inline constexpr long kConnectTimeoutMs = 10'000;
inline constexpr long kLowSpeedLimit = 1;  // bytes per second …
inline constexpr long kLowSpeedTime = 15;  // … for this many seconds aborts a transfer
inline constexpr long kDnsCacheSeconds = 300;

// The overall deadline of a transfer (a download, a list). The low-speed abort above is beaten by a server that
// sends a byte now and then; this one is not: a transfer may take `floorMs` plus the time its
// bytes need at `minBytesPerSecond`, so a transfer that keeps going must keep that average rate.
// The bytes are the ones that arrived, not the size the server announces, which it could inflate.
struct TransferDeadline {
  std::uint64_t floorMs = 60'000;
  std::uint64_t minBytesPerSecond = 4 * 1024;

  bool Passed(std::uint64_t elapsedMs, std::int64_t bytes) const {
    const std::uint64_t arrived = bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
    const std::uint64_t rate = minBytesPerSecond > 0 ? minBytesPerSecond : 1;
    return elapsedMs > floorMs + arrived / rate * 1000 + arrived % rate * 1000 / rate;
  }
};

// A libcurl share object that keeps one DNS cache for all transfers, with a lock per kind of
// shared data so that transfers on several threads can use it.
class CurlShare {
 public:
  CurlShare();
  ~CurlShare();
  CurlShare(const CurlShare&) = delete;
  CurlShare& operator=(const CurlShare&) = delete;
  CURLSH* Handle() const { return m_share; }

 private:
  static void Lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* self);
  static void Unlock(CURL* handle, curl_lock_data data, void* self);

  CURLSH* m_share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> m_locks;
};

// Applies the common settings: redirections (at most 10) with automatic referrer, failure on
// an HTTP error status, no signals, the connect time-out, the low-speed abort, a fresh
// connection for every transfer, the shared DNS cache and its lifetime. Only http and https
// are spoken, also after a redirection.
void ApplyTransferSettings(CURL* curl, CURLSH* share);

// Fetches `address` into `text`: 0 on success, otherwise the libcurl error code (2 when no
// transfer could be created; 23 when the answer is longer than `maxBytes`). The cookie engine
// is on without a cookie file. A set `abort` flag ends the transfer (42); so does `deadline`
// (28), as it ends a download.
int HttpGet(const std::string& address, std::string& text, std::size_t maxBytes, CURLSH* share,
            const std::atomic<bool>* abort = nullptr, const TransferDeadline& deadline = {});
// Asks for the head of `address`: 0 when the server has it, otherwise the libcurl error code.
int HttpExists(const std::string& address, CURLSH* share, const std::atomic<bool>* abort = nullptr,
               const TransferDeadline& deadline = {});

// The query that keeps caches from answering a list request: "?" and the seconds since 1970.
std::string NoCacheQuery();

// A download address as it goes on the wire: "\" becomes "/", every byte of 0x80 and above
// (the UTF-8 of a non-ASCII path) becomes "%" and two upper-case hexadecimal digits, a space
// "%20" and any other white-space byte "%" and its two hexadecimal digits.
std::string EscapeAddress(std::string_view address);

}  // namespace zenvo
