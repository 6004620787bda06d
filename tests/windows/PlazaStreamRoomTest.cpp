// The hall frame's stream rooms against the stand-in stream service in this process: entering
// 视频斗地主, the users and seats, a hand played by the real game client on autoplay with the
// score change, leaving, a service that is killed and a connect that fails (one message each,
// back to the game list), and the handlers' edge cases (8007 like 8005, 500 without a room,
// 8004 while not seated, other table states, the keep-alive's timing on virtual time). Writes
// the stream room's picture (docs/screenshots/stream-room.png when ZENVO_SCREENSHOT_DIR names
// docs/screenshots).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "catalog/HallFlags.h"
#include "catalog/PlatformProxy.h"
#include "devserver/ClientConfig.h"
#include "devserver/DemoWorld.h"
#include "devserver/LoginWorld.h"
#include "devserver/StreamServer.h"
#include "devserver/StreamService.h"
#include "devserver/StreamSignIns.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "room/ServerItemProxy.h"
#include "shell/GlobalUserInfo.h"
#include "shell/KQEncrypt.h"
#include "tests/services/LogonTestSupport.h"
#include "tests/windows/PlazaFrameTestSupport.h"
#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/ListUI.h"
#include "transport/TransportClosing.h"
#include "windows/dialogs/DialogWnd.h"
#include "windows/plaza/PlazaFrame.h"

using namespace zenvo;
using namespace zenvo::test;
using namespace zenvo::toolkit;
using zenvo::windows::CDuiPlazaFrame;
using zenvo::windows::CPlazaStreamRoom;

