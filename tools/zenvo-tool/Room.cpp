// zenvo-tool room: signs in as `logon` does, enters a room through the hall controller and a
// real room session, performs the requested seat and chat actions once the room is in service,
// and prints one line per room event.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "bridge/ProcessManager.h"
#include "catalog/PlatformProxy.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "room/RoomRecords.h"
#include "room/ServerItemProxy.h"
#include "shell/GlobalUserInfo.h"
#include "shell/ParameterGlobal.h"
#include "shell/PlatformConfig.h"
#include "shell/PlatformEvent.h"
#include "tools/zenvo-tool/ConsolePlaza.h"
#include "tools/zenvo-tool/Subcommand.h"
#include "update/GlobalUnits.h"

namespace zenvo::tool {
namespace {

// Tables and chairs print as plain numbers; the help says 65535 means none.
std::string Seat(std::uint16_t table, std::uint16_t chair) {
  return "table=" + std::to_string(table) + " chair=" + std::to_string(chair);
}

// Prints the game client's start, registration and end around the real process manager.
class ConsoleProcessManager final : public IProcessManager, public IProcessManagerSink {
 public:
  explicit ConsoleProcessManager(ProcessManagerPtr inner) : m_inner(std::move(inner)) {}

  // With the destructor private, Release is the only way to end the object.
  void Release() override { delete this; }
  // Answers for both interfaces it implements, so a query for either finds this object.
  void* QueryInterface(const Guid& guid, std::uint32_t version) override {
    if (QueryMatches<IProcessManagerSink>(guid, version)) return static_cast<IProcessManagerSink*>(this);
    if (QueryMatches<IProcessManager>(guid, version)) return static_cast<IProcessManager*>(this);
    return nullptr;
  }

  // The inner manager is given this object as its sink, so its events pass through the printing
  // overrides below before reaching the real sink in m_sink; passing null detaches both. The call
  // reports failure when a given sink has no IProcessManagerSink interface.
  bool SetManagerSink(IUnknownEx* sink) override {
    m_sink = QueryInterfaceOf<IProcessManagerSink>(sink);
    return m_inner->SetManagerSink(sink != nullptr ? static_cast<IProcessManagerSink*>(this) : nullptr) &&
           (sink == nullptr || m_sink != nullptr);
  }
  bool IsClientLinked() const override { return m_inner->IsClientLinked(); }
  // The link is checked before starting, so a call made while a client is already linked prints
  // nothing. Only a fresh start or its failure gives a line.
  bool StartGameClient(std::string_view programName) override {
    const bool linked = m_inner->IsClientLinked();
    const bool started = m_inner->StartGameClient(programName);
    if (!linked)
      Line("game-client " + std::string(started ? "start " : "start-failed ") + std::string(programName));
    return started;
  }
  bool CloseGameClient(bool notify) override { return m_inner->CloseGameClient(notify); }
  bool DropGameClient(bool notify) override { return m_inner->DropGameClient(notify); }
  bool SendToClient(std::uint16_t mainId, std::uint16_t subId) override {
    return m_inner->SendToClient(mainId, subId);
  }
  bool SendToClient(std::uint16_t mainId, std::uint16_t subId, const void* data,
                    std::uint16_t size) override {
    return m_inner->SendToClient(mainId, subId, data, size);
  }
  bool SendServerInfo(const tagClientServerInfo& info) override { return m_inner->SendServerInfo(info); }
  bool SendUserEnter(const IClientUserItem& user) override { return m_inner->SendUserEnter(user); }
  bool SendUserScore(std::uint32_t userId, const ScoreBlock& score) override {
    return m_inner->SendUserScore(userId, score);
  }
  bool SendUserStatus(std::uint32_t userId, std::uint16_t table, std::uint16_t chair,
                      std::uint8_t status) override {
    return m_inner->SendUserStatus(userId, table, chair, status);
  }
  bool SendUserRelation(std::uint32_t userId, std::uint8_t relation) override {
    return m_inner->SendUserRelation(userId, relation);
  }
  bool SendUserFace(std::uint32_t userId, std::uint32_t customId, const CustomFaceData& face) override {
    return m_inner->SendUserFace(userId, customId, face);
  }
  bool SendLevelList(const IGameLevelParser& levels) override { return m_inner->SendLevelList(levels); }
  bool SendColumnList(const ColumnItem* columns, std::uint8_t count) override {
    return m_inner->SendColumnList(columns, count);
  }
  bool SendPropertyList(const PropertyItem* properties, std::uint8_t count) override {
    return m_inner->SendPropertyList(properties, count);
  }

