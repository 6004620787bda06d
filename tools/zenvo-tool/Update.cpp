// zenvo-tool update: checks, prepares or downloads and installs one update item of a program
// directory against its update addresses, as the launcher and the hall do.
#include <cstdio>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "shell/PlatformConfig.h"
#include "tools/zenvo-tool/Subcommand.h"
#include "update/DownloadJob.h"
#include "update/GlobalUnits.h"

namespace zenvo::tool {
namespace {

constexpr const char* kUsage = "check|prepare|download NAME --dir PROGRAMDIR";
// The refresh period of the download window.
constexpr std::uint32_t kRefreshMs = 30;

void PrintHelp() {
  std::cout << "Usage: zenvo-tool update " << kUsage
            << "\n\n"
               "Works on the update item NAME (\"plaza\" for the hall program, a game by its client's\n"
               "executable name) of the program directory PROGRAMDIR, with the update addresses and\n"
               "versions of its configuration (\"Config.ini\", \"UserSet.ini\"; ZENVO_UPDATE_URLS\n"
               "replaces the built-in update addresses):\n"
               "  check     prints the check status: 2 current, 3 update needed\n"
               "  prepare   prints the sync status (2 files to download, 3 nothing to download) and\n"
               "            the download list, one file a line: remote path, local path, MD5\n"
               "  download  downloads what the preparation lists and installs it, printing a line\n"
               "            per file; the installed version goes into \"UserSet.ini\"\n"
               "Exits 0 on success.\n";
}

// Any status other than the two named ones prints as "unknown".
const char* CheckText(int status) {
  return status == kCheckUpdate ? "update needed" : status == kCheckCurrent ? "current" : "unknown";
}

// The first check of a process compares with version "0" until an update address has
// answered; once one has, the item is checked again against its installed version.
int Check(CGlobalUnits& units, CUpdateItem& item) {
  // Whether the units had settled is sampled before this check, so the code can tell when this
  // very check settled them.
  const bool settled = units.IsSettled();
  int status = units.CheckItem(&item);
  if (!settled && units.IsSettled() && status == kCheckUpdate) {
    // When the first check settles the units and reports an update against version "0", the status
    // is reset and the item checked again. The printed result then reflects the installed version.
    item.SetCheckStatus(kCheckUnknown);
    status = units.CheckItem(&item);
  }
  return status;
}

int Download(CGlobalUnits& units, CUpdateItem& item) {
  Check(units, item);
  // The job is found by the item's name. Check runs first so the job works from the item's current
  // status.
  auto job = CDownloadJob::Create(item.Name());
  job->StartPreparation();
  // Tasks are remembered by address, so each finished file is printed once even though every pass
  // goes through all tasks. Numbering follows the task index: "downloaded 2/5 …".
  std::set<const CDownloadTask*> reported;
  bool installing = false;
  // The loop has no time limit. It ends only on a failed preparation, a failed download, or a
  // finished installation.
  for (;;) {
    platform::SleepMs(kRefreshMs);
    tagDownloadProgress progress;
    const int current = job->Progress(progress);
    const auto tasks = job->Tasks();
    for (std::size_t i = 0; i < tasks.size(); ++i) {
      if (tasks[i]->State() != CDownloadTask::kDone || !reported.insert(tasks[i].get()).second) continue;
      std::cout << "downloaded " << i + 1 << "/" << tasks.size() << " " << tasks[i]->LocalPath() << " "
                << tasks[i]->Received() << " bytes\n"
                << std::flush;
    }
    // A negative result while preparing, or after the job has left the idle state, means to keep
    // polling. Only an idle job that is no longer preparing counts as a failed preparation.
    if (current < 0) {
      if (!job->IsPreparing() && job->State() == CDownloadJob::kIdle) {
        return Fail("update", "the download list of " + item.Name() + " could not be prepared");
      }
      continue;
    }
    if (progress.displayState == CDownloadJob::kShowFailed) {
      return Fail("update", "download failed [" + std::to_string(progress.code) + "]: " + progress.localPath);
    }
    // Install is called once the job reports its downloads done. Its result sets installing, so a
    // false result lets a later pass call it again.
    if (progress.displayState == CDownloadJob::kShowTaskDone && job->State() == CDownloadJob::kDownloaded &&
        !installing) {
      installing = job->Install();
      std::cout << "installing " << item.Name() << "\n" << std::flush;
    }
    // A finished state with code -1 is skipped and polling goes on. Code 0 is success; any other
    // code is an installation failure.
    if (progress.displayState == CDownloadJob::kShowFinished && progress.code != -1) {
      if (progress.code != 0)
        return Fail("update", "installation failed [" + std::to_string(progress.code) + "]");
      // An empty task list means nothing had to be downloaded, and the item was already at the
      // printed version.
      std::cout << (tasks.empty() ? "nothing to download; " : "installed ") << item.Name() << " "
                << units.InstalledVersion(item) << "\n";
      return 0;
    }
  }
}

int Update(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    PrintHelp();
    return 0;
  }
  // The words must be exactly ACTION NAME --dir PROGRAMDIR, in that order.
  if (args.size() != 4 || args[2] != "--dir")
    return UsageError("update", std::string("Usage: zenvo-tool update ") + kUsage);
  const std::string& action = args[0];
  if (action != "check" && action != "prepare" && action != "download") {
    return UsageError("update", "unknown action " + action + "; use check, prepare or download");
  }
  // The program directory is set and then made the current directory, so the configuration below
  // is loaded from that folder.
  platform::SetProgramDirectory(args[3]);
  if (!platform::SetCurrentDirectory(args[3])) return Fail("update", "no such folder: " + args[3]);
  CPlatformConfig config;
  if (!config.Load()) return Fail("update", "no readable \"Config.ini\" in " + args[3]);
  CGlobalUnits units;
  CUpdateItem* item = units.FindItem(args[1]);
  if (!item) return Fail("update", "not an update item name: " + args[1]);

  if (action == "check") {
    const int status = Check(units, *item);
    std::cout << item->Name() << ": status " << status << " (" << CheckText(status) << ")\n";
    return 0;
  }
  if (action == "prepare") {
    // Preparation runs after a check, as download does.
    Check(units, *item);
    const int sync = units.PrepareItem(item, true);
    std::cout << item->Name() << ": sync " << sync << "\n";
    for (const auto& record : item->DownloadList()) {
      std::cout << record.remote << " " << record.local << " " << record.md5 << "\n";
    }
    // Both sync outcomes count as a finished preparation. The list may be empty when there is
    // nothing to download.
    return sync == kSyncFiles || sync == kSyncNothing ? 0 : Fail("update", "the preparation did not finish");
  }
  return Download(units, *item);
}

const bool kRegistered = RegisterSubcommand(
    {"update", kUsage, "check, prepare or download and install an update item of a program directory",
     Update});

}  // namespace
}  // namespace zenvo::tool
