/*
 * Drives the catalogue mission through the mission manager. UpdateOnLineCount and UpdateServerInfo
 * record what is wanted and call Activate. On a successful link, OnMissionLink sends the count
 * request and turns the kinds to ask into awaited kinds. OnMissionRead applies each catalogue
 * command and removes finished kinds, and ConcludeWhenDone releases the mission once nothing is
 * wanted or awaited. A hidden message window carries the retry timer. Activate always cancels it
 * first, so at most one retry is pending.
 */
#include "services/MissionList.h"

#include <vector>

#include "catalog/CatalogCommands.h"
#include "catalog/ServerListData.h"

namespace zenvo {

namespace {
constexpr char kRetryWindowClass[] = "ZenvoMissionListWnd";
}  // namespace

CMissionList::~CMissionList() {
  m_window.Destroy();
}

void CMissionList::UpdateOnLineCount() {
  // Repeated calls before the next link collapse into one count request.
  if (m_onlineWanted) return;
  m_onlineWanted = true;
  Activate();
}

void CMissionList::UpdateServerInfo(std::uint16_t kindId) {
  // The set keeps each kind once, however often it is asked for.
  m_kindsToAsk.insert(kindId);
  Activate();
}

void CMissionList::Activate() {
  CancelRetry();
  CMissionManager* manager = GetMissionManager();
  if (manager == nullptr) return;
  // A request that cannot start now is tried again later, so that a wanted count is never
  // left standing with nobody to ask for it.
  if (!manager->ActivateMission(*this, false)) ScheduleRetry();
}

bool CMissionList::OnMissionLink(int errorCode) {
  if (errorCode != 0) {
    ScheduleRetry();
    return true;
  }
  if (m_onlineWanted) {
    m_onlineWanted = false;
    SendOnlineRequest();
  }
  std::size_t moved = 0;
  for (std::uint16_t kindId : m_kindsToAsk) {
    // At most 256 ids move, lowest first, because std::set iterates in ascending order.
    if (moved++ == kMaxAwaitedKinds) break;
    m_kindsAwaited.insert(kindId);
  }
  m_kindsToAsk.clear();
  return true;
}

bool CMissionList::OnMissionShut(std::uint8_t) {
  // Kinds still awaited when the link drops go back to the kinds to ask, so the next link asks for
  // them again.
  m_kindsToAsk.insert(m_kindsAwaited.begin(), m_kindsAwaited.end());
  m_kindsAwaited.clear();
  ScheduleRetry();
  return true;
}

void CMissionList::SendOnlineRequest() {
  CMissionManager* manager = GetMissionManager();
  if (manager == nullptr) return;
  // A count and at most 1,024 room ids, in the order the catalogue walks its rooms.
  std::vector<std::uint16_t> request(1, 0);
  if (const CServerListData* catalogue = CServerListData::Instance()) {
    std::uint32_t position = 0;
    while (request.size() - 1 < kMaxOnlineServers) {
      const CGameServerItem* server = catalogue->EnumGameServer(position);
      if (server == nullptr) break;
      request.push_back(server->GetRecord().serverId);
      // The walk ends when the catalogue returns no room or hands position back as 0.
      if (position == 0) break;
    }
  }
  // Three rooms give {3, a, b, c}, sent as 4 * 2 = 8 bytes.
  request[0] = static_cast<std::uint16_t>(request.size() - 1);
  manager->SendData(kMainServerList, kSubGetOnline, request.data(),
                    static_cast<std::uint16_t>(request.size() * sizeof(std::uint16_t)));
}

void CMissionList::ScheduleRetry() {
  if (m_kindsToAsk.empty() && !m_onlineWanted) return;
  if (!m_window) {
    m_window.Create(
        kRetryWindowClass, "",
        [this](std::uint32_t message, platform::WParam wParam, platform::LParam) -> platform::LResult {
          // The window is destroyed before Activate, so a failed activation there can create a
          // fresh window for the next retry.
          if (message == platform::kWmTimer && wParam == kRetryTimerId) {
            m_window.Destroy();
            Activate();
            return 1;
          }
          return 0;
        });
  }
  if (m_window) platform::SetTimer(m_window.Handle(), kRetryTimerId, kRetryDelayMs);
}

void CMissionList::CancelRetry() {
  m_window.Destroy();
}

bool CMissionList::OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) {
  if (command.mainCommand != kMainServerList) return true;
  CServerListData* catalogue = CServerListData::Instance();
  if (catalogue == nullptr) return true;
  std::vector<std::uint16_t> finishedKinds;
  // Null data is passed with size 0; a command the catalogue refuses returns false to the manager.
  if (!ApplyCatalogCommand(*catalogue, command.subCommand, data, data != nullptr ? dataSize : 0,
                           &finishedKinds)) {
    return false;
  }
  if (command.subCommand == kSubServerFinish) {
    for (std::uint16_t kindId : finishedKinds) m_kindsAwaited.erase(kindId);
  }
  // Only a finish or an online reply can complete the mission.
  if (command.subCommand == kSubServerFinish || command.subCommand == kSubServerOnline) ConcludeWhenDone();
  return true;
}

void CMissionList::ConcludeWhenDone() {
  if (!m_kindsAwaited.empty() || m_onlineWanted) return;
  if (CMissionManager* manager = GetMissionManager()) manager->ConcludeMission(*this, false);
}

}  // namespace zenvo
