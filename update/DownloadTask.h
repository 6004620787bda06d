// One file of a download job: its transfer runs on a thread of its own, reports its byte
// counts, ratio and speed, and is paused, resumed or cancelled through its state. The job and
// the window read the fields from another thread; each is read and written whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "update/HttpClient.h"

namespace zenvo {

class CGlobalUnits;

class CDownloadTask : public std::enable_shared_from_this<CDownloadTask> {
 public:
  // States.
  static constexpr int kNew = 0;
  static constexpr int kFailed = 1;
  static constexpr int kPaused = 2;
  static constexpr int kRunning = 3;
  static constexpr int kDone = 4;
  static constexpr int kCancelled = 6;
  static constexpr int kClosed = 7;
  // The retry count of a finished task whose completion the job has counted.
  static constexpr std::uint32_t kCounted = 99;
  // The error of a downloaded file whose MD5 differs from the expected one.
  static constexpr int kMd5Mismatch = 99;
  // The user agent of every download.
  static constexpr const char* kUserAgent =
      "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/40.0.2214.93 "
      "Safari/537.36";
  // No single file of an update is larger; a longer answer fails the transfer.
  static constexpr std::int64_t kMaxFileBytes = std::int64_t{4} << 30;

  // `local` must be a safe relative path (SafeRelativePath) and `itemName` a plain name; the
  // job checks both before it creates a task.
  CDownloadTask(std::string remote, std::string local, std::string itemName, std::string md5);
  CDownloadTask(const CDownloadTask&) = delete;
  CDownloadTask& operator=(const CDownloadTask&) = delete;

  // New → started; failed → retry count 0 and started; paused → running, the transfer resumes
  // at its next progress report. False when nothing was done.
  bool StartTask();
  // Starts a failed task again with `retryCount`.
  bool Restart(std::uint32_t retryCount);
  // Running → paused; the transfer pauses at its next progress report.
  bool Pause();
  // Marks the task cancelled: its transfer ends at the next progress report.
  void Cancel();

  int State() const { return m_state.load(); }
  int Error() const { return m_error.load(); }
  std::uint32_t RetryCount() const { return m_retryCount.load(); }
  void SetRetryCount(std::uint32_t count) { m_retryCount.store(count); }
  std::int64_t Total() const { return m_total.load(); }
  std::int64_t Received() const { return m_received.load(); }
  float Ratio() const { return m_ratio.load(); }
  int Speed() const { return m_speed.load(); }  // KB/s
  bool HasTransfer() const { return m_hasTransfer.load(); }

  const std::string& RemotePath() const { return m_remote; }
  const std::string& LocalPath() const { return m_local; }
  const std::string& ItemName() const { return m_itemName; }
  const std::string& Md5() const { return m_md5; }
  // True when the remote path is a whole address rather than a path below the update address.
  bool IsAbsoluteAddress() const;
  // Where the file lands: "<program directory>/__download/<item>/<local path>".
  std::string Destination() const;
  // The same below the program directory.
  std::string RelativeDestination() const;

 private:
  bool Launch(std::uint32_t retryCount);
  void Run(CGlobalUnits& units);
  void Finish(int state, int error);
  // Removes what a failed, refused or cancelled transfer left at its destination.
  static void Discard(const std::string& destination);
  static int OnProgress(void* self, std::int64_t total, std::int64_t received, std::int64_t, std::int64_t);
  int Progress(std::int64_t total, std::int64_t received);

  const std::string m_remote;
  const std::string m_local;
  const std::string m_itemName;
  const std::string m_md5;

  std::atomic<std::uint32_t> m_retryCount{0};
  std::atomic<int> m_state{kNew};
  std::atomic<int> m_error{0};
  std::atomic<std::int64_t> m_total{0};
  std::atomic<std::int64_t> m_received{0};
  std::atomic<float> m_ratio{0.0f};
  std::atomic<int> m_speed{0};
  std::atomic<bool> m_hasTransfer{false};

  // Touched only by the transfer thread.
  void* m_curl = nullptr;
  bool m_transferPaused = false;
  std::int64_t m_sampleBytes = 0;
  std::uint64_t m_sampleTime = 0;
  const std::atomic<bool>* m_stopping = nullptr;
  TransferDeadline m_deadline;
  std::uint64_t m_startTime = 0;
  std::uint64_t m_pausedSince = 0;
  std::uint64_t m_pausedMs = 0;
  bool m_timedOut = false;
};

}  // namespace zenvo
