#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "tests/update/LoopbackServer.h"
#include "tests/update/UpdateFixture.h"
#include "update/DownloadJob.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

class DownloadJobTest : public UpdateFixture {
 protected:
  // Refreshes like the download window until the job has finished or failed, installing once
  // everything is downloaded. Returns the last progress record.
  tagDownloadProgress RunJob(CDownloadJob& job) {
    tagDownloadProgress progress;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const int current = job.Progress(progress);
      if (current < 0) continue;
      if (progress.displayState == CDownloadJob::kShowTaskDone && job.State() == CDownloadJob::kDownloaded) {
        job.Install();
      }
      if (progress.displayState == CDownloadJob::kShowFailed && job.State() == CDownloadJob::kFailed) break;
      if (progress.displayState == CDownloadJob::kShowFinished && progress.code != -1) break;
    }
    return progress;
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

const FileSet kGame1 = {
    {"landlord.dat", "cards v1"}, {"skin/table.png", "table v1"}, {"sound/deal.wav", "deal"}};

}  // namespace

TEST_F(DownloadJobTest, AFinishedJobMovesTheFilesInAndRecordsTheVersion) {
  Publish("landlord", "1.0.0", kGame1);
  FileSet game2 = kGame1;
  game2["landlord.dat"] = "cards v2";
  game2["skin/table.png"] = "table v2";
  game2["skin/new/chair.png"] = "chair";
  Publish("landlord", "1.0.1", game2);
  SetVersions("1.0.0", {{"landlord", "1.0.0"}});
  InstallGameClient("landlord");
  Install(kGame1, "landlord");
  Start();
  CUpdateItem* item = units->FindItem("landlord");
  ASSERT_EQ(units->CheckItem(item), kCheckUpdate);

  auto job = CDownloadJob::Create("landlord");
  tagDownloadProgress idle;
  EXPECT_EQ(job->Progress(idle), -1);
  job->StartPreparation();
  const auto progress = RunJob(*job);
  EXPECT_EQ(progress.displayState, CDownloadJob::kShowFinished);
  EXPECT_EQ(progress.code, 0);
  EXPECT_EQ(job->State(), CDownloadJob::kFinished);
  EXPECT_EQ(job->TaskCount(), 3);
  EXPECT_FALSE(job->IsInstallerJob());

  for (const auto& [path, text] : game2) EXPECT_EQ(FileText(program + "/" + path), text) << path;
  EXPECT_FALSE(fs::exists(program + "/__download/landlord/landlord.dat"));
  EXPECT_EQ(FileText(program + "/__files/landlord.txt"), FileText(web + "/update/landlord/1_0_1/files.txt"));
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
  ASSERT_EQ(units->PrepareItem(item, true), kSyncNothing);
  auto job = CDownloadJob::Create("plaza");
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
  PutFile(program + "/__download/plaza/landlord.dat", "cards v1");
  auto job = CDownloadJob::Create("plaza");
  ASSERT_TRUE(job->AddTask("plaza/1_0_0/landlord.dat", "landlord.dat", Md5Of("cards v1")));
  const int before = server.RequestCount();
  ASSERT_TRUE(job->Advance());
  ASSERT_TRUE(WaitFor([&] { return job->Tasks()[0]->State() == CDownloadTask::kDone; }));
  EXPECT_EQ(server.RequestCount(), before);
}

TEST_F(DownloadJobTest, AWrongMd5FailsWith99AndIsRetried) {
  Publish("plaza", "1.0.0", kGame1);
  Start();
  auto job = CDownloadJob::Create("plaza");
  ASSERT_TRUE(job->AddTask("plaza/1_0_0/landlord.dat", "landlord.dat", Md5Of("something else")));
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
    Start({Base(), second.BaseUrl() + "/update"}, c.settled);
    const int firstBefore = server.RequestCount(), secondBefore = second.RequestCount();
    auto job = CDownloadJob::Create("plaza");
    ASSERT_TRUE(job->AddTask(c.remote ? c.remote : server.BaseUrl() + "/nothing", "missing.dat", {}));
    ASSERT_TRUE(job->Advance());
    const auto progress = RunJob(*job);
    EXPECT_EQ(progress.displayState, CDownloadJob::kShowFailed);
    EXPECT_EQ(progress.code, CURLE_HTTP_RETURNED_ERROR);
    EXPECT_EQ(server.RequestCount() - firstBefore, c.first);
    EXPECT_EQ(second.RequestCount() - secondBefore, c.second);
  }
}

