// The stand-in login server's world files, and zenvo-tool logon against zenvo-devserver with the
// demo world, as real processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "devserver/DemoWorld.h"
#include "devserver/LoginWorld.h"
#include "devserver/LogonHandler.h"
#include "platform/Process.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo;
using namespace zenvo::devserver;

namespace {

using Result = test::ProgramResult;
using test::RunProgram;

// The temporary stream is flushed and closed at the end of the full expression, so the file is
// complete before its path is returned; binary mode writes the text byte for byte.
std::string ScratchFile(const std::string& name, const std::string& text) {
  const std::string path = test::ScratchDirectory() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The built-in world text must parse, and the shipped demo.json must load with the same number of
// kinds; the remaining checks are lower bounds and required entries, so adding to the world keeps
// the test passing.
TEST(LoginWorldTest, TheDemoWorldIsComplete) {
  std::string error;
  auto world = ParseWorld(DemoWorldText(), error);
  ASSERT_TRUE(world) << error;
  // The built-in world is the shipped file.
  auto file = LoadWorldFile(test::SourceDirectory() + "/devserver/worlds/demo.json", error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->kinds.size(), world->kinds.size());

  // These minimums match what zenvo-tool reports for the demo world below (types=3 kinds=12).
  EXPECT_GE(world->types.size(), 3u);
  EXPECT_GE(world->kinds.size(), 12u);
  EXPECT_GE(world->accounts.size(), 3u);
  const auto chess = std::find_if(world->kinds.begin(), world->kinds.end(),
                                  [](const WorldKind& k) { return k.name == "中国象棋"; });
  ASSERT_NE(chess, world->kinds.end());
  EXPECT_EQ(chess->process, "ZenvoChess.exe");
  EXPECT_TRUE(std::any_of(world->rooms.begin(), world->rooms.end(),
                          [&](const WorldRoom& r) { return r.name == "象棋" && r.kind == chess->id; }));
  EXPECT_TRUE(
      std::any_of(world->kinds.begin(), world->kinds.end(), [](const WorldKind& k) { return k.id > 7000; }));
  // The world needs both a room of server type 1 with a positive minimum sit score and at least
  // one room of another server type.
  EXPECT_TRUE(std::any_of(world->rooms.begin(), world->rooms.end(),
                          [](const WorldRoom& r) { return r.serverType == 1 && r.minSitScore > 0; }));
  EXPECT_TRUE(std::any_of(world->rooms.begin(), world->rooms.end(),
                          [](const WorldRoom& r) { return r.serverType != 1; }));
  EXPECT_FALSE(world->nodes.empty());
  EXPECT_FALSE(world->pages.empty());
}

TEST(LoginWorldTest, FaultyWorldsAreRefusedWithTheReason) {
  struct Case {
    const char* json;
    const char* reason;
  };
  // Each faulty JSON is paired with a fragment that must appear in the error, matched by
  // substring, so the reason only needs to name the fault. The long name has 32 characters, one
  // over the limit of 31.
  const Case cases[] = {
      {"[1, 2]", "JSON object"},
      {"{\"types\": ", "not valid JSON"},
      {R"({"types": [{"id": 1, "name": "棋"}, {"id": 1, "name": "牌"}]})", "type 1"},
      {R"({"types": [{"id": 1, "name": "棋"}], "kinds": [{"id": 5, "type": 2, "name": "x", "process": "x.exe"}]})",
       "kind 5 has an unknown type"},
      {R"({"types": [{"id": 1, "name": "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二"}]})",
       "\"name\" must have 1 to 31 characters"},
      {R"({"types": [{"id": 70000, "name": "棋"}]})", "\"id\" must be a whole number"},
      {R"({"types": [{"id": 1, "name": "棋"}], "kinds": [{"id": 5, "type": 1, "name": "x", "process": "x.exe"}],
          "rooms": [{"id": 3, "kind": 5, "name": "r", "online": 9, "full": 5}]})",
       "room 3 has more users online"},
      {R"({"accounts": [{"account": "a", "password": "p", "userId": 1, "nickname": "n", "signedIn": "soon"}]})",
       "\"signedIn\""},
      {R"({"accounts": [{"account": "a", "password": "p", "userId": 1, "nickname": "n"},
                        {"account": "a", "password": "q", "userId": 2, "nickname": "m"}]})",
       "account \"a\" appears twice"},
      {R"({"accounts": {"account": "a"}})", "\"accounts\" must be a list"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseWorld(c.json, error)) << c.json;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::string error;
  // The text is one byte over the size limit and holds only spaces; the error must name the size.
  EXPECT_FALSE(ParseWorld(std::string(kMaxWorldFileSize + 1, ' '), error));
  EXPECT_NE(error.find("larger than"), std::string::npos);
  // Only the failure is checked here; the error text for a missing file is not.
  EXPECT_FALSE(LoadWorldFile(test::ScratchDirectory() + "/missing.json", error));
}

