/*
 * Builds a room's bots from a seed, enters them all into the room, and then acts on a single-shot
 * timer. On each timeout, Act picks one random action from those the room currently allows, and Do
 * carries it out through the GameRoom. m_bots holds each bot's fixed record, but a bot's current
 * status is always read back from the room with FindUser, so the room is the source of truth.
 * m_playingTables remembers the tables the bots started so that a later action can end them.
 * Construction enters the bots, Start arms the timer, and each timeout runs Act and then
 * ScheduleNext.
 */
#include "devserver/RoomBots.h"

#include <QTimer>
#include <algorithm>
#include <array>

#include "platform/TextCodec.h"

namespace zenvo::devserver {

namespace {

constexpr std::array kBotNicknames = {
    u"棋乐无穷", u"快乐小猪", u"清风徐来", u"明月几时", u"一马平川", u"笑看风云", u"大漠孤烟", u"小桥流水",
    u"天天向上", u"牌技一流", u"闲云野鹤", u"春暖花开", u"海阔天空", u"落子无悔", u"飞龙在天", u"静水流深",
    u"好运连连", u"花开富贵", u"步步高升", u"心想事成", u"淡定人生", u"江南烟雨", u"北国风光", u"雪中送炭",
    u"风雨同舟", u"一帆风顺", u"智者无敌", u"星光灿烂", u"鸿运当头", u"山高水长",
};
constexpr std::array kBotSignatures = {
    u"以牌会友", u"只为开心", u"胜败乃兵家常事", u"", u"每天玩一会儿", u"高手请手下留情",
};
constexpr int kLastFace = 12;

}  // namespace

// The same room and seed always give the same bots, because one mt19937 is drawn from in a fixed
// order: win, loss, draw and flee counts after the score, for each bot in turn.
std::vector<RoomUser> RoomBots::MakeBots(const WorldRoom& room, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<RoomUser> bots;
  for (std::uint16_t i = 0; i < room.bots; ++i) {
    RoomUser bot;
    bot.bot = true;
    bot.userId = BotUserId(room, i);
    bot.gameId = bot.userId;
    // Nicknames cycle through the 30 entries; from bot 30 on, the cycle number is appended, so bot
    // 31 gets the second nickname followed by "1" and bot 65 gets the sixth followed by "2".
    bot.nickname = kBotNicknames[i % kBotNicknames.size()];
    if (i >= kBotNicknames.size())
      bot.nickname += platform::Utf8ToUtf16(std::to_string(i / kBotNicknames.size()));
    // Signatures cycle through the 6 entries by index.
    bot.signature = kBotSignatures[i % kBotSignatures.size()];
    // Face ids fall in 0..kLastFace and are shifted per room; for example, bot 2 in room 5 gets
    // (14 + 5) % 13 = 6.
    bot.faceId = static_cast<std::uint16_t>((i * 7 + room.id) % (kLastFace + 1));
    bot.gender = static_cast<std::uint8_t>(i % 2);
    // Only every fifth bot, starting at index 3, gets a nonzero member order: bot 3 gets 1, bot 8
    // gets 3 and bot 13 gets 2.
    bot.memberOrder = i % 5 == 3 ? static_cast<std::uint8_t>(1 + i % 3) : 0;
    // Scores spread from the room's minimum sitting score upwards.
    const std::int64_t floor = std::max<std::int64_t>(room.minSitScore, 0);
    // A negative minimum counts as 0, so a score lies in [floor, floor + 50000].
    bot.score.lScore = floor + std::uniform_int_distribution<std::int64_t>(0, 50000)(random);
    bot.score.lMoney = bot.score.lScore;
    bot.score.dwWinCount = std::uniform_int_distribution<std::uint32_t>(0, 500)(random);
    bot.score.dwLostCount = std::uniform_int_distribution<std::uint32_t>(0, 500)(random);
    bot.score.dwDrawCount = std::uniform_int_distribution<std::uint32_t>(0, 50)(random);
    bot.score.dwFleeCount = std::uniform_int_distribution<std::uint32_t>(0, 10)(random);
    // Three experience per win and one per loss; 10 wins and 4 losses give 34.
    bot.score.dwExperience = bot.score.dwWinCount * 3 + bot.score.dwLostCount;
    bots.push_back(std::move(bot));
  }
  return bots;
}

// m_random is seeded with seed + 1, so its sequence differs from the one MakeBots used for the
// scores.
RoomBots::RoomBots(GameRoom& room, std::uint32_t seed)
    : m_room(room), m_bots(MakeBots(room.Settings(), seed)), m_random(seed + 1) {
  for (const RoomUser& bot : m_bots) m_room.Enter(bot);
}

RoomBots::~RoomBots() = default;

void RoomBots::Start(double seconds) {
  m_seconds = seconds;
  // A period of zero or less, or having no bots, destroys the timer, so no further actions happen
  // until Start is called again with a positive period.
  if (m_seconds <= 0 || m_bots.empty()) {
    m_timer.reset();
    return;
  }
  // The timer is made once and reused; a later Start only changes the period and restarts it.
  if (!m_timer) {
    m_timer = std::make_unique<QTimer>();
    m_timer->setSingleShot(true);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
      Act();
      ScheduleNext();
    });
  }
  ScheduleNext();
}

void RoomBots::ScheduleNext() {
  // The delay is the period times a factor in [1, 2.5); for example, 2 s gives 2000 to 5000 ms. It
  // is clamped to at least 1 ms and at most 9,000,000 ms, which keeps it inside int range.
  const double ms = m_seconds * 1000 * std::uniform_real_distribution<double>(1.0, 2.5)(m_random);
  m_timer->start(static_cast<int>(std::clamp(ms, 1.0, 3600.0 * 1000 * 2.5)));
}

