// One room of the stand-in game server: its users, its tables and who sits where. It decides
// every seat request by the room's rules and reports each change to its RoomEvents, which turn
// them into packets; it knows nothing of connections.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/LoginWorld.h"
#include "devserver/TableGame.h"
#include "room/RoomRecords.h"

namespace zenvo::devserver {

// The texts of refused seat requests.
inline constexpr const char* kSeatBadTable = "桌子号码错误，请重新选择！";
inline constexpr const char* kSeatTaken = "此位置已经有人了，请选择其他位置！";
inline constexpr const char* kSeatScoreTooLow = "您的游戏积分低于此房间的最低入座积分，不能入座！";
inline constexpr const char* kSeatWrongPassword = "桌子密码错误，请重新输入！";
inline constexpr const char* kSeatTablePlaying = "此游戏桌已经开始游戏了，不能加入！";
inline constexpr const char* kSeatUserPlaying = "您正在游戏中，暂时不能离开！";
inline constexpr const char* kSeatNoneFree = "暂时没有空闲的座位，请稍后再试！";
inline constexpr const char* kSeatNobodyToWatch = "此位置还没有玩家，不能旁观！";

// A user in a room, player or bot.
struct RoomUser {
  std::uint32_t userId = 0;
  std::uint32_t gameId = 0;
  std::u16string nickname;
  std::u16string groupName;
  std::u16string signature;
  std::uint16_t faceId = 0;
  std::uint8_t gender = 0;
  std::uint8_t memberOrder = 0;
  std::uint8_t masterOrder = 0;
  ScoreBlock score{};
  std::uint16_t table = kInvalidTable;
  std::uint16_t chair = kInvalidChair;
  std::uint8_t status = kUserStatusFree;
  bool bot = false;

  // On a chair (sitting or playing), not just watching.
  bool Seated() const { return table != kInvalidTable && status != kUserStatusLookOn; }
  bool Playing() const { return status >= kUserStatusPlaying; }
};

// A player as he enters a room: his account's data and amounts (the room's "money" is the
// account's vouchers, which the hall shows as 奖券).
RoomUser PlayerOf(const WorldAccount& account);

class GameRoom;

// What a room tells its owner.
class RoomEvents {
 public:
  virtual ~RoomEvents() = default;
  virtual void OnUserEntered(GameRoom& room, const RoomUser& user) = 0;
  // A user's table, chair or status changed; status 0: he left the room.
  virtual void OnUserStatus(GameRoom& room, const RoomUser& user) = 0;
  virtual void OnTableStatus(GameRoom& room, std::uint16_t table) = 0;
  // A user's scores changed (after a game).
  virtual void OnUserScore(GameRoom& /*room*/, const RoomUser& /*user*/) {}
  // A game changed a user's score by `change` (called before OnUserScore).
  virtual void OnScoreChange(GameRoom& /*room*/, const RoomUser& /*user*/, std::int64_t /*change*/) {}
  // A packet for one user (from a table's game).
  virtual void SendToUser(GameRoom& room, std::uint32_t userId, std::uint16_t mainCommand,
                          std::uint16_t subCommand, std::span<const std::uint8_t> payload) = 0;
};

// The answer to a seat request: granted, or the text that says why not.
struct SeatAnswer {
  const char* refusal = nullptr;  // UTF-8; null when granted
  bool Granted() const { return refusal == nullptr; }
};

class GameRoom : public TableGameHost {
 public:
  // `game` makes the game of a table; none: tables never play for their players.
  GameRoom(WorldRoom settings, RoomEvents& events, TableGameFactory game = {});
  ~GameRoom() override;
  GameRoom(const GameRoom&) = delete;
  GameRoom& operator=(const GameRoom&) = delete;

  const WorldRoom& Settings() const override { return m_settings; }
  std::uint16_t Id() const { return m_settings.id; }
  std::uint16_t TableCount() const { return static_cast<std::uint16_t>(m_tables.size()); }
  std::uint16_t ChairCount() const { return m_chairs; }
  // Rule 0x10 with 300 chairs or more: chair 300 means any free chair of the table.
  bool IsHundredPlayer() const;

