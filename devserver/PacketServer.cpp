#include "devserver/PacketServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>

#include "platform/Process.h"

namespace zenvo::devserver {

namespace {
// Input taken from a connection and not handled yet: at most this many bytes (a few packets).
// Qt keeps no more than that either; the rest waits in the kernel.
constexpr std::size_t kMaxBuffered = 4 * kPacketMaxSize;
// The kernel's send buffer of a connection, fixed: left to grow it would hold megabytes for a
// client that does not read before the pending bound below it could tell.
constexpr int kSocketSendBuffer = 256 * 1024;
// Connections open at once beyond which the memory of those that went is handed back.
constexpr std::size_t kTrimAfterPeak = 64;
}  // namespace

// Each byte becomes two digits, high nibble first: 0x3A gives "3a". An empty span gives an empty
// string.
std::string ToHex(std::span<const std::uint8_t> bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

// Odd length, or any character outside 0-9, a-f and A-F, gives nullopt. Both cases are accepted,
// so "3A" gives 3*16+10 = 58. Empty text gives an empty vector, not nullopt.
std::optional<std::vector<std::uint8_t>> FromHex(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return bytes;
}

// Nothing listens yet: Listen must be called before connections arrive through OnNewConnection.
PacketServer::PacketServer(PacketServerOptions options)
    : m_options(std::move(options)), m_server(std::make_unique<QTcpServer>()) {
  QObject::connect(m_server.get(), &QTcpServer::newConnection, [this] { OnNewConnection(); });
}

// The server is closed first so no further newConnection signal fires while the connections'
// destructors abort their sockets.
PacketServer::~PacketServer() {
  m_server->close();
  m_connections.clear();
}

bool ListenOn(QTcpServer& server, const std::string& host, std::uint16_t port,
              const std::function<void(const std::string&)>& log) {
  QHostAddress address(QString::fromStdString(host));
  // A host that does not parse as an address returns false here, without a log line.
  if (address.isNull()) return false;
  // Set before listen, since the backlog is applied when listening starts.
  server.setListenBacklogSize(kListenBacklog);
  if (!server.listen(address, port)) {
    log("listen failed on " + host + ":" + std::to_string(port) + ": " + server.errorString().toStdString());
    return false;
  }
  return true;
}

bool PacketServer::Listen() {
  return ListenOn(*m_server, m_options.host, m_options.port, [this](const std::string& line) { Log(line); });
}

std::uint16_t PacketServer::Port() const {
  return m_server->serverPort();
}

void PacketServer::AddHandler(std::shared_ptr<CommandHandler> handler) {
  m_handlers.push_back(std::move(handler));
}

// The pointers stay owned by the server and stay valid until the deferred erase in Remove runs.
std::vector<PacketConnection*> PacketServer::Connections() const {
  std::vector<PacketConnection*> list;
  for (auto& c : m_connections) list.push_back(c.get());
  return list;
}

void PacketServer::Log(const std::string& line) const {
  if (m_options.log) m_options.log(line);
}

void PacketServer::OnNewConnection() {
  // Drains every pending socket in one signal. m_accepted also counts the connections refused at
  // the cap.
  while (QTcpSocket* socket = m_server->nextPendingConnection()) {
    ++m_accepted;
    if (m_connections.size() >= m_options.maxConnections) {
      Log("refused a connection: " + std::to_string(m_options.maxConnections) + " are open");
      socket->abort();
      socket->deleteLater();
      continue;
    }
    m_connections.push_back(std::make_unique<PacketConnection>(*this, socket, m_nextId++));
    // m_peak only grows here; Remove lowers it after handing memory back.
    m_peak = std::max(m_peak, m_connections.size());
  }
}

// The timer's context is the QTcpServer, so the queued erase does not run once the server is gone.
// A pointer no longer in the list is ignored.
void PacketServer::Remove(PacketConnection* connection) {
  // Deferred: the connection may be inside one of its own handlers.
  QTimer::singleShot(0, m_server.get(), [this, connection] {
    auto it = std::find_if(m_connections.begin(), m_connections.end(),
                           [connection](auto& c) { return c.get() == connection; });
    if (it != m_connections.end()) m_connections.erase(it);
    // Most of a crowd of connections gone: their memory goes back to the system.
    if (m_peak >= kTrimAfterPeak && m_connections.size() * 2 < m_peak) {
      platform::ReturnFreedMemory();
      m_peak = m_connections.size();
    }
  });
}

// The handshake packet goes out before the constructor returns, and the deadline starts before it,
// so the time to answer counts from the accept.
PacketConnection::PacketConnection(PacketServer& server, QTcpSocket* socket, int id)
    : m_server(server), m_socket(socket), m_id(id), m_context(std::make_unique<QObject>()) {
  m_peer = socket->peerAddress().toString().toStdString() + ":" + std::to_string(socket->peerPort());
  // Small command packets go out at once.
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  socket->setReadBufferSize(static_cast<qint64>(kMaxBuffered));
  socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSocketSendBuffer);
  m_server.Log("connection " + std::to_string(m_id) + " from " + m_peer);
  QObject::connect(m_socket, &QTcpSocket::readyRead, m_context.get(), [this] { OnReadyRead(); });
  QObject::connect(m_socket, &QTcpSocket::disconnected, m_context.get(), [this] { Drop("peer closed"); });

  const auto& options = m_server.m_options;
  if (options.handshakeDeadlineMs > 0) {
    m_deadline = std::make_unique<QTimer>();
    m_deadline->setSingleShot(true);
    QObject::connect(m_deadline.get(), &QTimer::timeout, m_context.get(), [this] {
      // Input that came in time but waits for its turn (a busy server) gets one more period.
      if (!m_deadlineExtended && (m_socket->bytesAvailable() > 0 || !m_buffer.empty())) {
        m_deadlineExtended = true;
        m_deadline->start(m_server.m_options.handshakeDeadlineMs);
        return;
      }
      // Linked but silent connections and those that never answered the handshake get different
      // reasons.
      Drop(std::string(m_linked ? "no command" : "no handshake answer") + " within " +
           std::to_string(m_server.m_options.handshakeDeadlineMs) + " ms");
    });
    m_deadline->start(options.handshakeDeadlineMs);
  }
  // The override path skips the permutation check entirely: the connection is linked and has a
  // codec before the client sends anything.
  if (const auto& raw = options.handshakeOverride) {
    SendRaw(*raw);
    m_linked = true;
    m_codec = std::make_unique<PacketCodec>();
  } else {
    std::iota(m_permutation.begin(), m_permutation.end(), 0);
    // Seeded from random_device per connection, so each connection expects a different answer.
    std::shuffle(m_permutation.begin(), m_permutation.end(), std::mt19937(std::random_device{}()));
    std::array<std::uint8_t, kPacketHeaderSize + 256> packet{};
    // The header stays zero except the 16-bit little-endian total size at offset 2, the layout
    // CheckAnswer also demands of the answer.
    WriteU16LE(packet.data() + 2, static_cast<std::uint16_t>(packet.size()));
    std::copy(m_permutation.begin(), m_permutation.end(), packet.begin() + kPacketHeaderSize);
    SendRaw(packet);
    Flush();  // at once: the client waits for it
  }
  if (options.keepAliveMs > 0) {
    m_keepAlive = std::make_unique<QTimer>();
    m_keepAlive->setInterval(options.keepAliveMs);
    QObject::connect(m_keepAlive.get(), &QTimer::timeout, m_context.get(), [this] { OnKeepAlive(); });
    m_keepAlive->start();
  }
}

// Timers and the context go first, so no timer tick or queued Flush or ProcessInput runs on a
// half-destroyed object. The socket's signals are cut so that abort does not call back into Drop.
PacketConnection::~PacketConnection() {
  m_keepAlive.reset();
  m_deadline.reset();
  m_context.reset();
  QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
  m_socket->abort();
  m_socket->deleteLater();
}

bool PacketConnection::SendPacket(std::uint16_t mainCommand, std::uint16_t subCommand,
                                  std::span<const std::uint8_t> payload) {
  // Fails while closing and before the handshake is answered (no codec yet). An empty encoding
  // also counts as failure.
  if (m_closing || !m_codec) return false;
  auto packet = m_codec->Encode(mainCommand, subCommand, payload.data(), payload.size());
  if (packet.empty()) return false;
  Queue(packet);
  // Keep-alive probes (main 0) are not logged, to keep the log to commands.
  if (mainCommand != 0) {
    m_server.Log("connection " + std::to_string(m_id) + " sent " + std::to_string(mainCommand) + "/" +
                 std::to_string(subCommand) + " size " + std::to_string(payload.size()));
  }
  return true;
}

void PacketConnection::SendRaw(std::span<const std::uint8_t> bytes) {
  Queue(bytes);
}

// Only one deferred Flush is ever scheduled at a time; inside ProcessInput none is, because
// ProcessInput flushes at its end.
void PacketConnection::Queue(std::span<const std::uint8_t> bytes) {
  if (m_closing) return;
  m_out.insert(m_out.end(), bytes.begin(), bytes.end());
  // Inside a turn of this connection its end writes; otherwise the end of this turn of the loop.
  if (!m_inTurn && !m_flushQueued) {
    m_flushQueued = true;
    QTimer::singleShot(0, m_context.get(), [this] { Flush(); });
  }
}

void PacketConnection::Flush() {
  // Cleared first so a Queue made after this point can schedule a new flush.
  m_flushQueued = false;
  if (m_socket->state() != QAbstractSocket::ConnectedState) m_out.clear();  // nobody to read it
  if (m_closing || m_out.empty()) return;
  m_socket->write(reinterpret_cast<const char*>(m_out.data()), static_cast<qint64>(m_out.size()));
  m_out.clear();
  m_socket->flush();
  // What the kernel did not take waits in the socket; a client that lets it grow is not reading.
  if (static_cast<std::size_t>(m_socket->bytesToWrite()) > m_server.m_options.maxPendingBytes) {
    Drop("does not read what it is sent", true);
  }
}

void PacketConnection::Close() {
  Drop("closed by the server");
}

void PacketConnection::Drop(const std::string& why, bool discardQueued) {
  // Calls after the first are ignored, including the one from the socket's disconnected signal
  // that disconnectFromHost can raise.
  if (m_closing) return;
  if (!discardQueued) Flush();  // what was sent before the close still goes out
  // Flush may itself have dropped the connection for unread output.
  if (m_closing) return;
  m_closing = true;
  m_out.clear();
  if (m_keepAlive) m_keepAlive->stop();
  if (m_deadline) m_deadline->stop();
  m_server.Log("connection " + std::to_string(m_id) + " closed: " + why);
  if (discardQueued) {
    m_socket->abort();
  } else {
    m_socket->disconnectFromHost();
  }
  // Handlers see OnClosed before the deferred removal, while the connection object is still alive.
  for (auto& handler : m_server.m_handlers) handler->OnClosed(*this);
  m_server.Remove(this);
}

void PacketConnection::OnKeepAlive() {
  // No probes go out before the handshake is answered.
  if (m_closing || !m_linked) return;
  if (m_probe) {
    // One period of grace: a client is dropped when a probe stays unanswered for two.
    if (++m_missedTicks >= 2) Drop("keep-alive not echoed");
    return;
  }
  m_missedTicks = 0;
  m_probe = ++m_probeCounter;
  std::uint8_t payload[4];
  // The probe counter is sent little-endian, the byte order HandlePacket uses to rebuild the echo.
  for (int i = 0; i < 4; ++i) payload[i] = static_cast<std::uint8_t>(*m_probe >> (8 * i));
  SendPacket(0, 1, payload);
}

void PacketConnection::OnReadyRead() {
  // A turn already waiting reads the new input too.
  if (!m_inputQueued) ProcessInput();
}

void PacketConnection::ProcessInput() {
  m_inputQueued = false;
  if (m_closing) return;
  // Reads only what fits beside the unhandled input, so m_buffer never exceeds kMaxBuffered.
  const QByteArray data = m_socket->read(static_cast<qint64>(kMaxBuffered - m_buffer.size()));
  m_buffer.insert(m_buffer.end(), data.begin(), data.end());
  m_inTurn = true;
  // A commandsPerTurn of zero or below still handles one packet per turn.
  const int perTurn = std::max(1, m_server.m_options.commandsPerTurn);
  std::size_t offset = 0;
  int handled = 0;
  while (!m_closing && handled < perTurn &&
         m_buffer.size() - offset >= kPacketHeaderSize) {
    const std::uint8_t* packet = m_buffer.data() + offset;
    const std::size_t size = ReadU16LE(packet + 2);
    // m_inTurn is cleared before each early drop so the flag is never left set.
    if (size > kPacketMaxSize) {
      m_inTurn = false;
      return Drop("oversized packet (" + std::to_string(size) + " bytes)");
    }
    if (size < kPacketHeaderSize) {
      m_inTurn = false;
      return Drop("malformed packet size " + std::to_string(size));
    }
    // A partial packet stays in the buffer until more input arrives.
    if (m_buffer.size() - offset < size) break;
    // The packet counts as consumed before it is handled, so it is erased even when handling stops
    // the loop.
    offset += size;
    ++handled;
    if (!HandlePacket(packet, size)) break;
  }
  m_inTurn = false;
  if (m_closing) return;
  m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(offset));
  // The answers to this turn's commands, in one write.
  Flush();
  if (m_closing) return;
  // More to do: after the other connections had their turn.
  if (handled == perTurn || m_socket->bytesAvailable() > 0) {
    m_inputQueued = true;
    QTimer::singleShot(0, m_context.get(), [this] { ProcessInput(); });
  }
}

