// The launcher's and the download window's pieces that do not draw: applying a downloaded
// update folder, the update thread against the stand-in update server, the hall hand-over,
// the saved accounts and the download rows' texts.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Desktop.h"
#include "platform/HandOverSecret.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "platform/TextCodec.h"
#include "shell/HallCommandLine.h"
#include "shell/KQEncrypt.h"
#include "shell/KQRegKey.h"
#include "tests/update/UpdateFixture.h"
#include "update/DownloadList.h"
#include "update/HallHandOver.h"
#include "update/LauncherUpdate.h"
#include "update/SavedAccounts.h"
#include "update/UpdateFolder.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

// CHallHandOver keeps the update-pending flag in static state, so each test clears it here;
// otherwise a set flag would add "c":"plaza" to later tests' command lines.
class StartupPiecesTest : public UpdateFixture {
 protected:
  void TearDown() override {
    CHallHandOver::SetUpdatePending(false);
    UpdateFixture::TearDown();
  }
};

// The hall's published release; tests install it as it is or with one file altered, so that the
// check finds that file different.
const FileSet kHall = {{"Halvix.dat", "hall v1"}, {"skin/login.xml", "<Window/>"}};

}  // namespace

// ApplyUpdateFolder takes one folder name under __download and moves that folder's contents over
// the program directory. It returns kUpdateFolderRefused, without touching any file, for: empty
// and dot names, parent names, absolute paths, names with either slash, a drive-like "c:x", a
// symlink and a missing folder.
TEST_F(StartupPiecesTest, UpdateFolderMovesOverTheProgramDirectoryAndRefusesOtherNames) {
  PutFile(program + "/__download/plaza/skin/login.xml", "new skin");
  PutFile(program + "/__download/plaza/Halvix.dat", "new data");
  PutFile(program + "/skin/login.xml", "old skin");
  PutFile(program + "/outside/x/file", "must stay");
  PutFile(program + "/__download/x/file", "must stay");
  // The link leads out of __download to outside/x; the file there must still exist after "link" is
  // refused.
  fs::create_directory_symlink(program + "/outside/x", program + "/__download/link");

  for (const char* name : {"../x", "..", ".", "", "/tmp", "a/b", "a\\b", "c:x", "link", "missing"}) {
    EXPECT_EQ(ApplyUpdateFolder(name), kUpdateFolderRefused) << name;
  }
  EXPECT_EQ(FileText(program + "/outside/x/file"), "must stay");
  EXPECT_EQ(FileText(program + "/__download/x/file"), "must stay");

  // A full move returns 0; the blocked case below returns 1 with one file left behind.
  EXPECT_EQ(ApplyUpdateFolder("plaza"), 0);
  EXPECT_EQ(FileText(program + "/skin/login.xml"), "new skin");
  EXPECT_EQ(FileText(program + "/Halvix.dat"), "new data");
  // Moved files leave the download folder, so a later apply finds only what failed before.
  EXPECT_FALSE(fs::exists(program + "/__download/plaza/Halvix.dat"));

  // A file that cannot be moved stays in the download folder for the next start.
  PutFile(program + "/__download/plaza/blocked/file", "waiting");
  // A plain file named "blocked" stands where blocked/file needs a folder, so that one file cannot
  // be moved.
  PutFile(program + "/blocked", "a file where a folder is needed");
  EXPECT_EQ(ApplyUpdateFolder("plaza"), 1);
  EXPECT_EQ(FileText(program + "/__download/plaza/blocked/file"), "waiting");
  EXPECT_EQ(FileText(program + "/blocked"), "a file where a folder is needed");
}

