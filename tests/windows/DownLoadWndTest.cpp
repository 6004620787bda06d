// The game download window against the stand-in update server: a game queued by the plaza
// frame's OpenDownload is downloaded with its size and progress shown, installed, announced
// to the hall controller and the window closes; pause and resume, removal of a row and the
// retry after a broken download.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "catalog/CatalogRecords.h"
#include "catalog/PlatformProxy.h"
#include "platform/Desktop.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "shell/FixedText.h"
#include "shell/PlatformEvent.h"
#include "tests/support/TestEnvironment.h"
#include "tests/update/UpdateFixture.h"
#include "tests/windows/WindowChecks.h"
#include "toolkit/Button.h"
#include "toolkit/Label.h"
#include "toolkit/Progress.h"
#include "windows/dialogs/BrowserLinks.h"
#include "windows/download/DownLoadWnd.h"
#include "windows/download/OpenDownload.h"

using namespace zenvo;
using namespace zenvo::test;
using namespace zenvo::toolkit;
using zenvo::windows::CDownLoadWnd;

namespace {

constexpr std::uint16_t kLandlord = 10, kChess = 11;
constexpr std::size_t kBig = 4 * 1024 * 1024;

// Each test starts with a hall proxy holding one game type and two kinds, and a listener window
// that records hall announcements; TearDown closes any download window before the servers and the
// proxy go.
class DownLoadWndTest : public UpdateFixture {
 protected:
  void SetUp() override {
    UpdateFixture::SetUp();
    // Skins and resources come from the source tree, so the window loads its layout without a
    // program-directory copy (only the manual download test repoints them).
    CManagerUI::SetDefaultSkinFolder(SourceDirectory() + "/skin");
    CManagerUI::SetResourceRoot(SourceDirectory());
    // Kinds are looked up by kind id, so every kind passed to Open must be inserted here under
    // type 1.
    hall = std::make_unique<CPlatformProxy>();
    GameTypeRecord type{};
    type.typeId = 1;
    SetPackedText<sizeof type.name>(type.name, u"棋牌");
    ASSERT_TRUE(hall->GetServerListData().InsertGameType(&type));
    AddKind(kLandlord, u"斗地主", u"LandLord.exe");
    AddKind(kChess, u"中国象棋", u"ZenvoChess.exe");
    listener.Create("HallListener", "",
                    [this](std::uint32_t message, platform::WParam w, platform::LParam l) {
                      // Only hall notices are kept, each by its LParam, so a test can tell how
                      // many announcements arrived and for which game.
                      if (message == kWmPlatformEvent && w == kEventHallNotice) installed.push_back(l);
                      return platform::LResult{0};
                    });
    // Without this registration the platform events never reach the listener and `installed` stays
    // empty.
    events.RegisterEventWnd(listener.Handle());
  }
  void TearDown() override {
    // Waiting up to 5 s for the window to go keeps a transfer from the last test alive past the
    // servers stopped below.
    if (CDownLoadWnd* window = CDownLoadWnd::Find()) window->Close(0);
    platform::PumpUntil([] { return CDownLoadWnd::Find() == nullptr; }, 5000);
    slow.Stop();
    hall.reset();
    UpdateFixture::TearDown();
  }

  void AddKind(std::uint16_t kindId, std::u16string_view name, std::u16string_view process) {
    GameKindRecord record{};
    record.typeId = 1;
    record.kindId = kindId;
    SetPackedText<sizeof record.name>(record.name, name);
    SetPackedText<sizeof record.processName>(record.processName, process);
    ASSERT_TRUE(hall->GetServerListData().InsertGameKind(&record));
  }

  // The game is out of date on the update server, as the hall controller finds before it asks
  // the frame for the download.
  void NeedsUpdate(const std::string& item) {
    // A download is only queued for an item the check finds out of date, so tests fail here rather
    // than later on a window that never moves.
    ASSERT_EQ(units->CheckItem(units->FindItem(item)), kCheckUpdate);
  }

