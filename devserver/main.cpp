// zenvo-devserver: the stand-in platform for development, demonstration and tests — a login
// server and a game server speaking the packet protocol, the stream service of the stream rooms,
// and a web server for server lists and update files.
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "devserver/AccountServiceHandler.h"
#include "devserver/AccountStore.h"
#include "devserver/AdminConsole.h"
#include "devserver/ClientConfig.h"
#include "devserver/DemoWorld.h"
#include "devserver/GameServer.h"
#include "devserver/LogonHandler.h"
#include "devserver/PacketServer.h"
#include "devserver/ServerLog.h"
#include "devserver/StreamServer.h"
#include "devserver/StreamService.h"
#include "devserver/StreamSignIns.h"
#include "devserver/WebServer.h"

namespace {

using namespace zenvo;
using namespace zenvo::devserver;

// Default ports of the login, game, stream and web servers. The game and stream defaults apply
// only when --port is not 0; with --port 0 and no explicit --game-port or --stream-port, those
// ports also become 0 (see where gameOptions.port and streamOptions.port are set).
constexpr std::uint16_t kDefaultLoginPort = 6511;
constexpr std::uint16_t kDefaultGamePort = 6512;
constexpr std::uint16_t kDefaultStreamPort = 6514;
constexpr std::uint16_t kDefaultWebPort = 6580;

// Prints the option text followed by the console's own command help. The caller returns 0 right
// after, so nothing is started.
void PrintHelp() {
  std::cout << "Usage: zenvo-devserver [OPTIONS]\n\n"
               "Runs the stand-in login server and game server (packet protocol), the stream service of\n"
               "the stream rooms and, with --web-root, a web server for server lists and update files.\n"
               "Prints the address of each on standard output and logs every connection, command and\n"
               "room event on standard error, one line each.\n\n"
               "Options:\n"
               "  --host ADDR          address to listen on (default 127.0.0.1)\n"
               "  --port N             login-server port (default 6511; 0 picks a free port)\n"
               "  --game-port N        game-server port for every room (default 6512; 0 picks a free\n"
               "                       port, as it does when --port is 0 and --game-port is not given)\n"
               "  --stream-port N      stream-service port of the stream rooms (default 6514; 0 picks a\n"
               "                       free port, as it does when --port is 0 and --stream-port is not\n"
               "                       given)\n"
               "  --hand-seconds X     a full stream table plays a hand of X seconds (default 30)\n"
               "  --bot-seconds X      room bots act every X to 2.5 X seconds (default: the world's\n"
               "                       \"botSeconds\", 2; 0 keeps them still)\n"
               "  --keepalive-ms N     keep-alive probe period in ms (default 10000; 0: none)\n"
               "  --max-connections N  connections each of the login server, the game server and the\n"
               "                       stream service holds at once; those beyond are closed as they\n"
               "                       arrive (default 2000, at most 100000)\n"
               "  --send MAIN SUB HEX  send this packet to every client once it is linked (repeatable)\n"
               "  --world FILE         the servers' world: accounts, game catalogue and room layouts (JSON;\n"
               "                       the built-in demo world of devserver/worlds/demo.json by default)\n"
               "  --accounts-db FILE   keep the accounts in the SQLite database FILE, created and seeded\n"
               "                       from the world's accounts when it has none; registrations, amounts,\n"
               "                       passwords, profiles, bindings, faces and sign-ins survive a restart\n"
               "                       (default: in memory, seeded from the world at every start). The\n"
               "                       exchange gives 100 beans for each gold coin.\n"
               "  --web-root DIR       serve DIR over HTTP\n"
               "  --web-port N         web server port (default 6580; 0 picks a free port)\n"
               "  --write-config DIR   write Config.ini and serverinfo.ini into DIR (a client's program\n"
               "                       directory) pointing at this server; with --web-root the server\n"
               "                       list is also put there for download\n"
               "  --help               this text\n\n"
               "Operator commands, one per line on standard input (the end of the input is ignored):\n"
            << AdminConsole::Help();
}

// Accepts a decimal number from 0 to 65535 with nothing after it, for example "6511". "80x" stops
// at 'x' and "65536" is out of range, so both fail. The empty check is needed because strtol on ""
// returns 0 with end already at the terminating NUL, which would otherwise read as port 0 (any
// free port). On failure, port is left unchanged.
bool ParsePort(const std::string& text, std::uint16_t& port) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 0 || v > 65535) return false;
  port = static_cast<std::uint16_t>(v);
  return true;
}

