// The launcher's update phase, without drawing: the update thread that checks the hall
// program's own item "plaza" and tells the launcher window by a posted message, the download
// job that fetches what changed, the 30 ms progress refresh and the texts the window shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Messages.h"

namespace zenvo {

class CDownloadJob;
class CGlobalUnits;
class CUpdateItem;

// Messages of the launcher window.
inline constexpr std::uint32_t kWmUpdateNeeded = platform::kWmUser + 50;       // 0x432, from the thread
inline constexpr std::uint32_t kWmUpdateCurrent = platform::kWmUser + 51;      // 0x433, from the thread
inline constexpr std::uint32_t kWmNothingToDownload = platform::kWmUser + 52;  // 0x434, from the window
inline constexpr std::uint32_t kUpdateTimerId = 5004;
inline constexpr std::uint32_t kUpdateTimerMs = 30;

// Fixed texts of the status line.
inline constexpr char kCheckingText[] = "正在检查更新...";
inline constexpr char kUpdateDoneText[] = "更新完成";
inline constexpr char kLatestVersionText[] = "最新版本";
// Said instead when no update address answered the check: the files were not compared.
inline constexpr char kUpdateServerUnreachableText[] = "无法连接更新服务器，未能检查更新";
// The status once sign-in opens: kLatestVersionText, or kUpdateServerUnreachableText when the
// item's check heard from no update address (a missing item counts as checked).
const char* ReadyStatusText(const CUpdateItem* item);

// The update thread's work, on the calling thread: checks the item, lets the MD5 comparison of
// the preparation settle a first check ("0" against the server's version), and returns the
// final check status (3: an update is needed).
int RunLauncherUpdateCheck(CGlobalUnits& units, CUpdateItem& item);
// Runs it on a background thread and posts kWmUpdateNeeded (status 3) or kWmUpdateCurrent to
// `window`. False when no thread could be started.
bool StartLauncherUpdateThread(CGlobalUnits& units, CUpdateItem& item, platform::WindowHandle window);

// "已经更新 %d/%d 个文件" and the same with " [%s]" of the current file.
std::string UpdateStartText(int taskCount);
std::string UpdateProgressText(int current, int taskCount, const std::string& localPath);
// The retry link after a failure.
std::string UpdateFailureText(int code, int current, int taskCount, const std::string& localPath);
// "当前版本:" with the four parts of `hallVersion` (nothing when 0), "," and the platform
// version ("0" when empty).
std::string VersionText(std::uint64_t hallVersion, const std::string& platformVersion);
// The same for the "Halvix.exe" in the program directory and the configured platform version.
std::string CurrentVersionText();

// What one step of the update phase asks of the window.
struct tagLauncherStep {
  enum class Kind {
    None,        // nothing to change
    Progress,    // "LBL_DISP" := text, "PRO_TOTAL" := progress
    Downloaded,  // the same; the installation has started
    Failed,      // enable "LBL_DISP" and show the retry link in text; the timer keeps running
    Ready,       // stop timer 5004 and become ready
  };
  Kind kind = Kind::None;
  std::string text;
  int progress = -1;  // 0–100, −1: unchanged
};

class CLauncherUpdate {
 public:
  enum class StartResult {
    NothingToDownload,  // post kWmNothingToDownload to the window
    AlreadyStarted,     // a job exists: nothing happens
    Started,            // start timer 5004 (30 ms) and show UpdateStartText(TaskCount())
  };

  CLauncherUpdate();
  // Cancels the job.
  ~CLauncherUpdate();
  CLauncherUpdate(const CLauncherUpdate&) = delete;
  CLauncherUpdate& operator=(const CLauncherUpdate&) = delete;

  // kWmUpdateNeeded: a job for "plaza" with one task per download record, advanced.
  StartResult StartUpdate(CGlobalUnits& units);
  // Timer 5004. Display state 7 sets the hand-over flag (CHallHandOver) before Ready.
  tagLauncherStep Refresh();
  // A click on the retry link: advances the job again; false without a job.
  bool Retry();

  bool HasJob() const { return m_job != nullptr; }
  int TaskCount() const;

 private:
  std::shared_ptr<CDownloadJob> m_job;
};

}  // namespace zenvo
