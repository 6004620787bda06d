// The hall frame behind the hall controller, signed in on the stand-in login server with the
// demo world: the catalogue it shows, the user panel and the room tree of a game. Also writes
// the frame's picture (docs/screenshots/plaza.png when ZENVO_SCREENSHOT_DIR names docs/screenshots).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "catalog/HallFlags.h"
#include "catalog/PlatformProxy.h"
#include "devserver/ClientConfig.h"
#include "devserver/DemoWorld.h"
#include "devserver/GameServer.h"
#include "devserver/LoginWorld.h"
#include "platform/MessageLoop.h"
#include "room/ServerItemProxy.h"
#include "shell/GlobalUserInfo.h"
#include "tests/room/RoomTestSupport.h"
#include "tests/services/LogonTestSupport.h"
#include "tests/windows/PlazaFrameTestSupport.h"
#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/ListUI.h"
#include "toolkit/TreeViewUI.h"
#include "transport/TransportClosing.h"
#include "windows/plaza/PlazaFrame.h"

using namespace zenvo;
using namespace zenvo::test;
using namespace zenvo::toolkit;
using zenvo::windows::CDuiPlazaFrame;

namespace {

class PlazaFrameServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseSourceSkins();
    ForgetAccounts();
    SetRestartLauncher(false);
    SetClearAutoLogon(false);
    std::string error;
    auto world = devserver::ParseWorld(devserver::DemoWorldText(), error);
    ASSERT_TRUE(world) << error;
    m_server = std::make_unique<LoginServer>(*world);
    PlazaProgramDirectory(m_server->server->Port());
    ASSERT_TRUE(m_config.Load());
    m_frame.SetDialogs(&m_dialogs);
    ASSERT_TRUE(m_frame.CreateFrame()) << m_frame.LastError();
    m_proxy = std::make_unique<CPlatformProxy>();
    m_proxy->SetPlazaSink(m_frame.GetPlazaSink());
    m_proxy->SetLoginSink(&m_login);
    ASSERT_TRUE(m_proxy->CreateProxyWindow());
  }
  void TearDown() override {
    m_proxy.reset();
    SetTransportClosing(false);
  }

  void SignIn() {
    ASSERT_TRUE(m_proxy->GetMissionLogon().LogonByAccount(u"zhangsan", u"zs123456", false, false));
    ASSERT_TRUE(platform::PumpUntil(
        [&] {
          return m_login.Has("finish") && m_frame.IsWindowVisible() &&
                 m_proxy->GetServerListData().GetGameServerCount() == 16;
        },
        5000));
  }
  CContainerUI* Page(int index) const {
    return dynamic_cast<CContainerUI*>(m_frame.FindControl<CTabLayoutUI>("TAB_GAMEITEMS")->GetItemAt(index));
  }
  // The names on the tiles of a page, shown as the player shows it: by its game-type option.
  std::vector<std::string> TileNames(int page) const {
    std::vector<std::string> names;
    auto* option = dynamic_cast<COptionUI*>(m_frame.FindControl<CContainerUI>("VLAY_GAMETYPES")->GetItemAt(page));
    if (option == nullptr || !option->Activate()) return names;
    CContainerUI::LayOutPending();
    for (int i = 0; i < Page(page)->GetCount(); ++i) {
      names.push_back(dynamic_cast<CContainerUI*>(Page(page)->GetItemAt(i))->GetItemAt(1)->GetText());
    }
    return names;
  }

  CPlatformConfig m_config;
  CGlobalUserInfo m_user;
  CPlatformEvent m_events;
  std::unique_ptr<LoginServer> m_server;
  AnsweringDialogs m_dialogs;
  RecordingLogonSink m_login;
  CDuiPlazaFrame m_frame;
  std::unique_ptr<CPlatformProxy> m_proxy;
};

