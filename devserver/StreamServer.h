// Stand-in for the game service of the stream rooms, its connection side: a TCP listener that
// speaks the stream framing (transport/StreamFraming.h). Every connection opens with a byte
// table (type 0, a random permutation of 0–255) that must come back inverted; the connection
// must be signed in before its deadline and say something at least every idle period. The
// messages of a linked connection go to the handler; a peer that breaks the framing, the
// handshake or the handler's rules is disconnected. What one turn of the event loop sends to a
// connection leaves in one write.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace zenvo::devserver {

class StreamConnection;

class StreamHandler {
 public:
  virtual ~StreamHandler() = default;
  // The connection answered the byte table.
  virtual void OnLinked(StreamConnection& /*connection*/) {}
  // A message of a linked connection; false: the peer broke the rules and is disconnected.
  virtual bool OnMessage(StreamConnection& connection, std::uint16_t type, std::uint32_t value,
                         std::span<const std::uint8_t> payload) = 0;
  virtual void OnClosed(StreamConnection& /*connection*/) {}
};

struct StreamServerOptions {
  std::string host = "127.0.0.1";  // loopback unless asked otherwise
  std::uint16_t port = 0;          // 0: an ephemeral port
  std::size_t maxConnections = 2000;
  // The byte table answered and the connection signed in within this time.
  int signInDeadlineMs = 10000;
  // Dropped when nothing arrives for this long (the hall sends a keep-alive every 20 s).
  int idleMs = 60000;
  // Bytes waiting to be written to one connection before it counts as not reading.
  std::size_t maxPendingBytes = 1024 * 1024;
  std::function<void(const std::string&)> log;  // one line per event; none when empty
};

class StreamServer {
 public:
  explicit StreamServer(StreamServerOptions options = {});
  ~StreamServer();
  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;

  bool Listen();
  std::uint16_t Port() const;
  void SetHandler(std::shared_ptr<StreamHandler> handler) { m_handler = std::move(handler); }

  int AcceptedCount() const { return m_accepted; }
  std::vector<StreamConnection*> Connections() const;
  const StreamServerOptions& Options() const { return m_options; }

 private:
  friend class StreamConnection;
  void OnNewConnection();
  void Remove(StreamConnection* connection);
  void Log(const std::string& line) const;

  StreamServerOptions m_options;
  std::unique_ptr<QTcpServer> m_server;
  std::shared_ptr<StreamHandler> m_handler;
  std::vector<std::unique_ptr<StreamConnection>> m_connections;
  int m_accepted = 0;
  int m_nextId = 1;
};

class StreamConnection {
 public:
  StreamConnection(StreamServer& server, QTcpSocket* socket, int id);
  ~StreamConnection();
  StreamConnection(const StreamConnection&) = delete;
  StreamConnection& operator=(const StreamConnection&) = delete;

  int Id() const { return m_id; }
  bool IsLinked() const { return m_linked; }
  bool IsClosing() const { return m_closing; }
  // The handler accepted the sign-in: the sign-in deadline no longer applies.
  void SetSignedIn();
  bool IsSignedIn() const { return m_signedIn; }

  // Frames a message and queues it; false when the payload is too large or the connection is
  // going.
  bool Send(std::uint16_t type, std::uint32_t value, std::span<const std::uint8_t> payload = {});
  bool Send(std::uint16_t type, std::uint32_t value, const std::string& payload);
  // Sends what is queued, then closes (a refusal the peer should still read).
  void CloseAfterSending(const std::string& why);
  // Closes at once.
  void Drop(const std::string& why);

 private:
  void OnReadyRead();
  void Flush();
  void CheckByteTable(std::span<const std::uint8_t> payload, std::uint16_t type);

  StreamServer& m_server;
  QTcpSocket* m_socket;
  int m_id;
  std::unique_ptr<QObject> m_context;  // cancels the connection's timers and queued calls when it goes
  std::unique_ptr<QTimer> m_signInTimer;
  std::unique_ptr<QTimer> m_idleTimer;
  std::vector<std::uint8_t> m_buffer;
  std::vector<std::uint8_t> m_out;
  bool m_flushQueued = false;
  std::array<std::uint8_t, 256> m_permutation{};
  bool m_linked = false;
  bool m_signedIn = false;
  bool m_closing = false;
  std::string m_peer;
};

}  // namespace zenvo::devserver
