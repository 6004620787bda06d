// The logon mission against the stand-in login server on loopback.
#include <gtest/gtest.h>

#include <cstring>

#include "catalog/ServerListData.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "services/MissionList.h"
#include "services/MissionLogon.h"
#include "shell/GlobalUserInfo.h"
#include "shell/KQEncrypt.h"
#include "shell/ParameterGlobal.h"
#include "tests/services/LogonTestSupport.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

// Drives the logon mission against a login server on loopback that serves the accounts of
// SmallWorld. SetUp starts the server, loads the config for its port and registers the list and
// logon missions with one manager. It also attaches a recording sink and a counter for
// hide-loading calls. SignIn starts LogonByAccount and pumps until the mission is inactive. Tests
// then read the request the server recorded, the user record, the parameters, the platform events
// and the values saved under UserInfo. Other tests feed badly sized replies straight to
// OnMissionRead. HostileServerTest switches to a server that breaks the protocol, to show that
// each deadline ends the logon and closes the connection.
class MissionLogonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Forgetting accounts first means no earlier test's saved UserInfo leaks in. The refusal test
    // expects UserInfo to be absent altogether.
    ForgetAccounts();
    m_server = std::make_unique<LoginServer>(SmallWorld());
    ProgramDirectoryFor(m_server->server->Port());
    ASSERT_TRUE(m_config.Load());
    m_manager.InsertMission(m_list);
    m_manager.InsertMission(m_logon);
    m_logon.SetLogonSink(&m_sink);
    // Counts how often the mission asks to hide loading. The refusal test expects one call per
    // refused attempt.
    m_logon.SetHideLoading([this] { ++m_hideLoading; });
  }
  void TearDown() override { platform::UseVirtualTime(false); }

  // Signs in and waits until the mission has concluded (or failed).
  void SignIn(const std::string& account, const std::string& password, bool remember = false,
              bool automatic = false) {
    // A failed ASSERT returns from this helper only. That is why callers go on to check the sink,
    // for example for "finish".
    ASSERT_TRUE(m_logon.LogonByAccount(platform::Utf8ToUtf16(account), platform::Utf8ToUtf16(password),
                                       remember, automatic));
    ASSERT_TRUE(platform::PumpUntil([&] { return !m_logon.IsActive(); }, 5000));
  }

  // Uses EXPECT rather than ASSERT, because Google Test's fatal assertions can only be used in
  // functions that return void.
  std::u16string StoredText(std::uint32_t userId, std::u16string_view name, std::size_t capacity = 1025) {
    CKQRegKey info;
    EXPECT_TRUE(info.OpenItem(u"UserInfo", false));
    CKQRegKey key = info.OpenSubKey(UserKeyName(userId));
    std::u16string text;
    key.ReadString(name, text, capacity);
    return text;
  }
  // The fallback is far from any expected stored value, so an absent entry cannot compare equal to
  // 0 or 1.
  std::uint32_t StoredNumber(std::uint32_t userId, std::u16string_view name) {
    CKQRegKey info;
    EXPECT_TRUE(info.OpenItem(u"UserInfo", false));
    return info.OpenSubKey(UserKeyName(userId)).ReadDWORD(name, 0xDEADBEEF);
  }

  CPlatformConfig m_config;
  CGlobalUserInfo m_user;
  CParameterGlobal m_parameters;
  CPlatformEvent m_events;
  CServerListData m_catalogue;
  std::unique_ptr<LoginServer> m_server;
  CMissionList m_list;
  CMissionLogon m_logon;
  CMissionManager m_manager;
  RecordingLogonSink m_sink;
  int m_hideLoading = 0;
};

