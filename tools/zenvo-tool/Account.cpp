// zenvo-tool account: signs in as `logon` does, then runs one account-service request through
// the hall's own request objects (safe box, exchange, profile, passwords, machine lock, face,
// daily sign-in) and prints the reply and the amounts after it.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "catalog/PlatformProxy.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "services/CustomFaceProxy.h"
#include "services/ExchangeProxy.h"
#include "services/LockMachineProxy.h"
#include "services/PlazaInsureProxy.h"
#include "services/SigninProxy.h"
#include "services/UserInfoProxy.h"
#include "services/UserServiceProxy.h"
#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"
#include "tools/zenvo-tool/ConsolePlaza.h"
#include "tools/zenvo-tool/Subcommand.h"

namespace zenvo::tool {
namespace {

const char kName[] = "account";
const char kUsage[] =
    "Usage: zenvo-tool account --dir PROGRAMDIR [--seconds N] ACCOUNT PASSWORD COMMAND [ARGUMENTS]";

// A positive amount of digits only that fits a signed 64-bit value.
std::optional<std::int64_t> Amount(const std::string& text) {
  // The digit check rejects signs, spaces and empty text before from_chars runs. from_chars then
  // reports overflow: "9223372036854775808" is out of range and gives nullopt. The value <= 0 test
  // rejects "0" and "000".
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

// The profile keys of set-profile with their widths in characters.
struct ProfileKey {
  // This is a pointer to the UserProfileChange member that the key sets, applied later with .*.
  // The width is the most characters ParseRequest accepts for that key.
  std::u16string UserProfileChange::*field;
  std::size_t width;
};
const std::map<std::string, ProfileKey>& ProfileKeys() {
  // The map is built on the first call and shared afterwards. Being a std::map, it holds the keys
  // in sorted order.
  static const std::map<std::string, ProfileKey> keys{
      {"nickname", {&UserProfileChange::nickname, 31}}, {"qq", {&UserProfileChange::qq, 15}},
      {"email", {&UserProfileChange::email, 32}},       {"name", {&UserProfileChange::fullName, 15}},
      {"mobile", {&UserProfileChange::mobile, 11}},     {"phone", {&UserProfileChange::landline, 32}},
      {"address", {&UserProfileChange::address, 127}}};
  return keys;
}

// What the command line asks for, checked before anything is sent.
struct Request {
  std::string command;
  std::int64_t amount = 0;
  std::u16string secret;     // the safe-box password, or the old password
  std::u16string newSecret;  // the new password
  std::u16string target;     // the game id a gift goes to
  std::uint16_t face = 0;
  std::map<std::string, std::u16string> profile;  // set-profile: key → value
  // Gender stays empty unless set-profile names it, so the value read from the login server is
  // kept.
  std::optional<std::uint8_t> gender;
};

// Checks the command and its arguments; the message of a wrong one, or nothing.
std::optional<std::string> ParseRequest(const std::vector<std::string>& words, Request& request) {
  request.command = words[0];
  const std::size_t count = words.size() - 1;
  // This converts from UTF-8 to UTF-16, the form the request objects take.
  auto wide = [](const std::string& text) { return platform::Utf8ToUtf16(text); };
  // This stores the parsed amount into request.amount and returns the error text when words[i] is
  // not a valid amount.
  auto amountAt = [&](std::size_t i) -> std::optional<std::string> {
    const auto amount = Amount(words[i]);
    if (!amount)
      return "the amount must be a whole number above 0 (digits only, at most 9223372036854775807)";
    request.amount = *amount;
    return std::nullopt;
  };
  const std::string& c = request.command;
  if (c == "info" || c == "profile" || c == "signin") {
    if (count != 0) return c + " takes no arguments";
  } else if (c == "deposit" || c == "exchange") {
    if (count != 1) return c + " takes an amount";
    return amountAt(1);
  } else if (c == "withdraw") {
    if (count != 2) return "withdraw takes an amount and the safe-box password";
    request.secret = wide(words[2]);
    return amountAt(1);
  } else if (c == "give") {
    if (count != 3) return "give takes a game id, an amount and the safe-box password";
    // A game id must be 1 to 10 ASCII digits; leading zeros pass.
    if (words[1].empty() || words[1].size() > 10 ||
        words[1].find_first_not_of("0123456789") != std::string::npos)
      return "the game id must be 1 to 10 digits";
    request.target = wide(words[1]);
    request.secret = wide(words[3]);
    return amountAt(2);
  } else if (c == "password" || c == "safe-password") {
    if (count != 2 || words[1].empty() || words[2].empty()) return c + " takes the old and the new password";
    request.secret = wide(words[1]);
    request.newSecret = wide(words[2]);
  } else if (c == "lock" || c == "unlock") {
    if (count != 1 || words[1].empty()) return c + " takes the safe-box password";
    request.secret = wide(words[1]);
  } else if (c == "face") {
    // Amount rejects "0", so exactly "0" is accepted separately. "00" still fails. "65536" parses
    // to 65536, which is above 65535, and so fails.
    const auto face = count == 1 ? Amount(words[1]) : std::nullopt;
    if (count == 1 && words[1] == "0")
      request.face = 0;
    else if (!face || *face > 65535)
      return "face takes a face number from 0 to 65535";
    else
      request.face = static_cast<std::uint16_t>(*face);
  } else if (c == "set-profile") {
    if (count == 0) return "set-profile takes one or more KEY=VALUE";
    for (std::size_t i = 1; i < words.size(); ++i) {
      // When there is no '=', substr(0, npos) takes the whole word. The eq check on the next line
      // then rejects it.
      const std::size_t eq = words[i].find('=');
      const std::string key = words[i].substr(0, eq);
      if (eq == std::string::npos) return "set-profile takes KEY=VALUE, not '" + words[i] + "'";
      const std::u16string value = wide(words[i].substr(eq + 1));
      if (key == "gender") {
        if (value != u"0" && value != u"1") return "gender is 1 (male) or 0 (female)";
        request.gender = value == u"1" ? 1 : 0;
        continue;
      }
      const auto found = ProfileKeys().find(key);
      if (found == ProfileKeys().end())
        return "unknown key '" + key +
               "'; the keys are nickname, qq, email, gender, name, mobile, phone, address";
      // Width is counted in UTF-16 code units after conversion. A 32-character nickname fails with
      // "nickname takes at most 31 characters". Empty values pass here for every key except the
      // nickname.
      if (value.find(u'\0') != std::u16string::npos || value.size() > found->second.width)
        return key + " takes at most " + std::to_string(found->second.width) + " characters";
      if (key == "nickname" && value.empty()) return "the nickname cannot be empty";
      // If a key is given twice, the later value wins.
      request.profile[key] = value;
    }
  } else {
    return "unknown account command '" + c + "'";
  }
  return std::nullopt;
}

// Every request's receiver in one: what arrived becomes a line, the outcome a state.
class ConsoleServices final : public IUserInfoProxySink,
                              public IBankProxySink,
                              public IExchangeProxySink,
                              public IUserServiceSink,
                              public ILockMachineProxySink,
                              public IUserFaceProxySink,
                              public ISigninProxySink {
 public:
  // The three flags are the outcome of one request, and Runner reads them. done ends the wait,
  // refused means the login server said no, and lost means the connection ended before any answer.
  bool done = false;
  bool refused = false;
  bool lost = false;

  // IUserInfoProxySink
  void OnUserInfoLink(int e) override { Link(e); }
  void OnUserInfoShut(std::uint8_t r) override { Shut(r); }
  void OnUserInfoReply(const void*, std::uint16_t) override { Finish(); }

  // IBankProxySink
  void OnBankLink(int e, BankRequest) override { Link(e); }
  void OnBankShut(std::uint8_t r, BankRequest) override { Shut(r); }
  void OnBankInfo(const void*, std::uint16_t) override { Finish(); }
  void OnBankSuccess(const void* data, std::uint16_t size) override {
    Finish("success", ReadTextAt(data, size, kInsureSuccessTextOffset));
  }
  void OnBankFailure(const void* data, std::uint16_t size) override {
    Refuse(ReadTextAt(data, size, kCodeTextOffset));
  }
  // The first 4 bytes are read as the target's game id; the nickname sits at
  // kTransferTargetNicknameOffset.
  bool OnTransferTarget(const void* data, std::uint16_t size, std::uint32_t, std::uint32_t) override {
    std::uint32_t gameId = 0;
    std::memcpy(&gameId, data, sizeof gameId);
    Line("target " + std::to_string(gameId) + " " +
         Utf8(ReadTextAt(data, size, kTransferTargetNicknameOffset)));
    return true;  // the tool gives to whom the command line names
  }

  // IExchangeProxySink: success is the 405; a 102 alone is the refusal (or, with code 0, the result).
  void OnExchangeLink(int e) override { Link(e); }
  void OnExchangeShut(std::uint8_t r) override { Shut(r); }
  void OnExchangeInfo(const void*, std::uint16_t) override { Finish(); }
  void OnExchangeSuccess(const void* data, std::uint16_t size) override {
    Finish("success", ReadTextAt(data, size, kInsureSuccessTextOffset));
  }
  void OnExchangeResult(const void* data, std::uint16_t size) override {
    // The first 4 bytes of the reply hold the result code.
    std::int32_t code = 0;
    std::memcpy(&code, data, sizeof code);
    const std::u16string text = ReadTextAt(data, size, kExchangeResultTextOffset);
    if (code != 0) return Refuse(text);
    Finish("result", text);
  }

  // IUserServiceSink
  void OnServiceResult(std::u16string_view message, bool success, UserServiceRequest kind) override {
    // A successful profile read prints nothing, because RunRequest prints the profile line itself.
    // Other successes print "success" and the message. A failure is reported only if no loss or
    // refusal was recorded first, so the first outcome stands.
    if (success) return kind == UserServiceRequest::ReadProfile ? Finish() : Finish("success", message);
    if (!lost && !refused) Refuse(message);
  }
  void OnSecurityReply(std::u16string_view message) override { Finish("success", message); }

  // ILockMachineProxySink
  void OnLockLink(int e) override { Link(e); }
  void OnLockShut(std::uint8_t r) override { Shut(r); }
  void OnLockFailure(const void* data, std::uint16_t size) override {
    Refuse(ReadTextAt(data, size, kCodeTextOffset));
  }
  void OnLockSuccess(const void* data, std::uint16_t size) override {
    Finish("success", ReadTextAt(data, size, kCodeTextOffset));
  }

  // IUserFaceProxySink
  void OnFaceLink(int e) override { Link(e); }
  void OnFaceShut(std::uint8_t r) override { Shut(r); }
  void OnFaceChanged(const void* data, std::uint16_t) override {
    std::uint16_t face = 0;
    std::memcpy(&face, data, sizeof face);
    Line("face " + std::to_string(face));
    Finish();
  }

  // ISigninProxySink
  void OnSigninState(std::uint32_t, std::u16string_view) override {}
  void OnSigninDone(std::u16string_view message) override { Finish("success", message); }
  void OnSigninRefused(std::u16string_view message) override { Refuse(message); }
  void OnSigninShut(std::uint8_t r) override { Shut(r); }

 private:
  // A nonzero link error is handled like a shut for a failed connection, so the wait ends as lost.
  void Link(int errorCode) {
    if (errorCode != 0) Shut(static_cast<std::uint8_t>(ShutConnectFailed));
  }
  void Shut(std::uint8_t reason) {
    // A shut the tool asked for is ignored. So is one arriving after an answer, as when the server
    // closes right after a success. Otherwise the request counts as lost.
    if (reason == ShutByRequest || done) return;
    lost = true;
    done = true;
  }
  // With no `what`, nothing is printed and the request just ends. With an empty text, only the
  // word is printed.
  void Finish(const char* what = nullptr, std::u16string_view text = {}) {
    if (what != nullptr) Line(std::string(what) + (text.empty() ? "" : " " + Utf8(text)));
    done = true;
  }
  void Refuse(std::u16string_view text) {
    Line("failure " + Utf8(text));
    refused = true;
    done = true;
  }
};

void PrintProfile() {
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  if (user == nullptr) return;
  const tagUserExtendedProfile& p = user->extendedProfile;
  // The unary plus turns the one-byte gender into an int, so it prints as a number.
  Line("profile nickname=" + Utf8(FixedText(user->nickname)) + " gender=" + std::to_string(+user->gender) +
       " qq=" + Utf8(FixedText(p.szQQ)) + " email=" + Utf8(FixedText(p.szEmail)) +
       " name=" + Utf8(FixedText(p.szFullName)) + " mobile=" + Utf8(FixedText(p.szMobile)) +
       " phone=" + Utf8(FixedText(p.szLandline)) + " address=" + Utf8(FixedText(p.szAddress)));
}

void PrintAmounts() {
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  if (user == nullptr) return;
  Line("score=" + std::to_string(user->score) + " insure=" + std::to_string(user->insureScore) +
       " panel=" + std::to_string(user->panelScore) + " display=" + std::to_string(user->displayScore) +
       " face=" + std::to_string(user->faceId) + " machine-bound=" + std::to_string(+user->machineBound));
}

// Runs the request; 0 once its answer arrived, 1 on a refusal, a lost connection or a time-out.
class Runner {
 public:
  explicit Runner(long seconds) : m_seconds(seconds) {}

  template <typename Start>
  int Run(Start start) {
    // The flags are reset on each call, so one Runner and its sink can serve several requests in
    // turn. Examples are the profile read and then the change, or the amounts query after the
    // request.
    m_sink.done = m_sink.refused = m_sink.lost = false;
    // start returns false when the request could not be sent.
    if (!start()) return Fail(kName, "cannot connect to the login server; is zenvo-devserver running?");
    // The deadline is set after the request goes out, so each request gets its own full N seconds.
    const std::uint64_t deadline = platform::NowMs() + static_cast<std::uint64_t>(m_seconds) * 1000;
    auto finished = [&] { return m_sink.done || platform::NowMs() >= deadline; };
    while (!finished()) platform::PumpUntil(finished, 100);
    // The checks run in order: time-out, then lost connection, then refusal (1), then success (0).
    if (!m_sink.done)
      return Fail(kName, "no answer from the login server within " + std::to_string(m_seconds) + " s");
    if (m_sink.lost) return Fail(kName, "the connection to the login server was lost before its answer");
    return m_sink.refused ? 1 : 0;
  }

  ConsoleServices& Sink() { return m_sink; }

 private:
  long m_seconds;
  ConsoleServices m_sink;
};

// Each branch keeps its proxy on the stack only for the Runner call. The sink lives in the Runner
// and so outlives the proxy.
int RunRequest(const Request& r, Runner& runner) {
  ConsoleServices& sink = runner.Sink();
  const std::string& c = r.command;
  if (c == "deposit" || c == "withdraw" || c == "give") {
    CPlazaInsureProxy proxy;
    proxy.SetSink(&sink);
    return runner.Run([&] {
      if (c == "deposit") return proxy.Deposit(r.amount);
      if (c == "withdraw") return proxy.Withdraw(r.amount, r.secret);
      return proxy.Transfer(0, r.target, r.amount, r.secret);  // by game id
    });
  }
  if (c == "exchange") {
    CExchangeProxy proxy;
    proxy.SetSink(&sink);
    // The 64-bit amount goes out as two 32-bit halves, low first. For example, 5000000000 gives a
    // low half of 705032704 and a high half of 1.
    const auto bits = static_cast<std::uint64_t>(r.amount);
    return runner.Run([&] {
      return proxy.Exchange(static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32));
    });
  }
  if (c == "profile" || c == "set-profile" || c == "password" || c == "safe-password") {
    CUserServiceProxy proxy;
    proxy.SetSink(&sink);
    if (c == "password") return runner.Run([&] { return proxy.ChangePassword(r.secret, r.newSecret); });
    if (c == "safe-password")
      return runner.Run([&] { return proxy.ChangeSafePassword(r.secret, r.newSecret); });
    // The whole profile is sent, so the fields the command line leaves out are read first.
    if (const int read = runner.Run([&] { return proxy.ReadProfile(); }); read != 0) return read;
    if (c == "profile") {
      PrintProfile();
      return 0;
    }
    const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
    const tagUserExtendedProfile& p = user->extendedProfile;
    // The nickname goes only when it changes: the login server then checks it against its rules.
    UserProfileChange change{.qq = std::u16string(FixedText(p.szQQ)),
                             .email = std::u16string(FixedText(p.szEmail)),
                             .gender = user->gender,
                             .fullName = std::u16string(FixedText(p.szFullName)),
                             .mobile = std::u16string(FixedText(p.szMobile)),
                             .landline = std::u16string(FixedText(p.szLandline)),
                             .address = std::u16string(FixedText(p.szAddress))};
    // ProfileKeys().at cannot miss here, because ParseRequest stored only keys found in that map.
    for (const auto& [key, value] : r.profile) change.*(ProfileKeys().at(key).field) = value;
    if (r.gender) change.gender = *r.gender;
    const int changed = runner.Run([&] { return proxy.ChangeProfile(change); });
    // After a successful change, the profile line is printed from the global user info.
    if (changed == 0) PrintProfile();
    return changed;
  }
  if (c == "lock" || c == "unlock") {
    CLockMachineProxy proxy;
    proxy.SetSink(&sink);
    // true binds the account to the machine; false releases it.
    proxy.SetBind(c == "lock");
    return runner.Run([&] { return proxy.Start(r.secret); });
  }
  if (c == "face") {
    CCustomFaceProxy proxy;
    proxy.SetSink(&sink);
    proxy.SetFaceId(r.face);
    return runner.Run([&] { return proxy.ChangeFace(); });
  }
  if (c == "signin") {
    CSigninProxy proxy;
    proxy.SetSink(&sink);
    return runner.Run([&] { return proxy.SignInToday(); });
  }
  // info, the only other command ParseRequest lets through, sends nothing here. The 0 lets Account
  // go on to the amounts query.
  return 0;  // info: the amounts query below is the whole request
}

int Account(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::printf(
        "%s\n\n"
        "Signs in as `zenvo-tool logon` does (its lines come first), then sends one account-service\n"
        "request to the login server through the hall's own request objects and prints its answer,\n"
        "followed by the amounts as the login server then reports them:\n"
        "  score=N insure=N panel=N display=N face=N machine-bound=0|1\n"
        "Commands:\n"
        "  info                        only the amounts\n"
        "  deposit N                   put N beans into the safe box\n"
        "  withdraw N SAFEPWD          take N beans out of the safe box\n"
        "  give GAMEID N SAFEPWD       give N beans of the safe box to the player with that game id\n"
        "                              (prints target GAMEID NICKNAME first)\n"
        "  exchange N                  exchange N gold coins\n"
        "  profile                     print the profile: profile nickname=… gender=… qq=… email=…\n"
        "                              name=… mobile=… phone=… address=…\n"
        "  set-profile KEY=VALUE...    change the profile; KEY is nickname, qq, email, gender (1 male,\n"
        "                              0 female), name, mobile, phone or address; the rest stays\n"
        "  password OLD NEW            change the logon password\n"
        "  safe-password OLD NEW       change the safe-box password\n"
        "  lock SAFEPWD                bind the account to this computer\n"
        "  unlock SAFEPWD              release the binding\n"
        "  face N                      change the face picture number (0 to 65535)\n"
        "  signin                      sign in for today\n"
        "An answer prints success [TEXT], target GAMEID NICKNAME, face N, result TEXT or the profile line;\n"
        "a refusal prints failure TEXT with the login server's text. Amounts are whole numbers above 0 of\n"
        "digits only. Passwords go out as digests and are never printed. Gives up after N seconds\n"
        "(default 30) per request.\n"
        "Exits 0 on success, 1 on a refusal of the sign-in or the request, a lost connection or a\n"
        "time-out, 2 on wrong arguments.\n",
        kUsage);
    return 0;
  }
  std::string directory;
  long seconds = 30;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // --dir and --seconds are options only before the first plain word. After it, the same text is
    // kept as a word, for example a password that is "--dir".
    if (args[i] == "--dir" && i + 1 < args.size() && words.empty()) {
      directory = args[++i];
    } else if (args[i] == "--seconds" && i + 1 < args.size() && words.empty()) {
      // Amount already rejects 0, so together with the 3600 cap the range is 1 to 3600.
      const auto n = Amount(args[++i]);
      if (!n || *n > 3600) return UsageError(kName, "--seconds takes a number of seconds from 1 to 3600");
      seconds = static_cast<long>(*n);
    } else {
      words.push_back(args[i]);
    }
  }
  // The words must include at least the account, the password and a command.
  if (directory.empty() || words.size() < 3) return UsageError(kName, kUsage);
  Request request;
  // Everything after the account and password is checked before any connection is made. Wrong
  // arguments therefore exit through UsageError without signing in.
  if (const auto wrong = ParseRequest(std::vector<std::string>(words.begin() + 2, words.end()), request))
    return UsageError(kName, *wrong);