TEST_F(PlazaFrameServerTest, TheDemoCatalogueAndUserAfterSignIn) {
  SignIn();
  auto* types = m_frame.FindControl<CContainerUI>("VLAY_GAMETYPES");
  std::vector<std::string> typeNames;
  for (int i = 0; i < types->GetCount(); ++i) typeNames.push_back(types->GetItemAt(i)->GetText());
  EXPECT_EQ(typeNames, (std::vector<std::string>{"所有游戏", "棋类游戏", "牌类游戏", "休闲游戏"}));
  EXPECT_EQ(Page(0)->GetCount(), 12);
  EXPECT_EQ(TileNames(1), (std::vector<std::string>{"中国象棋", "围棋", "五子棋", "国际象棋"}));
  EXPECT_EQ(TileNames(2), (std::vector<std::string>{"斗地主", "升级", "跑得快", "十三张", "视频斗地主"}));
  EXPECT_EQ(TileNames(3), (std::vector<std::string>{"连连看", "对对碰", "台球"}));
  // Every demo game has its own icon.
  ASSERT_EQ(TileNames(0).size(), 12u);
  for (int i = 0; i < Page(0)->GetCount(); ++i) {
    const std::string icon =
        dynamic_cast<CContainerUI*>(Page(0)->GetItemAt(i))->GetItemAt(0)->GetImage(ImageSlot::Normal);
    EXPECT_EQ(icon.find("default.png"), std::string::npos) << icon;
  }
  // Every kind's rooms were asked for once, when the kind arrived.
  for (const auto& [kindId, kind] : m_proxy->GetServerListData().Kinds()) {
    EXPECT_TRUE(kind->m_roomsRequested) << kindId;
    EXPECT_NE(kind->m_requestTime, 0u) << kindId;
  }

  EXPECT_EQ(TextOf(m_frame, "LBL_NICKNAME"), "张三");
  EXPECT_EQ(TextOf(m_frame, "LBL_USERID"), "800001");
  EXPECT_EQ(TextOf(m_frame, "LBL_QIANBAO"), "5,2000");
  EXPECT_EQ(m_frame.FindControl<CButtonUI>("BTN_USERFACE")->GetImage(ImageSlot::Normal),
            "file='face\\3.png' dest='2,2,60,58'");
  // The user-info request asked for the amounts on its own connection.
  EXPECT_TRUE(platform::PumpUntil([&] { return m_server->Find(3, 404) != nullptr; }, 5000));
}

TEST_F(PlazaFrameServerTest, TheRoomTreeOfLandlordAndTheHallsPicture) {
  SignIn();
  CButtonUI* landlord = nullptr;
  for (int i = 0; i < Page(0)->GetCount(); ++i) {
    auto* button = dynamic_cast<CButtonUI*>(dynamic_cast<CContainerUI*>(Page(0)->GetItemAt(i))->GetItemAt(0));
    if (button->GetToolTip() == "斗地主") landlord = button;
  }
  ASSERT_NE(landlord, nullptr);

  // The picture of the hall with all games, before a game is opened.
  const char* folder = std::getenv("ZENVO_SCREENSHOT_DIR");
  const std::string picture =
      std::string(folder != nullptr ? folder : ScratchDirectory().c_str()) + "/plaza.png";
  ASSERT_TRUE(m_frame.SaveToPng(picture));
  EXPECT_GT(std::filesystem::file_size(picture), 10'000u);

  ASSERT_TRUE(landlord->Activate());
  CContainerUI::LayOutPending();  // room rows get their controls when laid out in view
  CTreeNodeUI* kindNode = m_frame.GetCatalogView().KindNode();
  ASSERT_NE(kindNode, nullptr);
  std::vector<std::string> rows;
  for (int i = 0; i < kindNode->GetCountChild(); ++i) {
    auto* element = dynamic_cast<CContainerUI*>(kindNode->GetChildNode(i)->GetItemAt(0));
    rows.push_back(element->FindSubControl("RoomName")->GetText() + " " +
                   element->FindSubControl("StartInfo")->GetText());
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"斗地主新手场 0豆入座", "斗地主初级场 1000豆入座",
                                            "斗地主高级场 20000豆入座", "斗地主百人场 0豆入座"}));
  if (folder != nullptr) {
    ASSERT_TRUE(m_frame.SaveToPng(std::string(folder) + "/plaza-rooms.png"));
  }
}

}  // namespace

