/*
 * Reads the platform's JSON settings from Config.ini in the program directory and serves from them
 * the login hosts, update addresses, web page addresses and ports. The login hosts come from
 * serverinfo.ini, whose groups carry scrambled host lists. A background thread downloads a fresh
 * copy of that file from the "servers" address at load and after each full turn through the hosts,
 * and replaces the file whole. UserSet.ini keeps the platform and game versions and is rewritten
 * on each change, and pbkey.dat supplies a token added to web addresses. Load must succeed first;
 * several getters return empty until it has.
 */
#include "shell/PlatformConfig.h"

#include <curl/curl.h>
#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Random.h"
#include "platform/TextCodec.h"
#include "shell/KQEncrypt.h"

namespace zenvo {
namespace {

constexpr char kConfigFile[] = "Config.ini";
constexpr char kUserSetFile[] = "UserSet.ini";
constexpr char kServerInfoFile[] = "serverinfo.ini";
constexpr char kTokenFile[] = "pbkey.dat";

constexpr std::size_t kSkinNameLength = 23;
constexpr std::size_t kServerListWidth = 2048;    // characters of a scrambled host list
constexpr std::size_t kServerListCapacity = 260;  // characters of the unscrambled list
constexpr std::size_t kMaxServers = 1024;         // hosts kept from one server list
constexpr long kFetchConnectTimeoutMs = 10000;
constexpr long kFetchLowSpeedBytes = 1;
constexpr long kFetchLowSpeedSeconds = 15;
constexpr long kFetchMaxRedirects = 10;

// Reads a text file line by line, each line without its line break; nothing when it cannot
// be opened or is larger than `limit`.
std::optional<std::vector<std::string>> ReadLines(const std::string& path, std::size_t limit) {
  // The size is checked before reading and the running total again while reading, since the file
  // can grow in between; line breaks do not count toward the limit.
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec || size > limit) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  std::size_t total = 0;
  while (std::getline(in, line)) {
    // A trailing carriage return is dropped, so files with CRLF line ends read the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    total += line.size();
    if (total > limit) return std::nullopt;
    lines.push_back(std::move(line));
  }
  return lines;
}

// A JSON file: its lines (line breaks stay whitespace, so "//" comments end at the line).
std::optional<std::string> ReadJsonText(const std::string& path) {
  auto lines = ReadLines(path, CPlatformConfig::kMaxFileSize);
  if (!lines) return std::nullopt;
  std::string text;
  for (auto& l : *lines) {
    text += l;
    text += '\n';
  }
  return text;
}

bool ParseJson(const std::string& text, Json::Value& root) {
  Json::CharReaderBuilder builder;
  // Comments are accepted and thrown away; on a syntax error parse returns false and the error
  // text is not used.
  builder["allowComments"] = true;
  builder["collectComments"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
}

// Strings come back as they are and numbers and booleans as their text, so 8080 gives "8080";
// arrays, objects and null give an empty string.
std::string StringOf(const Json::Value& value) {
  if (value.isString()) return value.asString();
  if (value.isBool() || value.isIntegral() || value.isDouble()) return value.asString();
  return {};
}

// Replaces a file by writing a fresh copy beside it first, so readers never see half a file.
bool ReplaceFile(const std::string& path, const std::string& content) {
  // The temporary file lies beside the target; on any failure it is removed and the target is left
  // as it was.
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) {
      out.close();
      std::remove(temp.c_str());
      return false;
    }
  }
  if (!platform::MoveFileReplace(temp, path)) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

// Only ASCII letters are folded, so bytes of other UTF-8 characters must match exactly.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](unsigned char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : static_cast<char>(c);
    };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Cuts UTF-8 text to at most `count` characters.
std::string CutCharacters(const std::string& text, std::size_t count) {
  // Counts lead bytes only; with count 2, "aéb" is cut before the "b", after both bytes of "é".
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == count) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

