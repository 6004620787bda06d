/*
 * Downloads one file on a worker thread with libcurl, streaming the body to disk while hashing it,
 * and publishes progress through atomics read by other threads. StartTask, Restart, Pause and
 * Cancel only change m_state. Launch starts Run on a worker, and the transfer thread applies
 * pauses, cancellation and the deadline inside the progress callback. Run refuses destinations
 * outside the program directory and skips the transfer when a matching file already exists. It
 * removes any partial or mismatched file before reporting failure.
 */
#include "update/DownloadTask.h"

#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "shell/Md5Stream.h"
#include "update/FileLists.h"
#include "update/FileUtilities.h"
#include "update/GlobalUnits.h"
#include "update/HttpClient.h"

namespace zenvo {
namespace {

// Where the body goes: the file, and the MD5 of exactly the bytes written to it (when the task
// has one to check), so that the check after the transfer needs no second pass over the file.
struct FileSink {
  std::FILE* file;
  CMd5Stream* digest;
  std::int64_t written = 0;
};

std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  const std::size_t n = size * count;
  // Returning a count other than the one offered makes libcurl end the transfer with a write
  // error. That happens past kMaxFileBytes in total, on a short fwrite, or when the digest refuses
  // the bytes.
  if (sink->written + static_cast<std::int64_t>(n) > CDownloadTask::kMaxFileBytes) return 0;
  const std::size_t written = std::fwrite(data, 1, n, sink->file);
  sink->written += static_cast<std::int64_t>(written);
  if (sink->digest && !sink->digest->Update(data, written)) return 0;
  return written;
}

}  // namespace

CDownloadTask::CDownloadTask(std::string remote, std::string local, std::string itemName, std::string md5)
    : m_remote(std::move(remote)),
      m_local(std::move(local)),
      m_itemName(std::move(itemName)),
      m_md5(std::move(md5)) {}

bool CDownloadTask::IsAbsoluteAddress() const {
  return m_remote.rfind("http://", 0) == 0 || m_remote.rfind("https://", 0) == 0;
}

std::string CDownloadTask::Destination() const {
  return JoinPath(CGlobalUnits::DownloadFolder(m_itemName), m_local);
}

bool CDownloadTask::StartTask() {
  int state = m_state.load();
  // Resuming is a compare-exchange, so it fails if the state left kPaused in between. A new task
  // keeps any retry count set earlier; a failed one restarts from zero.
  if (state == kPaused) return m_state.compare_exchange_strong(state, kRunning);
  if (state == kNew) return Launch(m_retryCount.load());
  if (state == kFailed) return Launch(0);
  return false;
}

bool CDownloadTask::Restart(std::uint32_t retryCount) {
  return m_state.load() == kFailed && Launch(retryCount);
}

bool CDownloadTask::Pause() {
  int running = kRunning;
  return m_state.compare_exchange_strong(running, kPaused);
}

void CDownloadTask::Cancel() {
  m_state.store(kCancelled);
}

bool CDownloadTask::Launch(std::uint32_t retryCount) {
  m_retryCount.store(retryCount);
  m_sampleTime = 0;
  m_sampleBytes = 0;
  m_speed.store(0);
  CGlobalUnits* units = CGlobalUnits::Instance();
  if (!units) {
    Finish(kFailed, CURLE_FAILED_INIT);
    return false;
  }
  // The state becomes running before the worker exists, so a Pause arriving during startup already
  // succeeds and takes effect at the first progress report.
  m_state.store(kRunning);
  // The thread keeps the task and the units alive until its transfer has ended.
  if (units->StartWorker([self = shared_from_this(), units] { self->Run(*units); })) return true;
  Finish(kFailed, CURLE_FAILED_INIT);
  return false;
}

void CDownloadTask::Finish(int state, int error) {
  m_error.store(error);
  int current = m_state.load();
  // A cancelled task stays cancelled: its job has let it go.
  while (current != kCancelled && !m_state.compare_exchange_weak(current, state)) {
  }
}

std::string CDownloadTask::RelativeDestination() const {
  return JoinPath(CGlobalUnits::DownloadFolderRelative(m_itemName), m_local);
}

void CDownloadTask::Discard(const std::string& destination) {
  std::error_code ec;
  std::filesystem::remove(destination, ec);
}