bool PacketConnection::CheckAnswer(const std::uint8_t* packet, std::size_t length) {
  // Bytes 2 and 3 hold the size; the rest of the first eight must be zero.
  if (length != kHandshakeAnswerSize) return false;
  for (int i = 0; i < 8; ++i) {
    if (i != 2 && i != 3 && packet[i] != 0) return false;
  }
  const std::uint8_t* table = packet + kPacketHeaderSize;
  // The answer must be the inverse: if m_permutation[0] is 5, table[5] must be 0.
  for (int i = 0; i < 256; ++i) {
    if (table[m_permutation[static_cast<std::size_t>(i)]] != i) return false;
  }
  return true;
}

// Returns false when ProcessInput must stop reading this turn, which happens whenever the
// connection is closing.
bool PacketConnection::HandlePacket(const std::uint8_t* packet, std::size_t length) {
  if (!m_linked) {
    if (!CheckAnswer(packet, length)) {
      Drop("wrong handshake answer");
      return false;
    }
    m_linked = true;
    m_codec = std::make_unique<PacketCodec>();
    m_server.Log("connection " + std::to_string(m_id) + " linked");
    for (auto& handler : m_server.m_handlers) {
      handler->OnLinked(*this);
      // A handler that closes the connection in OnLinked keeps the later handlers from seeing it.
      if (m_closing) return false;
    }
    return true;
  }
  PacketCommand command;
  std::span<const std::uint8_t> payload;
  if (!m_codec->Decode(packet, length, command, payload)) {
    Drop("undecodable packet");
    return false;
  }
  // Main-0 packets neither count as the first command nor stop the deadline. Subcommands of main 0
  // other than 1 are ignored.
  if (command.mainCommand == 0) {
    if (command.subCommand == 1) {
      std::uint32_t value = 0;
      if (payload.size() == 4) {
        for (int i = 0; i < 4; ++i)
          value |= static_cast<std::uint32_t>(payload[static_cast<std::size_t>(i)]) << (8 * i);
      }
      // An echo without an outstanding probe, of the wrong size or with another value drops the
      // connection.
      if (!m_probe || payload.size() != 4 || value != *m_probe) {
        Drop("unexpected keep-alive echo");
        return false;
      }
      m_probe.reset();
      ++m_echoes;
      m_server.Log("connection " + std::to_string(m_id) + " keep-alive echoed");
    }
    return true;
  }
  if (!m_commanded) {
    m_commanded = true;
    if (m_deadline) m_deadline->stop();
  }
  m_server.Log("connection " + std::to_string(m_id) + " command " + std::to_string(command.mainCommand) +
               "/" + std::to_string(command.subCommand) + " size " + std::to_string(payload.size()));
  for (auto& handler : m_server.m_handlers) {
    // Handlers are tried in the order they were added; the first that returns true ends the
    // search.
    if (handler->OnCommand(*this, command, payload)) return !m_closing;
    if (m_closing) return false;
  }
  m_server.Log("connection " + std::to_string(m_id) + " command " + std::to_string(command.mainCommand) +
               "/" + std::to_string(command.subCommand) + " not handled");
  // An unhandled command is only logged; the connection stays open.
  return true;
}

}  // namespace zenvo::devserver
