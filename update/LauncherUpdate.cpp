/*
 * Runs the launcher's self-update phase without drawing. A worker thread checks the "plaza" item
 * and posts one of two window messages. When an update is needed, StartUpdate builds a download
 * job from the item's download records, and the window's 30 ms timer calls Refresh. Refresh turns
 * the job's progress into a tagLauncherStep: it starts the installation when the task is done and
 * sets the hall hand-over flag when the job is finished. The file also formats the status, failure
 * and version texts.
 */
#include "update/LauncherUpdate.h"

#include <cstdio>

#include "platform/Files.h"
#include "platform/MessageWindow.h"
#include "platform/Process.h"
#include "shell/PlatformConfig.h"
#include "update/DownloadJob.h"
#include "update/GlobalUnits.h"
#include "update/HallHandOver.h"

namespace zenvo {

// The first check is corrected by the preparation's file comparison. A current version with files
// to sync becomes an update, and an update with nothing to sync becomes current.
int RunLauncherUpdateCheck(CGlobalUnits& units, CUpdateItem& item) {
  const int first = units.CheckItem(&item);
  if (first == kCheckCurrent) {
    // The version is current, but files may differ by MD5.
    if (units.PrepareItem(&item, true) == kSyncFiles) item.SetCheckStatus(kCheckUpdate);
  } else if (first == kCheckUpdate) {
    // A first check compares with "0": the MD5 comparison decides.
    if (units.PrepareItem(&item, false) == kSyncNothing) item.SetCheckStatus(kCheckCurrent);
  }
  // CheckItem is asked again so that the returned status follows any SetCheckStatus made above.
  return units.CheckItem(&item);
}

bool StartLauncherUpdateThread(CGlobalUnits& units, CUpdateItem& item, platform::WindowHandle window) {
  // The worker holds raw pointers, so units and item must stay alive until it ends.
  CUpdateItem* target = &item;
  CGlobalUnits* owner = &units;
  return units.StartWorker([owner, target, window] {
    const int status = RunLauncherUpdateCheck(*owner, *target);
    // The result reaches the window as a posted message with both parameters 0, so the window
    // handles it on its own thread.
    platform::PostMessage(window, status == kCheckUpdate ? kWmUpdateNeeded : kWmUpdateCurrent, 0, 0);
  });
}

const char* ReadyStatusText(const CUpdateItem* item) {
  // A null item counts as answered, which gives the latest-version text.
  return item != nullptr && !item->ServerAnswered() ? kUpdateServerUnreachableText : kLatestVersionText;
}

std::string UpdateStartText(int taskCount) {
  return "已经更新 0/" + std::to_string(taskCount) + " 个文件";
}

std::string UpdateProgressText(int current, int taskCount, const std::string& localPath) {
  return "已经更新 " + std::to_string(current) + "/" + std::to_string(taskCount) + " 个文件 [" + localPath +
         "]";
}

std::string UpdateFailureText(int code, int current, int taskCount, const std::string& localPath) {
  return "<u><a>更新失败[" + std::to_string(code) + "],已更新 " + std::to_string(current) + "/" +
         std::to_string(taskCount) + " 个文件 [" + localPath + "] 点击重试</a></u>";
}

std::string VersionText(std::uint64_t hallVersion, const std::string& platformVersion) {
  std::string text = "当前版本:";
  if (hallVersion != 0) {
    char parts[64];
    std::snprintf(parts, sizeof parts, "%u.%u.%u.%u", static_cast<unsigned>((hallVersion >> 48) & 0xFFFF),
                  static_cast<unsigned>((hallVersion >> 32) & 0xFFFF),
                  static_cast<unsigned>((hallVersion >> 16) & 0xFFFF),
                  static_cast<unsigned>(hallVersion & 0xFFFF));
    text += parts;
  }
  text += ",";
  text += platformVersion.empty() ? std::string("0") : platformVersion;
  return text;
}

std::string CurrentVersionText() {
  // An unresolved hall path gives version 0, and a missing config gives an empty platform version,
  // which VersionText shows as "0".
  const std::string hall = platform::ResolveExecutable(kHallExecutable, platform::ProgramDirectory());
  const CPlatformConfig* config = CPlatformConfig::Instance();
  return VersionText(hall.empty() ? 0 : platform::ReadFileVersion(hall),
                     config ? config->GetPlatformVersion() : std::string());
}

CLauncherUpdate::CLauncherUpdate() = default;

CLauncherUpdate::~CLauncherUpdate() {
  // A job still running is told to cancel when the update state is destroyed.
  if (m_job) m_job->Cancel();
}

int CLauncherUpdate::TaskCount() const {
  return m_job ? m_job->TaskCount() : 0;
}

CLauncherUpdate::StartResult CLauncherUpdate::StartUpdate(CGlobalUnits& units) {
  CUpdateItem* item = units.FindItem(kPlazaItemName);
  // A missing item is treated like an item with no records.
  const auto records = item ? item->DownloadList() : std::vector<tagDownloadRecord>();
  if (records.empty()) return StartResult::NothingToDownload;
  // Records are checked first, so an empty list reports NothingToDownload even when a job already
  // exists.
  if (m_job) return StartResult::AlreadyStarted;
  m_job = CDownloadJob::Create(kPlazaItemName);
  for (const auto& record : records) m_job->AddTask(record.remote, record.local, record.md5);
  // Advance is called only after every record has been added as a task.
  m_job->Advance();
  return StartResult::Started;
}

tagLauncherStep CLauncherUpdate::Refresh() {
  tagLauncherStep step;
  if (!m_job) return step;
  tagDownloadProgress progress;
  const int current = m_job->Progress(progress);
  // -1 means the job has nothing to report yet, so the step stays None.
  if (current == -1) return step;
  const int count = m_job->TaskCount();
  switch (progress.displayState) {
    case CDownloadJob::kShowRunning:
      step.kind = tagLauncherStep::Kind::Progress;
      step.text = UpdateProgressText(current, count, progress.localPath);
      // The ratio is truncated: 0.456 gives 45.
      step.progress = static_cast<int>(progress.taskRatio * 100.0f);
      break;
    case CDownloadJob::kShowTaskDone:
      step.kind = tagLauncherStep::Kind::Downloaded;
      step.text = kUpdateDoneText;
      step.progress = 100;
      // The installation is started from the timer step that first sees the task-done state.
      m_job->Install();
      break;
    case CDownloadJob::kShowFinished:
      // The launcher does not wait for the installation: the hall finishes it with "c".
      step.kind = tagLauncherStep::Kind::Ready;
      CHallHandOver::SetUpdatePending(true);
      break;
    case CDownloadJob::kShowFailed:
      // A failure with code -1 yields None, so the display stays unchanged.
      if (progress.code != -1) {
        step.kind = tagLauncherStep::Kind::Failed;
        step.text = UpdateFailureText(progress.code, current, count, progress.localPath);
      }
      break;
    default:
      break;
  }
  return step;
}

bool CLauncherUpdate::Retry() {
  return m_job && m_job->Advance();
}

}  // namespace zenvo
