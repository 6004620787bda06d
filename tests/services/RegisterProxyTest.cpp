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
#include "tests/services/LogonTestSupport.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename T>
Bytes BytesOf(const T& record) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
  return Bytes(p, p + sizeof record);
}

Bytes Result(std::int32_t value) {
  Bytes b(4);
  std::memcpy(b.data(), &value, 4);
  return b;
}

std::u16string TextAt(const Bytes& payload, std::size_t offset, std::size_t chars) {
  std::u16string text;
  for (std::size_t i = 0; i < chars; ++i) {
    char16_t c = 0;
    std::memcpy(&c, payload.data() + offset + 2 * i, 2);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// The stand-in: taken accounts and nicknames answer 1, others 0; a registration is answered
// by `registerReply` (success with user 77, or a refusal).
struct AvailabilityServer {
  std::unique_ptr<devserver::PacketServer> server;
  std::vector<ReceivedCommand> received;
  std::set<std::u16string> takenAccounts{u"taken01"}, takenNicknames{u"已注册的"};
  bool closeOnLink = false;
  bool answerAccountOnNickname = false;  // sub 5 is also answered with a 104
  bool refuseRegistration = false;

  AvailabilityServer() {
    server = std::make_unique<devserver::PacketServer>(devserver::PacketServerOptions{.keepAliveMs = 0});
    auto handler = std::make_shared<devserver::FunctionHandler>();
    handler->linked = [this](devserver::PacketConnection& c) {
      if (closeOnLink) c.Close();
    };
    handler->command = [this](devserver::PacketConnection& c, PacketCommand cmd, std::span<const std::uint8_t> p) {
      received.push_back({cmd, Bytes(p.begin(), p.end())});
      if (cmd.mainCommand != 1) return true;
      const Bytes payload(p.begin(), p.end());
      if (cmd.subCommand == 4 && p.size() == 64) {
        c.SendPacket(1, 104, Result(takenAccounts.count(TextAt(payload, 0, 32)) ? 1 : 0));
      } else if (cmd.subCommand == 5 && p.size() == 64) {
        if (answerAccountOnNickname) c.SendPacket(1, 104, Result(0));
        c.SendPacket(1, 105, Result(takenNicknames.count(TextAt(payload, 0, 32)) ? 1 : 0));
      } else if (cmd.subCommand == 3) {
        Register(c, payload);
      }
      return true;
    };
    server->AddHandler(handler);
    EXPECT_TRUE(server->Listen());
  }

  void Register(devserver::PacketConnection& c, const Bytes& payload) {
    if (refuseRegistration) {
      Bytes failure = Result(5);
      for (char16_t ch : std::u16string(u"此账号已被注册")) {
        failure.push_back(static_cast<std::uint8_t>(ch));
        failure.push_back(static_cast<std::uint8_t>(ch >> 8));
      }
      failure.insert(failure.end(), {0, 0});
      c.SendPacket(1, 101, failure);
      return;
    }
    tagLogonSuccess success{};
    success.dwUserID = 77;
    success.dwGameID = 0;
    success.cbGender = payload.size() > 204 ? payload[204] : 0;
    std::memcpy(success.szAccounts, payload.data() + 206, 64);
    std::memcpy(success.szNickName, payload.data() + 270, 64);
    c.SendPacket(1, 100, BytesOf(success));
    tagLogonFinish finish{};
    c.SendPacket(1, 102, BytesOf(finish));
    c.SendPacket(3, 505, Bytes(8 + 200, 0));
  }

  int Count(std::uint16_t main, std::uint16_t sub) const {
    return static_cast<int>(std::count_if(received.begin(), received.end(), [&](const ReceivedCommand& r) {
      return r.command.mainCommand == main && r.command.subCommand == sub;
    }));
  }
  const ReceivedCommand* Find(std::uint16_t main, std::uint16_t sub) const {
    for (const auto& r : received)
      if (r.command.mainCommand == main && r.command.subCommand == sub) return &r;
    return nullptr;
  }
};

class RecordingRegisterSink : public IUserRegisterSink {
 public:
  std::vector<std::u16string> events;
  void OnRegisterBusy(std::u16string_view t) override { events.push_back(u"busy " + std::u16string(t)); }
  void OnAccountChecked(std::u16string_view t) override { events.push_back(u"account " + std::u16string(t)); }
  void OnNicknameChecked(std::u16string_view t) override { events.push_back(u"nickname " + std::u16string(t)); }
  bool WaitForCount(std::size_t n) const {
    return platform::PumpUntil([&] { return events.size() >= n; }, 5000);
  }
};

class RegisterProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetAccounts();
    m_server = std::make_unique<AvailabilityServer>();
    ProgramDirectoryFor(m_server->server->Port());
    ASSERT_TRUE(m_config.Load());
    m_proxy.SetRegisterSink(&m_sink);
  }

  CPlatformConfig m_config;
  std::unique_ptr<AvailabilityServer> m_server;
  CRegisterProxy m_proxy;
  RecordingRegisterSink m_sink;
};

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
  ASSERT_TRUE(c.nickname ? m_proxy.CheckNickname(c.text, message) : m_proxy.CheckAccount(c.text, message));
  EXPECT_TRUE(message.empty());
  ASSERT_TRUE(m_sink.WaitForCount(1));
  EXPECT_EQ(m_sink.events, std::vector<std::u16string>{c.expected});
  const ReceivedCommand* request = m_server->Find(1, c.nickname ? 5 : 4);
  ASSERT_NE(request, nullptr);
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