  // IProcessManagerSink
  bool OnGameClientLost() override {
    // Each sink event prints first and then goes to the outer sink; with no sink set, it reports
    // false.
    Line("game-client lost");
    return m_sink != nullptr && m_sink->OnGameClientLost();
  }
  bool OnGameClientClosed(std::uint32_t exitCode) override {
    Line("game-client closed " + std::to_string(exitCode));
    return m_sink != nullptr && m_sink->OnGameClientClosed(exitCode);
  }
  bool OnGameClientReady(bool wasRunning) override {
    // wasRunning mirrors StartGameClient's check, so only a newly started client prints ready.
    if (!wasRunning) Line("game-client ready");
    return m_sink != nullptr && m_sink->OnGameClientReady(wasRunning);
  }
  bool OnGameClientData(std::uint16_t mainId, std::uint16_t subId, const void* data,
                        std::uint16_t size) override {
    // Game data passes through without a line.
    return m_sink != nullptr && m_sink->OnGameClientData(mainId, subId, data, size);
  }

 private:
  ~ConsoleProcessManager() = default;
  // The inner manager is owned here; m_sink is only borrowed from whatever SetManagerSink was
  // given.
  ProcessManagerPtr m_inner;
  IProcessManagerSink* m_sink = nullptr;
};

// Answers a locked table's password question with the password of the command line.
class FixedPasswordPrompt final : public ITablePasswordPrompt {
 public:
  explicit FixedPasswordPrompt(std::u16string password) : m_password(std::move(password)) {}
  // The two text arguments are ignored. An empty --password declines the prompt by returning
  // false.
  bool AskTablePassword(std::u16string_view, std::u16string_view, std::u16string& password) override {
    if (m_password.empty()) return false;
    password = m_password;
    return true;
  }

 private:
  std::u16string m_password;
};

// The hall frame of one room: every room event becomes a line.
class ConsoleRoom final : public ConsolePlaza {
 public:
  // roomFailed, closed and session are the state that Room's finished predicate reads after each
  // pump.
  bool roomFailed = false;
  bool closed = false;
  // The room being watched: set by Room after EnterPacketRoom and cleared when its session goes
  // away.
  CServerItemProxy* session = nullptr;

