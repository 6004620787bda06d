#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/DesktopServices.h"
#include "tests/update/LoopbackServer.h"
#include "tests/update/UpdateFixture.h"
#include "update/GlobalUnits.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

const FileSet kRelease100 = {{"Dired", "launcher 1"}, {"skin/main.xml", "<skin/>"}, {"readme.txt", "hello"}};

class GlobalUnitsTest : public UpdateFixture {};

}  // namespace

TEST_F(GlobalUnitsTest, FindItemLowerCasesAndRefusesPaths) {
  Start();
  CUpdateItem* item = units->FindItem("LandLord");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Name(), "landlord");
  EXPECT_EQ(units->FindItem("landlord"), item);
  EXPECT_TRUE(item->IsGame());
  EXPECT_FALSE(units->FindItem("Plaza")->IsGame());
  EXPECT_EQ(units->FindItem(std::string(40, 'a'))->Name(), std::string(31, 'a'));
  for (const char* bad : {"", "..", "a/b", "..\\x"}) EXPECT_EQ(units->FindItem(bad), nullptr) << bad;
}

TEST_F(GlobalUnitsTest, CheckComparesVersionsAndFiles) {
  Publish("plaza", "1.0.1", kRelease100);
  Publish("plaza", "1.0.2", kRelease100);
  Publish("landlord", "2.0", {{"landlord.dat", "data"}});
  const struct {
    const char* name;
    const char* platformVersion;
    const char* gameVersion;  // null: the game is not in "UserSet.ini"
    bool client;              // a stamped game client is there
    bool missingFile;         // the installed list names a file that is gone
    int status;
  } cases[] = {
      {"plaza", "1.0.2", nullptr, false, false, kCheckCurrent},
      {"plaza", "1.0.1", nullptr, false, false, kCheckUpdate},  // 1.0.2 is newer than 1.0.1
      {"plaza", "0.9", nullptr, false, false, kCheckUpdate},
      {"plaza", "1.0.3", nullptr, false, false, kCheckCurrent},  // ahead of the server
      {"plaza", "1.0.2", nullptr, false, true, kCheckUpdate},
      {"landlord", "1.0.2", "2.0", true, false, kCheckCurrent},
      {"landlord", "1.0.2", "2.0", false, false, kCheckUpdate},   // no client executable
      {"landlord", "1.0.2", nullptr, true, false, kCheckUpdate},  // never installed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + c.platformVersion);
    fs::remove_all(program);
    fs::create_directories(program);
    platform::SetCurrentDirectory(program);
    PutFile(program + "/Config.ini", "{}");
    std::map<std::string, std::string> games;
    if (c.gameVersion) games[c.name] = c.gameVersion;
    SetVersions(c.platformVersion, games);
    if (c.client) InstallGameClient(c.name);
    const FileSet installed =
        std::string(c.name) == "plaza" ? kRelease100 : FileSet{{"landlord.dat", "data"}};
    Install(installed, c.name);
    if (c.missingFile) fs::remove(program + "/readme.txt");
    Start();
    const int before = server.RequestCount();
    CUpdateItem* item = units->FindItem(c.name);
    EXPECT_EQ(units->CheckItem(item), c.status);
    EXPECT_EQ(item->CheckStatus(), c.status);
    if (c.status == kCheckCurrent && !c.missingFile) {
      EXPECT_EQ(server.RequestCount() - before, 1);  // "version.txt" only
    }
    // A stored status is returned without asking again.
    const int asked = server.RequestCount();
    EXPECT_EQ(units->CheckItem(item), c.status);
    EXPECT_EQ(server.RequestCount(), asked);
  }
}

TEST_F(GlobalUnitsTest, FirstCheckOfAProcessComparesWithZero) {
  Publish("plaza", "1.0.2", kRelease100);
  SetVersions("1.0.2");
  Install(kRelease100, "plaza");
  Start({Base()}, /*settled=*/false);
  CUpdateItem* item = units->FindItem("plaza");
  EXPECT_EQ(units->CheckItem(item), kCheckUpdate);
  EXPECT_TRUE(units->IsSettled());
  // The launcher lets the file comparison decide: every file matches.
  EXPECT_EQ(units->PrepareItem(item, false), kSyncNothing);
  EXPECT_TRUE(item->DownloadList().empty());
  EXPECT_EQ(item->CheckStatus(), kCheckCurrent);
}