// 1500 rooms are more than one packet can carry, so the handler has to split the room catalogue.
TEST(LoginWorldTest, CataloguePacketsStayWithinThePacketLimit) {
  LoginWorld world;
  world.types.push_back({.id = 1, .name = "棋"});
  world.kinds.push_back({.id = 1, .type = 1, .name = "k", .process = "k.exe"});
  for (std::uint16_t id = 1; id <= 1500; ++id) world.rooms.push_back({.id = id, .kind = 1, .name = "r"});
  std::string error;
  ASSERT_TRUE(ValidateWorld(world, error)) << error;
  LogonHandler handler(world);
  std::size_t rooms = 0;
  for (const auto& [sub, payload] : handler.CataloguePackets()) {
    EXPECT_LE(payload.size(), kPacketMaxPayload);
    // Room packets (sub 104) carry whole 171-byte records. Counting records across every packet
    // must give all 1500, so no room is dropped or split between packets.
    if (sub == 104) {
      EXPECT_EQ(payload.size() % 171, 0u);
      rooms += payload.size() / 171;
    }
  }
  EXPECT_EQ(rooms, 1500u);
  // The catalogue always ends with a sub 200 packet, after all the room packets.
  EXPECT_EQ(handler.CataloguePackets().back().first, 200);
}

// zenvo-devserver with a world, in the background.
struct DevServer {
  // The server process, the files its stdout and stderr go to, and whether it printed its "config
  // " line in time.
  std::unique_ptr<platform::Process> process;
  std::string out, err;
  bool ready = false;