  // Serves the update folder, with `big.bin` sent slowly (32 KiB every 20 ms).
  void StartSlowServer() {
    // The pattern matches `big.bin` under any game or version folder. The content provider has a
    // fixed length of kBig; each call sleeps 20 ms and writes min(32 KiB, remaining), so 4 MiB
    // takes 128 chunks, about 2.6 s, long enough to pause mid-transfer.
    slow.Server().Get(R"(/update/.*/big\.bin)", [this](const httplib::Request&, httplib::Response& response) {
      // Counted on the server thread, hence the atomic member; the resume test uses it to show no
      // second request was made.
      ++bigRequests;
      response.set_content_provider(
          kBig, "application/octet-stream", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const std::string chunk(std::min<std::size_t>(32 * 1024, kBig - offset), 'z');
            return sink.write(chunk.data(), chunk.size());
          });
    });
    // The published copy goes, so the handler answers instead of the folder.
    for (const auto& entry : fs::recursive_directory_iterator(web))
      if (entry.path().filename() == "big.bin") fs::remove(entry.path());
    ASSERT_TRUE(slow.Start(web));
    // The slow server is the only update address, so every file, not just `big.bin`, is served by
    // it.
    Start({slow.BaseUrl() + "/update"});
  }

  static CDownLoadWnd* Open(const char16_t* name, const char16_t* process, std::uint16_t kindId,
                            std::uint16_t serverId) {
    return windows::OpenDownload(0, name, process, kindId, serverId);
  }
  template <class T = CControlUI>
  static T* Row(CDownLoadWnd* window, std::size_t index, std::string_view name) {
    CContainerUI* row = window->RowAt(index);
    // Yields nullptr when the row index is out of range, the control is absent, or it is not of
    // type T.
    return row ? dynamic_cast<T*>(row->FindSubControl(name)) : nullptr;
  }
  static std::string RowText(CDownLoadWnd* window, std::size_t index, std::string_view name) {
    CControlUI* control = Row(window, index, name);
    // A placeholder instead of nullptr lets a failing comparison print a readable value rather
    // than crash.
    return control ? control->GetText() : "<missing>";
  }
  static void Click(CDownLoadWnd* window, CControlUI* control) {
    ASSERT_NE(control, nullptr);
    // The click notification goes straight through the paint manager, so the handler runs
    // synchronously and a test can check the row right after.
    window->GetManager().SendNotify(control, kNotifyClick);
  }
  static bool Closed() {
    // Returns false if the window is still found after 60 s, which callers turn into an assertion
    // failure.
    return platform::PumpUntil([] { return CDownLoadWnd::Find() == nullptr; }, 60000);
  }

  CPlatformEvent events;
  std::unique_ptr<CPlatformProxy> hall;
  platform::MessageWindow listener;
  std::vector<platform::LParam> installed;
  LoopbackServer slow;
  // Written by the server's handler thread and read by the test thread.
  std::atomic<int> bigRequests{0};
};

// 3 MiB of content, which the row shows as "3.00M" once the size is known.
const FileSet kLandlordFiles = {{"landlord.dat", std::string(3 * 1024 * 1024, 'c')}};

}  // namespace

TEST_F(DownLoadWndTest, AQueuedGameIsDownloadedInstalledAnnouncedOnceAndTheWindowCloses) {
  Publish("landlord", "1.0.0", kLandlordFiles);
  SetVersions("1.0.0");
  Start();
  NeedsUpdate("landlord");

  CDownLoadWnd* window = Open(u"landlord", u"LandLord.exe", kLandlord, 40);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetTitle(), "游戏下载");
  EXPECT_TRUE(window->IsWindowVisible());
  EXPECT_EQ(window->GetClientRect().Width(), 800);
  EXPECT_EQ(window->GetClientRect().Height(), 572);
  ASSERT_EQ(window->RowCount(), 1u);
  EXPECT_EQ(RowText(window, 0, "LBL_NAME"), "斗地主");
  EXPECT_EQ(RowText(window, 0, "LBL_SIZE"), "连接中...");
  EXPECT_EQ(RowText(window, 0, "LBL_SPEED"), "0KB/S");
  // The row's manual-download button carries the item name, which the manual download test relies
  // on.
  EXPECT_EQ(Row(window, 0, "BTN_GWXZ")->GetUserData(), "landlord");
  // Queuing the same game again (through the queue message) and a foreign pointer change nothing.
  EXPECT_EQ(Open(u"landlord", u"LandLord.exe", kLandlord, 40), window);
  // A message whose WParam is not a download request must be ignored: the row count stays at one.
  window->SendMessage(kWmQueueDownload, reinterpret_cast<platform::WParam>(&events), 41);
  EXPECT_EQ(window->RowCount(), 1u);

  std::vector<std::string> sizes, bars, states;
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        // Ends the wait as soon as the window is gone, before `window` would be used again.
        if (CDownLoadWnd::Find() != window) return true;
        if (window->RowCount() == 1) {
          sizes.push_back(RowText(window, 0, "LBL_SIZE"));
          bars.push_back(RowText(window, 0, "PRO_DOWN"));
          states.push_back(RowText(window, 0, "LBL_DISP"));
        }
        return false;
      },
      60000));
  // Progress passes quickly, so each text is checked for having appeared in some sample, not for
  // being the last one.
  EXPECT_NE(std::find(sizes.begin(), sizes.end(), "3.00M"), sizes.end());
  EXPECT_NE(std::find(bars.begin(), bars.end(), "100.00%"), bars.end());
  EXPECT_NE(std::find(states.begin(), states.end(), "正在安装"), states.end());

  EXPECT_EQ(FileText(program + "/landlord.dat"), kLandlordFiles.at("landlord.dat"));
  // A fresh config read from disk shows that the installed version was saved, not only held in
  // memory.
  CPlatformConfig reread;
  ASSERT_TRUE(reread.Load());
  EXPECT_EQ(reread.GetGameVersion("landlord"), "1.0.0");
  // Lets posted announcements reach the listener before the count is checked.
  platform::PumpUntil([] { return false; }, 200);
  // The announcement packs the server id into the high 16 bits and the kind id into the low: (40
  // << 16) | 10 = 2621450, and exactly one is expected.
  EXPECT_EQ(installed, (std::vector<platform::LParam>{(40 << 16) | kLandlord}));
}

