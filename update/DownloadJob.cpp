/*
 * Carries one update item from a list of files to a recorded installed version. Prepare runs on a
 * worker started by StartPreparation, obtains the item's download list, adds one task per record
 * and advances. Each Progress poll then moves the job on: it counts a finished task once and
 * starts the next, retries a failed task across the update addresses, or marks the job downloaded
 * or failed. Install hands RunInstall to another worker, which runs a verified single installer or
 * moves the staged files, and CompleteInstallation records the result. m_mutex guards the tasks
 * and the current index; the state, result and flags are atomics, and m_cancelled stops every
 * later step.
 */
#include "update/DownloadJob.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "update/FileLists.h"
#include "update/FileUtilities.h"
#include "update/GlobalUnits.h"

namespace zenvo {
namespace {

// A relative address moves to the next update address after every third attempt, and the task
// fails for good after this many retries per address.
constexpr std::uint32_t kRetriesPerAddress = 3;
// An address given whole is tried this many times after the first attempt.
constexpr std::uint32_t kAbsoluteRetries = 3;
constexpr std::uint32_t kPreparePollMs = 50;

}  // namespace

std::shared_ptr<CDownloadJob> CDownloadJob::Create(const std::string& name) {
  // The constructor is private, so the object is made with new here; the shared_ptr owner is what
  // the shared_from_this captures of the workers need.
  return std::shared_ptr<CDownloadJob>(new CDownloadJob(UpdateItemName(name)));
}

CDownloadJob::CDownloadJob(std::string name) : m_name(std::move(name)), m_game(m_name != kPlazaItemName) {}

CDownloadJob::~CDownloadJob() {
  // Worker lambdas hold a shared_ptr to the job, so this runs only after every worker has
  // returned.
  Cancel();
}

bool CDownloadJob::AddTask(const std::string& remote, const std::string& local, const std::string& md5) {
  // The local path names where the file lands below "__download/<name>" and, once installed,
  // below the program directory: one that could leave either is never written.
  auto safeLocal = SafeRelativePath(local);
  // Besides the local path, the remote must be 1 to 512 characters long, and an md5 must be MD5
  // text when given; an empty md5 passes.
  if (m_name.empty() || !safeLocal || remote.empty() || remote.size() > 512) return false;
  if (!md5.empty() && !IsMd5Text(md5)) return false;
  std::lock_guard lock(m_mutex);
  m_tasks.push_back(std::make_shared<CDownloadTask>(remote, *safeLocal, m_name, md5));
  return true;
}

int CDownloadJob::TaskCount() const {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(m_tasks.size());
}

int CDownloadJob::CurrentTask() const {
  std::lock_guard lock(m_mutex);
  return m_current;
}

bool CDownloadJob::IsInstallerJob() const {
  std::lock_guard lock(m_mutex);
  return m_tasks.size() == 1 && m_tasks.front()->LocalPath().find("__install") != std::string::npos;
}

std::vector<std::shared_ptr<CDownloadTask>> CDownloadJob::Tasks() const {
  std::lock_guard lock(m_mutex);
  return m_tasks;
}

bool CDownloadJob::Advance() {
  if (m_cancelled.load()) return false;
  bool nothingToDownload = false;
  {
    std::lock_guard lock(m_mutex);
    const int state = m_state.load();
    if (state == kDownloading) return true;
    // States from kDownloaded on end the download, while kPaused and kFailed fall through and can
    // be resumed.
    if (state >= kDownloaded) return false;
    // Only an idle job with no tasks finishes at once; a paused or failed job with no tasks
    // reaches the loops and returns false.
    if (!m_tasks.empty() || state != kIdle) {
      for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        if (m_tasks[i]->State() == CDownloadTask::kRunning) {
          m_current = static_cast<int>(i);
          m_state.store(kDownloading);
          return true;
        }
      }
      for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        const int taskState = m_tasks[i]->State();
        if (taskState == CDownloadTask::kDone || taskState == CDownloadTask::kCancelled ||
            taskState == CDownloadTask::kClosed) {
          continue;
        }
        m_current = static_cast<int>(i);
        m_state.store(kDownloading);
        // The first task that is not done, cancelled or closed is started whatever its state, so a
        // paused or failed task continues from here.
        m_tasks[i]->StartTask();
        return true;
      }
      return false;
    }
    // An idle job without tasks: everything matched, the job is finished at once.
    m_state.store(kFinished);
    m_current = 0;
    m_result.store(0);
    nothingToDownload = true;
  }
  if (nothingToDownload) CompleteInstallation(true);
  return false;
}

