/*
 * Maps the settings store onto two SQLite tables: `keys` forms a tree through `parent` ids with 0
 * as the root, and `vals` holds each key's typed values by key id. Each public method first calls
 * Open, which on first use creates the private folder and file, opens the database, and creates
 * the tables. A failed open is remembered, so later calls return false or empty without trying
 * again. Paths become key ids in FindKey under the recursive mutex. CreateKey and DeleteKey run
 * their several statements inside one immediate transaction. The typed Read and Write helpers all
 * go through WriteValue and ReadValue, which store the type beside the number and the data.
 */
#include "platform/SettingsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace zenvo::platform {
namespace {

// Splits "A\B\\C" into its non-empty parts; "/" counts as a separator too.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The loop runs one step past the end so the last part is flushed. Example: "A\B\\C" gives "A",
  // "B", "C", because the empty run between the two backslashes has i == start and is skipped. An
  // empty path gives no parts, which FindKey resolves to the root, id 0.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Owns one prepared statement and finalizes it on scope exit. If prepare fails, m_stmt stays null,
// so Step and Run return false instead of stepping.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
  ~Statement() { sqlite3_finalize(m_stmt); }
  Statement& Bind(int i, std::int64_t v) {
    sqlite3_bind_int64(m_stmt, i, v);
    return *this;
  }
  Statement& Bind(int i, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string_view only has to live until the
    // bind returns.
    sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int i, std::string_view v) {
    sqlite3_bind_blob(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // Step is for queries and is true only while a row is available. Run is for statements run for
  // their effect, and accepts DONE or ROW.
  bool Step() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_ROW; }
  bool Run() {
    if (!m_stmt) return false;
    int rc = sqlite3_step(m_stmt);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
  }
  std::int64_t Int(int col) { return sqlite3_column_int64(m_stmt, col); }
  // Reads through the blob accessor so text and blob columns both come back with their exact byte
  // count, embedded NULs included. An SQL NULL gives an empty string.
  std::string Text(int col) {
    const void* p = sqlite3_column_blob(m_stmt, col);
    int n = sqlite3_column_bytes(m_stmt, col);
    return p ? std::string(static_cast<const char*>(p), n) : std::string();
  }

 private:
  sqlite3_stmt* m_stmt = nullptr;
};

// Errors from create_directories are swallowed. The result is true when the folder could be set to
// 0700, or when chmod was refused with EPERM. Open ignores this result.
bool MakePrivateFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return ::chmod(dir.c_str(), 0700) == 0 || errno == EPERM;
}

}  // namespace

// db stays null until Open succeeds. failed latches a failed open so it is not retried.
struct SettingsStore::Impl {
  std::recursive_mutex mutex;
  sqlite3* db = nullptr;
  bool failed = false;
};

// The function-local static is built on the first call. The database itself opens later, on first
// use, through Open.
SettingsStore& SettingsStore::Instance() {
  static SettingsStore store(DefaultPath());
  return store;
}

// Empty environment values count as unset. Example: with no ZENVO_SETTINGS_DB or XDG_CONFIG_HOME
// and HOME=/home/u, the result is /home/u/.config/zenvo/registry.db. With no HOME either, a
// per-uid folder under /tmp is used.
std::string SettingsStore::DefaultPath() {
  if (const char* env = std::getenv("ZENVO_SETTINGS_DB"); env && *env) return env;
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".config";
  } else {
    base = "/tmp/zenvo-config-" + std::to_string(::getuid());
  }
  return (base / "zenvo" / "registry.db").string();
}

SettingsStore::SettingsStore(std::string path) : m_path(std::move(path)), m_impl(std::make_unique<Impl>()) {}

SettingsStore::~SettingsStore() {
  if (m_impl->db) sqlite3_close(m_impl->db);
}

// Opening happens on demand, so asking whether the store is open is itself an attempt to open it.
bool SettingsStore::IsOpen() {
  return Open();
}