std::vector<std::string> BuiltinUpdateAddresses() {
  std::vector<std::string> list;
  // A non-empty ZENVO_UPDATE_URLS replaces the compiled list: comma-separated addresses, at most
  // kUpdateAddressRoom of them, padded with empty entries up to that room.
  if (const char* env = std::getenv("ZENVO_UPDATE_URLS"); env && *env) {
    std::stringstream in(env);
    std::string item;
    while (list.size() < deployment::kUpdateAddressRoom && std::getline(in, item, ',')) list.push_back(item);
    while (list.size() < deployment::kUpdateAddressRoom) list.emplace_back();
    return list;
  }
  // A null compiled entry becomes empty, which ResetUpdateList takes as the end of the list.
  for (const char* a : deployment::kUpdateAddresses) list.emplace_back(a ? a : "");
  return list;
}

std::string BuiltinLoginHost() {
  if (const char* env = std::getenv("ZENVO_LOGIN_HOST"); env && *env) return env;
  return deployment::kLoginHost;
}

std::uint16_t PortOf(const Json::Value& ports, const char* name, std::uint16_t fallback) {
  if (!ports.isObject()) return fallback;
  const Json::Value& v = ports[name];
  if (!v.isIntegral()) return fallback;
  const Json::LargestInt n = v.asLargestInt();
  // Only whole numbers from 1 to 65535 count; 0, 70000, the string "80" or a missing name give the
  // fallback.
  return (n >= 1 && n <= 65535) ? static_cast<std::uint16_t>(n) : fallback;
}

struct FetchState {
  std::string body;
  bool tooLarge = false;
  const std::atomic<bool>* stopping = nullptr;
};

std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* state = static_cast<FetchState*>(user);
  const std::size_t bytes = size * count;
  // The body is held to the same size limit as a file read; tooLarge keeps the reason after curl
  // reports the failed transfer.
  if (state->body.size() + bytes > CPlatformConfig::kMaxFileSize) {
    state->tooLarge = true;
    return 0;  // ends the transfer with an error
  }
  state->body.append(data, bytes);
  return bytes;
}

int FetchProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* state = static_cast<FetchState*>(user);
  // A non-zero return aborts the transfer, so raising m_stopping ends a running download at its
  // next progress call.
  return state->stopping->load() ? 1 : 0;
}

}  // namespace

CPlatformConfig::CPlatformConfig() = default;

CPlatformConfig::~CPlatformConfig() {
  // The flag is raised before the join so that a running download aborts promptly instead of
  // running on to its timeouts.
  m_stopping = true;
  if (m_fetchThread.joinable()) m_fetchThread.join();
}

std::string CPlatformConfig::PathOf(const char* fileName) const {
  return m_directory + "/" + fileName;
}

bool CPlatformConfig::Load() {
  m_directory = platform::ProgramDirectory();
  auto text = ReadJsonText(PathOf(kConfigFile));
  Json::Value config;
  if (!text || !ParseJson(*text, config) || !config.isObject()) return false;
  // m_config is stored before anything else, since StartFetch reads the "servers" address from it.
  m_config = std::move(config);

  const Json::Value& skin = m_config["skin"];
  // A skin name longer than 23 characters is cut; a missing or empty one leaves the previous name.
  if (skin.isString() && !skin.asString().empty())
    m_skinName = CutCharacters(skin.asString(), kSkinNameLength);
  const Json::Value& ports = m_config["ports"];
  m_loginPort = PortOf(ports, "login", kDefaultLoginPort);
  m_gamePort = PortOf(ports, "game", kDefaultGamePort);
  m_streamPort = PortOf(ports, "stream", kDefaultStreamPort);

  ResetUpdateList();
  m_updateCount = static_cast<std::uint16_t>(m_updateList.size());

  // The hosts are read from the file now on disk; the download only refreshes that file for later
  // rereads.
  RereadServerList();
  StartFetch();
  m_loaded = true;

  // UserSet.ini and pbkey.dat are optional; Load has already succeeded once Config.ini parsed.
  if (auto userSet = ReadJsonText(PathOf(kUserSetFile))) {
    Json::Value root;
    if (ParseJson(*userSet, root) && root.isObject()) {
      m_userSet = std::move(root);
      const Json::Value& ver = m_userSet["ver"];
      if (ver.isString() && !ver.asString().empty()) m_platformVersion = ver.asString();
    }
  }

  if (auto lines = ReadLines(PathOf(kTokenFile), kMaxTokenSize)) {
    m_token.clear();
    // The token is the file's lines joined without their line breaks.
    for (auto& l : *lines) m_token += l;
  }
  return true;
}

