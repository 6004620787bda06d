// The platform's configuration: the JSON files of the program directory ("Config.ini",
// "UserSet.ini", "serverinfo.ini", "pbkey.dat"), the choice and rotation of the login server,
// the background download of the server list, web addresses and the per-game version list.
// One process-wide instance, loaded once at start-up.
#pragma once

#include <json/value.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/ProcessWide.h"

namespace zenvo {

// Deployment values: where the platform's servers are. They default to the stand-in platform
// on this machine; ZENVO_UPDATE_URLS (comma-separated) and ZENVO_LOGIN_HOST replace them for
// development and tests.
namespace deployment {
inline constexpr std::size_t kUpdateAddressRoom = 10;  // the first empty entry ends the list
inline constexpr const char* kUpdateAddresses[kUpdateAddressRoom] = {"http://127.0.0.1:6580/update",
                                                                     "http://127.0.0.1:6580/update-mirror"};
inline constexpr const char* kLoginHost = "127.0.0.1";
// The platform's web site, whose login cookies a sign-out clears.
inline constexpr const char* kWebSiteAddress = "http://127.0.0.1:6580/";
}  // namespace deployment

// The ports of the platform's servers; "ports" in "Config.ini" may replace them.
inline constexpr std::uint16_t kDefaultLoginPort = 6511;
inline constexpr std::uint16_t kDefaultGamePort = 6512;
inline constexpr std::uint16_t kDefaultStreamPort = 6514;

class CPlatformConfig : public ProcessWide<CPlatformConfig> {
 public:
  static constexpr std::uint16_t kNoUpdateAddress = 0xFFFF;
  // The largest configuration file read, and the largest token.
  static constexpr std::size_t kMaxFileSize = 1024 * 1024;
  static constexpr std::size_t kMaxTokenSize = 4096;

  CPlatformConfig();
  // Waits for a running server-list download, which is cut short.
  ~CPlatformConfig();

  // Reads the four files of the program directory; false when "Config.ini" is missing or not a
  // JSON object.
  bool Load();
  bool IsLoaded() const { return m_loaded; }

  // "product", or nothing before loading.
  std::optional<std::string> GetProductName() const;
  const std::string& GetSkinName() const { return m_skinName; }

  // Update addresses.
  std::string GetCurrentUpdateAddress() const;
  // The new index, or kNoUpdateAddress when there is none.
  std::uint16_t NextUpdateAddress();
  void ResetUpdateIndex() { m_updateIndex = 0; }
  std::uint16_t GetUpdateCount() const { return m_updateCount; }

  // Login servers. Each query reads "serverinfo.ini" again when it can be read.
  std::string GetCurrentLoginServer();
  std::string GetConfiguredServer() const;
  // The rotation counter after the step, before any reset: it equals the count when the
  // rotation wrapped (and a new download of the list started).
  std::uint16_t NextLoginServer();
  std::uint16_t GetServerCount();
  // The host list and index as they stand, without reading the file again.
  const std::vector<std::string>& GetServerList() const { return m_servers; }
  int GetServerIndex() const { return m_serverIndex; }

  // The server-list download.
  bool IsFetchRunning() const;
  void SetFetchResult(bool success);

  // The value of a "Config.ini" key as text; empty when absent or before loading.
  std::string GetValue(const std::string& key) const;
  // The address of a web page ("web" in "Config.ini") with the query and the "pbkey" token.
  std::string GetWebAddress(const std::string& page, const std::string& query = {}) const;

  // Ports of the login server, the game servers and the stream service.
  std::uint16_t GetLoginPort() const { return m_loginPort; }
  std::uint16_t GetGamePort() const { return m_gamePort; }
  std::uint16_t GetStreamPort() const { return m_streamPort; }

  // Versions in "UserSet.ini".
  const std::string& GetPlatformVersion() const { return m_platformVersion; }
  void SetPlatformVersion(const std::string& version);
  // "-1" when the game is unknown.
  std::string GetGameVersion(const std::string& gameName) const;
  void SetGameVersion(const std::string& gameName, const std::string& version);
  std::vector<std::string> GetGameNames() const;

  // The "pbkey.dat" token.
  const std::string& GetToken() const { return m_token; }

  // For tests: waits until no download runs.
  void WaitForFetch();

 private:
  std::string PathOf(const char* fileName) const;
  void ResetUpdateList();
  // Reads "serverinfo.ini" and parses it when it can be read.
  void RereadServerList();
  void ParseServerList(const std::string& text);
  void StartFetch();
  void RunFetch(std::string address);
  void SaveUserSettings() const;

  std::string m_directory;
  bool m_loaded = false;
  Json::Value m_config;
  Json::Value m_userSet;
  std::string m_skinName = "skin";

  Json::Value m_updateList{Json::arrayValue};
  std::uint16_t m_updateCount = 0;
  std::uint16_t m_updateIndex = 0;
  bool m_builtinsAppended = false;

  std::vector<std::string> m_servers;
  std::uint16_t m_serverCount = 0;
  int m_serverIndex = 0;
  std::uint16_t m_rotation = 0;

  std::uint16_t m_loginPort = kDefaultLoginPort;
  std::uint16_t m_gamePort = kDefaultGamePort;
  std::uint16_t m_streamPort = kDefaultStreamPort;

  std::string m_platformVersion;
  std::string m_token;

  mutable std::mutex m_fetchLock;
  bool m_fetchRunning = false;
  std::atomic<bool> m_stopping{false};
  std::thread m_fetchThread;
};

}  // namespace zenvo
