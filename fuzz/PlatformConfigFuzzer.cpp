// The program directory's JSON configuration files: "Config.ini", "serverinfo.ini" and
// "UserSet.ini", read as the programs read them at start.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/Files.h"
#include "shell/PlatformConfig.h"

using namespace zenvo;
using zenvo::fuzz::Require;

namespace {

std::string g_directory;

void Put(const char* name, std::string_view content) {
  std::ofstream(g_directory + "/" + name, std::ios::binary | std::ios::trunc)
      .write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_directory = (std::filesystem::temp_directory_path() / ("zenvo-fuzz-config-" + std::to_string(::getpid())))
                    .string();
  std::filesystem::create_directories(g_directory);
  platform::SetProgramDirectory(g_directory);
  // No built-in update addresses: reading the files must not depend on them.
  ::setenv("ZENVO_UPDATE_URLS", ",", 1);
  ::setenv("ZENVO_LOGIN_HOST", "login.invalid", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // A configuration that names a server-list address starts a download of it; that is the
  // network's business, not the reader's.
  if (text.find("servers") != std::string_view::npos) return 0;
  // The three files, separated by zero bytes.
  const char* names[] = {"Config.ini", "serverinfo.ini", "UserSet.ini"};
  for (const char* name : names) {
    const std::size_t end = text.find('\0');
    Put(name, text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  CPlatformConfig config;
  if (!config.Load()) return 0;
  Require(config.IsLoaded(), "a loaded configuration says so");
  const std::uint16_t count = config.GetServerCount();
  Require(count == config.GetServerList().size(), "server count is the list's size");
  // An index past the end is allowed: the configured server answers then.
  Require(config.GetServerIndex() >= 0, "the chosen index is not negative");
  for (const std::string& server : config.GetServerList()) Require(!server.empty(), "listed servers have names");
  (void)config.GetCurrentLoginServer();
  (void)config.GetProductName();
  Require(config.GetUpdateCount() == 0 && config.GetCurrentUpdateAddress().empty(), "no update address");
  return 0;
}
