// File helpers of the update: existence checks, folder creation, moving a downloaded tree into
// place, whole-file texts, and the check that keeps paths named by an update server inside the
// program directory. Paths are UTF-8 with "/" as the separator.
#pragma once

#include <cstddef>
#include <cstdio>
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
// directories and replacing files (also across file systems). Links are left where they are,
// and a file whose place is reached through a link that leads out of `destination` is not
// moved (StaysInside). Returns the number of files that could not be moved, or −1 when `source` cannot be
// listed.
int MoveTree(const std::string& source, const std::string& destination);

// Reads a whole file of at most `maxBytes` bytes into `text`, bytes as they are. False for a
// missing, unreadable or larger file.
bool ReadTextFile(const std::string& path, std::string& text, std::size_t maxBytes);
// Writes `text` to `path`, creating missing directories first. The file is replaced whole
// (written beside it and renamed), so a reader never sees half a list; the file beside it is
// always created new, never written through a link planted in its place.
bool WriteTextFile(const std::string& path, std::string_view text);

// A relative path from an update server or a file list, as a path below the program
// directory: "\" becomes "/"; refused (nullopt) when empty or longer than kMaxUpdatePath,
// absolute, with a drive or stream colon, with control bytes (NUL included), or with an
// empty, "." or ".." component — such a path could name a file outside the program directory.
std::optional<std::string> SafeRelativePath(std::string_view path);

// True when `relative` (a SafeRelativePath) below `root` stays inside `root` with every link
// along it followed: no folder of the way and not the place itself is a link that leads out of
// `root` or leads nowhere. Parts that do not exist yet count as inside.
bool StaysInside(const std::string& root, std::string_view relative);
// Opens `root`/`relative` for writing as a new file, creating its folders first. Whatever was
// at the place (a file or a link) goes first and the file is created exclusively, so nothing is
// written through a link. Null when the place is refused by StaysInside or cannot be created.
std::FILE* CreateFileInside(const std::string& root, std::string_view relative);

// `folder` + "/" + `relative`.
std::string JoinPath(const std::string& folder, std::string_view relative);

}  // namespace zenvo
