// Helpers of the room-session tests: a scripted game server on an ephemeral loopback port, a
// program directory with the game installed and its level file, the hall controller with a
// recording hall frame, and a process manager that writes down what the session asks of it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "catalog/PlatformProxy.h"
#include "catalog/RoomlessPlazaSink.h"
#include "devserver/ClientConfig.h"
#include "devserver/PacketServer.h"
#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "room/RoomRecords.h"
#include "room/ServerItemProxy.h"
#include "shell/GlobalUserInfo.h"
#include "shell/ParameterGlobal.h"
#include "shell/PlatformConfig.h"
#include "shell/PlatformEvent.h"
#include "tests/support/TestEnvironment.h"

namespace zenvo::test {

// The local user's id: the stage puts it into the global user info, and Serve sends it as the
// first user enter.
constexpr std::uint32_t kLocalUserId = 1001;
// Server and kind ids under which the stage lists the room; Enter looks the room up by
// kRoomServerId.
constexpr std::uint16_t kRoomServerId = 7;
constexpr std::uint16_t kRoomKindId = 101;

// Copies the record's raw memory, padding included, so the bytes go on the wire exactly as laid
// out in memory.
template <typename Record>
std::vector<std::uint8_t> Bytes(const Record& record) {
  std::vector<std::uint8_t> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

inline void Append(std::vector<std::uint8_t>& bytes, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + size);
}

// Two bytes per UTF-16 unit in host order, then a two-byte zero unless terminate is false. For
// example, u"张三" gives 4 bytes plus 2, so 6.
inline std::vector<std::uint8_t> TextBytes(std::u16string_view text, bool terminate = true) {
  std::vector<std::uint8_t> bytes(2 * text.size());
  std::memcpy(bytes.data(), text.data(), bytes.size());
  if (terminate) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

// A user enter (3, 100) with a nickname extension.
inline std::vector<std::uint8_t> UserEnter(std::uint32_t userId, std::u16string_view nickname,
                                           std::uint16_t table, std::uint16_t chair, std::uint8_t status,
                                           std::int64_t score = 0) {
  UserEnterRecord enter{};
  enter.dwUserID = userId;
  // The game id is derived from the user id, e.g. 1001 gives 801001.
  enter.dwGameID = userId + 800000;
  enter.wTableID = table;
  enter.wChairID = chair;
  enter.cbUserStatus = status;
  enter.score.lScore = score;
  std::vector<std::uint8_t> bytes = Bytes(enter);
  const std::vector<std::uint8_t> name = TextBytes(nickname);
  // The head carries the name's byte count, terminator included (6 for "张三"), then 10; the name
  // bytes follow it directly.
  const ExtensionHead head{static_cast<std::uint16_t>(name.size()), 10};
  Append(bytes, &head, sizeof head);
  Append(bytes, name.data(), name.size());
  return bytes;
}

// Fields go in the order user id, table, chair, status.
inline std::vector<std::uint8_t> UserStatus(std::uint32_t userId, std::uint16_t table, std::uint16_t chair,
                                            std::uint8_t status) {
  return Bytes(UserStatusRecord{userId, table, chair, status});
}

// The head with the code, followed by the terminated text.
inline std::vector<std::uint8_t> Failure(std::int32_t code, std::u16string_view text) {
  std::vector<std::uint8_t> bytes = Bytes(RoomFailureHead{code});
  const std::vector<std::uint8_t> t = TextBytes(text);
  Append(bytes, t.data(), t.size());
  return bytes;
}

// One command as the scripted server received it, with a copy of its payload.
struct SentCommand {
  PacketCommand command;
  std::vector<std::uint8_t> payload;
};

// The room as the scripted server describes it at logon.
struct RoomScript {
  // Defaults: 4 tables of 2 chairs, server type 2 and rule 0.
  std::uint16_t tables = 4;
  std::uint16_t chairs = 2;
  std::uint16_t serverType = 2;
  std::uint32_t rule = 0;
  std::vector<std::vector<std::uint8_t>> users;                    // user enters besides the local user's
  // Each pair becomes one TableStatusItem of the table list, in order.
  std::vector<std::pair<std::uint8_t, std::uint8_t>> tableStates;  // (locked, playing) per table
  // When false, the logon-finished packet is left out, so Enter's wait ends only on a failure or a
  // lost session, or else times out.
  bool finish = true;
};

// The hall frame as the room session sees it: writes every event down.
class RecordingRoomPlaza : public CRoomlessPlazaSink {
 public:
  // Tags of hall events in the order they came; Has searches this list.
  std::vector<std::string> calls;
  std::vector<std::u16string> messages;
  std::vector<std::u16string> chats;
  // The value ConfirmBox returns; confirms keeps each text it was asked.
  int confirmAnswer = 1;
  std::vector<std::u16string> confirms;

  bool Has(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }

  // Writes "system box " or "system line " followed by the text read from the record.
  void OnSystemMessage(CServerItemProxy*, const void* record, std::uint16_t size, bool box) override {
    calls.push_back(std::string("system ") + (box ? "box " : "line ") +
                    platform::Utf16ToUtf8(SystemMessageText(record, size)));
  }
  void OnUserChat(CServerItemProxy*, IClientUserItem* user, std::u16string_view text) override {
    // The sender's nickname is put directly in front of the text, with no separator; with no user
    // the prefix is empty.
    chats.push_back((user != nullptr ? user->GetNickName() : u"") + std::u16string(text));
  }
  void OnSmallSpeaker(CServerItemProxy*, std::u16string_view sender, std::u16string_view text,
                      std::uint32_t) override {
    calls.push_back("small-horn " + platform::Utf16ToUtf8(sender) + " " + platform::Utf16ToUtf8(text));
  }
  void OnRoomLogonFinished(CServerItemProxy*) override { calls.push_back("logon-finished"); }
  void OnRoomLinkDone(CServerItemProxy*, const void*, std::uint16_t) override {
    calls.push_back("link-done");
  }
  void OnRoomRequestFailure(CServerItemProxy*, const void*, std::uint16_t) override {
    calls.push_back("request-failure");
  }
  void OnRoomTablesReady(CServerItemProxy*, const void*, std::uint16_t) override {
    calls.push_back("tables");
  }
  void OnUserSeatUpdate(CServerItemProxy*, const void*, std::uint16_t) override {
    calls.push_back("seat-update");
  }
  void OnUserLeft(CServerItemProxy*, IClientUserItem* user) override {
    calls.push_back("left " + std::to_string(user->GetUserId()));
  }
  void OnRoomClosed(CServerItemProxy*, std::uint8_t reason, std::u16string_view text) override {
    calls.push_back("closed " + std::to_string(reason) + " " + platform::Utf16ToUtf8(text));
  }
  void OnRoomSessionGone(CServerItemProxy*) override { calls.push_back("gone"); }
  void OnShowHall() override {}
  void OnAllRoomsClosed() override { calls.push_back("all-rooms-closed"); }
  // Always answers 0, unlike ConfirmBox, which returns confirmAnswer.
  int ConfirmWithParent(platform::WindowHandle, std::u16string_view) override { return 0; }
  int ConfirmBox(std::u16string_view text) override {
    confirms.emplace_back(text);
    return confirmAnswer;
  }
  void MessageWithParent(platform::WindowHandle, std::u16string_view, std::uint32_t) override {}
  void MessageBoxOp(std::u16string_view text, std::uint32_t) override { messages.emplace_back(text); }
  void RefreshUserPanel() override {}
  void HideLoading() override {}
  void OpenDownload(std::u16string_view, std::u16string_view, std::uint16_t, std::uint16_t) override {
    calls.push_back("open-download");
  }
  void ShowMainWindow(int) override {}
  void EnterRoom(CGameServerItem*) override {}
  // Hands the record back unchanged.
  tagLevelProgress* UpdateLevelProgress(tagLevelProgress* record) override { return record; }
  void LeaveRoomView() override { calls.push_back("leave-view"); }
  void OnCatalogFinished() override {}
  void OnKindRoomsFinished(std::uint16_t) override {}
  void OnOnlineCountsUpdated() override {}
  void OnCatalogItemInserted(CGameListItem*) override {}
  void OnCatalogItemUpdated(CGameListItem*) override {}
  void OnCatalogItemDeleted(CGameListItem*) override { calls.push_back("catalogue-deleted"); }
};

// The bridge as the session uses it: every request is written down; starting "succeeds" and the
// client counts as linked once started, unless told otherwise.
class RecordingProcessManager final : public IProcessManager {
 public:
  // The log is a reference to a vector owned elsewhere (the stage's clientLog), which must outlive
  // this object.
  explicit RecordingProcessManager(std::vector<std::string>& log) : m_log(log) {}
  bool startSucceeds = true;

  // The destructor is private, so the object is made with new and ends only through Release.
  void Release() override { delete this; }
  void* QueryInterface(const Guid& guid, std::uint32_t version) override {
    return QueryMatches<IProcessManager>(guid, version) ? this : nullptr;
  }
  // Keeps whatever the argument answers for the sink interface, possibly null, and always reports
  // success.
  bool SetManagerSink(IUnknownEx* sink) override {
    m_sink = QueryInterfaceOf<IProcessManagerSink>(sink);
    return true;
  }
  bool IsClientLinked() const override { return m_linked; }
  // Linked state follows startSucceeds, so a test sets it to false before the start to make the
  // client fail to start.
  bool StartGameClient(std::string_view program) override {
    m_log.push_back("start " + std::string(program));
    m_linked = startSucceeds;
    return startSucceeds;
  }
  bool CloseGameClient(bool notify) override {
    // "close 1" or "close 0" is logged only while linked, so closing a client that never started
    // or is already closed leaves the log as it was.
    if (m_linked) m_log.push_back(std::string("close ") + (notify ? "1" : "0"));
    m_linked = false;
    return true;
  }
  bool DropGameClient(bool) override { return true; }
  // Logs "send main/sub", and the overload below appends the payload size.
  bool SendToClient(std::uint16_t mainId, std::uint16_t subId) override {
    m_log.push_back("send " + std::to_string(mainId) + "/" + std::to_string(subId));
    return true;
  }
  bool SendToClient(std::uint16_t mainId, std::uint16_t subId, const void*, std::uint16_t size) override {
    m_log.push_back("send " + std::to_string(mainId) + "/" + std::to_string(subId) + " " +
                    std::to_string(size));
    return true;
  }
  bool SendServerInfo(const tagClientServerInfo& info) override {
    // Logs the seat passed to the client as "server-info table,chair".
    m_log.push_back("server-info " + std::to_string(info.wTableID) + "," + std::to_string(info.wChairID));
    return true;
  }
  bool SendUserEnter(const IClientUserItem& user) override {
    m_log.push_back("user-enter " + std::to_string(user.GetUserId()));
    return true;
  }
  bool SendUserScore(std::uint32_t userId, const ScoreBlock&) override {
    m_log.push_back("user-score " + std::to_string(userId));
    return true;
  }
  bool SendUserStatus(std::uint32_t userId, std::uint16_t table, std::uint16_t chair,
                      std::uint8_t status) override {
    // Logs "user-status id table,chair,status".
    m_log.push_back("user-status " + std::to_string(userId) + " " + std::to_string(table) + "," +
                    std::to_string(chair) + "," + std::to_string(status));
    return true;
  }
  bool SendUserRelation(std::uint32_t, std::uint8_t) override { return true; }
  bool SendUserFace(std::uint32_t, std::uint32_t, const CustomFaceData&) override { return true; }
  bool SendLevelList(const IGameLevelParser&) override {
    m_log.push_back("levels");
    return true;
  }
  bool SendColumnList(const ColumnItem*, std::uint8_t count) override {
    m_log.push_back("columns " + std::to_string(count));
    return true;
  }
  bool SendPropertyList(const PropertyItem*, std::uint8_t count) override {
    m_log.push_back("properties " + std::to_string(count));
    return true;
  }
  // Lets a test reach the session's side of the bridge as the game client would.
  IProcessManagerSink* Sink() const { return m_sink; }

 private:
  ~RecordingProcessManager() = default;
  std::vector<std::string>& m_log;
  IProcessManagerSink* m_sink = nullptr;
  bool m_linked = false;
};

// The whole stage: scripted server, program directory, the hall's process-wide objects and the
// controller with the recording frame.
class RoomStage {
 public:
  RoomStage() {
    devserver::PacketServerOptions options;
    options.keepAliveMs = 0;
    server = std::make_unique<devserver::PacketServer>(options);
    handler = std::make_shared<devserver::FunctionHandler>();
    // Records every command, remembers the connection it came on, and runs onLogon when the logon
    // request arrives; it always returns true.
    handler->command = [this](devserver::PacketConnection& c, PacketCommand cmd,
                              std::span<const std::uint8_t> p) {
      received.push_back({cmd, std::vector<std::uint8_t>(p.begin(), p.end())});
      connection = &c;
      if (cmd.mainCommand == room_cmd::kMainLogon && cmd.subCommand == room_cmd::kSubLogonRequest &&
          onLogon) {
        onLogon(c);
      }
      return true;
    };
    // Forgets the connection only when the closed one is the remembered one.
    handler->closed = [this](devserver::PacketConnection& c) {
      if (connection == &c) connection = nullptr;
    };
    server->AddHandler(handler);
    EXPECT_TRUE(server->Listen());

    directory = FreshDirectory("room");
    devserver::ClientConfigOptions config;
    config.loginHost = "127.0.0.1";
    // Only the game port points at the scripted server.
    config.loginPort = 1;
    config.gamePort = server->Port();
    devserver::WriteClientConfig(directory, config);
    // The game "installed": any stamped program of ours will do.
    std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe"), directory + "/ZenvoChess.exe",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories(directory + "/ZenvoChess");
    // The game's level file with two level items.
    std::ofstream(directory + "/ZenvoChess/GameLevel.ini")
        << "[LevelDescribe]\nLevelItem1=新手,0\nLevelItem2=高手,1000\n";
    // The old working directory is kept so the destructor can restore it.
    previousDirectory = platform::CurrentDirectory();
    platform::SetProgramDirectory(directory);
    platform::SetCurrentDirectory(directory);

    // The process-wide hall objects are made only after the program directory and the client
    // config are in place.
    platformConfig = std::make_unique<CPlatformConfig>();
    platformConfig->Load();
    user = std::make_unique<CGlobalUserInfo>();
    user->userId = kLocalUserId;
    SetFixedText(user->passwordDigest, u"0123456789ABCDEF0123456789ABCDEF");
    events = std::make_unique<CPlatformEvent>();
    parameters = std::make_unique<CParameterGlobal>();
    // Each session gets a new RecordingProcessManager that logs into clientLog; processManager
    // keeps the latest raw pointer, while ownership passes to the returned ProcessManagerPtr.
    CServerItemProxy::SetProcessManagerFactory([this] {
      auto* manager = new RecordingProcessManager(clientLog);
      processManager = manager;
      return ProcessManagerPtr(manager);
    });
    proxy = std::make_unique<CPlatformProxy>();
    proxy->SetPlazaSink(&plaza);
    proxy->CreateProxyWindow();
    proxy->SetRoomSessionFactory(&CServerItemProxy::Create);

    // Catalogue: type 1, kind kRoomKindId whose process name matches the copied program, and room
    // kRoomServerId under that kind.
    GameTypeRecord type{};
    type.typeId = 1;
    SetFixedText(type.name, u"棋类游戏");
    proxy->GetServerListData().InsertGameType(&type);
    GameKindRecord kind{};
    kind.kindId = kRoomKindId;
    kind.typeId = 1;
    SetFixedText(kind.name, u"中国象棋");
    SetFixedText(kind.processName, u"ZenvoChess.exe");
    proxy->GetServerListData().InsertGameKind(&kind);
    GameServerRecord room{};
    room.kindId = kRoomKindId;
    room.serverId = kRoomServerId;
    SetPackedText<sizeof room.serverName>(room.serverName, u"象棋");
    proxy->GetServerListData().InsertGameServer(&room);
  }

  // The proxy goes first, while the process-manager factory and the directories are still set;
  // after that the factory is cleared and the working directory restored.
  ~RoomStage() {
    proxy.reset();
    CServerItemProxy::SetProcessManagerFactory(nullptr);
    platform::SetCurrentDirectory(previousDirectory);
  }

  // Sends the logon answer of `script` on `c`: success, configuration, users, tables, finished.
  void Serve(devserver::PacketConnection& c, const RoomScript& script) {
    // Order: logon success, columns, room configuration, properties, configuration finished, the
    // local user, the script's users, the table list, and logon finished if asked.
    c.SendPacket(room_cmd::kMainLogon, room_cmd::kSubLogonSuccess, Bytes(RoomLogonSuccess{}));
    // Columns and properties each come as a single zero byte.
    c.SendPacket(room_cmd::kMainConfig, room_cmd::kSubColumns, std::vector<std::uint8_t>{0});
    c.SendPacket(room_cmd::kMainConfig, room_cmd::kSubRoomConfig,
                 Bytes(RoomConfigRecord{script.tables, script.chairs, script.serverType, script.rule}));
    c.SendPacket(room_cmd::kMainConfig, room_cmd::kSubProperties, std::vector<std::uint8_t>{0});
    c.SendPacket(room_cmd::kMainConfig, room_cmd::kSubConfigFinished);
    // The local user comes first: unseated, free, with score 5000.
    c.SendPacket(room_cmd::kMainUser, room_cmd::kSubUserEnter,
                 UserEnter(kLocalUserId, u"张三", kInvalidTable, kInvalidChair, kUserStatusFree, 5000));
    for (const auto& enter : script.users) c.SendPacket(room_cmd::kMainUser, room_cmd::kSubUserEnter, enter);
    // The table list is a two-byte count in host order followed by one item per pair; two pairs
    // give 2 + 2 * sizeof(TableStatusItem) bytes.
    std::vector<std::uint8_t> tables(2);
    const auto count = static_cast<std::uint16_t>(script.tableStates.size());
    std::memcpy(tables.data(), &count, 2);
    for (auto [locked, playing] : script.tableStates) {
      const TableStatusItem item{locked, playing, {}};
      Append(tables, &item, sizeof item);
    }
    c.SendPacket(room_cmd::kMainStatus, room_cmd::kSubTableList, tables);
    if (script.finish) c.SendPacket(room_cmd::kMainLogon, room_cmd::kSubLogonFinished);
  }

  // Enters the room and waits until it is in service (or `until` holds).
  CServerItemProxy* Enter(RoomScript script = {}) {
    // The script is captured by value because the lambda runs later, when the logon request
    // reaches the server.
    onLogon = [this, script](devserver::PacketConnection& c) { Serve(c, script); };
    session = proxy->EnterPacketRoom(proxy->GetServerListData().FindGameServer(kRoomServerId));
    // A null session means the room did not open; the last message box text, if there is one,
    // explains the failure.
    if (session == nullptr) {
      ADD_FAILURE() << "the room did not open: "
                    << (plaza.messages.empty() ? std::string("no message")
                                               : platform::Utf16ToUtf8(plaza.messages.back()));
      return nullptr;
    }
    // Runs the message loop for up to 5000 ms until the logon finishes, the request fails or the
    // session is gone.
    const bool ready = platform::PumpUntil(
        [&] { return plaza.Has("logon-finished") || plaza.Has("request-failure") || plaza.Has("gone"); },
        5000);
    EXPECT_TRUE(ready);
    return session;
  }

  // Sends a packet from the server and lets the session handle it.
  void Push(std::uint16_t main, std::uint16_t sub, const std::vector<std::uint8_t>& payload,
            int settleMs = 150) {
    // A connection exists only once the server has received a command on it.
    ASSERT_NE(connection, nullptr);
    connection->SendPacket(main, sub, payload);
    // The predicate is never true, so this just runs the message loop for settleMs.
    platform::PumpUntil([] { return false; }, settleMs);
  }

  // The commands the server received with this main and sub.
  std::vector<SentCommand> ReceivedOf(std::uint16_t main, std::uint16_t sub) const {
    // Returns copies of every match, in the order received.
    std::vector<SentCommand> found;
    for (const auto& r : received) {
      if (r.command.mainCommand == main && r.command.subCommand == sub) found.push_back(r);
    }
    return found;
  }

  bool WaitReceived(std::uint16_t main, std::uint16_t sub, std::size_t count = 1) {
    // Runs the loop for up to 3000 ms until at least count matching commands have arrived.
    return platform::PumpUntil([&] { return ReceivedOf(main, sub).size() >= count; }, 3000);
  }

  std::unique_ptr<devserver::PacketServer> server;
  std::shared_ptr<devserver::FunctionHandler> handler;
  // Set by Enter; the handler calls it on each logon request.
  std::function<void(devserver::PacketConnection&)> onLogon;
  // The last connection that sent a command, cleared when that connection closes.
  devserver::PacketConnection* connection = nullptr;
  std::vector<SentCommand> received;
  std::string directory;
  std::string previousDirectory;
  std::unique_ptr<CPlatformConfig> platformConfig;
  std::unique_ptr<CGlobalUserInfo> user;
  std::unique_ptr<CPlatformEvent> events;
  std::unique_ptr<CParameterGlobal> parameters;
  RecordingRoomPlaza plaza;
  std::unique_ptr<CPlatformProxy> proxy;
  std::vector<std::string> clientLog;
  // The process manager the factory made last; the session that received it owns it.
  RecordingProcessManager* processManager = nullptr;
  CServerItemProxy* session = nullptr;
};

}  // namespace zenvo::test