  // Users enter free, without a seat; false when the id is in the room already.
  bool Enter(RoomUser user);
  // He leaves his seat (a running game at his table ends) and the room.
  void Leave(std::uint32_t userId);
  const RoomUser* FindUser(std::uint32_t userId) const;
  const std::map<std::uint32_t, RoomUser>& Users() const { return m_users; }

  // Seat requests. Table and chair 0xFFFF let the room choose a seat; chair 300 in a
  // hundred-player room any free chair of the table.
  SeatAnswer SitDown(std::uint32_t userId, std::uint16_t table, std::uint16_t chair,
                     std::u16string_view password);
  SeatAnswer LookOn(std::uint32_t userId, std::uint16_t table, std::uint16_t chair);
  // Back to free; when he was playing, the game at his table ends.
  void StandUp(std::uint32_t userId);
  // The user sitting at `table` sends the user at (table, chair) away; false when not allowed.
  bool Expel(std::uint32_t requesterId, std::uint16_t table, std::uint16_t chair, std::uint32_t targetId);
  // Locks the table the user sits at with `password`; an empty one unlocks it. False when he
  // sits nowhere.
  bool SetTablePassword(std::uint32_t userId, std::u16string_view password);

  bool IsLocked(std::uint16_t table) const;
  bool IsPlaying(std::uint16_t table) const;
  // Empty chairs of a table; `first` receives the first one (0xFFFF when none).
  std::uint16_t FreeChairs(std::uint16_t table, std::uint16_t* first = nullptr) const;
  // Number of users on the chairs of a table, and of those that are players (not bots).
  std::uint16_t SeatedCount(std::uint16_t table) const;
  std::uint16_t PlayerCount(std::uint16_t table) const;

  // The table starts playing: its seated users get status 5. EndGame (TableGameHost) undoes it.
  void StartGame(std::uint16_t table);

  // A frame or game command (main 100, 200) of a user, for the game of his table.
  void OnGameCommand(std::uint32_t userId, PacketCommand command, std::span<const std::uint8_t> payload);

  // TableGameHost.
  std::uint32_t ChairUser(std::uint16_t table, std::uint16_t chair) const override;
  void SendToChair(std::uint16_t table, std::uint16_t chair, std::uint16_t mainCommand,
                   std::uint16_t subCommand, std::span<const std::uint8_t> payload) override;
  void SendToTable(std::uint16_t table, std::uint16_t mainCommand, std::uint16_t subCommand,
                   std::span<const std::uint8_t> payload) override;
  void EndGame(std::uint16_t table) override;
  bool IsBotChair(std::uint16_t table, std::uint16_t chair) const override;
  void SetReady(std::uint16_t table, std::uint16_t chair) override;
  bool SeatBot(std::uint16_t table, std::uint16_t chair) override;
  void ChangeScore(std::uint16_t table, std::uint16_t chair, std::int64_t change, Outcome outcome) override;

 private:
  struct Table {
    std::vector<std::uint32_t> chairs;  // user ids, 0 = empty
    std::u16string password;            // empty: not locked
    bool playing = false;
    std::unique_ptr<TableGame> game;  // made when a player first sits at the table
  };

  RoomUser* Find(std::uint32_t userId);
  bool ValidTable(std::uint16_t table) const { return table < m_tables.size(); }
  bool Joinable(std::uint16_t table) const;
  // The seat the room picks for table and chair 0xFFFF: at a table where somebody waits, else
  // at an empty one.
  bool PickSeat(std::uint16_t& table, std::uint16_t& chair) const;
  // Ends a running game at his table and frees his chair, without telling anybody yet.
  void ReleaseSeat(RoomUser& user);
  void Move(RoomUser& user, std::uint16_t table, std::uint16_t chair, std::uint8_t status);
  void StartGameIfFull(std::uint16_t table);
  // Tables whose game starts on ready: its bots are ready whenever a player sits with them, and
  // stand up once the last player has left.
  bool StartsOnReady(std::uint16_t table) const;
  void ReadyBots(std::uint16_t table);
  // Somebody left `table`: bots left without a player go, and the game hears of it.
  void AfterLeaving(std::uint16_t table);

  WorldRoom m_settings;
  RoomEvents& m_events;
  TableGameFactory m_gameFactory;
  std::uint16_t m_chairs;
  std::vector<Table> m_tables;
  std::map<std::uint32_t, RoomUser> m_users;
};

}  // namespace zenvo::devserver