bool CDownloadJob::Pause() {
  std::lock_guard lock(m_mutex);
  int state = m_state.load();
  // Pausing before any download marks the job paused; a later Advance still starts it, since
  // kPaused passes its checks.
  if (state == kIdle || state == kPaused) {
    m_state.store(kPaused);
    return true;
  }
  if (state != kDownloading) return false;
  for (const auto& task : m_tasks) task->Pause();
  m_state.store(kPaused);
  return true;
}

void CDownloadJob::SwitchUpdateAddress() {
  CGlobalUnits* units = CGlobalUnits::Instance();
  if (!units || units->IsSettled()) return;
  // After the last address the retries go on from the first one rather than from none.
  if (!units->SelectNextUpdateAddress()) units->ResetUpdateIndex();
}

int CDownloadJob::Progress(tagDownloadProgress& record) {
  record = tagDownloadProgress{};
  std::lock_guard lock(m_mutex);
  const int startState = m_state.load();
  // kFailed with an empty list is what Prepare leaves when it gives up.
  if (startState == kFailed && m_tasks.empty()) {
    // The preparation gave up.
    record.displayState = kShowFailed;
    record.code = kListUnavailable;
    return 0;
  }
  // This also returns −1 for a job paused before its first start, since m_current is still −1.
  if (startState == kIdle || m_current < 0) return -1;

  float taskRatio = 0.0f;
  if (m_current < static_cast<int>(m_tasks.size())) {
    const auto& task = m_tasks[static_cast<std::size_t>(m_current)];
    const int taskState = task->State();
    auto copyTask = [&] {
      record.total = task->Total();
      record.received = task->Received();
      record.taskRatio = task->Ratio();
      record.localPath = task->LocalPath();
    };
    switch (taskState) {
      case CDownloadTask::kRunning:
      case CDownloadTask::kPaused:
        copyTask();
        record.speed = taskState == CDownloadTask::kRunning ? task->Speed() : 0;
        record.displayState = taskState;
        break;
      case CDownloadTask::kDone:
        copyTask();
        // RetryCount doubles as a marker. The first poll that sees the task done sets kCounted,
        // counts the task and moves on, so later polls never start the next task twice.
        if (task->RetryCount() != CDownloadTask::kCounted) {
          task->SetRetryCount(CDownloadTask::kCounted);
          record.displayState = kShowTaskDone;
          record.taskRatio = 1.0f;
          if (m_current + 1 < static_cast<int>(m_tasks.size())) {
            ++m_current;
            m_tasks[static_cast<std::size_t>(m_current)]->StartTask();
          } else {
            // When the last task is done, the switch below already sees kDownloaded in this same
            // poll.
            m_state.store(kDownloaded);
          }
        } else {
          record.displayState = kShowTaskCounted;
        }
        break;
      case CDownloadTask::kFailed: {
        const std::uint32_t retry = task->RetryCount();
        record.displayState = kShowFailed;
        record.code = task->Error();
        record.localPath = task->LocalPath();
        bool exhausted = false;
        if (!task->IsAbsoluteAddress()) {
          CGlobalUnits* units = CGlobalUnits::Instance();
          const int addresses = units ? units->UpdateAddressCount() : 0;
          // With two addresses, the failures at retry 2 and retry 5 switch the address, and the
          // second switch wraps back to the first. The failure at retry 6 ends the job after seven
          // attempts. Without units there are zero addresses, so the first failure ends it.
          exhausted = retry >= kRetriesPerAddress * static_cast<std::uint32_t>(addresses);
          if (!exhausted && (retry + 1) % kRetriesPerAddress == 0) SwitchUpdateAddress();
        } else {
          exhausted = retry >= kAbsoluteRetries;
        }
        if (exhausted) {
          m_state.store(kFailed);
        } else {
          task->Restart(retry + 1);
        }
        break;
      }
      case CDownloadTask::kClosed:
        record.displayState = kShowFinished;
        record.code = task->Error();
        break;
      default:
        record.displayState = taskState;
        break;
    }
    taskRatio = record.taskRatio;
  }

  const int count = static_cast<int>(m_tasks.size());
  switch (m_state.load()) {
    case kDownloading:
      record.displayState = kShowRunning;
      // Completed tasks count whole. For three tasks with task 1 half done, the ratio is (0.5 + 1
      // − 0.01) / 3 ≈ 0.497; the 0.01 keeps the bar short of full while downloading.
      record.overallRatio =
          count >= 2 ? (taskRatio + static_cast<float>(m_current) - 0.01f) / static_cast<float>(count)
                     : taskRatio;
      break;
    case kFailed:
      record.displayState = kShowFailed;
      break;
    case kDownloaded:
      record.displayState = kShowTaskDone;
      record.taskRatio = record.overallRatio = 1.0f;
      break;
    case kInstalling:
      record.displayState = kShowFinished;
      record.taskRatio = record.overallRatio = 1.0f;
      record.code = -1;
      break;
    case kFinished:
      record.displayState = kShowFinished;
      record.taskRatio = record.overallRatio = 1.0f;
      record.code = m_result.load();
      break;
    default:
      break;
  }
  return m_current;
}