// Packet command ids share the port range, so any decimal from 0 to 65535 is accepted.
bool ParseCommandId(const std::string& text, std::uint16_t& id) {
  return ParsePort(text, id);
}

// One --send packet, kept for the whole run and sent to each client that links.
struct Packet {
  std::uint16_t main = 0, sub = 0;
  std::vector<std::uint8_t> payload;
};

// Exit code 2 marks a command-line mistake; problems found while starting up return 1 instead.
int Usage(const std::string& message) {
  std::cerr << "zenvo-devserver: " << message << "\nTry zenvo-devserver --help.\n";
  return 2;
}

}  // namespace

// Parses every option first, then loads the world and the accounts. It starts the login, game and
// stream servers in that order, then the console, the optional web server and the optional client
// configuration. After that the Qt event loop runs until a signal arrives.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  PacketServerOptions options;
  options.port = kDefaultLoginPort;
  std::uint16_t webPort = kDefaultWebPort;
  std::string webRoot;
  std::string configDirectory;
  std::string worldFile;
  std::string accountsFile;
  std::vector<Packet> pushes;
  // Kept optional so that "not given" differs from an explicit 0: only the unset case follows the
  // --port 0 rule below.
  std::optional<std::uint16_t> gamePort;
  std::optional<std::uint16_t> streamPort;
  double handSeconds = 30;
  // Left unset unless --bot-seconds is given. It is passed as is to both the game server and the
  // stream service.
  std::optional<double> botSeconds;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // True when at least n more arguments follow. An option given without its value fails this
    // test and falls through to "unknown option" (for example, a trailing "--port").
    auto value = [&](std::size_t n) { return i + n < args.size(); };
    if (a == "--help" || a == "-h") {
      PrintHelp();
      return 0;
    } else if (a == "--host" && value(1)) {
      options.host = args[++i];
    } else if (a == "--port" && value(1)) {
      // args[++i] moves i onto the value before ParsePort reads it, so the message quotes the bad
      // value, not the option name.
      if (!ParsePort(args[++i], options.port)) return Usage("bad port " + args[i]);
    } else if (a == "--game-port" && value(1)) {
      std::uint16_t port = 0;
      if (!ParsePort(args[++i], port)) return Usage("bad port " + args[i]);
      gamePort = port;
    } else if (a == "--stream-port" && value(1)) {
      std::uint16_t port = 0;
      if (!ParsePort(args[++i], port)) return Usage("bad port " + args[i]);
      streamPort = port;
    } else if (a == "--hand-seconds" && value(1)) {
      char* end = nullptr;
      const double seconds = std::strtod(args[++i].c_str(), &end);
      // The test is written as a negated range so that NaN, which strtod accepts from "nan", fails
      // both comparisons and is refused.
      if (args[i].empty() || *end != '\0' || !(seconds >= 0.1 && seconds <= 3600)) {
        return Usage("bad hand time " + args[i]);
      }
      handSeconds = seconds;
    } else if (a == "--bot-seconds" && value(1)) {
      char* end = nullptr;
      const double seconds = std::strtod(args[++i].c_str(), &end);
      if (args[i].empty() || *end != '\0' || !(seconds >= 0 && seconds <= 3600)) {
        return Usage("bad bot period " + args[i]);
      }
      botSeconds = seconds;
    } else if (a == "--keepalive-ms" && value(1)) {
      char* end = nullptr;
      long ms = std::strtol(args[++i].c_str(), &end, 10);
      // Allows 0 to 3,600,000 ms, that is up to one hour.
      if (*end != '\0' || ms < 0 || ms > 3600000) return Usage("bad keep-alive period " + args[i]);
      options.keepAliveMs = static_cast<int>(ms);
    } else if (a == "--max-connections" && value(1)) {
      char* end = nullptr;
      long n = std::strtol(args[++i].c_str(), &end, 10);
      // The cap must be 1 to 100,000. The same value is later given to the stream service.
      if (args[i].empty() || *end != '\0' || n < 1 || n > 100000) return Usage("bad connection cap " + args[i]);
      options.maxConnections = static_cast<std::size_t>(n);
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
    } else if (a == "--world" && value(1)) {
      worldFile = args[++i];
    } else if (a == "--accounts-db" && value(1)) {
      accountsFile = args[++i];
      if (accountsFile.empty()) return Usage("the account database needs a file name");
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

  std::string worldError;
  // Without --world, the built-in demo text is parsed; otherwise the named file is loaded. Either
  // way, failure leaves its reason in worldError and the program exits with 1.
  std::optional<LoginWorld> world =
      worldFile.empty() ? ParseWorld(DemoWorldText(), worldError) : LoadWorldFile(worldFile, worldError);
  if (!world) {
    std::cerr << "zenvo-devserver: the world is not usable: " << worldError
              << "\nFix the file (see devserver/worlds/demo.json for the format) or leave --world out.\n";
    return 1;
  }

  QCoreApplication app(argc, argv);
  ServerLog serverLog;
  // Every later log callback (game server, stream service, handlers, console) is a copy of this
  // one and writes through the same serverLog, which lives until main returns.
  options.log = [&serverLog](const std::string& line) { serverLog.Line(line); };
  PacketServer server(options);
  auto pushHandler = std::make_shared<FunctionHandler>();
  // Captures pushes by reference, which is safe because the vector outlives the server.
  pushHandler->linked = [&pushes](PacketConnection& c) {
    for (auto& p : pushes) c.SendPacket(p.main, p.sub, p.payload);
  };
  server.AddHandler(pushHandler);
  // The accounts: one store for the login server, the game server and the stream service.
  std::string storeError;
  // The single shared_ptr is handed to the login handlers, the game server and the stream service,
  // so all of them read and change the same accounts.
  std::shared_ptr<AccountStore> accounts = AccountStore::Open(accountsFile, *world, storeError);
  if (!accounts) {
    std::cerr << "zenvo-devserver: the account database is not usable: " << storeError
              << "\nCheck the file given with --accounts-db or leave the option out.\n";
    return 1;
  }
  // The stream service lets in only accounts that signed in here, from the same machine.
  SignInBook signIns;
  // The same signIns object is later passed to the stream service, which is how sign-ins recorded
  // by the login server become visible there.
  server.AddHandler(std::make_shared<SignInRecorder>(accounts, signIns));
  auto logonHandler = std::make_shared<LogonHandler>(*world, accounts);
  logonHandler->log = options.log;
  server.AddHandler(logonHandler);
  auto serviceHandler = std::make_shared<AccountServiceHandler>(accounts);
  serviceHandler->log = options.log;
  server.AddHandler(serviceHandler);
  // Listen comes after all handlers are added. With port 0, server.Port() then reports the port
  // actually bound.
  if (!server.Listen()) {
    std::cerr << "zenvo-devserver: cannot listen on " << options.host << ":" << options.port
              << "; choose another port with --port (0 picks a free one)\n";
    return 1;
  }
  // std::endl flushes, so each address appears on standard output as soon as its server listens.
  std::cout << "login " << options.host << ":" << server.Port() << std::endl;

  // Copied before the game server takes the world.
  LoginWorld streamWorld = *world;
  // Copies the host, log, keep-alive period and connection cap from the login options; only the
  // port differs.
  PacketServerOptions gameOptions = options;
  // Example: --port 0 without --game-port gives 0; --port 7000 without it gives 6512; --game-port
  // 9000 gives 9000 either way.
  gameOptions.port = gamePort.value_or(options.port == 0 ? 0 : kDefaultGamePort);
  PacketServer gameServer(gameOptions);
  auto gameHandler = std::make_shared<GameServer>(
      std::move(*world), GameServerOptions{.botSeconds = botSeconds, .log = options.log, .accounts = accounts});
  gameServer.AddHandler(gameHandler);
  if (!gameServer.Listen()) {
    std::cerr << "zenvo-devserver: cannot listen on " << gameOptions.host << ":" << gameOptions.port
              << "; choose another port with --game-port (0 picks a free one)\n";
    return 1;
  }
  std::cout << "game " << gameOptions.host << ":" << gameServer.Port() << std::endl;
  // The stream service takes only the host, log and connection cap from the login options; no
  // keep-alive period is set here.
  StreamServerOptions streamOptions;
  streamOptions.host = options.host;
  // Uses the same rule as the game port: it falls back to 0 when --port is 0, otherwise to 6514.
  streamOptions.port = streamPort.value_or(options.port == 0 ? 0 : kDefaultStreamPort);
  streamOptions.log = options.log;
  streamOptions.maxConnections = options.maxConnections;
  StreamServer streamServer(streamOptions);
  streamServer.SetHandler(std::make_shared<StreamService>(
      std::move(streamWorld), signIns,
      StreamServiceOptions{
          .botSeconds = botSeconds, .handSeconds = handSeconds, .log = options.log, .accounts = accounts}));
  if (!streamServer.Listen()) {
    std::cerr << "zenvo-devserver: cannot listen on " << streamOptions.host << ":" << streamOptions.port
              << "; choose another port with --stream-port (0 picks a free one)\n";
    return 1;
  }
  std::cout << "stream " << streamOptions.host << ":" << streamServer.Port() << std::endl;
  // The console acts on the game server's handler and reads operator commands from standard input.
  AdminConsole console(*gameHandler, options.log);
  console.Listen(STDIN_FILENO);

  // Declared outside the if so that a started server lives until main returns; its destructor
  // stops the server and joins its thread.
  WebServer web;
  if (!webRoot.empty()) {
    if (!web.Start(webRoot, options.host, webPort)) {
      std::cerr << "zenvo-devserver: cannot serve " << webRoot << " on port " << webPort
                << "; check the folder or choose another port with --web-port\n";
      return 1;
    }
    std::cout << "web " << web.BaseUrl() << std::endl;
  }

  // Written only after every server listens, so ports picked with 0 are the real ones that go into
  // the files.
  if (!configDirectory.empty()) {
    ClientConfigOptions config;
    config.loginHost = options.host;
    config.loginPort = server.Port();
    config.gamePort = gameServer.Port();
    config.streamPort = streamServer.Port();
    // webBase is set only when a web server was started.
    if (!webRoot.empty()) config.webBase = web.BaseUrl();
    bool written = WriteClientConfig(configDirectory, config);
    if (written && !webRoot.empty()) {
      // Placing serverinfo.ini in the web root lets the web server hand it out at
      // BaseUrl()/serverinfo.ini.
      std::ofstream(webRoot + "/serverinfo.ini", std::ios::binary) << ServerInfoText(options.host);
    }
    if (!written) {
      std::cerr << "zenvo-devserver: cannot write the configuration into " << configDirectory
                << "; check that the folder exists and is writable\n";
      return 1;
    }
    std::cout << "config " << configDirectory << std::endl;
  }

  // End cleanly on SIGINT/SIGTERM so the web thread is joined and the log written out.
  static volatile std::sig_atomic_t s_signal = 0;
  std::signal(SIGINT, [](int s) { s_signal = s; });
  std::signal(SIGTERM, [](int s) { s_signal = s; });
  QTimer poll;
  // Checks the flag every 100 ms, so a signal ends the event loop within about that time.
  // app.exec() then returns and the servers are destroyed in reverse order.
  QObject::connect(&poll, &QTimer::timeout, [] {
    if (s_signal != 0) QCoreApplication::quit();
  });
  poll.start(100);
  return app.exec();
}
