/*
 * Implements the stream network: one TCP connection to a dotted IPv4 address, driven by socket
 * events posted to a hidden window that OnSocketNotify dispatches. Outgoing messages are framed
 * into a reused buffer and written straight away, with any unsent tail held in a bounded send
 * queue. Incoming bytes are cut into whole messages and each one goes to the receiver. A receiver
 * callback may close or destroy the network, so the read loop and the connect path keep a copy of
 * the shared alive flag and compare the close generation. No receiver call is made while MayNotify
 * is false.
 */
#include "transport/TcpNetWork.h"

#include <cerrno>
#include <cstring>

#include "platform/Log.h"
#include "transport/TransportClosing.h"

namespace zenvo {
namespace {

constexpr char kWindowClass[] = "ZenvoStreamWnd";

}  // namespace

std::unique_ptr<IP2PNetwork> CreateP2PNetwork(IP2PNetworkNotify* notify) {
  return std::make_unique<CTcpNetWork>(notify);
}

bool ParseDottedAddress(std::string_view text, std::uint32_t& addressNetworkOrder) {
  std::uint8_t parts[4] = {};
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != '.') return false;
      ++at;
    }
    const std::size_t start = at;
    unsigned value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[at] - '0');
      ++at;
    }
    if (at == start || value > 255) return false;
    parts[part] = static_cast<std::uint8_t>(value);
  }
  // Trailing text, such as a fifth part, fails here.
  if (at != text.size()) return false;
  // Network byte order: the first part is the lowest byte in memory.
  std::uint32_t address = 0;
  std::memcpy(&address, parts, sizeof address);
  addressNetworkOrder = address;
  return true;
}

CTcpNetWork::CTcpNetWork(IP2PNetworkNotify* notify) : m_notify(notify) {}

CTcpNetWork::~CTcpNetWork() {
  *m_alive = false;
  m_notify = nullptr;  // nobody is told about the last close of an object that is going
  CloseWithReason(kStreamShutByRequest);
  m_window.Destroy();
}

bool CTcpNetWork::MayNotify() const {
  // The receiver is told nothing while the transport is closing, as IsTransportClosing reports.
  return m_notify != nullptr && !IsTransportClosing();
}

bool CTcpNetWork::Close() {
  CloseWithReason(kStreamShutByRequest);
  return true;
}

int CTcpNetWork::Connect(std::string_view address, std::uint16_t port) {
  try {
    // The receive buffer is emptied even when the connect is refused.
    m_recvSize = 0;
    if (m_socket.IsOpen() || m_status != kStreamIdle) {
      Fail("连接 SOCKET 句柄已经存在");
      return kStreamConnectFailed;
    }
    std::uint32_t addressNetworkOrder = 0;
    if (!ParseDottedAddress(address, addressNetworkOrder) || port == 0) {
      Fail("目标服务器地址格式不正确，请检查后再次尝试！");
      return kStreamConnectFailed;
    }
    // A window per connection: socket events still queued for an earlier connection went
    // with the old window and can never reach this one.
    if (!m_window && !m_window.Create(kWindowClass, "",
                                      [this](std::uint32_t message, platform::WParam wParam,
                                             platform::LParam lParam) -> platform::LResult {
                                        // Only the socket message is handled; any other message
                                        // returns 0.
                                        return message == kNotifyMessage ? OnSocketNotify(wParam, lParam) : 0;
                                      })) {
      Fail("SOCKET 内部窗口创建失败");
      CloseWithReason(kStreamShutByError);
      return kStreamConnectFailed;
    }
    if (!m_socket.Open(m_window.Handle(), kNotifyMessage)) {
      Fail("SOCKET 创建失败");
      CloseWithReason(kStreamShutByError);
      return kStreamConnectFailed;
    }
    if (m_socket.Connect(addressNetworkOrder, port) != 0) {
      // Refused at once: the receiver is not told, as with any connect that never got under way.
      Fail("连接发生错误");
      // The handles are released directly instead of through CloseWithReason, so no OnClose is
      // sent.
      m_socket.Close();
      m_window.Destroy();
      m_status = kStreamIdle;
      return kStreamConnectFailed;
    }
    // The socket handle serves as the connection id in every receiver callback.
    m_connectionId = static_cast<std::uint32_t>(m_socket.Handle());
    m_status = kStreamConnecting;
    return kStreamConnectUnderWay;
  } catch (...) {
    Fail("连接发生异常");
    CloseWithReason(kStreamShutByError);
    return kStreamConnectException;
  }
}