// Runs the launcher's update thread against a current install and against one with a changed file.
// It checks which of the two messages the thread posts to the launcher window and how many files
// it leaves in the item's download list.
TEST_F(StartupPiecesTest, UpdateThreadPostsWhetherTheLauncherMustUpdate) {
  Publish("plaza", "1.0.0", kHall);
  struct Case {
    const char* name;
    bool fileChanged;
    std::uint32_t expected;
  } cases[] = {{"up to date", false, kWmUpdateCurrent}, {"one file changed", true, kWmUpdateNeeded}};
  for (const auto& c : cases) {
    FileSet installed = kHall;
    // Only Halvix.dat differs from the published "hall v1", so the changed case expects a download
    // list of exactly one file.
    if (c.fileChanged) installed["Halvix.dat"] = "hall v0";
    Install(installed, "plaza");
    SetVersions("1.0.0");
    Start({Base()}, false);  // a fresh process: the first check compares with "0"
    std::uint32_t posted = 0;
    // The thread posts to this window's handle. The handler keeps only the two result messages, so
    // other traffic cannot end the wait below.
    platform::MessageWindow launcher("PlazaUpdate", "Zenvo游戏中心",
                                     [&](std::uint32_t message, platform::WParam, platform::LParam) {
                                       if (message == kWmUpdateNeeded || message == kWmUpdateCurrent)
                                         posted = message;
                                       return platform::LResult{0};
                                     });
    CUpdateItem* plaza = units->FindItem("plaza");
    ASSERT_TRUE(StartLauncherUpdateThread(*units, *plaza, launcher.Handle()));
    // PumpUntil runs the message loop so that the posted message is dispatched, and gives up after
    // 60000 ms.
    ASSERT_TRUE(platform::PumpUntil([&] { return posted != 0; }, 60000)) << c.name;
    EXPECT_EQ(posted, c.expected) << c.name;
    // Only the changed file is to be downloaded.
    EXPECT_EQ(plaza->DownloadList().size(), c.fileChanged ? 1u : 0u) << c.name;

    // StartUpdate works from the list the thread left: one file gives Started, an empty list gives
    // NothingToDownload.
    CLauncherUpdate update;
    EXPECT_EQ(update.StartUpdate(*units), c.fileChanged ? CLauncherUpdate::StartResult::Started
                                                        : CLauncherUpdate::StartResult::NothingToDownload);
  }
}

// A launcher update from start to Ready: its texts, the Downloaded step and the pending flag that
// the hall command line then carries.
TEST_F(StartupPiecesTest, LauncherUpdateRunsToReadyAndSetsTheHandOverFlag) {
  Publish("plaza", "1.0.0", kHall);
  FileSet installed = kHall;
  installed["skin/login.xml"] = "old";
  Install(installed, "plaza");
  SetVersions("1.0.0");
  Start({Base()}, false);
  CUpdateItem* plaza = units->FindItem("plaza");
  // The synchronous check finds skin/login.xml different from the published one and returns
  // kCheckUpdate, which fills the download list that StartUpdate needs.
  ASSERT_EQ(RunLauncherUpdateCheck(*units, *plaza), kCheckUpdate);

  CLauncherUpdate update;
  ASSERT_EQ(update.StartUpdate(*units), CLauncherUpdate::StartResult::Started);
  // A second StartUpdate on the same object reports AlreadyStarted.
  EXPECT_EQ(update.StartUpdate(*units), CLauncherUpdate::StartResult::AlreadyStarted);
  // TaskCount is 1, the one changed file, so the start text reads 0 of 1.
  EXPECT_EQ(UpdateStartText(update.TaskCount()), "已经更新 0/1 个文件");
  bool downloaded = false;
  tagLauncherStep step;
  // Refresh is polled from the message loop. A Downloaded step, when one is seen, carries the done
  // text and progress 100. The loop stops on Ready or on Failed, and only Ready passes the check
  // after it.
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        step = update.Refresh();
        if (step.kind == tagLauncherStep::Kind::Downloaded) {
          downloaded = true;
          EXPECT_EQ(step.text, kUpdateDoneText);
          EXPECT_EQ(step.progress, 100);
        }
        return step.kind == tagLauncherStep::Kind::Ready || step.kind == tagLauncherStep::Kind::Failed;
      },
      60000));
  EXPECT_EQ(step.kind, tagLauncherStep::Kind::Ready);
  EXPECT_TRUE(downloaded);
  // Reaching Ready sets the pending flag, and the sign-in line then names the item with
  // "c":"plaza".
  EXPECT_TRUE(CHallHandOver::IsUpdatePending());
  const std::string line = CHallHandOver::SignInCommandLine(u"a", u"b", false, false);
  EXPECT_NE(line.find("\"c\":\"plaza\""), std::string::npos);
  DropHandOver(line);
}

TEST(StartupTextsTest, LauncherTexts) {
  // The progress text adds the current file in brackets after the counts. The failure text wraps
  // the error code, counts and file in a retry link.
  EXPECT_EQ(UpdateProgressText(2, 5, "skin/a.png"), "已经更新 2/5 个文件 [skin/a.png]");
  EXPECT_EQ(UpdateFailureText(99, 0, 3, "Halvix.dat"),
            "<u><a>更新失败[99],已更新 0/3 个文件 [Halvix.dat] 点击重试</a></u>");
  EXPECT_EQ(VersionText(0x0001000200030004ull, "1.0.3"), "当前版本:1.2.3.4,1.0.3");
  EXPECT_EQ(VersionText(0, ""), "当前版本:,0");
}

