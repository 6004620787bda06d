// Files: the program directory, moving with replacement (also across file systems), walking
// a folder, and the four-part version stamp of executables.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zenvo::platform {

// The folder of the running executable, without a trailing separator. $ZENVO_PROGRAM_DIR or
// SetProgramDirectory replace it (tests, staged installs).
std::string ProgramDirectory();
void SetProgramDirectory(const std::string& folder);
// The base name of the running executable without its extension ("Halvix" for "Halvix.exe").
std::string ProgramName();
bool SetCurrentDirectory(const std::string& folder);
std::string CurrentDirectory();

// Moves a file, replacing the target. Across file systems the file is copied to a temporary
// name beside the target, synced and renamed, so the target is never half written.
bool MoveFileReplace(const std::string& from, const std::string& to);

// Calls `visit` for every regular file below `root` with its path relative to `root`
// ("/"-separated). Links are not followed. Returning false from `visit` stops the walk.
bool WalkDirectory(const std::string& root, const std::function<bool(const std::string& relative)>& visit);

// The four parts of an executable's stamped version, packed like the system's fixed file
// version: (major << 48) | (minor << 32) | (build << 16) | revision. 0 when the file has no stamp.
std::uint64_t ReadFileVersion(const std::string& path);

}  // namespace zenvo::platform