TEST_F(DownLoadWndTest, StopHoldsTheTransferAndStartResumesIt) {
  Publish("landlord", "1.0.0", {{"big.bin", std::string(kBig, 'z')}});
  SetVersions("1.0.0");
  StartSlowServer();
  NeedsUpdate("landlord");
  CDownLoadWnd* window = Open(u"landlord", u"LandLord.exe", kLandlord, 40);
  ASSERT_NE(window, nullptr);
  auto* bar = Row<CProgressUI>(window, 0, "PRO_DOWN");
  ASSERT_NE(bar, nullptr);
  // While downloading the row shows the file's size and a percentage.
  ASSERT_TRUE(platform::PumpUntil([&] { return bar->GetValue() >= 5; }, 30000));
  EXPECT_EQ(RowText(window, 0, "LBL_SIZE"), "4.00M");
  EXPECT_EQ(bar->GetText().back(), '%');
  EXPECT_GE(std::atof(bar->GetText().c_str()), 5.0);

  Click(window, Row(window, 0, "BTN_STOP"));
  // The state text and button visibility change in the click handler itself, with no pumping
  // needed.
  EXPECT_EQ(RowText(window, 0, "LBL_DISP"), "暂停下载");
  EXPECT_TRUE(Row(window, 0, "BTN_START")->IsVisible());
  EXPECT_FALSE(Row(window, 0, "BTN_STOP")->IsVisible());
  EXPECT_EQ(Row(window, 0, "BTN_START")->GetToolTip(), "点击继续");
  // The bar keeps its place and the speed drops to nothing.
  ASSERT_TRUE(platform::PumpUntil([&] { return RowText(window, 0, "LBL_SPEED") == "0KB/S"; }, 5000));
  const int held = bar->GetValue();
  // At 32 KiB per 20 ms a live transfer would add 20 chunks, about 15%, in 400 ms, so an unchanged
  // bar proves the pause holds.
  platform::PumpUntil([] { return false; }, 400);
  EXPECT_EQ(bar->GetValue(), held);
  EXPECT_LT(held, 100);

  Click(window, Row(window, 0, "BTN_START"));
  EXPECT_EQ(RowText(window, 0, "LBL_DISP"), "正在下载");
  EXPECT_FALSE(Row(window, 0, "BTN_START")->IsVisible());
  EXPECT_TRUE(Row(window, 0, "BTN_STOP")->IsVisible());
  ASSERT_TRUE(Closed());
  // One request means the resume continued the open transfer instead of starting the file again.
  EXPECT_EQ(bigRequests.load(), 1);  // the same transfer went on
  EXPECT_EQ(fs::file_size(program + "/big.bin"), kBig);
  EXPECT_EQ(installed.size(), 1u);
}

