// A room session as the hall controller drives it. The room layer implements it
// (CServerItemProxy, room/ServerItemProxy.h) and hands the controller a factory at start-up,
// so that the catalogue layer needs no knowledge of rooms beyond this.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Messages.h"

namespace zenvo {

class CServerItemProxy;
class CGameServerItem;

class IRoomSession {
 public:
  virtual CServerItemProxy* GetProxy() = 0;
  virtual std::uint16_t GetServerId() const = 0;
  // Copies the room's records (a stream room); false with the text to show.
  virtual bool SetRoomData(const CGameServerItem& server, std::u16string& error) = 0;
  // Copies the records and starts connecting to the game server; false with the text to show.
  virtual bool ConnectRoom(const CGameServerItem& server, std::u16string& error) = 0;
  // The local user is playing (status 5 or more).
  virtual bool IsLocalUserPlaying() const = 0;
  // The user agreed to leave a running game: the game client counts as closed, so he stands up.
  virtual void OnForcedLeave() = 0;
  // Destroys the session's window; the session deletes itself once none of its own handlers
  // is running any more.
  virtual void DestroySession() = 0;

 protected:
  ~IRoomSession() = default;
};

// Creates a session whose hidden window is owned by `owner`; null with the text to show when
// one of its components cannot be created.
using RoomSessionFactory = std::function<IRoomSession*(platform::WindowHandle owner, std::u16string& error)>;

}  // namespace zenvo
