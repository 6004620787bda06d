// Points a client's program directory at the stand-in platform: writes its "Config.ini" and
// "serverinfo.ini" (the login host scrambled as the client expects it).
#pragma once

#include <cstdint>
#include <string>

namespace zenvo::devserver {

struct ClientConfigOptions {
  std::string loginHost = "127.0.0.1";
  std::uint16_t loginPort = 6511;
  std::uint16_t gamePort = 6512;
  std::uint16_t streamPort = 6514;
  std::string webBase;  // "http://host:port" of the web server; empty: no web addresses
};

// The "serverinfo.ini" text naming `loginHost`.
std::string ServerInfoText(const std::string& loginHost);

// Writes "Config.ini" and "serverinfo.ini" into `directory`; false when a file cannot be written.
bool WriteClientConfig(const std::string& directory, const ClientConfigOptions& options);

}  // namespace zenvo::devserver