// The events arrive in the order link with code 0, success, finish. cbLogonKind is 3 for an
// account logon. The password field carries the digest of the password, never the plain text.
TEST_F(MissionLogonTest, RequestCarriesDigestSerialAccountAndToken) {
  SignIn("alice", "alice-pass");
  const ReceivedCommand* request = m_server->Find(1, 2);
  ASSERT_NE(request, nullptr);
  // The request is 329 bytes, checked before it is copied into the struct.
  ASSERT_EQ(request->payload.size(), 329u);
  tagLogonAccounts r;
  std::memcpy(&r, request->payload.data(), sizeof r);
  EXPECT_EQ(r.dwPlazaVersion, 0x06060003u);
  EXPECT_EQ(FixedText(r.szMachineID), CKQEncrypt::MachineSerial());
  EXPECT_EQ(FixedText(r.szPassword), CKQEncrypt::PasswordDigest(u"alice-pass"));
  EXPECT_EQ(FixedText(r.szAccounts), u"alice");
  EXPECT_EQ(r.cbLogonKind, 3);
  EXPECT_EQ(PackedText<sizeof r.szToken>(r.szToken), u"PBKEY-TOKEN-1");
  EXPECT_EQ(m_sink.events, (std::vector<std::string>{"link 0", "success", "finish"}));
}

// The recorder is created before SignIn, so it catches every platform event the logon raises.
TEST_F(MissionLogonTest, SigningInFillsTheUserRecordAndTheParameters) {
  EventRecorder recorder;
  SignIn("alice", "alice-pass");
  EXPECT_EQ(m_user.userId, 7u);
  EXPECT_EQ(m_user.gameId, 0u);
  EXPECT_EQ(m_user.faceId, 5);
  EXPECT_EQ(m_user.gender, 1);
  EXPECT_EQ(m_user.score, 1234);
  EXPECT_EQ(m_user.insureScore, -5);
  EXPECT_EQ(m_user.experience, 99u);
  EXPECT_EQ(FixedText(m_user.account), u"alice");
  EXPECT_EQ(FixedText(m_user.nickname), u"爱丽丝");
  EXPECT_EQ(FixedText(m_user.passwordDigest), CKQEncrypt::PasswordDigest(u"alice-pass"));
  EXPECT_EQ(m_user.memberOrder, 3);
  EXPECT_EQ(m_user.memberRight, 1);
  // A signature block of 64 bytes fills the field and still reads back terminated.
  EXPECT_EQ(FixedText(m_user.signature), u"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十A");
  // The 31 characters fill units 0 to 30, and unit 31, the last of the 32 UTF-16 units in 64
  // bytes, holds the terminator.
  EXPECT_EQ(m_user.signature[31], u'\0');
  EXPECT_EQ(m_sink.user.userId, 7u);
  // The idle hold time comes from the server's reply, since the fixture's parameters start at 0.
  EXPECT_EQ(m_parameters.idleHoldTime, 17);
  // Event 1 carried the summary of the finished record; alice never signed in for the day.
  EXPECT_EQ(recorder.Count(kEventLogonComplete), 1);
  EXPECT_EQ(FixedText(recorder.summary.szText1), u"Zenvo游戏中心");
  EXPECT_EQ(recorder.Count(kEventSignedInToday), 0);
  EXPECT_EQ(m_logon.GetLastUserID(), 7u);
  // After the catalogue, the mission sends main command 3, sub-command 506.
  EXPECT_TRUE(m_server->Find(3, 506) != nullptr);
}

// One row per signed-in account and remember/automatic choice. gameIdText is the GameID that is
// saved and loaded back: empty for alice, whose game id is 0, and "4242" for bob.
struct RememberCase {
  const char* account;
  const char* password;
  std::uint32_t userId;
  bool remember;
  bool automatic;
  const char16_t* gameIdText;
};

class RememberTest : public MissionLogonTest, public ::testing::WithParamInterface<RememberCase> {};