namespace {

constexpr std::uint16_t kLandlordRoom = 15;
constexpr std::uint32_t kZhangsan = 1001;

// Serializes a body the way the stream link carries it. A failed serialization is recorded as a
// non-fatal failure, and the bytes are still returned, so the calling test keeps running.
std::string Bytes(const google::protobuf::Message& body) {
  std::string bytes;
  EXPECT_TRUE(stream::SerializeStreamBody(body, bytes));
  return bytes;
}

// Converts service user info into the hall's fixed-width user record field by field, then checks
// the out-of-range seats, every service state, and the login reply, which carries no seat.
TEST(StreamUserRecordTest, ServiceUsersBecomeRoomUsers) {
  proto::GameServerUserInfo user;
  user.set_dwgameid(800001);
  user.set_dwuserid(kZhangsan);
  user.set_sznickname("张三丰和他的徒弟们一起来斗地主了张三丰和他的徒弟们一起来斗地主了");  // 34 characters
  user.set_wfaceid(3);
  user.set_cbgender(1);
  user.set_cbmemberorder(2);
  user.set_cbmasterorder(1);
  user.set_wtableid(4);
  user.set_wchairid(2);
  user.set_cbuserstatus(proto::USERPLAYING);
  user.set_lscore(52000);
  user.set_lgrade(7);
  user.set_linsure(9000);
  user.set_dwwincount(5);
  user.set_dwlostcount(6);
  user.set_dwdrawcount(1);
  user.set_dwfleecount(2);
  user.set_dwusermedal(30);
  user.set_dwexperience(99999);
  user.set_lloveliness(12);
  const UserRecord record = windows::StreamUserRecord(user);
  // The unary plus promotes each field to an arithmetic type, so gtest prints byte-sized fields as
  // numbers rather than as characters when a check fails.
  EXPECT_EQ(+record.dwUserID, kZhangsan);
  EXPECT_EQ(+record.dwGameID, 800001u);
  // The 34-character name comes back 31 characters long with its first three characters intact, so
  // an overlong name is cut to the record's width instead of failing the conversion.
  EXPECT_EQ(FixedText(record.szNickName).size(), 31u) << "cut inside its width";
  EXPECT_EQ(FixedText(record.szNickName).substr(0, 3), u"张三丰");
  EXPECT_EQ(+record.wFaceID, 3);
  EXPECT_EQ(+record.cbGender, 1);
  EXPECT_EQ(+record.cbMemberOrder, 2);
  EXPECT_EQ(+record.cbMasterOrder, 1);
  EXPECT_EQ(+record.wTableID, 4);
  EXPECT_EQ(+record.wChairID, 2);
  EXPECT_EQ(+record.cbUserStatus, kUserStatusPlaying);
  EXPECT_EQ(+record.lScore, 52000);
  EXPECT_EQ(+record.lGrade, 7);
  EXPECT_EQ(+record.lInsure, 9000);
  EXPECT_EQ(+record.dwWinCount, 5u);
  EXPECT_EQ(+record.dwLostCount, 6u);
  EXPECT_EQ(+record.dwDrawCount, 1u);
  EXPECT_EQ(+record.dwFleeCount, 2u);
  EXPECT_EQ(+record.dwUserMedal, 30u);
  EXPECT_EQ(+record.dwExperience, 99999u);
  EXPECT_EQ(+record.lLoveLiness, 12);

  // Seats that are absent or out of range are none; every service state has its hall status.
  for (const auto& [table, expected] : {std::pair{-1, 0xFFFF}, {70000, 0xFFFF}, {0, 0}}) {
    user.set_wtableid(table);
    EXPECT_EQ(+windows::StreamUserRecord(user).wTableID, expected) << table;
  }
  // One pair for each of the five service states used here, mapped to the hall status it must
  // become.
  const std::pair<proto::userInfoState, std::uint8_t> kStates[] = {{proto::USERFREE, kUserStatusFree},
                                                                   {proto::USERPLAYING, kUserStatusPlaying},
                                                                   {proto::USERSITDOWN, kUserStatusSit},
                                                                   {proto::USERREADY, kUserStatusReady},
                                                                   {proto::USERLOOKUP, kUserStatusLookOn}};
  for (const auto& [state, status] : kStates) {
    user.set_cbuserstatus(state);
    EXPECT_EQ(+windows::StreamUserRecord(user).cbUserStatus, status) << state;
  }

  // A login reply has no table or chair, so its record must come out unseated, with the score and
  // insure taken from the reply.
  proto::LoginServerLoginResp login;
  login.set_dwuserid(kZhangsan);
  login.set_dwgameid(800001);
  login.set_luserscore(52000);
  login.set_luserinsure(9000);
  login.set_szaccounts("zhangsan");
  login.set_sznickname("张三");
  login.set_lusermoney(52000);
  login.set_isreceived(1);
  const UserRecord me = windows::StreamUserRecord(login);
  EXPECT_EQ(FixedText(me.szNickName), u"张三");
  EXPECT_EQ(+me.wTableID, kInvalidTable);
  EXPECT_EQ(+me.wChairID, kInvalidChair);
  EXPECT_EQ(+me.lScore, 52000);
  EXPECT_EQ(+me.lInsure, 9000);
}

// Runs a login server and a stream server in this process, writes a client configuration that
// points at both, installs the game client, and builds the plaza frame and the platform proxy.
// Each test then drives the frame through the proxy and the pumped message loop.
class PlazaStreamRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Hall-wide settings are fixed before any window or sign-in exists, so no launcher restart or
    // auto-logon clearing happens during a test.
    UseSourceSkins();
    ForgetAccounts();
    SetRestartLauncher(false);
    SetClearAutoLogon(false);
    std::string error;
    // ParseWorld returns an empty optional and fills error on failure. The assertion stops SetUp
    // before the world is dereferenced below.
    m_world = devserver::ParseWorld(devserver::DemoWorldText(), error);
    ASSERT_TRUE(m_world) << error;
    m_login = std::make_unique<LoginServer>(*m_world);
    // The stream service is built on this sign-in book in StartService, so the account and machine
    // serial are recorded first.
    m_signIns.Record("zhangsan", CKQEncrypt::MachineSerial());
    StartService();

