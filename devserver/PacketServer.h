// Stand-in for the login server and the game servers: a TCP listener that speaks the packet
// protocol. Every connection opens with a handshake packet carrying a random permutation and
// must answer with its inverse, then send its first command, before a deadline; the server then
// probes it with keep-alives (main 0, sub 1), which it must echo, and hands every other command
// to the pluggable handlers. Connections beyond a cap are closed as they arrive. Each
// connection gets a few commands handled per turn of the event loop, so that one client that
// floods the server cannot hold up the others; what a turn sends to a connection leaves in one
// write, and a connection that lets more than a bound of it pile up unread is dropped.
#pragma once

#include <QObject>
#include <array>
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

// Connections one stand-in server holds at once; those beyond are closed as they arrive.
inline constexpr std::size_t kDefaultMaxConnections = 2000;
// Time a new connection has to answer the handshake and send its first command.
inline constexpr int kDefaultHandshakeDeadlineMs = 10000;
// Bytes waiting to be written to one connection before it counts as not reading and is dropped.
inline constexpr std::size_t kDefaultMaxPendingBytes = 1024 * 1024;
// Commands of one connection handled before the other connections get their turn.
inline constexpr int kDefaultCommandsPerTurn = 4;

struct PacketServerOptions {
  std::string host = "127.0.0.1";  // loopback unless asked otherwise
  std::uint16_t port = 0;          // 0: an ephemeral port
  int keepAliveMs =
      10000;  // probe period; a probe still unanswered two periods later drops the client; 0: none
  std::size_t maxConnections = kDefaultMaxConnections;
  // The handshake answered and a first command sent within this time; 0: no deadline.
  int handshakeDeadlineMs = kDefaultHandshakeDeadlineMs;
  std::size_t maxPendingBytes = kDefaultMaxPendingBytes;
  int commandsPerTurn = kDefaultCommandsPerTurn;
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
  std::size_t m_peak = 0;  // most connections open at once since memory was last handed back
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
  // Handles up to the per-turn number of commands and sends what they produced.
  void ProcessInput();
  // Writes what is queued; drops the connection when too much of it stays unread.
  void Flush();
  void Queue(std::span<const std::uint8_t> bytes);
  bool HandlePacket(const std::uint8_t* packet, std::size_t length);
  bool CheckAnswer(const std::uint8_t* packet, std::size_t length);
  void OnKeepAlive();
  void Drop(const std::string& why, bool discardQueued = false);

  PacketServer& m_server;
  QTcpSocket* m_socket;
  int m_id;
  std::unique_ptr<QObject> m_context;  // cancels the connection's timers and queued calls when it goes
  std::unique_ptr<PacketCodec> m_codec;  // made once the handshake is answered
  std::unique_ptr<QTimer> m_keepAlive;
  std::unique_ptr<QTimer> m_deadline;    // handshake answer and first command
  std::vector<std::uint8_t> m_buffer;
  std::vector<std::uint8_t> m_out;       // written at the end of the turn
  std::array<std::uint8_t, 256> m_permutation{};
  bool m_linked = false;
  bool m_commanded = false;  // a first command arrived
  bool m_deadlineExtended = false;
  bool m_closing = false;
  bool m_inTurn = false;     // inside ProcessInput: its end writes what is queued
  bool m_flushQueued = false;
  bool m_inputQueued = false;
  std::optional<std::uint32_t> m_probe;  // the probe waiting for its echo
  std::uint32_t m_probeCounter = 0;
  int m_missedTicks = 0;
  int m_echoes = 0;
  std::string m_peer;
};

// Connections a listener keeps waiting to be accepted: a burst of a thousand connects fits. The
// kernel cuts it to net.core.somaxconn (4096 on current kernels).
inline constexpr int kListenBacklog = 4096;

// Starts `server` listening on `host` and `port` (0: an ephemeral port) with the backlog above;
// false, said through `log`, when the address is malformed or taken. Shared by the stand-in
// servers.
bool ListenOn(QTcpServer& server, const std::string& host, std::uint16_t port,
              const std::function<void(const std::string&)>& log);

// Hexadecimal text of bytes (lowercase) and back; nullopt for malformed text.
std::string ToHex(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> FromHex(const std::string& text);

}  // namespace zenvo::devserver
