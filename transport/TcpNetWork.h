// The stream network: the client end of the stream rooms' TCP link. It frames each message
// with the 8-byte big-endian head of StreamFraming.h, cuts the incoming stream into messages
// and hands each one to its IP2PNetworkNotify receiver. No handshake, substitution or
// keep-alive of its own: those belong to its user. Event driven: socket events arrive as a
// message to a hidden window on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AsyncSocket.h"
#include "platform/MessageWindow.h"
#include "transport/StreamFraming.h"

namespace zenvo {

// Results of Connect.
inline constexpr int kStreamConnectUnderWay = 0;
inline constexpr int kStreamConnectFailed = 1;
inline constexpr int kStreamConnectException = 2;

// Close reasons, as the packet socket's.
inline constexpr std::uint8_t kStreamShutByRequest = 1;
inline constexpr std::uint8_t kStreamShutByRemote = 2;
inline constexpr std::uint8_t kStreamShutConnectFailed = 3;
inline constexpr std::uint8_t kStreamShutByError = 4;

// Status.
inline constexpr std::uint8_t kStreamIdle = 0;
inline constexpr std::uint8_t kStreamConnecting = 1;
inline constexpr std::uint8_t kStreamConnected = 2;

// What the stream network tells its receiver. The connection id is the socket handle of the
// connection.
class IP2PNetworkNotify {
 public:
  // A whole message; the payload is valid only during the call.
  virtual void OnPacket(std::uint32_t connection, std::uint32_t value, std::uint16_t type,
                        const void* payload, std::uint16_t size) = 0;
  // The connect finished: error 0, or the socket error (the close with reason 3 came first).
  virtual void OnConnect(std::uint32_t connection, int error) = 0;
  // A connection (under way or established) was closed.
  virtual void OnClose(std::uint32_t connection, std::uint8_t reason) = 0;

 protected:
  ~IP2PNetworkNotify() = default;
};

class IP2PNetwork {
 public:
  virtual ~IP2PNetwork() = default;
  // Does nothing; true.
  virtual bool Start(int argument) = 0;
  // Closes the connection with reason 1; true.
  virtual bool Close() = 0;
  // The same: there is one connection, the id is not looked at.
  virtual bool CloseConnection(std::uint32_t connection) = 0;
  // Empty.
  virtual std::string GetInfoText() = 0;
  // A dotted IPv4 address (no host names): kStreamConnectUnderWay, else kStreamConnectFailed
  // (the receiver is not told) or kStreamConnectException.
  virtual int Connect(std::string_view address, std::uint16_t port) = 0;
  // Frames and writes one message on the connection (the id is not looked at); false for a
  // payload over kStreamMaxPayload, without a connection, or when the connection failed.
  virtual bool SendPacket(std::uint32_t connection, std::uint32_t value, std::uint16_t type,
                          const void* payload, std::size_t size) = 0;
};

// Creates a stream network that reports to `notify` (not owned, fixed for its life).
std::unique_ptr<IP2PNetwork> CreateP2PNetwork(IP2PNetworkNotify* notify);

// A dotted IPv4 address ("a.b.c.d", each 0–255 in decimal) in network byte order; false for
// anything else, host names included.
bool ParseDottedAddress(std::string_view text, std::uint32_t& addressNetworkOrder);

class CTcpNetWork final : public IP2PNetwork {
 public:
  // Socket events arrive at the hidden window as this message.
  static constexpr std::uint32_t kNotifyMessage = platform::kWmUser + 10;
  static constexpr std::size_t kRecvBufferSize = kStreamMaxMessage;
  // Bytes a blocked connection may hold back before it is given up.
  static constexpr std::size_t kSendQueueLimit = 16 * kStreamMaxMessage;

  explicit CTcpNetWork(IP2PNetworkNotify* notify);
  ~CTcpNetWork() override;
  CTcpNetWork(const CTcpNetWork&) = delete;
  CTcpNetWork& operator=(const CTcpNetWork&) = delete;

  bool Start(int) override { return true; }
  bool Close() override;
  bool CloseConnection(std::uint32_t) override { return Close(); }
  std::string GetInfoText() override { return {}; }
  int Connect(std::string_view address, std::uint16_t port) override;
  bool SendPacket(std::uint32_t connection, std::uint32_t value, std::uint16_t type, const void* payload,
                  std::size_t size) override;

  std::uint8_t GetStatus() const { return m_status; }
  std::uint32_t GetConnectionId() const { return m_connectionId; }
  // The reason of the last failure inside the network (for diagnostics).
  const std::string& GetErrorDescribe() const { return m_errorDescribe; }
  // Bytes written by SendPacket that the connection has not taken yet.
  std::size_t GetPendingSendSize() const { return m_sendQueue.size() - m_sendQueueHead; }
  // The hidden window and the socket handle of the connection (tests post socket events).
  platform::WindowHandle GetNotifyWindow() const { return m_window.Handle(); }
  int GetSocketHandle() const { return m_socket.IsOpen() ? m_socket.Handle() : -1; }

 private:
  platform::LResult OnSocketNotify(platform::WParam wParam, platform::LParam lParam);
  void OnConnectEvent(int error);
  void OnReadEvent();
  void OnWriteEvent();
  bool WriteBytes(const std::uint8_t* data, std::size_t size);
  void CloseWithReason(std::uint8_t reason);
  void Fail(const char* text) { m_errorDescribe = text; }
  bool MayNotify() const;

  IP2PNetworkNotify* m_notify;
  std::uint8_t m_status = kStreamIdle;
  std::uint32_t m_connectionId = 0;
  platform::AsyncSocket m_socket;
  platform::MessageWindow m_window;
  std::string m_errorDescribe;
  // Counts closes, so a read loop notices a close its receiver made.
  std::uint32_t m_generation = 0;
  // Cleared when the network goes, so a receiver that destroys it inside a callback is noticed.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

  std::array<std::uint8_t, kRecvBufferSize> m_recvBuffer{};
  std::size_t m_recvSize = 0;
  std::vector<std::uint8_t> m_sendQueue;
  std::size_t m_sendQueueHead = 0;
  std::vector<std::uint8_t> m_frame;  // one framed message, reused
};

}  // namespace zenvo
