// zenvo-devserver and zenvo-tool as real processes.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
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
  std::unique_ptr<platform::Process> process;
  std::string out, err;
  std::uint16_t port = 0;

  explicit DevServer(const std::vector<std::string>& args) {
    static int count = 0;
    const std::string base = test::ScratchDirectory() + "/devserver" + std::to_string(++count);
    out = base + ".out";
    err = base + ".err";
    std::string command = "exec " + test::ShellQuote(test::ProgramBinDirectory() + "/zenvo-devserver");
    for (const auto& a : args) command += " " + test::ShellQuote(a);
    command += " >" + test::ShellQuote(out) + " 2>" + test::ShellQuote(err);
    process = platform::Process::Start("/bin/sh", {"-c", command});
    for (int i = 0; i < 500 && port == 0; ++i) {
      const std::string text = test::FileText(out);
      if (auto at = text.find("login 127.0.0.1:");
          at != std::string::npos && text.find('\n', at) != std::string::npos) {
        port = static_cast<std::uint16_t>(std::stoi(text.substr(at + 16)));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  ~DevServer() {
    if (process) process->Terminate();
  }
};

}  // namespace

TEST(DevServerProcessTest, HelpDescribesTheOptions) {
  Result help = RunProgram("zenvo-devserver", {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  ASSERT_FALSE(help.lines.empty());
  EXPECT_EQ(help.lines[0], "Usage: zenvo-devserver [OPTIONS]");
  EXPECT_EQ(RunProgram("zenvo-devserver", {"--port", "x"}).exitCode, 2);
}

TEST(DevServerProcessTest, ProbeLinksEchoesKeepAlivesAndShowsWhatTheServerSends) {
  DevServer server(
      {"--port", "0", "--keepalive-ms", "100", "--send", "9", "9", "abcd", "--send", "2", "101", ""});
  ASSERT_NE(server.port, 0) << test::FileText(server.err);
  Result probe = RunProgram("zenvo-tool", {"probe", "127.0.0.1", std::to_string(server.port), "--seconds",
                                           "1", "--send", "3", "506", "00112233"});
  EXPECT_EQ(probe.exitCode, 0);
  EXPECT_EQ(probe.lines, (std::vector<std::string>{"link 0", "read 9 9 2 abcd", "read 2 101 0 ", "shut 1"}));
  // The server saw the probe's command and its keep-alive echoes, and never dropped it.
  std::string log;
  for (int i = 0; i < 100 && log.find("closed") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    log = test::FileText(server.err);
  }
  EXPECT_NE(log.find("connection 1 command 3/506 size 4"), std::string::npos) << log;
  EXPECT_NE(log.find("connection 1 keep-alive echoed"), std::string::npos) << log;
  EXPECT_NE(log.find("connection 1 closed: peer closed"), std::string::npos) << log;
  EXPECT_EQ(log.find("not echoed"), std::string::npos) << log;
}

TEST(DevServerProcessTest, ProbeReportsARefusedConnect) {
  std::uint16_t port;
  {
    DevServer gone({"--port", "0"});
    ASSERT_NE(gone.port, 0);
    port = gone.port;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Result probe = RunProgram("zenvo-tool", {"probe", "127.0.0.1", std::to_string(port), "--seconds", "2"});
  EXPECT_EQ(probe.exitCode, 1);
  EXPECT_EQ(probe.lines, (std::vector<std::string>{"link " + std::to_string(ECONNREFUSED), "shut 3"}));
}

TEST(DevServerProcessTest, WireCommandsMatchTheCodec) {
  Result maps = RunProgram("zenvo-tool", {"wire", "maps"});
  ASSERT_EQ(maps.exitCode, 0);
  ASSERT_EQ(maps.lines.size(), 1u);
  std::vector<std::uint8_t> map(kSendByteMap.begin(), kSendByteMap.end());
  EXPECT_EQ(maps.lines[0], devserver::ToHex(map));
  EXPECT_EQ(maps.lines[0].size(), 512u);

  const std::vector<std::uint8_t> payload(300, 0x41);
  PacketCodec codec;
  auto packet = codec.Encode(2, 100, payload.data(), payload.size());
  Result encode = RunProgram("zenvo-tool", {"wire", "encode", "2", "100", devserver::ToHex(payload)});
  ASSERT_EQ(encode.exitCode, 0);
  EXPECT_EQ(encode.lines, std::vector<std::string>{devserver::ToHex(packet)});

  Result decode = RunProgram("zenvo-tool", {"wire", "decode", encode.lines[0]});
  EXPECT_EQ(decode.exitCode, 0);
  EXPECT_EQ(decode.lines, std::vector<std::string>{"2 100 " + devserver::ToHex(payload)});

  std::string damaged = encode.lines[0];
  damaged[3] = damaged[3] == '0' ? '1' : '0';  // the check code
  EXPECT_EQ(RunProgram("zenvo-tool", {"wire", "decode", damaged}).exitCode, 1);
  EXPECT_EQ(RunProgram("zenvo-tool", {"wire", "decode", "zz"}).exitCode, 1);
  EXPECT_EQ(RunProgram("zenvo-tool", {"wire", "encode", "1", "1", std::string(2 * 16377, '0')}).exitCode, 1);
}