TEST_F(DownLoadWndTest, DeleteRemovesTheRowAndCloseEndsEverything) {
  Publish("landlord", "1.0.0", {{"big.bin", std::string(kBig, 'z')}});
  Publish("zenvochess", "1.0.0", {{"big.bin", std::string(kBig, 'z')}});
  SetVersions("1.0.0");
  StartSlowServer();
  NeedsUpdate("landlord");
  NeedsUpdate("zenvochess");
  CDownLoadWnd* window = Open(u"landlord", u"LandLord.exe", kLandlord, 40);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(Open(u"zenvochess", u"ZenvoChess.exe", kChess, 50), window);
  ASSERT_EQ(window->RowCount(), 2u);
  EXPECT_EQ(RowText(window, 1, "LBL_NAME"), "中国象棋");
  // Button tags hold the row index, which is how a click finds its row.
  EXPECT_EQ(Row(window, 1, "BTN_START")->GetTag(), 1u);

  Click(window, Row(window, 0, "BTN_DELETE"));
  ASSERT_EQ(window->RowCount(), 1u);
  // The row leaves both the visible list and the download model, and the two stay in the same
  // order.
  ASSERT_EQ(window->Downloads().RowCount(), 1u);
  EXPECT_EQ(window->Downloads().Row(0).name, "zenvochess");
  EXPECT_EQ(RowText(window, 0, "LBL_NAME"), "中国象棋");
  // The rows are numbered again: the buttons of the remaining row act on it.
  EXPECT_EQ(window->RowAt(0)->GetTag(), 0u);
  EXPECT_EQ(Row(window, 0, "BTN_STOP")->GetTag(), 0u);
  // Waiting for the size makes sure the chess transfer is running before it is paused.
  ASSERT_TRUE(platform::PumpUntil([&] { return RowText(window, 0, "LBL_SIZE") == "4.00M"; }, 30000));
  Click(window, Row(window, 0, "BTN_STOP"));
  EXPECT_EQ(RowText(window, 0, "LBL_DISP"), "暂停下载");

  Click(window, window->FindControl<CButtonUI>("BTN_CLOSE"));
  ASSERT_TRUE(Closed());
  EXPECT_TRUE(installed.empty());
  // Closing with the only row paused installs nothing and announces nothing.
  EXPECT_FALSE(fs::exists(program + "/big.bin"));
}

TEST_F(DownLoadWndTest, ABrokenDownloadShowsTheErrorAndStartRetries) {
  Publish("landlord", "1.0.0", kLandlordFiles);
  SetVersions("1.0.0");
  Start();
  NeedsUpdate("landlord");
  // The served file does not match its published MD5.
  std::string published;
  for (const auto& entry : fs::recursive_directory_iterator(web + "/update/landlord"))
    if (entry.path().filename() == "landlord.dat") published = entry.path().string();
  ASSERT_FALSE(published.empty());
  // The served copy no longer matches its published MD5, so the download fails its check.
  PutFile(published, "damaged");

  CDownLoadWnd* window = Open(u"landlord", u"LandLord.exe", kLandlord, 40);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(platform::PumpUntil([&] { return RowText(window, 0, "LBL_DISP") == "出错[99]"; }, 30000));
  EXPECT_TRUE(Row(window, 0, "BTN_START")->IsVisible());
  EXPECT_FALSE(Row(window, 0, "BTN_STOP")->IsVisible());
  EXPECT_EQ(Row(window, 0, "BTN_START")->GetToolTip(), "点击重试:landlord.dat");

  // Restoring the right content before the retry lets the second attempt pass the MD5 check and
  // install.
  PutFile(published, kLandlordFiles.at("landlord.dat"));
  Click(window, Row(window, 0, "BTN_START"));
  EXPECT_EQ(RowText(window, 0, "LBL_DISP"), "正在下载");
  ASSERT_TRUE(Closed());
  EXPECT_EQ(FileText(program + "/landlord.dat"), kLandlordFiles.at("landlord.dat"));
  EXPECT_EQ(installed.size(), 1u);
}

