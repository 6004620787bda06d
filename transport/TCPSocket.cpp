/*
 * Implements the packet socket. Connect opens an asynchronous socket tied to a hidden window made
 * for that connection, and each socket event and the handshake timer come back through the
 * window's callback into OnSocketNotify or OnHandshakeDeadline. Reads pile up in a fixed buffer
 * and are cut into packets. The first packet is answered as the handshake; later ones are decoded,
 * keep-alive probes are echoed, and the rest go to the sink. Writes go straight to the socket and
 * spill into a bounded send queue that write events drain. A sink callback may close or delete the
 * socket, so event handlers push a DestroyGuard and read the close generation before going on.
 */
#include "transport/TCPSocket.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/Clock.h"
#include "platform/TextCodec.h"

namespace zenvo {

namespace {
constexpr char kWindowClass[] = "ZenvoSocketWnd";
}  // namespace

// Throws when the codec could not be set up, so a constructed socket always has a usable codec.
CTCPSocket::CTCPSocket() {
  if (!m_codec.IsReady()) throw std::runtime_error("zlib 初始化失败");
}

// Marks every guard still on the stack as destroyed, so the handler frames below this call see it
// and stop touching members once the sink returns. A socket that is still open is closed with
// ShutByRequest, which tells the sink.
CTCPSocket::~CTCPSocket() {
  for (DestroyGuard* guard = m_destroyGuard; guard != nullptr; guard = guard->previous)
    guard->destroyed = true;
  CloseWithReason(ShutByRequest);
  m_window.Destroy();
}

// Deletes the object: the caller must not use the pointer afterwards.
void CTCPSocket::Release() {
  delete this;
}

void* CTCPSocket::QueryInterface(const Guid& guid, std::uint32_t version) {
  if (QueryMatches<ITCPSocket>(guid, version)) return static_cast<ITCPSocket*>(this);
  if (QueryMatches<IUnknownEx>(guid, version)) return static_cast<IUnknownEx*>(this);
  return nullptr;
}

bool CTCPSocket::SetSocketSink(IUnknownEx* sink) {
  // The old sink is replaced even when the query fails, leaving no sink bound.
  m_sink = QueryInterfaceOf<ITCPSocketSink>(sink);
  return m_sink != nullptr;
}

bool CTCPSocket::SetProxyInfo(std::uint8_t proxyKind, const tagProxyServerInfo& proxyInfo) {
  m_proxyKind = proxyKind;
  m_proxyInfo = proxyInfo;
  return true;
}

void* CTCPSocket::QuerySocketSink(const Guid& guid, std::uint32_t version) {
  if (m_sink == nullptr) return nullptr;
  return m_sink->QueryInterface(guid, version);
}

void CTCPSocket::CloseSocket() {
  CloseWithReason(ShutByRequest);
}

std::uint32_t CTCPSocket::NowSeconds() {
  return platform::TickCount() / 1000;
}

void CTCPSocket::Fail(const char* text) {
  m_errorDescribe = text;
}

std::uint8_t CTCPSocket::ConnectServer(std::u16string_view host, std::uint16_t port) {
  // Rejected before any state is touched: no error text is recorded and nothing is closed.
  if (host.empty() || port == 0) return ConnectFailed;
  const std::string ansi = platform::Utf16ToAnsi(host);
  // The text ends at its first terminator, as a fixed-width host field does.
  const std::string name = ansi.substr(0, ansi.find('\0'));
  std::uint32_t address = kInvalidAddress;
  // A name that does not resolve keeps kInvalidAddress, so Connect records the address error and
  // closes.
  if (auto resolved = platform::ResolveIPv4(name)) address = *resolved;
  return Connect(address, port);
}

std::uint8_t CTCPSocket::Connect(std::uint32_t address, std::uint16_t port) {
  try {
    // Every refusal below, including a second Connect while a socket is open, falls through to
    // CloseWithReason(ShutByError) after the branches, which also ends any existing connection.
    if (m_socket.IsOpen()) {
      Fail("连接 SOCKET 句柄已经存在");
    } else if (m_status != SocketIdle) {
      Fail("连接状态不是等待连接状态");
    } else if (address == kInvalidAddress) {
      Fail("目标服务器地址格式不正确，请检查后再次尝试！");
    } else {
      m_handshakeDone = false;
      m_recvSize = 0;
      // Both times start at the connect, so idle checks made while connecting measure from here.
      m_lastSendTime = m_lastRecvTime = NowSeconds();
      // A fresh window per connection: events still queued for an earlier connection went
      // with the old window and can never reach this one.
      if (!m_window && !m_window.Create(kWindowClass, "",
                                        [this](std::uint32_t message, platform::WParam wParam,
                                               platform::LParam lParam) -> platform::LResult {
                                          if (message == platform::kWmTimer && wParam == kHandshakeTimerId) {
                                            OnHandshakeDeadline();
                                            return 1;
                                          }
                                          if (message != kSocketNotifyMessage) return 0;
                                          return OnSocketNotify(wParam, lParam);
                                        })) {
        Fail("SOCKET 内部窗口创建失败");
      } else if (!m_socket.Open(m_window.Handle(), kSocketNotifyMessage)) {
        Fail("SOCKET 创建失败");
      } else {
        // The connection's id comes from the low 16 bits of the handle and overrides any
        // SetSocketID value; handle 0x12345 gives id 0x2345.
        m_socketId = static_cast<std::uint16_t>(m_socket.Handle() & 0xFFFF);
        if (int error = m_socket.Connect(address, port); error != 0) {
          char text[128];
          std::snprintf(text, sizeof text, "连接发生错误，错误代码 %d", error);
          Fail(text);
        } else {
          m_status = SocketConnecting;
          // The deadline covers both the TCP connect and the wait for the server's handshake
          // packet, and it is measured from here.
          platform::SetTimer(m_window.Handle(), kHandshakeTimerId, m_handshakeDeadlineMs);
          return ConnectUnderWay;
        }
      }
    }
    CloseWithReason(ShutByError);
    return ConnectFailed;
  } catch (...) {
    Fail("连接发生异常");
    CloseWithReason(ShutByError);
    return ConnectException;
  }
}

bool CTCPSocket::SendData(std::uint16_t mainCommand, std::uint16_t subCommand, const void* data,
                          std::uint16_t dataSize) {
  // Only a connection in the connected state can send; it may still be waiting for its handshake.
  if (!m_socket.IsOpen() || m_status != SocketConnected) return false;
  if (dataSize > kPacketMaxPayload || (dataSize > 0 && data == nullptr)) return false;
  std::span<const std::uint8_t> packet = m_codec.Encode(mainCommand, subCommand, data, dataSize);
  // An empty span means Encode failed, and nothing is written.
  if (packet.empty()) return false;
  return WriteBytes(packet.data(), packet.size());
}

bool CTCPSocket::SendCommand(std::uint16_t mainCommand, std::uint16_t subCommand) {
  return SendData(mainCommand, subCommand, nullptr, 0);
}

bool CTCPSocket::WriteBytes(const std::uint8_t* data, std::size_t size) {
  // The queue holds bytes only while a write has blocked, and m_sendQueueHead marks the first
  // unsent byte.
  if (m_sendQueueHead < m_sendQueue.size()) {
    // Earlier bytes still wait: keep the order, never interleave packets.
    if (m_sendQueue.size() - m_sendQueueHead + size > kSendQueueLimit) {
      Fail("发送队列已满");
      CloseWithReason(ShutByError);
      return false;
    }
    m_sendQueue.insert(m_sendQueue.end(), data, data + size);
    m_lastSendTime = NowSeconds();
    return true;
  }
  long written = m_socket.Send(data, size);
  if (written < 0) return false;
  // The unsent tail is copied into the queue, so the caller's buffer need not outlive this call.
  if (static_cast<std::size_t>(written) < size) {
    // The socket would block part-way through the packet: the rest waits for the write event.
    if (m_sendQueue.capacity() < kSendQueueLimit) m_sendQueue.reserve(kSendQueueLimit);
    m_sendQueue.assign(data + written, data + size);
    m_sendQueueHead = 0;
  }
  m_lastSendTime = NowSeconds();
  return true;
}

void CTCPSocket::OnSocketNotifyWrite() {
  // A write event with nothing queued is ignored.
  if (m_sendQueueHead >= m_sendQueue.size()) return;
  long written = m_socket.Send(m_sendQueue.data() + m_sendQueueHead, m_sendQueue.size() - m_sendQueueHead);
  if (written < 0) {
    // Part of a packet is on the wire and the rest cannot follow: the stream is lost.
    Fail("网络连接关闭，发送数据失败");
    CloseWithReason(ShutByError);
    return;
  }
  m_sendQueueHead += static_cast<std::size_t>(written);
  if (m_sendQueueHead >= m_sendQueue.size()) {
    m_sendQueue.clear();
    m_sendQueueHead = 0;
  } else if (m_sendQueueHead > kSendQueueLimit / 2) {
    m_sendQueue.erase(m_sendQueue.begin(),
                      m_sendQueue.begin() + static_cast<std::ptrdiff_t>(m_sendQueueHead));
    m_sendQueueHead = 0;
  }
  m_lastSendTime = NowSeconds();
}

platform::LResult CTCPSocket::OnSocketNotify(platform::WParam wParam, platform::LParam lParam) {
  // Events that come after a close, or that carry another socket's handle, are swallowed.
  if (!m_socket.IsOpen() || wParam != static_cast<platform::WParam>(m_socket.Handle())) return 1;
  // Guards form a stack through previous, so nested event handling (a sink that pumps messages) is
  // covered as well. The destructor walks this stack.
  DestroyGuard guard;
  guard.previous = m_destroyGuard;
  m_destroyGuard = &guard;
  platform::LResult handled = 1;
  switch (platform::SocketEvent(lParam)) {
    case platform::kSocketConnect:
      OnSocketNotifyConnect(platform::SocketError(lParam), guard);
      break;
    case platform::kSocketRead:
      OnSocketNotifyRead(guard);
      break;
    case platform::kSocketWrite:
      OnSocketNotifyWrite();
      break;
    case platform::kSocketClose:
      CloseWithReason(ShutByRemote);
      break;
    default:
      handled = 0;
      break;
  }
  // If the object was destroyed, its members are gone and must not be written.
  if (!guard.destroyed) m_destroyGuard = guard.previous;
  return handled;
}

void CTCPSocket::OnSocketNotifyConnect(int error, const DestroyGuard& guard) {
  // Stale connect events, arriving after a close or a timeout, are ignored.
  if (m_status != SocketConnecting) return;
  if (error == 0) {
    m_status = SocketConnected;
    // The sink normally hears of the link from the read path, once the handshake packet has been
    // answered.
    if (m_handshakeDone && m_sink != nullptr) m_sink->OnSocketLink(m_socketId, 0);
    return;
  }
  ReportConnectFailure(error, guard);
}

void CTCPSocket::ReportConnectFailure(int error, const DestroyGuard& guard) {
  // The generation is saved before the sink call, so a close or a new Connect made by the sink
  // stops the second close.
  const std::uint32_t generation = m_generation;
  if (m_sink != nullptr) m_sink->OnSocketLink(m_socketId, error);
  if (guard.destroyed || generation != m_generation) return;
  CloseWithReason(ShutConnectFailed);
}

void CTCPSocket::OnHandshakeDeadline() {
  // The timer fires once: it is killed first, whatever the outcome.
  platform::KillTimer(m_window.Handle(), kHandshakeTimerId);
  if (m_handshakeDone || m_status == SocketIdle || !m_socket.IsOpen()) return;
  // Connected or not, a server that has not sent its handshake by now is not going to: the
  // connect counts as failed, so the caller's busy-server handling takes over.
  Fail("连接服务器超时");
  // This runs from the timer message and not from OnSocketNotify, so it pushes its own guard for
  // the sink callback.
  DestroyGuard guard;
  guard.previous = m_destroyGuard;
  m_destroyGuard = &guard;
  ReportConnectFailure(ETIMEDOUT, guard);
  if (!guard.destroyed) m_destroyGuard = guard.previous;
}

void CTCPSocket::OnSocketNotifyRead(const DestroyGuard& guard) {
  if (m_status != SocketConnected) return;
  const std::uint32_t generation = m_generation;
  bool peerClosed = false;
  // When the buffer is full, nothing is read and only the buffered bytes are parsed; a packet is
  // never larger than the buffer, so parsing makes room.
  if (m_recvSize < kRecvBufferSize) {
    long received = m_socket.Receive(m_recvBuffer.data() + m_recvSize, kRecvBufferSize - m_recvSize);
    if (received < 0) {
      const int error = m_socket.LastError();
      if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR) {
        Fail("网络连接关闭，读取数据失败");
        CloseWithReason(ShutByError);
        return;
      }
      // A read that would block still goes on to parse what is already buffered.
      received = 0;
    } else if (received == 0) {
      peerClosed = true;
    }
    m_recvSize += static_cast<std::size_t>(received);
  }
  m_lastRecvTime = NowSeconds();

