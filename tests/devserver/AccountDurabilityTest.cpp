// zenvo-devserver with an account database, killed with SIGKILL right after it answered: the
// answered changes are there when it starts again.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "devserver/AccountStore.h"
#include "platform/Process.h"
#include "services/LogonRecords.h"
#include "services/ServiceRecords.h"
#include "shell/FixedText.h"
#include "tests/devserver/ServicePacketClient.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo;

namespace {

// The server process on free ports; its login port read from its standard output.
struct ServerProcess {
  // Stays null when the start fails; the port loop and the destructor both check it before use.
  std::unique_ptr<platform::Process> process;
  std::uint16_t port = 0;
  std::string err;

  // The command runs the server through /bin/sh with "exec", so the shell is replaced by the
  // server and the pid that Kill signals is the server's own.
  explicit ServerProcess(const std::string& database) {
    // Counts instances so that each one writes its own .out and .err files and the restarted
    // server never reads the first one's port.
    static int count = 0;
    const std::string base = test::ScratchDirectory() + "/durable" + std::to_string(++count);
    err = base + ".err";
    const std::string command = "exec " + test::ShellQuote(test::ProgramBinDirectory() + "/zenvo-devserver") +
                                " --port 0 --accounts-db " + test::ShellQuote(database) + " >" +
                                test::ShellQuote(base + ".out") + " 2>" + test::ShellQuote(err);
    process = platform::Process::Start("/bin/sh", {"-c", command});
    for (int i = 0; i < 500 && port == 0 && process; ++i) {
      const std::string text = test::FileText(base + ".out");
      if (auto at = text.find("login 127.0.0.1:");
          at != std::string::npos && text.find('\n', at) != std::string::npos)
        port = static_cast<std::uint16_t>(std::stoi(text.substr(at + 16)));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // SIGKILL gives the server no chance to flush or close anything, so only what it had already
  // stored before answering can survive.
  void Kill() {
    ::kill(process->Pid(), SIGKILL);
    process->Wait(5000);
  }
  // After Kill the process has already been waited for, so this only stops a server a failed
  // assertion left running.
  ~ServerProcess() {
    if (process && process->IsRunning()) process->Terminate();
  }
};

// Each query uses a connection of its own that closes when the client goes out of scope.
std::optional<test::ServicePacket> Amounts(std::uint16_t port, std::uint32_t userId) {
  test::ServicePacketClient client(port);
  return client.Ask(kMainUserService, kSubAmountsQuery, userId);
}

}  // namespace

TEST(AccountDurabilityTest, AnsweredChangesSurviveAKill) {
  const std::string database = test::ScratchDirectory() + "/durable-accounts.db";
  // Removes the database together with its -wal and -shm side files, so a run never starts from an
  // earlier run's changes.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(database + suffix);
  // zhangsan of the demo world: 52000 beans, 100000 in the safe box.
  constexpr std::uint32_t kUser = 1001;
  {
    ServerProcess server(database);
    ASSERT_NE(server.port, 0) << test::FileText(server.err);
    auto before = Amounts(server.port, kUser);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->sub, kSubAmountsInfo);
    // Offset 6 is the carried beans, offset 14 the safe box: 52000 and 100000 before any change.
    EXPECT_EQ(before->AmountAt(6), 52000);

    test::ServicePacketClient client(server.port);
    tagInsureDeposit deposit{};
    deposit.dwUserID = kUser;
    deposit.lAmount = 2000;
    // Deposit 2000 moves beans into the safe box. After the restart that must read 52000 − 2000 =
    // 50000 and 100000 + 2000 = 102000.
    auto deposited = client.Ask(kMainUserService, kSubInsureDeposit, deposit);
    ASSERT_TRUE(deposited);
    ASSERT_EQ(deposited->sub, kSubInsureSuccess);
    tagChangePassword change{};
    change.dwUserID = kUser;
    SetPackedText<sizeof change.szNewPassword>(change.szNewPassword,
                                               devserver::AccountStore::DigestOf("zs-changed"));
    SetPackedText<sizeof change.szOldPassword>(change.szOldPassword,
                                               devserver::AccountStore::DigestOf("zs123456"));
    auto changed = client.Ask(kMainUserService, kSubChangePassword, change);
    ASSERT_TRUE(changed);
    ASSERT_EQ(changed->sub, kSubServiceSuccess);
    // Killed only after both replies arrived, so exactly the answered changes are the ones
    // expected to survive.
    server.Kill();
    // ExitCode reports death by a signal as 128 plus its number, 137 for SIGKILL.
    EXPECT_EQ(server.process->ExitCode(), 128 + SIGKILL);
  }
  // Same database, but a fresh set of output files from the counter.
  ServerProcess again(database);
  ASSERT_NE(again.port, 0) << test::FileText(again.err);
  auto after = Amounts(again.port, kUser);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->AmountAt(6), 50000);
  EXPECT_EQ(after->AmountAt(14), 102000);
  std::string error;
  // Opens the database file directly, without a server, to see that the password change reached
  // it.
  auto store = devserver::AccountStore::Open(database, {}, error);
  ASSERT_TRUE(store) << error;
  EXPECT_TRUE(store->CheckLogon("zhangsan", devserver::AccountStore::DigestOf("zs-changed")));
  EXPECT_FALSE(store->CheckLogon("zhangsan", devserver::AccountStore::DigestOf("zs123456")));
}
