#include "toolkit/ItemSkin.h"

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "toolkit/Manager.h"

namespace zenvo::toolkit {
namespace {

struct Entry {
  std::string path;
  std::string text;
  off_t size = 0;
  timespec modified{};
};

struct Cache {
  std::mutex mutex;
  std::map<std::string, Entry, std::less<>> entries;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

bool SameStamp(const Entry& entry, const struct stat& st) {
  return entry.size == st.st_size && entry.modified.tv_sec == st.st_mtim.tv_sec &&
         entry.modified.tv_nsec == st.st_mtim.tv_nsec;
}

// The text of the skin file `file` of the manager's skin folder, read again only when its size
// or time changed; empty when it cannot be kept (outside the folder, missing, large, unreadable).
// Entries are keyed by folder and name, so the path is resolved once per file.
std::string CachedText(const CManagerUI& manager, std::string_view file) {
  std::string key = manager.GetSkinFolder();
  key.push_back('\0');
  key.append(file);
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  auto it = cache.entries.find(key);
  std::string path;
  if (it != cache.entries.end()) {
    path = it->second.path;
  } else if (auto resolved = manager.ResolvePath(file)) {
    path = *resolved;
  } else {
    return {};
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      static_cast<std::size_t>(st.st_size) > CItemSkinCache::kMaxCachedBytes) {
    if (it != cache.entries.end()) cache.entries.erase(it);
    return {};
  }
  if (it != cache.entries.end()) {
    if (SameStamp(it->second, st)) return it->second.text;
    cache.entries.erase(it);
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in || text.str().size() != static_cast<std::size_t>(st.st_size)) return {};
  if (cache.entries.size() >= CItemSkinCache::kMaxEntries) cache.entries.erase(cache.entries.begin());
  cache.entries[key] = Entry{path, text.str(), st.st_size, st.st_mtim};
  return text.str();
}

bool IsSkinText(std::string_view fileOrText) {
  const std::size_t first = fileOrText.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  return first != std::string_view::npos && fileOrText[first] == '<';
}

}  // namespace

CControlUI* CItemSkinCache::Build(std::string_view file, CManagerUI* manager, CContainerUI* parent,
                                  const CSkinBuilder::Options* options) {
  if (!manager || IsSkinText(file)) return CSkinBuilder::Build(file, manager, parent, options);
  const std::string text = CachedText(*manager, file);
  // Kept text that does not start like a skin falls back to the file, so errors name the file.
  if (text.empty() || !IsSkinText(text)) return CSkinBuilder::Build(file, manager, parent, options);
  CControlUI* built = CSkinBuilder::Build(text, manager, parent, options);
  if (!built && options && options->error) {
    // Build once more from the file so the error names it.
    return CSkinBuilder::Build(file, manager, parent, options);
  }
  return built;
}

void CItemSkinCache::Clear() {
  std::lock_guard lock(TheCache().mutex);
  TheCache().entries.clear();
}

std::size_t CItemSkinCache::CachedCount() {
  std::lock_guard lock(TheCache().mutex);
  return TheCache().entries.size();
}

}  // namespace zenvo::toolkit
