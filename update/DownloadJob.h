// A download job: the files of one update item (a game, or "plaza" for the hall program)
// fetched one after the other by their tasks, then installed — by moving the downloaded files
// into the program directory or by running the game's full installer silently — and recorded
// as the item's installed version. A window polls Progress (every 30 ms) from the UI thread;
// preparation, transfers and installation run on threads of their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "update/DownloadTask.h"

namespace zenvo {

// What a job shows on a refresh.
struct tagDownloadProgress {
  // 0, 2 paused, 3 running, 4 task done (or all downloaded), 5 task done and counted, 1 failed,
  // 7 finished.
  int displayState = 0;
  int code = 0;           // the error, or the result once finished (−1 while installing)
  std::string localPath;  // the current (or failing) task's local path
  std::int64_t total = 0;
  std::int64_t received = 0;
  float taskRatio = 0.0f;
  float overallRatio = 0.0f;
  int speed = 0;  // KB/s
};

class CDownloadJob : public std::enable_shared_from_this<CDownloadJob> {
 public:
  // Job states.
  static constexpr int kIdle = 0;
  static constexpr int kDownloading = 1;
  static constexpr int kPaused = 2;
  static constexpr int kFailed = 3;
  static constexpr int kDownloaded = 4;
  static constexpr int kInstalling = 5;
  static constexpr int kFinished = 6;
  // Display states of the progress record.
  static constexpr int kShowFailed = 1;
  static constexpr int kShowPaused = 2;
  static constexpr int kShowRunning = 3;
  static constexpr int kShowTaskDone = 4;
  static constexpr int kShowTaskCounted = 5;
  static constexpr int kShowFinished = 7;
  // The arguments that run a game's full installer without questions.
  static constexpr const char* kInstallerArguments[] = {"/sp-", "/verysilent", "/norestart"};
  // The job result when the installer does not match its MD5, or cannot be started.
  static constexpr int kInstallerRefused = 99;
  // The failure code when the preparation gave up: the item's list of files could not be had.
  static constexpr int kListUnavailable = 98;
  static constexpr int kInstallerNotStarted = 2;
  // How long the preparation waits for another thread that prepares the same item.
  static constexpr std::uint64_t kPrepareWaitMs = 5000;

  // A job for the item `name` (a game unless the name is "plaza"). Threads of the job keep it
  // alive while they run; the owner cancels it before letting it go.
  static std::shared_ptr<CDownloadJob> Create(const std::string& name);
  ~CDownloadJob();
  CDownloadJob(const CDownloadJob&) = delete;
  CDownloadJob& operator=(const CDownloadJob&) = delete;

  // Appends a task. Refused (false) when the local path would leave the program directory.
  bool AddTask(const std::string& remote, const std::string& local, const std::string& md5);
  // Starts or continues the download; true when something is running or was started.
  bool Advance();
  // Idle or downloading → paused; false in the other states.
  bool Pause();
  // Fills `record`; the current task index, −1 while idle or before the first start. Drives
  // the job: counts finished tasks, starts the next one, retries failed ones.
  int Progress(tagDownloadProgress& record);
  // All downloaded → installing on a thread of its own; false in the other states.
  bool Install();
  // The preparation thread: prepares the item's download list (waiting up to 5 s for another
  // preparation of the same item), adds one task per record and advances.
  void StartPreparation();
  // Stops everything: tasks that are not transferring go at once, transferring ones end at
  // their next progress report. The job does nothing afterwards.
  void Cancel();

  const std::string& Name() const { return m_name; }
  bool IsGame() const { return m_game; }
  int State() const { return m_state.load(); }
  // True while the preparation thread runs.
  bool IsPreparing() const { return m_preparing.load(); }
  int Result() const { return m_result.load(); }
  int TaskCount() const;
  int CurrentTask() const;
  bool IsInstallerJob() const;
  // The tasks in order (for display).
  std::vector<std::shared_ptr<CDownloadTask>> Tasks() const;

 private:
  explicit CDownloadJob(std::string name);
  void Prepare();
  void RunInstall();
  int InstallFiles();
  int RunInstaller(const std::shared_ptr<CDownloadTask>& task);
  // Records the installed version and file list of the item after an installation.
  void CompleteInstallation(bool success);
  // Moves to the next update address for a retry, back to the first after the last.
  static void SwitchUpdateAddress();

  const std::string m_name;
  const bool m_game;
  std::atomic<int> m_state{kIdle};
  std::atomic<int> m_result{0};
  std::atomic<bool> m_cancelled{false};
  std::atomic<bool> m_preparing{false};

  mutable std::mutex m_mutex;  // guards the task list and the current index
  std::vector<std::shared_ptr<CDownloadTask>> m_tasks;
  int m_current = -1;
};

}  // namespace zenvo