std::optional<std::string> CPlatformConfig::GetProductName() const {
  if (!m_loaded) return std::nullopt;
  return StringOf(m_config["product"]);
}

void CPlatformConfig::ResetUpdateList() {
  m_updateList = Json::Value(Json::arrayValue);
  // Once the flag is set a reset leaves the list empty; it is set only by an empty builtin entry,
  // so a builtin list without one is appended anew on every reset.
  if (m_builtinsAppended) return;
  for (const std::string& address : BuiltinUpdateAddresses()) {
    if (address.empty()) {
      m_builtinsAppended = true;
      break;
    }
    m_updateList.append(address);
  }
}

std::string CPlatformConfig::GetCurrentUpdateAddress() const {
  if (m_updateIndex >= m_updateList.size()) return {};
  return StringOf(m_updateList[m_updateIndex]);
}

std::uint16_t CPlatformConfig::NextUpdateAddress() {
  if (m_updateCount == 0) return kNoUpdateAddress;
  ++m_updateIndex;
  // Example with two addresses: from index 0 the first call returns 1; the next runs past the end
  // and either reports none, when an empty builtin entry ended the list, or rebuilds the list and
  // starts again at 0.
  if (m_updateIndex < m_updateCount) return m_updateIndex;
  if (m_builtinsAppended) return kNoUpdateAddress;
  ResetUpdateList();
  m_updateCount = static_cast<std::uint16_t>(m_updateList.size());
  m_updateIndex = 0;
  return 0;
}

void CPlatformConfig::RereadServerList() {
  // A missing or oversized file leaves the current list as it is.
  if (auto text = ReadJsonText(PathOf(kServerInfoFile))) ParseServerList(*text);
}

void CPlatformConfig::ParseServerList(const std::string& text) {
  Json::Value root;
  // Only a file that parses replaces the list; a root that is not an array leaves only the builtin
  // login host.
  if (!ParseJson(text, root)) return;
  m_servers.clear();
  int r = 0;
  if (root.isArray()) {
    for (const Json::Value& group : root) {
      if (!group.isObject() || !group["ipconfig"].isString()) continue;
      std::u16string scrambled = platform::Utf8ToUtf16(group["ipconfig"].asString());
      // The scrambled text is cut to 2048 characters and unscrambles into at most 260; the hosts
      // are the ";"-separated items of the result.
      if (scrambled.size() > kServerListWidth) scrambled.resize(kServerListWidth);
      std::u16string plain;
      CKQEncrypt::Unscramble(scrambled, plain, kServerListCapacity);
      const std::string hosts = platform::Utf16ToUtf8(plain);
      std::size_t start = 0;
      for (;;) {
        const std::size_t end = hosts.find(';', start);
        const std::string item =
            hosts.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty item (a failed unscramble, a stray ";") names no host and is skipped.
        if (!item.empty() && m_servers.size() < kMaxServers &&
            std::find(m_servers.begin(), m_servers.end(), item) == m_servers.end()) {
          // Most hosts go to the front, so the list order differs from client to client.
          r = platform::Random15();
          // r / 1638 is 10 or less for r below 18018, so r = 18017 puts the host in front and r =
          // 18018 at the back.
          if (r / 1638 <= 10) {
            m_servers.insert(m_servers.begin(), item);
          } else {
            m_servers.push_back(item);
          }
        }
        if (end == std::string::npos) break;
        start = end + 1;
      }
    }
  }
  const std::string builtin = BuiltinLoginHost();
  // The builtin login host is always in the list, so m_serverCount is at least 1 and 32767 /
  // m_serverCount is never zero.
  if (std::find(m_servers.begin(), m_servers.end(), builtin) == m_servers.end()) m_servers.push_back(builtin);
  m_serverCount = static_cast<std::uint16_t>(m_servers.size());
  r = platform::Random15();
  // Example with 3 hosts: 32767 / 3 is 10922, so r = 15000 gives index 1; with two or more hosts
  // an index that lands on the last host is moved to the one before it.
  int index = r / (32767 / m_serverCount);
  if (m_serverCount > 1 && index == m_serverCount - 1) index = m_serverCount - 2;
  m_serverIndex = std::max(index, 0);
}

