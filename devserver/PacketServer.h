// Stand-in for the login server and the game servers: a TCP listener that speaks the packet
// protocol. Every connection opens with a handshake packet carrying a random permutation and
// must answer with its inverse; the server then probes it with keep-alives (main 0, sub 1),
// which it must echo, and hands every other command to the pluggable handlers.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "transport/PacketCodec.h"

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace zenvo::devserver {

class PacketConnection;

// Handles the commands of connected clients. The first handler that returns true from
// OnCommand has handled the command.
class CommandHandler {
 public:
  virtual ~CommandHandler() = default;
  // The client answered the handshake.
  virtual void OnLinked(PacketConnection& /*connection*/) {}
  virtual bool OnCommand(PacketConnection& connection, PacketCommand command,
                         std::span<const std::uint8_t> payload) = 0;
  virtual void OnClosed(PacketConnection& /*connection*/) {}
};

// A handler made of functions, for small servers and tests.
class FunctionHandler : public CommandHandler {
 public:
  std::function<void(PacketConnection&)> linked;
  std::function<bool(PacketConnection&, PacketCommand, std::span<const std::uint8_t>)> command;
  std::function<void(PacketConnection&)> closed;

  void OnLinked(PacketConnection& c) override {
    if (linked) linked(c);
  }
  bool OnCommand(PacketConnection& c, PacketCommand cmd, std::span<const std::uint8_t> payload) override {
    return command ? command(c, cmd, payload) : false;
  }
  void OnClosed(PacketConnection& c) override {
    if (closed) closed(c);
  }
};

struct PacketServerOptions {
  std::string host = "127.0.0.1";  // loopback unless asked otherwise
  std::uint16_t port = 0;          // 0: an ephemeral port
  int keepAliveMs =
      10000;  // probe period; a probe still unanswered two periods later drops the client; 0: none
  // Raw bytes sent instead of the handshake packet (tests of broken servers); the connection
  // then counts as linked at once.
  std::optional<std::vector<std::uint8_t>> handshakeOverride;
  std::function<void(const std::string&)> log;  // one line per event; none when empty
};

class PacketServer {
 public:
  explicit PacketServer(PacketServerOptions options = {});
  ~PacketServer();
  PacketServer(const PacketServer&) = delete;
  PacketServer& operator=(const PacketServer&) = delete;

  bool Listen();
  std::uint16_t Port() const;
  void AddHandler(std::shared_ptr<CommandHandler> handler);

  // Connections accepted since the start, and those open now.
  int AcceptedCount() const { return m_accepted; }
  std::vector<PacketConnection*> Connections() const;
  const PacketServerOptions& Options() const { return m_options; }

 private:
  friend class PacketConnection;
  void OnNewConnection();
  void Remove(PacketConnection* connection);
  void Log(const std::string& line) const;

  PacketServerOptions m_options;
  std::unique_ptr<QTcpServer> m_server;
  std::vector<std::shared_ptr<CommandHandler>> m_handlers;
  std::vector<std::unique_ptr<PacketConnection>> m_connections;
  int m_accepted = 0;
  int m_nextId = 1;
};

class PacketConnection {
 public:
  PacketConnection(PacketServer& server, QTcpSocket* socket, int id);
  ~PacketConnection();

  int Id() const { return m_id; }
  bool IsLinked() const { return m_linked; }
  // Frames and sends one packet; false when the payload is too large or the client is gone.
  bool SendPacket(std::uint16_t mainCommand, std::uint16_t subCommand,
                  std::span<const std::uint8_t> payload = {});
  // Sends bytes as they are (tests of broken servers).
  void SendRaw(std::span<const std::uint8_t> bytes);
  // Closes the connection (the client sees the peer close).
  void Close();
  // Keep-alive probes echoed so far.
  int EchoCount() const { return m_echoes; }

 private:
  void OnReadyRead();
  bool HandlePacket(const std::uint8_t* packet, std::size_t length);
  bool CheckAnswer(const std::uint8_t* packet, std::size_t length);
  void OnKeepAlive();
  void Drop(const std::string& why);

  PacketServer& m_server;
  QTcpSocket* m_socket;
  int m_id;
  std::unique_ptr<PacketCodec> m_codec;
  std::unique_ptr<QTimer> m_keepAlive;
  std::vector<std::uint8_t> m_buffer;
  std::array<std::uint8_t, 256> m_permutation{};
  bool m_linked = false;
  bool m_closing = false;
  std::optional<std::uint32_t> m_probe;  // the probe waiting for its echo
  std::uint32_t m_probeCounter = 0;
  int m_missedTicks = 0;
  int m_echoes = 0;
  std::string m_peer;
};

// Starts `server` listening on `host` and `port` (0: an ephemeral port); false, said through
// `log`, when the address is malformed or taken. Shared by the stand-in servers.
bool ListenOn(QTcpServer& server, const std::string& host, std::uint16_t port,
              const std::function<void(const std::string&)>& log);

// Hexadecimal text of bytes (lowercase) and back; nullopt for malformed text.
std::string ToHex(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> FromHex(const std::string& text);

}  // namespace zenvo::devserver