// The connection id is ignored, since there is only one connection.
bool CTcpNetWork::SendPacket(std::uint32_t, std::uint32_t value, std::uint16_t type, const void* payload,
                             std::size_t size) {
  if (size > kStreamMaxPayload || (size > 0 && payload == nullptr)) return false;
  if (!m_socket.IsOpen() || m_status != kStreamConnected) return false;
  m_frame.clear();
  // The frame is rebuilt in m_frame for every call, and a framing failure sends nothing.
  if (!AppendStreamMessage(m_frame, value, type, payload, size)) return false;
  return WriteBytes(m_frame.data(), m_frame.size());
}

bool CTcpNetWork::WriteBytes(const std::uint8_t* data, std::size_t size) {
  if (m_sendQueueHead < m_sendQueue.size()) {
    // Earlier bytes still wait: keep the order, never interleave messages.
    if (m_sendQueue.size() - m_sendQueueHead + size > kSendQueueLimit) {
      Fail("发送队列已满");
      CloseWithReason(kStreamShutByError);
      return false;
    }
    m_sendQueue.insert(m_sendQueue.end(), data, data + size);
    return true;
  }
  const long written = m_socket.Send(data, size);
  // Unlike a blocked write, a send error closes the connection at once.
  if (written < 0) {
    Fail("网络连接关闭，发送数据失败");
    CloseWithReason(kStreamShutByError);
    return false;
  }
  // The unsent tail is copied, so m_frame can be reused by the next SendPacket.
  if (static_cast<std::size_t>(written) < size) {
    // It would block part-way through the message: the rest waits for the write event.
    m_sendQueue.assign(data + written, data + size);
    m_sendQueueHead = 0;
  }
  return true;
}

platform::LResult CTcpNetWork::OnSocketNotify(platform::WParam wParam, platform::LParam lParam) {
  if (!m_socket.IsOpen() || wParam != static_cast<platform::WParam>(m_socket.Handle())) return 1;
  switch (platform::SocketEvent(lParam)) {
    case platform::kSocketConnect:
      OnConnectEvent(platform::SocketError(lParam));
      break;
    case platform::kSocketRead:
      OnReadEvent();
      break;
    case platform::kSocketWrite:
      OnWriteEvent();
      break;
    case platform::kSocketClose:
      CloseWithReason(kStreamShutByRemote);
      break;
    default:
      return 0;
  }
  return 1;
}

void CTcpNetWork::OnConnectEvent(int error) {
  if (m_status != kStreamConnecting) return;
  // The handle is read before the close below, because the close gives it up.
  const std::uint32_t connection = static_cast<std::uint32_t>(m_socket.Handle());
  if (error == 0) {
    m_status = kStreamConnected;
    m_connectionId = connection;
    if (MayNotify()) m_notify->OnConnect(m_connectionId, 0);
    return;
  }
  // The copy keeps the flag alive even if OnClose deletes this object.
  auto alive = m_alive;
  // On failure the close, with reason 3, comes before OnConnect reports the error.
  CloseWithReason(kStreamShutConnectFailed);
  if (*alive && MayNotify()) m_notify->OnConnect(connection, error);
}

