// The download window's rows, without drawing: one row per queued game with its download job,
// the start, stop, delete and manual-download decisions, and the 30 ms refresh that turns each
// job's progress into the texts and states of the row's controls. When the last row has been
// installed the hall controller is told (RaiseInstalled) and the window closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Messages.h"

namespace zenvo {

class CDownloadJob;

inline constexpr char kDownloadWindowClass[] = "CDownLoadWnd";
// Sent to an open download window: wParam the game kind's item, lParam the room's server id.
inline constexpr std::uint32_t kWmQueueDownload = platform::kWmUser + 2000;  // 3024
inline constexpr std::uint32_t kDownloadRefreshMs = 30;

// Fixed texts of a row.
inline constexpr char kConnectingText[] = "连接中...";
inline constexpr char kInitialSpeedText[] = "0KB/S";
inline constexpr char kDownloadingText[] = "正在下载";
inline constexpr char kPausedText[] = "暂停下载";
inline constexpr char kContinueTooltip[] = "点击继续";
inline constexpr char kInstallingText[] = "正在安装";
inline constexpr char kInstalledText[] = "安装完成";

// Texts of the refresh.
std::string DownloadSizeText(std::int64_t totalBytes);           // "%0.2fM"
std::string DownloadCountText(int current, int taskCount);       // "%d/%d"
std::string DownloadPercentText(float percent);                  // "%0.2f%%"
std::string DownloadSpeedText(int kilobytesPerSecond);           // "%0.1fM/S" from 1024 KB/s, else "%dKB/S"
std::string DownloadErrorText(int code);                         // "出错[%d]"
std::string DownloadRetryTooltip(const std::string& localPath);  // "点击重试:" and the path
std::string InstallErrorText(int result);                        // "安装出错[%d]"

// Where the hall controller learns that a game has been installed (RaiseInstalled).
class IInstalledSink {
 public:
  virtual void RaiseInstalled(std::uint16_t kindId, std::uint16_t serverId) = 0;

 protected:
  ~IInstalledSink() = default;
};

struct tagDownloadRow {
  std::string name;         // the update item
  std::string processName;  // the game client's executable
  std::string caption;      // "LBL_NAME"
  std::uint16_t kindId = 0;
  std::uint16_t serverId = 0;
  std::shared_ptr<CDownloadJob> job;
  float barValue = 0.0f;  // what "PRO_DOWN" shows
  bool halted = false;    // its installation failed: no longer refreshed
};

// Changes to one row's controls; what is not set stays as it is.
struct tagRowRefresh {
  std::size_t row = 0;                      // list position at the time of the change
  std::optional<std::string> size;          // "LBL_SIZE"
  std::optional<std::string> speed;         // "LBL_SPEED"
  std::optional<std::string> status;        // "LBL_DISP"
  std::optional<float> bar;                 // "PRO_DOWN", 0–100
  std::optional<std::string> barText;       // the bar's text
  std::optional<std::string> retryTooltip;  // show "BTN_START" with this tooltip, hide "BTN_STOP"
  bool removed = false;                     // the row left the list; the rows after it moved up
};

struct tagDownloadRefresh {
  std::vector<tagRowRefresh> rows;
  bool stopRefresh = false;  // kill the refresh timer
  bool closeWindow = false;  // the last row was installed; RaiseInstalled has been called
};

class CDownloadList {
 public:
  // `sink` is not owned and may be null.
  explicit CDownloadList(IInstalledSink* sink);
  // Close().
  ~CDownloadList();
  CDownloadList(const CDownloadList&) = delete;
  CDownloadList& operator=(const CDownloadList&) = delete;

  // The item name of a game client: its process name up to the first ".", lower-cased.
  static std::string ItemNameOfProcess(std::string_view processName);

  // Queues a game: a row with a new job, the item looked up and its preparation started. The
  // new row's list position, or nothing while closing, for a name already queued (without
  // regard to case) or a name that cannot be an update item. The new row shows `caption`,
  // kConnectingText and kInitialSpeedText.
  std::optional<std::size_t> AddDownload(std::string_view name, std::string_view processName,
                                         std::string_view caption, std::uint16_t kindId,
                                         std::uint16_t serverId);
  // kWmQueueDownload and the first opening: the name comes from the kind's process name.
  std::optional<std::size_t> AddKindDownload(std::string_view processName, std::string_view kindName,
                                             std::uint16_t kindId, std::uint16_t serverId);

  // "BTN_START": true → "LBL_DISP" kDownloadingText, show "BTN_STOP", hide "BTN_START".
  bool Start(std::size_t row);
  // "BTN_STOP": true → kPausedText, show "BTN_START" with kContinueTooltip, hide "BTN_STOP".
  bool Stop(std::size_t row);
  // "BTN_DELETE": the row leaves the list. Its job goes on but is never refreshed or installed;
  // it is cancelled when the window closes.
  bool Delete(std::size_t row);
  // "BTN_GWXZ": the address of the game's full installer on the current update server, for the
  // player's browser; empty when the item has no versions yet.
  std::string ManualDownloadAddress(std::string_view name) const;

  // The 30 ms timer.
  tagDownloadRefresh Refresh();
  // The window closes: no more rows are queued and every job (also of deleted rows) is cancelled.
  void Close();

  bool IsClosing() const { return m_closing; }
  std::size_t RowCount() const { return m_rows.size(); }
  const tagDownloadRow& Row(std::size_t row) const { return m_rows.at(row); }

 private:
  IInstalledSink* m_sink;
  std::vector<tagDownloadRow> m_rows;
  std::vector<std::shared_ptr<CDownloadJob>> m_deletedJobs;
  unsigned m_refreshCount = 0;  // every fifth row refresh shows the speed
  bool m_closing = false;
};

}  // namespace zenvo
