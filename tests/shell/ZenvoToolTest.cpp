// zenvo-tool's digest, scrambling, file and settings commands, run as a real process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/TextCodec.h"
#include "shell/KQEncrypt.h"
#include "shell/KQRegKey.h"
#include "tests/support/TestEnvironment.h"

using zenvo::CKQEncrypt;
using zenvo::CKQRegKey;
using zenvo::platform::Utf16ToUtf8;
using zenvo::platform::Utf8ToUtf16;

namespace {

using Result = zenvo::test::ProgramResult;

// Runs zenvo-tool with `args` (and `input` on its standard input when given).
Result RunTool(const std::vector<std::string>& args, const std::string& input = {}) {
  // The result carries the exit code, the whole standard output as out, and that output as lines;
  // input, when given, goes to standard input.
  return zenvo::test::RunProgram("zenvo-tool", args, input);
}

}  // namespace

TEST(ZenvoToolTest, DigestScrambleAndUnscramble) {
  auto digest = RunTool({"digest", "密码"});
  EXPECT_EQ(digest.exitCode, 0);
  // The digest prints as 32 uppercase hex digits and a newline; with "-" the text is read from
  // standard input and gives the same output.
  EXPECT_EQ(digest.out, "D2F24F1A4894E2C493E11FFA4052E0CA\n");
  EXPECT_EQ(RunTool({"digest", "-"}, "密码").out, digest.out);  // from standard input
  EXPECT_EQ(RunTool({"digest"}).exitCode, 2);                   // wrong arguments

  const std::string hosts = "login1.example.com;login2.example.com;10.0.0.7";
  auto first = RunTool({"scramble", hosts});
  // Two runs on the same hosts give different output, so scrambling is not fixed for a given text,
  // yet each result unscrambles back to it.
  auto second = RunTool({"scramble", hosts});
  ASSERT_EQ(first.exitCode, 0);
  ASSERT_EQ(first.lines.size(), 1u);
  EXPECT_EQ(first.lines[0].size(), 384u);  // 46 characters: six groups of eight cells
  EXPECT_NE(first.lines, second.lines);
  // What the tool writes, the client reads, and back.
  std::u16string clear;
  // Unscramble in this process, with a capacity of 261, recovers the hosts text exactly.
  ASSERT_TRUE(CKQEncrypt::Unscramble(Utf8ToUtf16(first.lines[0]), clear, 261));
  EXPECT_EQ(Utf16ToUtf8(clear), hosts);
  std::u16string scrambled;
  ASSERT_TRUE(CKQEncrypt::Scramble(u"玩家一号", scrambled, 1025));
  // The reverse direction: text scrambled in this process is unscrambled by the tool.
  auto back = RunTool({"unscramble", Utf16ToUtf8(scrambled)});
  EXPECT_EQ(back.exitCode, 0);
  EXPECT_EQ(back.out, "玩家一号\n");

  struct Bad {
    std::vector<std::string> args;
    int exitCode;  // 1 a failure, 2 wrong arguments
  };
  const Bad bad[] = {
      {{"unscramble", "not scrambled"}, 1},
      {{"unscramble", "0001" + first.lines[0].substr(4)}, 1},  // the length cell does not match
      {{"unscramble"}, 2},
      {{"scramble", std::string(257, 'x')}, 1},  // longer than the client reads back
  };
  // Every failure, whether of input or of arguments, leaves standard output empty.
  for (const auto& b : bad) {
    auto r = RunTool(b.args);
    EXPECT_EQ(r.exitCode, b.exitCode) << b.args[0];
    EXPECT_TRUE(r.out.empty()) << b.args[0];
  }
}

TEST(ZenvoToolTest, FileDigestAndMachineSerial) {
  const std::string file = zenvo::test::ScratchDirectory() + "/abc.txt";
  std::ofstream(file, std::ios::binary) << "abc";
  auto md5 = RunTool({"file-md5", file});
  EXPECT_EQ(md5.exitCode, 0);
  // The file digest prints as lowercase hex, unlike the uppercase of the digest command; a missing
  // file exits with 1.
  EXPECT_EQ(md5.out, "900150983cd24fb0d6963f7d28e17f72\n");
  EXPECT_EQ(RunTool({"file-md5", file + ".missing"}).exitCode, 1);

  auto serial = RunTool({"machine-serial"});
  EXPECT_EQ(serial.exitCode, 0);
  EXPECT_EQ(serial.out, Utf16ToUtf8(CKQEncrypt::MachineSerial()) + "\n");  // same machine, same serial
}

