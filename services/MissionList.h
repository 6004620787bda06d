// The catalogue mission: applies every catalogue command of the login-server connection to the
// process-wide catalogue, asks for the online counts of the known rooms and keeps track of the
// kinds whose rooms are awaited. When the connection fails while something is still wanted it
// tries again ten minutes later.
#pragma once

#include <cstdint>
#include <set>

#include "platform/MessageWindow.h"
#include "transport/MissionManager.h"

namespace zenvo {

class CMissionList final : public CMissionItem {
 public:
  static constexpr std::uint32_t kRetryTimerId = 100;
  static constexpr std::uint32_t kRetryDelayMs = 600000;  // ten minutes
  static constexpr std::size_t kMaxOnlineServers = 1024;  // room ids in one count request
  static constexpr std::size_t kMaxAwaitedKinds = 256;

  CMissionList() = default;
  ~CMissionList() override;

  // Asks for fresh online counts (ignored while a request is already wanted).
  void UpdateOnLineCount();
  // Awaits the rooms of a kind.
  void UpdateServerInfo(std::uint16_t kindId);

  bool IsOnlineWanted() const { return m_onlineWanted; }
  bool IsRetryPending() const { return static_cast<bool>(m_window); }
  const std::set<std::uint16_t>& KindsToAsk() const { return m_kindsToAsk; }
  const std::set<std::uint16_t>& KindsAwaited() const { return m_kindsAwaited; }

  // CMissionItem
  bool OnMissionLink(int errorCode) override;
  bool OnMissionShut(std::uint8_t shutReason) override;
  bool OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) override;

 private:
  void Activate();
  void ScheduleRetry();
  void CancelRetry();
  void SendOnlineRequest();
  void ConcludeWhenDone();

  bool m_onlineWanted = false;
  std::set<std::uint16_t> m_kindsToAsk;
  std::set<std::uint16_t> m_kindsAwaited;
  platform::MessageWindow m_window;  // exists only while a retry is pending
};

}  // namespace zenvo
