// One entered game room: the session with one game server on behalf of the signed-in user.
// It connects over the packet socket, logs on to the room, keeps the room's users (user
// manager) and tables, shows chat, horns and system messages through the hall frame, sends the
// user's seat requests, starts the game client when he sits down and relays traffic between
// the game server and the game client (process manager). The hall controller creates, counts
// and closes sessions; the hall frame draws them through IPlazaProxySink.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/ProcessManager.h"
#include "catalog/CatalogRecords.h"
#include "catalog/RoomSession.h"
#include "platform/MessageWindow.h"
#include "room/GameLevelParser.h"
#include "room/PlazaUserManager.h"
#include "room/RoomRecords.h"
#include "room/TableItem.h"
#include "transport/TCPSocket.h"

namespace zenvo {

class IPlazaProxySink;
class CParameterGame;
class CParameterServer;

// Session states.
inline constexpr std::uint32_t kRoomStateCreated = 0;
inline constexpr std::uint32_t kRoomStateRecordsSet = 1;
inline constexpr std::uint32_t kRoomStateLogonSent = 2;
inline constexpr std::uint32_t kRoomStateLogonAccepted = 3;
inline constexpr std::uint32_t kRoomStateService = 4;
inline constexpr std::uint32_t kRoomStateClosed = 5;

// Commands and timers of the session window.
inline constexpr std::uint32_t kRoomCommandClose = 32794;
inline constexpr std::uint32_t kRoomCommandConnect = 32920;
inline constexpr std::uint32_t kRoomTimerConnect = 5001;
inline constexpr std::uint32_t kRoomTimerKeepAlive = 5002;
inline constexpr std::uint32_t kRoomKeepAliveMs = 20000;
inline constexpr std::uint32_t kRoomRetryMs = 400;

// The room's texts the user sees.
namespace room_text {
inline constexpr std::u16string_view kRoomClosed = u"很抱歉，此游戏房间已经关闭了，不允许继续进入！";
inline constexpr std::u16string_view kNoSocket = u"无法创建网络连接组件，游戏房间进入失败！";
inline constexpr std::u16string_view kNoLevelParser = u"等级解释组件创建失败！";
inline constexpr std::u16string_view kNoUserManager = u"用户管理组件创建失败！";
inline constexpr std::u16string_view kUserManagerSetup = u"用户管理组件配置失败！";
inline constexpr std::u16string_view kLinkLost = u"与游戏服务器的连接中断了";
inline constexpr std::u16string_view kLinkFailed = u"由于意外的原因，房间连接失败，请稍后重新尝试！";
inline constexpr std::u16string_view kLevelRepair = u"游戏等级配置读取失败或者格式错误，是否现在进行修复？";
inline constexpr std::u16string_view kForceQuit = u"您正在游戏中，强行退出将被扣分，确实要强退吗？";
inline constexpr std::u16string_view kMatchQuit = u"您没有参与比赛，强行退出分值将置为0，确实要退出吗？";
inline constexpr std::u16string_view kFriendCame = u" 您的好友进来了！";
inline constexpr std::u16string_view kUserCame = u" 进来了";
inline constexpr std::u16string_view kUserLeft = u" 离开了";
inline constexpr std::u16string_view kHiddenNickName = u"游戏玩家";
inline constexpr std::u16string_view kInGame = u"您正在游戏中，暂时不能离开，请先结束当前游戏！";
inline constexpr std::u16string_view kNoSitRight = u"抱歉，您暂时没有加入游戏的权限！";
inline constexpr std::u16string_view kNoLookOnRight = u"抱歉，您暂时没有旁观游戏的权限！";
inline constexpr std::u16string_view kCloseClientFirst = u"请先关闭游戏客户端！";
inline constexpr std::u16string_view kTablePlaying = u"此游戏桌已经开始游戏了，暂时不能加入！";
inline constexpr std::u16string_view kDetested =
    u"您设置了不与不受欢迎的玩家游戏，此桌有您不欢迎的玩家 [ %s ] ！";
inline constexpr std::u16string_view kWinRateLow = u"[ %s ] 的胜率太低了，与您的设置不符！";
inline constexpr std::u16string_view kFleeRateHigh = u"[ %s ] 的逃率太高了，与您的设置不符！";
inline constexpr std::u16string_view kScoreHigh = u"[ %s ] 的积分太高了，与您的设置不符！";
inline constexpr std::u16string_view kScoreLow = u"[ %s ] 的积分太低了，与您的设置不符！";
inline constexpr std::u16string_view kPasswordTitle = u"进入房间";
inline constexpr std::u16string_view kPasswordPrompt = u"该桌已设置进入密码，请输入密码。";
inline constexpr std::u16string_view kNoHundredKick = u"很抱歉，百人游戏不许踢人！";
inline constexpr std::u16string_view kClientStartFailed = u"游戏客户端启动失败，请检查游戏是否安装完整！";
}  // namespace room_text

#pragma pack(push, 1)
// The quick-join search (FindFreeSeat).
struct tagSearchTable {
  std::uint8_t cbOneNull;     // accept a table with exactly one free chair
  std::uint8_t cbTwoNull;     // … exactly two
  std::uint8_t cbAllNull;     // … all chairs free
  std::uint8_t cbNotAllNull;  // … someone sits there
  std::uint8_t cbFilterPass;  // skip locked tables
  std::uint8_t cbReserved;
  std::uint16_t wStartTableID;
  std::uint16_t wResultTableID;  // out: 0xFFFF if none
  std::uint16_t wResultChairID;  // out: 0xFFFF if none
};
#pragma pack(pop)
static_assert(sizeof(tagSearchTable) == 12);

// The interface a room's user manager keeps of the room (never used by the hall).
class IServerItem : public IUnknownEx {
 public:
  static constexpr Guid kGuid = kServerItemGuid;
  static constexpr std::uint32_t kVersion = kInterfaceVersion;

