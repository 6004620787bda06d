// zenvo-devserver and zenvo-tool as real processes.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "devserver/PacketServer.h"
#include "platform/Process.h"
#include "tests/support/TestEnvironment.h"
#include "transport/ByteMaps.h"
#include "transport/PacketCodec.h"

using namespace zenvo;

namespace {

using Result = test::ProgramResult;
using test::RunProgram;

// zenvo-devserver in the background, its output in files.
struct DevServer {
  // Handle of the /bin/sh process that execs the server; the destructor terminates it, so the
  // server lives exactly as long as this object.
  std::unique_ptr<platform::Process> process;
  // Paths of the files that take the server's standard output and standard error; tests read `err`
  // to find the server's log lines.
  std::string out, err;
  std::uint16_t port = 0;

  // Builds one shell command that execs the server with every argument quoted and both output
  // streams redirected, then polls the output file for the login port.
  explicit DevServer(const std::vector<std::string>& args) {
    // Numbers each server started by this test binary, so every instance writes to its own pair of
    // files and never parses an earlier server's output.
    static int count = 0;
    const std::string base = test::ScratchDirectory() + "/devserver" + std::to_string(++count);
    out = base + ".out";
    err = base + ".err";
    // `exec` replaces the shell with the server, so terminating the process handle stops the
    // server itself rather than only its shell.
    std::string command = "exec " + test::ShellQuote(test::ProgramBinDirectory() + "/zenvo-devserver");
    // Each argument is quoted on its own, so an empty argument such as the empty payload of a
    // `--send` group still reaches the server as an argument.
    for (const auto& a : args) command += " " + test::ShellQuote(a);
    command += " >" + test::ShellQuote(out) + " 2>" + test::ShellQuote(err);
    process = platform::Process::Start("/bin/sh", {"-c", command});
    // At most 500 polls 10 ms apart, about five seconds, before giving up with `port` still zero.
    for (int i = 0; i < 500 && port == 0; ++i) {
      const std::string text = test::FileText(out);
      if (auto at = text.find("login 127.0.0.1:");
          at != std::string::npos && text.find('\n', at) != std::string::npos) {
        port = static_cast<std::uint16_t>(std::stoi(text.substr(at + 16)));
      } else {
        // Sleeps only while no port is known, so the loop ends as soon as the port is read.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  ~DevServer() {
    // The handle is null when the shell could not be started; there is nothing to stop then.
    if (process) process->Terminate();
  }
};

}  // namespace

// Runs the real binary and checks its usage text and the exit codes for bad options.
TEST(DevServerProcessTest, HelpDescribesTheOptions) {
  Result help = RunProgram("zenvo-devserver", {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  ASSERT_FALSE(help.lines.empty());
  EXPECT_EQ(help.lines[0], "Usage: zenvo-devserver [OPTIONS]");
  // A non-numeric port is a usage error, reported as exit code 2 rather than 1.
  EXPECT_EQ(RunProgram("zenvo-devserver", {"--port", "x"}).exitCode, 2);
  // The help line is matched exactly, including its two leading spaces and the column padding
  // after the option.
  EXPECT_NE(std::find(help.lines.begin(), help.lines.end(),
                      "  --max-connections N  connections each of the login server, the game server and the"),
            help.lines.end());
  // Zero, a value past 100000, a non-number and an empty string are all rejected as wrong
  // arguments.
  for (const char* cap : {"0", "100001", "x", ""}) {
    EXPECT_EQ(RunProgram("zenvo-devserver", {"--max-connections", cap}).exitCode, 2) << cap;
  }
}

TEST(DevServerProcessTest, ProbeLinksEchoesKeepAlivesAndShowsWhatTheServerSends) {
  // Port 0 asks for an ephemeral port; the keep-alive interval is 100 ms so several keep-alives
  // fall inside the probe's one second; each `--send` group is main command, sub command and hex
  // payload, the second with an empty payload.
  DevServer server(
      {"--port", "0", "--keepalive-ms", "100", "--send", "9", "9", "abcd", "--send", "2", "101", ""});
  ASSERT_NE(server.port, 0) << test::FileText(server.err);
  // The probe stays one second and sends command 3/506 with the four bytes 00 11 22 33.
  Result probe = RunProgram("zenvo-tool", {"probe", "127.0.0.1", std::to_string(server.port), "--seconds",
                                           "1", "--send", "3", "506", "00112233"});
  EXPECT_EQ(probe.exitCode, 0);
  // The probe's report in order: the connect result 0, each packet the server sent as main, sub,
  // payload byte count and hex (2 bytes for "abcd", 0 and an empty hex field for the second), then
  // its closing line.
  EXPECT_EQ(probe.lines, (std::vector<std::string>{"link 0", "read 9 9 2 abcd", "read 2 101 0 ", "shut 1"}));
  // The server saw the probe's command and its keep-alive echoes, and never dropped it.
  std::string log;
  // The server logs the close only after the probe has gone, so its error log is re-read every 20
  // ms, for up to two seconds, until "closed" appears.
  for (int i = 0; i < 100 && log.find("closed") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    log = test::FileText(server.err);
  }
  // "size 4" is the payload length of the probe's hex 00112233.
  EXPECT_NE(log.find("connection 1 command 3/506 size 4"), std::string::npos) << log;
  EXPECT_NE(log.find("connection 1 keep-alive echoed"), std::string::npos) << log;
  EXPECT_NE(log.find("connection 1 closed: peer closed"), std::string::npos) << log;
  // Any keep-alive the probe failed to echo would show as "not echoed" in the log.
  EXPECT_EQ(log.find("not echoed"), std::string::npos) << log;
}

TEST(DevServerProcessTest, ProbeReportsARefusedConnect) {
  std::uint16_t port;
  {
    // The server lives only in this scope; its destructor terminates it, leaving a port that
    // nothing should be listening on.
    DevServer gone({"--port", "0"});
    ASSERT_NE(gone.port, 0);
    port = gone.port;
  }
  // Gives the terminated server time to exit and release its listening socket before the probe
  // connects.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Result probe = RunProgram("zenvo-tool", {"probe", "127.0.0.1", std::to_string(port), "--seconds", "2"});
  EXPECT_EQ(probe.exitCode, 1);
  // The link line carries the errno of the failed connect, here the numeric value of ECONNREFUSED,
  // and the probe exits with 1.
  EXPECT_EQ(probe.lines, (std::vector<std::string>{"link " + std::to_string(ECONNREFUSED), "shut 3"}));
}

TEST(DevServerProcessTest, WireCommandsMatchTheCodec) {
  Result maps = RunProgram("zenvo-tool", {"wire", "maps"});
  ASSERT_EQ(maps.exitCode, 0);
  ASSERT_EQ(maps.lines.size(), 1u);
  // The send byte map is copied into a vector only because ToHex takes a vector of bytes.
  std::vector<std::uint8_t> map(kSendByteMap.begin(), kSendByteMap.end());
  EXPECT_EQ(maps.lines[0], devserver::ToHex(map));
  // 512 hex digits, two for each of the map's 256 bytes.
  EXPECT_EQ(maps.lines[0].size(), 512u);

  // 300 bytes of 0x41 give a payload well past a single byte's range of lengths.
  const std::vector<std::uint8_t> payload(300, 0x41);
  PacketCodec codec;
  // The in-process codec's encoding is the reference the tool's hex output must equal byte for
  // byte.
  auto packet = codec.Encode(2, 100, payload.data(), payload.size());
  Result encode = RunProgram("zenvo-tool", {"wire", "encode", "2", "100", devserver::ToHex(payload)});
  ASSERT_EQ(encode.exitCode, 0);
  EXPECT_EQ(encode.lines, std::vector<std::string>{devserver::ToHex(packet)});

  // Decoding the tool's own encoding must give back main, sub and the same hex payload.
  Result decode = RunProgram("zenvo-tool", {"wire", "decode", encode.lines[0]});
  EXPECT_EQ(decode.exitCode, 0);
  EXPECT_EQ(decode.lines, std::vector<std::string>{"2 100 " + devserver::ToHex(payload)});

  std::string damaged = encode.lines[0];
  // Toggling between '0' and '1' guarantees the character really changes, whatever it was.
  damaged[3] = damaged[3] == '0' ? '1' : '0';  // the check code
  // A packet that fails its check decodes to exit code 1, while malformed arguments below give
  // exit code 2.
  EXPECT_EQ(RunProgram("zenvo-tool", {"wire", "decode", damaged}).exitCode, 1);
  // Not hexadecimal, or too long: wrong arguments.
  EXPECT_EQ(RunProgram("zenvo-tool", {"wire", "decode", "zz"}).exitCode, 2);
  // 2 × 16377 hex digits is a payload of 16377 bytes, which the tool refuses as too long for a
  // packet.
  EXPECT_EQ(RunProgram("zenvo-tool", {"wire", "encode", "1", "1", std::string(2 * 16377, '0')}).exitCode, 2);
}

namespace {

// A client program directory for the demo world's rooms: the configuration pointing at `server`
// and the games of 五子棋 and 象棋 "installed" (any stamped program of ours stands in for them).
std::string RoomClientDirectory(const std::vector<std::string>& serverArgs, std::unique_ptr<DevServer>& server) {
  // A fresh directory matters because copy_file with default options fails when its destination
  // already exists.
  const std::string dir = test::FreshDirectory("room-client");
  // `--write-config` makes the server write into `dir` the client configuration that points at its
  // ports.
  std::vector<std::string> args = {"--port", "0", "--write-config", dir};
  args.insert(args.end(), serverArgs.begin(), serverArgs.end());
  // The server is handed back through `server`, so it keeps running for as long as the calling
  // test holds it.
  server = std::make_unique<DevServer>(args);
  // Each game gets an executable under its own name, plus a directory holding its level file, so
  // the room tool can find and launch it.
  for (const char* game : {"ZenvoGobang", "ZenvoChess", "ZenvoLandlord"}) {
    std::filesystem::copy_file(test::ProgramBinDirectory() + "/zenvo-tool", dir + "/" + game + ".exe");
    std::filesystem::create_directories(dir + "/" + game);
    // The level file comes from the source tree, as each game would ship it.
    std::filesystem::copy_file(test::SourceDirectory() + "/games/levels/" + game + "/GameLevel.ini",
                               dir + "/" + game + "/GameLevel.ini");
  }
  return dir;
}

bool HasLine(const Result& result, const std::string& line) {
  // Only whole lines match; a line that merely contains the text does not count.
  return std::find(result.lines.begin(), result.lines.end(), line) != result.lines.end();
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
  // rfind from position 0 succeeds only when `start` is a prefix of the line.
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

// Joins the output lines for failure messages, so a failing check shows everything the tool
// printed.
std::string Joined(const Result& result) {
  std::string text;
  for (const auto& l : result.lines) text += l + "\n";
  return text;
}

}  // namespace

TEST(RoomToolTest, EnteringARoomPrintsItsConfigurationUsersAndTables) {
  std::unique_ptr<DevServer> server;
  // A bot interval of 0 keeps the room's bots from moving, so only the tool's own lines change the
  // room.
  const std::string dir = RoomClientDirectory({"--bot-seconds", "0"}, server);
  ASSERT_NE(server->port, 0) << test::FileText(server->err);
  // The tool logs on with account, password and room id 4, then watches the room for one second.
  Result room = RunProgram("zenvo-tool", {"room", "--dir", dir, "zhangsan", "zs123456", "4", "--seconds", "1"});
  EXPECT_EQ(room.exitCode, 0) << Joined(room);
  EXPECT_TRUE(HasLine(room, "room link 0")) << Joined(room);
  EXPECT_TRUE(HasLine(room, "room logon-success rights=0 master=0"));
  // Room 4 of the demo world: 30 tables of 2 chairs, config type 2 and rule 0.
  EXPECT_TRUE(HasLine(room, "room config tables=30 chairs=2 type=2 rule=0"));
  // 65535 for both table and chair means the user has no seat yet; status 1 is the free status.
  EXPECT_TRUE(HasLine(room, "user enter 1001 张三 table=65535 chair=65535 status=1 score=52000"));
  // Table 2 of room 4 is the one the demo world locks with a password.
  EXPECT_TRUE(HasLine(room, "table 2 locked=1 playing=0"));
  EXPECT_TRUE(HasLine(room, "room finished"));
  // The hundred-player room and the room that hides its users.
  Result hundred = RunProgram("zenvo-tool", {"room", "--dir", dir, "wangwu", "ww123456", "16", "--seconds", "1"});
  // Room 16 is one table of 300 chairs with rule 16 (0x10).
  EXPECT_TRUE(HasLine(hundred, "room config tables=1 chairs=300 type=1 rule=16")) << Joined(hundred);
}

TEST(RoomToolTest, SeatsAreGivenOrRefusedByTheGameServer) {
  std::unique_ptr<DevServer> server;
  const std::string dir = RoomClientDirectory({"--bot-seconds", "0"}, server);
  ASSERT_NE(server->port, 0) << test::FileText(server->err);
  // `--sit 5 0` asks for chair 0 of table 5 right after entering.
  Result sit = RunProgram("zenvo-tool", {"room", "--dir", dir, "zhangsan", "zs123456", "4", "--sit", "5", "0",
                                         "--seconds", "1"});
  EXPECT_EQ(sit.exitCode, 0) << Joined(sit);
  // Status 2 is the seated status reached by a granted sit request.
  EXPECT_TRUE(HasLine(sit, "user status 1001 table=5 chair=0 status=2")) << Joined(sit);
  // A granted seat makes the tool start the room's game client, here the copy of zenvo-tool
  // installed as ZenvoGobang.exe.
  EXPECT_TRUE(HasLine(sit, "game-client start ZenvoGobang.exe"));

  // One refused seat: the tool arguments after `--dir` and the failure text the server must answer
  // with.
  struct Refusal {
    std::vector<std::string> args;
    std::string text;
  };
  // The first case is an account whose score is below room 2's minimum for sitting; the second
  // gives the wrong password for room 4's locked table 2.
  const std::vector<Refusal> refusals = {
      {{"zhaoliu", "zl123456", "2", "--sit", "1", "0"}, "您的游戏积分低于此房间的最低入座积分，不能入座！"},
      {{"zhangsan", "zs123456", "4", "--sit", "2", "0", "--password", "4321"}, "桌子密码错误，请重新输入！"},
  };
  for (const Refusal& r : refusals) {
    std::vector<std::string> args = {"room", "--dir", dir};
    args.insert(args.end(), r.args.begin(), r.args.end());
    // Every refusal run is limited to one second, like the other single runs.
    args.insert(args.end(), {"--seconds", "1"});
    Result refused = RunProgram("zenvo-tool", args);
    // The tool prints each server refusal as "request-failure" followed by the server's text.
    EXPECT_TRUE(HasLine(refused, "request-failure " + r.text)) << Joined(refused);
    // A refused seat must not start any game client.
    EXPECT_FALSE(HasLineStarting(refused.lines, "game-client start")) << Joined(refused);
    // No real account (user ids 1001 and up) may reach status 2; bot ids start with 900, so the
    // "user status 100" prefix leaves them out.
    EXPECT_EQ(std::count_if(refused.lines.begin(), refused.lines.end(),
                            [](const std::string& l) { return l.find(" status=2") != std::string::npos &&
                                                              l.rfind("user status 100", 0) == 0; }),
              0)
        << Joined(refused);
  }

  // A chair taken by another player, and the chat line that reaches him.
  const std::string lisiOut = test::ScratchDirectory() + "/lisi-room.out";
  // This second player runs in the background for six seconds, sitting at chair 0 of table 7, with
  // its output in a file the test reads afterwards.
  auto lisi = platform::Process::Start(
      "/bin/sh", {"-c", "exec " + test::ShellQuote(test::ProgramBinDirectory() + "/zenvo-tool") + " room --dir " +
                            test::ShellQuote(dir) + " lisi ls123456 4 --sit 7 0 --seconds 6 >" +
                            test::ShellQuote(lisiOut) + " 2>/dev/null"});
  ASSERT_TRUE(lisi);
  // Waits up to ten seconds, 500 polls of 20 ms, until this player's seat at table 7 shows in its
  // output.
  for (int i = 0; i < 500 && test::FileText(lisiOut).find("user status 1002 table=7") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The same chair is asked for again by another account, which also sends a chat line.
  Result taken = RunProgram("zenvo-tool", {"room", "--dir", dir, "zhangsan", "zs123456", "4", "--sit", "7", "0",
                                           "--chat", "大家好", "--seconds", "1"});
  // The taken chair is refused with the server's text.
  EXPECT_TRUE(HasLine(taken, "request-failure 此位置已经有人了，请选择其他位置！")) << Joined(taken);
  // The chat line comes back to its own sender as well, tagged with the sender's user id 1001.
  EXPECT_TRUE(HasLine(taken, "chat 1001 0 大家好")) << Joined(taken);
  // Waits up to ten seconds for the background tool to finish its six seconds, so its output file
  // is complete before it is read.
  lisi->Wait(10000);
  EXPECT_NE(test::FileText(lisiOut).find("chat 1001 0 大家好"), std::string::npos) << test::FileText(lisiOut);
}

TEST(RoomToolTest, BotsMoveWhileTheToolWatches) {
  std::unique_ptr<DevServer> server;
  // Bots act every 0.2 seconds, so several moves fall within the tool's two seconds.
  const std::string dir = RoomClientDirectory({"--bot-seconds", "0.2"}, server);
  ASSERT_NE(server->port, 0) << test::FileText(server->err);
  Result room = RunProgram("zenvo-tool", {"room", "--dir", dir, "lisi", "ls123456", "4", "--seconds", "2"});
  EXPECT_EQ(room.exitCode, 0) << Joined(room);
  // Room 4's bots have ids from 900400 (900000 + 4 × 100), so any bot status line there starts
  // with "user status 9004".
  EXPECT_TRUE(HasLineStarting(room.lines, "user status 9004")) << Joined(room);
}

// Two players at one 五子棋 table play each other through two real game clients: the hall's
// bridge relays every move both ways, the server ends the game and changes both scores, and
// the clients end with the rooms.
TEST(RoomToolTest, TwoPlayersPlayAGameOfGobangThroughTheirGameClients) {
  std::unique_ptr<DevServer> server;
  const std::string dir = RoomClientDirectory({"--bot-seconds", "0"}, server);
  ASSERT_NE(server->port, 0) << test::FileText(server->err);
  std::filesystem::copy_file(test::ProgramBinDirectory() + "/ZenvoGobang", dir + "/ZenvoGobang.exe",
                             std::filesystem::copy_options::overwrite_existing);
  // Both variables are set before either room tool starts, for the game clients they launch, and
  // cleared once both have finished.
  setenv("ZENVO_GAME_AUTOPLAY", "1", 1);
  setenv("ZENVO_GAME_AUTOPLAY_DELAY_MS", "20", 1);
  const std::string lisiOut = test::ScratchDirectory() + "/lisi-gobang.out";
  // The second player sits at chair 1 of table 6 in the background for ten seconds.
  auto lisi = platform::Process::Start(
      "/bin/sh", {"-c", "exec " + test::ShellQuote(test::ProgramBinDirectory() + "/zenvo-tool") + " room --dir " +
                            test::ShellQuote(dir) + " lisi ls123456 4 --sit 6 1 --seconds 10 >" +
                            test::ShellQuote(lisiOut) + " 2>/dev/null"});
  ASSERT_TRUE(lisi);
  // This run blocks for its ten seconds; together with the player already at chair 1, it fills
  // table 6 and the game starts.
  Result zhangsan = RunProgram("zenvo-tool", {"room", "--dir", dir, "zhangsan", "zs123456", "4", "--sit", "6", "0",
                                              "--seconds", "10"});
  // Waits up to thirty seconds for the background player, whose output the checks read next.
  lisi->Wait(30000);
  // Cleared so that later tests in this binary do not start games that play by themselves.
  unsetenv("ZENVO_GAME_AUTOPLAY");
  unsetenv("ZENVO_GAME_AUTOPLAY_DELAY_MS");
  const std::string lisiText = test::FileText(lisiOut);
  EXPECT_EQ(zhangsan.exitCode, 0) << Joined(zhangsan);
  EXPECT_TRUE(HasLine(zhangsan, "game-client start ZenvoGobang.exe")) << Joined(zhangsan);
  EXPECT_TRUE(HasLine(zhangsan, "game-client ready"));
  EXPECT_NE(lisiText.find("game-client ready"), std::string::npos) << lisiText;
  // Both were playing, and the game ended with one score up by 20 and the other down by 20.
  EXPECT_TRUE(HasLine(zhangsan, "user status 1001 table=6 chair=0 status=5")) << Joined(zhangsan);
  // One of the two outcomes must show: 52000 + 20 and 800 − 20, or 52000 − 20 and 800 + 20.
  const bool zhangsanWon = HasLine(zhangsan, "user score 1001 score=52020") && HasLine(zhangsan, "user score 1002 score=780");
  const bool lisiWon = HasLine(zhangsan, "user score 1001 score=51980") && HasLine(zhangsan, "user score 1002 score=820");
  EXPECT_TRUE(zhangsanWon || lisiWon) << Joined(zhangsan);
  // No game client outlives its room.
  // (The bracket keeps pgrep from finding its own shell.)
  const std::string stillRunning = "pgrep -f " + test::ShellQuote(dir + "/[Z]envoGobang") + " >/dev/null";
  // std::system returns nonzero when pgrep finds no matching process, that is when no game client
  // from this directory is still running.
  EXPECT_NE(std::system(stillRunning.c_str()), 0);
}
