// Login-server requests as missions that share one connection. The manager connects when the
// first mission becomes active, tells the active missions when the link is up, hands every
// packet to every registered mission and closes the connection when the last active mission
// concludes: at once, or after the idle hold time the login server announced at logon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/MessageWindow.h"
#include "transport/TCPSocket.h"

namespace zenvo {

class CMissionManager;

// The base of every login-server request.
class CMissionItem {
 public:
  CMissionItem() = default;
  // A mission that goes away while registered is deleted from its manager first.
  virtual ~CMissionItem();
  CMissionItem(const CMissionItem&) = delete;
  CMissionItem& operator=(const CMissionItem&) = delete;

  bool IsActive() const { return m_active != 0; }
  CMissionManager* GetMissionManager() const { return m_manager; }

  // The link is up (0), or could not be made.
  virtual bool OnMissionLink(int errorCode) = 0;
  // The connection is gone (close reason of the packet socket); the mission is inactive now.
  virtual bool OnMissionShut(std::uint8_t shutReason) = 0;
  // Every packet of the shared connection; each mission picks the commands it wants.
  virtual bool OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) = 0;

 private:
  friend class CMissionManager;
  std::uint8_t m_active = 0;
  CMissionManager* m_manager = nullptr;
};

// What the mission socket reports to its manager.
class IMissionSocketSink {
 public:
  virtual bool OnMissionLink(int errorCode) = 0;
  virtual bool OnMissionShut(std::uint8_t shutReason) = 0;
  virtual bool OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) = 0;

 protected:
  ~IMissionSocketSink() = default;
};

// The manager's connection to the login server, created on first use.
class CMissionSocket final : public ITCPSocketSink {
 public:
  explicit CMissionSocket(IMissionSocketSink& sink) : m_sink(sink) {}
  CMissionSocket(const CMissionSocket&) = delete;
  CMissionSocket& operator=(const CMissionSocket&) = delete;

  // IUnknownEx: a member of its manager, never released on its own.
  void Release() override {}
  void* QueryInterface(const Guid& guid, std::uint32_t version) override;

  // ITCPSocketSink
  bool OnSocketLink(std::uint16_t socketId, int errorCode) override;
  bool OnSocketShut(std::uint16_t socketId, std::uint8_t shutReason) override;
  bool OnSocketRead(std::uint16_t socketId, PacketCommand command, const void* data,
                    std::uint16_t dataSize) override;

  // Connects to the current login server of the platform configuration, or, with
  // `tryNextServer` (or when the current one does not resolve), to the next one.
  bool Connect(bool tryNextServer);
  // SocketIdle when there is no socket yet.
  std::uint8_t GetSocketStatus() const;
  // True once the socket reported its link (handshake done) and until it closes.
  bool IsLinked() const { return m_linked; }
  bool SendData(std::uint16_t mainCommand, std::uint16_t subCommand, const void* data,
                std::uint16_t dataSize);
  void CloseSocket();
  // The handshake deadline of the next connects (CTCPSocket::kHandshakeDeadlineMs by default).
  void SetHandshakeDeadline(std::uint32_t ms) { m_handshakeDeadlineMs = ms; }

  const std::u16string& GetHost() const { return m_host; }
  std::uint16_t GetPort() const { return m_port; }
  // The reason of the last failed creation of the socket.
  const std::string& GetErrorDescribe() const { return m_socket.GetErrorDescribe(); }

 private:
  bool ConnectTo(const std::u16string& host);

  static constexpr std::size_t kHostLength = 31;  // a 32-character field with its terminator

  IMissionSocketSink& m_sink;
  CTCPSocketHelper m_socket;
  std::uint16_t m_port = 6511;
  std::uint32_t m_address = kInvalidAddress;
  std::u16string m_host;
  bool m_linked = false;
  std::uint32_t m_handshakeDeadlineMs = CTCPSocket::kHandshakeDeadlineMs;
};

class CMissionManager final : public IMissionSocketSink {
 public:
  static constexpr std::uint32_t kIdleTimerId = 100;

  CMissionManager();
  // Closes the connection (reason 1) and lets go of the registered missions.
  ~CMissionManager();
  CMissionManager(const CMissionManager&) = delete;
  CMissionManager& operator=(const CMissionManager&) = delete;

  // How long the login server may take from the connect to its handshake.
  void SetHandshakeDeadline(std::uint32_t ms) { m_missionSocket.SetHandshakeDeadline(ms); }

  // Registers a mission (once); it starts inactive.
  bool InsertMission(CMissionItem& mission);
  // Concludes an active mission with a deferred close, then removes it.
  bool DeleteMission(CMissionItem& mission);
  // Makes a registered mission active and starts or reuses the connection.
  bool ActivateMission(CMissionItem& mission, bool tryNextServer);
  // Makes a mission inactive; the last one closes the connection (or, with `deferClose` and
  // an idle hold time, starts the hold timer).
  bool ConcludeMission(CMissionItem& mission, bool deferClose);
  // Closes the shared connection now, whoever is active (they hear a close with
  // ShutByRequest); used when the login server has broken its side of the protocol.
  void CloseConnection();
  // Sends on the shared connection when it is up; true in every case.
  bool SendData(std::uint16_t mainCommand, std::uint16_t subCommand, const void* data = nullptr,
                std::uint16_t dataSize = 0);

  // IMissionSocketSink
  bool OnMissionLink(int errorCode) override;
  bool OnMissionShut(std::uint8_t shutReason) override;
  bool OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) override;

  const CMissionSocket& GetMissionSocket() const { return m_missionSocket; }
  bool IsClosePending() const { return static_cast<bool>(m_window); }
  std::size_t GetMissionCount() const { return m_missions.size(); }

 private:
  struct DestroyGuard {
    bool destroyed = false;
    DestroyGuard* previous = nullptr;
  };
  bool IsRegistered(const CMissionItem* mission) const;
  bool AnyActive() const;
  void CancelDeferredClose();
  void OnIdleTimer();
  // Calls `call` for each mission of a snapshot that is still registered when its turn comes.
  template <typename Call>
  void ForEachMission(bool activeOnly, Call call);

  CMissionSocket m_missionSocket{*this};
  std::vector<CMissionItem*> m_missions;  // registration order, not owned
  platform::MessageWindow m_window;       // exists only while a deferred close is pending
  DestroyGuard* m_destroyGuard = nullptr;
};

}  // namespace zenvo