TEST_F(RegisterProxyTest, BrokenRuleSendsNothing) {
  std::u16string message;
  EXPECT_FALSE(m_proxy.CheckAccount(u"abcde", message));
  EXPECT_EQ(message, u"帐号不能小于 6 位");
  EXPECT_FALSE(m_proxy.CheckNickname(u"一二三四五六七八九", message));
  EXPECT_EQ(message, u"昵称不能大于 16 位");
  EXPECT_FALSE(m_proxy.IsActive());
  platform::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(m_server->server->AcceptedCount(), 0);
}

TEST_F(RegisterProxyTest, AccountAnswerIgnoredWhenNoAccountWasChecked) {
  m_server->answerAccountOnNickname = true;
  std::u16string message;
  ASSERT_TRUE(m_proxy.CheckNickname(u"新来的玩家", message));
  ASSERT_TRUE(m_sink.WaitForCount(1));
  platform::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(m_sink.events, std::vector<std::u16string>{u"nickname 此昵称可用"});
}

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
  for (const auto& [gender, expected] : {std::pair<std::uint16_t, int>{0, 0}, {1, 1}, {7, 1}}) {
    m_server->received.clear();
    RegisterAndWait(gender);
    const ReceivedCommand* request = m_server->Find(1, 3);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->payload[204], expected) << gender;
  }
}

TEST_F(RegisterLogonTest, SuccessRaisesEventSixWithZeroAndSavesWithoutRememberOrAutomatic) {
  m_parameters.rememberPassword = true;
  m_parameters.autoLogon = true;
  RegisterAndWait(1);
  ASSERT_GE(m_recorder.Count(kEventRegisterResult), 1);
  EXPECT_EQ(m_recorder.events.front(), (std::pair<std::uint16_t, platform::LParam>{kEventRegisterResult, 0}));
  EXPECT_TRUE(m_logonSink.Has("success"));
  EXPECT_TRUE(m_logonSink.Has("finish"));
  EXPECT_EQ(m_user.userId, 77u);
  EXPECT_FALSE(m_parameters.rememberPassword);
  EXPECT_FALSE(m_parameters.autoLogon);
  CKQRegKey info;
  ASSERT_TRUE(info.OpenItem(u"UserInfo", false));
  CKQRegKey key = info.OpenSubKey(UserKeyName(77));
  std::u16string text = u"x";
  key.ReadString(u"UserPassword", text, 1025);
  EXPECT_EQ(text, u"");
  EXPECT_EQ(key.ReadDWORD(u"LogonAuto", 9), 0u);
  key.ReadString(u"UserAccount", text, 33);
  EXPECT_EQ(text, u"newplayer");
}

TEST_F(RegisterLogonTest, RefusalRaisesEventSixWithTheMessageAndNoLogonFailure) {
  m_server->refuseRegistration = true;
  std::u16string shown;
  std::int32_t code = 0;
  platform::MessageWindow window;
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
  EXPECT_FALSE(m_logonSink.Has("failure 5"));
  EXPECT_FALSE(m_logon.IsActive());
}

TEST_F(RegisterLogonTest, SecondRegistrationWhileBusyIsRefused) {
  ASSERT_TRUE(m_logon.Register(u"newplayer", u"新来的玩家", u"secret-1", 1));
  EXPECT_FALSE(m_logon.Register(u"other001", u"别的玩家呀", u"secret-2", 1));
  EXPECT_FALSE(m_logon.LogonByAccount(u"other001", u"secret-2", false, false));
  ASSERT_TRUE(platform::PumpUntil([&] { return !m_logon.IsActive(); }, 5000));
  EXPECT_EQ(m_server->Count(1, 3), 1);
}

TEST(RegisterFailureRecord, ReadsBackCutAndTerminated) {
  LogonFailureReply failure{.resultCode = -3, .message = std::u16string(kRegisterFailureChars + 40, u'错')};
  const std::vector<std::uint8_t> record = RegisterFailureRecord(failure);
  EXPECT_EQ(record.size(), 4 + (kRegisterFailureChars + 1) * 2);
  const LogonFailureReply back = ReadRegisterFailure(record.data());
  EXPECT_EQ(back.resultCode, -3);
  EXPECT_EQ(back.message, std::u16string(kRegisterFailureChars, u'错'));
}

}  // namespace
