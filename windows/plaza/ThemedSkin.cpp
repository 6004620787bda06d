/*
 * Reads a skin file through the manager's path resolution. When the file contains the exact theme
 * include tag, that tag is replaced with the text between the first <Window> and the last
 * </Window> of theme.xml. A failed read or a missing Window pair yields the bare skin file name.
 */
#include "windows/plaza/ThemedSkin.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "toolkit/Manager.h"
#include "toolkit/SkinBuilder.h"

namespace zenvo::windows {

namespace {

constexpr char kThemeInclude[] = "<Include source=\"theme.xml\" />";
constexpr char kThemeFile[] = "theme.xml";

bool ReadSkinFile(const toolkit::CManagerUI& manager, const std::string& name, std::string& text) {
  const auto resolved = manager.ResolvePath(name);
  if (!resolved) return false;
  const std::filesystem::path path(*resolved);
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // Files larger than the skin builder's limit are refused before any byte is read.
  if (error || size > toolkit::CSkinBuilder::kMaxSkinBytes) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return static_cast<bool>(in) || in.eof();
}

}  // namespace

std::string ThemedSkinText(const toolkit::CManagerUI& manager, const std::string& skinFile) {
  std::string skin;
  std::string theme;
  if (!ReadSkinFile(manager, skinFile, skin)) return skinFile;
  // Only the first occurrence of the tag, written exactly this way, is expanded.
  const std::size_t include = skin.find(kThemeInclude);
  if (include == std::string::npos) return skin;
  if (!ReadSkinFile(manager, kThemeFile, theme)) return skinFile;
  // The theme's children: everything between its <Window> and </Window>.
  const std::size_t open = theme.find("<Window>");
  const std::size_t close = theme.rfind("</Window>");
  if (open == std::string::npos || close == std::string::npos || close < open) return skinFile;
  // Example: for the theme "<Window><Font/></Window>", open is 0, begin is 8 and close is 15, so
  // the 7 characters "<Font/>" replace the tag.
  const std::size_t begin = open + std::string_view("<Window>").size();
  skin.replace(include, std::string_view(kThemeInclude).size(), theme.substr(begin, close - begin));
  return skin;
}

}  // namespace zenvo::windows
