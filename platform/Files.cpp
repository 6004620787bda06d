/*
 * Locates the running program and its name, changes and reads the working folder, moves files with
 * replacement, walks folder trees and reads a version record stamped inside executables. The
 * program folder is computed on the first call and cached under a mutex. SetProgramDirectory
 * overwrites that cache, and an empty folder given to it makes the next call compute the folder
 * again. ReadFileVersion scans the file for a marker that is followed by four 16-bit parts and an
 * end marker.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace zenvo::platform {
namespace fs = std::filesystem;

namespace {
// Empty means the folder has not been computed yet.
std::mutex g_dirMutex;
std::string g_programDir;

// The version stamp marker, kept scrambled here so that this code never matches itself.
std::array<char, 16> Marker() {
  const unsigned char scrambled[16] = {0x25, 0x00, 0x3f, 0x34, 0x2c, 0x35, 0x1c, 0x33,
                                       0x36, 0x3f, 0x0c, 0x3f, 0x28, 0x29, 0x5b, 0x58};
  std::array<char, 16> m{};
  for (int i = 0; i < 16; ++i) m[i] = static_cast<char>(scrambled[i] ^ 0x5A);
  return m;
}
// The end marker is kept scrambled the same way, and both markers are rebuilt on each call.
std::array<char, 8> EndMarker() {
  const unsigned char scrambled[8] = {0x59, 0x0c, 0x3f, 0x28, 0x1f, 0x34, 0x3e, 0x5e};
  std::array<char, 8> m{};
  for (int i = 0; i < 8; ++i) m[i] = static_cast<char>(scrambled[i] ^ 0x5A);
  return m;
}
}  // namespace

std::string ProgramDirectory() {
  std::lock_guard lock(g_dirMutex);
  if (!g_programDir.empty()) return g_programDir;
  // The variable wins only when it is set and non-empty; an empty value falls through to
  // /proc/self/exe.
  if (const char* env = std::getenv("ZENVO_PROGRAM_DIR"); env && *env) {
    g_programDir = env;
  } else {
    char buf[PATH_MAX];
    // readlink does not terminate the buffer, so one byte is kept free for the terminator. On
    // failure, the working folder stands in.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n > 0) {
      buf[n] = '\0';
      g_programDir = fs::path(buf).parent_path().string();
    } else {
      g_programDir = fs::current_path().string();
    }
  }
  while (g_programDir.size() > 1 && g_programDir.back() == '/') g_programDir.pop_back();
  return g_programDir;
}

void SetProgramDirectory(const std::string& folder) {
  std::lock_guard lock(g_dirMutex);
  g_programDir = folder;
  while (g_programDir.size() > 1 && g_programDir.back() == '/') g_programDir.pop_back();
}

// stem drops only the last extension, so "/opt/x/app.bin" gives "app".
std::string ProgramName() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  buf[n] = '\0';
  return fs::path(buf).stem().string();
}

bool SetCurrentDirectory(const std::string& folder) {
  return ::chdir(folder.c_str()) == 0;
}

std::string CurrentDirectory() {
  std::error_code ec;
  return fs::current_path(ec).string();
}

bool MoveFileReplace(const std::string& from, const std::string& to) {
  // A plain rename replaces the target in one step. Only a cross-device failure (EXDEV) falls back
  // to copying; any other error fails.
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  std::string temp = to + ".zenvo-move";
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in);
    return false;
  }
  std::vector<char> buf(1 << 16);
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    // write may take fewer bytes than asked, so the rest of the block is written until none is
    // left.
    for (ssize_t off = 0; off < n;) {
      ssize_t w = ::write(out, buf.data() + off, static_cast<size_t>(n - off));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      off += w;
    }
    if (!ok) break;
  }
  struct stat st {};
  // The copy takes the source's permission bits and is synced before the rename, so the target
  // appears with all its data.
  if (ok && ::fstat(in, &st) == 0) ::fchmod(out, st.st_mode & 07777);
  ok = ok && ::fsync(out) == 0;
  ::close(in);
  ok = ::close(out) == 0 && ok;
  // The source is removed only after the copy has taken the target's name; otherwise the temporary
  // is deleted and the source stays.
  if (ok && ::rename(temp.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  ::unlink(temp.c_str());
  return false;
}

bool WalkDirectory(const std::string& root, const std::function<bool(const std::string&)>& visit) {
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  if (ec) return false;
  for (fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return false;
    // is_regular_file follows links, so links to regular files are skipped by the separate
    // is_symlink test.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    std::string rel = fs::relative(it->path(), root, ec).generic_string();
    // A visitor that stops the walk still counts as success; only an iterator error gives false.
    if (!visit(rel)) return true;
  }
  return true;
}

std::uint64_t ReadFileVersion(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  const auto marker = Marker();
  const auto endMarker = EndMarker();
  // A record is the 16-byte marker, four 16-bit parts (8 bytes), then the 8-byte end marker at
  // offset 24.
  constexpr size_t kRecord = 16 + 8 + 8;
  std::vector<char> buf(1 << 20);
  std::string carry;
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    std::string chunk = carry + std::string(buf.data(), static_cast<size_t>(in.gcount()));
    for (size_t pos = chunk.find(std::string_view(marker.data(), marker.size())); pos != std::string::npos;
         pos = chunk.find(std::string_view(marker.data(), marker.size()), pos + 1)) {
      // A marker too close to the chunk end is left for the next read, which sees it again through
      // the carried bytes.
      if (pos + kRecord > chunk.size()) break;
      if (std::memcmp(chunk.data() + pos + 24, endMarker.data(), endMarker.size()) != 0) continue;
      std::uint16_t parts[4];
      std::memcpy(parts, chunk.data() + pos + 16, sizeof parts);
      // Parts 1, 2, 3 and 4 give 0x0001000200030004.
      return (std::uint64_t{parts[0]} << 48) | (std::uint64_t{parts[1]} << 32) |
             (std::uint64_t{parts[2]} << 16) | parts[3];
    }
    // The last kRecord bytes are carried over, so a record split across two reads is seen whole.
    carry = chunk.size() >= kRecord ? chunk.substr(chunk.size() - kRecord) : chunk;
    if (in.gcount() == 0) break;
  }
  return 0;
}

}  // namespace zenvo::platform
