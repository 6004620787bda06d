// Stand-in for the game service of the stream rooms, its rooms: the world's rooms of stream
// kinds (kind id above 7000) with their tables, seats and bots. It signs the hall in (account,
// password digest and the machine it signed in from at the login server), sends the room's
// information, users, seats and table states, carries out sit requests and leave notices,
// tells everyone in the room what changes in it (arrivals, seats, stand-ups, table states,
// scores), answers keep-alives and relays game messages between the halls of one table.
// Refusals are ErrorMsg messages with Chinese texts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "devserver/AccountStore.h"
#include "devserver/GameRoom.h"
#include "devserver/LandlordGame.h"
#include "devserver/LoginWorld.h"
#include "devserver/RateLimiter.h"
#include "devserver/RoomBots.h"
#include "devserver/StreamServer.h"
#include "devserver/StreamSignIns.h"
#include "room/proto/StreamMessages.h"

namespace zenvo::devserver {

// Game kinds above this id are played in stream rooms.
inline constexpr std::uint16_t kStreamKindFloor = 7000;

// Refusal texts.
inline constexpr const char* kStreamLoginRefusedText = "帐号不存在或者密码输入有误，请查证后再次尝试登录！";
inline constexpr const char* kStreamSessionExpiredText =
    "您的登录信息已经失效，请重新登录游戏大厅后再进入房间！";
inline constexpr const char* kStreamNoRoomText = "此游戏房间不存在或者已经关闭，请选择其他房间！";
inline constexpr const char* kStreamRoomFullText = "此游戏房间人数已满，请稍后再试！";
inline constexpr const char* kStreamOtherLoginText = "您的帐号在其他地方进入了此房间，您已离开房间！";

// The relayed messages of a table carry the sender's user id as their value. These types are
// never relayed: the hall reads them as the service's own.
bool IsStreamServiceType(std::uint16_t type);

struct StreamServiceOptions {
  std::optional<double> botSeconds;  // replaces the world's botSeconds
  std::uint32_t botSeed = 20240601;
  std::size_t maxRoomClients = 500;
  // A full table with a player plays one hand this long; then one of its players wins the
  // room's win score from each of the others.
  double handSeconds = 30;
  // The tables of 视频斗地主 rooms (kind 7001) play refereed hands of 斗地主 instead; none: they
  // play timed hands like the other stream rooms and relay their game messages.
  std::optional<LandlordSettings> landlord = LandlordSettings{};
  // Messages a signed-in hall may send per second; more disconnect it.
  std::size_t messagesPerSecond = 100;
  std::function<std::uint64_t()> clock;  // milliseconds for the message limit; platform::NowMs when empty
  std::function<void(const std::string&)> log;
  // The accounts the stream login checks; none: the world's accounts, kept in memory.
  std::shared_ptr<AccountStore> accounts;
};

class StreamService : public StreamHandler, private RoomEvents {
 public:
  StreamService(LoginWorld world, const SignInBook& signIns, StreamServiceOptions options = {});
  ~StreamService() override;

  bool OnMessage(StreamConnection& connection, std::uint16_t type, std::uint32_t value,
                 std::span<const std::uint8_t> payload) override;
  void OnClosed(StreamConnection& connection) override;

  GameRoom* FindRoom(std::uint16_t roomId);
  RoomBots* FindBots(std::uint16_t roomId);
  std::size_t ClientCount() const { return m_clients.size(); }

  // The user record of a room user as the stream messages carry it.
  static proto::GameServerUserInfo UserInfo(const RoomUser& user, const WorldRoom& room);

 private:
  struct Client {
    StreamConnection* connection;
    std::uint16_t roomId;
    std::uint32_t userId;
    RateLimiter messages;
  };
  struct RoomSlot {
    std::unique_ptr<GameRoom> room;
    std::unique_ptr<RoomBots> bots;
    std::map<std::uint32_t, StreamConnection*> clients;                      // user id → connection
    std::map<std::uint32_t, std::pair<std::uint16_t, std::uint16_t>> seats;  // user id → last table, chair
    bool refereed = false;  // its tables' game takes the game messages (no relay)
  };

  bool OnLogin(StreamConnection& connection, std::uint32_t roomId, std::span<const std::uint8_t> payload);
  void SendRoom(StreamConnection& connection, RoomSlot& slot, std::uint32_t userId);
  bool OnSitRequest(Client& client, std::span<const std::uint8_t> payload);
  void Relay(Client& client, std::uint16_t type, std::span<const std::uint8_t> payload);
  void SendError(StreamConnection& connection, proto::ErrorCode code, const char* text,
                 std::uint16_t command);
  void Broadcast(RoomSlot& slot, std::uint16_t type, const google::protobuf::Message& body,
                 std::uint32_t exceptUserId = 0);
  void SendBody(StreamConnection& connection, std::uint16_t type, const google::protobuf::Message& body,
                std::uint32_t value = 0);
  RoomSlot* SlotOf(std::uint16_t roomId);
  std::uint64_t Now() const;
  void Log(const std::string& line) const;

  // RoomEvents.
  void OnUserEntered(GameRoom& room, const RoomUser& user) override;
  void OnUserStatus(GameRoom& room, const RoomUser& user) override;
  void OnTableStatus(GameRoom& room, std::uint16_t table) override;
  void OnUserScore(GameRoom& room, const RoomUser& user) override;
  void OnScoreChange(GameRoom& room, const RoomUser& user, std::int64_t change) override;
  // A table's game speaks to a player: the sub command is the stream message type.
  void SendToUser(GameRoom& room, std::uint32_t userId, std::uint16_t mainCommand, std::uint16_t subCommand,
                  std::span<const std::uint8_t> payload) override;

  LoginWorld m_world;
  const SignInBook& m_signIns;
  StreamServiceOptions m_options;
  std::map<std::uint16_t, RoomSlot> m_rooms;
  std::map<int, Client> m_clients;  // connection id → client
  std::uint32_t m_seatReplyTo = 0;  // the user whose own sit request is being carried out
};

}  // namespace zenvo::devserver
