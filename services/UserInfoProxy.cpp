#include "services/UserInfoProxy.h"

#include <cstring>

#include "services/LogonRecords.h"
#include "shell/GlobalUserInfo.h"
#include "shell/PlatformConfig.h"

namespace zenvo {

namespace {

std::int64_t ReadAmount(const void* data, std::size_t offset) {
  std::int64_t value = 0;
  std::memcpy(&value, static_cast<const std::uint8_t*>(data) + offset, sizeof value);
  return value;
}

}  // namespace

CUserInfoProxy::CUserInfoProxy() {
  m_manager.InsertMission(*this);
}

CUserInfoProxy::~CUserInfoProxy() {
  // Leave the manager before it goes, so that it never calls back into a half-destroyed request.
  m_manager.DeleteMission(*this);
}

bool CUserInfoProxy::Query() {
  m_retries = 0;
  return m_manager.ActivateMission(*this, false);
}

bool CUserInfoProxy::OnMissionLink(int errorCode) {
  // A failed link tries the next login server first, each of the others once.
  const CPlatformConfig* config = CPlatformConfig::Instance();
  const std::size_t servers = config != nullptr ? config->GetServerList().size() : 0;
  if (errorCode != 0 && m_retries + 1 < servers) {
    ++m_retries;
    if (m_manager.ActivateMission(*this, true)) return true;
  }
  if (errorCode == 0) {
    const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
    const std::uint32_t userId = user != nullptr ? user->userId : 0;
    m_manager.SendData(kMainUserService, kSubUserInfoQuery, &userId, sizeof userId);
  }
  if (m_sink != nullptr) m_sink->OnUserInfoLink(errorCode);
  return true;
}

bool CUserInfoProxy::OnMissionShut(std::uint8_t shutReason) {
  if (m_sink != nullptr) m_sink->OnUserInfoShut(shutReason);
  return true;
}

bool CUserInfoProxy::OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) {
  if (command.mainCommand != kMainUserService || command.subCommand != kSubUserInfoReply) return true;
  m_manager.ConcludeMission(*this, false);
  if (dataSize < kUserInfoReplyMinSize || data == nullptr) return false;
  if (CGlobalUserInfo* user = CGlobalUserInfo::Instance()) {
    user->score = ReadAmount(data, kUserInfoScoreOffset);
    user->insureScore = ReadAmount(data, kUserInfoInsureOffset);
    user->panelScore = ReadAmount(data, kUserInfoPanelOffset);
    user->displayScore = ReadAmount(data, kUserInfoDisplayOffset);
  }
  if (m_sink != nullptr) m_sink->OnUserInfoReply(data, dataSize);
  return true;
}

}  // namespace zenvo
