/*
 * Drives CDownloadJob end to end against a loopback HTTP server that the UpdateFixture fills with
 * published versions. A job gets its tasks either by StartPreparation or by AddTask from a
 * prepared item's download list; Advance starts the transfers, Progress is polled like the
 * download window, and Install runs once everything is downloaded. The cases check where the files
 * end up, which version is recorded, retries and address fallback, pause and resume, refused paths
 * and links, the installer's MD5 check, and the transfer deadline.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "tests/update/LoopbackServer.h"
#include "tests/update/UpdateFixture.h"
#include "update/DownloadJob.h"
#include "update/LauncherUpdate.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

class DownloadJobTest : public UpdateFixture {
 protected:
  // Refreshes like the download window until the job has finished or failed, installing once
  // everything is downloaded. Returns the last progress record.
  tagDownloadProgress RunJob(CDownloadJob& job) {
    tagDownloadProgress progress;
    // A minute of wall time bounds the loop, so a stuck job ends the test with the last progress
    // seen instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const int current = job.Progress(progress);
      // A negative result means that no progress record is available yet (an idle job gives -1),
      // so the loop keeps polling.
      if (current < 0) continue;
      // Install is called only when both the display state and the job state report the downloaded
      // stage.
      if (progress.displayState == CDownloadJob::kShowTaskDone && job.State() == CDownloadJob::kDownloaded) {
        job.Install();
      }
      if (progress.displayState == CDownloadJob::kShowFailed && job.State() == CDownloadJob::kFailed) break;
      // A finished display whose code is still -1 does not end the loop; any other code does.
      if (progress.displayState == CDownloadJob::kShowFinished && progress.code != -1) break;
    }
    return progress;
  }

  // Checks and prepares the item `name` (an update with files to download) and returns a job
  // with one task per download record, not yet advanced; null after a failed expectation.
  std::shared_ptr<CDownloadJob> PreparedJob(const std::string& name) {
    CUpdateItem* item = units->FindItem(name);
    // The check must report an update and the preparation must choose file syncing before the
    // item's download list is filled.
    EXPECT_EQ(units->CheckItem(item), kCheckUpdate);
    EXPECT_EQ(units->PrepareItem(item, true), kSyncFiles);
    auto job = CDownloadJob::Create(name);
    // Each record carries a remote path, a local path and an expected MD5, and AddTask refuses a
    // local path it will not write.
    for (const auto& r : item->DownloadList()) {
      if (!job->AddTask(r.remote, r.local, r.md5)) {
        ADD_FAILURE() << "refused " << r.local;
        return nullptr;
      }
    }
    return job;
  }

  // Polls until `done` holds (or a minute has passed).
  template <class Condition>
  static bool WaitFor(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
};

// Virtual time for the life of a scope: waits of the job (the preparation's five seconds, a
// transfer's deadline) pass as the test moves the clock.
struct VirtualTime {
  // Virtual time is switched on for the platform clock, and the destructor switches it off, so
  // later tests run on real time even when a failed ASSERT leaves the scope early.
  VirtualTime() { platform::UseVirtualTime(true); }
  ~VirtualTime() { platform::UseVirtualTime(false); }
  VirtualTime(const VirtualTime&) = delete;
  VirtualTime& operator=(const VirtualTime&) = delete;
};

// Three files, one in the root and one in each of two subfolders, serve as version 1.0.0 of
// several items.
const FileSet kGame1 = {
    {"landlord.dat", "cards v1"}, {"skin/table.png", "table v1"}, {"sound/deal.wav", "deal"}};

}  // namespace

TEST_F(DownloadJobTest, AFinishedJobMovesTheFilesInAndRecordsTheVersion) {
  Publish("landlord", "1.0.0", kGame1);
  FileSet game2 = kGame1;
  game2["landlord.dat"] = "cards v2";
  game2["skin/table.png"] = "table v2";
  game2["skin/new/chair.png"] = "chair";
  // Version 1.0.1 changes two files, adds one in a new nested folder and keeps deal.wav as it was.
  Publish("landlord", "1.0.1", game2);
  SetVersions("1.0.0", {{"landlord", "1.0.0"}});
  InstallGameClient("landlord");
  Install(kGame1, "landlord");
  Start();
  CUpdateItem* item = units->FindItem("landlord");
  ASSERT_EQ(units->CheckItem(item), kCheckUpdate);

  auto job = CDownloadJob::Create("landlord");
  tagDownloadProgress idle;
  // A job that has been neither prepared nor advanced has no progress to give and returns -1.
  EXPECT_EQ(job->Progress(idle), -1);
  // The job builds its own task list here; deal.wav is unchanged, so 3 of game2's 4 files become
  // tasks.
  job->StartPreparation();
  const auto progress = RunJob(*job);
  EXPECT_EQ(progress.displayState, CDownloadJob::kShowFinished);
  EXPECT_EQ(progress.code, 0);
  EXPECT_EQ(job->State(), CDownloadJob::kFinished);
  EXPECT_EQ(job->TaskCount(), 3);
  EXPECT_FALSE(job->IsInstallerJob());

  for (const auto& [path, text] : game2) EXPECT_EQ(FileText(program + "/" + path), text) << path;
  // The download folder is emptied once the files have been moved into the program directory.
  EXPECT_FALSE(fs::exists(program + "/__download/landlord/landlord.dat"));
  EXPECT_EQ(FileText(program + "/__files/landlord.txt"), FileText(web + "/update/landlord/1_0_1/files.txt"));
  // A config freshly loaded from disk shows that the version was saved and not only held in
  // memory.
  CPlatformConfig reread;
  ASSERT_TRUE(reread.Load());
  EXPECT_EQ(reread.GetGameVersion("landlord"), "1.0.1");
  EXPECT_EQ(item->CheckStatus(), kCheckCurrent);
  EXPECT_TRUE(item->DownloadList().empty());
}

TEST_F(DownloadJobTest, AJobWithNothingToDownloadFinishesAtOnce) {
  Publish("plaza", "1.0.0", kGame1);
  Install(kGame1);
  SetVersions("0.9");
  Start();
  CUpdateItem* item = units->FindItem("plaza");
  ASSERT_EQ(units->CheckItem(item), kCheckUpdate);
  // The preparation finds no file to fetch, so the job below gets no tasks.
  ASSERT_EQ(units->PrepareItem(item, true), kSyncNothing);
  auto job = CDownloadJob::Create("plaza");
  // Advance has no task to start and returns false, yet Progress still reports a finished job with
  // code 0 and the version is recorded.
  EXPECT_FALSE(job->Advance());
  tagDownloadProgress progress;
  EXPECT_EQ(job->Progress(progress), 0);
  EXPECT_EQ(progress.displayState, CDownloadJob::kShowFinished);
  EXPECT_EQ(progress.code, 0);
  EXPECT_EQ(config->GetPlatformVersion(), "1.0.0");
  EXPECT_TRUE(fs::exists(program + "/__files/plaza.txt"));
}

TEST_F(DownloadJobTest, AFileThatIsAlreadyThereIsNotFetchedAgain) {
  Publish("plaza", "1.0.0", kGame1);
  Start();
  // The file is placed in the download folder beforehand with exactly the published content.
  PutFile(program + "/__download/plaza/landlord.dat", "cards v1");
  auto job = CDownloadJob::Create("plaza");
  ASSERT_TRUE(job->AddTask("plaza/1_0_0/landlord.dat", "landlord.dat", Md5Of("cards v1")));
  const int before = server.RequestCount();
  ASSERT_TRUE(job->Advance());
  ASSERT_TRUE(WaitFor([&] { return job->Tasks()[0]->State() == CDownloadTask::kDone; }));
  // An unchanged request count shows that the matching MD5 let the task finish without touching
  // the network.
  EXPECT_EQ(server.RequestCount(), before);
}

TEST_F(DownloadJobTest, AWrongMd5FailsWith99AndIsRetried) {
  Publish("plaza", "1.0.0", kGame1);
  Start();
  auto job = CDownloadJob::Create("plaza");
  ASSERT_TRUE(job->AddTask("plaza/1_0_0/landlord.dat", "landlord.dat", Md5Of("something else")));
  // The count is taken after Start, so only the job's own requests are measured.
  const int before = server.RequestCount();
  ASSERT_TRUE(job->Advance());
  const auto progress = RunJob(*job);
  EXPECT_EQ(progress.displayState, CDownloadJob::kShowFailed);
  EXPECT_EQ(progress.code, CDownloadTask::kMd5Mismatch);
  EXPECT_EQ(progress.localPath, "landlord.dat");
  EXPECT_EQ(server.RequestCount() - before, 4);  // three retries on the one address
  // Advance starts the failed task again with a fresh count.
  EXPECT_TRUE(job->Advance());
  EXPECT_EQ(job->State(), CDownloadJob::kDownloading);
}

TEST_F(DownloadJobTest, FailedDownloadsMoveThroughTheAddresses) {
  LoopbackServer second;
  // The second server gets an empty web directory of its own, so it answers the missing file with
  // an error as well.
  ASSERT_TRUE(second.Start(FreshDirectory("web")));
  const struct {
    bool settled;
    const char* remote;
    int first, second;
  } cases[] = {
      // Three attempts per address; after the last address the first one again.
      {false, "plaza/1_0_0/missing.dat", 4, 3},
      {true, "plaza/1_0_0/missing.dat", 7, 0},
      {false, nullptr, 4, 0},  // a whole address: four attempts, no switching
  };
  for (const auto& c : cases) {
    // Both addresses are given; with settled set, all attempts stay on the first one. Unsettled,
    // the count is 3 on the first, 3 on the second and 1 on the first again, giving 4 and 3.
    Start({Base(), second.BaseUrl() + "/update"}, c.settled);
    const int firstBefore = server.RequestCount(), secondBefore = second.RequestCount();
    auto job = CDownloadJob::Create("plaza");
    // A null remote stands for an absolute address, and the path asked for is one the server does
    // not have.
    ASSERT_TRUE(job->AddTask(c.remote ? c.remote : server.BaseUrl() + "/nothing", "missing.dat", {}));
    ASSERT_TRUE(job->Advance());
    const auto progress = RunJob(*job);
    EXPECT_EQ(progress.displayState, CDownloadJob::kShowFailed);
    // Each case fails with curl's HTTP error code after its attempts run out.
    EXPECT_EQ(progress.code, CURLE_HTTP_RETURNED_ERROR);
    EXPECT_EQ(server.RequestCount() - firstBefore, c.first);
    EXPECT_EQ(second.RequestCount() - secondBefore, c.second);
  }
}

TEST_F(DownloadJobTest, PauseAndResumeTheSameTransfer) {
  // A slow body: 64 KiB every 10 ms, 4 MiB in all.
  static constexpr std::size_t kChunk = 64 * 1024, kSize = 4 * 1024 * 1024;
  LoopbackServer slow;
  // The handler runs on the server's thread, so the request count is atomic and the User-Agent is
  // stored under a lock.
  std::atomic<int> requests{0};
  std::mutex agentLock;
  std::string userAgent;
  slow.Server().Get("/big.bin", [&](const httplib::Request& request, httplib::Response& response) {
    ++requests;
    std::lock_guard lock(agentLock);
    userAgent = request.get_header_value("User-Agent");
    response.set_content_provider(kSize, "application/octet-stream",
                                  [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                    // 4 MiB in 64 KiB chunks is 64 chunks at 10 ms each, about 640
                                    // ms, so a pause taken after the first bytes lands
                                    // mid-transfer; min() trims the last chunk to what is left.
                                    const std::string chunk(std::min(kChunk, kSize - offset), 'z');
                                    return sink.write(chunk.data(), chunk.size());
                                  });
  });
  ASSERT_TRUE(slow.Start());
  Start();
  auto job = CDownloadJob::Create("plaza");
  ASSERT_TRUE(job->AddTask(slow.BaseUrl() + "/big.bin", "big.bin", Md5Of(std::string(kSize, 'z'))));
  ASSERT_TRUE(job->Advance());
  tagDownloadProgress progress;
  // Pausing only after bytes have arrived makes sure a transfer is under way.
  ASSERT_TRUE(WaitFor([&] { return job->Progress(progress) >= 0 && progress.received > 0; }));

  ASSERT_TRUE(job->Pause());
  EXPECT_EQ(job->State(), CDownloadJob::kPaused);
  job->Progress(progress);
  EXPECT_EQ(progress.displayState, CDownloadJob::kShowPaused);
  // A paused job reports a speed of zero.
  EXPECT_EQ(progress.speed, 0);
  // The transfer stops taking data: two reports a moment apart show the same count.
  std::int64_t held = -1;
  // Two reports 200 ms apart are compared until they match, which allows for data that was already
  // on its way when the pause began.
  ASSERT_TRUE(WaitFor([&] {
    job->Progress(progress);
    const std::int64_t now = progress.received;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    job->Progress(progress);
    held = progress.received;
    return held == now;
  }));
  // Holding below the full size shows that the pause stopped the transfer partway.
  EXPECT_LT(held, static_cast<std::int64_t>(kSize));

  ASSERT_TRUE(job->Advance());  // resumes
  progress = RunJob(*job);
  EXPECT_EQ(progress.displayState, CDownloadJob::kShowFinished);
  EXPECT_EQ(progress.code, 0);
  // A single request shows that Advance resumed the paused transfer instead of starting a new one.
  EXPECT_EQ(requests.load(), 1);  // one transfer, paused and resumed
  std::lock_guard lock(agentLock);
  EXPECT_EQ(userAgent, CDownloadTask::kUserAgent);
  // The resumed transfer still delivers the whole body.
  EXPECT_EQ(FileText(program + "/__download/plaza/big.bin").size(), kSize);
}

TEST_F(DownloadJobTest, HostileListsChangeNothingOutsideTheProgramDirectory) {
  Publish("plaza", "1.0.0", kGame1);
  const std::string md5 = Md5Of("cards v1");
  // The directory that holds the program directory is where the escaping entries would land.
  const std::string outside = fs::path(program).parent_path().string();
  // The server's list names files outside the program directory, next to a good one.
  PutFile(web + "/update/plaza/1_0_0/files.txt", "../escape.dat " + md5 + "\r\n" + outside +
                                                     "/absolute.dat " + md5 + "\r\n..\\..\\back.dat " + md5 +
                                                     "\r\nlandlord.dat " + md5 + "\r\n");
  PutFile(web + "/update/plaza/escape.dat", "cards v1");
  Start();
  CUpdateItem* item = units->FindItem("plaza");
  ASSERT_EQ(units->CheckItem(item), kCheckUpdate);
  ASSERT_EQ(units->PrepareItem(item, true), kSyncFiles);
  // The preparation keeps only the good entry.
  ASSERT_EQ(item->DownloadList().size(), 1u);
  EXPECT_EQ(item->DownloadList()[0].local, "landlord.dat");

  auto job = CDownloadJob::Create("plaza");
  // AddTask refuses parent steps written with either separator, absolute paths, "." segments and
  // the empty path.
  for (const char* bad : {"../escape.dat", "/tmp/absolute.dat", "..\\back.dat", "a/./b", ""}) {
    EXPECT_FALSE(job->AddTask("plaza/1_0_0/landlord.dat", bad, md5)) << bad;
  }
  // A job whose own name climbs out of its folder refuses even a plain local path.
  EXPECT_FALSE(CDownloadJob::Create("../x")->AddTask("plaza/1_0_0/landlord.dat", "x.dat", {}));
  for (const auto& r : item->DownloadList()) ASSERT_TRUE(job->AddTask(r.remote, r.local, r.md5));
  ASSERT_TRUE(job->Advance());
  const auto progress = RunJob(*job);
  EXPECT_EQ(progress.code, 0);
  EXPECT_EQ(FileText(program + "/landlord.dat"), "cards v1");
  // escape.dat is published at the matching place, yet it is fetched nowhere.
  EXPECT_FALSE(fs::exists(outside + "/escape.dat"));
  EXPECT_FALSE(fs::exists(outside + "/absolute.dat"));
  EXPECT_FALSE(fs::exists(outside + "/back.dat"));
  EXPECT_FALSE(fs::exists(program + "/__download/escape.dat"));
}

TEST_F(DownloadJobTest, TheInstallerRunsSilentlyOnlyWithItsPublishedMd5) {
  const std::string marker = program + "/installer-ran";
  // The installer is a shell script that writes its arguments into the marker file, so the marker
  // shows whether it ran and with which switches.
  const std::string script = "#!/bin/sh\necho \"$@\" > '" + marker + "'\nexit 0\n";
  // The installer lands in an __install folder inside the item's download folder.
  const std::string downloaded = program + "/__download/landlord/__install/landlord.exe";
  const struct {
    const char* name;
    const char* newest;  // 1.0.0 alone, or 1.1.0 after it
    bool stripMd5;       // the server leaves the installer's MD5 out of the newest change list
    bool tamper;         // someone replaces the installer between its download and its run
    bool runs;
  } cases[] = {
      {"update, as published", "1.1.0", false, false, true},
      {"update, tampered", "1.1.0", false, true, false},
      {"update, no MD5 published", "1.1.0", true, false, false},
      {"first version, as published", "1.0.0", false, false, true},
      {"first version, tampered", "1.0.0", false, true, false},
      {"first version, no MD5 published", "1.0.0", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty update tree and no marker.
    fs::remove_all(web + "/update");
    fs::remove(marker);
    Publish("landlord", "1.0.0", kGame1, script);
    if (std::string(c.newest) != "1.0.0") Publish("landlord", c.newest, kGame1, script);
    if (c.stripMd5) {
      // This list names the installer without an MD5.
      PutFile(web + "/update/landlord/" + VersionFolder(c.newest) + "/__files__.txt",
              "__install/landlord.exe\r\n");
    }
    SetVersions("1.0.0");  // the game was never installed
    Start();
    auto job = PreparedJob("landlord");
    ASSERT_TRUE(job);
    // The prepared download is an installer, which puts the job on the install path.
    ASSERT_TRUE(job->IsInstallerJob());
    ASSERT_TRUE(job->Advance());
    tagDownloadProgress progress;
    // Waiting for the downloaded state before Install gives the tampering step its moment between
    // download and run.
    ASSERT_TRUE(WaitFor([&] {
      job->Progress(progress);
      return job->State() == CDownloadJob::kDownloaded;
    }));
    // The replacement script would create the marker if it ran.
    if (c.tamper) PutFile(downloaded, "#!/bin/sh\ntouch '" + marker + "'\n");
    ASSERT_TRUE(job->Install());
    progress = RunJob(*job);
    EXPECT_EQ(progress.displayState, CDownloadJob::kShowFinished);
    // A refused installer still ends with a finished display, carrying kInstallerRefused as its
    // code.
    EXPECT_EQ(progress.code, c.runs ? 0 : CDownloadJob::kInstallerRefused);
    EXPECT_EQ(fs::exists(marker), c.runs);
    EXPECT_EQ(config->GetGameVersion("landlord"), c.runs ? c.newest : "-1");  // a failed game keeps all
    if (c.runs) {
      // The installer is run with the silent and no-restart switches.
      EXPECT_EQ(FileText(marker), "/sp- /verysilent /norestart\n");
    }
    // The downloaded installer is removed whether it ran or was refused.
    EXPECT_FALSE(fs::exists(downloaded));
  }
}

TEST_F(DownloadJobTest, AVersionWithoutAReadableFileListIsNeverRecorded) {
  const std::string md5 = Md5Of("cards v1");
  const struct {
    const char* name;
    const char* list;   // what the server gives for the newest files.txt; null: nothing (404)
    int launcherCheck;  // a version without any list is not offered; one with a bad list is
  } cases[] = {
      {"missing", nullptr, kCheckCurrent},
      {"garbage", "<html>maintenance</html>\r\n", kCheckUpdate},
      {"only refused lines", "../escape.dat 0123456789abcdef0123456789abcdef\r\n", kCheckUpdate},
      {"empty", "", kCheckUpdate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(web + "/update");
    Publish("plaza", "1.0.0", kGame1);
    FileSet newer = kGame1;
    newer["landlord.dat"] = "cards v2";
    Publish("plaza", "1.0.1", newer);
    const std::string list = web + "/update/plaza/1_0_1/files.txt";
    // The published list is kept so that it can be served again at the end of the case.
    const std::string published = FileText(list);
    if (c.list) {
      PutFile(list, c.list);
    } else {
      fs::remove(list);
    }
    Install(kGame1, "plaza");
    // The installed list is kept to show afterwards that a failed job leaves it untouched.
    const std::string installed = FileText(program + "/__files/plaza.txt");
    SetVersions("1.0.0");
    // One base address only, so no other address can supply the list.
    Start({Base()}, false);

    // The launcher's update thread: the update stays visible.
    CUpdateItem* item = units->FindItem("plaza");
    EXPECT_EQ(RunLauncherUpdateCheck(*units, *item), c.launcherCheck);
    EXPECT_TRUE(item->DownloadList().empty());

    // A download job for it, started by the player once its preparation is over.
    VirtualTime virtualTime;
    auto job = CDownloadJob::Create("plaza");
    job->StartPreparation();
    // Advance is called only once the preparation is over.
    ASSERT_TRUE(WaitFor([&] { return !job->IsPreparing(); }));
    job->Advance();
    tagDownloadProgress progress;
    job->Progress(progress);
    // For a missing list only the recorded state is checked, not what the window shows.
    if (c.list) {
      // The download window says that the download failed instead of waiting for ever.
      EXPECT_EQ(progress.displayState, CDownloadJob::kShowFailed);
      EXPECT_EQ(progress.code, CDownloadJob::kListUnavailable);
    }

    CPlatformConfig reread;
    ASSERT_TRUE(reread.Load());
    // Neither the platform version nor the installed list moves to 1.0.1 in any case.
    EXPECT_EQ(reread.GetPlatformVersion(), "1.0.0");
    EXPECT_EQ(FileText(program + "/__files/plaza.txt"), installed);
    // Once the server gives its list again, the next check sees 1.0.1.
    PutFile(list, published);
    // The failure leaves nothing behind that would hide the update once the list is readable
    // again.
    EXPECT_EQ(units->CheckItem(item), kCheckUpdate);
  }
}

TEST_F(DownloadJobTest, AFailedDownloadLeavesNothingInTheDownloadFolder) {
  Publish("plaza", "1.0.0", kGame1);
  const struct {
    const char* remote;
    std::string md5;
    int code;
  } cases[] = {
      {"plaza/1_0_0/missing.dat", {}, CURLE_HTTP_RETURNED_ERROR},
      {"plaza/1_0_0/landlord.dat", Md5Of("what was published"), CDownloadTask::kMd5Mismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remote);
    Start();
    auto job = CDownloadJob::Create("plaza");
    ASSERT_TRUE(job->AddTask(c.remote, "landlord.dat", c.md5));
    ASSERT_TRUE(job->Advance());
    const auto progress = RunJob(*job);
    EXPECT_EQ(progress.displayState, CDownloadJob::kShowFailed);
    EXPECT_EQ(progress.code, c.code);
    // In both cases the partly written or wrongly checked file is removed.
    EXPECT_FALSE(fs::exists(program + "/__download/plaza/landlord.dat"));
  }
}

// The MD5 is taken from the bytes as they are written: sizes around the pieces a transfer
// delivers check that every byte counts once, and a file whose last byte differs from the
// published one still fails its check and is removed.
TEST_F(DownloadJobTest, TheMd5OfWhatWasWrittenDecides) {
  // The sizes sit at 0, 1, on either side of 16384, at 65536, and just past 1 MiB.
  const std::size_t sizes[] = {0, 1, 16383, 16384, 16385, 65536, (1u << 20) + 3};
  for (std::size_t size : sizes) {
    for (bool corrupted : {false, true}) {
      SCOPED_TRACE(std::to_string(size) + (corrupted ? " corrupted" : ""));
      std::string published(size, '\0');
      // The bytes follow a fixed pattern of the index, so every position holds a known value.
      for (std::size_t i = 0; i < size; ++i) published[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
      std::string served = published;
      if (corrupted) {
        if (served.empty()) {
          // An empty file cannot have its last byte changed, so one extra byte is served instead.
          served = "x";
        } else {
          // Flipping the lowest bit changes only the last byte.
          served.back() = static_cast<char>(served.back() ^ 0x01);
        }
      }
      PutFile(web + "/files/blob.bin", served);
      Start();
      auto job = CDownloadJob::Create("plaza");
      ASSERT_TRUE(job->AddTask(server.BaseUrl() + "/files/blob.bin", "blob.bin", Md5Of(published)));
      ASSERT_TRUE(job->Advance());
      const std::string landed = program + "/__download/plaza/blob.bin";
      if (corrupted) {
        const auto progress = RunJob(*job);
        EXPECT_EQ(progress.displayState, CDownloadJob::kShowFailed);
        EXPECT_EQ(progress.code, CDownloadTask::kMd5Mismatch);
        EXPECT_FALSE(fs::exists(landed));
      } else {
        ASSERT_TRUE(WaitFor([&] { return job->Tasks()[0]->State() == CDownloadTask::kDone; }));
        EXPECT_EQ(CGlobalUnits::FileMd5(landed), Md5Of(published));
        EXPECT_EQ(fs::file_size(landed), size);
      }
      // The job is cancelled and the download folder removed, so the next size starts clean.
      job->Cancel();
      std::error_code ec;
      fs::remove_all(program + "/__download", ec);
    }
  }
}

TEST_F(DownloadJobTest, NothingIsWrittenThroughALinkThatLeadsOutOfTheProgramDirectory) {
  Publish("plaza", "1.0.0", {{"landlord.dat", "cards v1"}, {"skin/table.png", "table v1"}});
  // Anything that appears in this directory besides victim.txt was written through a link.
  const std::string outside = FreshDirectory("outside");
  const struct {
    const char* link;    // planted below the program directory
    const char* target;  // below `outside`
  } cases[] = {
      {"__download", ""},                                // the whole download folder
      {"__download/plaza", ""},                          // the item's download folder
      {"__download/plaza/landlord.dat", "victim.txt"},   // the downloaded file itself
      {"__download/plaza/landlord.dat", "nothing-yet"},  // … also when it leads nowhere yet
      {"skin", ""},                                      // a folder of the program directory
      {"__files", ""},                                   // where the installed list goes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    // The paths that earlier cases planted or filled are cleared first.
    for (const char* planted : {"__download", "__files", "skin", "landlord.dat"}) {
      fs::remove_all(program + "/" + planted);
    }
    fs::remove_all(outside);
    fs::create_directories(outside);
    PutFile(outside + "/victim.txt", "precious");
    fs::create_directories(fs::path(program + "/" + c.link).parent_path());
    // An empty target makes the link point at the outside directory itself; "nothing-yet" makes it
    // point at a file that does not exist.
    fs::create_symlink(outside + "/" + c.target, program + "/" + c.link);
    Start();
    auto job = PreparedJob("plaza");
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->Advance());
    RunJob(*job);
    // The job may fail or finish; only the outside directory is checked.
    EXPECT_EQ(FileText(outside + "/victim.txt"), "precious");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(outside))
      found.push_back(entry.path().string());
    // Exactly one entry outside, the untouched victim, means that no file or folder was created
    // through the link.
    EXPECT_EQ(found, std::vector<std::string>{outside + "/victim.txt"});
  }
}

TEST_F(DownloadJobTest, ATricklingDownloadFailsAtItsDeadline) {
  // One byte every 100 ms keeps every read alive; the whole body would take 20 s.
  static constexpr std::size_t kSize = 200;
  LoopbackServer trickle;
  trickle.Server().Get("/slow.bin", [](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(kSize, "application/octet-stream",
                                  [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                    return sink.write("z", 1);
                                  });
  });
  ASSERT_TRUE(trickle.Start());
  Start();
  // Start restores the fixture's settings, so the deadline is set after it.
  units->SetDownloadDeadline({1000, 1024});
  VirtualTime virtualTime;

  auto job = CDownloadJob::Create("plaza");
  ASSERT_TRUE(job->AddTask(trickle.BaseUrl() + "/slow.bin", "slow.bin", Md5Of(std::string(kSize, 'z'))));
  ASSERT_TRUE(job->Advance());
  tagDownloadProgress progress;
  ASSERT_TRUE(WaitFor([&] {
    // Each poll moves the virtual clock forward by 2000, so the deadline is reached long before
    // the 20 s the body would take.
    platform::AdvanceTime(2000);
    job->Progress(progress);
    return job->State() == CDownloadJob::kFailed || job->State() == CDownloadJob::kDownloaded;
  }));
  EXPECT_EQ(progress.displayState, CDownloadJob::kShowFailed);
  // The deadline ends the transfer with curl's timeout code.
  EXPECT_EQ(progress.code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(progress.localPath, "slow.bin");
  // The partly written file is removed once the transfer fails.
  EXPECT_FALSE(fs::exists(program + "/__download/plaza/slow.bin"));
}