void CDownloadTask::Run(CGlobalUnits& units) {
  const std::string root = platform::ProgramDirectory();
  const std::string destination = Destination();
  // A link planted in "__download" must not lead the download, or the check of a file already
  // there, out of the program directory.
  if (!StaysInside(root, RelativeDestination())) {
    if (m_state.load() != kCancelled) Finish(kFailed, CURLE_WRITE_ERROR);
    return;
  }
  // A file already present with the expected MD5 finishes the task without a transfer; with no MD5
  // the file is always fetched again.
  if (!m_md5.empty() && FileExists(destination) && SameMd5(CGlobalUnits::FileMd5(destination), m_md5)) {
    Finish(kDone, 0);
    return;
  }
  if (m_state.load() == kCancelled) return;

  std::string address = m_remote;
  if (!IsAbsoluteAddress()) {
    address = units.CurrentUpdateAddress();
    // Relative paths get exactly one separator: "a/b" becomes "<address>/a/b", and "/a/b" is
    // appended as is.
    if (m_remote.empty() || m_remote.front() != '/') address += '/';
    address += m_remote;
  }
  // The current Unix time is appended as a query before escaping, so each attempt requests a
  // distinct address.
  address = EscapeAddress(address + "?" + std::to_string(platform::UnixTime()));

  std::FILE* file = CreateFileInside(root, RelativeDestination());
  if (!file) {
    Finish(kFailed, CURLE_WRITE_ERROR);
    return;
  }
  std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
  CURL* curl = curl_easy_init();
  if (!curl) {
    std::fclose(file);
    Discard(destination);
    Finish(kFailed, CURLE_FAILED_INIT);
    return;
  }
  CMd5Stream digest;
  FileSink sink{file, m_md5.empty() ? nullptr : &digest};
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  ApplyTransferSettings(curl, units.Share());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CDownloadTask::OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  m_curl = curl;
  m_transferPaused = false;
  m_stopping = &units.Stopping();
  m_deadline = units.DownloadDeadline();
  m_startTime = platform::NowMs();
  m_pausedMs = 0;
  m_timedOut = false;
  m_hasTransfer.store(true);
  CURLcode code = curl_easy_perform(curl);
  m_hasTransfer.store(false);
  m_curl = nullptr;
  curl_easy_cleanup(curl);
  // Buffered bytes are flushed by fclose, so a failed close turns an otherwise successful transfer
  // into a write error.
  if (std::fclose(file) != 0 && code == CURLE_OK) code = CURLE_WRITE_ERROR;

  // An abort from the progress callback is reported as a timeout when the deadline caused it.
  if (code == CURLE_ABORTED_BY_CALLBACK && m_timedOut) code = CURLE_OPERATION_TIMEDOUT;
  // What did not arrive whole and as published is never left for the installation to find.
  if (code == CURLE_ABORTED_BY_CALLBACK && m_state.load() == kCancelled) {
    // A cancelled transfer leaves no file and calls no Finish: the state stays cancelled and the
    // error unchanged.
    Discard(destination);
    return;
  }
  if (code != CURLE_OK) {
    Discard(destination);
    Finish(kFailed, code);
  } else if (!m_md5.empty() && !SameMd5(digest.Finish(), m_md5)) {
    Discard(destination);
    Finish(kFailed, kMd5Mismatch);
  } else {
    Finish(kDone, 0);
  }
}

int CDownloadTask::OnProgress(void* self, std::int64_t total, std::int64_t received, std::int64_t,
                              std::int64_t) {
  return static_cast<CDownloadTask*>(self)->Progress(total, received);
}

// Runs on the transfer's own thread: libcurl takes a pause or its release only there.
int CDownloadTask::Progress(std::int64_t total, std::int64_t received) {
  const int state = m_state.load();
  // Any nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK. That happens on
  // cancellation, when the units signal stopping, or once curl is detached.
  if (!m_curl || state == kCancelled || (m_stopping && m_stopping->load())) return 1;
  if (state == kPaused && !m_transferPaused) {
    curl_easy_pause(static_cast<CURL*>(m_curl), CURLPAUSE_ALL);
    m_transferPaused = true;
    m_pausedSince = platform::NowMs();
  } else if (state != kPaused && m_transferPaused) {
    m_transferPaused = false;
    // The paused span is added before resuming so that the deadline check excludes it. A transfer
    // started at 0 s and paused from 20 s to 30 s has only 50 s counted at 60 s.
    m_pausedMs += platform::NowMs() - m_pausedSince;
    curl_easy_pause(static_cast<CURL*>(m_curl), CURLPAUSE_CONT);
  }
  // The time the player held the transfer does not count against its deadline.
  if (!m_transferPaused && m_deadline.Passed(platform::NowMs() - m_startTime - m_pausedMs, received)) {
    m_timedOut = true;
    return 1;
  }
  // Byte counts are published on every report, but the ratio only once the size is known.
  m_total.store(total);
  m_received.store(received);
  if (total > 0) {
    m_ratio.store(static_cast<float>(static_cast<double>(received) / static_cast<double>(total)));
    const std::uint64_t now = platform::NowMs();
    const std::uint64_t elapsed = now - m_sampleTime;
    // Speed is resampled at most once per second from the bytes received since the last sample.
    // For example, 2,048,000 bytes over 2000 ms is 2000 KB over 2 s, stored as 1000 KB/s.
    if (elapsed >= 1000) {
      const double kilobytes = static_cast<double>(received - m_sampleBytes) / 1024.0;
      m_speed.store(static_cast<int>(kilobytes / (static_cast<double>(elapsed) / 1000.0)));
      m_sampleBytes = received;
      m_sampleTime = now;
    }
  }
  return 0;
}

}  // namespace zenvo