TEST_P(RememberTest, TheAccountIsRememberedAsAsked) {
  const RememberCase& c = GetParam();
  // Taken before signing in, so the activity time saved under the odd name AcitveTimeToken must be
  // at least this value.
  const std::int64_t before = platform::UnixTime();
  SignIn(c.account, c.password, c.remember, c.automatic);
  ASSERT_TRUE(m_sink.Has("finish"));
  EXPECT_EQ(m_parameters.rememberPassword, c.remember);
  EXPECT_EQ(m_parameters.autoLogon, c.automatic);

  CKQRegKey info;
  ASSERT_TRUE(info.OpenItem(u"UserInfo", false));
  EXPECT_EQ(info.ReadDWORD(u"LastUserID", 0), c.userId);
  EXPECT_EQ(StoredNumber(c.userId, u"LogonAuto"), c.automatic ? 1u : 0u);
  EXPECT_EQ(StoredNumber(c.userId, u"FaceID"), m_user.faceId);
  EXPECT_GE(static_cast<std::int64_t>(StoredNumber(c.userId, u"AcitveTimeToken")), before);
  EXPECT_EQ(StoredText(c.userId, u"GameID"), c.gameIdText);
  EXPECT_EQ(StoredText(c.userId, u"UserAccount"), platform::Utf8ToUtf16(c.account));
  // The password digest is saved whether or not the password is remembered.
  EXPECT_EQ(StoredText(c.userId, u"UserPassToken"),
            CKQEncrypt::PasswordDigest(platform::Utf8ToUtf16(c.password)));
  const std::u16string stored = StoredText(c.userId, u"UserPassword");
  // A remembered password is stored only in scrambled form. Unscrambling it must give back the
  // plain text.
  if (c.remember) {
    // Only ever scrambled.
    EXPECT_EQ(stored.find(platform::Utf8ToUtf16(c.password)), std::u16string::npos);
    std::u16string plain;
    ASSERT_TRUE(CKQEncrypt::Unscramble(stored, plain, 33));
    EXPECT_EQ(plain, platform::Utf8ToUtf16(c.password));
  } else {
    // Without remember, the stored password stays empty.
    EXPECT_TRUE(stored.empty());
  }

  // Loading gives the same account back, and clearing automatic logon clears the flag.
  std::vector<std::unique_ptr<tagAccountsInfo>> accounts;
  // Exactly one account loads, because SetUp forgot every earlier account.
  CMissionLogon::LoadAccounts(accounts);
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0]->dwUserID, c.userId);
  EXPECT_EQ(FixedText(accounts[0]->szAccounts), platform::Utf8ToUtf16(c.account));
  EXPECT_EQ(FixedText(accounts[0]->szGameID), c.gameIdText);
  // When remembered, the loaded password comes back as plain text. Otherwise it is empty.
  EXPECT_EQ(FixedText(accounts[0]->szPassword), c.remember ? platform::Utf8ToUtf16(c.password) : u"");
  EXPECT_EQ(accounts[0]->cbLogonAuto, c.automatic ? 1 : 0);
  EXPECT_EQ(accounts[0]->wFaceID, m_user.faceId);
  // Clears the saved automatic-logon flag, even in the cases where it was 1.
  CMissionLogon::ClearAutoLogon();
  EXPECT_EQ(StoredNumber(c.userId, u"LogonAuto"), 0u);
}

// Across the two accounts, the four rows cover all four remember/automatic combinations.
INSTANTIATE_TEST_SUITE_P(Cases, RememberTest,
                         ::testing::Values(RememberCase{"alice", "alice-pass", 7, false, false, u""},
                                           RememberCase{"alice", "alice-pass", 7, true, true, u""},
                                           RememberCase{"bob", "bob-pass", 8, true, false, u"4242"},
                                           RememberCase{"bob", "bob-pass", 8, false, true, u"4242"}));

struct SignInCase {
  const char* account;
  const char* password;
  int signedInEvents;
};

class SignInStateTest : public MissionLogonTest, public ::testing::WithParamInterface<SignInCase> {};

// Each sign-in-today event must carry argument 1.
TEST_P(SignInStateTest, OnlyTodaysSignInRaisesEventFive) {
  EventRecorder recorder;
  SignIn(GetParam().account, GetParam().password);
  ASSERT_TRUE(m_sink.Has("finish"));
  EXPECT_EQ(recorder.Count(kEventSignedInToday), GetParam().signedInEvents);
  for (auto& [id, argument] : recorder.events) {
    if (id == kEventSignedInToday) {
      EXPECT_EQ(argument, 1);
    }
  }
  EXPECT_FALSE(m_logon.IsActive());
}

INSTANTIATE_TEST_SUITE_P(Cases, SignInStateTest,
                         ::testing::Values(SignInCase{"bob", "bob-pass", 1},        // 505 with today
                                           SignInCase{"carol", "carol-pass", 0},    // 505 with yesterday
                                           SignInCase{"alice", "alice-pass", 0}));  // 901: never