std::string CPlatformConfig::GetCurrentLoginServer() {
  if (!m_loaded) return {};
  RereadServerList();
  // Each call rereads the file, which also draws a new start index; without a usable index the
  // "server" entry of Config.ini is used.
  if (m_servers.empty() || m_serverIndex >= static_cast<int>(m_serverCount)) return GetConfiguredServer();
  return m_servers[static_cast<std::size_t>(m_serverIndex)];
}

std::string CPlatformConfig::GetConfiguredServer() const {
  return StringOf(m_config["server"]);
}

std::uint16_t CPlatformConfig::NextLoginServer() {
  RereadServerList();
  ++m_serverIndex;
  // m_rotation counts steps since the last download; with 3 hosts calls return 1, 2 and 3, and the
  // third starts a fresh download and sets the count back to 0.
  ++m_rotation;
  const std::uint16_t stepped = m_rotation;
  if (m_rotation >= m_serverCount) {
    StartFetch();
    m_rotation = 0;
  }
  if (m_serverIndex >= static_cast<int>(m_serverCount)) m_serverIndex = 0;
  return stepped;
}

std::uint16_t CPlatformConfig::GetServerCount() {
  RereadServerList();
  return m_serverCount;
}

bool CPlatformConfig::IsFetchRunning() const {
  std::lock_guard lock(m_fetchLock);
  return m_fetchRunning;
}

void CPlatformConfig::SetFetchResult(bool) {
  std::lock_guard lock(m_fetchLock);
  m_fetchRunning = false;
}

void CPlatformConfig::StartFetch() {
  // The address is read before taking the lock; no "servers" entry means no download.
  const std::string servers = StringOf(m_config["servers"]);
  std::lock_guard lock(m_fetchLock);
  if (m_fetchRunning || servers.empty()) return;
  m_fetchRunning = true;
  // A previous thread, if any, has already cleared the flag in SetFetchResult, so the join only
  // waits for it to return.
  if (m_fetchThread.joinable()) m_fetchThread.join();  // the previous download has finished
  char stamp[32];
  // The current Unix time is added as a query, so each request's address differs from the last
  // one.
  std::snprintf(stamp, sizeof stamp, "?%lld", static_cast<long long>(platform::UnixTime()));
  m_fetchThread = std::thread([this, address = servers + stamp] { RunFetch(address); });
}

void CPlatformConfig::RunFetch(std::string address) {
  bool success = false;
  FetchState state;
  state.stopping = &m_stopping;
  if (CURL* curl = curl_easy_init()) {
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    // The list is fetched over the web only: no files, no other protocols, also on redirects.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kFetchMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_AUTOREFERER, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kFetchConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kFetchLowSpeedBytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kFetchLowSpeedSeconds);
    // HTTP error statuses count as failures, so an error page never replaces the file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, FetchProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    success = curl_easy_perform(curl) == CURLE_OK && !state.tooLarge;
    curl_easy_cleanup(curl);
  }
  // Only a complete body within the limit replaces serverinfo.ini; a failed download leaves the
  // old file for the next reread.
  if (success) success = ReplaceFile(PathOf(kServerInfoFile), state.body);
  // The running flag is cleared whatever the outcome, so a later StartFetch can try again.
  SetFetchResult(success);
}

