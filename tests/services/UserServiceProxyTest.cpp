// The user-service request (profile, passwords, security questions) against a stand-in login
// server with fixed replies.
#include <gtest/gtest.h>

#include "services/MissionLogon.h"
#include "services/UserServiceProxy.h"
#include "shell/KQRegKey.h"
#include "tests/services/ServiceTestSupport.h"

using namespace zenvo;
using namespace zenvo::test;

namespace {

// Result lines hold the message, success as 0 or 1 and the kind as a number, so "result  1 1" is
// an empty message from a successful profile read. The unary plus prints the enum as an int.
class ServiceSink : public IUserServiceSink, public EventLog {
 public:
  void OnServiceResult(std::u16string_view message, bool success, UserServiceRequest kind) override {
    Add("result " + U8(message) + " " + std::to_string(success) + " " +
        std::to_string(+static_cast<int>(kind)));
  }
  void OnSecurityReply(std::u16string_view message) override { Add("security " + U8(message)); }
};

// One extension block with a UTF-16 text and its terminating zero (or `declaredSize` when set).
void AddBlock(Bytes& bytes, std::uint16_t type, std::u16string_view text, int declaredSize = -1) {
  // The size counts the text's bytes with the terminator, e.g. "北京" gives 2 × (2 + 1) = 6. Setting
  // `declaredSize` builds a block whose head disagrees with its data.
  const std::uint16_t size = declaredSize >= 0 ? static_cast<std::uint16_t>(declaredSize)
                                               : static_cast<std::uint16_t>(2 * (text.size() + 1));
  // The head goes out in the in-memory layout of tagDataDescribe, followed by the text.
  const tagDataDescribe head{size, type};
  const auto* h = reinterpret_cast<const std::uint8_t*>(&head);
  bytes.insert(bytes.end(), h, h + sizeof head);
  AppendText(bytes, text);
}

// The blocks of a 303 request after its fixed part: (type, text).
std::vector<std::pair<int, std::string>> BlocksOf(const ReceivedCommand* request) {
  std::vector<std::pair<int, std::string>> blocks;
  // A missing request, or a payload shorter than the fixed record, yields no blocks.
  if (request == nullptr || request->payload.size() < sizeof(tagChangeProfile)) return blocks;
  WalkExtensionBlocks(
      std::span<const std::uint8_t>(request->payload).subspan(sizeof(tagChangeProfile)),
      [&](std::uint16_t type, std::span<const std::uint8_t> block) {
        // Each block must hold whole UTF-16 units and end in a zero character.
        EXPECT_EQ(block.size() % 2, 0u);
        EXPECT_TRUE(block.size() >= 2 && block[block.size() - 1] == 0 && block[block.size() - 2] == 0);
        blocks.emplace_back(type, U8(ReadTextAt(block.data(), block.size(), 0)));
      });
  return blocks;
}

// Each test gets a fresh server, receiver and request. Members are destroyed in reverse order, so
// the request goes before the server it talks to.
class UserServiceProxyTest : public ServiceProxyTestBase {
 protected:
  ServiceServer m_server;
  ServiceSink m_sink;
  CUserServiceProxy m_proxy;

