/*
 * Changes the player's face number over a service connection. ChangeFace starts the connection,
 * and the link callback sends the change request with the stored user id, password digest and
 * machine serial. The reply carrying the new number updates the global user record before the sink
 * hears of it.
 */
#include "services/CustomFaceProxy.h"

#include <cstring>

#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"
#include "shell/KQEncrypt.h"

namespace zenvo {

bool CCustomFaceProxy::ChangeFace() {
  return Start();
}

bool CCustomFaceProxy::OnMissionLink(int errorCode) {
  if (errorCode != 0) {
    // A failed link tries the next server first; the sink hears the error only when no other
    // server is tried.
    if (TryNextServer()) return true;
    if (m_sink != nullptr) m_sink->OnFaceLink(errorCode);
    return true;
  }
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  tagChangeFace request{};
  request.wFaceID = m_faceId;
  // Without a global user record, the id and password stay zero.
  if (user != nullptr) {
    request.dwUserID = user->userId;
    SetPackedText<sizeof request.szPassword>(request.szPassword, FixedText(user->passwordDigest));
  }
  SetPackedText<sizeof request.szMachineID>(request.szMachineID, CKQEncrypt::MachineSerial());
  Send(kSubChangeFace, &request, sizeof request);
  return true;
}

bool CCustomFaceProxy::OnMissionShut(std::uint8_t shutReason) {
  if (shutReason != ShutByRequest && TryNextServer()) return true;
  if (m_sink != nullptr) m_sink->OnFaceShut(shutReason);
  return true;
}

bool CCustomFaceProxy::OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) {
  if (command.mainCommand != kMainUserService || command.subCommand != kSubFaceChanged) return true;
  // A reply of any other size is refused.
  if (data == nullptr || dataSize != kFaceChangedSize) return false;
  Conclude();
  std::uint16_t faceId = 0;
  // Copied bytewise, so no alignment of `data` is assumed.
  std::memcpy(&faceId, data, sizeof faceId);
  if (CGlobalUserInfo* user = CGlobalUserInfo::Instance()) user->faceId = faceId;
  if (m_sink != nullptr) m_sink->OnFaceChanged(data, dataSize);
  return true;
}

}  // namespace zenvo
