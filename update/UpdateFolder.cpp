/*
 * Moves an update's downloaded folder from "__download/<folder>" under the program directory into
 * the program directory itself. It does so only after checking that the name is a single plain
 * path component and that the source is a directory and not a link.
 */
#include "update/UpdateFolder.h"

#include <filesystem>
#include <system_error>

#include "platform/Files.h"
#include "update/FileUtilities.h"

namespace zenvo {
namespace {
constexpr std::size_t kMaxFolderName = 31;
}

// Example: "skin2" passes, "../x" fails on '/', and a 32-character name fails on length.
bool IsPlainFolderName(std::string_view name) {
  if (name.empty() || name.size() > kMaxFolderName || name == "." || name == "..") return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

int ApplyUpdateFolder(std::string_view folder) {
  if (!IsPlainFolderName(folder)) return kUpdateFolderRefused;
  const std::string root = platform::ProgramDirectory();
  const std::string source = root + "/__download/" + std::string(folder);
  std::error_code ec;
  // A link would bring files from anywhere into the program directory.
  if (std::filesystem::is_symlink(source, ec) || !DirectoryExists(source)) return kUpdateFolderRefused;
  // MoveTree's result is returned unchanged.
  return MoveTree(source, root);
}

}  // namespace zenvo
