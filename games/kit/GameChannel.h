// The game client's end of the channel to the hall, for game-client programs: finds the hall's
// channel window on the command line ("/Transmittal:<n>"), registers its own window, takes in
// the configuration sequence and the users at the table, hands game-server commands to the game
// and carries the game's commands back, and notices when it must close.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/ChannelRecords.h"
#include "platform/MessageWindow.h"

namespace zenvo::games {

// One level of the room's level table.
struct GameLevel {
  std::int32_t score = 0;
  std::u16string name;
};

// The server record (3, 102): the room and the local user's seat.
struct GameServerInfo {
  std::uint16_t tableId = kInvalidTable;
  std::uint16_t chairId = kInvalidChair;
  std::uint32_t userId = 0;
  std::uint32_t userRight = 0;
  std::uint32_t masterRight = 0;
  std::uint16_t kindId = 0;
  std::uint16_t serverId = 0;
  std::uint16_t serverType = 0;
  std::uint32_t serverRule = 0;
  std::u16string serverName;
};

// A user at the table, as the hall describes him (4, 100) and later updates him.
struct GameUser {
  std::uint8_t relation = kRelationNone;  // the local user's relation to him
  std::uint32_t gameId = 0;
  std::uint32_t userId = 0;
  std::uint32_t groupId = 0;
  std::uint16_t faceId = 0;
  std::uint32_t customId = 0;
  std::uint8_t gender = 0;
  std::uint8_t memberOrder = 0;
  std::uint8_t masterOrder = 0;
  std::uint16_t tableId = kInvalidTable;
  std::uint16_t chairId = kInvalidChair;
  std::uint8_t status = kUserStatusNone;
  ScoreBlock score{};  // the money balance is not carried: 0 until a score update
  std::u16string nickName;
  std::u16string groupName;
  std::u16string signature;
  std::u16string noteText;
  std::vector<std::uint8_t> customFace;  // kCustomFaceSize bytes when the hall sent it
};

// A horn message (5, 104).
struct GameHorn {
  std::uint16_t value = 0;
  std::uint32_t extra = 0;
  std::uint32_t hornKind = 0;
  std::u16string senderName;
  std::u16string content;
};

// Why the channel ended.
enum class ChannelEnd {
  kCloseRequested,  // the hall asked the game to close (2, 100)
  kHallGone,        // the hall's channel window disappeared
};

// What the game hears. Everything but game packets and the end has an empty default.
class IGameChannelSink {
 public:
  virtual ~IGameChannelSink() = default;

  virtual void OnLevelList(const std::vector<GameLevel>&) {}
  virtual void OnColumnList(const std::vector<ColumnItem>&) {}
  virtual void OnPropertyList(const std::vector<PropertyItem>&) {}
  virtual void OnServerInfo(const GameServerInfo&) {}
  // A user came to the table (also each user of the configuration sequence).
  virtual void OnUserEnter(const GameUser&) {}
  // The configuration sequence is complete.
  virtual void OnConfigFinished() {}
  // The hall wants the game in front (after the configuration, or the player chose his table).
  virtual void OnActivate() {}
  virtual void OnUserRight(std::uint32_t) {}
  // A user's new values; the user table already holds them.
  virtual void OnUserScore(const GameUser&) {}
  virtual void OnUserStatus(std::uint32_t /*userId*/, std::uint16_t /*tableId*/, std::uint16_t /*chairId*/,
                            std::uint8_t /*status*/) {}
  virtual void OnUserRelation(std::uint32_t /*userId*/, std::uint8_t /*relation*/) {}
  virtual void OnUserFace(std::uint32_t /*userId*/, std::uint32_t /*customId*/,
                          const std::vector<std::uint8_t>& /*face*/) {}
  virtual void OnRoomMessage(std::uint32_t /*value*/, const std::u16string& /*text*/) {}
  virtual void OnHorn(const GameHorn&) {}
  // A game-server command (main, sub, payload) relayed by the hall.
  virtual bool OnGamePacket(std::uint16_t mainId, std::uint16_t subId, const void* data,
                            std::uint16_t dataSize) = 0;
  // The channel is over; the game should end now. After a close request the hall waits about a
  // second for the process to end and ends it otherwise; it serves no messages meanwhile, so
  // nothing should be sent to it any more.
  virtual void OnChannelClosed(ChannelEnd why) = 0;
};

class CGameChannel {
 public:
  // How often the game looks whether the hall's window is still there.
  static constexpr std::uint32_t kHallWatchTimer = 1;
  static constexpr std::uint32_t kHallWatchMs = 1000;