  void OnSystemMessage(CServerItemProxy*, const void* record, std::uint16_t size, bool) override {
    Line("system " + std::to_string(SystemMessageFlags(record, size)) + " " +
         Utf8(SystemMessageText(record, size)));
  }
  // A non-null user makes the text a notice about that user. Otherwise it is chat, whose sender
  // and target come from the room's last chat message.
  void OnUserChat(CServerItemProxy* room, IClientUserItem* user, std::u16string_view text) override {
    if (user != nullptr) {
      Line("notice " + std::to_string(user->GetUserId()) + Utf8(text));
      return;
    }
    Line("chat " + std::to_string(room->GetLastChatSender()) + " " +
         std::to_string(room->GetLastChatTarget()) + " " + Utf8(text));
  }
  // Both speaker kinds print the same horn line; kind tells them apart.
  void OnSmallSpeaker(CServerItemProxy*, std::u16string_view sender, std::u16string_view text,
                      std::uint32_t kind) override {
    Line("horn " + std::to_string(kind) + " " + Utf8(sender) + " " + Utf8(text));
  }
  void OnBigSpeaker(CServerItemProxy*, std::u16string_view sender, std::u16string_view text,
                    std::uint32_t kind) override {
    Line("horn " + std::to_string(kind) + " " + Utf8(sender) + " " + Utf8(text));
  }
  void OnRoomLogonFinished(CServerItemProxy*) override { Line("room finished"); }
  void OnRoomLinkDone(CServerItemProxy* room, const void*, std::uint16_t) override {
    Line("room logon-success rights=" + std::to_string(room->GetUserRight()) +
         " master=" + std::to_string(room->GetMasterRight()));
  }
  // The record is a RoomFailureHead followed by UTF-16 text, and the remaining size divided by two
  // is the character count: a head plus 20 bytes reads 10 characters. Setting roomFailed ends
  // Room's wait with exit 1.
  void OnRoomRequestFailure(CServerItemProxy*, const void* record, std::uint16_t size) override {
    RoomFailureHead head{};
    std::memcpy(&head, record, sizeof head);
    const auto* bytes = static_cast<const std::uint8_t*>(record) + sizeof head;
    Line("room failure " + std::to_string(head.lErrorCode) + " " +
         Utf8(ReadWireText(bytes, (size - sizeof head) / sizeof(char16_t))));
    roomFailed = true;
  }
  void OnRoomTablesReady(CServerItemProxy* room, const void*, std::uint16_t) override {
    Line("room config tables=" + std::to_string(room->GetTableCount()) +
         " chairs=" + std::to_string(room->GetChairCount()) +
         " type=" + std::to_string(room->GetServerType()) + " rule=" + std::to_string(room->GetServerRule()));
  }
  // Only a record of exactly one UserRecord is printed. It is copied out with memcpy rather than
  // cast, so the payload's alignment does not matter.
  void OnUserSeatUpdate(CServerItemProxy*, const void* record, std::uint16_t size) override {
    if (size != sizeof(UserRecord)) return;
    UserRecord user;
    std::memcpy(&user, record, sizeof user);
    Line("user enter " + std::to_string(user.dwUserID) + " " + Utf8(NickName(user)) + " " +
         Seat(user.wTableID, user.wChairID) + " status=" + std::to_string(user.cbUserStatus) +
         " score=" + std::to_string(user.lScore));
  }
  void OnUserLeft(CServerItemProxy*, IClientUserItem* user) override {
    Line("user left " + std::to_string(user->GetUserId()));
  }
  // The three trailing arguments are unused; the user item's current table, chair and status are
  // printed.
  void OnUserStatusChange(CServerItemProxy*, IClientUserItem* user, std::uint16_t, std::uint16_t,
                          std::uint8_t) override {
    Line("user status " + std::to_string(user->GetUserId()) + " " +
         Seat(user->GetTableId(), user->GetChairId()) + " status=" + std::to_string(user->GetUserStatus()));
  }
  void OnRoomUserScoreChange(CServerItemProxy*, IClientUserItem* user, const ScoreBlock&) override {
    Line("user score " + std::to_string(user->GetUserId()) +
         " score=" + std::to_string(user->GetUserScore()));
  }
  // The batch record is not read: every table of the room is printed from the room's own state.
  void OnTableStatusBatch(CServerItemProxy* room, const void*, std::uint16_t) override {
    for (std::uint16_t t = 0; t < room->GetTableCount(); ++t) PrintTable(*room, t);
  }
  // Only the table number comes from the record, and only when its size matches; the locked and
  // playing flags are read back from the room.
  void OnTableStatus(CServerItemProxy* room, const void* payload, std::uint16_t size) override {
    TableStatusRecord status{};
    if (size == sizeof status) std::memcpy(&status, payload, sizeof status);
    PrintTable(*room, status.wTableID);
  }
  void OnRoomLinked(CServerItemProxy*, int errorCode) override {
    Line("room link " + std::to_string(errorCode));
  }
  void OnRoomClosed(CServerItemProxy*, std::uint8_t reason, std::u16string_view text) override {
    Line("room closed " + std::to_string(reason) + " " + Utf8(text));
    closed = true;
  }
  // Clearing session stops Room from using a room object that is gone, and closed ends its wait.
  void OnRoomSessionGone(CServerItemProxy* room) override {
    if (room == session) session = nullptr;
    closed = true;
  }
  // ConsumeRequestFailure decides whether the session claims the text as a request failure. Those
  // texts print as request-failure, anything else as a plain message.
  void MessageBoxOp(std::u16string_view text, std::uint32_t) override {
    if (session != nullptr && session->ConsumeRequestFailure(text)) {
      Line("request-failure " + Utf8(text));
    } else {
      Line("message " + Utf8(text));
    }
  }
  void LeaveRoomView() override { Line("room leave-view"); }

