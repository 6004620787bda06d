/*
 * Plays the demo games from a half-second timer. Tick advances a step machine: wait for the
 * catalogue, enter, sit, play, leave, then done or failed. Each tick looks up the room and local
 * user anew, and each step counts its own ticks. Running out of a step's tick budget calls Fail,
 * which stops the timer and posts quit code 1. Rooms after the first in ZENVO_DEMO_ROOM are queued
 * and played from the first step after leaving. Stream rooms seat and leave through the frame's
 * stream room and its exit button instead of the room proxy.
 */
#include "windows/plaza/PlazaDemoPilot.h"

#include <cstdio>
#include <cstdlib>

#include "catalog/PlatformProxy.h"
#include "platform/MessageLoop.h"
#include "room/ServerItemProxy.h"
#include "toolkit/Container.h"
#include "toolkit/Label.h"
#include "toolkit/Window.h"
#include "windows/plaza/PlazaFrame.h"

namespace zenvo::windows {

namespace {

constexpr std::uint32_t kPilotTimer = 1;
constexpr std::uint32_t kPilotTickMs = 500;
// Half-second ticks each step may take before the demo gives up.
constexpr int kCatalogueTicks = 120;
constexpr int kEnterTicks = 60;
constexpr int kSitTicks = 40;
constexpr int kPlayTicks = 360;  // three minutes: a bot may think a while
constexpr int kSettleTicks = 4;  // the game client's last picture and the panel's refresh

}  // namespace

std::optional<std::uint16_t> CPlazaDemoPilot::RoomFromEnvironment() {
  const std::vector<std::uint16_t> rooms = RoomsFromEnvironment();
  if (rooms.empty()) return std::nullopt;
  return rooms.front();
}

// For example, "4,15" gives [4,15]. "4,x", "0", "4," and "70000" each give an empty list. A ninth
// room also empties the list, because the loop ends before reaching the end of the text.
std::vector<std::uint16_t> CPlazaDemoPilot::RoomsFromEnvironment() {
  const char* value = std::getenv("ZENVO_DEMO_ROOM");
  if (value == nullptr || *value == '\0') return {};
  std::vector<std::uint16_t> rooms;
  constexpr std::size_t kMaxRooms = 8;
  for (const char* p = value; rooms.size() < kMaxRooms;) {
    char* end = nullptr;
    const long id = std::strtol(p, &end, 10);
    if (end == p || id < 1 || id > 65535 || (*end != '\0' && *end != ',')) return {};
    rooms.push_back(static_cast<std::uint16_t>(id));
    if (*end == '\0') return rooms;
    p = end + 1;
  }
  return {};
}

CPlazaDemoPilot::CPlazaDemoPilot(std::uint16_t serverId, CPlatformProxy& controller, IPlazaProxySink& frame,
                                 toolkit::CWindowBase& frameWindow)
    : m_serverId(serverId), m_controller(controller), m_frame(frame), m_frameWindow(frameWindow) {
  std::vector<std::uint16_t> rooms = RoomsFromEnvironment();
  // Later rooms are queued only when this pilot plays the first named room.
  if (!rooms.empty() && rooms.front() == serverId) m_nextRooms.assign(rooms.begin() + 1, rooms.end());
}

CPlazaDemoPilot::~CPlazaDemoPilot() {
  // Destroyed first, so the timer callback, which captures this, cannot run on a dead object.
  m_timer.Destroy();
}

void CPlazaDemoPilot::Start() {
  // A second Start call does nothing once the message window exists.
  if (m_timer) return;
  m_timer.Create("", "", [this](std::uint32_t message, platform::WParam wParam, platform::LParam) {
    // The window sees every message. Only ticks of kPilotTimer drive the steps.
    if (message == platform::kWmTimer && wParam == kPilotTimer) Tick();
    return platform::LResult{0};
  });
  platform::SetTimer(m_timer.Handle(), kPilotTimer, kPilotTickMs);
  Say("waiting for the catalogue to enter room " + std::to_string(m_serverId));
}

void CPlazaDemoPilot::Say(const std::string& line) const {
  std::printf("demo: %s\n", line.c_str());
  std::fflush(stdout);
}

void CPlazaDemoPilot::Fail(const std::string& why) {
  m_step = Step::kFailed;
  // The timer is stopped before quitting, so no further Tick runs after a failure.
  platform::KillTimer(m_timer.Handle(), kPilotTimer);
  Say("failed: " + why);
  platform::PostQuit(1);
}

bool CPlazaDemoPilot::OpponentSeated(const CServerItemProxy& room, const IClientUserItem& me) {
  for (std::uint16_t chair = 0; chair < room.GetChairCount(); ++chair) {
    // Any user other than the player in a chair of the player's table counts as an opponent.
    const IClientUserItem* user = room.GetSeatUser(me.GetTableId(), chair);
    if (user != nullptr && user != &me) return true;
  }
  return false;
}

void CPlazaDemoPilot::Picture(const std::string& name) const {
  const char* folder = std::getenv("ZENVO_SNAPSHOT_DIR");
  if (folder == nullptr || *folder == '\0') return;
  const std::string path = std::string(folder) + "/Halvix-" + name + ".png";
  if (m_frameWindow.SaveToPng(path)) Say("picture " + path);
}

bool CPlazaDemoPilot::IsStreamRoom() const {
  auto* frame = dynamic_cast<CDuiPlazaFrame*>(&m_frameWindow);
  return frame != nullptr && frame->GetStreamRoom().IsStreamRoom();
}

bool CPlazaDemoPilot::StreamOpponentShown(const IClientUserItem& me) const {
  auto* frame = dynamic_cast<CDuiPlazaFrame*>(&m_frameWindow);
  if (frame == nullptr || me.GetTableId() == kInvalidTable) return false;
  CRoomTableTiles& tables = frame->GetRoomView().GetTables();
  for (std::uint16_t chair = 0; chair < tables.GetChairCount(); ++chair) {
    const toolkit::CControlUI* button = tables.ChairButton(me.GetTableId(), chair);
    // In a stream room, an opponent shows as a chair button with a background image other than the
    // player's own chair.
    if (chair != me.GetChairId() && button != nullptr && !button->GetBkImage().empty()) return true;
  }
  return false;
}

void CPlazaDemoPilot::Click(const std::string& name) const {
  // Sends a click notification as the player would. A missing control is ignored.
  if (toolkit::CControlUI* control = m_frameWindow.FindControl<toolkit::CControlUI>(name))
    m_frameWindow.GetManager().SendNotify(control, toolkit::kNotifyClick);
}

std::string CPlazaDemoPilot::WalletText() const {
  const auto* wallet = m_frameWindow.FindControl<toolkit::CLabelUI>("LBL_QIANBAO");
  return wallet != nullptr ? wallet->GetText() : std::string();
}

void CPlazaDemoPilot::Tick() {
  // m_ticks counts half seconds within the current step and is reset on every step change.
  ++m_ticks;
  CServerItemProxy* room = m_controller.FindRoom(m_serverId);
  IClientUserItem* me = room != nullptr ? room->GetLocalUser() : nullptr;
  switch (m_step) {
    case Step::kWaitCatalogue: {
      CGameServerItem* server = m_controller.GetServerListData().FindGameServer(m_serverId);
      if (server == nullptr) {
        // Waiting only counts up. Success needs the server item itself, which is handed to the
        // frame.
        if (m_ticks > kCatalogueTicks) Fail("the catalogue has no room " + std::to_string(m_serverId));
        return;
      }
      Say("entering the room");
      m_frame.EnterRoom(server);
      m_step = Step::kEntering;
      m_ticks = 0;
      return;
    }
    case Step::kEntering: {
      // The room must have reached kRoomStateService and know its local user before a seat is
      // searched for.
      if (room == nullptr || me == nullptr || room->GetSessionState() != kRoomStateService) {
        if (m_ticks > kEnterTicks) Fail("the room did not open");
        return;
      }
      // A table where someone waits, else an empty one.
      tagSearchTable search{};
      search.cbOneNull = 1;
      search.cbAllNull = 1;
      search.cbFilterPass = 1;
      room->FindFreeSeat(search);
      std::u16string message;
      auto* frame = dynamic_cast<CDuiPlazaFrame*>(&m_frameWindow);
      const bool stream = IsStreamRoom() && frame != nullptr;
      // A failed search or a refused seat is retried on the next tick until kEnterTicks, which is
      // 30 seconds, runs out.
      if (search.wResultTableID == kInvalidTable ||
          !(stream ? frame->GetStreamRoom().RequestSeat(search.wResultTableID, search.wResultChairID)
                   : room->ClickSeat(search.wResultTableID, search.wResultChairID, message))) {
        if (m_ticks > kEnterTicks) Fail("no free seat in the room");
        return;
      }
      // The score and the wallet text are captured before play. A change in the score later marks
      // the game's end.
      m_scoreBefore = me->GetUserScore();
      m_walletBefore = WalletText();
      Say("sitting down at table " + std::to_string(search.wResultTableID + 1));
      m_step = Step::kSitting;
      m_ticks = 0;
      return;
    }
    case Step::kSitting:
      if (me == nullptr) return Fail("the room closed");
      // Once seated the game starts. A request table that is already cleared means the seat was
      // refused; this is checked only after a grace period of 10 ticks in stream rooms or 2 ticks
      // otherwise.
      if (me->GetTableId() != kInvalidTable) {
        Say("seated; the game client plays on its own");
        m_step = Step::kPlaying;
        m_ticks = 0;
      } else if (room->GetRequestTable() == kInvalidTable && m_ticks > (IsStreamRoom() ? 10 : 2)) {
        // The seat was refused (taken meanwhile): look for another.
        m_step = Step::kEntering;
        m_ticks = 0;
      } else if (m_ticks > kSitTicks) {
        Fail("the game server did not seat the player");
      }
      return;
    case Step::kPlaying:
      if (me == nullptr) return Fail("the room closed during the game");
      if (!m_seatedPictureTaken && (IsStreamRoom() ? StreamOpponentShown(*me) : OpponentSeated(*room, *me))) {
        m_seatedPictureTaken = true;
        Picture(IsStreamRoom() ? "05-StreamRoomSeated" : "03-RoomSeated");
      }
      // The game counts as over only when the score has changed and the status is below playing.
      // kPlayTicks allows 180 seconds.
      if (me->GetUserScore() == m_scoreBefore || me->GetUserStatus() >= kUserStatusPlaying) {
        if (m_ticks > kPlayTicks) Fail("the game did not end in time");
        return;
      }
      // Waits kSettleTicks, which is 2 seconds, after the end before reading the wallet.
      // m_settleTicks is reset only when the next room starts.
      if (++m_settleTicks < kSettleTicks) return;
      // An unchanged wallet label fails the run even though the score changed.
      if (WalletText() == m_walletBefore) return Fail("the hall still shows the old score " + m_walletBefore);
      Say("the game is over; the hall shows the score " + m_walletBefore + " -> " + WalletText());
      Picture(IsStreamRoom() ? "06-StreamRoomAfterGame" : "04-RoomAfterGame");
      m_step = Step::kLeaving;
      m_ticks = 0;
      // A stream room is left as the player leaves it: the service hears it first.
      if (IsStreamRoom()) {
        Click("BTN_TUICHU");
      } else {
        // Other rooms are closed through the controller.
        m_controller.CloseRoomAsk(room);
      }
      return;
    case Step::kLeaving: {
      const auto* pages = m_frameWindow.FindControl<toolkit::CTabLayoutUI>("TAB_SELECTGAME");
      // Leaving is complete only when the room proxy is gone and TAB_SELECTGAME is back on page 0.
      if (room != nullptr || (pages != nullptr && pages->GetCurSel() != 0)) {
        if (m_ticks > kSitTicks) Fail("the room view did not close");
        return;
      }
      Say("left the room; back at the game list");
      if (!m_nextRooms.empty()) {
        // The next room, from the start.
        m_serverId = m_nextRooms.front();
        m_nextRooms.erase(m_nextRooms.begin());
        m_step = Step::kWaitCatalogue;
        m_ticks = 0;
        m_settleTicks = 0;
        m_seatedPictureTaken = false;
        return;
      }
      m_step = Step::kDone;
      // The timer is stopped before ExitHall, so no further tick runs after the last room.
      platform::KillTimer(m_timer.Handle(), kPilotTimer);
      m_controller.ExitHall();
      return;
    }
    case Step::kDone:
    case Step::kFailed:
      return;
  }
}

}  // namespace zenvo::windows
