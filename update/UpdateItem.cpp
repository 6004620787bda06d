#include "update/UpdateItem.h"

namespace zenvo {

std::vector<std::string> CUpdateItem::Versions() const {
  std::lock_guard lock(m_mutex);
  return m_versions;
}

std::string CUpdateItem::NewestVersion() const {
  std::lock_guard lock(m_mutex);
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
  list = it->second;
  return true;
}

void CUpdateItem::KeepChangeList(const std::string& folder, ChangeList list) {
  std::lock_guard lock(m_mutex);
  m_changeLists[folder] = std::move(list);
}

void CUpdateItem::ClearAfterInstall() {
  std::lock_guard lock(m_mutex);
  m_downloads.clear();
  m_fileListText.clear();
  m_changeLists.clear();
}

}  // namespace zenvo