 private:
  static void PrintTable(CServerItemProxy& room, std::uint16_t table) {
    Line("table " + std::to_string(table) + " locked=" + (room.IsTableLocked(table) ? "1" : "0") +
         " playing=" + (room.IsTablePlaying(table) ? "1" : "0"));
  }
};

// The whole text must be a base-10 number within [low, high]. "12x", "" and, for low 0, "-1" are
// refused, and a value strtol clamps on overflow fails the bound check.
std::optional<long> Number(const std::string& text, long low, long high) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < low || v > high) return std::nullopt;
  return v;
}

const char kUsage[] =
    "Usage: zenvo-tool room --dir PROGRAMDIR ACCOUNT PASSWORD SERVERID [--sit TABLE CHAIR [--password P]]\n"
    "       [--look TABLE CHAIR] [--stand] [--chat TEXT] [--seconds N]";

// Parsed from the command line: sit and look hold a table and a chair, password answers a locked
// table, and seconds is how long to stay once the room is in service.
struct RoomActions {
  std::optional<std::pair<std::uint16_t, std::uint16_t>> sit, look;
  std::u16string password;
  bool stand = false;
  std::optional<std::u16string> chat;
  long seconds = 5;
};

// Runs the next action whose turn it is; true when every action is done.
class ActionRunner {
 public:
  explicit ActionRunner(RoomActions actions) : m_actions(std::move(actions)) {}

  // m_stage records the last action started: 0 none, 1 sit, 2 look, 3 stand, 4 chat. Each call
  // starts at most one seat action and returns false, so a later pump runs the next one. A look
  // after a sit, and a stand, wait until the previous seat request is answered. With --sit and
  // --chat, the first call sits (stage 1) and the second sends the chat (stage 4), returning true
  // once the seat request is settled.
  bool Step(CServerItemProxy& room) {
    IClientUserItem* me = room.GetLocalUser();
    std::u16string message;
    if (m_actions.sit && m_stage == 0) {
      m_stage = 1;
      // A refused request still moves the stage on; its message, if any, is printed.
      if (!room.SitDown(m_actions.sit->first, m_actions.sit->second, true, message)) Refused(message);
      return false;
    }
    if (m_actions.look && m_stage <= 1) {
      // Waits only when a sit was started; without one the stage is 0 and the look is sent at
      // once.
      if (m_stage == 1 && !Settled(room)) return false;
      m_stage = 2;
      if (!room.LookOn(m_actions.look->first, m_actions.look->second, message)) Refused(message);
      return false;
    }
    if (m_actions.stand && m_stage <= 2) {
      if (!Settled(room)) return false;
      m_stage = 3;
      // With no local user, or none at a table, there is nothing to stand up from, but the stage
      // still advances.
      if (me == nullptr || me->GetTableId() == kInvalidTable) return false;
      if (!room.StandUp(me->GetTableId(), me->GetChairId(), message)) Refused(message);
      return false;
    }
    if (m_actions.chat && m_stage <= 3) {
      m_stage = 4;
      // Chat does not wait for a seat answer and is sent in the same call that reaches it.
      room.SendChat(*m_actions.chat, 0, 0);
    }
    return Settled(room);
  }

