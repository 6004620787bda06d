/*
 * Wraps libcurl transfers for the update: HttpGet collects a body into a string capped at
 * maxBytes, and HttpExists sends a request without a body. Each call creates its own easy handle,
 * applies ApplyTransferSettings and attaches a progress callback. That callback ends the transfer
 * when the caller's abort flag is set or when TransferDeadline finds that the arrived bytes came
 * too slowly; a deadline stop is reported as CURLE_OPERATION_TIMEDOUT. CurlShare lets transfers
 * share one DNS cache, with one mutex per lock kind.
 */
#include "update/HttpClient.h"

#include <memory>

#include "platform/Clock.h"

namespace zenvo {
namespace {

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct Sink {
  std::string* text;
  std::size_t maxBytes;
};

// libcurl treats a return value other than n as a write error (23). Example: with maxBytes 1000,
// 900 bytes already held and a 200-byte chunk, 1100 > 1000, so 0 is returned and the transfer
// ends.
std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  // A longer answer than any list can be is refused rather than collected.
  if (sink->text->size() + n > sink->maxBytes) return 0;
  sink->text->append(data, n);
  return n;
}

// What ends a transfer besides libcurl's own rules: the caller's abort flag and the overall
// deadline of the bytes that arrived.
struct Watch {
  // May be null, in which case only the deadline can end the transfer.
  const std::atomic<bool>* abort;
  TransferDeadline deadline;
  // Taken just before the transfer starts, so connecting and redirections count against the
  // deadline.
  std::uint64_t startMs;
  bool timedOut = false;
};

// A nonzero return makes libcurl abort with 42. With the default deadline (60,000 ms floor, 4,096
// bytes per second), 409,600 arrived bytes allow 60,000 + 100,000 = 160,000 ms, so a check at 170
// s sets timedOut. For HttpExists, received stays near 0, so the floor alone applies.
int EndWhenDue(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* watch = static_cast<Watch*>(user);
  if (watch->abort && watch->abort->load(std::memory_order_relaxed)) return 1;
  if (watch->deadline.Passed(platform::NowMs() - watch->startMs, static_cast<std::int64_t>(received))) {
    watch->timedOut = true;
    return 1;
  }
  return 0;
}

void WatchTransfer(CURL* curl, Watch& watch) {
  // Without this, libcurl never calls the progress callback, and neither the abort flag nor the
  // deadline would take effect.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &EndWhenDue);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);
}

// Runs the transfer; a transfer the deadline ended reports a time-out (28) as a download does.
CURLcode Perform(CURL* curl, const Watch& watch) {
  const CURLcode code = curl_easy_perform(curl);
  // timedOut replaces the 42 that the callback abort produces, so a deadline stop reads as 28.
  return watch.timedOut ? CURLE_OPERATION_TIMEDOUT : code;
}

}  // namespace

// If the share cannot be created, m_share stays null, Handle() returns null and
// ApplyTransferSettings leaves the share out.
CurlShare::CurlShare() : m_share(curl_share_init()) {
  if (!m_share) return;
  curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &CurlShare::Lock);
  curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &CurlShare::Unlock);
  // The object's address is handed to libcurl, so it must stay where it is while transfers use the
  // share; copying is deleted.
  curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
  curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

CurlShare::~CurlShare() {
  if (m_share) curl_share_cleanup(m_share);
}

void CurlShare::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  auto* share = static_cast<CurlShare*>(self);
  // The range check keeps an unexpected lock kind from indexing past m_locks, which has
  // CURL_LOCK_DATA_LAST entries.
  if (data >= 0 && data < CURL_LOCK_DATA_LAST) share->m_locks[static_cast<std::size_t>(data)].lock();
}

void CurlShare::Unlock(CURL*, curl_lock_data data, void* self) {
  auto* share = static_cast<CurlShare*>(self);
  if (data >= 0 && data < CURL_LOCK_DATA_LAST) share->m_locks[static_cast<std::size_t>(data)].unlock();
}

void ApplyTransferSettings(CURL* curl, CURLSH* share) {
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_AUTOREFERER, 1L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedTime);
  // Together with FRESH_CONNECT, every transfer opens its own connection and none is kept for
  // reuse.
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  if (share) curl_easy_setopt(curl, CURLOPT_SHARE, share);
  curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT, kDnsCacheSeconds);
}

int HttpGet(const std::string& address, std::string& text, std::size_t maxBytes, CURLSH* share,
            const std::atomic<bool>* abort, const TransferDeadline& deadline) {
  EasyHandle curl(curl_easy_init());
  if (!curl) return CURLE_FAILED_INIT;
  std::string body;
  Sink sink{&body, maxBytes};
  curl_easy_setopt(curl.get(), CURLOPT_URL, address.c_str());
  ApplyTransferSettings(curl.get(), share);
  // An empty cookie file turns the cookie engine on without reading a file, so cookies a
  // redirection response sets are sent on the following hops of the same transfer.
  curl_easy_setopt(curl.get(), CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &CollectBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  Watch watch{abort, deadline, platform::NowMs()};
  WatchTransfer(curl.get(), watch);
  const CURLcode code = Perform(curl.get(), watch);
  // On any failure, text is left untouched and the partial body is discarded.
  if (code == CURLE_OK) text = std::move(body);
  return static_cast<int>(code);
}

int HttpExists(const std::string& address, CURLSH* share, const std::atomic<bool>* abort,
               const TransferDeadline& deadline) {
  EasyHandle curl(curl_easy_init());
  if (!curl) return CURLE_FAILED_INIT;
  curl_easy_setopt(curl.get(), CURLOPT_URL, address.c_str());
  ApplyTransferSettings(curl.get(), share);
  // NOBODY sends a HEAD request; with FAILONERROR, a status of 400 or above returns 22 instead of
  // 0.
  curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
  Watch watch{abort, deadline, platform::NowMs()};
  WatchTransfer(curl.get(), watch);
  return static_cast<int>(Perform(curl.get(), watch));
}

std::string NoCacheQuery() {
  // The value is whole seconds, so two requests within the same second carry the same query.
  return "?" + std::to_string(platform::UnixTime());
}

// Example: "dir\a b.txt" becomes "dir/a%20b.txt" and the byte 0xE4 becomes "%E4". Other bytes,
// including '%', '?' and '#', pass through unchanged.
std::string EscapeAddress(std::string_view address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(address.size());
  for (char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += '/';
    } else if (byte >= 0x80 || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace zenvo