TEST(ZenvoToolTest, HelpNamesTheCommandsAndTheServerListUse) {
  auto help = RunTool({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Each command name must appear in the help text indented by two spaces.
  for (const char* name : {"digest", "scramble", "unscramble", "file-md5", "machine-serial", "reg dump"}) {
    EXPECT_NE(help.out.find(std::string("  ") + name), std::string::npos) << name;
  }
  auto scramble = RunTool({"scramble", "--help"});
  EXPECT_EQ(scramble.exitCode, 0);
  // scramble --help points to the ipconfig values in serverinfo.ini.
  EXPECT_NE(scramble.out.find("\"ipconfig\" values of \"serverinfo.ini\""), std::string::npos);
}

TEST(ZenvoToolTest, RegDumpListsValuesAndNeverShowsPasswordsInTheClear) {
  const std::string digest = "D2F24F1A4894E2C493E11FFA4052E0CA";
  CKQRegKey::SetProductName(u"Halvix");
  {
    CKQRegKey user;
    ASSERT_TRUE(user.OpenItem(u"UserInfo\\1001", true));
    ASSERT_TRUE(user.WriteDWORD(u"FaceID", 12));
    ASSERT_TRUE(user.WriteString(u"UserAccount", u"玩家一号"));
    // Stored already scrambled; the stored form is read back below to compare with the dump.
    ASSERT_TRUE(user.WriteScrambledString(u"UserPassword", u"hunter2"));
    ASSERT_TRUE(user.WriteString(u"UserPassToken", Utf8ToUtf16(digest)));
    const std::uint8_t bytes[] = {0x01, 0xAB};
    ASSERT_TRUE(user.WriteBinary(u"Blob", bytes));
    CKQRegKey proxy;
    ASSERT_TRUE(proxy.OpenItem(u"Option\\ProxyServer", true));
    ASSERT_TRUE(proxy.WriteString(u"Password", u"in the clear"));
    ASSERT_TRUE(proxy.WriteString(u"ProxyServer", u"line\nbreak"));
  }
  std::u16string storedPassword;
  {
    CKQRegKey user;
    ASSERT_TRUE(user.OpenItem(u"UserInfo\\1001", false));
    ASSERT_GT(user.ReadString(u"UserPassword", storedPassword, 1025), 0u);
  }

  auto dump = RunTool({"reg", "dump"});
  ASSERT_EQ(dump.exitCode, 0);
  // Each dump line is the full key path, a backslash, the value name, " = ", then type:value.
  const std::string user = "Software\\ZenvoGame\\Halvix\\UserInfo\\1001\\";
  const std::string proxy = "Software\\ZenvoGame\\Halvix\\Option\\ProxyServer\\";
  // Returns the first dump line that starts with the prefix, or an empty string when none does.
  const auto line = [&](const std::string& prefix) -> std::string {
    for (const auto& l : dump.lines) {
      if (l.rfind(prefix, 0) == 0) return l;
    }
    return {};
  };
  EXPECT_EQ(line(user + "FaceID "), user + "FaceID = dword:12");
  EXPECT_EQ(line(user + "UserAccount "), user + "UserAccount = string:玩家一号");
  // Binary values print as lowercase hex with no separators: bytes 0x01 and 0xAB give 01ab.
  EXPECT_EQ(line(user + "Blob "), user + "Blob = binary:01ab");
  // A value stored scrambled is shown exactly as stored.
  EXPECT_EQ(line(user + "UserPassword "), user + "UserPassword = scrambled:" + Utf16ToUtf8(storedPassword));
  // A newline inside a string prints as the four characters \x0A, so each value stays on one dump
  // line.
  EXPECT_EQ(line(proxy + "ProxyServer "), proxy + "ProxyServer = string:line\\x0Abreak");
  // Passwords kept in the clear are scrambled for the listing: they unscramble to the value.
  for (const auto& [prefix, value] :
       {std::pair{user + "UserPassToken = scrambled:", digest},
        std::pair{proxy + "Password = scrambled:", std::string("in the clear")}}) {
    // Because scrambling differs from run to run, the shown text is unscrambled and compared with
    // the value rather than compared directly.
    const std::string shown = line(prefix);
    ASSERT_FALSE(shown.empty()) << prefix;
    std::u16string clear;
    ASSERT_TRUE(CKQEncrypt::Unscramble(Utf8ToUtf16(shown.substr(prefix.size())), clear, 1025)) << prefix;
    EXPECT_EQ(Utf16ToUtf8(clear), value);
  }
  // None of the passwords kept in the clear, nor the digest kept as UserPassToken, appears
  // anywhere in the output.
  for (const char* secret : {"hunter2", "in the clear", "D2F24F1A4894E2C493E11FFA4052E0CA"}) {
    EXPECT_EQ(dump.out.find(secret), std::string::npos) << secret;
  }

  // A subtree lists its own values and nothing else (other tests of this process may have
  // written other options).
  auto part = RunTool({"reg", "dump", "Software\\ZenvoGame\\Halvix\\Option"});
  EXPECT_EQ(part.exitCode, 0);
  const std::string option = "Software\\ZenvoGame\\Halvix\\Option\\";
  EXPECT_NE(std::find(part.lines.begin(), part.lines.end(), proxy + "ProxyServer = string:line\\x0Abreak"),
            part.lines.end());
  // rfind(option, 0) == 0 holds only for lines that start with option, so every listed line lies
  // inside the subtree.
  for (const auto& l : part.lines) EXPECT_EQ(l.rfind(option, 0), 0u) << l;
  // A subtree that does not exist exits with 1, and an unknown reg subcommand exits with 2, the
  // codes for failure and for wrong arguments.
  EXPECT_EQ(RunTool({"reg", "dump", "Software\\Nothing"}).exitCode, 1);
  EXPECT_EQ(RunTool({"reg", "list"}).exitCode, 2);
}
