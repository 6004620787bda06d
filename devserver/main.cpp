// zenvo-devserver: the stand-in platform for development, demonstration and tests — a login
// server speaking the packet protocol and a web server for server lists and update files.
#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "devserver/ClientConfig.h"
#include "devserver/PacketServer.h"
#include "devserver/WebServer.h"

namespace {

using namespace zenvo;
using namespace zenvo::devserver;

constexpr std::uint16_t kDefaultLoginPort = 6511;
constexpr std::uint16_t kDefaultWebPort = 6580;

void PrintHelp() {
  std::cout << "Usage: zenvo-devserver [OPTIONS]\n\n"
               "Runs the stand-in login server (packet protocol) and, with --web-root, a web server\n"
               "for server lists and update files. Prints the address of each on standard output and\n"
               "logs every connection and command on standard error, one line each.\n\n"
               "Options:\n"
               "  --host ADDR          address to listen on (default 127.0.0.1)\n"
               "  --port N             login-server port (default 6511; 0 picks a free port)\n"
               "  --keepalive-ms N     keep-alive probe period in ms (default 10000; 0: none)\n"
               "  --send MAIN SUB HEX  send this packet to every client once it is linked (repeatable)\n"
               "  --web-root DIR       serve DIR over HTTP\n"
               "  --web-port N         web server port (default 6580; 0 picks a free port)\n"
               "  --write-config DIR   write Config.ini and serverinfo.ini into DIR (a client's program\n"
               "                       directory) pointing at this server; with --web-root the server\n"
               "                       list is also put there for download\n"
               "  --help               this text\n";
}

bool ParsePort(const std::string& text, std::uint16_t& port) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 0 || v > 65535) return false;
  port = static_cast<std::uint16_t>(v);
  return true;
}

bool ParseCommandId(const std::string& text, std::uint16_t& id) {
  return ParsePort(text, id);
}

struct Packet {
  std::uint16_t main = 0, sub = 0;
  std::vector<std::uint8_t> payload;
};

int Usage(const std::string& message) {
  std::cerr << "zenvo-devserver: " << message << "\nTry zenvo-devserver --help.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  PacketServerOptions options;
  options.port = kDefaultLoginPort;
  std::uint16_t webPort = kDefaultWebPort;
  std::string webRoot;
  std::string configDirectory;
  std::vector<Packet> pushes;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::size_t n) { return i + n < args.size(); };
    if (a == "--help" || a == "-h") {
      PrintHelp();
      return 0;
    } else if (a == "--host" && value(1)) {
      options.host = args[++i];
    } else if (a == "--port" && value(1)) {
      if (!ParsePort(args[++i], options.port)) return Usage("bad port " + args[i]);
    } else if (a == "--keepalive-ms" && value(1)) {
      char* end = nullptr;
      long ms = std::strtol(args[++i].c_str(), &end, 10);
      if (*end != '\0' || ms < 0 || ms > 3600000) return Usage("bad keep-alive period " + args[i]);
      options.keepAliveMs = static_cast<int>(ms);
    } else if (a == "--send" && value(3)) {
      Packet p;
      auto payload = FromHex(args[i + 3]);
      if (!ParseCommandId(args[i + 1], p.main) || !ParseCommandId(args[i + 2], p.sub) || !payload ||
          payload->size() > kPacketMaxPayload) {
        return Usage("bad packet " + args[i + 1] + " " + args[i + 2] + " " + args[i + 3]);
      }
      p.payload = std::move(*payload);
      pushes.push_back(std::move(p));
      i += 3;
    } else if (a == "--web-root" && value(1)) {
      webRoot = args[++i];
    } else if (a == "--write-config" && value(1)) {
      configDirectory = args[++i];
    } else if (a == "--web-port" && value(1)) {
      if (!ParsePort(args[++i], webPort)) return Usage("bad port " + args[i]);
    } else {
      return Usage("unknown option " + a);
    }
  }

  QCoreApplication app(argc, argv);
  options.log = [](const std::string& line) { std::cerr << "zenvo-devserver: " << line << std::endl; };
  PacketServer server(options);
  auto pushHandler = std::make_shared<FunctionHandler>();
  pushHandler->linked = [&pushes](PacketConnection& c) {
    for (auto& p : pushes) c.SendPacket(p.main, p.sub, p.payload);
  };
  server.AddHandler(pushHandler);
  if (!server.Listen()) {
    std::cerr << "zenvo-devserver: cannot listen on " << options.host << ":" << options.port
              << "; choose another port with --port (0 picks a free one)\n";
    return 1;
  }
  std::cout << "login " << options.host << ":" << server.Port() << std::endl;

  WebServer web;
  if (!webRoot.empty()) {
    if (!web.Start(webRoot, options.host, webPort)) {
      std::cerr << "zenvo-devserver: cannot serve " << webRoot << " on port " << webPort
                << "; check the folder or choose another port with --web-port\n";
      return 1;
    }
    std::cout << "web " << web.BaseUrl() << std::endl;
  }

  if (!configDirectory.empty()) {
    ClientConfigOptions config;
    config.loginHost = options.host;
    config.loginPort = server.Port();
    if (!webRoot.empty()) config.webBase = web.BaseUrl();
    bool written = WriteClientConfig(configDirectory, config);
    if (written && !webRoot.empty()) {
      std::ofstream(webRoot + "/serverinfo.ini", std::ios::binary) << ServerInfoText(options.host);
    }
    if (!written) {
      std::cerr << "zenvo-devserver: cannot write the configuration into " << configDirectory
                << "; check that the folder exists and is writable\n";
      return 1;
    }
    std::cout << "config " << configDirectory << std::endl;
  }

  // End cleanly on SIGINT/SIGTERM so the web thread is joined.
  static volatile std::sig_atomic_t s_signal = 0;
  std::signal(SIGINT, [](int s) { s_signal = s; });
  std::signal(SIGTERM, [](int s) { s_signal = s; });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [] {
    if (s_signal != 0) QCoreApplication::quit();
  });
  poll.start(100);
  return app.exec();
}
