// The availability checks of a new account and the registration request of the logon mission,
// against a stand-in login server on loopback that answers from a small table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/TextCodec.h"
#include "services/AccountRules.h"
#include "services/MissionLogon.h"
#include "services/RegisterProxy.h"
#include "shell/GlobalUserInfo.h"
#include "shell/KQEncrypt.h"
#include "shell/ParameterGlobal.h"
#include "tests/services/RegisterTestSupport.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

using namespace zenvo::test::registration;

// Tests the availability checks for a new account and the registration request, against an account
// server on loopback that answers from a small table. RegisterProxyTest starts that server, loads
// the config for its port and attaches RecordingRegisterSink. The sink stores each answer as text
// prefixed with its kind, so tests wait for a count of answers and compare the whole list. The
// requests the server recorded show what went out and how often. RegisterLogonTest runs the logon
// mission under the proxy's manager. It checks the byte layout of the registration request, what
// is saved after success, and the register-result event on success or refusal. The last test
// round-trips a registration failure record.
class RecordingRegisterSink : public IUserRegisterSink {
 public:
  std::vector<std::u16string> events;
  void OnRegisterBusy(std::u16string_view t) override { events.push_back(u"busy " + std::u16string(t)); }
  void OnAccountChecked(std::u16string_view t) override { events.push_back(u"account " + std::u16string(t)); }
  void OnNicknameChecked(std::u16string_view t) override { events.push_back(u"nickname " + std::u16string(t)); }
  // Pumps for up to 5000 ms until at least n answers have arrived, and returns false on timeout.
  // It uses "at least" so that extra answers do not keep it waiting.
  bool WaitForCount(std::size_t n) const {
    return platform::PumpUntil([&] { return events.size() >= n; }, 5000);
  }
};

class RegisterProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetAccounts();
    m_server = std::make_unique<AccountServer>();
    ProgramDirectoryFor(m_server->server->Port());
    ASSERT_TRUE(m_config.Load());
    m_proxy.SetRegisterSink(&m_sink);
  }

  CPlatformConfig m_config;
  std::unique_ptr<AccountServer> m_server;
  CRegisterProxy m_proxy;
  RecordingRegisterSink m_sink;
};

// The nickname flag chooses both CheckNickname over CheckAccount and sub-command 5 over 4.
// expected is the kind prefix followed by the server's answer.
struct CheckCase {
  const char* name;
  bool nickname;
  std::u16string text;
  std::u16string expected;
};

class RegisterProxyCheckTest : public RegisterProxyTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(RegisterProxyCheckTest, AsksTheServerAndReportsItsAnswer) {
  const CheckCase& c = GetParam();
  std::u16string message;
  // When the rule holds, the check returns true and leaves the message empty. The answer arrives
  // later through the sink.
  ASSERT_TRUE(c.nickname ? m_proxy.CheckNickname(c.text, message) : m_proxy.CheckAccount(c.text, message));
  EXPECT_TRUE(message.empty());
  ASSERT_TRUE(m_sink.WaitForCount(1));
  EXPECT_EQ(m_sink.events, std::vector<std::u16string>{c.expected});
  const ReceivedCommand* request = m_server->Find(1, c.nickname ? 5 : 4);
  ASSERT_NE(request, nullptr);
  // The request is 64 bytes, with the checked text in the first 32 UTF-16 units.
  ASSERT_EQ(request->payload.size(), 64u);
  EXPECT_EQ(TextAt(request->payload, 0, 32), c.text);
  EXPECT_TRUE(m_proxy.IsActive());  // stays active for the next check
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RegisterProxyCheckTest,
    ::testing::Values(CheckCase{"AccountFree", false, u"newplayer", u"account 此账号可用"},
                      CheckCase{"AccountTaken", false, u"taken01", u"account 此账号已被注册"},
                      CheckCase{"NicknameFree", true, u"新来的玩家", u"nickname 此昵称可用"},
                      CheckCase{"NicknameTaken", true, u"已注册的", u"nickname 此昵称已被注册"}),
    [](const auto& info) { return std::string(info.param.name); });

