// zenvo-tool stream against zenvo-devserver, both as real processes: the login, the room and its
// users as lines, refusals, and the close when the service goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo;

namespace {

// Checks whether the text begins with the prefix. rfind starting at 0 can only match at position
// 0, so the rest of the text is never searched. An empty prefix matches any text.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Splits text at each '\n' and drops the terminators. A trailing newline adds no empty last line,
// because the loop stops once `at` reaches the size. "a\n\nb" gives {"a", "", "b"}, "a\nb\n" gives
// {"a", "b"}, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    // With no newline left, npos as the length takes the rest of the text as the last line.
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

// A program of ProgramBinDirectory() in the background, its standard output in a file.
struct Background {
  // The /bin/sh process. Its command starts with exec, so the shell is replaced by the program and
  // this handle refers to the program itself.
  std::unique_ptr<platform::Process> process;
  std::string out;

  Background(const std::string& program, const std::vector<std::string>& args) {
    // A counter shared by every Background in the test binary. Two runs of one program write
    // separate files: zenvo-tool1.out, then zenvo-tool2.out.
    static int count = 0;
    out = test::ScratchDirectory() + "/" + program + std::to_string(++count) + ".out";
    std::string command = "exec " + test::ShellQuote(test::ProgramBinDirectory() + "/" + program);
    for (const auto& a : args) command += " " + test::ShellQuote(a);
    // Standard error is thrown away. Only standard output reaches the file that Output() reads.
    command += " >" + test::ShellQuote(out) + " 2>/dev/null";
    process = platform::Process::Start("/bin/sh", {"-c", command});
  }
  // Terminates the program whenever Start gave a process. Destroying a Background, as
  // server.reset() does, is how a test ends a program early.
  ~Background() {
    if (process) process->Terminate();
  }
  std::string Output() const { return test::FileText(out); }
  // Rereads the whole output file every 20 ms until some line begins with the prefix. Only the
  // sleeps are counted, so the default 20000 allows 1000 polls however long each read takes.
  bool WaitForLine(const std::string& prefix, int timeoutMs = 20000) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
      for (const std::string& line : Lines(Output())) {
        if (StartsWith(line, prefix)) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

class StreamToolTest : public ::testing::Test {
 protected:
  // Each test gets a fresh directory and its own devserver, which writes its config there. The
  // same directory reaches the tool through --dir. Waiting for a "config " line keeps every test
  // from starting before that happens, and the ASSERT stops the test if the line never comes.
  void SetUp() override {
    directory = test::FreshDirectory("stream-client");
    server = std::make_unique<Background>(
        "zenvo-devserver",
        std::vector<std::string>{"--port", "0", "--bot-seconds", "0", "--write-config", directory});
    ASSERT_TRUE(server->WaitForLine("config ")) << server->Output();
  }

  // Runs zenvo-tool to its end with "stream --dir <directory>" in front of the given words.
  test::ProgramResult Stream(const std::vector<std::string>& words) {
    std::vector<std::string> args{"stream", "--dir", directory};
    args.insert(args.end(), words.begin(), words.end());
    return test::RunProgram("zenvo-tool", args);
  }

  std::string directory;
  std::unique_ptr<Background> server;
};

}  // namespace

TEST_F(StreamToolTest, PrintsTheLoginTheRoomAndItsUsers) {
  const auto result = Stream({"zhangsan", "zs123456", "15", "--seconds", "2"});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  std::vector<std::string> stream;
  for (const std::string& line : result.lines) {
    if (StartsWith(line, "stream ")) stream.push_back(line);
  }
  // Link, login-ok, the login reply, the room info, five user lines and the close make ten lines
  // at least.
  ASSERT_GE(stream.size(), 10u) << result.out;
  EXPECT_EQ(stream[0], "stream link 0");
  EXPECT_EQ(stream[1], "stream login-ok");
  EXPECT_TRUE(
      StartsWith(stream[2], "stream 200 LoginServerLoginResp wFaceID: 3 dwUserID: 1001 dwGameID: 800001"))
      << stream[2];
  EXPECT_NE(stream[2].find("szNickName: \"张三\""), std::string::npos) << stream[2];
  EXPECT_TRUE(
      StartsWith(stream[3], "stream 500 GameServerRoomInfoResp serverID: 15 roomName: \"视频斗地主\""))
      << stream[3];
  EXPECT_NE(stream[3].find("maxDistributeUser: 3 tableCount: 20"), std::string::npos) << stream[3];
  std::vector<std::string> users;
  for (const std::string& line : stream) {
    if (!StartsWith(line, "stream 201 GameServerUserInfoResp gameServerUserInfo { ")) continue;
    const std::size_t at = line.find("szNickName: \"");
    ASSERT_NE(at, std::string::npos) << line;
    // 13 is the length of `szNickName: "`. The nickname runs from just past that quote to the next
    // quote.
    users.push_back(line.substr(at + 13, line.find('"', at + 13) - at - 13));
  }
  EXPECT_EQ(users, (std::vector<std::string>{"张三", "棋乐无穷", "快乐小猪", "清风徐来", "明月几时"}));
  // A normal run that ends after --seconds closes with code 1. Compare code 2 when the server goes
  // away.
  EXPECT_EQ(stream.back(), "stream closed 1") << "the tool's own close at the end";
}

TEST_F(StreamToolTest, RefusalsEndWithOne) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    const char* line;  // a line it prints, if any
  };
  // The wrong password names room 15, which succeeds in the first test. Only the password differs.
  const Case cases[] = {
      {"a wrong password", {"zhangsan", "wrong", "15"}, "failure "},
      {"a packet room", {"zhangsan", "zs123456", "1"}, nullptr},
      {"a room the catalogue lacks", {"zhangsan", "zs123456", "999"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = Stream(c.words);
    // A refusal exits 1 before any "stream " line, and only the password case is required to print
    // a line of its own.
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_TRUE(std::none_of(result.lines.begin(), result.lines.end(), [](const std::string& l) {
      return StartsWith(l, "stream ");
    })) << result.out;
    if (c.line != nullptr) {
      EXPECT_TRUE(std::any_of(result.lines.begin(), result.lines.end(), [&](const std::string& l) {
        return StartsWith(l, c.line);
      })) << result.out;
    }
  }
  // Too few words exits 2. --help exits 0 without a directory.
  EXPECT_EQ(test::RunProgram("zenvo-tool", {"stream", "--dir", directory, "zhangsan"}).exitCode, 2);
  EXPECT_EQ(test::RunProgram("zenvo-tool", {"stream", "--help"}).exitCode, 0);
}

TEST_F(StreamToolTest, TheServiceGoingAwayIsTheClose) {
  // A 60-second run, so the tool is still streaming when the server is killed.
  Background tool("zenvo-tool", {"stream", "--dir", directory, "lisi", "ls123456", "15", "--seconds", "60"});
  ASSERT_TRUE(tool.WaitForLine("stream login-ok")) << tool.Output();
  // Destroying the Background terminates the devserver while the tool stays connected.
  server.reset();  // ends zenvo-devserver
  ASSERT_TRUE(tool.WaitForLine("stream closed ")) << tool.Output();
  ASSERT_TRUE(tool.process->Wait(10000));
  EXPECT_EQ(tool.process->ExitCode(), 1);
  const auto lines = Lines(tool.Output());
  ASSERT_FALSE(lines.empty());
  // The close code is 2 here, not the 1 of a run that ran out its seconds, and it is the tool's
  // last line.
  EXPECT_EQ(lines.back(), "stream closed 2");
}