  explicit CGameChannel(IGameChannelSink& sink);
  // Closes the channel (announcing it, when still linked).
  ~CGameChannel();
  CGameChannel(const CGameChannel&) = delete;
  CGameChannel& operator=(const CGameChannel&) = delete;

  // The hall window of a "/Transmittal:<signed 64-bit decimal>" argument; 0 when malformed.
  static platform::WindowHandle ParseTransmittal(std::string_view argument);
  // The hall window of the first such argument of a command line; 0 when there is none.
  static platform::WindowHandle FindTransmittal(int argc, const char* const* argv);

  // Creates the game's channel window, starts watching the hall window and, unless told not
  // to, registers (2, 1). False when the hall window is not a live window.
  bool Connect(platform::WindowHandle hall, bool registerNow = true);
  bool Register();
  // Announces the close (2, 2) when registered and still linked, and destroys the window.
  void Close();
  bool IsLinked() const { return m_linked; }

  // A game command to the game server, relayed by the hall (1, 1); false when the payload is
  // over kMaxRelayPayload bytes or the hall refused it.
  bool SendGamePacket(std::uint16_t mainId, std::uint16_t subId, const void* data = nullptr,
                      std::uint16_t dataSize = 0);
  // Requests to the hall.
  bool SendUserRelation(std::uint32_t userId, std::uint8_t relation);  // (4, 103)
  bool SendKickUser(std::uint32_t userId);                             // (4, 105)
  bool SendHorn(const GameHorn& horn);                                 // (5, 104)
  bool SendServiceRequest();                                           // (6, 100)
  // Any channel message; `immediate` makes the hall handle it before this returns.
  bool SendToHall(std::uint16_t mainId, std::uint16_t subId, const void* data, std::uint16_t dataSize,
                  bool immediate = false);

  platform::WindowHandle HallWindow() const { return m_hall; }
  platform::WindowHandle Window() const { return m_window.Handle(); }
  bool IsConfigured() const { return m_configured; }
  const GameServerInfo& ServerInfo() const { return m_server; }
  const std::vector<GameLevel>& Levels() const { return m_levels; }
  const std::vector<ColumnItem>& Columns() const { return m_columns; }
  const std::vector<PropertyItem>& Properties() const { return m_properties; }
  // The users at the table in the order they came.
  const std::vector<GameUser>& Users() const { return m_users; }
  const GameUser* FindUser(std::uint32_t userId) const;
  // The player (not a looker-on) on a chair of the table.
  const GameUser* UserAtChair(std::uint16_t chairId) const;

  // Reads a client user record (4, 100) with its extensions; false when it is too short.
  static bool ParseUserRecord(const std::uint8_t* data, std::size_t size, GameUser& user);

 private:
  platform::LResult OnMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam);
  bool OnCopyData(platform::WindowHandle sender, const platform::CopyData& record);
  bool OnPacket(std::uint16_t mainId, std::uint16_t subId, const std::uint8_t* data, std::uint16_t dataSize);
  bool OnConfigPacket(std::uint16_t subId, const std::uint8_t* data, std::uint16_t dataSize);
  bool OnUserPacket(std::uint16_t subId, const std::uint8_t* data, std::uint16_t dataSize);
  void End(ChannelEnd why);
  GameUser* FindUserEntry(std::uint32_t userId);

  IGameChannelSink& m_sink;
  platform::MessageWindow m_window;
  platform::WindowHandle m_hall = 0;
  bool m_linked = false;      // the channel is open: Connect done, not closed or ended
  bool m_registered = false;  // the hall was sent (2, 1)
  bool m_configured = false;
  std::deque<std::vector<std::uint8_t>> m_deferred;  // whole packets, handled one per posted message
  GameServerInfo m_server;
  std::vector<GameLevel> m_levels;
  std::vector<ColumnItem> m_columns;
  std::vector<PropertyItem> m_properties;
  std::vector<GameUser> m_users;
};

}  // namespace zenvo::games