TEST_F(MissionLogonTest, RefusalsCarryTheServersMessageAndChangeNothing) {
  // Tries a wrong password and then an unknown account. The events are cleared before each try, so
  // every attempt is compared on its own.
  for (auto [account, password] : {std::pair{"alice", "wrong"}, std::pair{"nobody", "alice-pass"}}) {
    m_sink.events.clear();
    SignIn(account, password);
    // The attempt connects, then fails with code 3 and the server's message. No success or finish
    // follows.
    EXPECT_EQ(m_sink.events, (std::vector<std::string>{"link 0", "failure 3"}));
    EXPECT_EQ(m_sink.failure.message, platform::Utf8ToUtf16(devserver::kLogonRefusedMessage));
  }
  // Hide-loading ran once for each of the two refusals. The user id stays 0, and UserInfo is never
  // created.
  EXPECT_EQ(m_hideLoading, 2);
  EXPECT_EQ(m_user.userId, 0u);
  CKQRegKey info;
  EXPECT_FALSE(info.OpenItem(u"UserInfo", false));
}

TEST_F(MissionLogonTest, ASecondLogonWhileBusyIsRefused) {
  ASSERT_TRUE(m_logon.LogonByAccount(u"alice", u"alice-pass", false, false));
  // Refused while alice's logon is still running, so the user that ends up signed in is alice,
  // with id 7.
  EXPECT_FALSE(m_logon.LogonByAccount(u"bob", u"bob-pass", false, false));
  ASSERT_TRUE(platform::PumpUntil([&] { return !m_logon.IsActive(); }, 5000));
  EXPECT_EQ(m_user.userId, 7u);
}

TEST_F(MissionLogonTest, ALostConnectionWithoutAnotherServerIsReported) {
  // With the connection dropped at once and no other server configured, the sink hears "shut 2"
  // and the mission ends.
  m_server->closeOnLink = true;
  ASSERT_TRUE(m_logon.LogonByAccount(u"alice", u"alice-pass", false, false));
  ASSERT_TRUE(m_sink.WaitFor("shut 2"));
  EXPECT_FALSE(m_logon.IsActive());
}

// Replies that break their size rule are refused and change nothing.
TEST_F(MissionLogonTest, MalformedRepliesAreRefused) {
  struct Case {
    std::uint16_t main, sub;
    std::size_t size;
  };
  // Each size lies on the wrong side of what its reply accepts. For example, 1/100 at 248 bytes is
  // one short of the 249 that the next test accepts.
  const Case cases[] = {{1, 100, 0}, {1, 100, 248}, {1, 101, 3},   {1, 102, 582}, {1, 102, 584},
                        {1, 103, 3}, {1, 103, 5},   {1, 306, 205}, {3, 505, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.main) + "/" + std::to_string(c.sub) + " " + std::to_string(c.size));
    // The payload is filled with a non-zero byte, so any reply read despite its size would show up
    // as changed fields below.
    std::vector<std::uint8_t> payload(c.size, 0x5A);
    EXPECT_FALSE(
        m_logon.OnMissionRead({c.main, c.sub}, payload.data(), static_cast<std::uint16_t>(payload.size())));
  }
  EXPECT_EQ(m_user.userId, 0u);
  EXPECT_EQ(m_user.faceId, 0);
  EXPECT_EQ(m_user.score, 0);
  EXPECT_TRUE(FixedText(m_user.account).empty());
  EXPECT_TRUE(m_sink.events.empty());
  EXPECT_EQ(m_hideLoading, 0);
  EXPECT_EQ(m_parameters.idleHoldTime, 0);
}

// A success of exactly 249 bytes fills the user id but leaves the member order, member right and
// signature as they were set beforehand.
TEST_F(MissionLogonTest, ASuccessOfExactly249BytesLeavesTheMemberFieldsAlone) {
  m_user.memberOrder = 4;
  m_user.memberRight = 6;
  SetFixedText(m_user.signature, u"旧签名");
  tagLogonSuccess success{};
  success.dwUserID = 55;
  success.cbLogonFlag = 9;
  ASSERT_TRUE(m_logon.OnMissionRead({1, 100}, &success, sizeof success));
  EXPECT_EQ(m_user.userId, 55u);
  EXPECT_EQ(m_user.memberOrder, 4);
  EXPECT_EQ(m_user.memberRight, 6);
  EXPECT_EQ(FixedText(m_user.signature), u"旧签名");
  // A logon flag of 9 in the reply is stored as 1.
  EXPECT_EQ(m_parameters.logonFlag, 1);
}