namespace {

// The hall frame in a room of the demo world on the stand-in game server: the room view shows
// its tables and users, a click on a free chair seats the player (his face at once, the game
// client started once the server seats him), and a taken chair shows the server's refusal.
TEST_F(PlazaFrameServerTest, ARoomOfTheDemoWorldOnTheStandInGameServer) {
  std::string error;
  auto world = devserver::ParseWorld(devserver::DemoWorldText(), error);
  ASSERT_TRUE(world) << error;
  devserver::PacketServerOptions options;
  options.keepAliveMs = 0;
  devserver::PacketServer gamePort(options);
  devserver::GameServerOptions gameOptions;
  gameOptions.botSeconds = 0;  // the bots keep their seats
  gamePort.AddHandler(std::make_shared<devserver::GameServer>(*world, gameOptions));
  ASSERT_TRUE(gamePort.Listen());

  // The client points at both servers and has 五子棋 installed (any stamped program stands in).
  const std::string dir = platform::ProgramDirectory();
  devserver::ClientConfigOptions config;
  config.loginPort = m_server->server->Port();
  config.gamePort = gamePort.Port();
  ASSERT_TRUE(devserver::WriteClientConfig(dir, config));
  ASSERT_TRUE(m_config.Load());
  std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe"), dir + "/ZenvoGobang.exe",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::create_directories(dir + "/ZenvoGobang");
  std::filesystem::copy_file(SourceDirectory() + "/games/levels/ZenvoGobang/GameLevel.ini",
                             dir + "/ZenvoGobang/GameLevel.ini",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string previous = platform::CurrentDirectory();
  platform::SetCurrentDirectory(dir);
  std::vector<std::string> clientLog;
  CServerItemProxy::SetProcessManagerFactory(
      [&clientLog] { return ProcessManagerPtr(new RecordingProcessManager(clientLog)); });
  m_proxy->SetRoomSessionFactory(&CServerItemProxy::Create);

  SignIn();
  CGameServerItem* gobang = m_proxy->GetServerListData().FindGameServer(4);
  ASSERT_NE(gobang, nullptr);
  m_frame.EnterRoom(gobang);
  CServerItemProxy* room = nullptr;
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        room = m_proxy->FindRoom(4);
        return room != nullptr && room->GetSessionState() == kRoomStateService &&
               room->GetLocalUser() != nullptr;
      },
      5000));
  EXPECT_EQ(m_frame.FindControl<CTabLayoutUI>("TAB_SELECTGAME")->GetCurSel(), 1);
  EXPECT_EQ(m_frame.FindControl<CContainerUI>("TILELAY_ROOMITEMS")->GetCount(), 30);
  EXPECT_EQ(m_frame.FindControl<CListUI>("RoomUserList")->GetCount(),
            static_cast<int>(room->GetUserManager()->GetUserCount()));
  EXPECT_GE(room->GetUserManager()->GetUserCount(), 5u);  // zhangsan and the room's bots

  // The locked table with a wrong password: the server refuses with its own text and the
  // chair shown at once is cleared again.
  struct WrongPassword final : ITablePasswordPrompt {
    bool AskTablePassword(std::u16string_view, std::u16string_view, std::u16string& password) override {
      password = u"0000";
      return true;
    }
  } wrongPassword;
  room->SetPasswordPrompt(&wrongPassword);
  ASSERT_TRUE(room->IsTableLocked(2));
  std::u16string message;
  ASSERT_TRUE(room->ClickSeat(2, 0, message)) << platform::Utf16ToUtf8(message);
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        return std::count(m_dialogs.calls.begin(), m_dialogs.calls.end(),
                          "message 桌子密码错误，请重新输入！") == 1;
      },
      3000));
  EXPECT_EQ(room->GetSeatUser(2, 0), nullptr);

  // An empty table: the player sits, and his game client is started.
  tagSearchTable search{};
  search.cbAllNull = 1;
  search.cbFilterPass = 1;
  room->FindFreeSeat(search);
  ASSERT_NE(search.wResultTableID, kInvalidTable);
  ASSERT_TRUE(room->ClickSeat(search.wResultTableID, search.wResultChairID, message));
  EXPECT_EQ(room->GetSeatUser(search.wResultTableID, search.wResultChairID), room->GetLocalUser());
  ASSERT_TRUE(
      platform::PumpUntil([&] { return room->GetLocalUser()->GetTableId() == search.wResultTableID; }, 3000));
  EXPECT_EQ(clientLog.front(), "start ZenvoGobang.exe");

  m_proxy->CloseRoom(room);
  platform::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(m_frame.FindControl<CTabLayoutUI>("TAB_SELECTGAME")->GetCurSel(), 0);
  CServerItemProxy::SetProcessManagerFactory(nullptr);
  platform::SetCurrentDirectory(previous);
}

}  // namespace
