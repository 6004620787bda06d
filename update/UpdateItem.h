// An update item: one updatable product ("plaza" for the hall program, a game by its client's
// executable name) with the versions the update server publishes, the files to download and
// the outcome of its check and preparation. Items live as long as the global units.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "update/FileLists.h"

namespace zenvo {

// One file to download: where it is on the update server, where it goes below the program
// directory, and its MD5 (empty when unknown).
struct tagDownloadRecord {
  std::string remote;  // relative to the current update address, "/"-separated
  std::string local;   // relative to the program directory, "/"-separated
  std::string md5;     // 32 hexadecimal digits or empty

  bool operator==(const tagDownloadRecord&) const = default;
};

// Check status.
inline constexpr int kCheckUnknown = 0;
inline constexpr int kChecking = 1;
inline constexpr int kCheckCurrent = 2;
inline constexpr int kCheckUpdate = 3;
// Sync status.
inline constexpr int kSyncNone = 0;
inline constexpr int kSyncPreparing = 1;
inline constexpr int kSyncFiles = 2;
inline constexpr int kSyncNothing = 3;

// The name of the hall program's own item.
inline constexpr const char* kPlazaItemName = "plaza";

// The item name of `name`: lower-cased and cut to CUpdateItem::kMaxName characters; empty when
// it cannot name an item (empty, ".", "..", or with a separator, colon or control character),
// since it becomes a folder name below "__download" and a part of addresses.
std::string UpdateItemName(std::string_view name);

class CUpdateItem {
 public:
  // Names hold at most 31 characters.
  static constexpr std::size_t kMaxName = 31;

  explicit CUpdateItem(std::string name) : m_name(std::move(name)) {}
  CUpdateItem(const CUpdateItem&) = delete;
  CUpdateItem& operator=(const CUpdateItem&) = delete;

  const std::string& Name() const { return m_name; }
  // A game, unless this is the hall program's own item.
  bool IsGame() const { return m_name != kPlazaItemName; }

  // Statuses are read and written whole: checks and preparations run on worker threads.
  int CheckStatus() const { return m_checkStatus.load(); }
  void SetCheckStatus(int status) { m_checkStatus.store(status); }
  int SyncStatus() const { return m_syncStatus.load(); }
  void SetSyncStatus(int status) { m_syncStatus.store(status); }
  // Whether the last check of the item heard from an update address (false until one has, and
  // after a check that every address left unanswered).
  bool ServerAnswered() const { return m_serverAnswered.load(); }
  void SetServerAnswered(bool answered) { m_serverAnswered.store(answered); }
  // Moves the check status from unknown to checking in one step; false, with the status as it
  // stood in `status`, when it was not unknown.
  bool BeginCheck(int& status) {
    status = kCheckUnknown;
    return m_checkStatus.compare_exchange_strong(status, kChecking);
  }
  // The same for the sync status: not prepared → preparing.
  bool BeginSync(int& status) {
    status = kSyncNone;
    return m_syncStatus.compare_exchange_strong(status, kSyncPreparing);
  }

  // Copies of the lists, taken under the item's lock.
  std::vector<std::string> Versions() const;
  // The newest (last) and oldest (first) version, empty when there is none.
  std::string NewestVersion() const;
  std::string OldestVersion() const;
  std::vector<tagDownloadRecord> DownloadList() const;
  std::string FileListText() const;
  std::string InstallerMd5() const;

  void SetVersions(std::vector<std::string> versions);
  void SetFileListText(std::string text);
  void AddDownload(tagDownloadRecord record);
  void ClearDownloadList();
  void SetInstallerMd5(std::string md5);
  // The change list of a version folder, once fetched; false when it has not been fetched.
  bool FindChangeList(const std::string& folder, ChangeList& list) const;
  void KeepChangeList(const std::string& folder, ChangeList list);
  // After an installation: the download list, the file list text and the change lists go.
  void ClearAfterInstall();

 private:
  const std::string m_name;
  std::atomic<int> m_checkStatus{kCheckUnknown};
  std::atomic<int> m_syncStatus{kSyncNone};
  std::atomic<bool> m_serverAnswered{false};
  mutable std::mutex m_mutex;  // guards everything below, held only for one access
  std::vector<std::string> m_versions;
  std::vector<tagDownloadRecord> m_downloads;
  std::string m_fileListText;
  std::map<std::string, ChangeList> m_changeLists;
  std::string m_installerMd5;
};

}  // namespace zenvo