// Breaking a length rule makes the check return false and fills in the rule's message. The proxy
// never becomes active, and no connection is accepted.
TEST_F(RegisterProxyTest, BrokenRuleSendsNothing) {
  std::u16string message;
  EXPECT_FALSE(m_proxy.CheckAccount(u"abcde", message));
  EXPECT_EQ(message, u"帐号不能小于 6 位");
  EXPECT_FALSE(m_proxy.CheckNickname(u"一二三四五六七八九", message));
  EXPECT_EQ(message, u"昵称不能大于 16 位");
  EXPECT_FALSE(m_proxy.IsActive());
  // The predicate never holds, so this pumps the full 100 ms, giving a stray request time to show
  // up.
  platform::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(m_server->server->AcceptedCount(), 0);
}

// The server also answers as if an account had been checked. Because no account check is
// outstanding, that answer is dropped and only the nickname answer reaches the sink.
TEST_F(RegisterProxyTest, AccountAnswerIgnoredWhenNoAccountWasChecked) {
  m_server->answerAccountOnNickname = true;
  std::u16string message;
  ASSERT_TRUE(m_proxy.CheckNickname(u"新来的玩家", message));
  ASSERT_TRUE(m_sink.WaitForCount(1));
  platform::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(m_sink.events, std::vector<std::u16string>{u"nickname 此昵称可用"});
}

// Both checks are made before the connection is up. Each is still sent exactly once, and the
// answers come back in request order.
TEST_F(RegisterProxyTest, ChecksMadeWhileConnectingAllGoOut) {
  std::u16string message;
  ASSERT_TRUE(m_proxy.CheckAccount(u"taken01", message));
  ASSERT_TRUE(m_proxy.CheckNickname(u"新来的玩家", message));
  ASSERT_TRUE(m_sink.WaitForCount(2));
  EXPECT_EQ(m_server->Count(1, 4), 1);
  EXPECT_EQ(m_server->Count(1, 5), 1);
  EXPECT_EQ(m_sink.events, (std::vector<std::u16string>{u"account 此账号已被注册", u"nickname 此昵称可用"}));
  // A later check reuses the connection.
  ASSERT_TRUE(m_proxy.CheckAccount(u"another1", message));
  ASSERT_TRUE(m_sink.WaitForCount(3));
  EXPECT_EQ(m_sink.events.back(), u"account 此账号可用");
  EXPECT_EQ(m_server->server->AcceptedCount(), 1);
}

// Each connection is dropped at once. The proxy connects at least once and then reports busy a
// single time, even after another 200 ms of pumping, and ends inactive.
TEST_F(RegisterProxyTest, LostConnectionTriesAgainThenSaysBusyOnce) {
  m_server->closeOnLink = true;
  std::u16string message;
  ASSERT_TRUE(m_proxy.CheckAccount(u"newplayer", message));
  ASSERT_TRUE(m_sink.WaitForCount(1));
  platform::PumpUntil([] { return false; }, 200);
  EXPECT_EQ(m_sink.events, std::vector<std::u16string>{u"busy " + std::u16string(kRegisterBusyText)});
  EXPECT_GE(m_server->server->AcceptedCount(), 1);
  EXPECT_FALSE(m_proxy.IsActive());
}

TEST_F(RegisterProxyTest, UnreachableServerSaysBusy) {
  const std::uint16_t port = m_server->server->Port();
  // Reloading the config with the old port leaves the proxy aiming at a port where nothing
  // listens.
  m_server.reset();  // nobody listens there any more
  ProgramDirectoryFor(port);
  ASSERT_TRUE(m_config.Load());
  std::u16string message;
  ASSERT_TRUE(m_proxy.CheckNickname(u"新来的玩家", message));
  ASSERT_TRUE(m_sink.WaitForCount(1));
  EXPECT_EQ(m_sink.events, std::vector<std::u16string>{u"busy " + std::u16string(kRegisterBusyText)});
}

