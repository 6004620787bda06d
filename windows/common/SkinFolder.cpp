/*
 * Builds the skin folder path below the program directory.
 */
#include "windows/common/SkinFolder.h"

#include "platform/Files.h"
#include "shell/PlatformConfig.h"

namespace zenvo::windows {

std::string HallSkinFolder() {
  const CPlatformConfig* config = CPlatformConfig::Instance();
  // Also falls back to "skin" while the configuration is absent or not yet loaded.
  const std::string name =
      config != nullptr && config->IsLoaded() && !config->GetSkinName().empty() ? config->GetSkinName() : "skin";
  return platform::ProgramDirectory() + "/" + name;
}

}  // namespace zenvo::windows
