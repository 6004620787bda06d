// zenvo-tool digest / scramble / unscramble / file-md5 / machine-serial: the client's own
// digests and scrambling, for operators preparing files and developers checking values.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <random>
#include <string>

#include "platform/Random.h"
#include "platform/TextCodec.h"
#include "shell/KQEncrypt.h"
#include "tools/zenvo-tool/Subcommand.h"

namespace zenvo::tool {
namespace {

// The longest text that still fits where the client reads scrambled texts back: the server
// list widens at most 2048 scrambled characters, which hold 256 characters.
constexpr std::size_t kScrambleCapacity = 2048 + 1;

// TEXT from the command line, or from standard input for "-" (so that a password need not
// stand in the shell's history). A trailing line end of standard input is not part of it.
bool TakeText(const std::vector<std::string>& args, std::string& text) {
  // Exactly one argument is accepted; no argument or extra words return false, and the caller
  // reports the usage.
  if (args.size() != 1) return false;
  if (args[0] != "-") {
    text = args[0];
    return true;
  }
  // Standard input is read to end-of-file, so line breaks inside the text are kept. The loop below
  // strips only trailing "\n" and "\r" characters, so "secret\r\n" becomes "secret".
  text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return true;
}

// The help check comes before the argument count, so a help request never reaches TakeText and
// never waits on standard input.
int Digest(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::cout << "Usage: zenvo-tool digest TEXT|-\n\n"
                 "Prints the password digest of TEXT (UTF-8; \"-\" reads it from standard input): the\n"
                 "text in the protocol's code page (GBK), MD5, 32 uppercase hexadecimal characters -\n"
                 "what the client sends to the servers in place of a password.\n";
    return 0;
  }
  std::string text;
  if (!TakeText(args, text)) return UsageError("digest", "Usage: zenvo-tool digest TEXT|-");
  // The UTF-8 text is widened to UTF-16 for CKQEncrypt, and the digest is narrowed back to UTF-8
  // for printing.
  std::cout << platform::Utf16ToUtf8(CKQEncrypt::PasswordDigest(platform::Utf8ToUtf16(text))) << "\n";
  return 0;
}

int Scramble(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::cout << "Usage: zenvo-tool scramble TEXT|-\n\n"
                 "Prints TEXT (UTF-8; \"-\" reads it from standard input) scrambled the way the client\n"
                 "scrambles remembered passwords and server lists: uppercase hexadecimal, a new result\n"
                 "every time. Operators use it to write the \"ipconfig\" values of \"serverinfo.ini\":\n"
                 "scramble the login-server host names joined by \";\", e.g.\n"
                 "  zenvo-tool scramble 'login1.example.com;login2.example.com'\n"
                 "At most 256 characters.\n";
    return 0;
  }
  std::string text;
  if (!TakeText(args, text)) return UsageError("scramble", "Usage: zenvo-tool scramble TEXT|-");
  const std::u16string wide = platform::Utf8ToUtf16(text);
  // A command-line argument cannot carry a zero character, so this refusal is only reached through
  // "-" with a zero byte on standard input.
  if (wide.find(u'\0') != std::u16string::npos)
    return Fail("scramble", "the text must not contain a zero character");
  // Each run scrambles with keys of its own, also two runs within the same second.
  platform::SeedRandom(std::random_device{}());
  std::u16string scrambled;
  // A false result is reported as an over-long text. The capacity counts scrambled characters, as
  // the constant's comment explains, not characters of the input.
  if (!CKQEncrypt::Scramble(wide, scrambled, kScrambleCapacity))
    return Fail("scramble", "the text is too long: the client reads back at most 256 characters");
  std::cout << platform::Utf16ToUtf8(scrambled) << "\n";
  return 0;
}

int Unscramble(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::cout << "Usage: zenvo-tool unscramble TEXT\n\n"
                 "Prints the text that a scrambled TEXT stands for (to check an \"ipconfig\" value).\n"
                 "Exits 1 when TEXT is not a scrambled text.\n";
    return 0;
  }
  if (args.size() != 1) return UsageError("unscramble", "Usage: zenvo-tool unscramble TEXT");
  std::u16string clear;
  // Any false result from Unscramble counts as input that is not a scrambled text, and Fail gives
  // the exit status.
  if (!CKQEncrypt::Unscramble(platform::Utf8ToUtf16(args[0]), clear, 0x10000))
    return Fail("unscramble",
                "not a scrambled text (it needs groups of 64 hexadecimal characters and a first cell "
                "that gives its length)");
  std::cout << platform::Utf16ToUtf8(clear) << "\n";
  return 0;
}

int FileMd5(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::cout << "Usage: zenvo-tool file-md5 PATH\n\n"
                 "Prints the MD5 of a file as 32 lowercase hexadecimal characters, as the update\n"
                 "check compares files with the update server's lists.\n";
    return 0;
  }
  if (args.size() != 1) return UsageError("file-md5", "Usage: zenvo-tool file-md5 PATH");
  // An empty digest is the only sign of failure here, so a missing file and an unreadable one get
  // the same message.
  const std::string digest = CKQEncrypt::FileDigest(args[0]);
  if (digest.empty()) return Fail("file-md5", "cannot read " + args[0]);
  std::cout << digest << "\n";
  return 0;
}

int MachineSerial(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::cout << "Usage: zenvo-tool machine-serial\n\n"
                 "Prints this computer's machine serial, as the client sends it with a logon.\n";
    return 0;
  }
  // The command takes no arguments; any word at all is a usage error.
  if (!args.empty()) return UsageError("machine-serial", "Usage: zenvo-tool machine-serial");
  std::cout << platform::Utf16ToUtf8(CKQEncrypt::MachineSerial()) << "\n";
  return 0;
}

// The value is stored so that the registrations run during static initialization of this file.
// With &&, once one RegisterSubcommand returns false, the later ones are not called.
const bool kRegistered =
    RegisterSubcommand(
        {"digest", "TEXT|-", "the password digest of TEXT (32 uppercase hexadecimal characters)", Digest}) &&
    RegisterSubcommand(
        {"scramble", "TEXT|-",
         "scramble TEXT; operators use it to write the \"ipconfig\" values of \"serverinfo.ini\"",
         Scramble}) &&
    RegisterSubcommand({"unscramble", "TEXT",
                        "the text a scrambled TEXT stands for; exits 1 when it does not unscramble",
                        Unscramble}) &&
    RegisterSubcommand({"file-md5", "PATH", "the MD5 of a file in lowercase hexadecimal", FileMd5}) &&
    RegisterSubcommand({"machine-serial", "", "this computer's machine serial", MachineSerial});

}  // namespace
}  // namespace zenvo::tool