 private:
  // No seat request is waiting for the game server's answer.
  static bool Settled(const CServerItemProxy& room) {
    return room.GetRequestTable() == kInvalidTable && room.GetRequestChair() == kInvalidChair;
  }
  void Refused(const std::u16string& message) {
    if (!message.empty()) Line("request-failure " + Utf8(message));
  }

  RoomActions m_actions;
  int m_stage = 0;
};

// Reads the two words after the flag at i as table and chair in 0..65535, and moves i past them
// only on success.
bool ParseSeat(const std::vector<std::string>& args, std::size_t& i,
               std::optional<std::pair<std::uint16_t, std::uint16_t>>& seat) {
  if (i + 2 >= args.size()) return false;
  auto table = Number(args[i + 1], 0, 65535), chair = Number(args[i + 2], 0, 65535);
  if (!table || !chair) return false;
  seat = std::make_pair(static_cast<std::uint16_t>(*table), static_cast<std::uint16_t>(*chair));
  i += 2;
  return true;
}

// Parses the arguments, signs in and enters the room. It then pumps messages until the room closes
// or fails, the entry deadline passes, or the actions are done and the stay has run out.
int Room(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::printf(
        "%s\n\n"
        "Signs in as `zenvo-tool logon` does, enters room SERVERID through the hall controller and a room\n"
        "session, performs the actions once the room is in service (sit, look on, stand up, chat, in that\n"
        "order), and prints one line per event (table and chair 65535 mean none):\n"
        "  room link ERROR | room logon-success rights=U master=M | room failure CODE TEXT\n"
        "  room config tables=T chairs=C type=Y rule=R | room finished | room closed REASON TEXT\n"
        "  user enter USERID NICKNAME table=T chair=C status=S score=N\n"
        "  user status USERID table=T chair=C status=S | user score USERID score=N | user left USERID\n"
        "  table T locked=0|1 playing=0|1 | request-failure TEXT | chat SENDERID TARGETID TEXT\n"
        "  notice USERID TEXT | message TEXT | system FLAGS TEXT | horn KIND NAME TEXT\n"
        "  game-client start PROCESSNAME | game-client ready | game-client closed CODE\n"
        "--password answers a locked table's password question. The game's program must be installed in\n"
        "PROGRAMDIR. Exits 0 when the actions are done and N seconds (default 5) have passed with the\n"
        "room in service; 1 on a refusal of the sign-in or the room, or when the room closes.\n",
        kUsage);
    return 0;
  }
  std::string directory;
  RoomActions actions;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--dir" && i + 1 < args.size()) {
      directory = args[++i];
    } else if (a == "--sit") {
      if (!ParseSeat(args, i, actions.sit))
        return UsageError("room", "--sit takes a table and a chair number");
    } else if (a == "--look") {
      if (!ParseSeat(args, i, actions.look))
        return UsageError("room", "--look takes a table and a chair number");
    } else if (a == "--password" && i + 1 < args.size()) {
      actions.password = platform::Utf8ToUtf16(args[++i]);
    } else if (a == "--stand") {
      actions.stand = true;
    } else if (a == "--chat" && i + 1 < args.size()) {
      actions.chat = platform::Utf8ToUtf16(args[++i]);
    } else if (a == "--seconds" && i + 1 < args.size()) {
      auto n = Number(args[++i], 1, 3600);
      if (!n) return UsageError("room", "--seconds takes a number of seconds from 1 to 3600");
      actions.seconds = *n;
    } else {
      words.push_back(a);
    }
  }
  // SERVERID must be the third word and lie in 1..65535. Every non-flag word counts, so one stray
  // word makes the count wrong.
  const auto serverId = words.size() == 3 ? Number(words[2], 1, 65535) : std::nullopt;
  if (directory.empty() || !serverId) return UsageError("room", kUsage);

  std::unique_ptr<ToolHall> hall = OpenToolHall("room", directory);
  if (!hall) return 1;
  CGlobalUnits units;

  // Every process manager a room session creates is wrapped in the printing decorator; the factory
  // is reset once the room has been closed.
  CServerItemProxy::SetProcessManagerFactory(
      [] { return ProcessManagerPtr(new ConsoleProcessManager(CreateProcessManager())); });
  ConsoleRoom console;
  FixedPasswordPrompt prompt(actions.password);
  CPlatformProxy proxy;
  // The proxy makes its room sessions with CServerItemProxy::Create.
  proxy.SetRoomSessionFactory(&CServerItemProxy::Create);
  const long signInSeconds = 30;
  // A failed sign-in returns its own exit code.
  if (const int signedIn = SignInAndWait("room", proxy, console, hall->config, words[0], words[1], false,
                                         false, signInSeconds);
      signedIn != 0) {
    return signedIn;
  }
  CGameServerItem* server = proxy.GetServerListData().FindGameServer(static_cast<std::uint16_t>(*serverId));
  // The room must be in the catalogue the proxy holds after sign-in.
  if (server == nullptr) return Fail("room", "the catalogue has no room " + words[2]);
  console.session = proxy.EnterPacketRoom(server);
  if (console.session == nullptr) return 1;
  // The prompt lives on Room's stack, and from here on the session is closed before Room returns.
  console.session->SetPasswordPrompt(&prompt);

  ActionRunner runner(actions);
  bool actionsDone = false;
  std::uint64_t serviceSince = 0;
  // The 30 s limit covers only the first entry into service. Once serviceSince is set, the
  // predicate waits until the room closes or fails, or the stay is over.
  const std::uint64_t enterDeadline = platform::NowMs() + 30000;
  auto finished = [&] {
    if (console.closed || console.roomFailed || console.session == nullptr) return true;
    CServerItemProxy& room = *console.session;
    if (room.GetSessionState() != kRoomStateService)
      return serviceSince == 0 && platform::NowMs() >= enterDeadline;
    // The stay is counted from the first moment in service, not from when the actions finished.
    // With seconds 5, service at 1000 ms and actions done at 3000 ms, the loop ends at 6000 ms.
    if (serviceSince == 0) serviceSince = platform::NowMs();
    if (!actionsDone) actionsDone = runner.Step(room);
    return actionsDone &&
           platform::NowMs() >= serviceSince + static_cast<std::uint64_t>(actions.seconds) * 1000;
  };
  while (!finished()) platform::PumpUntil(finished, 100);
  // Success needs the actions done and the room still open and not refused.
  const bool ok = !console.closed && !console.roomFailed && console.session != nullptr && actionsDone;
  if (console.session != nullptr) proxy.CloseRoom(console.session);
  // A 200 ms pump with a predicate that is never true gives the close time to be processed before
  // the factory is reset.
  platform::PumpUntil([] { return false; }, 200);
  CServerItemProxy::SetProcessManagerFactory(nullptr);
  // Never reaching service without a close or a failure means the entry deadline ran out, and that
  // case gets its own message.
  if (!ok && serviceSince == 0 && !console.closed && !console.roomFailed) {
    return Fail("room",
                "the room did not open within 30 s; is zenvo-devserver running with its game server?");
  }
  return ok ? 0 : 1;
}

// The short usage given here leaves out --seconds.
const bool kRegistered =
    RegisterSubcommand({"room",
                        "--dir PROGRAMDIR ACCOUNT PASSWORD SERVERID [--sit T C [--password P]] [--look T C] "
                        "[--stand] [--chat TEXT]",
                        "sign in, enter a room and print its events; sit, look on, stand up or chat", Room});

}  // namespace
}  // namespace zenvo::tool
