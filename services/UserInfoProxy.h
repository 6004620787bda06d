// The user-info request: asks the login server for the signed-in user's current amounts
// (main 3, sub 404) on a connection of its own, stores the answer (sub 403) in the global user
// info and tells its receiver.
#pragma once

#include <cstdint>

#include "services/ServiceProxy.h"
#include "services/ServiceRecords.h"

namespace zenvo {

inline constexpr std::uint16_t kSubUserInfoQuery = kSubAmountsQuery;  // client → server: the user id
inline constexpr std::uint16_t kSubUserInfoReply = kSubAmountsInfo;   // the four amounts

// Where the amounts of a user-info reply (sub 403) lie, and its smallest size.
inline constexpr std::uint16_t kUserInfoReplyMinSize = kAmountsInfoMinSize;
inline constexpr std::size_t kUserInfoScoreOffset = kAmountsInfoScoreOffset;
inline constexpr std::size_t kUserInfoInsureOffset = kAmountsInfoInsureOffset;
inline constexpr std::size_t kUserInfoPanelOffset = kAmountsInfoPanelOffset;
inline constexpr std::size_t kUserInfoDisplayOffset = kAmountsInfoDisplayOffset;

// The receiver of the user-info request (the hall frame), in slot order.
class IUserInfoProxySink {
 public:
  // The link is up (0) or could not be made.
  virtual void OnUserInfoLink(int errorCode) = 0;
  // The connection ended before an answer.
  virtual void OnUserInfoShut(std::uint8_t shutReason) = 0;
  // The amounts arrived and are stored; the whole reply payload.
  virtual void OnUserInfoReply(const void* data, std::uint16_t size) = 0;

 protected:
  ~IUserInfoProxySink() = default;
};

class CUserInfoProxy final : public CServiceProxy {
 public:
  void SetSink(IUserInfoProxySink* sink) { m_sink = sink; }
  // Starts the query; false when no connection can be started. A failed link tries each other
  // login server once before the receiver hears of it.
  bool Query();

  // CMissionItem
  bool OnMissionLink(int errorCode) override;
  bool OnMissionShut(std::uint8_t shutReason) override;
  bool OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) override;

 private:
  IUserInfoProxySink* m_sink = nullptr;
};

}  // namespace zenvo
