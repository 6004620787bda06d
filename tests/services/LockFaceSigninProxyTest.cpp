// The machine-lock, face and daily sign-in requests against a stand-in login server with fixed
// replies.
#include <gtest/gtest.h>

#include "services/CustomFaceProxy.h"
#include "services/LockMachineProxy.h"
#include "services/SigninProxy.h"
#include "tests/services/ServiceTestSupport.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

// Each face callback becomes a text event; OnFaceChanged reads only the first two bytes of the
// reply as the face id and appends the reply size, so a 6-byte reply naming face 12 is recorded as
// "changed 12 6".
class FaceSink : public IUserFaceProxySink, public EventLog {
 public:
  void OnFaceLink(int e) override { Add("link " + std::to_string(e)); }
  void OnFaceShut(std::uint8_t r) override { Add("shut " + std::to_string(r)); }
  void OnFaceChanged(const void* d, std::uint16_t n) override {
    std::uint16_t face = 0;
    std::memcpy(&face, d, sizeof face);
    Add("changed " + std::to_string(face) + " " + std::to_string(n));
  }
};

// Each sign-in callback becomes a text event with its UTF-16 text converted by U8, so a state
// reply reads as "state <days> <date>".
class SigninSink : public ISigninProxySink, public EventLog {
 public:
  void OnSigninState(std::uint32_t days, std::u16string_view date) override {
    Add("state " + std::to_string(days) + " " + U8(date));
  }
  void OnSigninDone(std::u16string_view m) override { Add("done " + U8(m)); }
  void OnSigninRefused(std::u16string_view m) override { Add("refused " + U8(m)); }
  void OnSigninShut(std::uint8_t r) override { Add("shut " + std::to_string(r)); }
};

class AccountProxyTest : public ServiceProxyTestBase {
 protected:
  ServiceServer m_server;
  // The base SetUp runs before PointAt, so the proxies in each test reach this fixture's own
  // ServiceServer.
  void SetUp() override {
    ServiceProxyTestBase::SetUp();
    PointAt(m_server);
  }
};

// Binding an unlocked machine and releasing a locked one.
class LockMachineTest : public AccountProxyTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LockMachineTest, AConfirmedRequestSetsTheBindingItAskedFor) {
  // The parameter picks binding (true) or releasing (false); the user starts in the opposite
  // state, so a change of machineBound shows that the reply was applied.
  const bool bind = GetParam();
  m_user.machineBound = bind ? 0 : 1;
  m_server.Answer(kSubBindMachine, kSubServiceSuccess, CodeAndText(0, bind ? u"绑定成功" : u"解除绑定成功"));
  LockSink sink;
  CLockMachineProxy proxy;
  proxy.SetSink(&sink);
  proxy.SetBind(bind);
  ASSERT_TRUE(proxy.Start(u"safe-123"));
  ASSERT_TRUE(sink.WaitFor(bind ? "success 绑定成功" : "success 解除绑定成功"));
  // The first recorded event must be the link with code 0, ahead of the success.
  EXPECT_EQ(sink.events.front(), "link 0");
  // Unary plus promotes the narrow field to int, so gtest compares and prints it as a number, not
  // a character.
  EXPECT_EQ(+m_user.machineBound, bind ? 1 : 0);
  // The recorded request must carry the bind flag, the user id, the digest of the password given
  // to Start, and this machine's serial.
  const auto request = RecordOf<tagBindMachine>(m_server.Find(kSubBindMachine));
  EXPECT_EQ(+request.cbBind, bind ? 1 : 0);
  EXPECT_EQ(+request.dwUserID, kUserId);
  EXPECT_EQ(Text<sizeof request.szPassword>(request.szPassword), Digest(u"safe-123"));
  EXPECT_EQ(Text<sizeof request.szMachineID>(request.szMachineID), U8(CKQEncrypt::MachineSerial()));
}

// Bool() runs the test twice, once with false and once with true.
INSTANTIATE_TEST_SUITE_P(BindAndRelease, LockMachineTest, ::testing::Bool());

TEST_F(AccountProxyTest, ARefusedLockKeepsTheBindingAndAnEmptyPasswordStartsNothing) {
  m_server.Answer(kSubBindMachine, kSubServiceFailure, CodeAndText(5, u"保险柜密码错误"));
  LockSink sink;
  CLockMachineProxy proxy;
  proxy.SetSink(&sink);
  // An empty password makes Start return false without activating the proxy.
  EXPECT_FALSE(proxy.Start(u""));
  EXPECT_FALSE(proxy.IsActive());
  ASSERT_TRUE(proxy.Start(u"wrong"));
  ASSERT_TRUE(sink.WaitFor("failure 保险柜密码错误"));
  EXPECT_EQ(+m_user.machineBound, 0);
  // Only one command reached the server, the one from "wrong", so the empty-password Start sent
  // nothing.
  EXPECT_EQ(m_server.Subs(), (std::vector<std::uint16_t>{kSubBindMachine}));
  const Bytes shortReply{0, 0, 0};
  // A 3-byte success reply fed straight to the proxy is refused and leaves the binding unchanged.
  EXPECT_FALSE(proxy.OnMissionRead({kMainUserService, kSubServiceSuccess}, shortReply.data(), 3));
  EXPECT_EQ(+m_user.machineBound, 0);
}