// With a server that answers properly, no deadline is still running once sign-in ends. Even four
// catalogue deadlines of virtual time raise no timeout.
TEST_F(MissionLogonTest, AGoodServerStopsEveryDeadline) {
  platform::UseVirtualTime(true);
  SignIn("alice", "alice-pass");
  EXPECT_FALSE(m_logon.GetRunningDeadline().has_value());
  platform::AdvanceTime(4 * CMissionLogon::kCatalogueDeadlineMs);
  EXPECT_FALSE(m_sink.Has("timeout sign-in"));
  EXPECT_FALSE(m_sink.Has("timeout catalogue"));
  EXPECT_TRUE(m_sink.Has("finish"));
}

struct HostileCase {
  const char* name;
  Hostility hostility;
  std::uint32_t deadlineMs;  // what the logon waits for before it gives up
  std::vector<std::string> events;
};

// Runs the base SetUp first and then points the program directory at the hostile server and
// reloads the config, so the logon connects there instead. Deadlines become 300 ms for sign-in and
// 500 ms for the catalogue. Virtual time is turned on last.
class HostileServerTest : public MissionLogonTest, public ::testing::WithParamInterface<HostileCase> {
 protected:
  void SetUp() override {
    MissionLogonTest::SetUp();
    m_hostile = std::make_unique<HostileLoginServer>(GetParam().hostility);
    ProgramDirectoryFor(m_hostile->server.Port());
    ASSERT_TRUE(m_config.Load());
    m_manager.InsertMission(m_counter);
    m_logon.SetDeadlines(300, 500);
    platform::UseVirtualTime(true);
  }

  std::unique_ptr<HostileLoginServer> m_hostile;
  // Counts the packets that reach the manager, so the test can wait until every reply the hostile
  // server sent has arrived.
  PacketCounter m_counter;
};

// However the login server breaks the protocol, the logon ends at its deadline: the login
// window hears it, the mission is over and the connection is closed.
TEST_P(HostileServerTest, TheLogonGivesUpAtItsDeadline) {
  const HostileCase& c = GetParam();
  ASSERT_TRUE(m_logon.LogonByAccount(u"alice", u"alice-pass", false, false));
  // Settles the exchange before time moves. There must be one connection, every reply counted, and
  // the logon request received, except when the server is silent.
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        return m_hostile->server.Connections().size() == 1 && m_counter.packets == m_hostile->repliesSent &&
               (c.hostility == Hostility::Silent || m_hostile->logonRequests == 1);
      },
      5000));
  // One millisecond before the deadline the logon is still active. The final millisecond ends it.
  platform::AdvanceTime(c.deadlineMs - 1);
  EXPECT_TRUE(m_logon.IsActive());
  platform::AdvanceTime(1);
  EXPECT_EQ(m_sink.events, c.events);
  EXPECT_FALSE(m_logon.IsActive());
  EXPECT_FALSE(m_logon.GetRunningDeadline().has_value());
  // The socket is back to idle. The server then sees its connection closed.
  EXPECT_EQ(m_manager.GetMissionSocket().GetSocketStatus(), SocketIdle);
  EXPECT_TRUE(platform::PumpUntil([&] { return m_hostile->server.Connections().empty(); }, 5000));
}

// A silent server runs into the socket's handshake deadline and reports "shut 3" without ever
// linking. Bad replies run into the 300 ms sign-in deadline. An endless catalogue signs in and
// then runs into the 500 ms catalogue deadline.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileServerTest,
    ::testing::Values(HostileCase{"Silent", Hostility::Silent, CTCPSocket::kHandshakeDeadlineMs, {"shut 3"}},
                      HostileCase{"MalformedReplies", Hostility::MalformedReplies, 300, {"link 0", "timeout sign-in"}},
                      HostileCase{"EndlessCatalogue",
                                  Hostility::EndlessCatalogue,
                                  500,
                                  {"link 0", "success", "timeout catalogue"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