  // If the program folder cannot be opened as a hall, the exit code is 1.
  std::unique_ptr<ToolHall> hall = OpenToolHall(kName, directory);
  if (!hall) return 1;
  ConsolePlaza console;
  CPlatformProxy hallProxy;
  // A failed sign-in returns its own code, and the request is not sent.
  if (const int signedIn =
          SignInAndWait(kName, hallProxy, console, hall->config, words[0], words[1], false, false, seconds);
      signedIn != 0) {
    return signedIn;
  }
  Runner runner(seconds);
  const int result = RunRequest(request, runner);
  // After a refusal or a failure, the amounts are not queried.
  if (result != 0) return result;
  // The amounts as the login server has them now.
  CUserInfoProxy info;
  info.SetSink(&runner.Sink());
  // The amounts query uses the same Runner and sink, and so the same time limit.
  if (const int amounts = runner.Run([&] { return info.Query(); }); amounts != 0) return amounts;
  PrintAmounts();
  return 0;
}

// Registration runs during static initialisation; keeping the result in a constant makes the call
// happen.
const bool kRegistered = RegisterSubcommand(
    {kName,
     "--dir PROGRAMDIR [--seconds N] ACCOUNT PASSWORD info|deposit N|withdraw N SAFEPWD|give GAMEID N "
     "SAFEPWD|exchange N|"
     "profile|set-profile KEY=VALUE...|password OLD NEW|safe-password OLD NEW|lock SAFEPWD|unlock SAFEPWD|"
     "face N|signin",
     "sign in and run one account-service request (safe box, gift, exchange, profile, passwords, machine "
     "lock, face, daily sign-in); print the answer and the amounts",
     Account});

}  // namespace
}  // namespace zenvo::tool