  void SetUp() override {
    ServiceProxyTestBase::SetUp();
    PointAt(m_server);
    m_proxy.SetSink(&m_sink);
    ForgetAccounts();
  }
};

TEST_F(UserServiceProxyTest, AProfileReadStoresTheKnownBlocksCutToTheirWidths) {
  // An old address is set first, so the test also shows that the profile read overwrites it.
  SetFixedText(m_user.extendedProfile.szAddress, u"旧地址");
  // The first 4 bytes are the profile value, little-endian 0x12345678.
  Bytes reply{0x78, 0x56, 0x34, 0x12};
  AddBlock(reply, kProfileText, u"个人简介");
  AddBlock(reply, kProfileQQ, u"12345");
  // A block of unknown type 77 is skipped, and the walk goes on to the blocks after it.
  AddBlock(reply, 77, u"未知");
  AddBlock(reply, kProfileFullName, u"一二三四五六七八九十一二三四五六七八");  // 18 characters, 15 fit
  AddBlock(reply, kProfileEmail, u"a@b.cn");
  AddBlock(reply, kProfileMobile, u"13800000000");
  // Because this block is dropped, the address is expected to be empty afterwards.
  AddBlock(reply, kProfileAddress, u"北京", 400);  // runs past the end: the walk ends here
  m_server.Answer(kSubReadProfile, kSubProfileReply, reply);

  ASSERT_TRUE(m_proxy.ReadProfile());
  ASSERT_TRUE(m_sink.WaitFor("result  1 1"));
  // The read request carries only the user id 7 as 4 little-endian bytes.
  EXPECT_EQ(m_server.Find(kSubReadProfile)->payload, (Bytes{7, 0, 0, 0}));
  const tagUserExtendedProfile& p = m_user.extendedProfile;
  EXPECT_EQ(+p.dwProfileValue, 0x12345678u);
  EXPECT_EQ(U8(FixedText(p.szProfileText)), "个人简介");
  EXPECT_EQ(U8(FixedText(p.szQQ)), "12345");
  EXPECT_EQ(U8(FixedText(p.szFullName)), "一二三四五六七八九十一二三四五");
  EXPECT_EQ(U8(FixedText(p.szEmail)), "a@b.cn");
  EXPECT_EQ(U8(FixedText(p.szMobile)), "13800000000");
  EXPECT_EQ(U8(FixedText(p.szAddress)), "");  // not in the reply
  EXPECT_EQ(U8(FixedText(p.szLandline)), "");
  EXPECT_FALSE(m_proxy.IsActive());
}

TEST_F(UserServiceProxyTest, ChangingOnlyTheNicknameSendsOneBlock) {
  m_server.Answer(kSubChangeProfile, kSubServiceSuccess, CodeAndText(0, u"资料修改成功"));
  // Counts the platform events raised while the change runs.
  EventRecorder events;
  m_user.gender = 0;
  // Only the nickname and gender are set; empty fields produce no blocks.
  ASSERT_TRUE(m_proxy.ChangeProfile({.nickname = u"新名字", .gender = 1}));
  ASSERT_TRUE(m_sink.WaitFor("result 资料修改成功 1 2"));
  const ReceivedCommand* request = m_server.Find(kSubChangeProfile);
  ASSERT_NE(request, nullptr);
  // The 71-byte fixed part, one 4-byte block head, then "新名字" as 3 characters plus a terminator,
  // which is 8 bytes.
  EXPECT_EQ(request->payload.size(), 71u + 4u + 8u);
  tagChangeProfile head{};
  std::memcpy(&head, request->payload.data(), sizeof head);
  EXPECT_EQ(+head.cbGender, 1);
  EXPECT_EQ(+head.dwUserID, kUserId);
  // The request carries the logon digest set in SetUp.
  EXPECT_EQ(Text<sizeof head.szPassword>(head.szPassword), Digest(u"alice-pass"));
  EXPECT_EQ(BlocksOf(request), (std::vector<std::pair<int, std::string>>{{kProfileNickname, "新名字"}}));
  EXPECT_EQ(U8(FixedText(m_user.nickname)), "新名字");
  EXPECT_EQ(+m_user.gender, 1);
  EXPECT_EQ(events.Count(kEventUserInfoChanged), 1);
}

TEST_F(UserServiceProxyTest, AFullProfileChangeSendsTheBlocksInOrderAndCopiesThem) {
  m_server.Answer(kSubChangeProfile, kSubServiceSuccess, CodeAndText(0, u"好"));
  m_user.gender = 1;
  // The gender goes from 1 to 0, so a change to 0 is seen to be applied.
  const UserProfileChange change{.nickname = u"昵称",
                                 .qq = u"1234567890123456789",  // 19 digits, 15 kept
                                 .email = u"x@y.com",
                                 .gender = 0,
                                 .fullName = u"张三",
                                 .mobile = u"13912345678",
                                 .landline = u"010-1234567",
                                 .address = u"上海市"};
  ASSERT_TRUE(m_proxy.ChangeProfile(change));
  ASSERT_TRUE(m_sink.WaitFor("result 好 1 2"));
  // The blocks follow a fixed order (nickname, full name, landline, mobile, QQ, email, address),
  // not the order of the change's fields. The QQ number is cut to 15 characters.
  EXPECT_EQ(BlocksOf(m_server.Find(kSubChangeProfile)),
            (std::vector<std::pair<int, std::string>>{{kProfileNickname, "昵称"},
                                                      {kProfileFullName, "张三"},
                                                      {kProfileLandline, "010-1234567"},
                                                      {kProfileMobile, "13912345678"},
                                                      {kProfileQQ, "123456789012345"},
                                                      {kProfileEmail, "x@y.com"},
                                                      {kProfileAddress, "上海市"}}));
  EXPECT_EQ(+m_user.gender, 0);
  const tagUserExtendedProfile& p = m_user.extendedProfile;
  EXPECT_EQ(U8(FixedText(p.szQQ)), "123456789012345");
  EXPECT_EQ(U8(FixedText(p.szFullName)), "张三");
  EXPECT_EQ(U8(FixedText(p.szLandline)), "010-1234567");
  EXPECT_EQ(U8(FixedText(p.szMobile)), "13912345678");
  EXPECT_EQ(U8(FixedText(p.szEmail)), "x@y.com");
  EXPECT_EQ(U8(FixedText(p.szAddress)), "上海市");
}

// A logon-password change with remember-password off and on.
class PasswordChangeTest : public UserServiceProxyTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PasswordChangeTest, TheNewDigestIsKeptAndSavedOnlyForARememberedUser) {
  // Runs once with remember-password off and once with it on.
  const bool remember = GetParam();
  m_parameters.rememberPassword = remember;
  m_server.Answer(kSubChangePassword, kSubServiceSuccess, CodeAndText(0, u"密码修改成功"));
  ASSERT_TRUE(m_proxy.ChangePassword(u"alice-pass", u"new-pass-1"));
  ASSERT_TRUE(m_sink.WaitFor("result 密码修改成功 1 3"));

