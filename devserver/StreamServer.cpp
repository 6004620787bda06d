/*
 * Accepts TCP connections up to a limit and owns one StreamConnection per accepted socket. Each
 * connection first sends a shuffled 256-byte table and checks the peer's answer, then cuts
 * incoming bytes into framed messages for the shared handler. Outgoing messages gather in m_out
 * and are written by one queued Flush per event-loop turn. Closing goes through Drop, which
 * aborts, or CloseAfterSending, which disconnects gracefully; both tell the handler and ask the
 * server to Remove the connection, which destroys it on a later turn.
 */
#include "devserver/StreamServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <numeric>
#include <random>

#include "devserver/PacketServer.h"
#include "transport/StreamFraming.h"

namespace zenvo::devserver {

namespace {
// Qt keeps at most this much unread input per connection; the rest waits in the kernel.
constexpr qint64 kSocketReadBuffer = 4 * kStreamMaxMessage;
}  // namespace

StreamServer::StreamServer(StreamServerOptions options)
    : m_options(std::move(options)), m_server(std::make_unique<QTcpServer>()) {
  QObject::connect(m_server.get(), &QTcpServer::newConnection, [this] { OnNewConnection(); });
}

StreamServer::~StreamServer() {
  // Closing first stops new connections; clearing then destroys each connection, which aborts its
  // socket.
  m_server->close();
  m_connections.clear();
}

bool StreamServer::Listen() {
  return ListenOn(*m_server, m_options.host, m_options.port, [this](const std::string& line) { Log(line); });
}

std::uint16_t StreamServer::Port() const {
  return m_server->serverPort();
}

std::vector<StreamConnection*> StreamServer::Connections() const {
  std::vector<StreamConnection*> list;
  for (auto& c : m_connections) list.push_back(c.get());
  return list;
}

void StreamServer::Log(const std::string& line) const {
  if (m_options.log) m_options.log("stream " + line);
}

void StreamServer::OnNewConnection() {
  // Drains every pending socket in one call; refused sockets also count toward m_accepted.
  while (QTcpSocket* socket = m_server->nextPendingConnection()) {
    ++m_accepted;
    if (m_connections.size() >= m_options.maxConnections) {
      Log("refused a connection: " + std::to_string(m_options.maxConnections) + " are open");
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // Ids start at 1 and are never reused, even after connections close.
    m_connections.push_back(std::make_unique<StreamConnection>(*this, socket, m_nextId++));
  }
}

void StreamServer::Remove(StreamConnection* connection) {
  // Deferred: the connection may be inside one of its own handlers.
  QTimer::singleShot(0, m_server.get(), [this, connection] {
    auto it = std::find_if(m_connections.begin(), m_connections.end(),
                           [connection](auto& c) { return c.get() == connection; });
    if (it != m_connections.end()) m_connections.erase(it);
  });
}

StreamConnection::StreamConnection(StreamServer& server, QTcpSocket* socket, int id)
    : m_server(server), m_socket(socket), m_id(id), m_context(std::make_unique<QObject>()) {
  m_peer = socket->peerAddress().toString().toStdString() + ":" + std::to_string(socket->peerPort());
  // Disables Nagle's algorithm so that small replies leave without delay.
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  socket->setReadBufferSize(kSocketReadBuffer);
  m_server.Log("connection " + std::to_string(m_id) + " from " + m_peer);
  // All handlers use m_context as their context, so destroying it disconnects them and cancels
  // their queued calls.
  QObject::connect(m_socket, &QTcpSocket::readyRead, m_context.get(), [this] { OnReadyRead(); });
  QObject::connect(m_socket, &QTcpSocket::disconnected, m_context.get(), [this] { Drop("peer closed"); });

  const auto& options = m_server.m_options;
  if (options.signInDeadlineMs > 0) {
    m_signInTimer = std::make_unique<QTimer>();
    m_signInTimer->setSingleShot(true);
    QObject::connect(m_signInTimer.get(), &QTimer::timeout, m_context.get(), [this] {
      // Once signed in, the timeout does nothing; SetSignedIn also stops the timer.
      if (!m_signedIn)
        Drop("not signed in within " + std::to_string(m_server.m_options.signInDeadlineMs) + " ms");
    });
    m_signInTimer->start(options.signInDeadlineMs);
  }
  if (options.idleMs > 0) {
    m_idleTimer = std::make_unique<QTimer>();
    m_idleTimer->setSingleShot(true);
    QObject::connect(m_idleTimer.get(), &QTimer::timeout, m_context.get(),
                     [this] { Drop("silent for " + std::to_string(m_server.m_options.idleMs) + " ms"); });
    // OnReadyRead restarts this timer, so it fires only after idleMs with no input at all.
    m_idleTimer->start(options.idleMs);
  }

  // The table is the values 0..255 shuffled with a fresh random seed, and it is the first message
  // sent, as type 0 with value 0.
  std::iota(m_permutation.begin(), m_permutation.end(), 0);
  std::shuffle(m_permutation.begin(), m_permutation.end(), std::mt19937(std::random_device{}()));
  Send(0, 0, m_permutation);
}

StreamConnection::~StreamConnection() {
  m_signInTimer.reset();
  m_idleTimer.reset();
  m_context.reset();
  // Signals are cut before abort so that the disconnected signal cannot reach a destroyed
  // connection; the socket is deleted later because it may still be inside one of its own
  // handlers.
  QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
  m_socket->abort();
  m_socket->deleteLater();
}

void StreamConnection::SetSignedIn() {
  m_signedIn = true;
  if (m_signInTimer) m_signInTimer->stop();
}

bool StreamConnection::Send(std::uint16_t type, std::uint32_t value, std::span<const std::uint8_t> payload) {
  if (m_closing) return false;
  if (!AppendStreamMessage(m_out, value, type, payload.data(), payload.size())) return false;
  // Only one Flush is queued at a time, so all messages sent during one event-loop turn leave in a
  // single write.
  if (!m_flushQueued) {
    m_flushQueued = true;
    QTimer::singleShot(0, m_context.get(), [this] { Flush(); });
  }
  return true;
}

bool StreamConnection::Send(std::uint16_t type, std::uint32_t value, const std::string& payload) {
  return Send(
      type, value,
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
}

void StreamConnection::Flush() {
  m_flushQueued = false;
  if (m_socket->state() != QAbstractSocket::ConnectedState) m_out.clear();  // nobody to read it
  if (m_out.empty()) return;
  // With the 1 MiB default, 900 KiB still unwritten plus 200 KiB new exceeds the limit and the
  // connection is dropped.
  if (static_cast<std::size_t>(m_socket->bytesToWrite()) + m_out.size() >
      m_server.m_options.maxPendingBytes) {
    m_out.clear();
    Drop("does not read what it is sent");
    return;
  }
  m_socket->write(reinterpret_cast<const char*>(m_out.data()), static_cast<qint64>(m_out.size()));
  m_out.clear();
  m_socket->flush();
}

void StreamConnection::CloseAfterSending(const std::string& why) {
  if (m_closing) return;
  // Queued bytes are written first; disconnectFromHost then lets Qt send them before it closes the
  // socket.
  Flush();
  m_closing = true;
  m_server.Log("connection " + std::to_string(m_id) + " closed: " + why);
  if (m_signInTimer) m_signInTimer->stop();
  if (m_idleTimer) m_idleTimer->stop();
  m_socket->disconnectFromHost();  // what was written still goes out first
  if (m_server.m_handler) m_server.m_handler->OnClosed(*this);
  m_server.Remove(this);
}

void StreamConnection::Drop(const std::string& why) {
  if (m_closing) return;
  m_closing = true;
  // Queued output is discarded, and abort closes without sending what Qt still holds.
  m_out.clear();
  if (m_signInTimer) m_signInTimer->stop();
  if (m_idleTimer) m_idleTimer->stop();
  m_server.Log("connection " + std::to_string(m_id) + " closed: " + why);
  m_socket->abort();
  if (m_server.m_handler) m_server.m_handler->OnClosed(*this);
  m_server.Remove(this);
}

void StreamConnection::CheckByteTable(std::span<const std::uint8_t> payload, std::uint16_t type) {
  // The answer must be type 0 and exactly 256 bytes, with the byte at position m_permutation[i]
  // equal to i; for example, if m_permutation[0] is 7, payload[7] must be 0.
  if (type != 0 || payload.size() != m_permutation.size()) return Drop("no byte-table answer");
  for (std::size_t i = 0; i < m_permutation.size(); ++i) {
    if (payload[m_permutation[i]] != i) return Drop("wrong byte-table answer");
  }
  m_linked = true;
  m_server.Log("connection " + std::to_string(m_id) + " linked");
  if (m_server.m_handler) m_server.m_handler->OnLinked(*this);
}

void StreamConnection::OnReadyRead() {
  if (m_closing) return;
  if (m_idleTimer) m_idleTimer->start(m_server.m_options.idleMs);
  while (!m_closing && m_socket->bytesAvailable() > 0) {
    // At most one message's worth at a time: the buffer never holds more than that and a chunk.
    char chunk[4096];
    const qint64 n = m_socket->read(chunk, sizeof chunk);
    if (n <= 0) break;
    // Messages may span chunks; offset counts the bytes consumed by whole messages cut from the
    // buffer.
    m_buffer.insert(m_buffer.end(), chunk, chunk + n);
    std::size_t offset = 0;
    for (;;) {
      StreamMessageView message;
      const StreamCut cut = CutStreamMessage(
          std::span<const std::uint8_t>(m_buffer.data() + offset, m_buffer.size() - offset), message);
      if (cut == StreamCut::kNeedMore) break;
      if (cut == StreamCut::kTooLarge)
        return Drop("oversized message (" + std::to_string(message.head.totalLength) + " bytes)");
      if (cut == StreamCut::kBroken) return Drop("message shorter than its head");
      offset += message.head.totalLength;
      // Until the connection is linked, every message is taken as the byte-table answer.
      if (!m_linked) {
        CheckByteTable(message.payload, message.head.type);
      } else if (m_server.m_handler && !m_server.m_handler->OnMessage(*this, message.head.type,
                                                                      message.head.value, message.payload)) {
        Drop("broke the rules with message " + std::to_string(message.head.type));
      }
      // The handler or the check may have closed the connection, so no further message is handled.
      if (m_closing) return;
    }
    // Only whole messages are removed; for example, a 20-byte message followed by 6 bytes of the
    // next one leaves those 6 bytes for the next read.
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(offset));
  }
}

}  // namespace zenvo::devserver
