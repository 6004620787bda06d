/*
 * Implements the update units: items are found or created under one lock, every server request
 * goes through RunWithRetries, and the platform configuration is reached only under m_addressLock.
 * CheckItem fetches version.txt, settles the address and decides between current and update.
 * PrepareItem then builds the download list: either the full installer for a game marked "-1", or,
 * through PrepareFiles, every file whose MD5 differs, each taken from the version folder whose
 * change list names it. WorkGuard counts running work, so the destructor can wait for it before
 * releasing libcurl.
 */
#include "update/GlobalUnits.h"

#include <system_error>
#include <thread>

#include "platform/DesktopServices.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "shell/KQEncrypt.h"
#include "shell/PlatformConfig.h"
#include "update/FileUtilities.h"

namespace zenvo {
namespace {

// More attempts than any address list allows: the rule gives up long before.
constexpr int kMaxAttempts = 2 * 16 + 1;
constexpr std::size_t kMaxInstalledListBytes = kMaxFileListBytes;
// PrepareFiles: the newest file list could not be fetched or read.
constexpr int kListUnreadable = -1;

std::string ItemBase(const std::string& base, const CUpdateItem& item) {
  return base + "/" + item.Name();
}

}  // namespace

CGlobalUnits::WorkGuard::WorkGuard(CGlobalUnits& units) : m_units(units) {
  std::lock_guard lock(m_units.m_workLock);
  ++m_units.m_workers;
}

CGlobalUnits::WorkGuard::~WorkGuard() {
  std::lock_guard lock(m_units.m_workLock);
  if (--m_units.m_workers == 0) m_units.m_workDone.notify_all();
}

CGlobalUnits::CGlobalUnits() {
  // Cleanup in the destructor runs only when this init succeeded; without it there is no shared
  // DNS cache and Share returns null.
  m_curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (m_curlReady) m_share = std::make_unique<CurlShare>();
}

CGlobalUnits::~CGlobalUnits() {
  // Transfers notice the stop at their next progress report and list requests within their
  // attempt; a running installer is waited for, as its installation thread does.
  m_stopping.store(true);
  {
    std::unique_lock lock(m_workLock);
    // Waits for every guard to end before the shared cache and libcurl's global state go, since
    // running work may still use them.
    m_workDone.wait(lock, [this] { return m_workers == 0; });
  }
  m_share.reset();
  if (m_curlReady) curl_global_cleanup();
}

CUpdateItem* CGlobalUnits::FindItem(std::string_view name) {
  std::string lower = UpdateItemName(name);
  if (lower.empty()) return nullptr;
  // Lookup and creation share one lock, so two threads asking for the same new name get one item.
  // Items are only ever added, so a returned pointer stays valid while the units live.
  std::lock_guard lock(m_itemsLock);
  for (const auto& item : m_items) {
    if (item->Name() == lower) return item.get();
  }
  m_items.push_back(std::make_unique<CUpdateItem>(std::move(lower)));
  return m_items.back().get();
}

int CGlobalUnits::HttpGet(const std::string& address, std::string& text, std::size_t maxBytes) {
  return zenvo::HttpGet(address, text, maxBytes, Share(), &m_stopping, DownloadDeadline());
}

int CGlobalUnits::HttpExists(const std::string& address) {
  return zenvo::HttpExists(address, Share(), &m_stopping, DownloadDeadline());
}

std::string CGlobalUnits::FileMd5(const std::string& path) {
  return CKQEncrypt::FileDigest(path);
}

bool CGlobalUnits::RunWithRetries(const std::function<bool(const std::string& base)>& attempt) {
  // Attempt 1 uses the current address, and each even attempt first moves on: addresses after the
  // first get two tries each (2–3, 4–5, …), the first only one. Once the platform is settled, a
  // failed first attempt ends the rule at attempt 2. A stop request ends it between attempts.
  for (int n = 1; n <= kMaxAttempts && !m_stopping.load(); ++n) {
    if (n % 2 == 0) {
      if (IsSettled() || !SelectNextUpdateAddress()) return false;
    }
    if (attempt(CurrentUpdateAddress())) return true;
  }
  return false;
}

std::string CGlobalUnits::CurrentUpdateAddress() {
  std::lock_guard lock(m_addressLock);
  auto* config = CPlatformConfig::Instance();
  return config ? config->GetCurrentUpdateAddress() : std::string();
}

bool CGlobalUnits::SelectNextUpdateAddress() {
  std::lock_guard lock(m_addressLock);
  auto* config = CPlatformConfig::Instance();
  return config && config->NextUpdateAddress() != CPlatformConfig::kNoUpdateAddress;
}

void CGlobalUnits::ResetUpdateIndex() {
  std::lock_guard lock(m_addressLock);
  if (auto* config = CPlatformConfig::Instance()) config->ResetUpdateIndex();
}

int CGlobalUnits::UpdateAddressCount() {
  std::lock_guard lock(m_addressLock);
  auto* config = CPlatformConfig::Instance();
  return config ? config->GetUpdateCount() : 0;
}

std::string CGlobalUnits::InstalledVersion(const CUpdateItem& item) {
  std::lock_guard lock(m_addressLock);
  auto* config = CPlatformConfig::Instance();
  // Without a configuration a game reads as "-1", which CheckItem and PrepareItem treat as not
  // installed.
  if (!config) return item.IsGame() ? "-1" : std::string();
  return item.IsGame() ? config->GetGameVersion(item.Name()) : config->GetPlatformVersion();
}

void CGlobalUnits::RecordInstalledVersion(const CUpdateItem& item, const std::string& version) {
  std::lock_guard lock(m_addressLock);
  auto* config = CPlatformConfig::Instance();
  if (!config) return;
  if (item.IsGame()) {
    config->SetGameVersion(item.Name(), version);
  } else {
    config->SetPlatformVersion(version);
  }
}

TransferDeadline CGlobalUnits::DownloadDeadline() const {
  std::lock_guard lock(m_deadlineLock);
  return m_deadline;
}

void CGlobalUnits::SetDownloadDeadline(const TransferDeadline& deadline) {
  std::lock_guard lock(m_deadlineLock);
  m_deadline = deadline;
}

bool CGlobalUnits::ClearWebLogin() {
  return platform::ClearCookies(deployment::kWebSiteAddress);
}

std::string CGlobalUnits::InstalledListRelative(const std::string& name) {
  return "__files/" + name + ".txt";
}

std::string CGlobalUnits::DownloadFolderRelative(const std::string& name) {
  return "__download/" + name;
}

std::string CGlobalUnits::InstalledListPath(const std::string& name) {
  return JoinPath(platform::ProgramDirectory(), InstalledListRelative(name));
}

std::string CGlobalUnits::DownloadFolder(const std::string& name) {
  return JoinPath(platform::ProgramDirectory(), DownloadFolderRelative(name));
}

std::string CGlobalUnits::ReadInstalledList(const std::string& name) const {
  std::string text;
  if (!ReadTextFile(InstalledListPath(name), text, kMaxInstalledListBytes)) text.clear();
  return text;
}

int CGlobalUnits::CheckItem(CUpdateItem* item) {
  if (!item) return kCheckUnknown;
  int status = kCheckUnknown;
  if (!item->BeginCheck(status)) return status;
  WorkGuard guard(*this);

  // Until an update address has answered, the installed version is not trusted: the first
  // check of a process compares with "0" and leaves the decision to the file comparison.
  std::string local = "0";
  if (IsSettled()) {
    local = InstalledVersion(*item);
    if (local.empty()) local = "0";
  }

  std::string versionList;
  const bool fetched = RunWithRetries([&](const std::string& base) {
    return HttpGet(ItemBase(base, *item) + "/version.txt" + NoCacheQuery(), versionList,
                   kMaxVersionListBytes) == CURLE_OK;
  });
  item->SetServerAnswered(fetched);
  // The caller gets kCheckCurrent in both branches, but the stored status differs: a settled
  // process records current, while the first failure records unknown so that a later CheckItem
  // asks again.
  if (!fetched) {
    if (IsSettled()) {
      item->SetCheckStatus(kCheckCurrent);
    } else {
      // Every address has been tried: settle on the first one and let a later call check again.
      SetSettled(true);
      ResetUpdateIndex();
      item->SetCheckStatus(kCheckUnknown);
    }
    return kCheckCurrent;
  }
  // Any answer settles the process on the address that gave it, so later checks use the installed
  // version and RunWithRetries gives up after one failed try.
  SetSettled(true);

  status = kCheckCurrent;
  // An empty answer keeps the versions the item already holds.
  if (!versionList.empty()) item->SetVersions(SplitVersionList(versionList));
  const std::string newest = item->NewestVersion();
  if (newest.empty()) {
    item->SetCheckStatus(kCheckCurrent);
    return kCheckCurrent;
  }
  // Versions compare part by part, so that 1.0.2 is an update of 1.0.1.
  if (newest != local && CompareVersions(newest, local) > 0) status = kCheckUpdate;

  if (item->IsGame()) {
    const std::string executable =
        platform::ResolveExecutable(item->Name() + ".exe", platform::ProgramDirectory());
    // A game whose executable cannot be found, has no readable file version, or is marked "-1"
    // needs an update whatever the versions say.
    if (executable.empty() || platform::ReadFileVersion(executable) == 0 || InstalledVersion(*item) == "-1") {
      status = kCheckUpdate;
    }
  }

  const std::vector<FileListEntry> installed = ParseFileList(ReadInstalledList(item->Name()));
  if (status == kCheckCurrent) {
    const std::string root = platform::ProgramDirectory();
    for (const auto& entry : installed) {
      if (!FileExists(JoinPath(root, entry.path))) {
        status = kCheckUpdate;
        break;
      }
    }
  }
  // Files still waiting from an earlier preparation keep the item an update as well.
  if (!item->DownloadList().empty()) status = kCheckUpdate;

  // An update, or an item without an installed list, counts as an update only when the newest
  // version folder publishes files.txt; otherwise the item is current.
  if (status == kCheckUpdate || installed.empty()) {
    const std::string files = "/" + VersionFolder(newest) + "/files.txt";
    const bool exists = RunWithRetries(
        [&](const std::string& base) { return HttpExists(ItemBase(base, *item) + files) == CURLE_OK; });
    status = exists ? kCheckUpdate : kCheckCurrent;
  }
  item->SetCheckStatus(status);
  return status;
}

int CGlobalUnits::FetchFileList(CUpdateItem* item) {
  if (!item) return -1;
  const std::string newest = item->NewestVersion();
  if (newest.empty()) return -1;
  const std::string files = "/" + VersionFolder(newest) + "/files.txt";
  std::string text;
  const bool fetched = RunWithRetries([&](const std::string& base) {
    return HttpGet(ItemBase(base, *item) + files + NoCacheQuery(), text, kMaxFileListBytes) == CURLE_OK;
  });
  if (!fetched) return -1;
  item->SetFileListText(std::move(text));
  return 0;
}

bool CGlobalUnits::ChangeListOf(CUpdateItem& item, const std::string& folder, ChangeList& list) {
  // A list the item already holds is used without a request; a fetched list is handed to
  // KeepChangeList, while a failed fetch keeps nothing.
  if (item.FindChangeList(folder, list)) return true;
  const std::string changes = "/" + folder + "/__files__.txt";
  std::string text;
  const bool fetched = RunWithRetries([&](const std::string& base) {
    return HttpGet(ItemBase(base, item) + changes + NoCacheQuery(), text, kMaxFileListBytes) == CURLE_OK;
  });
  if (!fetched) return false;
  list = ParseChangeList(text);
  item.KeepChangeList(folder, list);
  return true;
}

std::string CGlobalUnits::FindChangeFolder(CUpdateItem* item, std::string_view path) {
  if (!item) return {};
  const std::vector<std::string> versions = item->Versions();
  if (versions.empty()) return {};
  if (versions.size() == 1) return VersionFolder(versions.front());
  // Walks from the newest version down to the second oldest; stopping at i ≥ 1 keeps the unsigned
  // index from wrapping. Versions 1.0, 1.1, 1.2 check 1_2, then 1_1, and fall back to 1_0 without
  // fetching its list. The first list that asks for the installer ends the walk and leaves its MD5
  // in the item.
  for (std::size_t i = versions.size() - 1; i >= 1; --i) {
    const std::string folder = VersionFolder(versions[i]);
    ChangeList list;
    if (!ChangeListOf(*item, folder, list)) return {};
    if (list.needsInstaller) {
      item->SetInstallerMd5(list.installerMd5);
      return {};
    }
    if (list.Lists(path)) return folder;
  }
  return VersionFolder(versions.front());
}

tagDownloadRecord CGlobalUnits::InstallerRecord(const CUpdateItem& item, const std::string& md5) const {
  const std::string installer = item.Name() + ".exe";
  // The record has the same three fields as the file records in PrepareFiles. Item "g" at 1.2
  // gives g/1_2/__install/g.exe on the server and __install/g.exe locally.
  return {item.Name() + "/" + VersionFolder(item.NewestVersion()) + "/__install/" + installer,
          "__install/" + installer, md5};
}

int CGlobalUnits::PrepareItem(CUpdateItem* item, bool force) {
  if (!item || item->NewestVersion().empty()) return kSyncNone;
  int status = kSyncNone;
  // A prepared item returns its stored status here without new work.
  if (!item->BeginSync(status)) return status;
  WorkGuard guard(*this);
  // A new preparation builds the list from scratch.
  item->ClearDownloadList();

  // This probe uses only the current address, not the retry rule.
  if (item->IsGame() && InstalledVersion(*item) == "-1") {
    const std::string newestFolder = VersionFolder(item->NewestVersion());
    const std::string installer = "/" + newestFolder + "/__install/" + item->Name() + ".exe";
    if (HttpExists(ItemBase(CurrentUpdateAddress(), *item) + installer) == CURLE_OK) {
      if (item->FileListText().empty()) FetchFileList(item);
      // The installer is run only when its download matches the MD5 the newest change list
      // publishes for it — also for the first version of a game; without one it never runs.
      std::string md5;
      ChangeList newest;
      if (ChangeListOf(*item, newestFolder, newest) && newest.needsInstaller) md5 = newest.installerMd5;
      item->AddDownload(InstallerRecord(*item, md5));
      item->SetSyncStatus(kSyncFiles);
      return kSyncFiles;
    }
  }

  // force runs the file comparison even for an item checked as current.
  if (item->CheckStatus() == kCheckUpdate || force) {
    status = PrepareFiles(*item);
    if (status == kListUnreadable) {
      // Nothing was compared: the item is neither current nor prepared, so the next check and
      // preparation ask the server again, and no version is recorded meanwhile.
      item->ClearDownloadList();
      item->SetCheckStatus(kCheckUnknown);
      item->SetSyncStatus(kSyncNone);
      return kSyncNone;
    }
    // Any other status is final (the installer, or nothing to do); kSyncNone means the list is
    // complete and is judged below.
    if (status != kSyncNone) return status;
  }

  if (!item->DownloadList().empty()) {
    item->SetSyncStatus(kSyncFiles);
    return kSyncFiles;
  }
  // An empty list means the item is current, so the check status is set to current too.
  item->SetCheckStatus(kCheckCurrent);
  item->SetSyncStatus(kSyncNothing);
  return kSyncNothing;
}

// Compares the server's file list with the installed files. Returns the final sync status when
// the preparation ends here, 0 when the download list is complete, and kListUnreadable when the
// newest file list could not be fetched or holds no readable line (and no installed file is
// missing either).
int CGlobalUnits::PrepareFiles(CUpdateItem& item) {
  auto nothingToDo = [&item] {
    item.SetCheckStatus(kCheckCurrent);
    item.ClearDownloadList();
    item.SetSyncStatus(kSyncNothing);
    return kSyncNothing;
  };
  // A list left from an earlier preparation must not stand in for one that cannot be fetched.
  item.SetFileListText({});
  if (FetchFileList(&item) != 0) return kListUnreadable;

  const std::string root = platform::ProgramDirectory();
  const std::vector<FileListEntry> installed = ParseFileList(ReadInstalledList(item.Name()));
  // Lines whose path would leave the program directory were refused when the list was read.
  const std::vector<FileListEntry> serverList = ParseFileList(item.FileListText());
  if (!serverList.empty()) {
    // An existing file is skipped when it matches. Without an installed list its own MD5 is
    // computed; with one, the recorded MD5 is compared. A file missing from the installed list is
    // downloaded.
    for (const auto& entry : serverList) {
      const std::string local = JoinPath(root, entry.path);
      if (FileExists(local)) {
        if (installed.empty()) {
          if (SameMd5(FileMd5(local), entry.md5)) continue;
        } else if (const FileListEntry* known = FindFileListEntry(installed, entry.path)) {
          if (SameMd5(known->md5, entry.md5)) continue;
        }
      }
      const std::string folder = FindChangeFolder(&item, entry.path);
      // When no change list can place a path, the platform item reports nothing to do. A game
      // drops everything gathered so far for the full installer, with the installer MD5 held by
      // the item.
      if (folder.empty()) {
        if (!item.IsGame()) return nothingToDo();
        item.ClearDownloadList();
        item.AddDownload(InstallerRecord(item, item.InstallerMd5()));
        item.SetSyncStatus(kSyncFiles);
        return kSyncFiles;
      }
      // Each file comes from the folder whose change list names it, e.g. name/1_1/bin/a.dll, and
      // is checked against the newest list's MD5.
      item.AddDownload({item.Name() + "/" + folder + "/" + entry.path, entry.path, entry.md5});
    }
  } else if (!installed.empty()) {
    // With no readable server list, installed files that are missing come from the oldest
    // version's folder, with no MD5 to check.
    const std::string oldest = VersionFolder(item.OldestVersion());
    for (const auto& entry : installed) {
      if (!FileExists(JoinPath(root, entry.path))) {
        item.AddDownload({item.Name() + "/" + oldest + "/" + entry.path, entry.path, {}});
      }
    }
  }
  // Nothing readable and nothing missing: PrepareItem then treats the list as unreadable, not the
  // item as current.
  if (serverList.empty() && item.DownloadList().empty()) return kListUnreadable;
  return kSyncNone;
}

void CGlobalUnits::StartPrepare(std::string_view name) {
  CUpdateItem* item = FindItem(name);
  if (!item) return;
  StartWorker([this, item] { PrepareItem(item, true); });
}

bool CGlobalUnits::StartWorker(std::function<void()> work) {
  try {
    // The guard exists before the thread starts, so the destructor already waits for work that has
    // not begun. If the thread cannot start, the guard is released here and the result is false.
    auto guard = std::make_shared<WorkGuard>(*this);
    std::thread([guard, work = std::move(work)] { work(); }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace zenvo