  const auto request = RecordOf<tagChangePassword>(m_server.Find(kSubChangePassword));
  EXPECT_EQ(+request.dwUserID, kUserId);
  EXPECT_EQ(Text<sizeof request.szNewPassword>(request.szNewPassword), Digest(u"new-pass-1"));
  EXPECT_EQ(Text<sizeof request.szOldPassword>(request.szOldPassword), Digest(u"alice-pass"));
  EXPECT_EQ(U8(FixedText(m_user.passwordDigest)), Digest(u"new-pass-1"));

  CKQRegKey userInfo;
  // The user's stored key is expected to exist only when the password is remembered.
  const bool stored = userInfo.OpenItem(u"UserInfo", false) && userInfo.OpenSubKey(UserKeyName(kUserId));
  EXPECT_EQ(stored, remember);
  if (stored) {
    CKQRegKey key = userInfo.OpenSubKey(UserKeyName(kUserId));
    std::u16string scrambled, password, token;
    // The stored password must not be the plain text, yet it must unscramble, with capacity 33,
    // back to "new-pass-1".
    key.ReadString(u"UserPassword", scrambled, CKQRegKey::kScrambledCapacity);
    EXPECT_NE(U8(scrambled), "new-pass-1");
    EXPECT_TRUE(CKQEncrypt::Unscramble(scrambled, password, 33));
    EXPECT_EQ(U8(password), "new-pass-1");
    // The stored token is the digest of the new password.
    key.ReadString(u"UserPassToken", token, 33);
    EXPECT_EQ(U8(token), Digest(u"new-pass-1"));
  }
}

INSTANTIATE_TEST_SUITE_P(Remember, PasswordChangeTest, ::testing::Bool());

TEST_F(UserServiceProxyTest, ARefusedPasswordChangeKeepsTheDigestAndStoresNothing) {
  m_parameters.rememberPassword = true;
  // A failure reply with code 1 leaves the digest as it was and saves nothing, even with
  // remember-password on.
  m_server.Answer(kSubChangePassword, kSubServiceFailure, CodeAndText(1, u"旧密码错误"));
  ASSERT_TRUE(m_proxy.ChangePassword(u"wrong", u"new-pass-1"));
  ASSERT_TRUE(m_sink.WaitFor("result 旧密码错误 0 3"));
  EXPECT_EQ(U8(FixedText(m_user.passwordDigest)), Digest(u"alice-pass"));
  CKQRegKey userInfo;
  EXPECT_FALSE(userInfo.OpenItem(u"UserInfo", false) && userInfo.OpenSubKey(UserKeyName(kUserId)));
}

