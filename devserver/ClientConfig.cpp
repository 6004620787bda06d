#include "devserver/ClientConfig.h"

#include <json/json.h>

#include <fstream>

#include "platform/TextCodec.h"
#include "shell/KQEncrypt.h"

namespace zenvo::devserver {
namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // The stream's state after the write reports a failed open and a failed write alike.
  return static_cast<bool>(out);
}

std::string Styled(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value) + "\n";
}

}  // namespace

std::string ServerInfoText(const std::string& loginHost) {
  std::u16string scrambled;
  CKQEncrypt::Scramble(platform::Utf8ToUtf16(loginHost), scrambled, 4096);
  Json::Value group(Json::objectValue);
  group["ipconfig"] = platform::Utf16ToUtf8(scrambled);
  Json::Value list(Json::arrayValue);
  list.append(group);
  return Styled(list);
}

bool WriteClientConfig(const std::string& directory, const ClientConfigOptions& options) {
  Json::Value config(Json::objectValue);
  config["skin"] = "skin";
  config["product"] = "Zenvo游戏中心";
  config["server"] = options.loginHost;
  config["qq"] = "400-000-0000";
  // With an empty webBase, neither "servers" nor "web" is written.
  if (!options.webBase.empty()) {
    config["servers"] = options.webBase + "/serverinfo.ini";
    Json::Value web(Json::objectValue);
    for (const char* page : {"loginad", "site", "pay", "service", "shop", "wish", "award", "active"}) {
      web[page] = options.webBase + "/web/" + page + ".html";
    }
    config["web"] = web;
  }
  Json::Value ports(Json::objectValue);
  ports["login"] = options.loginPort;
  ports["game"] = options.gamePort;
  ports["stream"] = options.streamPort;
  config["ports"] = ports;
  // && stops at the first failure, so serverinfo.ini is not written when Config.ini could not be.
  return WriteFile(directory + "/Config.ini", Styled(config)) &&
         WriteFile(directory + "/serverinfo.ini", ServerInfoText(options.loginHost));
}

}  // namespace zenvo::devserver
