// zenvo-tool account against zenvo-devserver, both as real processes: the safe box, gifts,
// refusals with the login server's text, the password, the face, the profile, the machine
// binding and the daily sign-in, each seen again after signing in anew.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/BackgroundProgram.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

// The closing amounts line of a successful run.
struct Amounts {
  // face and machineBound default to −1, which no parsed line can give. So an Amounts{} from a
  // failed parse never equals real amounts.
  long long score = 0;
  long long insure = 0;
  int face = -1;
  int machineBound = -1;
  bool operator==(const Amounts&) const = default;
};

// The last output line must match the whole pattern. The panel and display values are matched but
// not kept.
std::optional<Amounts> AmountsOf(const ProgramResult& result) {
  static const std::regex kLine(
      R"(score=(-?\d+) insure=(-?\d+) panel=-?\d+ display=-?\d+ face=(\d+) machine-bound=([01]))");
  std::smatch m;
  if (result.lines.empty() || !std::regex_match(result.lines.back(), m, kLine)) return std::nullopt;
  return Amounts{std::stoll(m[1]), std::stoll(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

// The first line starting with `prefix`, or nothing.
std::optional<std::string> LineOf(const ProgramResult& result, const std::string& prefix) {
  for (const std::string& line : result.lines) {
    // rfind with position 0 can only match at the start, so this is a prefix test.
    if (line.rfind(prefix, 0) == 0) return line;
  }
  return std::nullopt;
}

class AccountToolTest : public ::testing::Test {
 protected:
  // The server picks its own port (0) and writes the client configuration into the fresh
  // directory. Waiting for its "config " line ensures the file exists before any tool run reads
  // it.
  void SetUp() override {
    m_directory = FreshDirectory("account-client");
    m_server = std::make_unique<BackgroundProgram>(
        "zenvo-devserver", std::vector<std::string>{"--port", "0", "--write-config", m_directory});
    ASSERT_TRUE(m_server->WaitForLine("config ")) << m_server->Output();
  }

  // Every run reads that configuration through --dir. The words are account, password, command and
  // then its arguments.
  ProgramResult Account(const std::vector<std::string>& words) const {
    std::vector<std::string> args{"account", "--dir", m_directory};
    args.insert(args.end(), words.begin(), words.end());
    return RunProgram("zenvo-tool", args);
  }
  // The amounts after signing in anew.
  Amounts Info(const std::string& account, const std::string& password) const {
    const ProgramResult result = Account({account, password, "info"});
    EXPECT_EQ(result.exitCode, 0) << result.out;
    // A run that fails or prints no amounts line yields Amounts{}, which then fails the caller's
    // comparison.
    return AmountsOf(result).value_or(Amounts{});
  }

  std::string m_directory;
  std::unique_ptr<BackgroundProgram> m_server;
};

TEST_F(AccountToolTest, DepositThenWithdrawalMoveTheAmountsBothWays) {
  const Amounts before = Info("sunqi", "sq123456");
  // The deposit of 1000 needs at least that much score.
  ASSERT_GE(before.score, 1000);
  const ProgramResult deposit = Account({"sunqi", "sq123456", "deposit", "1000"});
  ASSERT_EQ(deposit.exitCode, 0) << deposit.out;
  EXPECT_TRUE(LineOf(deposit, "success"));
  const auto afterDeposit = AmountsOf(deposit);
  ASSERT_TRUE(afterDeposit) << deposit.out;
  EXPECT_EQ(afterDeposit->score, before.score - 1000);
  EXPECT_EQ(afterDeposit->insure, before.insure + 1000);

  // A withdrawal also takes the safe-box password after the amount.
  const ProgramResult withdraw = Account({"sunqi", "sq123456", "withdraw", "1000", "sq123456"});
  ASSERT_EQ(withdraw.exitCode, 0) << withdraw.out;
  // Depositing and withdrawing 1000 returns every amount, face and binding included, to where it
  // started.
  EXPECT_EQ(AmountsOf(withdraw), before);
  EXPECT_EQ(Info("sunqi", "sq123456"), before);
  // The password never shows.
  for (const ProgramResult* r : {&deposit, &withdraw}) EXPECT_EQ(r->out.find("sq123456"), std::string::npos);
}

TEST_F(AccountToolTest, AGiftMovesBeansFromOneSafeBoxToTheOtherPlayer) {
  // The 5000 deposit fills the giver's safe box so it can pay the gift of 3000.
  ASSERT_EQ(Account({"sunqi", "sq123456", "deposit", "5000"}).exitCode, 0);
  const Amounts giver = Info("sunqi", "sq123456");
  const Amounts receiver = Info("zhangsan", "zs123456");
  const ProgramResult give = Account({"sunqi", "sq123456", "give", "800001", "3000", "sq123456"});
  ASSERT_EQ(give.exitCode, 0) << give.out;
  const auto target = LineOf(give, "target 800001 ");
  EXPECT_TRUE(target) << give.out;
  // A gift comes out of the giver's safe box and lands in the receiver's score. All other amounts
  // of both stay as they were.
  Amounts giverAfter = giver;
  giverAfter.insure -= 3000;
  Amounts receiverAfter = receiver;
  receiverAfter.score += 3000;
  EXPECT_EQ(Info("sunqi", "sq123456"), giverAfter);
  EXPECT_EQ(Info("zhangsan", "zs123456"), receiverAfter);
}

TEST_F(AccountToolTest, RefusalsExitOneWithTheServersTextAndChangeNothing) {
  ASSERT_EQ(Account({"sunqi", "sq123456", "deposit", "2000"}).exitCode, 0);
  const Amounts before = Info("sunqi", "sq123456");
  // A wrong safe-box password, an amount far above the box and an unknown target. Each must be
  // refused by the server.
  const std::vector<std::vector<std::string>> refused = {
      {"withdraw", "10", "not-the-password"},
      {"withdraw", "999999999999", "sq123456"},
      {"give", "999999", "10", "sq123456"},
  };
  for (const auto& words : refused) {
    SCOPED_TRACE(words[0] + " " + words[1]);
    std::vector<std::string> args{"sunqi", "sq123456"};
    args.insert(args.end(), words.begin(), words.end());
    const ProgramResult result = Account(args);
    EXPECT_EQ(result.exitCode, 1) << result.out;
    const auto failure = LineOf(result, "failure ");
    ASSERT_TRUE(failure) << result.out;
    // The line must carry text after the prefix, not only the prefix.
    EXPECT_GT(failure->size(), std::string("failure ").size());  // the server's text
    // Checked after each refusal, so no case may change the amounts.
    EXPECT_EQ(Info("sunqi", "sq123456"), before);
  }
}

TEST_F(AccountToolTest, AChangedPasswordReplacesTheOldOne) {
  const ProgramResult change = Account({"zhangsan", "zs123456", "password", "zs123456", "new-pass-9"});
  ASSERT_EQ(change.exitCode, 0) << change.out;
  EXPECT_EQ(change.out.find("new-pass-9"), std::string::npos);
  // Exit code 1 means the old password no longer signs in.
  EXPECT_EQ(Account({"zhangsan", "zs123456", "info"}).exitCode, 1);
  EXPECT_EQ(Account({"zhangsan", "new-pass-9", "info"}).exitCode, 0);
}

TEST_F(AccountToolTest, TheFaceTheProfileAndTheBindingStayChanged) {
  const ProgramResult face = Account({"lisi", "ls123456", "face", "7"});
  ASSERT_EQ(face.exitCode, 0) << face.out;
  EXPECT_TRUE(LineOf(face, "face 7"));
  EXPECT_EQ(Info("lisi", "ls123456").face, 7);

  // Profile fields are given as key=value words and read back with the profile command.
  const ProgramResult set = Account({"lisi", "ls123456", "set-profile", "qq=12345", "address=北京市"});
  ASSERT_EQ(set.exitCode, 0) << set.out;
  const ProgramResult read = Account({"lisi", "ls123456", "profile"});
  ASSERT_EQ(read.exitCode, 0) << read.out;
  const auto profile = LineOf(read, "profile ");
  ASSERT_TRUE(profile) << read.out;
  EXPECT_NE(profile->find(" qq=12345 "), std::string::npos) << *profile;
  EXPECT_NE(profile->find(" address=北京市"), std::string::npos) << *profile;

  // Binding and unbinding each take the password as their argument.
  const ProgramResult lock = Account({"lisi", "ls123456", "lock", "ls123456"});
  ASSERT_EQ(lock.exitCode, 0) << lock.out;
  EXPECT_EQ(Info("lisi", "ls123456").machineBound, 1);
  const ProgramResult unlock = Account({"lisi", "ls123456", "unlock", "ls123456"});
  ASSERT_EQ(unlock.exitCode, 0) << unlock.out;
  EXPECT_EQ(Info("lisi", "ls123456").machineBound, 0);
}

TEST_F(AccountToolTest, TheDailySignInWorksOnceADay) {
  const ProgramResult first = Account({"lisi", "ls123456", "signin"});
  ASSERT_EQ(first.exitCode, 0) << first.out;
  const ProgramResult second = Account({"lisi", "ls123456", "signin"});
  // A second sign-in on the same day is refused by the server with exit code 1.
  EXPECT_EQ(second.exitCode, 1) << second.out;
  EXPECT_TRUE(LineOf(second, "failure "));
}

TEST(AccountToolArgumentsTest, WrongArgumentsExitTwoBeforeAnythingIsSent) {
  const std::string directory = FreshDirectory("account-arguments");  // no configuration: nothing to reach
  // All are refused by the tool itself: a zero, negative, fractional or junk-suffixed amount;
  // 9223372036854775808, one above the int64 maximum; a missing amount; a withdrawal without
  // password; a non-numeric target; a face above 65535; the profile words shown; one password
  // instead of two; and an unknown command.
  const std::vector<std::vector<std::string>> cases = {
      {"deposit", "0"},
      {"deposit", "-5"},
      {"deposit", "1.5"},
      {"deposit", "12abc"},
      {"deposit", "9223372036854775808"},
      {"deposit"},
      {"withdraw", "5"},
      {"give", "abc", "5", "pw"},
      {"face", "65536"},
      {"set-profile", "foo=1"},
      {"set-profile", "gender=2"},
      {"set-profile", "qq"},
      {"password", "only-one"},
      {"fly"},
  };
  for (const auto& words : cases) {
    // "a" and "b" stand as account and password; with no configuration nothing could be reached
    // anyway.
    std::vector<std::string> args{"account", "--dir", directory, "a", "b"};
    args.insert(args.end(), words.begin(), words.end());
    const ProgramResult result = RunProgram("zenvo-tool", args);
    EXPECT_EQ(result.exitCode, 2) << words[0] << (words.size() > 1 ? " " + words[1] : "");
    // Nothing is printed on these refusals, so the check relies on the exit code alone.
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