 protected:
  ~IServerItem() = default;
};

// Asks the user for a locked table's password (the hall frame's table-password dialog).
class ITablePasswordPrompt {
 public:
  // Closes a dialog still open, shows one modally; false when the user cancelled.
  virtual bool AskTablePassword(std::u16string_view title, std::u16string_view prompt,
                                std::u16string& password) = 0;

 protected:
  ~ITablePasswordPrompt() = default;
};

class CServerItemProxy final : public IRoomSession,
                               public IServerItem,
                               public ITCPSocketSink,
                               public IUserManagerSink,
                               public IProcessManagerSink {
 public:
  // Who makes the process manager of new sessions (tests record instead of starting programs).
  using ProcessManagerFactory = std::function<ProcessManagerPtr()>;
  static void SetProcessManagerFactory(ProcessManagerFactory factory);

  // A session with its hidden window owned by `owner` and its components; null with the text
  // when a component cannot be created. Suits CPlatformProxy::SetRoomSessionFactory.
  static IRoomSession* Create(platform::WindowHandle owner, std::u16string& error);

  // IUnknownEx (one for every interface of the session)
  void Release() override;
  void* QueryInterface(const Guid& guid, std::uint32_t version) override;

  // IRoomSession
  CServerItemProxy* GetProxy() override { return this; }
  std::uint16_t GetServerId() const override { return m_serverRecord.serverId; }
  bool SetRoomData(const CGameServerItem& server, std::u16string& error) override;
  bool ConnectRoom(const CGameServerItem& server, std::u16string& error) override;
  bool IsLocalUserPlaying() const override;
  void OnForcedLeave() override;
  void DestroySession() override;

  // The room as the hall frame reads it.
  IClientUserItem* GetLocalUser() const { return m_localUser; }
  std::uint16_t GetServerType() const { return m_serverType; }
  std::uint32_t GetServerRule() const { return m_serverRule; }
  std::u16string GetKindName() const { return std::u16string(FixedText(m_kindRecord.name)); }
  std::u16string GetServerName() const { return GameServerName(m_serverRecord); }
  std::uint32_t GetSessionState() const { return m_state; }
  CParameterGame* GetGameParameters() const { return m_gameParameters; }
  CParameterServer* GetServerParameters() const { return m_serverParameters; }
  std::uint16_t GetTableCount() const { return m_tableCount; }
  std::uint16_t GetChairCount() const { return m_chairCount; }
  IClientUserItem* GetSeatUser(std::uint16_t table, std::uint16_t chair) const;
  bool SetSeatUser(std::uint16_t table, std::uint16_t chair, IClientUserItem* user);
  void SetTableState(std::uint16_t table, bool playing, bool locked);
  bool IsTablePlaying(std::uint16_t table) const;
  bool IsTableLocked(std::uint16_t table) const;
  ITableItem* GetTable(std::uint16_t table) const;
  std::uint16_t CountFreeChairs(std::uint16_t table, std::uint16_t& firstFree) const;
  const GameKindRecord& GetKindRecord() const { return m_kindRecord; }
  const GameServerRecord& GetServerRecord() const { return m_serverRecord; }
  IPlazaUserManager* GetUserManager() const { return m_userManager.GetInterface(); }
  IGameLevelParser* GetLevelParser() const { return m_levelParser.GetInterface(); }
  IProcessManager* GetProcessManager() const { return m_processManager.get(); }
  std::uint32_t GetUserRight() const { return m_userRight; }
  std::uint32_t GetMasterRight() const { return m_masterRight; }
  // The pending seat request (0xFFFF each when none).
  std::uint16_t GetRequestTable() const { return m_requestTable; }
  std::uint16_t GetRequestChair() const { return m_requestChair; }
  // Sender and target of the last chat line shown.
  std::uint32_t GetLastChatSender() const { return m_lastChatSender; }
  std::uint32_t GetLastChatTarget() const { return m_lastChatTarget; }
  // Whether `text`, just shown, is the game server's refusal of a request (and forgets it).
  bool ConsumeRequestFailure(std::u16string_view text);

  // Seat decisions; false with the text to show in `message` (empty: nothing to show).
  bool ClickSeat(std::uint16_t table, std::uint16_t chair, std::u16string& message);
  bool SitDown(std::uint16_t table, std::uint16_t chair, bool checkPassword, std::u16string& message);
  bool LookOn(std::uint16_t table, std::uint16_t chair, std::u16string& message);
  bool StandUp(std::uint16_t table, std::uint16_t chair, std::u16string& message);
  bool CheckSeat(std::uint16_t table, std::uint16_t chair, bool skip, std::u16string& message) const;
  void FindFreeSeat(tagSearchTable& search) const;
  // Locks the user's own table with a password (empty: unlocks) and sends the rules again.
  void SetTablePassword(std::u16string_view password);
  void SetPasswordPrompt(ITablePasswordPrompt* prompt) { m_passwordPrompt = prompt; }
  // Sends a chat line (3, 201): at most 127 characters with their terminating zero.
  bool SendChat(std::u16string_view text, std::uint32_t colour, std::uint32_t userField);
  // Sends a raw command on the room's socket (the frame's own requests).
  bool SendRoomData(std::uint16_t mainCommand, std::uint16_t subCommand, const void* data,
                    std::uint16_t size);

  void OnSessionTimer(std::uint32_t timerId);
  // Closes the socket (if any) and sets the state to 5.
  void CloseRoomLink();

  // Stream rooms: the hall frame feeds the session from the stream connection.
  void ConfigureTables(std::uint16_t tableCount, std::uint16_t chairCount, std::uint16_t serverType,
                       std::uint32_t serverRule);
  void AcceptUser(const UserRecord& record, const CustomFaceData& face);
  bool RemoveUser(std::uint32_t userId);
  bool ApplyUserScore(std::uint32_t userId, std::int64_t score);

  // ITCPSocketSink
  bool OnSocketLink(std::uint16_t socketId, int errorCode) override;
  bool OnSocketShut(std::uint16_t socketId, std::uint8_t shutReason) override;
  bool OnSocketRead(std::uint16_t socketId, PacketCommand command, const void* data,
                    std::uint16_t dataSize) override;

  // IUserManagerSink
  void OnUserAdded(IClientUserItem* user) override;
  void OnUserDeleted(IClientUserItem* user) override;
  void OnUserFaceChanged(IClientUserItem* user) override;
  void OnUserRelationChanged(IClientUserItem* user, const std::uint8_t* previousRelation) override;
  void OnUserStatusChanged(IClientUserItem* user, const tagUserStatus& previous) override;
  void OnUserScoreChanged(IClientUserItem* user, const ScoreBlock& previous) override;

  // IProcessManagerSink
  bool OnGameClientLost() override;
  bool OnGameClientClosed(std::uint32_t exitCode) override;
  bool OnGameClientReady(bool wasRunning) override;
  bool OnGameClientData(std::uint16_t mainId, std::uint16_t subId, const void* data,
                        std::uint16_t dataSize) override;

  platform::WindowHandle GetWindow() const { return m_window.Handle(); }

 private:
  // Keeps the session alive while one of its handlers runs: a session destroyed meanwhile is
  // deleted when the outermost handler returns.
  class HandlerScope {
   public:
    explicit HandlerScope(CServerItemProxy& session) : m_session(session) { ++m_session.m_handlerDepth; }
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

   private:
    CServerItemProxy& m_session;
  };

  CServerItemProxy();
  ~CServerItemProxy();
  bool CreateSessionWindow(platform::WindowHandle owner, std::u16string& error);
  platform::LResult OnMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam);
  bool CopyRecords(const CGameServerItem& server, std::u16string& error);
  IPlazaProxySink* Sink() const;
  bool IsLocalUser(const IClientUserItem* user) const;
  std::string BaseName() const;
  std::string ProcessName() const;

