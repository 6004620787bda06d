// zenvo-tool register against zenvo-devserver, both as real processes with an accounts database:
// a new account signs in after the server restarted, taken names are reported by --check and
// refused on submit, and the client's rules refuse before anything is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/BackgroundProgram.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

// Exact match against whole output lines.
bool HasLine(const ProgramResult& result, const std::string& line) {
  return std::find(result.lines.begin(), result.lines.end(), line) != result.lines.end();
}
// rfind with position 0 only looks at the start, so this is a starts-with test.
bool HasLineStarting(const ProgramResult& result, const std::string& prefix) {
  return std::any_of(result.lines.begin(), result.lines.end(),
                     [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

class RegisterToolTest : public ::testing::Test {
 protected:
  // Each test gets a fresh directory for both the accounts database and the server's config, so
  // accounts from other tests are never seen.
  void SetUp() override {
    m_directory = FreshDirectory("register-client");
    m_database = m_directory + "/accounts.db";
    StartServer();
  }
  void StartServer() {
    // The previous server object is dropped before the next one is started on the same database.
    m_server.reset();
    m_server = std::make_unique<BackgroundProgram>(
        "zenvo-devserver",
        std::vector<std::string>{"--port", "0", "--accounts-db", m_database, "--write-config", m_directory});
    // Port 0 lets the system choose; waiting for the "config " line means the config file in
    // m_directory exists before any Tool call, and Tool passes that same directory with --dir.
    ASSERT_TRUE(m_server->WaitForLine("config ")) << m_server->Output();
  }
  ProgramResult Tool(const std::vector<std::string>& words) const {
    std::vector<std::string> args{words.front(), "--dir", m_directory};
    // {"register", "a", "b"} becomes {"register", "--dir", dir, "a", "b"}; `words` must not be
    // empty, since front() is read unconditionally.
    args.insert(args.end(), words.begin() + 1, words.end());
    return RunProgram("zenvo-tool", args);
  }

  std::string m_directory, m_database;
  std::unique_ptr<BackgroundProgram> m_server;
};

TEST_F(RegisterToolTest, NewAccountSignsInAfterARestart) {
  // --check only reports whether the account and the nickname are free.
  const ProgramResult free = Tool({"register", "newbie01", "secret-1", "新来的玩家", "--check"});
  ASSERT_EQ(free.exitCode, 0) << free.out;
  EXPECT_EQ(free.lines, (std::vector<std::string>{"account free", "nickname free"}));

  const ProgramResult registered = Tool({"register", "newbie01", "secret-1", "新来的玩家", "--gender", "0"});
  ASSERT_EQ(registered.exitCode, 0) << registered.out;
  EXPECT_TRUE(HasLine(registered, "link 0"));
  EXPECT_TRUE(HasLineStarting(registered, "success userId=")) << registered.out;
  EXPECT_NE(registered.out.find("nickname=新来的玩家"), std::string::npos) << registered.out;
  EXPECT_TRUE(HasLine(registered, "finished"));

  // Logging on through a restarted server shows the account was stored in the database and not
  // only held in the process.
  StartServer();
  const ProgramResult logon = Tool({"logon", "newbie01", "secret-1"});
  ASSERT_EQ(logon.exitCode, 0) << logon.out;
  EXPECT_NE(logon.out.find("nickname=新来的玩家"), std::string::npos) << logon.out;
  // A wrong password is a failure, exit 1, not a usage error.
  EXPECT_EQ(Tool({"logon", "newbie01", "wrong-pass"}).exitCode, 1);
  const ProgramResult taken = Tool({"register", "newbie01", "secret-2", "另一个玩家", "--check"});
  EXPECT_EQ(taken.lines, (std::vector<std::string>{"account taken", "nickname free"}));
}

TEST_F(RegisterToolTest, TakenNamesAreReportedAndRefused) {
  ASSERT_EQ(Tool({"register", "first001", "secret-1", "第一个玩家"}).exitCode, 0);
  const ProgramResult check = Tool({"register", "second01", "secret-1", "第一个玩家", "--check"});
  ASSERT_EQ(check.exitCode, 0) << check.out;
  EXPECT_EQ(check.lines, (std::vector<std::string>{"account free", "nickname taken"}));

  struct Case {
    const char* account;
    const char* nickname;
  };
  // One case has a taken account with a new nickname, the other a new account with a taken
  // nickname; both must be refused by the server.
  for (const Case& c : {Case{"first001", "全新的昵称"}, Case{"second01", "第一个玩家"}}) {
    const ProgramResult refused = Tool({"register", c.account, "secret-1", c.nickname});
    EXPECT_EQ(refused.exitCode, 1) << refused.out;
    EXPECT_TRUE(HasLineStarting(refused, "failure ")) << refused.out;
    EXPECT_FALSE(HasLineStarting(refused, "success")) << refused.out;
  }
  // The refused account does not exist.
  EXPECT_EQ(Tool({"logon", "second01", "secret-1"}).exitCode, 1);
}

TEST_F(RegisterToolTest, RulesAndArgumentsAreCheckedBeforeAnythingIsSent) {
  // Each of these breaks a client rule, so exit 2 is expected; the last one lacks the nickname.
  const std::vector<std::vector<std::string>> wrong = {
      {"register", "abcde", "secret-1", "新来的玩家"},          // account under 6
      {"register", "abc张三", "secret-1", "新来的玩家"},        // a Chinese account
      {"register", "newbie09", "12345", "新来的玩家"},          // password under 6
      {"register", "newbie09", "secret-1", "一二三四五六七八九"},  // nickname over 16
      {"register", "newbie09", "secret-1", "newbie09"},        // nickname = account
      {"register", "newbie09", "secret-1", "新来的玩家", "--gender", "2"},
      {"register", "newbie09", "secret-1"}};
  for (const auto& args : wrong) {
    // The size check keeps the trace valid for the entry without a nickname.
    SCOPED_TRACE(args[1] + " " + (args.size() > 3 ? args[3] : std::string()));
    EXPECT_EQ(Tool(args).exitCode, 2);
  }
  // After all the refusals, newbie09 is still free, so nothing reached the server.
  EXPECT_EQ(Tool({"register", "newbie09", "secret-1", "新来的玩家", "--check"}).lines,
            (std::vector<std::string>{"account free", "nickname free"}));
}

}  // namespace
