// File helpers of the update: existence checks, folder creation, moving a downloaded tree into
// place, whole-file texts, and the check that keeps paths named by an update server inside the
// program directory. Paths are UTF-8 with "/" as the separator.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zenvo {

// The longest path the update keeps (its records hold 260 bytes with the terminating zero).
inline constexpr std::size_t kMaxUpdatePath = 259;

// True when the path can be accessed.
bool FileExists(const std::string& path);
// True when the path exists and is a directory.
bool DirectoryExists(const std::string& path);
// Creates every directory along `path` (the whole path is a directory). Paths longer than
// kMaxUpdatePath + 1 are left alone (false); existing directories are fine (true).
bool MakeDirectories(const std::string& path);
// Moves every file below `source` to the same relative place below `destination`, creating
// directories and replacing files (also across file systems). Links are left where they are.
// Returns the number of files that could not be moved, or −1 when `source` cannot be listed.
int MoveTree(const std::string& source, const std::string& destination);

// Reads a whole file of at most `maxBytes` bytes into `text`, bytes as they are. False for a
// missing, unreadable or larger file.
bool ReadTextFile(const std::string& path, std::string& text, std::size_t maxBytes);
// Writes `text` to `path`, creating missing directories first. The file is replaced whole
// (written beside it and renamed), so a reader never sees half a list.
bool WriteTextFile(const std::string& path, std::string_view text);

// A relative path from an update server or a file list, as a path below the program
// directory: "\" becomes "/"; refused (nullopt) when empty or longer than kMaxUpdatePath,
// absolute, with a drive or stream colon, with control bytes (NUL included), or with an
// empty, "." or ".." component — such a path could name a file outside the program directory.
std::optional<std::string> SafeRelativePath(std::string_view path);

// `folder` + "/" + `relative`.
std::string JoinPath(const std::string& folder, std::string_view relative);

}  // namespace zenvo