// --- The registration request of the logon mission ---------------------------------------------

class RegisterLogonTest : public RegisterProxyTest {
 protected:
  void SetUp() override {
    RegisterProxyTest::SetUp();
    // The logon mission runs under the proxy's manager rather than a manager of its own.
    m_proxy.GetManager().InsertMission(m_logon);
    m_logon.SetLogonSink(&m_logonSink);
  }
  void RegisterAndWait(std::uint16_t gender) {
    ASSERT_TRUE(m_logon.Register(u"newplayer", u"新来的玩家", u"secret-1", gender));
    ASSERT_TRUE(platform::PumpUntil([&] { return !m_logon.IsActive(); }, 5000));
  }

  CGlobalUserInfo m_user;
  CParameterGlobal m_parameters;
  CPlatformEvent m_events;
  EventRecorder m_recorder;
  CMissionLogon m_logon;
  RecordingLogonSink m_logonSink;
};

// Layout, worked through by byte offset. The machine serial starts at 4 and runs 33 units to 70.
// The password digest runs from 70 to 136 and is repeated from 136 to 202. Face id sits at 202,
// gender at 204, and a zero at 205. Account, nickname and token each take 32 units, starting at
// 206, 270 and 334. Bytes 398 to 467 are zero, byte 468 is 1, and the rest up to 669 are zero.
TEST_F(RegisterLogonTest, RequestCarriesTheNewAccountWithZeroReservedBytes) {
  RegisterAndWait(1);
  const ReceivedCommand* request = m_server->Find(1, 3);
  ASSERT_NE(request, nullptr);
  const Bytes& p = request->payload;
  ASSERT_EQ(p.size(), 669u);
  tagRegisterAccounts r;
  std::memcpy(&r, p.data(), sizeof r);
  EXPECT_EQ(+r.dwPlazaVersion, 0x06060003u);
  const std::u16string digest = CKQEncrypt::PasswordDigest(u"secret-1");
  EXPECT_EQ(TextAt(p, 4, 33), CKQEncrypt::MachineSerial());
  EXPECT_EQ(TextAt(p, 70, 33), digest);
  EXPECT_EQ(TextAt(p, 136, 33), digest);
  EXPECT_EQ(+r.wFaceID, 0);
  EXPECT_EQ(+r.cbGender, 1);
  EXPECT_EQ(p[205], 0);
  EXPECT_EQ(TextAt(p, 206, 32), u"newplayer");
  EXPECT_EQ(TextAt(p, 270, 32), u"新来的玩家");
  EXPECT_EQ(TextAt(p, 334, 32), u"PBKEY-TOKEN-1");
  EXPECT_TRUE(std::all_of(p.begin() + 398, p.begin() + 468, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(p[468], 1);
  EXPECT_TRUE(std::all_of(p.begin() + 469, p.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(FixedText(m_user.passwordDigest), digest);
}

TEST_F(RegisterLogonTest, GenderIsOneForMaleAndZeroOtherwise) {
  // Gender 0 is sent as 0, and both 1 and 7 are sent as 1. The recorded requests are cleared each
  // round, so Find sees only this round's request.
  for (const auto& [gender, expected] : {std::pair<std::uint16_t, int>{0, 0}, {1, 1}, {7, 1}}) {
    m_server->received.clear();
    RegisterAndWait(gender);
    const ReceivedCommand* request = m_server->Find(1, 3);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->payload[204], expected) << gender;
  }
}

TEST_F(RegisterLogonTest, SuccessRaisesEventSixWithZeroAndSavesWithoutRememberOrAutomatic) {
  // Both flags are set beforehand to show that a registration resets them, and that it saves
  // neither a password nor automatic logon.
  m_parameters.rememberPassword = true;
  m_parameters.autoLogon = true;
  RegisterAndWait(1);
  ASSERT_GE(m_recorder.Count(kEventRegisterResult), 1);
  EXPECT_EQ(m_recorder.events.front(), (std::pair<std::uint16_t, platform::LParam>{kEventRegisterResult, 0}));
  EXPECT_TRUE(m_logonSink.Has("success"));
  EXPECT_TRUE(m_logonSink.Has("finish"));
  EXPECT_EQ(m_user.userId, 501u);
  EXPECT_FALSE(m_parameters.rememberPassword);
  EXPECT_FALSE(m_parameters.autoLogon);
  CKQRegKey info;
  ASSERT_TRUE(info.OpenItem(u"UserInfo", false));
  CKQRegKey key = info.OpenSubKey(UserKeyName(501));
  // Starts non-empty, so an empty result proves the read replaced it.
  std::u16string text = u"x";
  key.ReadString(u"UserPassword", text, 1025);
  EXPECT_EQ(text, u"");
  EXPECT_EQ(key.ReadDWORD(u"LogonAuto", 9), 0u);
  key.ReadString(u"UserAccount", text, 33);
  EXPECT_EQ(text, u"newplayer");
}

TEST_F(RegisterLogonTest, RefusalRaisesEventSixWithTheMessageAndNoLogonFailure) {
  m_server->takenAccounts.insert(u"newplayer");
  std::u16string shown;
  std::int32_t code = 0;
  platform::MessageWindow window;
  // The window receives the platform event. A non-zero argument points at a failure record, which
  // is decoded with ReadRegisterFailure.
  window.Create("ZenvoTestRegisterResult", "", [&](std::uint32_t message, platform::WParam w, platform::LParam l) {
    if (message == kWmPlatformEvent && w == kEventRegisterResult && l != 0) {
      const LogonFailureReply failure = ReadRegisterFailure(reinterpret_cast<const void*>(l));
      shown = failure.message;
      code = failure.resultCode;
    }
    return platform::LResult{0};
  });
  m_events.RegisterEventWnd(window.Handle());
  RegisterAndWait(0);
  EXPECT_EQ(shown, u"此账号已被注册");
  EXPECT_EQ(code, 5);
  // A refusal goes out only as the register-result event. The logon sink hears no failure.
  EXPECT_FALSE(m_logonSink.Has("failure 5"));
  EXPECT_FALSE(m_logon.IsActive());
}

TEST_F(RegisterLogonTest, SecondRegistrationWhileBusyIsRefused) {
  ASSERT_TRUE(m_logon.Register(u"newplayer", u"新来的玩家", u"secret-1", 1));
  // While a registration runs, both a second registration and an account logon are refused, so the
  // server sees one request only.
  EXPECT_FALSE(m_logon.Register(u"other001", u"别的玩家呀", u"secret-2", 1));
  EXPECT_FALSE(m_logon.LogonByAccount(u"other001", u"secret-2", false, false));
  ASSERT_TRUE(platform::PumpUntil([&] { return !m_logon.IsActive(); }, 5000));
  EXPECT_EQ(m_server->Count(1, 3), 1);
}

TEST(RegisterFailureRecord, ReadsBackCutAndTerminated) {
  // The message is 40 characters over the limit. The record holds a 4-byte code plus limit + 1
  // UTF-16 units, and reading it back cuts the message to exactly the limit.
  LogonFailureReply failure{.resultCode = -3, .message = std::u16string(kRegisterFailureChars + 40, u'错')};
  const std::vector<std::uint8_t> record = RegisterFailureRecord(failure);
  EXPECT_EQ(record.size(), 4 + (kRegisterFailureChars + 1) * 2);
  const LogonFailureReply back = ReadRegisterFailure(record.data());
  EXPECT_EQ(back.resultCode, -3);
  EXPECT_EQ(back.message, std::u16string(kRegisterFailureChars, u'错'));
}

}  // namespace
