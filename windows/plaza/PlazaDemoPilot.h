// The headless demo's player: when "ZENVO_DEMO_ROOM" names a room, the hall plays one game there
// on its own once the catalogue is in — it enters the room through the frame, sits down at a
// free table, lets the game client (which plays by itself with ZENVO_GAME_AUTOPLAY=1) finish one
// game, checks that the user panel shows the changed score, leaves the room, returns to the game
// list and ends the hall with exit code 0 (1 when something does not happen in time). Every step
// is one line on standard output ("demo: …"). Without the variable it does nothing. The variable
// may name several rooms ("4,15"): they are played one after the other, a stream room (kind above
// 7000) through the frame's stream room with its own game client.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageWindow.h"

namespace zenvo {
class CPlatformProxy;
class CServerItemProxy;
class IClientUserItem;
class IPlazaProxySink;
}  // namespace zenvo

namespace zenvo::toolkit {
class CWindowBase;
}

namespace zenvo::windows {

class CPlazaDemoPilot {
 public:
  // The room of "ZENVO_DEMO_ROOM", when it names one (the first, when it names several).
  static std::optional<std::uint16_t> RoomFromEnvironment();
  // Every room "ZENVO_DEMO_ROOM" names, in order ("4,15"); empty when one of them is no room.
  static std::vector<std::uint16_t> RoomsFromEnvironment();

  CPlazaDemoPilot(std::uint16_t serverId, CPlatformProxy& controller, IPlazaProxySink& frame,
                  toolkit::CWindowBase& frameWindow);
  ~CPlazaDemoPilot();
  CPlazaDemoPilot(const CPlazaDemoPilot&) = delete;
  CPlazaDemoPilot& operator=(const CPlazaDemoPilot&) = delete;

  // Starts looking every half second.
  void Start();

  // The steps, for the log and for tests.
  enum class Step { kWaitCatalogue, kEntering, kSitting, kPlaying, kLeaving, kDone, kFailed };
  Step CurrentStep() const { return m_step; }

 private:
  void Tick();
  void Say(const std::string& line) const;
  void Fail(const std::string& why);
  std::string WalletText() const;
  // The frame's picture into ZENVO_SNAPSHOT_DIR, when it is set.
  void Picture(const std::string& name) const;
  static bool OpponentSeated(const CServerItemProxy& room, const IClientUserItem& me);
  // A stream room's table shows somebody beside the player.
  bool StreamOpponentShown(const IClientUserItem& me) const;
  bool IsStreamRoom() const;
  // Clicks a control of the frame by name, as the player would.
  void Click(const std::string& name) const;

  std::uint16_t m_serverId;
  CPlatformProxy& m_controller;
  IPlazaProxySink& m_frame;
  toolkit::CWindowBase& m_frameWindow;
  platform::MessageWindow m_timer;
  Step m_step = Step::kWaitCatalogue;
  int m_ticks = 0;  // half seconds in the current step
  std::int64_t m_scoreBefore = 0;
  std::string m_walletBefore;
  int m_settleTicks = 0;  // half seconds since the game ended
  bool m_seatedPictureTaken = false;
  std::vector<std::uint16_t> m_nextRooms;  // played after this one
};

}  // namespace zenvo::windows
