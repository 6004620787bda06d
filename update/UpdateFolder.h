// Applying a downloaded update: the files waiting in "__download/<folder>" are moved over the
// program directory, each to the same relative place. The folder is named by a command line,
// so only a plain folder name directly below "__download" is accepted.
#pragma once

#include <string>
#include <string_view>

namespace zenvo {

// Result of ApplyUpdateFolder when the name is refused or the folder cannot be listed.
inline constexpr int kUpdateFolderRefused = -1;

// True for a name that can only mean a folder directly below "__download": not empty, at most
// 31 bytes, no separator, colon, control byte, "." or "..".
bool IsPlainFolderName(std::string_view name);

// Moves every file of "<program directory>/__download/<folder>" over the program directory,
// replacing files. Each file is replaced whole or not at all; a file that cannot be moved stays
// where it was, so a later start can try again. Returns the number of files that could not be
// moved, or kUpdateFolderRefused for a refused name, a missing folder or a folder that is a link.
int ApplyUpdateFolder(std::string_view folder);

}  // namespace zenvo