TEST_F(GlobalUnitsTest, PrepareListsExactlyTheFilesWhoseMd5Differs) {
  Publish("plaza", "1.0.0", kRelease100);
  FileSet local = kRelease100;
  local["skin/main.xml"] = "<old/>";
  local.erase("readme.txt");
  Install(local);  // no installed list: files are compared by their MD5 on disk
  Start();
  CUpdateItem* item = units->FindItem("plaza");
  ASSERT_EQ(units->CheckItem(item), kCheckUpdate);
  ASSERT_EQ(units->PrepareItem(item, true), kSyncFiles);
  const auto records = item->DownloadList();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (tagDownloadRecord{"plaza/1_0_0/readme.txt", "readme.txt", Md5Of("hello")}));
  EXPECT_EQ(records[1].remote, "plaza/1_0_0/skin/main.xml");
  EXPECT_EQ(records[1].local, "skin/main.xml");
  EXPECT_EQ(units->PrepareItem(item, true), kSyncFiles);  // stored
  EXPECT_EQ(item->CheckStatus(), kCheckUpdate);

  // With an installed list the list's MD5 counts, not the file's.
  Install(kRelease100, "plaza");
  PutFile(program + "/skin/main.xml", "<changed by hand/>");
  Start();
  item = units->FindItem("plaza");
  ASSERT_EQ(units->CheckItem(item), kCheckUpdate);
  EXPECT_EQ(units->PrepareItem(item, true), kSyncNothing);
  EXPECT_TRUE(item->DownloadList().empty());
  EXPECT_EQ(item->CheckStatus(), kCheckCurrent);
}

TEST_F(GlobalUnitsTest, ChangeFolderWalkTakesTheNewestVersionThatChangedAFile) {
  FileSet release = {{"a.txt", "a0"}, {"b.txt", "b0"}, {"c.txt", "c0"}, {"d.txt", "d0"}};
  Publish("plaza", "1.0.0", release);
  release["b.txt"] = "b1";
  Publish("plaza", "1.0.1", release);
  release["c.txt"] = "c2";
  Publish("plaza", "1.0.2", release);
  Install({{"a.txt", "a0"}, {"b.txt", "b0"}, {"c.txt", "c0"}});  // d.txt is missing
  Start();
  CUpdateItem* item = units->FindItem("plaza");
  ASSERT_EQ(units->CheckItem(item), kCheckUpdate);
  ASSERT_EQ(units->PrepareItem(item, true), kSyncFiles);
  std::map<std::string, std::string> remotes;
  for (const auto& r : item->DownloadList()) remotes[r.local] = r.remote;
  EXPECT_EQ(remotes, (std::map<std::string, std::string>{{"b.txt", "plaza/1_0_1/b.txt"},
                                                         {"c.txt", "plaza/1_0_2/c.txt"},
                                                         {"d.txt", "plaza/1_0_0/d.txt"}}));
  EXPECT_EQ(units->FindChangeFolder(item, "C.TXT"), "1_0_2");  // without regard to case
  EXPECT_EQ(units->FindChangeFolder(item, "a.txt"), "1_0_0");
}

TEST_F(GlobalUnitsTest, AVersionThatNeedsTheInstallerYieldsTheInstallerRecord) {
  Publish("landlord", "1.0.0", {{"landlord.dat", "v1"}});
  Publish("landlord", "1.1.0", {{"landlord.dat", "v2"}}, "#!/bin/sh\nexit 0\n");
  const std::string installerMd5 = Md5Of("#!/bin/sh\nexit 0\n");
  const tagDownloadRecord installer{"landlord/1_1_0/__install/landlord.exe", "__install/landlord.exe",
                                    installerMd5};

  // Installed at 1.0.0: the changed file can only come through the installer.
  SetVersions("1.0.0", {{"landlord", "1.0.0"}});
  InstallGameClient("landlord");
  Install({{"landlord.dat", "v1"}}, "landlord");
  Start();
  CUpdateItem* item = units->FindItem("landlord");
  ASSERT_EQ(units->CheckItem(item), kCheckUpdate);
  ASSERT_EQ(units->PrepareItem(item, true), kSyncFiles);
  EXPECT_EQ(item->DownloadList(), std::vector<tagDownloadRecord>{installer});
  EXPECT_EQ(item->InstallerMd5(), installerMd5);

  // Never installed: the installer straight away, with the MD5 of the newest change list.
  SetVersions("1.0.0");
  Start();
  item = units->FindItem("landlord");
  ASSERT_EQ(units->CheckItem(item), kCheckUpdate);
  ASSERT_EQ(units->PrepareItem(item, false), kSyncFiles);
  EXPECT_EQ(item->DownloadList(), std::vector<tagDownloadRecord>{installer});
  EXPECT_FALSE(item->FileListText().empty());
}