bool CDownloadJob::Install() {
  int downloaded = kDownloaded;
  // The compare-exchange lets only one caller move a downloaded job to installing and refuses
  // every other state.
  if (m_cancelled.load() || !m_state.compare_exchange_strong(downloaded, kInstalling)) return false;
  m_result.store(-1);
  CGlobalUnits* units = CGlobalUnits::Instance();
  if (!units) {
    m_result.store(kInstallerNotStarted);
    m_state.store(kFinished);
    return true;
  }
  // Even when the worker cannot start, the call returns true; the outcome shows as kFinished with
  // kInstallerNotStarted.
  if (!units->StartWorker([self = shared_from_this()] { self->RunInstall(); })) {
    m_result.store(kInstallerNotStarted);
    m_state.store(kFinished);
  }
  return true;
}

void CDownloadJob::RunInstall() {
  std::shared_ptr<CDownloadTask> installer;
  {
    std::lock_guard lock(m_mutex);
    if (m_tasks.size() == 1 && m_tasks.front()->LocalPath().find("__install") != std::string::npos) {
      installer = m_tasks.front();
    }
  }
  const int result = installer ? RunInstaller(installer) : InstallFiles();
  // The result and the recorded version are in place before the state turns kFinished, and
  // Progress reads the state before it reads m_result.
  m_result.store(result);
  CompleteInstallation(result == 0);
  m_state.store(kFinished);
}

