/*
 * Runs one amounts query. Once linked, it sends the signed-in user id as sub 404. The 403 reply is
 * stored in the global user info before the receiver gets the raw payload. Failed links and lost
 * connections move on to the next login server until none is left.
 */
#include "services/UserInfoProxy.h"

#include "shell/GlobalUserInfo.h"

namespace zenvo {

bool CUserInfoProxy::Query() {
  return Start();
}

bool CUserInfoProxy::OnMissionLink(int errorCode) {
  if (errorCode != 0 && TryNextServer()) return true;
  if (errorCode == 0) {
    const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
    const std::uint32_t userId = user != nullptr ? user->userId : 0;
    Send(kSubAmountsQuery, &userId, sizeof userId);
  }
  if (m_sink != nullptr) m_sink->OnUserInfoLink(errorCode);
  return true;
}

bool CUserInfoProxy::OnMissionShut(std::uint8_t shutReason) {
  // A connection that could not be made tries the other login servers first.
  if (shutReason != ShutByRequest && TryNextServer()) return true;
  if (m_sink != nullptr) m_sink->OnUserInfoShut(shutReason);
  return true;
}

bool CUserInfoProxy::OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) {
  if (command.mainCommand != kMainUserService || command.subCommand != kSubAmountsInfo) return true;
  // The connection closes even for a reply too short to store, which then returns false.
  Conclude();
  if (!StoreAmountsInfo(data, dataSize)) return false;
  if (m_sink != nullptr) m_sink->OnUserInfoReply(data, dataSize);
  return true;
}

}  // namespace zenvo