template <typename T>
const T& RoomBots::Pick(const std::vector<T>& items) {
  // Callers pass only lists that PossibleActions or SitSomewhere have found to be non-empty.
  return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(m_random)];
}

std::vector<std::uint32_t> RoomBots::BotsWith(std::uint8_t status) const {
  std::vector<std::uint32_t> ids;
  for (const RoomUser& bot : m_bots) {
    const RoomUser* user = m_room.FindUser(bot.userId);
    // kUserStatusNone selects bots that are absent from the room; any other status selects bots
    // that are present with exactly that status.
    if (status == kUserStatusNone ? user == nullptr : user != nullptr && user->status == status) {
      ids.push_back(bot.userId);
    }
  }
  return ids;
}

bool RoomBots::BotMayTake(std::uint16_t table) const {
  if (m_room.IsLocked(table)) return false;
  if (m_room.IsPlaying(table) && (m_room.Settings().rule & kRuleJoinPlaying) == 0) return false;
  const std::uint16_t free = m_room.FreeChairs(table);
  // With two free chairs a bot may sit. With one free chair it may sit only when no player is at
  // the table; with one free chair and a player seated, it may not.
  return free > 1 || (free == 1 && m_room.PlayerCount(table) == 0);
}

bool RoomBots::BotsOnlyFull(std::uint16_t table) const {
  return m_room.FreeChairs(table) == 0 && m_room.PlayerCount(table) == 0;
}

// The list is weighted by repetition: with Sit, Sit, Leave and Stand possible, sitting is chosen
// with probability 2/4. Leave is offered whenever a free bot exists, even if no table can be
// taken. StartTable is offered once however many tables qualify.
std::vector<RoomBots::Action> RoomBots::PossibleActions() const {
  std::vector<Action> actions;
  const bool anyFree = !BotsWith(kUserStatusFree).empty();
  if (anyFree) {
    for (std::uint16_t t = 0; t < m_room.TableCount(); ++t) {
      if (BotMayTake(t)) {
        actions.push_back(Action::kSit);
        actions.push_back(Action::kSit);  // sitting is the likeliest move
        break;
      }
    }
    actions.push_back(Action::kLeave);
  }
  if (!BotsWith(kUserStatusSit).empty()) actions.push_back(Action::kStand);
  if (!BotsWith(kUserStatusNone).empty()) actions.push_back(Action::kComeBack);
  for (std::uint16_t t = 0; t < m_room.TableCount(); ++t) {
    if (!m_room.IsPlaying(t) && BotsOnlyFull(t)) {
      actions.push_back(Action::kStartTable);
      break;
    }
  }
  if (!m_playingTables.empty()) actions.push_back(Action::kStopTable);
  return actions;
}

bool RoomBots::Act() {
  // Forget tables that stopped for another reason.
  std::erase_if(m_playingTables, [this](std::uint16_t t) { return !m_room.IsPlaying(t); });
  const std::vector<Action> actions = PossibleActions();
  if (actions.empty()) return false;
  Do(Pick(actions));
  return true;
}

// Chooses a random allowed table, then a random chair whose ChairUser is 0, and reports whether
// the room granted the seat.
bool RoomBots::SitSomewhere(std::uint32_t botId) {
  std::vector<std::uint16_t> tables;
  for (std::uint16_t t = 0; t < m_room.TableCount(); ++t) {
    if (BotMayTake(t)) tables.push_back(t);
  }
  if (tables.empty()) return false;
  const std::uint16_t table = Pick(tables);
  std::vector<std::uint16_t> chairs;
  for (std::uint16_t c = 0; c < m_room.ChairCount(); ++c) {
    if (m_room.ChairUser(table, c) == 0) chairs.push_back(c);
  }
  return m_room.SitDown(botId, table, Pick(chairs), {}).Granted();
}

void RoomBots::Do(Action action) {
  switch (action) {
    case Action::kSit:
      // Each case re-queries the room, so its pick matches the state that PossibleActions just
      // saw.
      SitSomewhere(Pick(BotsWith(kUserStatusFree)));
      break;
    case Action::kStand:
      m_room.StandUp(Pick(BotsWith(kUserStatusSit)));
      break;
    case Action::kLeave:
      m_room.Leave(Pick(BotsWith(kUserStatusFree)));
      break;
    case Action::kComeBack: {
      const std::uint32_t id = Pick(BotsWith(kUserStatusNone));
      // A returning bot re-enters with its original record from m_bots.
      for (const RoomUser& bot : m_bots) {
        if (bot.userId == id) m_room.Enter(bot);
      }
      break;
    }
    case Action::kStartTable: {
      std::vector<std::uint16_t> tables;
      for (std::uint16_t t = 0; t < m_room.TableCount(); ++t) {
        if (!m_room.IsPlaying(t) && BotsOnlyFull(t)) tables.push_back(t);
      }
      const std::uint16_t table = Pick(tables);
      m_room.StartGame(table);
      m_playingTables.push_back(table);
      break;
    }
    case Action::kStopTable: {
      const std::uint16_t table = Pick(m_playingTables);
      // The table is removed from the list before EndGame, so it is not offered for stopping
      // again.
      std::erase(m_playingTables, table);
      m_room.EndGame(table);
      break;
    }
  }
}

}  // namespace zenvo::devserver
