/*
 * Keeps one room's users, tables and chairs, and tells the RoomEvents listener about each change.
 * Users enter m_users free and unseated. SitDown, LookOn, StandUp and Leave move them, each first
 * giving up the old seat through ReleaseSeat and then calling AfterLeaving on the table that was
 * left. A table's game is made by the factory when the first non-bot sits, and StartGameIfFull,
 * StartGame and EndGame move the seated users between sitting, ready and playing. The game talks
 * back through ChairUser, SendToChair, SetReady, SeatBot and ChangeScore.
 */
#include "devserver/GameRoom.h"

#include "platform/TextCodec.h"

namespace zenvo::devserver {

// Copies a world account into a room user, with vouchers going to lMoney; table, chair and status
// are left for Enter to set.
RoomUser PlayerOf(const WorldAccount& account) {
  RoomUser user;
  user.userId = account.userId;
  user.gameId = account.gameId;
  user.nickname = platform::Utf8ToUtf16(account.nickname);
  user.signature = platform::Utf8ToUtf16(account.signature);
  user.faceId = account.faceId;
  user.gender = account.gender;
  user.memberOrder = account.memberOrder;
  user.score.lScore = account.score;
  user.score.lInsure = account.insureScore;
  user.score.lMoney = account.vouchers;
  user.score.dwExperience = account.experience;
  return user;
}

// Equal limits let table and chair numbers from the world's settings index the room's records
// directly.
static_assert(kMaxWorldTables == kMaxRoomTables && kMaxWorldChairs == kMaxTableChairs,
              "the world's room layouts must fit the room records");

GameRoom::GameRoom(WorldRoom settings, RoomEvents& events, TableGameFactory game)
    : m_settings(std::move(settings)),
      m_events(events),
      m_gameFactory(std::move(game)),
      m_chairs(RoomChairs(m_settings)),
      m_tables(m_settings.tables) {
  // Each chair holds the id of the user sitting in it, and 0 marks it free, which works because
  // Enter refuses user id 0.
  for (std::size_t t = 0; t < m_tables.size(); ++t) m_tables[t].chairs.assign(m_chairs, 0);
  for (const auto& [table, password] : m_settings.tablePasswords) {
    // Passwords for tables outside the room are ignored.
    if (ValidTable(table)) m_tables[table].password = platform::Utf8ToUtf16(password);
  }
}

GameRoom::~GameRoom() = default;

bool GameRoom::IsHundredPlayer() const {
  // A room counts as hundred-player only when it lets users join a game in progress and its tables
  // have the most chairs allowed.
  return (m_settings.rule & kRuleJoinPlaying) != 0 && m_chairs >= kMaxTableChairs;
}

RoomUser* GameRoom::Find(std::uint32_t userId) {
  auto it = m_users.find(userId);
  return it == m_users.end() ? nullptr : &it->second;
}

const RoomUser* GameRoom::FindUser(std::uint32_t userId) const {
  auto it = m_users.find(userId);
  return it == m_users.end() ? nullptr : &it->second;
}

bool GameRoom::Enter(RoomUser user) {
  if (user.userId == 0 || m_users.count(user.userId) != 0) return false;
  user.table = kInvalidTable;
  user.chair = kInvalidChair;
  user.status = kUserStatusFree;
  // The event gets the stored copy after table, chair and status were reset, so the position
  // fields a caller passes in never reach the room.
  const RoomUser& entered = m_users.emplace(user.userId, std::move(user)).first->second;
  m_events.OnUserEntered(*this, entered);
  return true;
}

void GameRoom::Leave(std::uint32_t userId) {
  RoomUser* user = Find(userId);
  if (user == nullptr) return;
  // This is read before ReleaseSeat clears user->table; a looker-on gives kInvalidTable, so
  // AfterLeaving does nothing.
  const std::uint16_t table = user->Seated() ? user->table : kInvalidTable;
  ReleaseSeat(*user);
  // The user is moved out before erase, which would leave the pointer dangling, so the status
  // event can still report him with status none.
  RoomUser gone = std::move(*user);
  m_users.erase(userId);
  gone.table = kInvalidTable;
  gone.chair = kInvalidChair;
  gone.status = kUserStatusNone;
  m_events.OnUserStatus(*this, gone);
  AfterLeaving(table);
}

bool GameRoom::IsLocked(std::uint16_t table) const {
  return ValidTable(table) && !m_tables[table].password.empty();
}

bool GameRoom::IsPlaying(std::uint16_t table) const {
  return ValidTable(table) && m_tables[table].playing;
}

// Example: chairs {7, 0, 0} give 2 with *first = 1, and an invalid table gives 0 and
// kInvalidChair.
std::uint16_t GameRoom::FreeChairs(std::uint16_t table, std::uint16_t* first) const {
  if (first != nullptr) *first = kInvalidChair;
  if (!ValidTable(table)) return 0;
  std::uint16_t count = 0;
  const auto& chairs = m_tables[table].chairs;
  for (std::uint16_t c = 0; c < chairs.size(); ++c) {
    if (chairs[c] != 0) continue;
    if (count++ == 0 && first != nullptr) *first = c;
  }
  return count;
}

std::uint16_t GameRoom::SeatedCount(std::uint16_t table) const {
  return static_cast<std::uint16_t>(m_chairs - FreeChairs(table));
}

// Bots are not counted, so StartGameIfFull, ReadyBots and AfterLeaving act only while a real
// player is at the table.
std::uint16_t GameRoom::PlayerCount(std::uint16_t table) const {
  if (!ValidTable(table)) return 0;
  std::uint16_t count = 0;
  for (std::uint32_t id : m_tables[table].chairs) {
    const RoomUser* user = FindUser(id);
    if (user != nullptr && !user->bot) ++count;
  }
  return count;
}

bool GameRoom::Joinable(std::uint16_t table) const {
  // There is no table check here; every caller checks the table first.
  return !m_tables[table].playing || (m_settings.rule & kRuleJoinPlaying) != 0;
}

bool GameRoom::PickSeat(std::uint16_t& table, std::uint16_t& chair) const {
  // The first pass skips empty tables so a user joins others, and only the second pass takes an
  // empty one. Example with 3 chairs: if table 0 is empty and table 1 has one user, the seat is
  // table 1's first free chair.
  for (bool wantCompany : {true, false}) {
    for (std::uint16_t t = 0; t < m_tables.size(); ++t) {
      if (IsLocked(t) || !Joinable(t)) continue;
      std::uint16_t first;
      const std::uint16_t free = FreeChairs(t, &first);
      if (free == 0 || (wantCompany && free == m_chairs)) continue;
      table = t;
      chair = first;
      return true;
    }
  }
  return false;
}

SeatAnswer GameRoom::SitDown(std::uint32_t userId, std::uint16_t table, std::uint16_t chair,
                             std::u16string_view password) {
  RoomUser* user = Find(userId);
  if (user == nullptr) return {kSeatBadTable};
  if (user->Playing()) return {kSeatUserPlaying};
  // Both ids invalid means any seat, and the room picks one.
  if (table == kInvalidTable && chair == kInvalidChair) {
    if (!PickSeat(table, chair)) return {kSeatNoneFree};
  }
  if (!ValidTable(table)) return {kSeatBadTable};
  // In a hundred-player room, kAnyChair means the table's first free chair.
  if (chair == kAnyChair && IsHundredPlayer()) {
    if (FreeChairs(table, &chair) == 0) return {kSeatTaken};
  }
  if (chair >= m_chairs) return {kSeatBadTable};
  Table& t = m_tables[table];
  // Sitting again on one's own chair is granted without changing anything.
  if (t.chairs[chair] == userId) return {};  // he sits there already
  if (t.chairs[chair] != 0) return {kSeatTaken};
  if (user->score.lScore < m_settings.minSitScore) return {kSeatScoreTooLow};
  const bool sameTable = user->Seated() && user->table == table;
  // A user moving within his own table needs no password.
  if (!t.password.empty() && !sameTable && password != t.password) return {kSeatWrongPassword};
  if (!Joinable(table)) return {kSeatTablePlaying};

  const std::uint16_t previous = user->table;
  // Playing users were refused above, so ReleaseSeat here only frees the old chair or ends looking
  // on, and never ends a game.
  ReleaseSeat(*user);
  t.chairs[chair] = userId;
  // The table's game is made when the first real player sits, and then it is kept.
  if (!user->bot && m_gameFactory && !t.game) t.game = m_gameFactory(*this, table);
  Move(*user, table, chair, kUserStatusSit);
  // The old table is handled after the move, so its bots and game see the user gone. Then the new
  // table's bots get ready and its game may start.
  if (previous != table) AfterLeaving(previous);
  ReadyBots(table);
  if (t.game && !t.playing) t.game->OnSeatsChanged();
  StartGameIfFull(table);
  return {};
}

SeatAnswer GameRoom::LookOn(std::uint32_t userId, std::uint16_t table, std::uint16_t chair) {
  RoomUser* user = Find(userId);
  if (user == nullptr) return {kSeatBadTable};
  if (user->Playing()) return {kSeatUserPlaying};
  if (!ValidTable(table) || chair >= m_chairs) return {kSeatBadTable};
  const std::uint32_t watched = m_tables[table].chairs[chair];
  // Only a chair held by someone else can be watched.
  if (watched == 0 || watched == userId) return {kSeatNobodyToWatch};
  const std::uint16_t previous = user->Seated() ? user->table : kInvalidTable;
  ReleaseSeat(*user);
  Move(*user, table, chair, kUserStatusLookOn);
  AfterLeaving(previous);
  return {};
}

void GameRoom::StandUp(std::uint32_t userId) {
  RoomUser* user = Find(userId);
  // Lookers-on also have a table and stand up here, but only a seated user's table is passed to
  // AfterLeaving.
  if (user == nullptr || user->table == kInvalidTable) return;
  const std::uint16_t table = user->Seated() ? user->table : kInvalidTable;
  ReleaseSeat(*user);
  Move(*user, kInvalidTable, kInvalidChair, kUserStatusFree);
  AfterLeaving(table);
}

bool GameRoom::Expel(std::uint32_t requesterId, std::uint16_t table, std::uint16_t chair,
                     std::uint32_t targetId) {
  const RoomUser* requester = FindUser(requesterId);
  const RoomUser* target = FindUser(targetId);
  if (requester == nullptr || target == nullptr || requesterId == targetId) return false;
  if (!requester->Seated() || requester->table != table) return false;
  // Only a user who is not playing, at the named chair of the requester's own table, can be
  // expelled.
  if (!target->Seated() || target->table != table || target->chair != chair || target->Playing())
    return false;
  StandUp(targetId);
  return true;
}

bool GameRoom::SetTablePassword(std::uint32_t userId, std::u16string_view password) {
  const RoomUser* user = FindUser(userId);
  if (user == nullptr || !user->Seated()) return false;
  // An empty password unlocks the table, since IsLocked checks for a non-empty one.
  m_tables[user->table].password = std::u16string(password);
  m_events.OnTableStatus(*this, user->table);
  return true;
}

void GameRoom::ReleaseSeat(RoomUser& user) {
  if (user.table == kInvalidTable) return;
  const std::uint16_t table = user.table;
  // Leaving a seat during play ends the game for the whole table.
  if (user.Playing()) EndGame(table);
  // The chair is cleared only if it holds this user, because a looker-on's chair belongs to the
  // player he watches.
  if (user.Seated() && m_tables[table].chairs[user.chair] == user.userId)
    m_tables[table].chairs[user.chair] = 0;
  user.table = kInvalidTable;
  user.chair = kInvalidChair;
}

void GameRoom::Move(RoomUser& user, std::uint16_t table, std::uint16_t chair, std::uint8_t status) {
  user.table = table;
  user.chair = chair;
  user.status = status;
  m_events.OnUserStatus(*this, user);
}

void GameRoom::StartGameIfFull(std::uint16_t table) {
  Table& t = m_tables[table];
  // No game starts at a table with only bots.
  if (t.playing || !t.game || PlayerCount(table) == 0) return;
  // A hundred-player table starts with anyone seated, while other tables need every chair taken. A
  // game that StartsOnReady also needs each chair's user to be ready.
  bool ready = IsHundredPlayer() ? SeatedCount(table) > 0 : FreeChairs(table) == 0;
  if (ready && t.game->StartsOnReady()) {
    for (std::uint32_t id : t.chairs) {
      const RoomUser* user = FindUser(id);
      if (user == nullptr || user->status != kUserStatusReady) ready = false;
    }
  }
  if (!ready) return;
  // The table is marked playing and its users moved to playing before the game's Start runs.
  StartGame(table);
  t.game->Start();
}

bool GameRoom::StartsOnReady(std::uint16_t table) const {
  return ValidTable(table) && m_tables[table].game && m_tables[table].game->StartsOnReady();
}

void GameRoom::ReadyBots(std::uint16_t table) {
  // Bots get ready only at a table with a real player and a game that waits for readiness, so bots
  // alone never start a game.
  if (!StartsOnReady(table) || m_tables[table].playing || PlayerCount(table) == 0) return;
  for (std::uint32_t id : m_tables[table].chairs) {
    if (RoomUser* user = Find(id); user != nullptr && user->bot && user->status == kUserStatusSit)
      Move(*user, table, user->chair, kUserStatusReady);
  }
}

void GameRoom::AfterLeaving(std::uint16_t table) {
  if (!StartsOnReady(table)) return;
  if (PlayerCount(table) == 0) {
    // The chairs are copied because StandUp clears entries in the vector being walked.
    const std::vector<std::uint32_t> chairs = m_tables[table].chairs;
    for (std::uint32_t id : chairs) {
      if (const RoomUser* user = FindUser(id); user != nullptr && user->bot) StandUp(id);
    }
  }
  // The game exists here, since StartsOnReady checked it.
  if (!m_tables[table].playing) m_tables[table].game->OnSeatsChanged();
}

void GameRoom::StartGame(std::uint16_t table) {
  if (!ValidTable(table) || m_tables[table].playing) return;
  m_tables[table].playing = true;
  m_events.OnTableStatus(*this, table);
  for (std::uint32_t id : m_tables[table].chairs) {
    if (RoomUser* user = Find(id); user != nullptr && !user->Playing())
      Move(*user, table, user->chair, kUserStatusPlaying);
  }
}

void GameRoom::EndGame(std::uint16_t table) {
  if (!ValidTable(table) || !m_tables[table].playing) return;
  Table& t = m_tables[table];
  t.playing = false;
  if (t.game) t.game->Stop();
  m_events.OnTableStatus(*this, table);
  for (std::uint32_t id : t.chairs) {
    if (RoomUser* user = Find(id); user != nullptr && user->Playing())
      Move(*user, table, user->chair, kUserStatusSit);
  }
  // After a game, the bots get ready again, so the next game starts once the players are ready.
  ReadyBots(table);
}

void GameRoom::OnGameCommand(std::uint32_t userId, PacketCommand command,
                             std::span<const std::uint8_t> payload) {
  const RoomUser* user = FindUser(userId);
  if (user == nullptr || user->table == kInvalidTable) return;
  Table& t = m_tables[user->table];
  // The game gets the chair and whether the user only looks on.
  if (t.game) t.game->OnPlayerCommand(user->chair, user->status == kUserStatusLookOn, command, payload);
}

std::uint32_t GameRoom::ChairUser(std::uint16_t table, std::uint16_t chair) const {
  if (!ValidTable(table) || chair >= m_chairs) return 0;
  return m_tables[table].chairs[chair];
}

void GameRoom::SendToChair(std::uint16_t table, std::uint16_t chair, std::uint16_t mainCommand,
                           std::uint16_t subCommand, std::span<const std::uint8_t> payload) {
  const RoomUser* user = FindUser(ChairUser(table, chair));
  if (user != nullptr && !user->bot)
    m_events.SendToUser(*this, user->userId, mainCommand, subCommand, payload);
}

void GameRoom::SendToTable(std::uint16_t table, std::uint16_t mainCommand, std::uint16_t subCommand,
                           std::span<const std::uint8_t> payload) {
  for (const auto& [id, user] : m_users) {
    // Lookers-on share the table number, so they get table messages too; bots get none.
    if (!user.bot && user.table == table) m_events.SendToUser(*this, id, mainCommand, subCommand, payload);
  }
}

bool GameRoom::IsBotChair(std::uint16_t table, std::uint16_t chair) const {
  const RoomUser* user = FindUser(ChairUser(table, chair));
  return user != nullptr && user->bot;
}

void GameRoom::SetReady(std::uint16_t table, std::uint16_t chair) {
  RoomUser* user = Find(ChairUser(table, chair));
  // Only a sitting user outside a game can become ready. An invalid table gives user id 0 and no
  // user, so m_tables is never indexed with it.
  if (user == nullptr || m_tables[table].playing || user->status != kUserStatusSit) return;
  Move(*user, table, chair, kUserStatusReady);
  StartGameIfFull(table);
}

bool GameRoom::SeatBot(std::uint16_t table, std::uint16_t chair) {
  if (ChairUser(table, chair) != 0 || !ValidTable(table) || chair >= m_chairs) return false;
  // A free bot first, else one sitting at a table without players.
  const RoomUser* pick = nullptr;
  // The loop stops at the first free bot; otherwise the first bot seated at another table without
  // players is kept as the fallback.
  for (const auto& [id, user] : m_users) {
    if (!user.bot || user.Playing()) continue;
    if (user.status == kUserStatusFree) {
      pick = &user;
      break;
    }
    if (pick == nullptr && user.Seated() && user.table != table && PlayerCount(user.table) == 0) pick = &user;
  }
  // The table's own password is passed, so a bot can sit at a locked table.
  return pick != nullptr && SitDown(pick->userId, table, chair, m_tables[table].password).Granted();
}

void GameRoom::ChangeScore(std::uint16_t table, std::uint16_t chair, std::int64_t change, Outcome outcome) {
  RoomUser* user = Find(ChairUser(table, chair));
  if (user == nullptr) return;
  // The change is added with no floor here; the events pass on the change, then the new score.
  user->score.lScore += change;
  switch (outcome) {
    case Outcome::kWin:
      ++user->score.dwWinCount;
      break;
    case Outcome::kLoss:
      ++user->score.dwLostCount;
      break;
    case Outcome::kDraw:
      ++user->score.dwDrawCount;
      break;
  }
  m_events.OnScoreChange(*this, *user, change);
  m_events.OnUserScore(*this, *user);
}

}  // namespace zenvo::devserver