int CDownloadJob::RunInstaller(const std::shared_ptr<CDownloadTask>& task) {
  const std::string path = task->Destination();
  int result = kInstallerRefused;
  // Downloaded code runs only when it is exactly what the update server published: an installer
  // without a published MD5 never runs, and neither does one reached through a link.
  std::error_code linkCheck;
  // symlink_status does not follow links, so a link at the path is not a regular file and is
  // refused.
  const bool plainFile = std::filesystem::is_regular_file(std::filesystem::symlink_status(path, linkCheck));
  if (plainFile && IsMd5Text(task->Md5()) && SameMd5(CGlobalUnits::FileMd5(path), task->Md5())) {
    ::chmod(path.c_str(), 0700);
    platform::Process::Options options;
    options.hidden = true;
    options.workingDirectory = platform::ProgramDirectory();
    auto process = platform::Process::Start(
        path, std::vector<std::string>(std::begin(kInstallerArguments), std::end(kInstallerArguments)),
        options);
    result = kInstallerNotStarted;
    if (process) {
      // This waits without a time limit; a process that reports no exit code counts as not
      // started.
      process->Wait(-1);
      result = process->ExitCode().value_or(kInstallerNotStarted);
    }
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::filesystem::remove(std::filesystem::path(path).parent_path(), ec);  // only when empty
  return result;
}

int CDownloadJob::InstallFiles() {
  CGlobalUnits* units = CGlobalUnits::Instance();
  CUpdateItem* item = units ? units->FindItem(m_name) : nullptr;
  if (!item) return 0;
  const std::string root = platform::ProgramDirectory();
  const std::string staging = CGlobalUnits::DownloadFolder(m_name);
  int result = 0;
  // The loop works from the item's download list, not from m_tasks. A failing record does not stop
  // the others, and the result is the code of the last failure.
  for (const auto& record : item->DownloadList()) {
    auto local = SafeRelativePath(record.local);
    if (!local) {
      result = EINVAL;
      continue;
    }
    // Neither the downloaded file nor its place in the program directory may be reached through
    // a link that leads elsewhere; a link waiting in "__download" is never moved in.
    const std::string source = JoinPath(staging, *local);
    std::error_code ec;
    if (!StaysInside(root, *local) ||
        !StaysInside(root, JoinPath(CGlobalUnits::DownloadFolderRelative(m_name), *local)) ||
        std::filesystem::is_symlink(std::filesystem::symlink_status(source, ec))) {
      result = EACCES;
      continue;
    }
    const std::string target = JoinPath(root, *local);
    MakeDirectories(target.substr(0, target.rfind('/')));
    // errno is cleared so that an error left by earlier calls is not reported for this move.
    errno = 0;
    if (!platform::MoveFileReplace(source, target)) result = errno != 0 ? errno : EIO;
  }
  return result;
}

void CDownloadJob::CompleteInstallation(bool success) {
  CGlobalUnits* units = CGlobalUnits::Instance();
  CUpdateItem* item = units ? units->FindItem(m_name) : nullptr;
  if (!item) return;
  const std::string newest = item->NewestVersion();
  if (newest.empty()) return;
  // A failed game install records nothing. A failed hall install still records the version and
  // file list, but its check status is not set current.
  if (!success && m_game) return;
  // A version is installed only as far as its file list says: without a readable list nothing
  // is recorded, and the next check asks again.
  const std::string fileList = item->FileListText();
  if (ParseFileList(fileList).empty()) {
    item->SetCheckStatus(kCheckUnknown);
    item->SetSyncStatus(kSyncNone);
    return;
  }
  units->RecordInstalledVersion(*item, newest);
  if (StaysInside(platform::ProgramDirectory(), CGlobalUnits::InstalledListRelative(m_name))) {
    WriteTextFile(CGlobalUnits::InstalledListPath(m_name), fileList);
  }
  if (success) {
    item->SetCheckStatus(kCheckCurrent);
    item->ClearAfterInstall();
  }
}

void CDownloadJob::StartPreparation() {
  CGlobalUnits* units = CGlobalUnits::Instance();
  if (!units || m_state.load() != kIdle) return;
  // The flag is set before the worker starts, so IsPreparing is true from this call on; the worker
  // clears it, or this method does when the worker could not start.
  m_preparing.store(true);
  const bool started = units->StartWorker([self = shared_from_this()] {
    self->Prepare();
    self->m_preparing.store(false);
  });
  if (!started) m_preparing.store(false);
}

void CDownloadJob::Prepare() {
  // A Pause between StartPreparation and the worker leaves the job paused, and nothing is
  // prepared.
  if (m_state.load() != kIdle) return;
  CGlobalUnits* units = CGlobalUnits::Instance();
  CUpdateItem* item = units ? units->FindItem(m_name) : nullptr;
  if (!item) return;
  const std::uint64_t start = platform::NowMs();
  int status = kSyncNone;
  for (;;) {
    status = units->PrepareItem(item, true);
    if (status == kSyncFiles || status == kSyncNothing) break;
    // Cancellation or shutdown ends the wait silently and leaves the state as it is.
    if (m_cancelled.load() || units->Stopping().load()) return;
    if (platform::NowMs() - start >= kPrepareWaitMs) {
      // No list of files could be had: the job fails, so the player sees it instead of waiting.
      std::lock_guard lock(m_mutex);
      if (m_tasks.empty()) m_state.store(kFailed);
      return;
    }
    platform::SleepMs(kPreparePollMs);
  }
  if (m_cancelled.load()) return;
  if (status == kSyncFiles) {
    for (const auto& record : item->DownloadList()) AddTask(record.remote, record.local, record.md5);
  }
  // After kSyncNothing no task was added, so Advance finishes a still-idle job at once.
  Advance();
}

void CDownloadJob::Cancel() {
  // The flag is set before taking the mutex, so Advance, Install and Prepare stop even while this
  // call waits for the lock.
  m_cancelled.store(true);
  std::lock_guard lock(m_mutex);
  for (const auto& task : m_tasks) {
    const int state = task->State();
    if (state == CDownloadTask::kRunning || state == CDownloadTask::kPaused) task->Cancel();
  }
  m_tasks.clear();
}

}  // namespace zenvo