TEST_F(GlobalUnitsTest, RetryRuleMovesOnceToTheNextAddress) {
  Publish("plaza", "1.0.0", kRelease100);
  // The second address answers, but has no such file; the first does not answer at all.
  Start({DeadAddress() + "/update", Base()}, /*settled=*/false);
  CUpdateItem* item = units->FindItem("plaza");
  item->SetVersions({"9.9.9"});
  const int before = server.RequestCount();
  EXPECT_EQ(units->FetchFileList(item), -1);
  // First address, second address, second address again; no fourth attempt.
  EXPECT_EQ(server.RequestCount() - before, 2);
  EXPECT_EQ(units->CurrentUpdateAddress(), "");  // past the last address

  // Once settled, a failure gives up after the first attempt.
  Start({Base(), DeadAddress() + "/update"}, /*settled=*/true);
  item = units->FindItem("plaza");
  item->SetVersions({"9.9.9"});
  const int settledBefore = server.RequestCount();
  EXPECT_EQ(units->FetchFileList(item), -1);
  EXPECT_EQ(server.RequestCount() - settledBefore, 1);
  EXPECT_EQ(units->CurrentUpdateAddress(), Base());
}

TEST_F(GlobalUnitsTest, ACheckThatGivesUpSettlesOnTheFirstAddressAndChecksAgainLater) {
  Publish("plaza", "1.0.0", kRelease100);
  const std::string dead = DeadAddress() + "/update";
  Start({dead, DeadAddress() + "/update"}, /*settled=*/false);
  CUpdateItem* item = units->FindItem("plaza");
  EXPECT_EQ(units->CheckItem(item), kCheckCurrent);
  EXPECT_EQ(item->CheckStatus(), kCheckUnknown);  // a later call checks again
  EXPECT_TRUE(units->IsSettled());
  EXPECT_EQ(units->CurrentUpdateAddress(), dead);
  // Settled now: the next check that fails keeps its answer.
  EXPECT_EQ(units->CheckItem(item), kCheckCurrent);
  EXPECT_EQ(item->CheckStatus(), kCheckCurrent);
}

TEST_F(GlobalUnitsTest, StartPrepareBuildsTheListOnAThreadOfItsOwn) {
  Publish("plaza", "1.0.0", kRelease100);
  Start();
  CUpdateItem* item = units->FindItem("plaza");
  ASSERT_EQ(units->CheckItem(item), kCheckUpdate);
  units->StartPrepare("PLAZA");
  // A second preparation while the first runs (or after it) gets the stored status.
  int status = kSyncPreparing;
  for (int i = 0; i < 6000 && (status == kSyncPreparing || status == kSyncNone); ++i) {
    status = units->PrepareItem(item, true);
    if (status == kSyncPreparing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(status, kSyncFiles);
  EXPECT_EQ(item->DownloadList().size(), kRelease100.size());
}

TEST_F(GlobalUnitsTest, ClearWebLoginClearsTheSiteCookies) {
  Start();
  std::string cleared;
  platform::SetCookieClearer([&](const std::string& url) {
    cleared = url;
    return true;
  });
  EXPECT_TRUE(units->ClearWebLogin());
  EXPECT_EQ(cleared, deployment::kWebSiteAddress);
  platform::SetCookieClearer(nullptr);
  EXPECT_FALSE(units->ClearWebLogin());
}