TEST_F(UserServiceProxyTest, TheSafePasswordChangeSendsBothDigests) {
  m_server.Answer(kSubChangeSafePassword, kSubServiceSuccess, CodeAndText(0, u"保险柜密码修改成功"));
  ASSERT_TRUE(m_proxy.ChangeSafePassword(u"safe-old", u"safe-new"));
  ASSERT_TRUE(m_sink.WaitFor("result 保险柜密码修改成功 1 4"));
  const auto request = RecordOf<tagChangePassword>(m_server.Find(kSubChangeSafePassword));
  EXPECT_EQ(Text<sizeof request.szNewPassword>(request.szNewPassword), Digest(u"safe-new"));
  EXPECT_EQ(Text<sizeof request.szOldPassword>(request.szOldPassword), Digest(u"safe-old"));
  EXPECT_EQ(U8(FixedText(m_user.passwordDigest)), Digest(u"alice-pass"));  // the logon's stays
}

TEST_F(UserServiceProxyTest, TheSecurityRecordGoesOutAsFilledAndItsAnswerIsToldApart) {
  m_server.Answer(kSubSecurityQuestions, kSubServiceSuccess, CodeAndText(0, u"密保设置成功"));
  m_server.Answer(kSubReadProfile, kSubProfileReply, Bytes{0, 0, 0, 0});
  // SecurityRecord hands out the record the request keeps and sends. The bytes are copied here,
  // before a profile read runs in between, so the test shows that read leaves them unchanged and
  // that they go out byte for byte.
  tagSecurityQuestions& record = m_proxy.SecurityRecord();
  SetPackedText<sizeof record.szAccounts>(record.szAccounts, u"alice");
  record.dwUserID = kUserId;
  SetPackedText<sizeof record.szAnswer[1]>(record.szAnswer[1], u"答案二");
  record.cbDocumentType = 1;
  SetPackedText<sizeof record.szEmail>(record.szEmail, u"a@b.cn");
  Bytes expected(sizeof record);
  std::memcpy(expected.data(), &record, sizeof record);
  ASSERT_TRUE(m_proxy.ReadProfile());
  ASSERT_TRUE(m_sink.WaitFor("result  1 1"));
  ASSERT_TRUE(m_proxy.SendSecurityQuestions());
  ASSERT_TRUE(m_sink.WaitFor("security 密保设置成功"));
  EXPECT_EQ(m_server.Find(kSubSecurityQuestions)->payload, expected);
  // The security answer arrives through OnSecurityReply, not as a result line, so exactly two
  // events are heard.
  EXPECT_EQ(m_sink.events, (std::vector<std::string>{"result  1 1", "security 密保设置成功"}));
  EXPECT_FALSE(m_proxy.IsSecurityPending());
}

TEST_F(UserServiceProxyTest, ALostConnectionAfterTheRequestReportsTheConnectionError) {
  // The server closes the connection instead of answering the read. The request reports the
  // connection error with success 0 and kind 1, and sends the read only once.
  m_server.closeOn = {kSubReadProfile};
  ASSERT_TRUE(m_proxy.ReadProfile());
  ASSERT_TRUE(m_sink.WaitFor("result 与服务器的连接出错 0 1"));
  EXPECT_EQ(m_server.Subs(), (std::vector<std::uint16_t>{kSubReadProfile}));
}

TEST_F(UserServiceProxyTest, ShortRepliesAreRefused) {
  // CodeAndText(0, u"") is 6 bytes, but only 3 are passed below, which is fewer than the 4-byte
  // code.
  const Bytes reply = CodeAndText(0, u"");
  for (std::uint16_t sub : {kSubProfileReply, kSubServiceSuccess, kSubServiceFailure})
    EXPECT_FALSE(m_proxy.OnMissionRead({kMainUserService, sub}, reply.data(), 3)) << sub;
  // A sub command this request does not read returns true even at 3 bytes. The receiver hears
  // nothing from any of these calls.
  EXPECT_TRUE(m_proxy.OnMissionRead({kMainUserService, kSubInsureSuccess}, reply.data(), 3));
  EXPECT_TRUE(m_sink.events.empty());
}

}  // namespace
