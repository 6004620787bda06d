// The global units: the update items of the process and the work on them — checking an
// item's published version, building the list of files to download by MD5, the retry rule
// over the update addresses — with libcurl's global state and the DNS cache all transfers
// share. One process-wide instance, created with the application object.
//
// The file, number and text helpers kept with it live in FileUtilities.h, AmountText.h,
// EmailAddress.h and SkinNumber.h.
//
// Update server layout below the current update address (base):
//   base/<name>/version.txt               versions, "," separated, oldest first
//   base/<name>/<folder>/files.txt        the complete file list of a version ("path MD5")
//   base/<name>/<folder>/__files__.txt    the files changed in that version; a first line
//                                         holding "__install" asks for the full installer
//   base/<name>/<folder>/__install/<name>.exe   a game's full installer
//   base/<name>/<folder>/<path>           one file of that version
// Local layout below the program directory: "__files/<name>.txt" the installed file list,
// "__download/<name>/<path>" files waiting to be moved into place.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ProcessWide.h"
#include "update/FileLists.h"
#include "update/HttpClient.h"
#include "update/UpdateItem.h"

namespace zenvo {

class CGlobalUnits : public ProcessWide<CGlobalUnits> {
 public:
  CGlobalUnits();
  // Asks running update work to stop and waits until it has.
  ~CGlobalUnits();

  // The item named `name` (lower-cased, at most 31 characters), created on first lookup.
  // Null for a name that cannot be an item: empty, or not a plain file name.
  CUpdateItem* FindItem(std::string_view name);

  // The item's check status after comparing its installed version and files with the update
  // server; a status other than unknown is returned without any request.
  int CheckItem(CUpdateItem* item);
  // Builds the item's download list: 0 without versions, else the sync status (2 files to
  // download, 3 nothing to download). A prepared item returns its stored status. When the
  // newest file list cannot be fetched or read it is 0 as well, and the item is left unchecked
  // and unprepared, so that a later check sees the update again.
  int PrepareItem(CUpdateItem* item, bool force);
  // PrepareItem(FindItem(name), true) on a new thread; returns at once.
  void StartPrepare(std::string_view name);
  // Fetches the newest version's file list into the item: 0, or −1 when every address failed.
  int FetchFileList(CUpdateItem* item);
  // The folder of the newest version whose change list names `path`, the oldest version's
  // folder when none does, and empty when the full installer is needed or a change list
  // could not be fetched.
  std::string FindChangeFolder(CUpdateItem* item, std::string_view path);

  // Fetches a text of at most `maxBytes`: 0, or the libcurl error code.
  int HttpGet(const std::string& address, std::string& text, std::size_t maxBytes = kMaxFileListBytes);
  // 0 when the server has `address`, or the libcurl error code.
  int HttpExists(const std::string& address);
  // MD5 of a file as 32 lower-case hexadecimal digits; empty when it cannot be read.
  static std::string FileMd5(const std::string& path);

  // The retry rule over the update addresses. Attempt n (from 1) runs `attempt` with the base
  // address current at that moment; before every even attempt it gives up when the platform
  // has settled on an address, and otherwise moves to the next update address, giving up when
  // there is none. True when an attempt succeeded.
  bool RunWithRetries(const std::function<bool(const std::string& base)>& attempt);

  // Set once an update address has answered (or every address has been tried).
  bool IsSettled() const { return m_settled.load(); }
  void SetSettled(bool settled) { m_settled.store(settled); }

  // The update addresses of the platform configuration, read and moved under one lock since
  // checks and downloads run on several threads.
  std::string CurrentUpdateAddress();
  // Moves to the next update address; false when there is none.
  bool SelectNextUpdateAddress();
  void ResetUpdateIndex();
  int UpdateAddressCount();
  // The installed version of an item ("UserSet.ini": the platform version for "plaza", a
  // game's version otherwise); empty when unknown.
  std::string InstalledVersion(const CUpdateItem& item);
  void RecordInstalledVersion(const CUpdateItem& item, const std::string& version);

  // Clears the platform web site's login cookies ("UserID", "Accounts", "Password").
  bool ClearWebLogin();

  // The overall deadline of every download (TransferDeadline); the default unless changed.
  TransferDeadline DownloadDeadline() const;
  void SetDownloadDeadline(const TransferDeadline& deadline);

  // The DNS cache shared by every transfer.
  CURLSH* Share() const { return m_share ? m_share->Handle() : nullptr; }
  // Set while the units go away: running transfers end at their next progress report.
  const std::atomic<bool>& Stopping() const { return m_stopping; }

  // Background work (checks, preparations, transfers, installations) holds a guard so that
  // the units outlive it.
  class WorkGuard {
   public:
    explicit WorkGuard(CGlobalUnits& units);
    ~WorkGuard();
    WorkGuard(const WorkGuard&) = delete;
    WorkGuard& operator=(const WorkGuard&) = delete;

   private:
    CGlobalUnits& m_units;
  };

  // Runs `work` on a new detached thread that holds a WorkGuard; false when no thread could
  // be started.
  bool StartWorker(std::function<void()> work);

  // Paths of the local layout.
  static std::string InstalledListPath(const std::string& name);
  static std::string DownloadFolder(const std::string& name);
  // The same relative to the program directory.
  static std::string InstalledListRelative(const std::string& name);
  static std::string DownloadFolderRelative(const std::string& name);

 private:
  // Reads and parses the installed file list of an item (empty when missing).
  std::string ReadInstalledList(const std::string& name) const;
  // The change list of a version folder, fetched once with the retry rule.
  bool ChangeListOf(CUpdateItem& item, const std::string& folder, ChangeList& list);
  // The download record of the full installer in the newest version folder.
  tagDownloadRecord InstallerRecord(const CUpdateItem& item, const std::string& md5) const;
  int PrepareFiles(CUpdateItem& item);

  bool m_curlReady = false;
  std::unique_ptr<CurlShare> m_share;
  std::atomic<bool> m_settled{false};
  std::atomic<bool> m_stopping{false};

  std::mutex m_itemsLock;
  std::vector<std::unique_ptr<CUpdateItem>> m_items;

  // Every use of the platform configuration (update addresses, versions) from the units, which
  // run on several threads, goes through this lock.
  std::mutex m_addressLock;

  mutable std::mutex m_deadlineLock;
  TransferDeadline m_deadline;

  std::mutex m_workLock;
  std::condition_variable m_workDone;
  int m_workers = 0;
};

}  // namespace zenvo
