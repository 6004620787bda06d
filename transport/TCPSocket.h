// The packet socket: the client end of the login- and game-server protocol over TCP. It
// connects, answers the opening handshake, frames commands into packets, cuts the incoming
// stream into packets, answers keep-alive probes itself and hands every other packet to its
// sink. Event driven: socket events arrive as a message to the socket's hidden window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AsyncSocket.h"
#include "platform/MessageWindow.h"
#include "shell/ParameterGlobal.h"  // tagProxyServerInfo
#include "transport/PacketCodec.h"
#include "transport/UnknownEx.h"

namespace zenvo {

// Socket status.
inline constexpr std::uint8_t SocketIdle = 0;
inline constexpr std::uint8_t SocketConnecting = 1;
inline constexpr std::uint8_t SocketConnected = 2;

// Close reasons passed to OnSocketShut.
inline constexpr std::uint8_t ShutByRequest = 1;
inline constexpr std::uint8_t ShutByRemote = 2;
inline constexpr std::uint8_t ShutConnectFailed = 3;
inline constexpr std::uint8_t ShutByError = 4;

// Results of Connect and ConnectServer.
inline constexpr std::uint8_t ConnectUnderWay = 0;
inline constexpr std::uint8_t ConnectFailed = 1;
inline constexpr std::uint8_t ConnectException = 2;

// The invalid IPv4 address (all ones), which Connect refuses.
inline constexpr std::uint32_t kInvalidAddress = 0xFFFFFFFFu;

// The socket events arrive as this message to the socket's window.
inline constexpr std::uint32_t kSocketNotifyMessage = platform::kWmUser + 10;

class ITCPSocket : public IUnknownEx {
 public:
  static constexpr Guid kGuid{0xA870D592, 0x447A, 0x40BD, {0xAE, 0x4E, 0x5E, 0x64, 0xDE, 0xCE, 0x22, 0xED}};
  static constexpr std::uint32_t kVersion = kInterfaceVersion;

  virtual void SetSocketID(std::uint16_t socketId) = 0;
  // Queries `sink` for ITCPSocketSink and keeps it (not owned); false when it has none.
  virtual bool SetSocketSink(IUnknownEx* sink) = 0;
  virtual std::uint8_t GetSocketStatus() = 0;
  // Seconds of the tick counter at the last write and the last read; 0 after a close.
  virtual std::uint32_t GetLastSendTime() = 0;
  virtual std::uint32_t GetLastRecvTime() = 0;
  virtual bool TestProxy() = 0;
  virtual bool SetProxyInfo(std::uint8_t proxyKind, const tagProxyServerInfo& proxyInfo) = 0;
  virtual void CloseSocket() = 0;
  // A dotted address or a host name; 0 when the connect is under way, 1 or 2 on failure.
  virtual std::uint8_t ConnectServer(std::u16string_view host, std::uint16_t port) = 0;
  // An IPv4 address in network byte order.
  virtual std::uint8_t Connect(std::uint32_t address, std::uint16_t port) = 0;
  virtual bool SendData(std::uint16_t mainCommand, std::uint16_t subCommand, const void* data,
                        std::uint16_t dataSize) = 0;
  virtual bool SendCommand(std::uint16_t mainCommand, std::uint16_t subCommand) = 0;

 protected:
  ~ITCPSocket() = default;
};

class ITCPSocketSink : public IUnknownEx {
 public:
  static constexpr Guid kGuid{0xDB0F09DD, 0x65E4, 0x441F, {0x94, 0xB1, 0xFE, 0x80, 0x8C, 0x1D, 0xF2, 0x65}};
  static constexpr std::uint32_t kVersion = kInterfaceVersion;

  // After the handshake (error 0), or when the TCP connect failed or the handshake did not
  // come within the deadline (the error number; a close with ShutConnectFailed follows).
  virtual bool OnSocketLink(std::uint16_t socketId, int errorCode) = 0;
  // Whenever a socket that had a connection is closed, for any reason.
  virtual bool OnSocketShut(std::uint16_t socketId, std::uint8_t shutReason) = 0;
  // Every decoded packet whose main command is not 0. The payload is valid only during the
  // call; returning false closes the connection with ShutByError.
  virtual bool OnSocketRead(std::uint16_t socketId, PacketCommand command, const void* data,
                            std::uint16_t dataSize) = 0;

 protected:
  ~ITCPSocketSink() = default;
};

class CTCPSocket final : public ITCPSocket {
 public:
  CTCPSocket();
  ~CTCPSocket();
  CTCPSocket(const CTCPSocket&) = delete;
  CTCPSocket& operator=(const CTCPSocket&) = delete;