TEST_F(DownloadJobTest, PauseAndResumeTheSameTransfer) {
  // A slow body: 64 KiB every 10 ms, 4 MiB in all.
  static constexpr std::size_t kChunk = 64 * 1024, kSize = 4 * 1024 * 1024;
  LoopbackServer slow;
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
  ASSERT_TRUE(WaitFor([&] { return job->Progress(progress) >= 0 && progress.received > 0; }));

  ASSERT_TRUE(job->Pause());
  EXPECT_EQ(job->State(), CDownloadJob::kPaused);
  job->Progress(progress);
  EXPECT_EQ(progress.displayState, CDownloadJob::kShowPaused);
  EXPECT_EQ(progress.speed, 0);
  // The transfer stops taking data: two reports a moment apart show the same count.
  std::int64_t held = -1;
  ASSERT_TRUE(WaitFor([&] {
    job->Progress(progress);
    const std::int64_t now = progress.received;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    job->Progress(progress);
    held = progress.received;
    return held == now;
  }));
  EXPECT_LT(held, static_cast<std::int64_t>(kSize));

  ASSERT_TRUE(job->Advance());  // resumes
  progress = RunJob(*job);
  EXPECT_EQ(progress.displayState, CDownloadJob::kShowFinished);
  EXPECT_EQ(progress.code, 0);
  EXPECT_EQ(requests.load(), 1);  // one transfer, paused and resumed
  std::lock_guard lock(agentLock);
  EXPECT_EQ(userAgent, CDownloadTask::kUserAgent);
  EXPECT_EQ(FileText(program + "/__download/plaza/big.bin").size(), kSize);
}

TEST_F(DownloadJobTest, HostileListsChangeNothingOutsideTheProgramDirectory) {
  Publish("plaza", "1.0.0", kGame1);
  const std::string md5 = Md5Of("cards v1");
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
  ASSERT_EQ(item->DownloadList().size(), 1u);
  EXPECT_EQ(item->DownloadList()[0].local, "landlord.dat");

  auto job = CDownloadJob::Create("plaza");
  for (const char* bad : {"../escape.dat", "/tmp/absolute.dat", "..\\back.dat", "a/./b", ""}) {
    EXPECT_FALSE(job->AddTask("plaza/1_0_0/landlord.dat", bad, md5)) << bad;
  }
  EXPECT_FALSE(CDownloadJob::Create("../x")->AddTask("plaza/1_0_0/landlord.dat", "x.dat", {}));
  for (const auto& r : item->DownloadList()) ASSERT_TRUE(job->AddTask(r.remote, r.local, r.md5));
  ASSERT_TRUE(job->Advance());
  const auto progress = RunJob(*job);
  EXPECT_EQ(progress.code, 0);
  EXPECT_EQ(FileText(program + "/landlord.dat"), "cards v1");
  EXPECT_FALSE(fs::exists(outside + "/escape.dat"));
  EXPECT_FALSE(fs::exists(outside + "/absolute.dat"));
  EXPECT_FALSE(fs::exists(outside + "/back.dat"));
  EXPECT_FALSE(fs::exists(program + "/__download/escape.dat"));
}

TEST_F(DownloadJobTest, TheInstallerRunsSilentlyOnlyWhenItsMd5Matches) {
  const std::string marker = program + "/installer-ran";
  const std::string script = "#!/bin/sh\necho \"$@\" > '" + marker + "'\nexit 0\n";
  Publish("landlord", "1.0.0", kGame1, script);
  Publish("landlord", "1.1.0", kGame1, script);
  SetVersions("1.0.0");  // the game was never installed
  Start();
  CUpdateItem* item = units->FindItem("landlord");
  ASSERT_EQ(units->CheckItem(item), kCheckUpdate);

  for (const bool tampered : {true, false}) {
    SCOPED_TRACE(tampered ? "tampered" : "as published");
    item->SetSyncStatus(kSyncNone);
    ASSERT_EQ(units->PrepareItem(item, true), kSyncFiles);
    auto job = CDownloadJob::Create("landlord");
    for (const auto& r : item->DownloadList()) ASSERT_TRUE(job->AddTask(r.remote, r.local, r.md5));
    ASSERT_TRUE(job->IsInstallerJob());
    ASSERT_TRUE(job->Advance());
    tagDownloadProgress progress;
    ASSERT_TRUE(WaitFor([&] {
      job->Progress(progress);
      return job->State() == CDownloadJob::kDownloaded;
    }));
    // Someone replaces the downloaded installer before it runs.
    if (tampered)
      PutFile(program + "/__download/landlord/__install/landlord.exe", "#!/bin/sh\ntouch '" + marker + "'\n");
    ASSERT_TRUE(job->Install());
    progress = RunJob(*job);
    EXPECT_EQ(progress.displayState, CDownloadJob::kShowFinished);
    if (tampered) {
      EXPECT_EQ(progress.code, CDownloadJob::kInstallerRefused);
      EXPECT_FALSE(fs::exists(marker));
      EXPECT_EQ(config->GetGameVersion("landlord"), "-1");  // a game keeps everything on failure
    } else {
      EXPECT_EQ(progress.code, 0);
      EXPECT_EQ(FileText(marker), "/sp- /verysilent /norestart\n");
      EXPECT_EQ(config->GetGameVersion("landlord"), "1.1.0");
    }
    EXPECT_FALSE(fs::exists(program + "/__download/landlord/__install/landlord.exe"));
  }
}
