/*
 * Runs login-server missions over one shared packet socket and carries that socket's events to
 * them. A process-wide atomic flag, set through SetTransportClosing, makes nearly every entry
 * point return at once without touching the socket or the missions. CMissionSocket owns the TCP
 * socket, creates it on the first Connect and forwards link, shut and read events to its sink, the
 * manager. The manager keeps a non-owning list of missions: ActivateMission connects or reuses the
 * link, ConcludeMission on the last active mission closes it now or starts a hold timer on a
 * message window, and socket events fan out through ForEachMission.
 */
#include "transport/MissionManager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <span>

#include "platform/TextCodec.h"
#include "shell/ParameterGlobal.h"
#include "shell/PlatformConfig.h"
#include "transport/TransportClosing.h"

namespace zenvo {

namespace {
std::atomic<bool> g_transportClosing{false};
constexpr char kManagerWindowClass[] = "ZenvoMissionWnd";
}  // namespace

void SetTransportClosing(bool closing) {
  g_transportClosing = closing;
}
bool IsTransportClosing() {
  return g_transportClosing.load();
}

// ---------------------------------------------------------------------------------------------
// CMissionItem

CMissionItem::~CMissionItem() {
  // The manager's destructor clears m_manager, so this call never reaches a destroyed manager; an
  // active mission is concluded with a deferred close before it leaves the list.
  if (m_manager != nullptr) m_manager->DeleteMission(*this);
}

// ---------------------------------------------------------------------------------------------
// CMissionSocket

void* CMissionSocket::QueryInterface(const Guid& guid, std::uint32_t version) {
  if (QueryMatches<ITCPSocketSink>(guid, version)) return static_cast<ITCPSocketSink*>(this);
  if (QueryMatches<IUnknownEx>(guid, version)) return static_cast<IUnknownEx*>(this);
  return nullptr;
}

bool CMissionSocket::OnSocketLink(std::uint16_t, int errorCode) {
  // A failed connect is reported by the close with reason 3 that follows.
  if (errorCode != 0) return true;
  m_linked = true;
  if (IsTransportClosing()) return true;
  return m_sink.OnMissionLink(0);
}

bool CMissionSocket::OnSocketShut(std::uint16_t, std::uint8_t shutReason) {
  m_linked = false;
  if (IsTransportClosing()) return true;
  return m_sink.OnMissionShut(shutReason);
}

bool CMissionSocket::OnSocketRead(std::uint16_t, PacketCommand command, const void* data,
                                  std::uint16_t dataSize) {
  if (IsTransportClosing()) return true;
  m_sink.OnMissionRead(command, data, dataSize);
  return true;  // no mission can make the socket drop the connection
}

std::uint8_t CMissionSocket::GetSocketStatus() const {
  return m_socket ? m_socket->GetSocketStatus() : SocketIdle;
}

bool CMissionSocket::SendData(std::uint16_t mainCommand, std::uint16_t subCommand, const void* data,
                              std::uint16_t dataSize) {
  if (!m_socket) return false;
  return m_socket->SendData(mainCommand, subCommand, data, dataSize);
}

void CMissionSocket::CloseSocket() {
  if (m_socket) m_socket->CloseSocket();
}

bool CMissionSocket::ConnectTo(const std::u16string& host) {
  if (host.empty()) return false;
  std::optional<std::uint32_t> address = platform::ResolveIPv4(platform::Utf16ToAnsi(host));
  if (!address) return false;
  m_address = *address;
  return true;
}

// Returns true without connecting while the transport is closing, and false when a socket exists
// but is not idle. The socket is created once and kept; if its sink cannot be set, the instance is
// closed again so the next call retries creation.
bool CMissionSocket::Connect(bool tryNextServer) {
  if (IsTransportClosing()) return true;
  if (m_socket && m_socket->GetSocketStatus() != SocketIdle) return false;
  if (!m_socket) {
    if (!m_socket.CreateInstance()) return false;
    if (!m_socket->SetSocketSink(static_cast<ITCPSocketSink*>(this))) {
      m_socket.CloseInstance();
      return false;
    }
  }
  static_cast<CTCPSocket*>(m_socket.GetInterface())->SetHandshakeDeadline(m_handshakeDeadlineMs);
  CPlatformConfig* config = CPlatformConfig::Instance();
  if (config == nullptr) return false;
  m_port = config->GetLoginPort();
  auto widen = [](const std::string& text) {
    std::u16string host = platform::Utf8ToUtf16(text);
    if (host.size() > kHostLength) host.resize(kHostLength);
    return host;
  };

  if (!tryNextServer) {
    std::string current = config->GetCurrentLoginServer();
    if (current.empty()) current = config->GetConfiguredServer();
    m_host = widen(current);
    // Only a failed resolve falls through to the next server; a resolved host whose connect does
    // not report ConnectUnderWay returns false here.
    if (ConnectTo(m_host)) return m_socket->Connect(m_address, m_port) == ConnectUnderWay;
  }
  // The next server: there must be another one, and it must differ from this one.
  if (config->GetServerCount() <= 1) return false;
  config->NextLoginServer();
  const std::u16string previous = m_host;
  m_host = widen(config->GetCurrentLoginServer());
  // Compared after truncation: with servers A and B and A current, the call moves to B, but if B
  // widens to the same host as A there is nothing new to try.
  if (m_host == previous) return false;
  if (!ConnectTo(m_host)) return false;
  return m_socket->Connect(m_address, m_port) == ConnectUnderWay;
}

// ---------------------------------------------------------------------------------------------
// CMissionManager

CMissionManager::CMissionManager() = default;

CMissionManager::~CMissionManager() {
  // Marks every iteration still on the stack, newest to oldest, so each ForEachMission returns
  // after its callback without touching this object again.
  for (DestroyGuard* guard = m_destroyGuard; guard != nullptr; guard = guard->previous)
    guard->destroyed = true;
  for (CMissionItem* mission : m_missions) {
    mission->m_active = 0;
    mission->m_manager = nullptr;
  }
  m_missions.clear();
  m_window.Destroy();
  m_missionSocket.CloseSocket();  // nobody is left to hear of it
}

bool CMissionManager::IsRegistered(const CMissionItem* mission) const {
  return std::find(m_missions.begin(), m_missions.end(), mission) != m_missions.end();
}

bool CMissionManager::AnyActive() const {
  return std::any_of(m_missions.begin(), m_missions.end(),
                     [](const CMissionItem* m) { return m->m_active != 0; });
}

// The snapshot goes into a 32-entry stack array when the list fits, and into a heap vector only
// beyond that. Guards chain through previous, so a callback may start a nested iteration and the
// destructor still reaches every one.
template <typename Call>
void CMissionManager::ForEachMission(bool activeOnly, Call call) {
  // A snapshot of the missions to tell; a mission deleted meanwhile is skipped, and one that
  // became active only during this round is not told twice.
  std::array<CMissionItem*, 32> fixed;
  std::vector<CMissionItem*> spill;
  std::span<CMissionItem*> list;
  std::size_t count = 0;
  if (m_missions.size() <= fixed.size()) {
    for (CMissionItem* m : m_missions) {
      if (!activeOnly || m->m_active) fixed[count++] = m;
    }
    list = std::span<CMissionItem*>(fixed.data(), count);
  } else {
    for (CMissionItem* m : m_missions) {
      if (!activeOnly || m->m_active) spill.push_back(m);
    }
    list = spill;
  }
  DestroyGuard guard;
  guard.previous = m_destroyGuard;
  m_destroyGuard = &guard;
  for (CMissionItem* mission : list) {
    // Checked again at each turn because an earlier callback may have deleted or concluded this
    // mission.
    if (!IsRegistered(mission) || (activeOnly && !mission->m_active)) continue;
    call(*mission);
    // m_destroyGuard is not restored here: the manager, and so the member, is gone.
    if (guard.destroyed) return;
    if (IsTransportClosing()) break;
  }
  m_destroyGuard = guard.previous;
}

bool CMissionManager::InsertMission(CMissionItem& mission) {
  if (IsTransportClosing()) return true;
  if (IsRegistered(&mission)) return true;
  // A mission belongs to one manager at a time; the old one concludes it if active and lets it go
  // first.
  if (mission.m_manager != nullptr && mission.m_manager != this) mission.m_manager->DeleteMission(mission);
  m_missions.push_back(&mission);
  mission.m_active = 0;
  mission.m_manager = this;
  return true;
}

bool CMissionManager::DeleteMission(CMissionItem& mission) {
  auto it = std::find(m_missions.begin(), m_missions.end(), &mission);
  if (IsTransportClosing()) {
    // Nothing is said or closed any more, but the manager must not keep a stale mission.
    if (it != m_missions.end()) m_missions.erase(it);
    mission.m_active = 0;
    mission.m_manager = nullptr;
    return true;
  }
  if (it == m_missions.end()) return false;
  // Deleting the last active mission therefore starts the hold timer instead of closing at once,
  // when an idle hold time is set.
  if (mission.m_active) ConcludeMission(mission, true);
  // Searched again instead of reusing it, which would no longer be valid if the list changed
  // during ConcludeMission.
  it = std::find(m_missions.begin(), m_missions.end(), &mission);
  if (it != m_missions.end()) m_missions.erase(it);
  mission.m_active = 0;
  mission.m_manager = nullptr;
  return true;
}

bool CMissionManager::ActivateMission(CMissionItem& mission, bool tryNextServer) {
  if (IsTransportClosing()) return true;
  if (!IsRegistered(&mission)) return false;
  // A pending deferred close is cancelled first, so the hold timer cannot close the connection
  // this mission is about to use.
  CancelDeferredClose();
  mission.m_active = 1;
  switch (m_missionSocket.GetSocketStatus()) {
    case SocketIdle:
      // On a failed connect the mission goes back to inactive and the call returns false; a
      // connect under way returns true and the mission waits for OnMissionLink.
      if (!m_missionSocket.Connect(tryNextServer)) {
        mission.m_active = 0;
        return false;
      }
      break;
    case SocketConnected:
      // Up and past its handshake: the mission starts at once. Before the handshake it waits
      // for the link like everybody else.
      if (m_missionSocket.IsLinked()) mission.OnMissionLink(0);
      break;
    default:  // connecting: the link callback will come
      break;
  }
  return true;
}

bool CMissionManager::ConcludeMission(CMissionItem& mission, bool deferClose) {
  if (IsTransportClosing()) return true;
  // A mission that is not active changes nothing; from here on every path returns false, and only
  // whether the connection closes differs.
  if (!mission.m_active) return false;
  mission.m_active = 0;
  if (AnyActive()) return false;
  if (m_missionSocket.GetSocketStatus() == SocketIdle) return false;
  const CParameterGlobal* parameters = CParameterGlobal::Instance();
  const std::uint16_t holdSeconds = parameters ? parameters->idleHoldTime : 0;
  if (deferClose && holdSeconds > 0) {
    if (!m_window) {
      m_window.Create(
          kManagerWindowClass, "",
          [this](std::uint32_t message, platform::WParam wParam, platform::LParam) -> platform::LResult {
            if (message == platform::kWmTimer && wParam == kIdleTimerId) {
              OnIdleTimer();
              return 1;
            }
            return 0;
          });
    }
    // holdSeconds is at most 65,535, so the product fits in 32 bits; a hold of 30 seconds sets a
    // 30,000 ms timer. If the window or timer cannot be made, the code falls through and closes at
    // once.
    if (m_window && platform::SetTimer(m_window.Handle(), kIdleTimerId, holdSeconds * 1000u)) return false;
  }
  m_missionSocket.CloseSocket();
  return false;
}

bool CMissionManager::SendData(std::uint16_t mainCommand, std::uint16_t subCommand, const void* data,
                               std::uint16_t dataSize) {
  if (IsTransportClosing()) return true;
  // Data for a connection that is down or not yet past its handshake is dropped, yet the call
  // still returns true.
  if (m_missionSocket.GetSocketStatus() == SocketConnected && m_missionSocket.IsLinked()) {
    m_missionSocket.SendData(mainCommand, subCommand, data, dataSize);
  }
  return true;
}

void CMissionManager::CloseConnection() {
  if (IsTransportClosing()) return;
  CancelDeferredClose();
  m_missionSocket.CloseSocket();
}

void CMissionManager::CancelDeferredClose() {
  m_window.Destroy();
}

void CMissionManager::OnIdleTimer() {
  m_window.Destroy();
  if (!IsTransportClosing()) m_missionSocket.CloseSocket();
}

bool CMissionManager::OnMissionLink(int errorCode) {
  if (IsTransportClosing()) return true;
  ForEachMission(true, [errorCode](CMissionItem& m) { m.OnMissionLink(errorCode); });
  return true;
}

bool CMissionManager::OnMissionShut(std::uint8_t shutReason) {
  if (IsTransportClosing()) return true;
  ForEachMission(true, [shutReason](CMissionItem& m) {
    m.m_active = 0;
    m.OnMissionShut(shutReason);
  });
  return true;
}

bool CMissionManager::OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) {
  if (IsTransportClosing()) return true;
  // Every registered mission, active or not, sees every packet; the missions' return values are
  // ignored.
  ForEachMission(false, [&](CMissionItem& m) { m.OnMissionRead(command, data, dataSize); });
  return true;
}

}  // namespace zenvo
