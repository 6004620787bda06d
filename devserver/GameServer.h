// The stand-in game server: one packet port for every room of the world. It checks the room
// logon, sends a client its room (configuration, users, tables), carries out seat requests,
// chat and the operator's messages, and tells every client of a room what changes in it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "devserver/AccountStore.h"
#include "devserver/GameRoom.h"
#include "devserver/LoginWorld.h"
#include "devserver/PacketServer.h"
#include "devserver/RateLimiter.h"
#include "devserver/RoomBots.h"
#include "devserver/TableGame.h"

namespace zenvo::devserver {

// Room logon failure codes and texts.
inline constexpr std::int32_t kRoomLogonRefused = 3;
inline constexpr const char* kRoomLogonRefusedText = "房间登录失败，帐号或者密码有误！";
inline constexpr std::int32_t kRoomLogonFull = 4;
inline constexpr const char* kRoomLogonFullText = "此游戏房间人数已满，请稍后再试！";
inline constexpr std::int32_t kRoomClosed = 200;
inline constexpr const char* kRoomClosedText = "此游戏房间已经关闭，请选择其他房间！";
// Request failure (3, 103) codes and the chat limit's text.
inline constexpr std::int32_t kRequestRefused = 1;
inline constexpr std::int32_t kRequestMalformed = 2;
inline constexpr const char* kChatTooFastText = "您说话太快了，请稍后再说！";
// System messages to users sent away.
inline constexpr std::uint16_t kSentAwayFlags = kSystemMessageBox | kSystemCloseRoom;
inline constexpr const char* kKickedText = "您已被管理员请出房间";
inline constexpr const char* kReplacedText = "您的帐号在其他地方进入了此房间，您已离开房间！";

struct GameServerOptions {
  std::optional<double> botSeconds;  // replaces the world's botSeconds
  std::uint32_t botSeed = 20240601;
  std::size_t maxRoomClients = 500;
  std::size_t maxClients = 2000;
  std::size_t chatLinesPerSecond = 5;
  std::function<std::uint64_t()> clock;  // milliseconds for the chat limit; platform::NowMs when empty
  // Kind id → the game of its tables; 五子棋 (kind 103) plays GobangGame unless given here.
  std::map<std::uint16_t, TableGameFactory> games;
  std::function<void(const std::string&)> log;  // one line per event; none when empty
  // The accounts the room logon checks; none: the world's accounts, kept in memory.
  std::shared_ptr<AccountStore> accounts;
};

class GameServer : public CommandHandler, private RoomEvents {
 public:
  explicit GameServer(LoginWorld world, GameServerOptions options = {});
  ~GameServer() override;

  bool OnCommand(PacketConnection& connection, PacketCommand command,
                 std::span<const std::uint8_t> payload) override;
  void OnClosed(PacketConnection& connection) override;

  // Operator messages to everyone in a room; false for an unknown room.
  bool SendRoomMessage(std::uint16_t roomId, std::u16string_view text);
  bool SendHorn(std::uint16_t roomId, std::uint32_t kind, std::u16string_view sender,
                std::u16string_view text);
  bool SendSystemMessage(std::uint16_t roomId, std::uint16_t flags, std::u16string_view text);
  // Sends a player out of a room with a system message; false when he is not connected there.
  bool Kick(std::uint16_t roomId, std::uint32_t userId);

  const GameRoom* FindRoom(std::uint16_t roomId) const;
  GameRoom* FindRoom(std::uint16_t roomId);
  RoomBots* FindBots(std::uint16_t roomId);
  // Clients logged on to a room.
  std::size_t ClientCount() const { return m_clients.size(); }

 private:
  struct Client {
    PacketConnection* connection;
    std::uint16_t roomId;
    std::uint32_t userId;
    RateLimiter lines;
  };
  struct RoomSlot {
    std::unique_ptr<GameRoom> room;
    std::unique_ptr<RoomBots> bots;
    std::map<std::uint32_t, PacketConnection*> clients;  // user id → connection
  };

  bool OnLogon(PacketConnection& connection, std::span<const std::uint8_t> payload);
  void SendRoom(PacketConnection& connection, RoomSlot& slot, const RoomUser& user);
  void OnClientCommand(Client& client, PacketCommand command, std::span<const std::uint8_t> payload);
  void OnRuleRequest(Client& client, std::span<const std::uint8_t> payload);
  void OnSitDown(Client& client, std::span<const std::uint8_t> payload);
  void OnLookOn(Client& client, std::span<const std::uint8_t> payload);
  void OnStandUp(Client& client, std::span<const std::uint8_t> payload);
  void OnExpel(Client& client, std::span<const std::uint8_t> payload);
  void OnChat(Client& client, std::span<const std::uint8_t> payload);
  void OnHornRequest(Client& client, std::span<const std::uint8_t> payload);
  void Answer(Client& client, const SeatAnswer& answer, const char* what);
  void SendFailure(PacketConnection& connection, std::uint16_t mainCommand, std::uint16_t subCommand,
                   std::int32_t code, std::u16string_view text);
  bool WithinLineLimit(Client& client);
  void Broadcast(RoomSlot& slot, std::uint16_t mainCommand, std::uint16_t subCommand,
                 std::span<const std::uint8_t> payload, std::uint32_t exceptUserId = 0);
  RoomSlot* SlotOf(std::uint16_t roomId);
  std::int32_t MatchMarkerOf(const GameRoom& room, const RoomUser& user) const;
  std::uint64_t Now() const;
  void Log(const std::string& line) const;

  // RoomEvents.
  void OnUserEntered(GameRoom& room, const RoomUser& user) override;
  void OnUserStatus(GameRoom& room, const RoomUser& user) override;
  void OnTableStatus(GameRoom& room, std::uint16_t table) override;
  void OnUserScore(GameRoom& room, const RoomUser& user) override;
  void OnScoreChange(GameRoom& room, const RoomUser& user, std::int64_t change) override;
  void SendToUser(GameRoom& room, std::uint32_t userId, std::uint16_t mainCommand, std::uint16_t subCommand,
                  std::span<const std::uint8_t> payload) override;

  LoginWorld m_world;
  GameServerOptions m_options;
  std::map<std::uint16_t, RoomSlot> m_rooms;
  std::map<int, Client> m_clients;  // connection id → client
};

}  // namespace zenvo::devserver