  // "exec" replaces the shell with the server, so Terminate stops the server itself. The static
  // counter gives each instance its own output files. Polling runs for up to 500 × 10 ms = 5 s; if
  // the line never appears, ready stays false and the caller's assertion reports stderr.
  explicit DevServer(const std::vector<std::string>& args) {
    static int count = 0;
    const std::string base = test::ScratchDirectory() + "/logonserver" + std::to_string(++count);
    out = base + ".out";
    err = base + ".err";
    std::string command = "exec " + test::ShellQuote(test::ProgramBinDirectory() + "/zenvo-devserver");
    for (const auto& a : args) command += " " + test::ShellQuote(a);
    command += " >" + test::ShellQuote(out) + " 2>" + test::ShellQuote(err);
    process = platform::Process::Start("/bin/sh", {"-c", command});
    for (int i = 0; i < 500 && !ready; ++i) {
      ready = test::FileText(out).find("config ") != std::string::npos;
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The server is stopped even when an assertion returns from the test early.
  ~DevServer() {
    if (process) process->Terminate();
  }
};

TEST(LoginWorldTest, ZenvoToolSignsInAgainstTheDemoWorld) {
  const std::string dir = test::ScratchDirectory() + "/demo-program";
  std::filesystem::create_directories(dir);
  // Port 0 leaves the choice of port to the server. Every zenvo-tool call below is pointed with
  // --dir at the directory given to --write-config.
  DevServer server({"--port", "0", "--keepalive-ms", "0", "--write-config", dir});
  ASSERT_TRUE(server.ready) << test::FileText(server.err);

  Result zhangsan = RunProgram("zenvo-tool", {"logon", "--dir", dir, "zhangsan", "zs123456"});
  EXPECT_EQ(zhangsan.exitCode, 0);
  // The catalogue line counts what the demo world holds, and "signed-in-today yes" reflects
  // zhangsan's account in that world.
  EXPECT_EQ(zhangsan.lines, (std::vector<std::string>{
                                "link 0",
                                "success userId=1001 gameId=800001 nickname=张三 score=52000 insure=100000 "
                                "memberOrder=2",
                                "catalogue types=3 kinds=12 nodes=3 pages=3 servers=16", "finished",
                                "online-counts 16", "signed-in-today yes"}));

  Result lisi = RunProgram("zenvo-tool", {"logon", "--dir", dir, "--remember", "lisi", "ls123456"});
  EXPECT_EQ(lisi.exitCode, 0);
  ASSERT_FALSE(lisi.lines.empty());
  // Only the last line is checked: lisi has not signed in today.
  EXPECT_EQ(lisi.lines.back(), "signed-in-today no");

  // --product remembers the account where the hall and the launcher read it.
  Result wangwu = RunProgram("zenvo-tool", {"logon", "--dir", dir, "--remember", "--auto", "--product", "Halvix",
                                            "wangwu", "ww123456"});
  EXPECT_EQ(wangwu.exitCode, 0);
  Result dump = RunProgram("zenvo-tool", {"reg", "dump", "Software\\ZenvoGame\\Halvix\\UserInfo"});
  EXPECT_EQ(dump.exitCode, 0);
  const auto has = [&](const std::string& line) {
    return std::find(dump.lines.begin(), dump.lines.end(), line) != dump.lines.end();
  };
  // With --product, remembering the account writes the last user id and, with --auto, the
  // automatic logon flag under that product's UserInfo key.
  EXPECT_TRUE(has("Software\\ZenvoGame\\Halvix\\UserInfo\\LastUserID = dword:1003"));
  EXPECT_TRUE(has("Software\\ZenvoGame\\Halvix\\UserInfo\\1003\\LogonAuto = dword:1"));
  const Result badProduct =
      RunProgram("zenvo-tool", {"logon", "--dir", dir, "--product", "a/b", "wangwu", "ww123456"});
  // A product name containing "/" is refused as a wrong argument, with exit code 2 rather than 1.
  EXPECT_EQ(badProduct.exitCode, 2);  // wrong arguments

  Result wrong = RunProgram("zenvo-tool", {"logon", "--dir", dir, "zhangsan", "wrong"});
  EXPECT_EQ(wrong.exitCode, 1);
  // A wrong password fails with exit code 1, and the tool prints failure code 3 followed by the
  // server's refusal message.
  EXPECT_EQ(wrong.lines,
            (std::vector<std::string>{"link 0", std::string("failure 3 ") + kLogonRefusedMessage}));

  const std::string log = test::FileText(server.err);
  EXPECT_NE(log.find("logon zhangsan ok"), std::string::npos) << log;
  EXPECT_NE(log.find("logon zhangsan refused"), std::string::npos) << log;
  // lisi's password must not appear anywhere in the server's log.
  EXPECT_EQ(log.find("ls123456"), std::string::npos);  // no password in the log
}

TEST(LoginWorldTest, TheServerRefusesAFaultyWorldFile) {
  // A type with id 0 is faulty, so the server refuses the file and exits with code 1. zenvo-tool
  // also exits with 1 when pointed at a directory that does not exist.
  const std::string bad = ScratchFile("bad-world.json", R"({"types": [{"id": 0, "name": "x"}]})");
  EXPECT_EQ(RunProgram("zenvo-devserver", {"--port", "0", "--world", bad}).exitCode, 1);
  EXPECT_EQ(
      RunProgram("zenvo-tool", {"logon", "--dir", test::ScratchDirectory() + "/nowhere", "a", "b"}).exitCode,
      1);
}

}  // namespace
