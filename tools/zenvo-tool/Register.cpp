// zenvo-tool register: creates an account as the registration window does — the client's rules,
// then the logon mission's registration request, which signs the new account in — and prints
// the logon lines of zenvo-tool logon. With --check it only asks whether the account and the
// nickname are still free.
#include <cstdio>
#include <optional>

#include "catalog/PlatformProxy.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "platform/TextCodec.h"
#include "services/AccountRules.h"
#include "services/LogonRecords.h"
#include "services/RegisterProxy.h"
#include "tools/zenvo-tool/ConsolePlaza.h"
#include "tools/zenvo-tool/Subcommand.h"

namespace zenvo::tool {
namespace {

// Printed as the error for a wrong word count and as the first line of the help.
const char kUsage[] =
    "Usage: zenvo-tool register --dir PROGRAMDIR ACCOUNT PASSWORD NICKNAME [--gender 0|1] [--check]";
// One limit serves both the --check wait and the registration's StartAndWait.
constexpr long kSeconds = 30;

// The answers of the availability checks, as lines.
class CheckPrinter : public IUserRegisterSink {
 public:
  // Counts answers of either kind; Check waits for the first answer before asking the next
  // question.
  int answers = 0;
  // Set by a busy reply, which ends both waits in Check.
  std::optional<std::string> busy;

