// The base of the account-service requests: a mission with a mission manager (and so a
// connection to the login server) of its own. It registers itself with that manager when it is
// made and leaves it when it goes; a failed link or a lost connection tries each other login
// server once before the request gives up, as long as the request has not gone out yet (one that
// went out may have been carried out and is not sent twice). All commands are main command 3 of
// the login server.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/MissionManager.h"

namespace zenvo {

class CServiceProxy : public CMissionItem {
 public:
  CServiceProxy();
  ~CServiceProxy() override;

  const CMissionManager& GetManager() const { return m_manager; }

 protected:
  // Starts the request on a fresh round of servers; false when no connection can be started.
  bool Start();
  // After a failed link or a lost connection: true when another login server is being tried
  // (each configured server at most once per request).
  bool TryNextServer();
  // The reply arrived: the connection may close.
  void Conclude();
  // Sends main command 3 with `subCommand`.
  bool Send(std::uint16_t subCommand, const void* data, std::size_t size);

  // Store the four amounts of a 403 or 405 reply in the global user info; false (nothing
  // stored) for a reply shorter than its minimum size.
  static bool StoreAmountsInfo(const void* data, std::uint16_t size);
  static bool StoreInsureSuccess(const void* data, std::uint16_t size);

  CMissionManager m_manager;

 private:
  std::size_t m_retries = 0;
  bool m_sent = false;  // the request of this round went out
};

}  // namespace zenvo