  // Connecting.
  void ConnectAttempt();
  void SendRoomLogon();

  // Received commands.
  void OnLogonCommand(std::uint16_t sub, const std::uint8_t* data, std::uint16_t size);
  void OnConfigCommand(std::uint16_t sub, const std::uint8_t* data, std::uint16_t size);
  void OnUserCommand(std::uint16_t sub, const std::uint8_t* data, std::uint16_t size);
  void OnStatusCommand(std::uint16_t sub, const std::uint8_t* data, std::uint16_t size);
  void OnSystemCommand(std::uint16_t sub, const std::uint8_t* data, std::uint16_t size);
  void OnLogonFinished();
  void OnRoomConfig(const RoomConfigRecord& config, const std::uint8_t* data, std::uint16_t size);
  void OnConfigFinished();
  void OnUserEnter(const std::uint8_t* data, std::uint16_t size);
  void OnUserScore(const std::uint8_t* data, std::uint16_t size);
  void OnUserStatus(const std::uint8_t* data, std::uint16_t size);
  void OnRequestFailure(const std::uint8_t* data, std::uint16_t size);
  void OnChat(const std::uint8_t* data, std::uint16_t size);
  void OnRoomMessage(const std::uint8_t* data, std::uint16_t size);
  void OnHorn(const std::uint8_t* data, std::uint16_t size);
  void OnSystemMessage(const std::uint8_t* data, std::uint16_t size);
  void OnActionMessage(const std::uint8_t* data, std::uint16_t size);
  void RelayToClient(std::uint16_t mainCommand, std::uint16_t subCommand, const void* data,
                     std::uint16_t size);

