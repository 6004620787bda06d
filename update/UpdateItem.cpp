/*
 * Normalises item names and gives CUpdateItem its locked accessors. Each list accessor takes the
 * item's mutex for exactly one copy, one assignment or one lookup, so a worker thread checking or
 * preparing an item never sees a list half written. The check and sync statuses live outside the
 * lock in atomics. Setters take their values by value and move them in under the lock.
 */
#include "update/UpdateItem.h"

#include <algorithm>
#include <cctype>

namespace zenvo {

std::string UpdateItemName(std::string_view name) {
  // The name is cut before it is lowered and checked: a 40-byte name keeps only its first 31
  // bytes.
  std::string lower(name.substr(0, std::min(name.size(), CUpdateItem::kMaxName)));
  // The byte goes through unsigned char because a negative char passed to tolower is undefined;
  // with the default locale only ASCII letters change.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Checked after the cut, so a long name that happens to begin ".." is still tested whole.
  if (lower.empty() || lower == "." || lower == "..") return {};
  const bool plain = std::all_of(lower.begin(), lower.end(), [](char c) {
    // Bytes below 0x20 and DEL are refused, but bytes above 0x7F pass; "Game:1" becomes "game:1",
    // then fails on the colon and yields an empty name.
    return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F && c != '/' && c != '\\' && c != ':';
  });
  return plain ? lower : std::string();
}

std::vector<std::string> CUpdateItem::Versions() const {
  std::lock_guard lock(m_mutex);
  // A copy, so the caller can walk it after the lock is released.
  return m_versions;
}

std::string CUpdateItem::NewestVersion() const {
  std::lock_guard lock(m_mutex);
  // "Newest" is only as true as the order SetVersions was given; nothing here sorts.
  return m_versions.empty() ? std::string() : m_versions.back();
}

std::string CUpdateItem::OldestVersion() const {
  std::lock_guard lock(m_mutex);
  return m_versions.empty() ? std::string() : m_versions.front();
}

std::vector<tagDownloadRecord> CUpdateItem::DownloadList() const {
  std::lock_guard lock(m_mutex);
  return m_downloads;
}

std::string CUpdateItem::FileListText() const {
  std::lock_guard lock(m_mutex);
  return m_fileListText;
}

std::string CUpdateItem::InstallerMd5() const {
  std::lock_guard lock(m_mutex);
  return m_installerMd5;
}

void CUpdateItem::SetVersions(std::vector<std::string> versions) {
  std::lock_guard lock(m_mutex);
  m_versions = std::move(versions);
}

void CUpdateItem::SetFileListText(std::string text) {
  std::lock_guard lock(m_mutex);
  m_fileListText = std::move(text);
}

void CUpdateItem::AddDownload(tagDownloadRecord record) {
  std::lock_guard lock(m_mutex);
  m_downloads.push_back(std::move(record));
}

void CUpdateItem::ClearDownloadList() {
  std::lock_guard lock(m_mutex);
  m_downloads.clear();
}

void CUpdateItem::SetInstallerMd5(std::string md5) {
  std::lock_guard lock(m_mutex);
  m_installerMd5 = std::move(md5);
}

bool CUpdateItem::FindChangeList(const std::string& folder, ChangeList& list) const {
  std::lock_guard lock(m_mutex);
  auto it = m_changeLists.find(folder);
  if (it == m_changeLists.end()) return false;
  // The list is copied out while the lock is still held.
  list = it->second;
  return true;
}

void CUpdateItem::KeepChangeList(const std::string& folder, ChangeList list) {
  std::lock_guard lock(m_mutex);
  // operator[] replaces any list already kept for the same folder.
  m_changeLists[folder] = std::move(list);
}

void CUpdateItem::ClearAfterInstall() {
  // Versions, the installer MD5 and the statuses survive this clear.
  std::lock_guard lock(m_mutex);
  m_downloads.clear();
  m_fileListText.clear();
  m_changeLists.clear();
}

}  // namespace zenvo