// Sizes are shown in MiB with two decimals: 5.5 MiB is "5.50M", and 1000 bytes is under 0.005 MiB,
// so "0.00M". Speeds stay in KB/S up to 1023 and switch to M/S with one decimal from 1024, so
// 2560/1024 gives "2.5M/S". ItemNameOfProcess lowercases the name and cuts it at the first dot.
TEST(StartupTextsTest, DownloadRowTexts) {
  struct Case {
    std::string actual, expected;
  } cases[] = {
      {DownloadSizeText(1024 * 1024), "1.00M"},
      {DownloadSizeText(5 * 1024 * 1024 + 512 * 1024), "5.50M"},
      {DownloadSizeText(1000), "0.00M"},
      {DownloadCountText(3, 12), "3/12"},
      {DownloadPercentText(0.0f), "0.00%"},
      {DownloadPercentText(42.126f), "42.13%"},
      {DownloadPercentText(100.0f), "100.00%"},
      {DownloadSpeedText(0), "0KB/S"},
      {DownloadSpeedText(1023), "1023KB/S"},
      {DownloadSpeedText(1024), "1.0M/S"},
      {DownloadSpeedText(2560), "2.5M/S"},
      {DownloadErrorText(99), "出错[99]"},
      {DownloadErrorText(7), "出错[7]"},
      {DownloadRetryTooltip("landlord.dat"), "点击重试:landlord.dat"},
      {InstallErrorText(3), "安装出错[3]"},
      {CDownloadList::ItemNameOfProcess("LandLord.exe"), "landlord"},
      {CDownloadList::ItemNameOfProcess("chess.game.exe"), "chess"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// The sign-in line is a space, a JSON object with sorted keys and a newline. "a" follows the
// automatic flag, "m" follows remember, "n" holds the account and "k" holds the key. "c":"plaza"
// appears only while an update is pending. The password never appears in the line.
TEST_F(StartupPiecesTest, HandOverCommandLinesAreExact) {
  // A filler of the hand-over key's length stands in for the random key, so that whole lines can
  // be compared.
  const std::string key(platform::kHandOverKeyLength, '#');
  struct Case {
    std::u16string account;
    bool remember, automatic, pending;
    std::string expected;
  } cases[] = {
      {u"player", false, false, false, " {\"a\":false,\"k\":\"" + key + "\",\"m\":false,\"n\":\"player\"}\n"},
      {u"player", true, true, false, " {\"a\":true,\"k\":\"" + key + "\",\"m\":true,\"n\":\"player\"}\n"},
      {u"棋手", true, false, true,
       " {\"a\":false,\"c\":\"plaza\",\"k\":\"" + key + "\",\"m\":true,\"n\":\"棋手\"}\n"},
  };
  for (const auto& c : cases) {
    CHallHandOver::SetUpdatePending(c.pending);
    std::string line = CHallHandOver::SignInCommandLine(c.account, u"pw", c.remember, c.automatic);
    const auto parsed = ParseHallCommandLine(line);
    ASSERT_TRUE(parsed);
    // The key is random per hand-over: compare everything else.
    const auto at = line.find(parsed->secretKey);
    ASSERT_NE(at, std::string::npos);
    // Puts the filler where the random key was, so the rest of the line must match exactly.
    line.replace(at, parsed->secretKey.size(), key);
    EXPECT_EQ(line, c.expected);
    // TakeHandOverPassword recovers the password from the parsed hand-over, although the line does
    // not carry it.
    EXPECT_EQ(TakeHandOverPassword(*parsed), u"pw");
  }
  // RemoveSpaces drops every space, inner ones too, so a name of spaces alone becomes empty.
  EXPECT_EQ(CHallHandOver::RemoveSpaces(u" 小 王 "), u"小王");
  EXPECT_EQ(CHallHandOver::RemoveSpaces(u"   "), u"");
}

// With no hall program in place, StartHall fails and writes the process error to log.dat. The
// runtime directory holds as many entries as before, and the pending flag survives.
TEST_F(StartupPiecesTest, MissingHallLeavesLogDat) {
  CHallHandOver::SetUpdatePending(true);
  // Counts the runtime directory's entries before the start, to show afterwards that the failed
  // start left no hand-over entry behind.
  const auto before = std::distance(std::filesystem::directory_iterator(platform::RuntimeDirectory()),
                                    std::filesystem::directory_iterator());
  EXPECT_FALSE(CHallHandOver::StartHall(u"player", u"pw", true, false));
  EXPECT_EQ(FileText(program + "/log.dat"), "CreateProcess error: 2");
  // The password's hand-over went with the failed start.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(platform::RuntimeDirectory()),
                          std::filesystem::directory_iterator()),
            before);
  EXPECT_TRUE(CHallHandOver::IsUpdatePending());  // kept for the next try
  // StartHallForUpdate also fails while the hall program is missing.
  EXPECT_FALSE(CHallHandOver::StartHallForUpdate());
}

// CSavedAccounts reads only the hall product's UserInfo. It lists LastUserID first, reads
// scrambled passwords back as plain text, and Forget removes accounts from the store.
TEST_F(StartupPiecesTest, SavedAccountsComeFromTheHallsKey) {
  {
    // Accounts that tests before this one remembered in this process's settings store.
    CKQRegKey hall;
    if (hall.OpenProductItem(u"Halvix", u"", false)) hall.DeleteKey(u"UserInfo");
  }
  CSavedAccounts saved;
  // With no UserInfo for the hall, Load fails.
  EXPECT_FALSE(saved.Load());
  {
    CKQRegKey userInfo;
    ASSERT_TRUE(userInfo.OpenProductItem(u"Halvix", u"UserInfo", true));
    ASSERT_TRUE(userInfo.WriteDWORD(u"LastUserID", 12));
    // User 7 has a scrambled password; user 12 has automatic logon and no password value.
    CKQRegKey seven = userInfo.CreateSubKey(u"7");
    seven.WriteString(u"UserAccount", u"eighteen_chars_abc");
    seven.WriteScrambledString(u"UserPassword", u"secret7");
    CKQRegKey twelve = userInfo.CreateSubKey(u"12");
    twelve.WriteString(u"UserAccount", u"王五");
    twelve.WriteDWORD(u"LogonAuto", 1);
    CKQRegKey other;
    // This account belongs to another product's UserInfo, so Load must not list it.
    ASSERT_TRUE(other.OpenProductItem(u"Dired", u"UserInfo\\99", true));  // not the hall's
  }
  ASSERT_TRUE(saved.Load());
  // The LastUserID account (12) comes first, followed by the rest (7).
  EXPECT_EQ(saved.ListOrder(), (std::vector<std::uint32_t>{12, 7}));
  EXPECT_EQ(saved.ListHeight(), 65);
  ASSERT_NE(saved.LastAccount(), nullptr);
  EXPECT_EQ(saved.LastAccount()->account, u"王五");
  EXPECT_TRUE(saved.LastAccount()->automatic);
  // No UserPassword value was written for 12, so its password reads as empty.
  EXPECT_EQ(saved.LastAccount()->password, u"");
  EXPECT_EQ(saved.Accounts().at(7).account, u"eighteen_chars_abc");
  // The value stored with WriteScrambledString reads back as the plain "secret7".
  EXPECT_EQ(saved.Accounts().at(7).password, u"secret7");

  // Each Forget returns true for an account that exists. A fresh Load below shows that the
  // accounts left the store, while LastUserID still reads 12.
  EXPECT_TRUE(saved.Forget(7));
  EXPECT_TRUE(saved.Forget(12));
  EXPECT_TRUE(saved.Accounts().empty());
  CSavedAccounts again;
  ASSERT_TRUE(again.Load());
  EXPECT_TRUE(again.Accounts().empty());
  EXPECT_EQ(again.LastUserId(), 12u);
}

namespace {
// Records every RaiseInstalled call as a (kind, server) pair, so the test can tell which row
// raised its room.
struct InstalledRecorder : IInstalledSink {
  void RaiseInstalled(std::uint16_t kindId, std::uint16_t serverId) override {
    raised.emplace_back(kindId, serverId);
  }
  std::vector<std::pair<std::uint16_t, std::uint16_t>> raised;
};
}  // namespace

// Queues an update of landlord and a current chess game. The list downloads and installs them,
// removes both rows, raises the room of the last to finish and asks to close the window.
TEST_F(StartupPiecesTest, DownloadListInstallsQueuedGamesAndClosesAfterTheLast) {
  const FileSet v1 = {{"landlord.dat", "cards v1"}, {"sound/deal.wav", "deal"}};
  FileSet v2 = v1;
  // The new landlord.dat has 300000 bytes: 300000 / 1048576 is about 0.286, shown as "0.29M".
  v2["landlord.dat"] = std::string(300000, 'c');
  Publish("landlord", "1.0.0", v1);
  Publish("landlord", "1.0.1", v2);
  Publish("chess", "2.0", {{"chess.dat", "board"}});
  Install(v1, "landlord");
  Install({{"chess.dat", "board"}}, "chess");
  InstallGameClient("landlord.exe");
  InstallGameClient("chess.exe");
  SetVersions("1.0.0", {{"landlord", "1.0.0"}, {"chess", "2.0"}});
  Start();
  // The hall controller has checked both games before it queues them.
  ASSERT_EQ(units->CheckItem(units->FindItem("landlord")), kCheckUpdate);
  ASSERT_EQ(units->CheckItem(units->FindItem("chess")), kCheckCurrent);

  InstalledRecorder sink;
  CDownloadList list(&sink);
  // "LandLord.exe" maps to the item "landlord" and gets row 0. The same game in another case is
  // queued only once and returns nullopt.
  ASSERT_EQ(list.AddKindDownload("LandLord.exe", "斗地主", 200, 301), std::optional<std::size_t>(0));
  EXPECT_EQ(list.AddKindDownload("landlord.exe", "斗地主", 200, 302), std::nullopt);  // queued once
  ASSERT_EQ(list.AddDownload("chess", "chess.exe", "象棋", 300, 401), std::optional<std::size_t>(1));
  // The manual address is base/name/version/__install/exe, with the dots of the version turned
  // into underscores ("2.0" becomes 2_0).
  EXPECT_EQ(list.ManualDownloadAddress("chess"), Base() + "/chess/2_0/__install/chess.exe");

  std::vector<tagRowRefresh> changes;
  tagDownloadRefresh refresh;
  // Collects every row change from each Refresh until the list reports stopRefresh, or fails after
  // 60000 ms.
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        refresh = list.Refresh();
        changes.insert(changes.end(), refresh.rows.begin(), refresh.rows.end());
        return refresh.stopRefresh;
      },
      60000));
  EXPECT_TRUE(refresh.closeWindow);
  EXPECT_EQ(list.RowCount(), 0u);
  // Only the row that finished last raises its room, the one the hall enters. The chess files
  // all matched, so that row usually finishes first, but a busy machine may finish the download
  // first: the first removal's position tells which (chess is row 1 until landlord leaves).
  std::optional<std::size_t> firstRemoved;
  for (const auto& change : changes) {
    if (change.removed && !firstRemoved) firstRemoved = change.row;
  }
  ASSERT_TRUE(firstRemoved);
  const auto lastFinished = *firstRemoved == 1 ? std::pair<std::uint16_t, std::uint16_t>(200, 301)
                                               : std::pair<std::uint16_t, std::uint16_t>(300, 401);
  ASSERT_EQ(sink.raised.size(), 1u);
  EXPECT_EQ(sink.raised[0], lastFinished);
  EXPECT_EQ(FileText(program + "/landlord.dat"), v2.at("landlord.dat"));
  // Installing the update also records the new landlord version in the configuration.
  EXPECT_EQ(config->GetGameVersion("landlord"), "1.0.1");

  int removed = 0;
  bool sizeShown = false, installing = false;
  for (const auto& change : changes) {
    if (change.size) {
      sizeShown = true;
      EXPECT_EQ(*change.size, "0.29M");  // the one changed file
    }
    if (change.status && *change.status == kInstallingText) installing = true;
    if (change.removed) {
      ++removed;
      // A row is removed only with the installed status and a full bar.
      EXPECT_EQ(change.status, std::optional<std::string>(kInstalledText));
      EXPECT_EQ(change.bar, std::optional<float>(100.0f));
    }
  }
  EXPECT_EQ(removed, 2);
  EXPECT_TRUE(installing);
  EXPECT_TRUE(sizeShown);
  // After the update, the address follows the installed version 1.0.1.
  EXPECT_EQ(list.ManualDownloadAddress("landlord"), Base() + "/landlord/1_0_1/__install/landlord.exe");
  list.Close();
  // After Close the list accepts no more downloads, even a game it had before.
  EXPECT_EQ(list.AddDownload("chess", "chess.exe", "象棋", 300, 401), std::nullopt);  // closing
}