  std::size_t offset = 0;
  // The packet length is taken as a little-endian 16-bit value at bytes 2 and 3 of the header. If
  // it says 16 and only 10 bytes are buffered, the loop breaks and waits for more.
  while (m_recvSize - offset >= kPacketHeaderSize) {
    const std::uint8_t* packet = m_recvBuffer.data() + offset;
    const std::size_t packetSize = ReadU16LE(packet + 2);
    if (packetSize > kPacketMaxSize) {
      Fail("数据包太大");
      CloseWithReason(ShutByError);
      return;
    }
    if (packetSize < kPacketHeaderSize) {
      Fail("数据包解压或解密错误");
      CloseWithReason(ShutByError);
      return;
    }
    if (m_recvSize - offset < packetSize) break;
    offset += packetSize;

    if (!m_handshakeDone) {
      // The opening packet: only its length matters, its payload is the server's table. It
      // ends this read event; what follows it is handled in a read event of our own, so
      // nothing waits for data that may never come.
      std::array<std::uint8_t, kHandshakeAnswerSize> answer;
      // The answer is sent raw through WriteBytes, without packet encoding.
      BuildHandshakeAnswer(packet + kPacketHeaderSize, packetSize - kPacketHeaderSize, answer);
      // The buffer is compacted here because this path returns before the compaction after the
      // loop.
      std::memmove(m_recvBuffer.data(), m_recvBuffer.data() + offset, m_recvSize - offset);
      m_recvSize -= offset;
      WriteBytes(answer.data(), answer.size());
      if (generation != m_generation) return;
      m_handshakeDone = true;
      platform::KillTimer(m_window.Handle(), kHandshakeTimerId);
      if (m_sink != nullptr) m_sink->OnSocketLink(m_socketId, 0);
      if (guard.destroyed || generation != m_generation) return;
      if (m_recvSize > 0 || peerClosed) {
        platform::PostMessage(m_window.Handle(), kSocketNotifyMessage,
                              static_cast<platform::WParam>(m_socket.Handle()), platform::kSocketRead);
      }
      return;
    }

    PacketCommand command;
    std::span<const std::uint8_t> payload;
    if (!m_codec.Decode(packet, packetSize, command, payload)) {
      Fail("数据包解压或解密错误");
      CloseWithReason(ShutByError);
      return;
    }
    if (command.mainCommand == 0) {
      // The transport's own commands: echo the keep-alive probe, drop the rest.
      if (command.subCommand == 1) {
        // The probe's payload goes back under the same command pair. SendData can close the socket
        // when the queue is full, hence the check after it.
        SendData(0, 1, payload.data(), static_cast<std::uint16_t>(payload.size()));
        if (guard.destroyed || generation != m_generation) return;
      }
      continue;
    }
    // Without a sink, packets are decoded and dropped, and parsing goes on.
    if (m_sink == nullptr) continue;
    const bool accepted =
        m_sink->OnSocketRead(m_socketId, command, payload.data(), static_cast<std::uint16_t>(payload.size()));
    if (guard.destroyed || generation != m_generation) return;
    if (!accepted) {
      Fail("网络数据包处理失败");
      CloseWithReason(ShutByError);
      return;
    }
  }
  if (offset > 0) {
    std::memmove(m_recvBuffer.data(), m_recvBuffer.data() + offset, m_recvSize - offset);
    m_recvSize -= offset;
  }
  // The peer's close is handled only after every complete packet received before it has been
  // delivered.
  if (peerClosed) CloseWithReason(ShutByRemote);
}

void CTCPSocket::CloseWithReason(std::uint8_t reason) {
  // All state is reset before the sink is told, so OnSocketShut may start a new Connect.
  m_handshakeDone = false;
  m_status = SocketIdle;
  const bool hadHandle = m_socket.IsOpen();
  if (m_window) platform::KillTimer(m_window.Handle(), kHandshakeTimerId);
  // The sink hears only about sockets that were open, so refusals made before Open are silent.
  if (hadHandle) {
    m_socket.Close();
    m_window.Destroy();
  }
  // The generation is bumped on every close, open or not, so any read loop in progress stops.
  ++m_generation;
  m_recvSize = 0;
  m_sendQueue.clear();
  m_sendQueueHead = 0;
  m_lastSendTime = m_lastRecvTime = 0;
  if (hadHandle && m_sink != nullptr) {
    try {
      m_sink->OnSocketShut(m_socketId, reason);
    } catch (...) {
    }
  }
}

}  // namespace zenvo
