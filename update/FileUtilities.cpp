/*
 * Implements the file helpers with std::filesystem calls that report through error codes instead
 * of throwing, and with the platform layer's directory walk and replacing move. SafeRelativePath
 * checks a server-named path as text only; StaysInside then checks it against the disk by
 * resolving every link along it, and CreateFileInside and MoveTree run that check before they
 * write. New files are always opened with "wbx", so they are created exclusively; WriteTextFile
 * then renames its new file over the old one.
 */
#include "update/FileUtilities.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/Files.h"

namespace zenvo {
namespace fs = std::filesystem;

bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(fs::path(path), ec);
}

bool DirectoryExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(fs::path(path), ec);
}

bool MakeDirectories(const std::string& path) {
  // Paths over kMaxUpdatePath + 1 (260) bytes fail without touching the disk; otherwise the result
  // is whether the directory exists afterwards, so an already existing folder counts as success.
  if (path.empty() || path.size() > kMaxUpdatePath + 1) return false;
  std::error_code ec;
  fs::create_directories(fs::path(path), ec);
  return DirectoryExists(path);
}

int MoveTree(const std::string& source, const std::string& destination) {
  if (!DirectoryExists(source)) return -1;
  int failures = 0;
  const bool listed = platform::WalkDirectory(source, [&](const std::string& relative) {
    // A place reached through a link out of destination counts as a failure and is skipped;
    // returning true keeps the walk going over the remaining files.
    if (!StaysInside(destination, relative)) {
      ++failures;
      return true;
    }
    const std::string target = JoinPath(destination, relative);
    const auto slash = target.rfind('/');
    if (slash != std::string::npos && slash > 0) MakeDirectories(target.substr(0, slash));
    if (!platform::MoveFileReplace(JoinPath(source, relative), target)) ++failures;
    return true;
  });
  // A source that could not be listed gives -1 even when some files were already moved.
  return listed ? failures : -1;
}

bool ReadTextFile(const std::string& path, std::string& text, std::size_t maxBytes) {
  std::ifstream in(fs::path(path), std::ios::binary);
  if (!in) return false;
  std::string bytes;
  char buffer[8192];
  while (in) {
    in.read(buffer, sizeof buffer);
    const auto n = static_cast<std::size_t>(in.gcount());
    // The limit is tested before appending, so a file of exactly maxBytes passes; with maxBytes
    // 10, an 11-byte file reads 11 > 10 and fails, leaving `text` untouched.
    if (bytes.size() + n > maxBytes) return false;
    bytes.append(buffer, n);
  }
  if (in.bad()) return false;
  text = std::move(bytes);
  return true;
}

bool WriteTextFile(const std::string& path, std::string_view text) {
  const auto slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) MakeDirectories(path.substr(0, slash));
  const std::string temp = path + ".zenvo-new";
  std::error_code ec;
  fs::remove(fs::path(temp), ec);
  // A leftover temporary file is removed first because "x" makes fopen fail on any existing name,
  // a planted link included.
  std::FILE* out = std::fopen(temp.c_str(), "wbx");
  if (!out) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0 || !written) {
    fs::remove(fs::path(temp), ec);
    return false;
  }
  // If the rename fails, the temporary file is removed and the old file stays as it was.
  fs::rename(fs::path(temp), fs::path(path), ec);
  if (ec) fs::remove(fs::path(temp), ec);
  return !ec;
}

std::optional<std::string> SafeRelativePath(std::string_view path) {
  if (path.empty() || path.size() > kMaxUpdatePath) return std::nullopt;
  std::string normal(path);
  for (char& c : normal) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ':') return std::nullopt;
    if (c == '\\') c = '/';
  }
  if (normal.front() == '/') return std::nullopt;
  std::size_t start = 0;
  // Every "/"-separated part is checked, the last one too; start = size + 1 ends the loop. "a//b"
  // and "a/" each yield an empty part and are refused.
  while (start <= normal.size()) {
    std::size_t end = normal.find('/', start);
    if (end == std::string::npos) end = normal.size();
    const std::string_view part(normal.data() + start, end - start);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    start = end + 1;
  }
  return normal;
}

bool StaysInside(const std::string& root, std::string_view relative) {
  std::error_code ec;
  const fs::path base = fs::canonical(fs::path(root), ec);
  if (ec) return false;
  fs::path path(root);
  for (const auto& part : fs::path(std::string(relative))) {
    path /= part;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::not_found) return true;
    if (ec) return false;
    if (!fs::is_symlink(status)) continue;
    // Where the link really leads; a dangling link or a loop has no such place.
    const fs::path target = fs::canonical(path, ec);
    if (ec) return false;
    const fs::path inside = target.lexically_relative(base);
    // A target outside base gives a relative path starting with "..", so base /app and target
    // /tmp/x give ../tmp/x and are refused; an empty result, from different roots, is refused too.
    if (inside.empty() || *inside.begin() == "..") return false;
  }
  return true;
}

std::FILE* CreateFileInside(const std::string& root, std::string_view relative) {
  if (!StaysInside(root, relative)) return nullptr;
  const std::string path = JoinPath(root, relative);
  const auto slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) MakeDirectories(path.substr(0, slash));
  // The folders were checked before they were made; look again now that they exist.
  if (!StaysInside(root, relative)) return nullptr;
  std::error_code ec;
  fs::remove(fs::path(path), ec);
  return std::fopen(path.c_str(), "wbx");
}

std::string JoinPath(const std::string& folder, std::string_view relative) {
  std::string path = folder;
  // No separator is added after an empty folder or one ending in "/": ("", "a") gives "a" and
  // ("x/", "a") gives "x/a".
  if (!path.empty() && path.back() != '/') path += '/';
  path += relative;
  return path;
}

}  // namespace zenvo