  void OnRegisterBusy(std::u16string_view text) override { busy = Utf8(text); }
  void OnAccountChecked(std::u16string_view text) override {
    // Only the exact free text counts as free; any other answer prints as taken.
    Line(std::string("account ") + (text == kAccountFreeText ? "free" : "taken"));
    ++answers;
  }
  void OnNicknameChecked(std::u16string_view text) override {
    Line(std::string("nickname ") + (text == kNicknameFreeText ? "free" : "taken"));
    ++answers;
  }
};

// The two questions share one deadline of kSeconds from the first send, not kSeconds each.
int Check(const std::u16string& account, const std::u16string& nickname) {
  CheckPrinter printer;
  CRegisterProxy proxy;
  proxy.SetRegisterSink(&printer);
  std::u16string message;
  // Asked one after the other, so that the lines come in this order.
  if (!proxy.CheckAccount(account, message)) return UsageError("register", Utf8(message));
  const std::uint64_t deadline = platform::NowMs() + kSeconds * 1000;
  // answered(n) builds a predicate that turns true after n answers, a busy reply or the deadline.
  // n is captured by value because the outer lambda's parameter ends when it returns.
  const auto answered = [&](int n) {
    return [&, n] { return printer.answers >= n || printer.busy || platform::NowMs() >= deadline; };
  };
  while (!answered(1)()) platform::PumpUntil(answered(1), 100);
  // The nickname is asked only after exactly one answer. After a time-out or a busy reply, the
  // second wait returns at once and the checks below fail.
  if (printer.answers == 1 && !proxy.CheckNickname(nickname, message))
    return UsageError("register", Utf8(message));
  while (!answered(2)()) platform::PumpUntil(answered(2), 100);
  if (printer.busy) return Fail("register", *printer.busy);
  if (printer.answers < 2) {
    return Fail("register", "no answer from the login server within " + std::to_string(kSeconds) + " s");
  }
  return 0;
}

// Argument and rule errors leave through UsageError before any connection is made. Only then is
// the hall opened and either Check or the registration run.
int Register(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::printf(
        "%s\n\n"
        "Creates the account ACCOUNT with PASSWORD and NICKNAME at the login server of PROGRAMDIR's\n"
        "\"Config.ini\" (zenvo-devserver --write-config makes it), as the registration window does: the\n"
        "account needs at least 6 letters, digits or \"_\", the nickname a weighted length of 6 to 16\n"
        "(a Chinese character counts twice) and differs from the account, the password has at least 6\n"
        "characters. --gender 1 is male (the default), 0 female. The server signs the new account in;\n"
        "the lines are those of zenvo-tool logon (link, success, catalogue, finished, online counts) or\n"
        "  failure CODE MESSAGE       the login server refused the registration\n"
        "--check only asks whether the names are free and prints\n"
        "  account free|taken\n"
        "  nickname free|taken\n"
        "Exits 0 when registered (or checked), 1 with the server's text on a refusal, a lost\n"
        "connection or a time-out (30 s), 2 on wrong arguments or names the rules refuse.\n",
        kUsage);
    return 0;
  }
  std::string directory;
  // 1 is male, the default the help names.
  std::uint16_t gender = 1;
  bool check = false;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--dir" && i + 1 < args.size()) {
      directory = args[++i];
    } else if (args[i] == "--gender" && i + 1 < args.size()) {
      const std::string& value = args[++i];
      if (value != "0" && value != "1") return UsageError("register", "--gender takes 0 (female) or 1 (male)");
      gender = value == "1" ? 1 : 0;
    } else if (args[i] == "--check") {
      check = true;
    } else if (!args[i].empty() && args[i][0] == '-') {
      return UsageError("register", "unknown option " + args[i]);
    } else {
      words.push_back(args[i]);
    }
  }
  // Exactly three words are needed, read as account, password and nickname in that order.
  if (directory.empty() || words.size() != 3) return UsageError("register", kUsage);
  const std::u16string account = platform::Utf8ToUtf16(words[0]);
  const std::u16string password = platform::Utf8ToUtf16(words[1]);
  const std::u16string nickname = platform::Utf8ToUtf16(words[2]);
  std::u16string message;
  if (!CheckAccountRule(account, message)) return UsageError("register", Utf8(message));
  for (const char16_t c : account) {
    // On top of CheckAccountRule, the account is limited to ASCII letters, digits and '_', as the
    // help states.
    const bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    if (!allowed) return UsageError("register", "the account takes letters, digits and \"_\" only");
  }
  if (!CheckNicknameRule(nickname, message)) return UsageError("register", Utf8(message));
  // An exact UTF-16 comparison, so a nickname that differs from the account only in case passes.
  if (nickname == account) return UsageError("register", "昵称跟账号不能相同");
  if (!CheckPasswordRule(password, message)) return UsageError("register", Utf8(message));

  std::unique_ptr<ToolHall> hall = OpenToolHall("register", directory);
  if (!hall) return 1;
  // --check ends here, before any registration listener is set up.
  if (check) return Check(account, nickname);

  ConsolePlaza sink;
  std::optional<std::string> refusal;
  // Receives the platform's event messages. A registration result with a non-null record is a
  // refusal: it is printed as a failure line, kept as the exit text and marked on the sink.
  platform::MessageWindow listener(
      "ZenvoToolRegister", "", [&](std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
        if (message == kWmPlatformEvent && wParam == kEventRegisterResult && lParam != 0) {
          const LogonFailureReply failure = ReadRegisterFailure(reinterpret_cast<const void*>(lParam));
          Line("failure " + std::to_string(failure.resultCode) + " " + Utf8(failure.message));
          refusal = Utf8(failure.message);
          sink.failed = true;
        }
        return platform::LResult{0};
      });
  // The listener is registered only for the duration of StartAndWait and is removed again before
  // the result is used.
  hall->events.RegisterEventWnd(listener.Handle());
  CPlatformProxy proxy;
  // StartAndWait is given the request to send on the logon mission; gender goes as 1 or 0.
  const int result = StartAndWait("register", proxy, sink, hall->config, kSeconds, [&](CMissionLogon& logon) {
    return logon.Register(account, nickname, password, gender);
  });
  hall->events.UnRegisterEventWnd(listener.Handle());
  // A refusal seen by the listener overrides StartAndWait's result, so the exit is 1 with the
  // server's text.
  if (refusal) return Fail("register", *refusal);
  return result;
}

// The second field is the argument part of kUsage written out again.
const bool kRegistered = RegisterSubcommand(
    {"register", "--dir PROGRAMDIR ACCOUNT PASSWORD NICKNAME [--gender 0|1] [--check]",
     "create an account as the registration window does (it signs in); --check: are the names free", Register});

}  // namespace
}  // namespace zenvo::tool
