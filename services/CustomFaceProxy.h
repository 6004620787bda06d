// The face request: changes the player's face picture number.
#pragma once

#include <cstdint>

#include "services/ServiceRecords.h"
#include "services/ServiceProxy.h"

namespace zenvo {

// The receiver of the face request (the face choice), in slot order.
class IUserFaceProxySink {
 public:
  virtual void OnFaceLink(int errorCode) = 0;
  virtual void OnFaceShut(std::uint8_t shutReason) = 0;
  // Reply 200 of exactly 6 bytes: the new face number first; already stored as `faceId`.
  virtual void OnFaceChanged(const void* data, std::uint16_t size) = 0;

 protected:
  ~IUserFaceProxySink() = default;
};

class CCustomFaceProxy final : public CServiceProxy {
 public:
  void SetSink(IUserFaceProxySink* sink) { m_sink = sink; }
  void SetFaceId(std::uint16_t faceId) { m_faceId = faceId; }
  bool ChangeFace();

  bool OnMissionLink(int errorCode) override;
  bool OnMissionShut(std::uint8_t shutReason) override;
  bool OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) override;

 private:
  IUserFaceProxySink* m_sink = nullptr;
  std::uint16_t m_faceId = 0;
};

}  // namespace zenvo
