// The texts of the update server: the version list ("version.txt"), the file list of a version
// ("files.txt", also kept as the installed list "__files/<name>.txt") and the change list of a
// version ("__files__.txt"), with the version comparison and the version folder names.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenvo {

// Size limits of the texts an update server sends.
inline constexpr std::size_t kMaxVersionListBytes = 64 * 1024;
inline constexpr std::size_t kMaxFileListBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kMaxVersionText = 63;
// An MD5 text: 32 hexadecimal digits.
inline constexpr std::size_t kMd5Length = 32;

// The pieces of `text` between CR and LF characters; empty pieces are left out.
std::vector<std::string_view> SplitLines(std::string_view text);

// One line of a file list: a relative path and the file's MD5.
struct FileListEntry {
  std::string path;  // "/"-separated, inside the program directory (SafeRelativePath)
  std::string md5;   // 32 hexadecimal digits as the list writes them
};

// Reads "path MD5": the last space separates the two, both are trimmed of spaces, tabs, CR and
// LF. Nullopt for a line without a space, an MD5 that is not 32 hexadecimal digits, or a path
// that SafeRelativePath refuses (it never reaches the disk).
std::optional<FileListEntry> ParseFileListLine(std::string_view line);
// Every readable line of a file list text, in order.
std::vector<FileListEntry> ParseFileList(std::string_view text);
// The entry whose path equals `path`, or null.
const FileListEntry* FindFileListEntry(const std::vector<FileListEntry>& list, std::string_view path);

// A version's change list: the files that changed in that version, or the mark that the
// version is reached only through the full installer.
struct ChangeList {
  bool needsInstaller = false;  // the first line contains "__install"
  std::string installerMd5;     // the last piece of that line when it has 32 characters
  std::vector<std::string> paths;
  // True when a line equals `path` after trimming, without regard to case ("\" and "/" alike).
  bool Lists(std::string_view path) const;
};
ChangeList ParseChangeList(std::string_view text);

// True for a 32-character hexadecimal text.
bool IsMd5Text(std::string_view text);
// Equal MD5 texts without regard to case.
bool SameMd5(std::string_view a, std::string_view b);

// The versions of "version.txt": its pieces between ",", trimmed, in order (oldest first).
// Pieces that are not version texts (IsVersionText) are left out: a version becomes a folder
// name in addresses and is stored in the user settings.
std::vector<std::string> SplitVersionList(std::string_view text);
// At most kMaxVersionText characters of digits, letters, ".", "_" and "-", starting with a digit
// or letter.
bool IsVersionText(std::string_view version);
// The folder of a version: every "." replaced by "_" (1.0.3 → 1_0_3).
std::string VersionFolder(std::string_view version);
// Compares two versions part by part as numbers (the leading decimal digits of each
// "."-separated part; missing parts count as 0): negative, 0 or positive like strcmp.
// 1.0.2 is newer than 1.0.1, 1.10 newer than 1.9, and 1.0 equals 1.0.0.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace zenvo
