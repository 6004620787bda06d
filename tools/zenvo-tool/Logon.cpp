// zenvo-tool logon: signs in through the hall controller, as the hall does, and prints one line
// per event: the link, the user's data or the refusal, the catalogue, the finished logon, the
// online counts and the day's sign-in state.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "catalog/PlatformProxy.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "platform/TextCodec.h"
#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"
#include "shell/KQRegKey.h"
#include "shell/ParameterGlobal.h"
#include "shell/PlatformConfig.h"
#include "shell/PlatformEvent.h"
#include "tools/zenvo-tool/ConsolePlaza.h"
#include "tools/zenvo-tool/Subcommand.h"

namespace zenvo::tool {
namespace {

// strtol in base 10 is used, but empty text, trailing characters ("30s") and values outside [low,
// high] are rejected. Overflow clamps to LONG_MAX, which fails the range check. Leading blanks and
// a "+" pass, so " +90" gives 90.
std::optional<long> Number(const std::string& text, long low, long high) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < low || v > high) return std::nullopt;
  return v;
}

const char kUsage[] =
    "Usage: zenvo-tool logon --dir PROGRAMDIR [--remember] [--auto] [--seconds N] [--product NAME] ACCOUNT "
    "PASSWORD";

// Parses the options, opens the hall objects, and listens for the sign-in-state event while
// SignInAndWait runs. The sign-in state is printed only after a successful logon.
int Logon(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::printf(
        "%s\n\n"
        "Signs in at the login server of PROGRAMDIR's \"Config.ini\" and \"serverinfo.ini\" "
        "(zenvo-devserver\n"
        "--write-config makes them) through the hall controller, as the hall does, and prints one line\n"
        "per event:\n"
        "  link ERROR                 the connection is up (0) or failed\n"
        "  success userId=… gameId=… nickname=… score=… insure=… memberOrder=…\n"
        "  failure CODE MESSAGE       the login server refused the logon\n"
        "  catalogue types=N kinds=N nodes=N pages=N servers=N   the catalogue is complete\n"
        "  finished                   the logon is finished and the account remembered\n"
        "  online-counts N            online counts of the N known rooms arrived\n"
        "  signed-in-today yes|no     the day's sign-in state\n"
        "  shut REASON                the connection was lost\n"
        "  timeout sign-in|catalogue  the login server left the logon or the catalogue unanswered\n"
        "--remember and --auto are the login window's two options. Gives up after N seconds (default 30).\n"
        "The account is remembered in the settings of the product NAME (default \"zenvo-tool\"; the hall\n"
        "and the launcher read \"Halvix\").\n"
        "Exits 0 once the sign-in state arrived, 1 on a refusal, a lost connection or a time-out.\n",
        kUsage);
    return 0;
  }
  std::string directory;
  std::string product;
  bool remember = false, automatic = false;
  long seconds = 30;
  std::vector<std::string> words;
  // Options may stand anywhere among the words. Anything not recognised becomes a positional word,
  // including "--dir" given last without a value, and the word count then fails the check below.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--dir" && i + 1 < args.size()) {
      directory = args[++i];
    } else if (args[i] == "--remember") {
      remember = true;
    } else if (args[i] == "--auto") {
      automatic = true;
    } else if (args[i] == "--product" && i + 1 < args.size()) {
      product = args[++i];
      // The product name is limited to 1 to 63 characters with neither "/" nor "\"; anything else
      // is refused before any file is touched.
      if (product.empty() || product.size() > 63 || product.find_first_of("/\\") != std::string::npos) {
        return UsageError("logon", "--product takes a name of 1 to 63 characters without folder separators");
      }
    } else if (args[i] == "--seconds" && i + 1 < args.size()) {
      // The seconds must be a whole number from 1 to 3600; a rejected value stops the command with
      // a usage error.
      auto n = Number(args[++i], 1, 3600);
      if (!n) return UsageError("logon", "--seconds takes a number of seconds from 1 to 3600");
      seconds = *n;
    } else {
      words.push_back(args[i]);
    }
  }
  // The two words are taken in order as the account and the password.
  if (directory.empty() || words.size() != 2) return UsageError("logon", kUsage);

  std::unique_ptr<ToolHall> hall = OpenToolHall("logon", directory, product);
  // OpenToolHall has already said why on standard error, so only the exit status is left to give.
  if (!hall) return 1;
  ConsolePlaza sink;
  // The value stays empty unless the event arrives; value_or(false) then prints "no".
  std::optional<bool> signedInToday;
  platform::MessageWindow listener(
      "ZenvoToolLogon", "", [&](std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
        // Only a platform event for the day's sign-in with lParam 1 sets the state. Every message
        // returns 0.
        if (message == kWmPlatformEvent && wParam == kEventSignedInToday && lParam == 1) signedInToday = true;
        return platform::LResult{0};
      });
  // The window is registered before the sign-in starts, so an event posted during the logon
  // reaches it.
  hall->events.RegisterEventWnd(listener.Handle());

  CPlatformProxy proxy;
  const int signedIn =
      SignInAndWait("logon", proxy, sink, hall->config, words[0], words[1], remember, automatic, seconds);
  // The handle is unregistered before listener is destroyed. Listener was declared after hall, so
  // it is destroyed first, and the events object must not keep its handle.
  hall->events.UnRegisterEventWnd(listener.Handle());
  // A non-zero status from the refusal, lost connection or time-out passes through unchanged, and
  // no sign-in-state line is printed.
  if (signedIn != 0) return signedIn;
  Line(std::string("signed-in-today ") + (signedInToday.value_or(false) ? "yes" : "no"));
  return 0;
}