  // Tables and seats.
  bool SeatInRange(std::uint16_t table, std::uint16_t chair) const;
  void CreateTables(std::uint16_t tableCount, std::uint16_t chairCount);
  void ClearPendingSeat();
  void SendRuleRequest();
  void SendStandUp(std::uint16_t table, std::uint16_t chair, bool force);
  bool StartClientFor(IClientUserItem* localUser);
  void ReportOnlineCount();
  void NotifyInOut(IClientUserItem* user, std::u16string_view text);
  bool AtLocalTable(std::uint16_t table) const;

  // Closing.
  void OnCloseCommand();
  void PostCommand(std::uint32_t command);

  std::uint32_t m_state = kRoomStateCreated;
  alignas(8) GameKindRecord m_kindRecord{};
  alignas(8) GameServerRecord m_serverRecord{};
  CParameterGame* m_gameParameters = nullptr;
  CParameterServer* m_serverParameters = nullptr;
  std::uint32_t m_userRight = 0;
  std::uint32_t m_masterRight = 0;
  std::uint16_t m_serverType = 0;
  std::uint32_t m_serverRule = 0;
  std::uint16_t m_tableCount = 0;
  std::uint16_t m_chairCount = 0;
  std::vector<std::unique_ptr<CTableItem>> m_tables;
  IClientUserItem* m_localUser = nullptr;
  std::uint16_t m_requestTable = kInvalidTable;
  std::uint16_t m_requestChair = kInvalidChair;
  std::uint16_t m_requestExtra = 0xFFFF;
  std::uint8_t m_columnCount = 0;
  std::array<ColumnItem, 32> m_columns{};
  std::uint8_t m_propertyCount = 0;
  std::array<PropertyItem, 128> m_properties{};
  std::uint32_t m_connectAttempts = 0;
  std::uint32_t m_lastChatSender = 0;
  std::uint32_t m_lastChatTarget = 0;
  std::u16string m_lastRequestFailure;
  ITablePasswordPrompt* m_passwordPrompt = nullptr;

  CTCPSocketHelper m_socket;
  CPlazaUserManagerHelper m_userManager;
  CGameLevelParserHelper m_levelParser;
  ProcessManagerPtr m_processManager;
  platform::MessageWindow m_window;
  bool m_initialised = false;
  bool m_levelsLoaded = false;
  bool m_destroyed = false;
  bool m_deletePending = false;
  int m_handlerDepth = 0;
};

// The text of a system message (1000, 1) payload; empty when it breaks the size rule.
std::u16string SystemMessageText(const void* data, std::uint16_t size);
// The flags of a system message payload; 0 when it breaks the size rule.
std::uint16_t SystemMessageFlags(const void* data, std::uint16_t size);

}  // namespace zenvo
