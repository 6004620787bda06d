// The stream link of the stream rooms: the one object that owns the hall's stream connection to
// the game service and hears it. It answers the service's byte table and signs in, then routes
// every other service message to the dispatcher and to the running game client; link events
// reach the dispatcher as link-state records. It also sends the keep-alive on dispatcher ticks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/StreamDispatcher.h"
#include "shell/ProcessWide.h"
#include "transport/TcpNetWork.h"

namespace zenvo {

class CDoData final : public IP2PNetworkNotify, public ProcessWide<CDoData> {
 public:
  explicit CDoData(CStreamDispatcher& dispatcher);
  ~CDoData();
  CDoData(const CDoData&) = delete;
  CDoData& operator=(const CDoData&) = delete;

  // Creates the stream network once; true when it exists.
  bool CreateNetwork();
  IP2PNetwork* GetNetwork() const { return m_network.get(); }

  // Keeps `roomTag` (the room's server id, sent with the login request) and, unless a
  // connection exists or is under way, connects to `host` (a dotted address) at `port`. The
  // network's connect result; kStreamConnectUnderWay also when one exists already.
  int Connect(std::string_view host, std::uint16_t port, std::uint32_t roomTag);
  // Sends on the established connection; false without one.
  bool Send(std::uint16_t type, const void* payload, std::size_t size, std::uint32_t value);
  // Sends with the local user's id as the value.
  bool SendWithUserTag(std::uint16_t type, const void* payload, std::size_t size) {
    return Send(type, payload, size, m_userTag);
  }
  bool Close();

  // The established connection; 0 when none.
  std::uint32_t GetConnection() const { return m_connection; }
  bool IsConnecting() const { return m_connecting; }
  std::uint32_t GetRoomTag() const { return m_roomTag; }
  // The local user's id, set when the login request goes out.
  std::uint32_t GetUserTag() const { return m_userTag; }
  // Connections that were established so far.
  std::uint32_t GetConnectsSucceeded() const { return m_connectsSucceeded; }

  // The id of the hall's channel (the hall's process id); service messages reach the game
  // client through it once it is set.
  void SetHallChannelId(std::int32_t id) { m_hallChannelId = id; }
  std::int32_t GetHallChannelId() const { return m_hallChannelId; }

  // The keep-alive of a dispatcher tick: when more than kStreamKeepAliveMs passed since the
  // last check, sends it (empty, with the user tag) if `enabled` and connected, and renews the
  // check time either way. True when one was sent.
  bool KeepAliveTick(bool enabled);

  // IP2PNetworkNotify
  void OnPacket(std::uint32_t connection, std::uint32_t value, std::uint16_t type, const void* payload,
                std::uint16_t size) override;
  void OnConnect(std::uint32_t connection, int error) override;
  void OnClose(std::uint32_t connection, std::uint8_t reason) override;

 private:
  void AnswerByteTable(const std::uint8_t* table);
  void SendLoginRequest();
  void PostLinkState(std::uint32_t code);

  CStreamDispatcher& m_dispatcher;
  std::unique_ptr<IP2PNetwork> m_network;
  std::uint32_t m_connection = 0;
  bool m_connecting = false;
  std::uint32_t m_roomTag = 0;
  std::uint32_t m_userTag = 0;
  std::uint32_t m_connectsSucceeded = 0;
  std::int32_t m_hallChannelId = 0;
  std::uint64_t m_lastKeepAliveCheck;
};

// The login request the link sends after the byte table: from the signed-in user's record (its
// account and password digest) and the machine serial's digest, all as text in the protocol's
// ANSI code page.
std::string BuildStreamLoginRequest(std::u16string_view account, std::u16string_view passwordDigest,
                                    std::u16string_view machineSerial);

}  // namespace zenvo