  // IUnknownEx
  void Release() override;
  void* QueryInterface(const Guid& guid, std::uint32_t version) override;

  // ITCPSocket
  void SetSocketID(std::uint16_t socketId) override { m_socketId = socketId; }
  bool SetSocketSink(IUnknownEx* sink) override;
  std::uint8_t GetSocketStatus() override { return m_status; }
  std::uint32_t GetLastSendTime() override { return m_lastSendTime; }
  std::uint32_t GetLastRecvTime() override { return m_lastRecvTime; }
  bool TestProxy() override { return false; }
  bool SetProxyInfo(std::uint8_t proxyKind, const tagProxyServerInfo& proxyInfo) override;
  void CloseSocket() override;
  std::uint8_t ConnectServer(std::u16string_view host, std::uint16_t port) override;
  std::uint8_t Connect(std::uint32_t address, std::uint16_t port) override;
  bool SendData(std::uint16_t mainCommand, std::uint16_t subCommand, const void* data,
                std::uint16_t dataSize) override;
  bool SendCommand(std::uint16_t mainCommand, std::uint16_t subCommand) override;

  std::uint16_t GetSocketID() const { return m_socketId; }
  // Asks the bound sink for another of its interfaces; null when no sink is bound.
  void* QuerySocketSink(const Guid& guid, std::uint32_t version);
  // Bytes written by SendData that the connection has not taken yet.
  std::size_t GetPendingSendSize() const { return m_sendQueue.size() - m_sendQueueHead; }
  // The reason of the last failure inside the socket (for diagnostics).
  const std::string& GetErrorDescribe() const { return m_errorDescribe; }
  // How long a connection may take from the connect to the server's handshake; it applies to
  // the next Connect. A server that stays silent that long is given up as a failed connect.
  void SetHandshakeDeadline(std::uint32_t ms) { m_handshakeDeadlineMs = ms; }
  std::uint32_t GetHandshakeDeadline() const { return m_handshakeDeadlineMs; }

  static constexpr std::size_t kRecvBufferSize = 0x28000;  // 163,840: ten maximal packets
  // Bytes a blocked connection may hold back before it is given up.
  static constexpr std::size_t kSendQueueLimit = 0x28000;
  static constexpr std::uint32_t kHandshakeDeadlineMs = 10000;
  // The handshake deadline runs as this timer of the socket's window.
  static constexpr std::uint32_t kHandshakeTimerId = 1;

 private:
  struct DestroyGuard {
    bool destroyed = false;
    DestroyGuard* previous = nullptr;
  };

  platform::LResult OnSocketNotify(platform::WParam wParam, platform::LParam lParam);
  // After a sink callback these check `guard` (the object may be gone) and the generation
  // (the connection may be closed) before touching anything.
  void OnSocketNotifyConnect(int error, const DestroyGuard& guard);
  // Tells the sink a connect failed, then closes with ShutConnectFailed.
  void ReportConnectFailure(int error, const DestroyGuard& guard);
  void OnHandshakeDeadline();
  void OnSocketNotifyRead(const DestroyGuard& guard);
  void OnSocketNotifyWrite();
  // Writes whole packets: what the socket does not take now waits in the send queue.
  bool WriteBytes(const std::uint8_t* data, std::size_t size);
  void CloseWithReason(std::uint8_t reason);
  void Fail(const char* text);
  static std::uint32_t NowSeconds();

  std::uint16_t m_socketId = 0;
  std::uint8_t m_status = SocketIdle;
  platform::AsyncSocket m_socket;
  platform::MessageWindow m_window;
  ITCPSocketSink* m_sink = nullptr;
  std::uint8_t m_proxyKind = 0;
  tagProxyServerInfo m_proxyInfo{};
  std::uint32_t m_lastSendTime = 0;
  std::uint32_t m_lastRecvTime = 0;
  bool m_handshakeDone = false;
  std::uint32_t m_handshakeDeadlineMs = kHandshakeDeadlineMs;
  std::uint32_t m_generation = 0;  // counts closes, so a read loop notices one made by its sink
  DestroyGuard* m_destroyGuard = nullptr;
  std::string m_errorDescribe;

  std::array<std::uint8_t, kRecvBufferSize> m_recvBuffer{};
  std::size_t m_recvSize = 0;
  std::vector<std::uint8_t> m_sendQueue;  // reserved once, at the first blocked write
  std::size_t m_sendQueueHead = 0;
  PacketCodec m_codec;
};

using CTCPSocketHelper = CTempldateHelperStatic<ITCPSocket, CTCPSocket>;

}  // namespace zenvo