void CPlatformConfig::WaitForFetch() {
  while (IsFetchRunning()) platform::SleepMs(5);
}

std::string CPlatformConfig::GetValue(const std::string& key) const {
  if (!m_loaded) return {};
  return StringOf(m_config[key]);
}

std::string CPlatformConfig::GetWebAddress(const std::string& page, const std::string& query) const {
  if (!m_loaded) return {};
  const Json::Value& web = m_config["web"];
  if (!web.isObject() || !web[page].isString()) return {};
  std::string address = web[page].asString();
  // Example with address A: query "a=1" and token T give "A?a=1&pbkey=T", an empty query gives
  // "A?pbkey=T", and with neither the address stays bare.
  if (m_token.empty() && query.empty()) return address;
  address += "?";
  address += query;
  if (!m_token.empty()) address += (query.empty() ? "pbkey=" : "&pbkey=") + m_token;
  return address;
}

void CPlatformConfig::SaveUserSettings() const {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "\t";
  builder["emitUTF8"] = true;
  // The file is rewritten with tab indentation and a final line break; a failed write is not
  // reported.
  ReplaceFile(PathOf(kUserSetFile), Json::writeString(builder, m_userSet) + "\n");
}

void CPlatformConfig::SetPlatformVersion(const std::string& version) {
  // An empty version is put into the settings but neither saved nor copied into m_platformVersion;
  // it reaches the file with the next save.
  if (!m_userSet.isObject()) m_userSet = Json::Value(Json::objectValue);
  m_userSet["ver"] = version;
  if (version.empty()) return;
  m_platformVersion = version;
  SaveUserSettings();
}

std::string CPlatformConfig::GetGameVersion(const std::string& gameName) const {
  // Entries are [name, version] arrays; malformed entries are skipped, and "-1" means no version
  // is known.
  if (!m_userSet.isObject()) return "-1";
  const Json::Value& games = m_userSet["games"];
  if (!games.isArray()) return "-1";
  for (const Json::Value& entry : games) {
    if (!entry.isArray() || entry.size() < 2 || !entry[0].isString()) continue;
    // Names match without regard to ASCII case, and the first match wins.
    if (EqualsIgnoringCase(entry[0].asString(), gameName)) return StringOf(entry[1]);
  }
  return "-1";
}

void CPlatformConfig::SetGameVersion(const std::string& gameName, const std::string& version) {
  if (!m_userSet.isObject()) m_userSet = Json::Value(Json::objectValue);
  Json::Value& games = m_userSet["games"];
  if (!games.isArray()) games = Json::Value(Json::arrayValue);
  bool found = false;
  for (Json::Value& entry : games) {
    if (!entry.isArray() || entry.size() < 2 || !entry[0].isString()) continue;
    if (EqualsIgnoringCase(entry[0].asString(), gameName)) {
      // The first matching entry gets the new version; without one a new [name, version] entry is
      // appended, and the file is saved either way.
      entry[1] = version;
      found = true;
      break;
    }
  }
  if (!found) {
    Json::Value entry(Json::arrayValue);
    entry.append(gameName);
    entry.append(version);
    games.append(entry);
  }
  SaveUserSettings();
}

std::vector<std::string> CPlatformConfig::GetGameNames() const {
  std::vector<std::string> names;
  if (!m_userSet.isObject()) return names;
  const Json::Value& games = m_userSet["games"];
  if (!games.isArray()) return names;
  for (const Json::Value& entry : games) {
    if (entry.isArray() && entry.size() >= 1 && entry[0].isString()) names.push_back(entry[0].asString());
  }
  return names;
}

}  // namespace zenvo