    // The client points at both servers and has 视频斗地主 installed: the real game client.
    m_dir = PlazaProgramDirectory(m_login->server->Port());
    devserver::ClientConfigOptions config;
    config.loginPort = m_login->server->Port();
    config.streamPort = m_stream->Port();
    config.webBase = "http://127.0.0.1:6580";
    // The configuration must be written before m_config.Load reads it back.
    ASSERT_TRUE(devserver::WriteClientConfig(m_dir, config));
    ASSERT_TRUE(m_config.Load());
    // The game client is copied under the .exe name and its library beside it, overwriting files
    // from earlier runs, so the program directory has the game installed.
    for (const auto& [from, to] :
         {std::pair{"ZenvoStreamLandlord", "ZenvoStreamLandlord.exe"}, {"libConduix.so", "libConduix.so"}}) {
      std::filesystem::copy_file(ProgramBinDirectory() + "/" + from, m_dir + "/" + to,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    // The previous directory is kept so that TearDown can restore it.
    m_previousDir = platform::CurrentDirectory();
    platform::SetCurrentDirectory(m_dir);
    // The game client started by the frame is a child process and inherits these variables: it
    // plays on its own with no delay between moves.
    setenv("ZENVO_GAME_AUTOPLAY", "1", 1);
    setenv("ZENVO_GAME_AUTOPLAY_DELAY_MS", "0", 1);

    // The dialogs are set before the frame is created, so every message it shows is recorded and
    // Messages and AllMessages can count it.
    m_frame.SetDialogs(&m_dialogs);
    ASSERT_TRUE(m_frame.CreateFrame()) << m_frame.LastError();
    m_proxy = std::make_unique<CPlatformProxy>();
    m_proxy->SetPlazaSink(m_frame.GetPlazaSink());
    m_proxy->SetLoginSink(&m_logon);
    m_proxy->SetRoomSessionFactory(&CServerItemProxy::Create);
    ASSERT_TRUE(m_proxy->CreateProxyWindow());
  }
  // The stream room is torn down before the proxy goes. Then the directory, the environment and
  // the transport-closing flag are put back, so the next test starts from the same state.
  void TearDown() override {
    Stream().Teardown();
    m_proxy.reset();
    platform::SetCurrentDirectory(m_previousDir);
    unsetenv("ZENVO_GAME_AUTOPLAY");
    unsetenv("ZENVO_GAME_AUTOPLAY_DELAY_MS");
    SetTransportClosing(false);
  }

  // All bot delays are zero, so bots join and act at once, and turnSeconds bounds each turn.
  // Resetting m_stream later closes the port, which the killed-service and failed-connect tests
  // rely on.
  void StartService() {
    devserver::LandlordSettings landlord;
    landlord.botDelayMs = 0;
    landlord.botJoinSeconds = 0;
    landlord.turnSeconds = 30;
    m_service = std::make_shared<devserver::StreamService>(
        *m_world, m_signIns, devserver::StreamServiceOptions{.botSeconds = 0, .landlord = landlord});
    m_stream = std::make_unique<devserver::StreamServer>();
    m_stream->SetHandler(m_service);
    ASSERT_TRUE(m_stream->Listen());
  }

  CPlazaStreamRoom& Stream() { return m_frame.GetStreamRoom(); }
  // Page 0 of TAB_SELECTGAME is the game list and page 1 is the room, as the tests check after
  // entering and leaving.
  int Page() const { return m_frame.FindControl<CTabLayoutUI>("TAB_SELECTGAME")->GetCurSel(); }
  int Messages(const std::string& text) const {
    // Counts only the calls whose text matches exactly.
    return static_cast<int>(std::count(m_dialogs.calls.begin(), m_dialogs.calls.end(), "message " + text));
  }
  int AllMessages() const {
    // rfind at position 0 is a prefix test, so any call starting with "message " is counted
    // whatever its text.
    return static_cast<int>(
        std::count_if(m_dialogs.calls.begin(), m_dialogs.calls.end(),
                      [](const std::string& call) { return call.rfind("message ", 0) == 0; }));
  }

  void SignIn() {
    ASSERT_TRUE(m_proxy->GetMissionLogon().LogonByAccount(u"zhangsan", u"zs123456", false, false));
    // Sign-in is complete only once the logon sink has seen "finish" and the server list holds 16
    // game servers. The wait gives up after 5 seconds.
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return m_logon.Has("finish") && m_proxy->GetServerListData().GetGameServerCount() == 16; },
        5000));
  }

  // Signs in and enters 视频斗地主; the room shows with its users.
  CServerItemProxy* Enter() {
    SignIn();
    return EnterSignedIn();
  }
  // Failures here are only expectations, so the function can return nullptr. Callers assert on the
  // result before using it. Five users are needed before the room counts as shown.
  CServerItemProxy* EnterSignedIn() {
    CGameServerItem* room = m_proxy->GetServerListData().FindGameServer(kLandlordRoom);
    EXPECT_NE(room, nullptr);
    m_frame.EnterRoom(room);
    CServerItemProxy* session = nullptr;
    EXPECT_TRUE(platform::PumpUntil(
        [&] {
          session = m_proxy->FindRoom(kLandlordRoom);
          return session != nullptr && Stream().IsStreamRoom() && session->GetLocalUser() != nullptr &&
                 session->GetUserManager()->GetUserCount() >= 5;
        },
        5000));
    return session;
  }

  // A record as the service would send it, dispatched at once.
  void Deliver(std::uint16_t type, const std::string& bytes) {
    ASSERT_TRUE(
        Stream().GetDispatcher().PostRecord(type, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    Stream().Tick();
  }

  std::optional<devserver::LoginWorld> m_world;
  std::unique_ptr<LoginServer> m_login;
  devserver::SignInBook m_signIns;
  std::shared_ptr<devserver::StreamService> m_service;
  std::unique_ptr<devserver::StreamServer> m_stream;
  std::string m_dir;
  std::string m_previousDir;
  CPlatformConfig m_config;
  CGlobalUserInfo m_user;
  CPlatformEvent m_events;
  AnsweringDialogs m_dialogs;
  RecordingLogonSink m_logon;
  // Members are destroyed in reverse order. The proxy goes before the frame whose sink it holds,
  // and the frame goes before the dialogs it points at.
  CDuiPlazaFrame m_frame;
  std::unique_ptr<CPlatformProxy> m_proxy;
};

TEST_F(PlazaStreamRoomTest, EnterSitPlayAHandAndLeave) {
  SignIn();
  // Before a stream room exists, the frame's timer must be off.
  EXPECT_FALSE(Stream().IsTicking()) << "no stream room: nothing to tick for";
  CServerItemProxy* session = EnterSignedIn();
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(Stream().IsTicking());
  EXPECT_EQ(Page(), 1);
  EXPECT_TRUE(Stream().IsKeepAliveOn());
  EXPECT_EQ(m_frame.FindControl<CListUI>("RoomUserList")->GetCount(),
            static_cast<int>(session->GetUserManager()->GetUserCount()));
  EXPECT_EQ(m_frame.FindControl<CContainerUI>("TILELAY_ROOMITEMS")->GetCount(), 20);
  // A hide-loading call shows the loading indicator was dismissed on entry.
  EXPECT_NE(std::find(m_dialogs.calls.begin(), m_dialogs.calls.end(), "hide-loading"), m_dialogs.calls.end());
  const std::string walletBefore = TextOf(m_frame, "LBL_QIANBAO");

  // A click on the first chair of table 1: the service seats him, the game client starts.
  auto& tables = m_frame.GetRoomView().GetTables();
  // Table 0, chair 0 is what the comment above calls the first chair of table 1.
  CControlUI* chair = tables.ChairButton(0, 0);
  ASSERT_NE(chair, nullptr);
  m_frame.GetManager().SendNotify(chair, kNotifyClick);
  // The own table becomes 0 only when the service's seat reply is handled, so the test pumps until
  // then.
  ASSERT_TRUE(platform::PumpUntil([&] { return Stream().GetOwnTable() == 0; }, 5000));
  EXPECT_EQ(Stream().GetOwnChair(), 0);
  EXPECT_EQ(session->GetLocalUser()->GetTableId(), 0);
  EXPECT_FALSE(tables.ChairButton(0, 0)->GetBkImage().empty()) << "his face on his chair";
  EXPECT_NE(Stream().GetGameClient().GetProcessId(), 0);
  // The score is taken after seating, so any later change comes from the hand.
  const std::int64_t scoreBefore = CGlobalUserInfo::Instance()->score;

  // The bots join, the game client plays the hand on its own; the score change comes as 8004,
  // which clears the own seat.
  ASSERT_TRUE(platform::PumpUntil([&] { return Stream().GetGameClient().IsGameRunning(); }, 10000))
      << "the game client did not announce itself";
  // A full table only decides whether to take the screenshot. The test does not fail if the bots
  // are slow to show.
  const bool fullTable = platform::PumpUntil(
      [&] {
        return !tables.ChairButton(0, 1)->GetBkImage().empty() &&
               !tables.ChairButton(0, 2)->GetBkImage().empty() &&
               !tables.ChairButton(0, 0)->GetBkImage().empty();
      },
      10000);
  if (const char* folder = std::getenv("ZENVO_SCREENSHOT_DIR"); folder != nullptr && fullTable) {
    EXPECT_TRUE(m_frame.SaveToPng(std::string(folder) + "/stream-room.png"));
  }
  // A whole autoplayed hand gets up to 60 seconds.
  ASSERT_TRUE(platform::PumpUntil([&] { return CGlobalUserInfo::Instance()->score != scoreBefore; }, 60000))
      << "the hand did not end";
  // Once the hand ends, the seat is cleared, and the session, the global user info and the
  // service's record all agree on the new score.
  EXPECT_EQ(Stream().GetOwnTable(), kInvalidTable);
  EXPECT_EQ(session->GetLocalUser()->GetUserScore(), CGlobalUserInfo::Instance()->score);
  EXPECT_NE(TextOf(m_frame, "LBL_QIANBAO"), walletBefore);
  const devserver::RoomUser* served = m_service->FindRoom(kLandlordRoom)->FindUser(kZhangsan);
  ASSERT_NE(served, nullptr);
  EXPECT_EQ(served->score.lScore, CGlobalUserInfo::Instance()->score);

  // Leaving: the service hears it, the game client ends, the game list shows again.
  m_frame.GetManager().SendNotify(m_frame.FindControl<CControlUI>("BTN_TUICHU"), kNotifyClick);
  EXPECT_EQ(Page(), 0);
  EXPECT_FALSE(Stream().IsStreamRoom());
  EXPECT_EQ(Stream().GetGameClient().GetProcessId(), 0);
  EXPECT_TRUE(platform::PumpUntil(
      [&] { return m_service->FindRoom(kLandlordRoom)->FindUser(kZhangsan) == nullptr; }, 5000));
  EXPECT_EQ(m_proxy->FindRoom(kLandlordRoom), nullptr);
  EXPECT_EQ(AllMessages(), 0) << "leaving says nothing";
  // The timer keeps running until the link's close is handled, not just until the click.
  EXPECT_TRUE(platform::PumpUntil([&] { return !Stream().IsTicking(); }, 5000))
      << "the timer stops once the link's close is handled";
}

TEST_F(PlazaStreamRoomTest, AKilledServiceSaysSoOnceAndTheGameListShowsAgain) {
  ASSERT_NE(Enter(), nullptr);
  // Destroying the server closes the listener and its connection, just as a killed service would.
  m_stream.reset();
  ASSERT_TRUE(platform::PumpUntil([&] { return Page() == 0; }, 5000));
  // A predicate that is never true pumps for the full 200 ms, giving later ticks the chance to
  // show a second message.
  platform::PumpUntil([] { return false; }, 200);  // later ticks add nothing
  EXPECT_EQ(Messages("与游戏服务器的连接已经中断2，是否关闭当前游戏房间？"), 1);
  EXPECT_EQ(AllMessages(), 1);
  EXPECT_FALSE(Stream().IsStreamRoom());
  EXPECT_FALSE(Stream().IsKeepAliveOn());
  EXPECT_EQ(m_proxy->FindRoom(kLandlordRoom), nullptr);
  EXPECT_EQ(m_frame.FindControl<CListUI>("RoomUserList")->GetCount(), 0);
  EXPECT_EQ(m_frame.FindControl<CContainerUI>("TILELAY_ROOMITEMS")->GetCount(), 0);
  EXPECT_FALSE(m_proxy->HasRooms());
}

TEST_F(PlazaStreamRoomTest, AFailedConnectShowsOneMessage) {
  // Nobody listens on the stream port any more: the connect fails (close reason, then error).
  m_stream.reset();
  SignIn();
  m_frame.EnterRoom(m_proxy->GetServerListData().FindGameServer(kLandlordRoom));
  ASSERT_TRUE(platform::PumpUntil([&] { return AllMessages() > 0; }, 5000));
  platform::PumpUntil([] { return false; }, 200);
  EXPECT_EQ(Messages("连接游戏服务器失败1，请检查网络配置连接情况！"), 1);
  EXPECT_EQ(AllMessages(), 1);
  EXPECT_EQ(Page(), 0);
  EXPECT_FALSE(m_proxy->HasRooms());
}

TEST_F(PlazaStreamRoomTest, TheServicesErrorIsShownOnceAndTheLinkCloses) {
  ASSERT_NE(Enter(), nullptr);
  proto::ErrorMsg error;
  error.set_errorcode(proto::PLAYER_IS_OTHER_LOGIN);
  error.set_msg("您的帐号在其他地方进入了此房间，您已离开房间！");
  error.set_cmd(stream::kMsgLogin);
  // The error names the login command as its cause. The handler shows its text, and the link
  // closes afterwards without a second message.
  Deliver(stream::kMsgError, Bytes(error));
  ASSERT_TRUE(platform::PumpUntil([&] { return Page() == 0; }, 5000));
  platform::PumpUntil([] { return false; }, 200);
  EXPECT_EQ(Messages("您的帐号在其他地方进入了此房间，您已离开房间！"), 1);
  EXPECT_EQ(AllMessages(), 1) << "the close that follows says nothing more";
  // A connection value of 0 means the link is closed.
  EXPECT_EQ(Stream().GetLink().GetConnection(), 0u);
  EXPECT_FALSE(m_proxy->HasRooms());
}

TEST_F(PlazaStreamRoomTest, TheGameClientsSafeBoxAndExchangeRequestsLeaveTheRoomFirst) {
  // What the frame is asked to click, in order.
  struct Clicks final : INotifyUI {
    std::vector<std::string> names;
    void Notify(TNotifyUI& msg) override {
      if (msg.sType == kNotifyClick && msg.pSender != nullptr) names.push_back(msg.pSender->GetName());
    }
  } clicks;
  // Dialogs opened by the frame's own buttons return -1 at once instead of blocking the test.
  m_frame.GetAccountWindows().SetModalRunner([](windows::CDialogWnd&) { return -1; });
  SignIn();
  // Record 5 must lead to BTN_BXG and record 6 to BTN_DUIHUAN. The room is entered again on each
  // pass, which also shows that re-entry works after such a leave.
  for (const auto& [record, button] : {std::pair{5u, "BTN_BXG"}, {6u, "BTN_DUIHUAN"}}) {
    SCOPED_TRACE(button);
    ASSERT_NE(EnterSignedIn(), nullptr);
    // The notifier is attached only around the delivery, so it records just the clicks that this
    // record causes.
    m_frame.GetManager().AddNotifier(&clicks);
    clicks.names.clear();
    Deliver(record, std::string());  // from the game client
    m_frame.GetManager().RemoveNotifier(&clicks);
    EXPECT_EQ(clicks.names, std::vector<std::string>{button}) << "after leaving, the frame's own button";
    EXPECT_FALSE(Stream().IsStreamRoom());
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(m_proxy->FindRoom(kLandlordRoom), nullptr);
    EXPECT_TRUE(platform::PumpUntil(
        [&] { return m_service->FindRoom(kLandlordRoom)->FindUser(kZhangsan) == nullptr; }, 5000))
        << "the service heard the leave";
  }
}

TEST_F(PlazaStreamRoomTest, RoomInfoWithoutARoomChangesNothing) {
  SignIn();
  proto::GameServerRoomInfoResp info;
  info.set_serverid(kLandlordRoom);
  info.set_roomname("视频斗地主");
  // Each listed field is set to 0 through a member-function pointer. Only the distribute maximum
  // and the table count are given values.
  for (auto set :
       {&proto::GameServerRoomInfoResp::set_servertype, &proto::GameServerRoomInfoResp::set_serverscore,
        &proto::GameServerRoomInfoResp::set_mintablescore, &proto::GameServerRoomInfoResp::set_minenterscore,
        &proto::GameServerRoomInfoResp::set_maxenterscore, &proto::GameServerRoomInfoResp::set_maxplayer,
        &proto::GameServerRoomInfoResp::set_revenueratio, &proto::GameServerRoomInfoResp::set_serverrule,
        &proto::GameServerRoomInfoResp::set_mindistributeuser})
    (info.*set)(0);
  info.set_maxdistributeuser(3);
  info.set_tablecount(20);
  // With no room entered, the room info must not open the room page or build any table tiles.
  Deliver(stream::kMsgRoomInfo, Bytes(info));
  EXPECT_FALSE(Stream().IsStreamRoom());
  EXPECT_EQ(Page(), 0);
  EXPECT_EQ(m_frame.FindControl<CContainerUI>("TILELAY_ROOMITEMS")->GetCount(), 0);
}

TEST_F(PlazaStreamRoomTest, StandUpsScoreChangesAndTableStates) {
  CServerItemProxy* session = Enter();
  ASSERT_NE(session, nullptr);
  auto& tables = m_frame.GetRoomView().GetTables();

  // 8004 while not seated: the seats stay, the score and the user panel change.
  tables.ShowSeat(5, 1, 2, "王五");
  // The user info is built the way the service itself would send it, from its record of this user
  // and its room settings. Only the score is changed.
  proto::GameServerUserInfo me =
      devserver::StreamService::UserInfo(*m_service->FindRoom(kLandlordRoom)->FindUser(kZhangsan),
                                         m_service->FindRoom(kLandlordRoom)->Settings());
  me.set_lscore(4242);
  Deliver(stream::kMsgLeave, Bytes(me));
  EXPECT_EQ(CGlobalUserInfo::Instance()->score, 4242);
  EXPECT_EQ(session->GetLocalUser()->GetUserScore(), 4242);
  EXPECT_EQ(TextOf(m_frame, "LBL_QIANBAO"), "4242");
  EXPECT_FALSE(tables.ChairButton(5, 1)->GetBkImage().empty()) << "seats untouched";

  // 8005 and 8007 alike: the seat's picture goes, the score is applied, then the user leaves.
  for (std::uint16_t type : {stream::kMsgStandUp, stream::kMsgStandUpOther}) {
    tables.ShowSeat(5, 1, 2, "王五");
    ASSERT_NE(session->GetLocalUser(), nullptr);
    proto::GameServerStandUpResp standUp;
    standUp.set_tableid(5);
    standUp.set_chairid(1);
    standUp.set_userid(static_cast<std::int32_t>(kZhangsan));
    standUp.set_score(type);
    standUp.set_userstate(proto::USERFREE);
    Deliver(type, Bytes(standUp));
    EXPECT_TRUE(tables.ChairButton(5, 1)->GetBkImage().empty()) << type;
    EXPECT_EQ(CGlobalUserInfo::Instance()->score, type) << "the score came before the removal";
    EXPECT_EQ(session->GetUserManager()->FindUserById(kZhangsan), nullptr) << type;
    // He comes back for the next round.
    Deliver(stream::kMsgUserArrive, [&] {
      proto::GameServerUserInfoResp entry;
      *entry.mutable_gameserveruserinfo() = me;
      return Bytes(entry);
    }());
  }

  // Table states: 2 playing, other values keep the picture, 1 normal.
  const auto picture = [&] { return tables.Tile(7)->GetBkImage(); };
  const std::string normal = picture();
  proto::GameServerTableStateResp state;
  state.set_tableid(7);
  state.set_tablestate(proto::TABLEPLAYING);
  Deliver(stream::kMsgTableState, Bytes(state));
  const std::string playing = picture();
  EXPECT_NE(playing, normal);
  // State 3 on the wire (field 2 = 7, field 3 = 3): no such state.
  Deliver(stream::kMsgTableState, std::string("\x10\x07\x18\x03", 4));
  EXPECT_EQ(picture(), playing);
  state.set_tablestate(proto::TABLEFREE);
  Deliver(stream::kMsgTableState, Bytes(state));
  EXPECT_EQ(picture(), normal);
}

TEST_F(PlazaStreamRoomTest, TheKeepAliveWaitsForTheLoginAndTwentySeconds) {
  // The ticks are the test's: the link connects without a room being entered, so the frame's
  // timer stays off, and time is virtual around the ticks.
  SignIn();
  int echoes = 0;
  int owner = 0;
  // The handler counts the service's keep-alive echoes. The owner's address is the key used to
  // unregister it at the end.
  Stream().GetDispatcher().RegisterHandler(stream::kMsgKeepAlive, &owner,
                                           [&](const void*, std::uint32_t) { ++echoes; });
  CDoData& link = Stream().GetLink();
  // The connect only starts here. The wait below needs both the connection and a queued record,
  // which is the login reply.
  ASSERT_EQ(link.Connect("127.0.0.1", m_stream->Port(), kLandlordRoom), kStreamConnectUnderWay);
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return link.GetConnection() != 0 && Stream().GetDispatcher().QueuedRecords() > 0; }, 5000));
  Stream().GetDispatcher().Clear();  // the login reply is never handled: keep-alive stays off
  // Time is virtual only around the tick. The keep-alive sees the jump, while PumpUntil's waits
  // still run on real time.
  auto tickAt = [&](std::uint64_t ms) {
    platform::UseVirtualTime(true);
    platform::AdvanceTime(ms);
    Stream().Tick();
    platform::UseVirtualTime(false);
  };
  // 300 ms of real-time ticks lets any echo come back and be dispatched before it is counted.
  auto settledEchoes = [&] {
    platform::PumpUntil(
        [&] {
          Stream().Tick();
          return false;
        },
        300);
    return echoes;
  };
  tickAt(25000);
  EXPECT_EQ(settledEchoes(), 0) << "no keep-alive before the login reply";

  proto::LoginServerLoginResp login;
  login.set_dwuserid(static_cast<std::int32_t>(kZhangsan));
  login.set_dwgameid(800001);
  login.set_luserscore(52000);
  login.set_luserinsure(0);
  login.set_szaccounts("zhangsan");
  login.set_sznickname("张三");
  login.set_lusermoney(52000);
  login.set_isreceived(1);
  // Only a handled login reply turns the keep-alive on. The 25 seconds already ticked before it
  // sent nothing.
  Deliver(stream::kMsgLogin, Bytes(login));
  EXPECT_TRUE(Stream().IsKeepAliveOn());
  // After the login, 19000 ms gives no echo and 19000 + 1500 = 20500 ms gives the first. Then
  // 15000 ms gives none, and 15000 + 6000 = 21000 ms since the last check gives the second.
  tickAt(19000);
  EXPECT_EQ(settledEchoes(), 0) << "within 20 s of the last check";
  tickAt(1500);
  EXPECT_EQ(settledEchoes(), 1);
  tickAt(15000);
  EXPECT_EQ(settledEchoes(), 1) << "never twice within 20 s";
  tickAt(6000);
  EXPECT_EQ(settledEchoes(), 2);
  // The handler is unregistered before the counter it captures goes out of scope.
  Stream().GetDispatcher().UnregisterOwner(&owner);
}

}  // namespace
