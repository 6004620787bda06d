#include "services/ServiceProxy.h"

#include "services/ServiceRecords.h"
#include "shell/GlobalUserInfo.h"
#include "shell/PlatformConfig.h"

namespace zenvo {

CServiceProxy::CServiceProxy() {
  m_manager.InsertMission(*this);
}

CServiceProxy::~CServiceProxy() {
  // Leave the manager before it goes. Deleting an active mission first makes it inactive and
  // only then closes the connection; the close is reported synchronously, but only to active
  // missions, so no callback reaches the request whose derived part is already gone.
  m_manager.DeleteMission(*this);
}

bool CServiceProxy::Start() {
  m_retries = 0;
  m_sent = false;
  return m_manager.ActivateMission(*this, false);
}

bool CServiceProxy::TryNextServer() {
  // A request that already went out may have been carried out: it is not sent again to
  // another server.
  if (m_sent) return false;
  const CPlatformConfig* config = CPlatformConfig::Instance();
  const std::size_t servers = config != nullptr ? config->GetServerList().size() : 0;
  while (m_retries + 1 < servers) {
    ++m_retries;
    if (m_manager.ActivateMission(*this, true)) return true;
  }
  return false;
}

void CServiceProxy::Conclude() {
  m_manager.ConcludeMission(*this, false);
}

bool CServiceProxy::Send(std::uint16_t subCommand, const void* data, std::size_t size) {
  if (size > 0xFFFF) return false;
  m_sent = true;
  return m_manager.SendData(kMainUserService, subCommand, data, static_cast<std::uint16_t>(size));
}

namespace {

bool StoreAmounts(const void* data, std::uint16_t size, std::uint16_t minSize,
                  const std::size_t (&offsets)[4]) {
  if (data == nullptr || size < minSize) return false;
  if (CGlobalUserInfo* user = CGlobalUserInfo::Instance()) {
    user->score = ReadAmountAt(data, offsets[0]);
    user->insureScore = ReadAmountAt(data, offsets[1]);
    user->panelScore = ReadAmountAt(data, offsets[2]);
    user->displayScore = ReadAmountAt(data, offsets[3]);
  }
  return true;
}

}  // namespace

bool CServiceProxy::StoreAmountsInfo(const void* data, std::uint16_t size) {
  return StoreAmounts(data, size, kAmountsInfoMinSize,
                      {kAmountsInfoScoreOffset, kAmountsInfoInsureOffset, kAmountsInfoPanelOffset,
                       kAmountsInfoDisplayOffset});
}

bool CServiceProxy::StoreInsureSuccess(const void* data, std::uint16_t size) {
  return StoreAmounts(data, size, kInsureSuccessMinSize,
                      {kInsureSuccessScoreOffset, kInsureSuccessInsureOffset, kInsureSuccessPanelOffset,
                       kInsureSuccessDisplayOffset});
}

}  // namespace zenvo
