/*
 * Keeps the queued download rows in display order, each with a shared job, and turns each job's
 * progress snapshot into optional control changes. Rows are addressed by their current list
 * position, so positions shift whenever Delete runs or an installed row leaves. Refresh is polled
 * by a timer. It walks the rows in order, asks a job to install once its tasks are done, and
 * removes a row when installation succeeds. Close cancels every live and deleted job and blocks
 * further queueing; the destructor calls it.
 */
#include "update/DownloadList.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "update/DownloadJob.h"
#include "update/FileLists.h"
#include "update/GlobalUnits.h"
#include "update/UpdateItem.h"

namespace zenvo {
namespace {

// m_refreshCount grows with each row change built in the downloading branch of Refresh. A change
// gets a speed text only when that count is a multiple of this value.
constexpr unsigned kSpeedEvery = 5;

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Case-insensitive byte comparison. std::equal over both ranges is false for differing lengths, so
// "Game" matches "game" but "game" does not match "games".
bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::string DownloadSizeText(std::int64_t totalBytes) {
  return Format("%0.2fM", static_cast<double>(totalBytes) / 1024.0 / 1024.0);
}

std::string DownloadCountText(int current, int taskCount) {
  return std::to_string(current) + "/" + std::to_string(taskCount);
}

std::string DownloadPercentText(float percent) {
  return Format("%0.2f%%", static_cast<double>(percent));
}

// From 1024 KB/s up the value switches to megabytes with one decimal: 1536 gives "1.5M/S", while
// 512 gives "512KB/S".
std::string DownloadSpeedText(int kilobytesPerSecond) {
  if (kilobytesPerSecond >= 1024) return Format("%0.1fM/S", kilobytesPerSecond / 1024.0);
  return std::to_string(kilobytesPerSecond) + "KB/S";
}

std::string DownloadErrorText(int code) {
  return "出错[" + std::to_string(code) + "]";
}

std::string DownloadRetryTooltip(const std::string& localPath) {
  return "点击重试:" + localPath;
}

std::string InstallErrorText(int result) {
  return "安装出错[" + std::to_string(result) + "]";
}

CDownloadList::CDownloadList(IInstalledSink* sink) : m_sink(sink) {}

CDownloadList::~CDownloadList() {
  Close();
}

// Cuts at the first dot, not the last: "Game.Client.exe" yields "game". Without a dot, find
// returns npos and the whole name is kept.
std::string CDownloadList::ItemNameOfProcess(std::string_view processName) {
  std::string name(processName.substr(0, processName.find('.')));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::optional<std::size_t> CDownloadList::AddDownload(std::string_view name, std::string_view processName,
                                                      std::string_view caption, std::uint16_t kindId,
                                                      std::uint16_t serverId) {
  if (m_closing) return std::nullopt;
  // Duplicates are refused regardless of case, before any item lookup.
  for (const auto& row : m_rows) {
    if (SameName(row.name, name)) return std::nullopt;
  }
  const std::string itemName = UpdateItemName(name);
  CGlobalUnits* units = CGlobalUnits::Instance();
  // A row is made only for names whose update item the global units can find; a missing units
  // instance also refuses.
  if (itemName.empty() || !units || !units->FindItem(itemName)) return std::nullopt;
  tagDownloadRow row;
  row.name = std::string(name);
  row.processName = std::string(processName);
  row.caption = std::string(caption);
  row.kindId = kindId;
  row.serverId = serverId;
  row.job = CDownloadJob::Create(itemName);
  row.job->StartPreparation();
  m_rows.push_back(std::move(row));
  return m_rows.size() - 1;
}

std::optional<std::size_t> CDownloadList::AddKindDownload(std::string_view processName,
                                                          std::string_view kindName, std::uint16_t kindId,
                                                          std::uint16_t serverId) {
  return AddDownload(ItemNameOfProcess(processName), processName, kindName, kindId, serverId);
}

bool CDownloadList::Start(std::size_t row) {
  return row < m_rows.size() && m_rows[row].job && m_rows[row].job->Advance();
}

bool CDownloadList::Stop(std::size_t row) {
  return row < m_rows.size() && m_rows[row].job && m_rows[row].job->Pause();
}

bool CDownloadList::Delete(std::size_t row) {
  if (row >= m_rows.size()) return false;
  // The job moves to m_deletedJobs rather than being dropped, so Close can still cancel it. Rows
  // after the erased one move up by one position.
  if (m_rows[row].job) m_deletedJobs.push_back(m_rows[row].job);
  m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row));
  return true;
}

std::string CDownloadList::ManualDownloadAddress(std::string_view name) const {
  CGlobalUnits* units = CGlobalUnits::Instance();
  const std::string itemName = UpdateItemName(name);
  CUpdateItem* item = units && !itemName.empty() ? units->FindItem(itemName) : nullptr;
  if (!item) return {};
  const std::string newest = item->NewestVersion();
  if (newest.empty()) return {};
  // For version "1.2.3" of item "game" this gives "<update
  // address>/game/1_2_3/__install/game.exe".
  return units->CurrentUpdateAddress() + "/" + itemName + "/" + VersionFolder(newest) + "/__install/" +
         itemName + ".exe";
}

tagDownloadRefresh CDownloadList::Refresh() {
  tagDownloadRefresh refresh;
  for (std::size_t index = 0; index < m_rows.size(); ++index) {
    tagDownloadRow& row = m_rows[index];
    // Halted and jobless rows are skipped, and a Progress result of -1 yields no change this tick.
    if (!row.job || row.halted) continue;
    tagDownloadProgress progress;
    const int current = row.job->Progress(progress);
    if (current == -1) continue;
    tagRowRefresh change;
    change.row = index;
    const int count = row.job->TaskCount();
    switch (progress.displayState) {
      case 0:
      case CDownloadJob::kShowPaused:
      case CDownloadJob::kShowRunning:
      case CDownloadJob::kShowTaskDone: {
        if (count > 1) {
          change.size = DownloadCountText(current, count);
        } else if (progress.total > 0) {
          change.size = DownloadSizeText(progress.total);
        }
        if (progress.displayState == CDownloadJob::kShowTaskDone) {
          change.status = kInstallingText;
          row.job->Install();
        }
        if (progress.displayState != CDownloadJob::kShowPaused) {
          const float percent = (count > 1 ? progress.overallRatio : progress.taskRatio) * 100.0f;
          // For multi-task jobs the bar only moves forward: an overall ratio below the shown value
          // leaves the bar and its text unchanged. A single task's ratio is always shown.
          if (count <= 1 || percent >= row.barValue) {
            row.barValue = percent;
            change.bar = percent;
            change.barText = DownloadPercentText(percent);
          }
        }
        if (++m_refreshCount % kSpeedEvery == 0) change.speed = DownloadSpeedText(progress.speed);
        break;
      }
      case CDownloadJob::kShowFailed:
        // A failure with code -1 yields no change. Any other code shows the error and offers a
        // retry naming the file's local path.
        if (progress.code == -1) continue;
        change.status = DownloadErrorText(progress.code);
        change.retryTooltip = DownloadRetryTooltip(progress.localPath);
        break;
      case CDownloadJob::kShowFinished:
        row.barValue = 100.0f;
        change.bar = 100.0f;
        if (progress.code == 0) {
          change.status = kInstalledText;
          change.removed = true;
          // The ids are copied before the erase, which destroys the row that `row` refers to.
          const std::uint16_t kindId = row.kindId, serverId = row.serverId;
          m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
          refresh.rows.push_back(std::move(change));
          if (m_rows.empty()) {
            refresh.stopRefresh = true;
            refresh.closeWindow = true;
            if (m_sink) m_sink->RaiseInstalled(kindId, serverId);
          }
          // Returning here ends the tick, so rows after the removed one wait for the next call.
          // The change's row index is the position the row had before removal.
          return refresh;
        }
        if (progress.code > 0) {
          change.status = InstallErrorText(progress.code);
          // A positive installer result halts the row for good; other nonzero codes only fill the
          // bar.
          row.halted = true;
        }
        break;
      default:
        continue;
    }
    refresh.rows.push_back(std::move(change));
  }
  // Every row that is left has stopped for good (a failed installation): nothing to refresh.
  refresh.stopRefresh = !m_rows.empty() &&
                        std::all_of(m_rows.begin(), m_rows.end(), [](const auto& row) { return row.halted; });
  return refresh;
}

void CDownloadList::Close() {
  m_closing = true;
  for (auto& row : m_rows) {
    if (row.job) row.job->Cancel();
  }
  for (auto& job : m_deletedJobs) job->Cancel();
  m_rows.clear();
  m_deletedJobs.clear();
}

}  // namespace zenvo