const bool kRegistered =
    RegisterSubcommand({"logon", "--dir PROGRAMDIR [--remember] [--auto] [--product NAME] ACCOUNT PASSWORD",
                        "sign in through the hall controller; print link, success or failure, catalogue, "
                        "finished, online counts, "
                        "sign-in state",
                        Logon});

}  // namespace

// Both the program folder and the current folder are set to the directory. The product name is set
// before ToolHall is built and Load runs, so loading happens with them in place.
std::unique_ptr<ToolHall> OpenToolHall(const std::string& command, const std::string& directory,
                                       const std::string& product) {
  // The arguments are static, so the array passed to InitApplication stays valid after this
  // function returns.
  static int argc = 1;
  static char name[] = "zenvo-tool";
  static char* argv[] = {name, nullptr};
  platform::InitApplication(argc, argv);
  platform::SetProgramDirectory(directory);
  platform::SetCurrentDirectory(directory);
  if (!product.empty()) CKQRegKey::SetProductName(platform::Utf8ToUtf16(product));
  auto hall = std::make_unique<ToolHall>();
  // On a failed load the message is printed and null is returned. The global parameters are loaded
  // only once the configuration has been read.
  if (!hall->config.Load()) {
    Fail(command, "cannot read " + directory + "/Config.ini; write it with zenvo-devserver --write-config " +
                      directory);
    return nullptr;
  }
  hall->parameters.Load();
  return hall;
}

int SignInAndWait(const std::string& command, CPlatformProxy& proxy, ConsolePlaza& sink,
                  CPlatformConfig& config, const std::string& account, const std::string& password,
                  bool remember, bool automatic, long seconds) {
  // The lambda captures account and password by reference. StartAndWait calls it before returning,
  // while both references still refer to live strings.
  return StartAndWait(command, proxy, sink, config, seconds, [&](CMissionLogon& logon) {
    return logon.LogonByAccount(platform::Utf8ToUtf16(account), platform::Utf8ToUtf16(password), remember,
                                automatic);
  });
}

int StartAndWait(const std::string& command, CPlatformProxy& proxy, ConsolePlaza& sink, CPlatformConfig& config,
                 long seconds, const std::function<bool(CMissionLogon&)>& start) {
  // Both sinks are set before the window exists and the mission starts, so the first link event
  // already reaches sink.
  proxy.SetPlazaSink(&sink);
  proxy.SetLoginSink(&sink);
  if (!proxy.CreateProxyWindow()) return Fail(command, "cannot create the hall controller's window");
  if (!start(proxy.GetMissionLogon())) {
    return Fail(command, "cannot connect to the login server " + config.GetCurrentLoginServer() +
                             "; is zenvo-devserver running?");
  }
  // The deadline counts from after the connection was started, so connecting does not use up the
  // waiting time.
  const std::uint64_t deadline = platform::NowMs() + static_cast<std::uint64_t>(seconds) * 1000;
  // The wait ends on a failure, on a finished logon whose mission is no longer active, or at the
  // deadline.
  auto done = [&] {
    return sink.failed || (sink.finished && !proxy.GetMissionLogon().IsActive()) ||
           platform::NowMs() >= deadline;
  };
  while (!done()) platform::PumpUntil(done, 100);
  // A failure is checked first, so a refusal or lost connection exits 1 even if "finished" was
  // seen. The sink has already printed its line.
  if (sink.failed) return 1;
  // Without a failure, reaching this point means the deadline passed before a finished, inactive
  // logon.
  if (!sink.finished || proxy.GetMissionLogon().IsActive()) {
    return Fail(command, "no answer from the login server within " + std::to_string(seconds) + " s");
  }
  return 0;
}

}  // namespace zenvo::tool