void CTcpNetWork::OnReadEvent() {
  if (m_status != kStreamConnected) return;
  bool peerClosed = false;
  if (m_recvSize < kRecvBufferSize) {
    const long received = m_socket.Receive(m_recvBuffer.data() + m_recvSize, kRecvBufferSize - m_recvSize);
    if (received < 0) {
      const int error = m_socket.LastError();
      if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR) {
        Fail("网络连接关闭，读取数据失败");
        CloseWithReason(kStreamShutByError);
        return;
      }
    } else if (received == 0) {
      peerClosed = true;
    } else {
      m_recvSize += static_cast<std::size_t>(received);
    }
  }

  auto alive = m_alive;
  const std::uint32_t generation = m_generation;
  std::size_t offset = 0;
  for (;;) {
    StreamMessageView message;
    // Cutting always starts at offset. With 30 bytes buffered and a first message whose
    // totalLength is 12, the next cut sees the remaining 18 bytes.
    const StreamCut cut = CutStreamMessage(
        std::span<const std::uint8_t>(m_recvBuffer.data() + offset, m_recvSize - offset), message);
    if (cut == StreamCut::kNeedMore) break;
    if (cut == StreamCut::kTooLarge || cut == StreamCut::kBroken) {
      Fail(cut == StreamCut::kTooLarge ? "数据包太大" : "数据包长度错误");
      platform::LogLine(
          cut == StreamCut::kTooLarge
              ? "stream link: a message of " + std::to_string(message.head.totalLength) +
                    " bytes is over the limit; the connection is closed"
              : std::string("stream link: a message shorter than its head; the connection is closed"));
      CloseWithReason(kStreamShutByError);
      return;
    }
    offset += message.head.totalLength;
    // Without a receiver that may be told, messages are consumed and dropped.
    if (!MayNotify()) continue;
    m_notify->OnPacket(m_connectionId, message.head.value, message.head.type,
                       message.payload.empty() ? nullptr : message.payload.data(),
                       static_cast<std::uint16_t>(message.payload.size()));
    if (!*alive || generation != m_generation) return;  // destroyed or closed meanwhile
  }
  // Unconsumed bytes of a partial message move to the front of the buffer for the next read.
  if (offset > 0) {
    std::memmove(m_recvBuffer.data(), m_recvBuffer.data() + offset, m_recvSize - offset);
    m_recvSize -= offset;
  }
  if (peerClosed) CloseWithReason(kStreamShutByRemote);
}

void CTcpNetWork::OnWriteEvent() {
  if (m_sendQueueHead >= m_sendQueue.size()) return;
  const long written =
      m_socket.Send(m_sendQueue.data() + m_sendQueueHead, m_sendQueue.size() - m_sendQueueHead);
  if (written < 0) {
    // Part of a message is on the wire and the rest cannot follow: the stream is lost.
    Fail("网络连接关闭，发送数据失败");
    CloseWithReason(kStreamShutByError);
    return;
  }
  m_sendQueueHead += static_cast<std::size_t>(written);
  // The queue is reset only when it has fully drained; until then the head keeps moving forward.
  if (m_sendQueueHead >= m_sendQueue.size()) {
    m_sendQueue.clear();
    m_sendQueueHead = 0;
  }
}

void CTcpNetWork::CloseWithReason(std::uint8_t reason) {
  // State is reset before OnClose, which gets the closed connection's id, so the receiver may
  // connect again from the callback.
  m_status = kStreamIdle;
  const bool hadSocket = m_socket.IsOpen();
  if (hadSocket) {
    m_socket.Close();
    m_window.Destroy();
  }
  ++m_generation;
  m_recvSize = 0;
  m_sendQueue.clear();
  m_sendQueueHead = 0;
  // Only a socket that was open is reported, and exceptions thrown by the receiver are swallowed.
  if (hadSocket && MayNotify()) {
    try {
      m_notify->OnClose(m_connectionId, reason);
    } catch (...) {
    }
  }
}

}  // namespace zenvo