// The download window has no maximise box, but a window manager may make it larger: its rows
// and buttons follow, and nothing leaves the window on the way back to its size.
TEST_F(DownLoadWndTest, ResizingKeepsEveryControlInsideTheWindow) {
  // A dead update address keeps both rows idle, so only the layout is under test.
  Start({DeadAddress()});
  CDownLoadWnd* window = Open(u"landlord", u"LandLord.exe", kLandlord, 40);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(Open(u"zenvochess", u"ZenvoChess.exe", kChess, 50), window);
  window->ShowWindow(true);
  EXPECT_FALSE(window->CanMaximize());
  struct Size {
    int width, height;
  };
  // Returning to 800x572 after growing checks the way back; 640x480 is below the skin's minimum
  // and is expected to settle at 800x572.
  for (const Size size : {Size{800, 572}, Size{1280, 900}, Size{800, 572}, Size{640, 480}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    window->ResizeClient(size.width, size.height);
    // Never below the skin's smallest size.
    ASSERT_TRUE(WaitForClientSize(*window, std::max(size.width, 800), std::max(size.height, 572)));
    // ControlsOutside names every control lying outside the client area; the list must be empty.
    EXPECT_EQ(ControlsOutside(*window), std::vector<std::string>{});
  }
}

// The manual download (the game's full installer) opens in the browser; without one a message
// box says so with the installer's address.
TEST_F(DownLoadWndTest, TheManualDownloadSaysWhenNoBrowserCanBeStarted) {
  // The message box comes from the hall's skin folder in the program directory.
  std::filesystem::copy(SourceDirectory() + "/skin", program + "/skin",
                        std::filesystem::copy_options::recursive);
  // The manual download test points skins at the program directory copy made above.
  CManagerUI::SetDefaultSkinFolder(program + "/skin");
  CManagerUI::SetResourceRoot(program);
  Publish("landlord", "1.0.0", kLandlordFiles);
  SetVersions("1.0.0");
  Start();
  NeedsUpdate("landlord");
  CDownLoadWnd* window = Open(u"landlord", u"LandLord.exe", kLandlord, 40);
  ASSERT_NE(window, nullptr);
  std::vector<std::string> opened;
  windows::SetBrowserOpener([&](const std::string& address) {
    opened.push_back(address);
    return false;
  });
  ASSERT_TRUE(Row(window, 0, "BTN_GWXZ")->Activate());
  // Cleared again so no later test gets this opener.
  windows::SetBrowserOpener({});
  ASSERT_EQ(opened.size(), 1u);
  // The installer address carries the version with underscores, under the game's `__install`
  // folder.
  EXPECT_NE(opened[0].find("/landlord/1_0_0/__install/landlord.exe"), std::string::npos) << opened[0];
  const platform::WindowHandle box = platform::FindWindow("FrmMessageBoxWnd");
  ASSERT_NE(box, 0u);
  CWindowBase* said = CWindowBase::FromHandle(box);
  EXPECT_EQ(said->FindControl<CLabelUI>("TXT_CONTENT")->GetText(),
            "无法启动浏览器，请在浏览器中打开：" + opened[0]);
  said->Close(0);
  // Waits up to 2 s for the box to go so it cannot linger into the next test.
  platform::PumpUntil([] { return platform::FindWindow("FrmMessageBoxWnd") == 0; }, 2000);
}

TEST_F(DownLoadWndTest, TwoRowsMidDownloadPicture) {
  Start({DeadAddress()});
  CDownLoadWnd* window = Open(u"landlord", u"LandLord.exe", kLandlord, 40);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(Open(u"zenvochess", u"ZenvoChess.exe", kChess, 50), window);
  tagDownloadRefresh state;
  state.rows.push_back({0, "12.46M", "1.3M/S", "正在下载", 63.52f, "63.52%", std::nullopt, false});
  state.rows.push_back({1, "3/11", "486KB/S", "正在下载", 21.07f, "21.07%", std::nullopt, false});
  // A hand-built refresh fills the rows directly, bypassing any server, so the picture shows fixed
  // mid-download values.
  window->ApplyRefresh(state);
  EXPECT_EQ(RowText(window, 0, "LBL_SPEED"), "1.3M/S");
  // The bar holds a whole number, so 21.07 is shown as value 21.
  EXPECT_EQ(Row<CProgressUI>(window, 1, "PRO_DOWN")->GetValue(), 21);

  const std::string picture = program + "/download.png";
  ASSERT_TRUE(window->SaveToPng(picture));
  // More than 10000 bytes shows the image holds drawn content, not an empty frame.
  EXPECT_GT(fs::file_size(picture), 10000u);
  if (const char* folder = std::getenv("ZENVO_SCREENSHOT_DIR"))
    window->SaveToPng(std::string(folder) + "/download.png");
}