TEST_F(AccountProxyTest, OnlyAFaceReplyOfSixBytesChangesTheFace) {
  m_user.faceId = 3;
  // An 8-byte reply naming face 99 comes first; only the 6-byte one counts.
  m_server.Answer(kSubChangeFace, kSubFaceChanged, Bytes{99, 0, 0, 0, 0, 0, 0, 0});
  m_server.Answer(kSubChangeFace, kSubFaceChanged, Bytes{12, 0, 0, 0, 0, 0});
  FaceSink sink;
  CCustomFaceProxy proxy;
  proxy.SetSink(&sink);
  proxy.SetFaceId(12);
  ASSERT_TRUE(proxy.ChangeFace());
  ASSERT_TRUE(sink.WaitFor("changed 12 6"));
  // The sink holds exactly one event, so the 8-byte reply reached it with nothing.
  EXPECT_EQ(sink.events, (std::vector<std::string>{"changed 12 6"}));
  EXPECT_EQ(+m_user.faceId, 12);
  const auto request = RecordOf<tagChangeFace>(m_server.Find(kSubChangeFace));
  EXPECT_EQ(+request.wFaceID, 12);
  EXPECT_EQ(+request.dwUserID, kUserId);
  // ChangeFace is given no password, yet the request carries the digest of the test user's
  // "alice-pass".
  EXPECT_EQ(Text<sizeof request.szPassword>(request.szPassword), Digest(u"alice-pass"));
  EXPECT_EQ(Text<sizeof request.szMachineID>(request.szMachineID), U8(CKQEncrypt::MachineSerial()));
}

TEST_F(AccountProxyTest, AFaceReplyOfEightBytesLeavesTheFace) {
  m_user.faceId = 3;
  FaceSink sink;
  CCustomFaceProxy proxy;
  proxy.SetSink(&sink);
  const Bytes reply{12, 0, 0, 0, 0, 0, 0, 0};
  // The same 8-byte buffer is offered whole and cut to 5 bytes; both sizes are refused, the face
  // stays 3 and the sink hears nothing.
  for (std::uint16_t size : {8, 5})
    EXPECT_FALSE(proxy.OnMissionRead({kMainUserService, kSubFaceChanged}, reply.data(), size));
  EXPECT_EQ(+m_user.faceId, 3);
  EXPECT_TRUE(sink.events.empty());
}

// The request body of the sign-in commands.
tagSigninRequest SigninBody(const ReceivedCommand& request) {
  // Zero-initialised so a short payload leaves the rest zero; the copy is capped at sizeof body so
  // a longer payload cannot overrun it; the EXPECT flags either mismatch.
  tagSigninRequest body{};
  EXPECT_EQ(request.payload.size(), sizeof body);
  std::memcpy(&body, request.payload.data(), std::min(sizeof body, request.payload.size()));
  return body;
}

// The 505 reply: an unused value, the count of days, the date.
Bytes StateReply(std::uint32_t days, std::u16string_view date) {
  // Bytes 0 to 3 stay zero and the day count fills bytes 4 to 7 in host order; the date text
  // follows from byte 8.
  Bytes bytes(8, 0);
  std::memcpy(bytes.data() + 4, &days, sizeof days);
  AppendText(bytes, date);
  return bytes;
}

TEST_F(AccountProxyTest, TheSignInAsksTheStateThenSignsInWithWhatTheStateSaid) {
  m_server.Answer(kSubSignInQuery, kSubSignInState, StateReply(3, u"2026-12-12"));
  m_server.Answer(kSubSignInToday, kSubServiceSuccess, CodeAndText(0, u"签到成功"));
  SigninSink sink;
  CSigninProxy proxy;
  proxy.SetSink(&sink);
  ASSERT_TRUE(proxy.QueryState());
  ASSERT_TRUE(sink.WaitFor("state 3 2026-12-12"));
  // SignInToday is started only once the query has finished and the proxy is idle again.
  ASSERT_TRUE(platform::PumpUntil([&] { return !proxy.IsActive(); }, 5000));
  ASSERT_TRUE(proxy.SignInToday());
  ASSERT_TRUE(sink.WaitFor("done 签到成功"));
  EXPECT_FALSE(proxy.IsSignInPending());

  // A third command, another query, follows the sign-in; the first query carries zero days and an
  // empty date.
  ASSERT_EQ(m_server.Subs(), (std::vector<std::uint16_t>{kSubSignInQuery, kSubSignInToday, kSubSignInQuery}));
  const tagSigninRequest first = SigninBody(m_server.received[0]);
  EXPECT_EQ(+first.dwUserID, kUserId);
  EXPECT_EQ(+first.dwSignedDays, 0u);
  EXPECT_EQ(Text<sizeof first.szDate>(first.szDate), "");
  // Both the sign-in and the query after it echo the days and date from the state reply.
  for (std::size_t i : {1, 2}) {
    const tagSigninRequest body = SigninBody(m_server.received[i]);
    EXPECT_EQ(+body.dwUserID, kUserId);
    EXPECT_EQ(+body.dwSignedDays, 3u);
    EXPECT_EQ(Text<sizeof body.szDate>(body.szDate), "2026-12-12");
  }
}

TEST_F(AccountProxyTest, ARefusedSignInAndALostConnectionAreTold) {
  m_server.Answer(kSubSignInToday, kSubServiceFailure, CodeAndText(1, u"今天已经签到过了"));
  // The server closes the connection when the query arrives, so the query ends in "shut 2" and no
  // state event.
  m_server.closeOn = {kSubSignInQuery};
  SigninSink sink;
  CSigninProxy proxy;
  proxy.SetSink(&sink);
  ASSERT_TRUE(proxy.SignInToday());
  ASSERT_TRUE(sink.WaitFor("refused 今天已经签到过了"));
  ASSERT_TRUE(proxy.QueryState());
  ASSERT_TRUE(sink.WaitFor("shut 2"));
  EXPECT_EQ(sink.events, (std::vector<std::string>{"refused 今天已经签到过了", "shut 2"}));
}

}  // namespace