bool SettingsStore::Open() {
  std::lock_guard lock(m_impl->mutex);
  if (m_impl->db) return true;
  if (m_impl->failed) return false;
  std::filesystem::path file(m_path);
  if (file.has_parent_path()) MakePrivateFolder(file.parent_path());
  // Create the file private before SQLite sees it; its journal files take the same mode.
  int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // fchmod also narrows a file that already existed with wider permissions, which the mode given
  // to open would not change.
  if (fd >= 0) {
    ::fchmod(fd, 0600);
    ::close(fd);
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    m_impl->failed = true;
    return false;
  }
  // Another process (launcher or hall) may hold the write lock, so a statement waits up to 10
  // seconds before failing busy.
  sqlite3_busy_timeout(db, 10000);
  // WAL lets readers proceed during another connection's write, and synchronous=FULL makes each
  // commit durable. NOCASE makes key and value names case-insensitive (ASCII letters only).
  // UNIQUE(parent, name) is what lets CreateKey use INSERT OR IGNORE. PRIMARY KEY(key, name) is
  // what lets WriteValue replace an existing value.
  const char* setup =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
      " name TEXT NOT NULL COLLATE NOCASE, UNIQUE(parent, name));"
      "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL COLLATE NOCASE,"
      " type INTEGER NOT NULL, num INTEGER, data BLOB, PRIMARY KEY(key, name));";
  if (sqlite3_exec(db, setup, nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    m_impl->failed = true;
    return false;
  }
  m_impl->db = db;
  return true;
}

// Callers must have opened the store and must hold the mutex. Each part costs one SELECT under the
// previous id. Example: for "A\B", the first lookup finds A under 0, the second finds B under A's
// id. A missing part anywhere gives nothing.
std::optional<std::int64_t> SettingsStore::FindKey(std::string_view path) {
  std::int64_t id = 0;  // the root
  for (auto part : SplitPath(path)) {
    Statement st(m_impl->db, "SELECT id FROM keys WHERE parent=?1 AND name=?2");
    st.Bind(1, id).Bind(2, part);
    if (!st.Step()) return std::nullopt;
    id = st.Int(0);
  }
  return id;
}

bool SettingsStore::KeyExists(std::string_view path) {
  if (!Open()) return false;
  std::lock_guard lock(m_impl->mutex);
  return FindKey(path).has_value();
}

bool SettingsStore::CreateKey(std::string_view path) {
  if (!Open()) return false;
  std::lock_guard lock(m_impl->mutex);
  // IMMEDIATE takes the write lock before the first insert, so no other process can write between
  // the inserts and the id lookups.
  if (sqlite3_exec(m_impl->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  std::int64_t id = 0;
  bool ok = true;
  for (auto part : SplitPath(path)) {
    // An existing key is left untouched and the SELECT fetches its id, so creating a key that
    // already exists succeeds. An empty path commits nothing and returns true.
    Statement ins(m_impl->db, "INSERT OR IGNORE INTO keys(parent, name) VALUES(?1, ?2)");
    ins.Bind(1, id).Bind(2, part);
    Statement sel(m_impl->db, "SELECT id FROM keys WHERE parent=?1 AND name=?2");
    sel.Bind(1, id).Bind(2, part);
    if (!ins.Run() || !sel.Step()) {
      ok = false;
      break;
    }
    id = sel.Int(0);
  }
  // Rolling back on failure keeps half-created parent chains out of the table.
  sqlite3_exec(m_impl->db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  return ok;
}

bool SettingsStore::DeleteKey(std::string_view path) {
  // An empty path would resolve to the root, so it is refused before any transaction starts.
  if (!Open() || SplitPath(path).empty()) return false;
  std::lock_guard lock(m_impl->mutex);
  if (sqlite3_exec(m_impl->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  auto id = FindKey(path);
  bool ok = id.has_value();
  if (ok) {
    // Depth first: collect the whole subtree, then delete values and keys.
    std::vector<std::int64_t> order{*id};
    // order grows while it is being walked, so each key's children are appended after it. Example:
    // A with child B with child C gives [A, B, C].
    for (size_t i = 0; i < order.size(); ++i) {
      Statement st(m_impl->db, "SELECT id FROM keys WHERE parent=?1");
      st.Bind(1, order[i]);
      while (st.Step()) order.push_back(st.Int(0));
    }
    // Walking the list in reverse deletes children before parents, and each key's values before
    // the key itself. The first failure stops the loop and rolls back the whole subtree.
    for (auto it = order.rbegin(); ok && it != order.rend(); ++it) {
      Statement dv(m_impl->db, "DELETE FROM vals WHERE key=?1");
      Statement dk(m_impl->db, "DELETE FROM keys WHERE id=?1");
      ok = dv.Bind(1, *it).Run() && dk.Bind(1, *it).Run();
    }
  }
  sqlite3_exec(m_impl->db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  return ok;
}

std::vector<std::string> SettingsStore::SubKeys(std::string_view path) {
  std::vector<std::string> names;
  if (!Open()) return names;
  std::lock_guard lock(m_impl->mutex);
  auto id = FindKey(path);
  if (!id) return names;
  // AUTOINCREMENT ids only grow, so ordering by id gives creation order.
  Statement st(m_impl->db, "SELECT name FROM keys WHERE parent=?1 ORDER BY id");
  st.Bind(1, *id);
  while (st.Step()) names.push_back(st.Text(0));
  return names;
}

// The whole list is re-read on every call, so indexing while keys are being added or deleted can
// skip or repeat a name.
std::optional<std::string> SettingsStore::SubKeyName(std::string_view path, std::size_t index) {
  auto names = SubKeys(path);
  if (index >= names.size()) return std::nullopt;
  return names[index];
}

bool SettingsStore::WriteValue(std::string_view path, std::string_view name, ValueType type,
                               std::int64_t number, std::string_view data) {
  if (!Open()) return false;
  std::lock_guard lock(m_impl->mutex);
  auto id = FindKey(path);
  if (!id) return false;
  // A value with the same name (case-insensitive) is replaced whatever its old type.
  Statement st(m_impl->db,
               "INSERT OR REPLACE INTO vals(key, name, type, num, data) VALUES(?1, ?2, ?3, ?4, ?5)");
  st.Bind(1, *id).Bind(2, name).Bind(3, static_cast<std::int64_t>(type)).Bind(4, number).BindBlob(5, data);
  return st.Run();
}

std::optional<SettingsValue> SettingsStore::ReadValue(std::string_view path, std::string_view name,
                                                      ValueType type) {
  if (!Open()) return std::nullopt;
  std::lock_guard lock(m_impl->mutex);
  auto id = FindKey(path);
  if (!id) return std::nullopt;
  Statement st(m_impl->db, "SELECT type, num, data, name FROM vals WHERE key=?1 AND name=?2");
  st.Bind(1, *id).Bind(2, name);
  // A stored type that differs from the requested one counts as missing. Example: a Text value
  // read through ReadNumber gives nothing.
  if (!st.Step() || st.Int(0) != static_cast<std::int64_t>(type)) return std::nullopt;
  // The name returned is the stored spelling, which may differ in case from the name asked for.
  return SettingsValue{st.Text(3), type, static_cast<std::uint32_t>(st.Int(1)), st.Text(2)};
}

bool SettingsStore::WriteNumber(std::string_view path, std::string_view name, std::uint32_t value) {
  return WriteValue(path, name, ValueType::Number, value, {});
}
bool SettingsStore::WriteText(std::string_view path, std::string_view name, std::string_view utf8) {
  return WriteValue(path, name, ValueType::Text, 0, utf8);
}
bool SettingsStore::WriteBytes(std::string_view path, std::string_view name, std::string_view bytes) {
  return WriteValue(path, name, ValueType::Bytes, 0, bytes);
}

std::optional<std::uint32_t> SettingsStore::ReadNumber(std::string_view path, std::string_view name) {
  auto v = ReadValue(path, name, ValueType::Number);
  if (!v) return std::nullopt;
  return v->number;
}
std::optional<std::string> SettingsStore::ReadText(std::string_view path, std::string_view name) {
  auto v = ReadValue(path, name, ValueType::Text);
  if (!v) return std::nullopt;
  return std::move(v->data);
}
std::optional<std::string> SettingsStore::ReadBytes(std::string_view path, std::string_view name) {
  auto v = ReadValue(path, name, ValueType::Bytes);
  if (!v) return std::nullopt;
  return std::move(v->data);
}

bool SettingsStore::DeleteValue(std::string_view path, std::string_view name) {
  if (!Open()) return false;
  std::lock_guard lock(m_impl->mutex);
  auto id = FindKey(path);
  if (!id) return false;
  Statement st(m_impl->db, "DELETE FROM vals WHERE key=?1 AND name=?2");
  st.Bind(1, *id).Bind(2, name);
  // sqlite3_changes makes deleting a value that was not there return false, even though the
  // statement itself succeeded.
  return st.Run() && sqlite3_changes(m_impl->db) > 0;
}

std::vector<SettingsValue> SettingsStore::Values(std::string_view path) {
  std::vector<SettingsValue> values;
  if (!Open()) return values;
  std::lock_guard lock(m_impl->mutex);
  auto id = FindKey(path);
  if (!id) return values;
  // The rows come back in insertion order. A value rewritten through INSERT OR REPLACE is a newly
  // inserted row.
  Statement st(m_impl->db, "SELECT name, type, num, data FROM vals WHERE key=?1 ORDER BY rowid");
  st.Bind(1, *id);
  while (st.Step()) {
    values.push_back(SettingsValue{st.Text(0), static_cast<ValueType>(st.Int(1)),
                                   static_cast<std::uint32_t>(st.Int(2)), st.Text(3)});
  }
  return values;
}

}  // namespace zenvo::platform
