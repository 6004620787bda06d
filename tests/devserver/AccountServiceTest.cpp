// The login server's account services over real sockets: raw requests in, the replies and the
// account store checked after each.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "devserver/AccountServiceHandler.h"
#include "devserver/AccountStore.h"
#include "devserver/GameServer.h"
#include "devserver/LogonHandler.h"
#include "devserver/PacketServer.h"
#include "platform/Clock.h"
#include "room/RoomRecords.h"
#include "services/LogonRecords.h"
#include "services/ServiceRecords.h"
#include "shell/FixedText.h"
#include "tests/devserver/ServicePacketClient.h"

using namespace zenvo;
using namespace zenvo::devserver;
using test::ServicePacket;
using test::ServicePacketClient;

namespace {

// Machine ids of 32 characters. The second differs from the first so the binding test can log on
// from another machine.
constexpr const char16_t* kMachine = u"0123456789ABCDEF0123456789ABCDEF";
constexpr const char16_t* kOtherMachine = u"FEDCBA9876543210FEDCBA9876543210";

// Two accounts: alice1 (user 7, game id 5001) and bobbob (user 8, game id 5002). Only bobbob has a
// safe-box password of its own. The tests open alice's safe box with her logon password.
LoginWorld ServiceWorld() {
  LoginWorld w;
  w.accounts.push_back({.account = "alice1",
                        .password = "alice-pass",
                        .userId = 7,
                        .gameId = 5001,
                        .nickname = "爱丽丝",
                        .score = 1000,
                        .insureScore = 500,
                        .memberOrder = 2,
                        .signedIn = "yesterday",
                        .gold = 20});
  w.accounts.push_back({.account = "bobbob",
                        .password = "bob-pass",
                        .userId = 8,
                        .gameId = 5002,
                        .nickname = "鲍勃鲍勃",
                        .score = 100,
                        .insureScore = 0,
                        .safePassword = "bob-safe"});
  return w;
}

std::u16string Digest(const char* password) {
  return AccountStore::DigestOf(password);
}

// sizeof field is the array's size in bytes, which is what SetPackedText takes as its bound.
template <std::size_t N>
void Put(char16_t (&field)[N], std::u16string_view text) {
  SetPackedText<sizeof field>(field, text);
}

// The login server with the logon and the account-service handlers on one in-memory store.
struct ServiceServer {
  // Declared before the server so it exists when the constructor hands it to both handlers. The
  // logon handler also gets its own copy of the world.
  std::shared_ptr<AccountStore> store = AccountStore::InMemory(ServiceWorld());
  PacketServer server{PacketServerOptions{.keepAliveMs = 0}};

  ServiceServer() {
    server.AddHandler(std::make_shared<LogonHandler>(ServiceWorld(), store));
    server.AddHandler(std::make_shared<AccountServiceHandler>(store));
    // A failed Listen marks the test failed, but construction goes on.
    EXPECT_TRUE(server.Listen());
  }
  Amounts Of(std::uint32_t userId) { return store->AmountsOf(userId).value(); }
};

// A deposit carries no password, only the user, the amount and the machine id.
tagInsureDeposit Deposit(std::uint32_t userId, std::int64_t amount) {
  tagInsureDeposit r{};
  r.dwUserID = userId;
  r.lAmount = amount;
  Put(r.szMachineID, kMachine);
  return r;
}

// The safe-box password travels as its digest, like every password in these records.
tagInsureWithdraw Withdraw(std::uint32_t userId, std::int64_t amount, const char* safePassword) {
  tagInsureWithdraw r{};
  r.dwUserID = userId;
  r.lAmount = amount;
  Put(r.szPassword, Digest(safePassword));
  Put(r.szMachineID, kMachine);
  return r;
}

// kTransferByGameId makes the target text a game id such as u"5002", not a user id.
tagInsureTransfer Transfer(std::uint32_t userId, std::u16string_view target, std::int64_t amount,
                           const char* safePassword) {
  tagInsureTransfer r{};
  r.dwUserID = userId;
  r.cbTransferKind = kTransferByGameId;
  r.lAmount = amount;
  Put(r.szPassword, Digest(safePassword));
  Put(r.szTarget, target);
  Put(r.szMachineID, kMachine);
  return r;
}

tagLogonAccounts Logon(const char* account, const char* password, std::u16string_view machine = kMachine) {
  tagLogonAccounts r{};
  r.dwPlazaVersion = kPlazaVersion;
  Put(r.szMachineID, machine);
  Put(r.szPassword, Digest(password));
  Put(r.szAccounts, platform::Utf8ToUtf16(account));
  r.cbLogonKind = kLogonKindAccount;
  return r;
}

// Builds a record used both for setting the security questions and for recovery. Three fixed
// questions are paired with the answers 杭州 and 实验小学; only the first answer varies. In recovery the
// digest is the new password and the user id is 0.
tagSecurityQuestions Security(const char* account, std::uint32_t userId, std::u16string_view digest,
                              std::u16string_view answer1) {
  tagSecurityQuestions r{};
  Put(r.szAccounts, platform::Utf8ToUtf16(account));
  r.dwUserID = userId;
  Put(r.szPassword, digest);
  Put(r.szQuestion[0], u"您母亲的姓名是");
  Put(r.szQuestion[1], u"您的出生地是");
  Put(r.szQuestion[2], u"您的小学校名是");
  Put(r.szAnswer[0], answer1);
  Put(r.szAnswer[1], u"杭州");
  Put(r.szAnswer[2], u"实验小学");
  r.cbDocumentType = 1;
  Put(r.szDocumentNumber, u"330100199001011234");
  Put(r.szEmail, u"alice@example.com");
  return r;
}

// The fields are checked in the order score, safe box, panel (gold) and display.
void ExpectAmounts(const ServicePacket& reply, const Amounts& expected) {
  EXPECT_EQ(reply.AmountAt(kInsureSuccessScoreOffset), expected.score);
  EXPECT_EQ(reply.AmountAt(kInsureSuccessInsureOffset), expected.insureScore);
  EXPECT_EQ(reply.AmountAt(kInsureSuccessPanelOffset), expected.panelScore);
  EXPECT_EQ(reply.AmountAt(kInsureSuccessDisplayOffset), expected.displayScore);
}

}  // namespace

TEST(AccountServiceTest, DepositThenWithdrawAnswerWithTheNewAmounts) {
  ServiceServer s;
  ServicePacketClient client(s.server.Port());
  ASSERT_TRUE(client.Linked());
  std::uint32_t user = 7;
  auto info = client.Ask(kMainUserService, kSubAmountsQuery, user);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->sub, kSubAmountsInfo);
  // A reply of exactly the minimum size, so no trailing fields are read.
  ASSERT_EQ(info->payload.size(), kAmountsInfoMinSize);
  EXPECT_EQ(info->AmountAt(6), 1000);
  EXPECT_EQ(info->AmountAt(14), 500);
  // Offset 30 carries alice's gold, 20.
  EXPECT_EQ(info->AmountAt(30), 20);

  auto deposit = client.Ask(kMainUserService, kSubInsureDeposit, Deposit(7, 300));
  ASSERT_TRUE(deposit);
  EXPECT_EQ(deposit->sub, kSubInsureSuccess);
  // Depositing 300: beans 1000 − 300 = 700, safe box 500 + 300 = 800. Gold 20 is untouched.
  ExpectAmounts(*deposit, {700, 800, 20, 0});
  EXPECT_EQ(deposit->TextAt(kInsureSuccessTextOffset), "存入成功！");

  // Each request may come on a connection of its own.
  ServicePacketClient other(s.server.Port());
  auto withdraw = other.Ask(kMainUserService, kSubInsureWithdraw, Withdraw(7, 100, "alice-pass"));
  ASSERT_TRUE(withdraw);
  EXPECT_EQ(withdraw->sub, kSubInsureSuccess);
  // Withdrawing 100 of the 800: beans 700 + 100 = 800, safe box 700. The store itself agrees
  // below.
  ExpectAmounts(*withdraw, {800, 700, 20, 0});
  EXPECT_EQ(s.Of(7).score, 800);
  EXPECT_EQ(s.Of(7).insureScore, 700);
}

TEST(AccountServiceTest, RefusedSafeBoxRequestsSayWhyAndChangeNothing) {
  struct Case {
    const char* name;
    std::uint16_t sub;
    std::vector<std::uint8_t> payload;
    std::string text;
  };
  // Copies any record's raw bytes, so records of different types fit one case table.
  auto bytes = [](const auto& record) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
    return std::vector<std::uint8_t>(p, p + sizeof record);
  };
  tagTransferLookUp unknownTarget{};
  Put(unknownTarget.szTarget, u"999999");
  // The amounts sit one past alice's balances: 501 against a safe box of 500, 1001 against 1000
  // beans. Her own game id 5001 tests giving to oneself. "bob-safe" is not alice's password.
  const Case cases[] = {
      {"wrong safe-box password", kSubInsureWithdraw, bytes(Withdraw(7, 10, "not-it")),
       "保险柜密码输入有误，请查证后再次尝试！"},
      {"withdraw above the safe box", kSubInsureWithdraw, bytes(Withdraw(7, 501, "alice-pass")),
       "您保险柜中的幸运豆不足，取出失败！"},
      {"deposit above the beans", kSubInsureDeposit, bytes(Deposit(7, 1001)),
       "您携带的幸运豆不足，存入失败！"},
      {"negative deposit", kSubInsureDeposit, bytes(Deposit(7, -5)), "操作数额必须大于 0！"},
      {"unknown game id looked up", kSubTransferLookUp, bytes(unknownTarget),
       "您输入的赠送对象不存在，请查证后再次尝试！"},
      {"transfer to an unknown game id", kSubInsureTransfer, bytes(Transfer(7, u"999999", 10, "alice-pass")),
       "您输入的赠送对象不存在，请查证后再次尝试！"},
      {"transfer to oneself", kSubInsureTransfer, bytes(Transfer(7, u"5001", 10, "alice-pass")),
       "不能给自己赠送幸运豆！"},
      {"transfer above the safe box", kSubInsureTransfer, bytes(Transfer(7, u"5002", 501, "alice-pass")),
       "您保险柜中的幸运豆不足，赠送失败！"},
      {"transfer with a wrong password", kSubInsureTransfer, bytes(Transfer(7, u"5002", 5, "bob-safe")),
       "保险柜密码输入有误，请查证后再次尝试！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh server, so no refusal can depend on an earlier case's effects.
    ServiceServer s;
    ServicePacketClient client(s.server.Port());
    // Sent as raw bytes and read with Next, because the payloads are already serialized.
    client.Send(kMainUserService, c.sub, c.payload.data(), c.payload.size());
    auto reply = client.Next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->sub, kSubInsureFailure);
    EXPECT_NE(reply->Code(), 0);
    EXPECT_EQ(reply->TextAt(kCodeTextOffset), c.text);
    // A refusal must leave both accounts exactly as seeded.
    EXPECT_EQ(s.Of(7).score, 1000);
    EXPECT_EQ(s.Of(7).insureScore, 500);
    EXPECT_EQ(s.Of(8).score, 100);
  }
}

TEST(AccountServiceTest, TransferLooksUpTheTargetAndMovesSafeBoxBeansToIt) {
  ServiceServer s;
  ServicePacketClient client(s.server.Port());
  tagTransferLookUp lookUp{};
  Put(lookUp.szTarget, u"5002");
  auto target = client.Ask(kMainUserService, kSubTransferLookUp, lookUp);
  ASSERT_TRUE(target);
  ASSERT_EQ(target->sub, kSubTransferTarget);
  ASSERT_EQ(target->payload.size(), kTransferTargetMinSize);
  // In a transfer-target reply, Code() carries the target's game id.
  EXPECT_EQ(target->Code(), 5002);
  EXPECT_EQ(target->TextAt(kTransferTargetNicknameOffset), "鲍勃鲍勃");

  auto done = client.Ask(kMainUserService, kSubInsureTransfer, Transfer(7, u"5002", 200, "alice-pass"));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->sub, kSubInsureSuccess);
  // 200 leaves alice's safe box (500 → 300) while her beans stay 1000. It lands in bob's carried
  // beans: 100 + 200 = 300.
  ExpectAmounts(*done, {1000, 300, 20, 0});
  EXPECT_EQ(s.Of(8).score, 300);
}

TEST(AccountServiceTest, ExchangeTurnsGoldIntoBeansAndAnswersTheExchangeWindow) {
  ServiceServer s;
  ServicePacketClient client(s.server.Port());
  tagExchangeRequest request{};
  request.dwUserID = 7;
  request.lAmount = 3;
  auto success = client.Ask(kMainUserService, kSubExchange, request);
  ASSERT_TRUE(success);
  EXPECT_EQ(success->sub, kSubInsureSuccess);
  // 3 gold become 3 × kBeansPerGold beans and the panel drops from 20 to 17. The text below
  // expects 300 beans, which ties kBeansPerGold to 100.
  ExpectAmounts(*success, {1000 + 3 * AccountStore::kBeansPerGold, 500, 17, 0});
  // A successful exchange sends a second reply, the exchange result, after the amounts.
  auto result = client.Next();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->sub, kSubExchangeResult);
  EXPECT_EQ(result->Code(), 0);
  EXPECT_EQ(result->TextAt(kExchangeResultTextOffset), "兑换成功，3 金币兑换为 300 幸运豆！");

  request.lAmount = 18;  // 17 left
  // A refused exchange answers with the exchange result alone, not with a service failure.
  auto refused = client.Ask(kMainUserService, kSubExchange, request);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->sub, kSubExchangeResult);
  EXPECT_NE(refused->Code(), 0);
  EXPECT_EQ(refused->TextAt(kExchangeResultTextOffset), "您的金币数量不足，无法兑换");
  EXPECT_EQ(s.Of(7).panelScore, 17);
  // 1300 is the first exchange's 1000 + 300: the refused one moved nothing.
  EXPECT_EQ(s.Of(7).score, 1300);
}

TEST(AccountServiceTest, PasswordChangeRetiresTheOldPassword) {
  ServiceServer s;
  ServicePacketClient client(s.server.Port());
  tagChangePassword change{};
  change.dwUserID = 7;
  Put(change.szNewPassword, Digest("alice-new"));
  Put(change.szOldPassword, Digest("wrong-old"));
  // The old password is checked as a digest; a wrong one refuses the change.
  auto refused = client.Ask(kMainUserService, kSubChangePassword, change);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->sub, kSubServiceFailure);
  EXPECT_EQ(refused->TextAt(kCodeTextOffset), "原密码输入有误，请查证后再次尝试！");

  Put(change.szOldPassword, Digest("alice-pass"));
  auto changed = client.Ask(kMainUserService, kSubChangePassword, change);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->sub, kSubServiceSuccess);

  // Logons use fresh connections, while the first connection stays open for the withdrawal below.
  ServicePacketClient oldLogon(s.server.Port());
  auto old = oldLogon.Ask(kMainLogon, kSubLogonAccounts, Logon("alice1", "alice-pass"));
  ASSERT_TRUE(old);
  EXPECT_EQ(old->sub, kSubLogonFailure);
  ServicePacketClient newLogon(s.server.Port());
  auto fresh = newLogon.Ask(kMainLogon, kSubLogonAccounts, Logon("alice1", "alice-new"));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->sub, kSubLogonSuccess);
  // The safe-box password did not change with it.
  auto withdraw = client.Ask(kMainUserService, kSubInsureWithdraw, Withdraw(7, 1, "alice-pass"));
  ASSERT_TRUE(withdraw);
  EXPECT_EQ(withdraw->sub, kSubInsureSuccess);
}

TEST(AccountServiceTest, SignInGivesTheDayRewardOnceADay) {
  ServiceServer s;
  ServicePacketClient client(s.server.Port());
  tagSigninRequest request{};
  request.dwUserID = 7;
  auto state = client.Ask(kMainUserService, kSubSignInQuery, request);
  ASSERT_TRUE(state);
  ASSERT_EQ(state->sub, kSubSignInState);
  // The seeded "yesterday" is reported as the date of now minus one day (86400 s).
  const std::string yesterday = platform::Utf16ToUtf8(SignInDateText(platform::UnixTime() - 86400));
  EXPECT_EQ(state->TextAt(8), yesterday);
  EXPECT_EQ(state->U32At(4), 1u);  // the seeded sign-in counts as day 1

  // Signing in today answers with a generic service success, and the reward goes to the carried
  // beans.
  auto signedIn = client.Ask(kMainUserService, kSubSignInToday, request);
  ASSERT_TRUE(signedIn);
  EXPECT_EQ(signedIn->sub, kSubServiceSuccess);
  // Day 2 of member order 2: 1000 × 3 × 2.
  EXPECT_EQ(s.Of(7).score, 1000 + 6000);
  // A second sign-in on the same day is refused and the score stays 7000.
  auto again = client.Ask(kMainUserService, kSubSignInToday, request);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->sub, kSubServiceFailure);
  EXPECT_EQ(again->TextAt(kCodeTextOffset), "您今天已经签到过了，请明天再来！");
  EXPECT_EQ(s.Of(7).score, 7000);
  auto today = client.Ask(kMainUserService, kSubSignInQuery, request);
  ASSERT_TRUE(today);
  EXPECT_EQ(today->TextAt(8), platform::Utf16ToUtf8(SignInDateText(platform::UnixTime())));

  // Never signed in: day 1 of member order 0.
  request.dwUserID = 8;
  // bobbob has no sign-in yet, so he gets the day-1 reward of member order 0: 1000.
  auto first = client.Ask(kMainUserService, kSubSignInToday, request);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->sub, kSubServiceSuccess);
  EXPECT_EQ(s.Of(8).score, 100 + 1000);
}

namespace {

// Uses the same digest for the logon and the safe-box password.
tagRegisterAccounts Registration(const char* account, const char* nickname, const char* password) {
  tagRegisterAccounts r{};
  r.dwPlazaVersion = kPlazaVersion;
  Put(r.szMachineID, kMachine);
  Put(r.szLogonPass, Digest(password));
  Put(r.szInsurePass, Digest(password));
  r.cbGender = 1;
  Put(r.szAccounts, platform::Utf8ToUtf16(account));
  Put(r.szNickName, platform::Utf8ToUtf16(nickname));
  r.cbValid = 1;
  return r;
}

}  // namespace

TEST(AccountServiceTest, RegistrationSignsTheNewAccountInAndKeepsNamesUnique) {
  ServiceServer s;
  {
    ServicePacketClient client(s.server.Port());
    char16_t name[32] = {};
    SetFixedText(name, u"alice1");
    // Sub 4 checks an account name and is answered with sub 104. Code 1 means the name is taken, 0
    // that it is free.
    auto taken = client.Ask(kMainLogon, 4, name);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->sub, 104);
    EXPECT_EQ(taken->Code(), 1);
    SetFixedText(name, u"newcomer");
    auto available = client.Ask(kMainLogon, 4, name);
    ASSERT_TRUE(available);
    EXPECT_EQ(available->Code(), 0);
    SetFixedText(name, u"鲍勃鲍勃");
    // Sub 5 checks a nickname the same way and is answered with sub 105; bobbob already holds this
    // one.
    auto nickname = client.Ask(kMainLogon, 5, name);
    ASSERT_TRUE(nickname);
    EXPECT_EQ(nickname->sub, 105);
    EXPECT_EQ(nickname->Code(), 1);
  }
  {
    ServicePacketClient client(s.server.Port());
    auto success =
        client.Ask(kMainLogon, kSubRegisterAccounts, Registration("newcomer", "新来的人", "new-pass"));
    ASSERT_TRUE(success);
    ASSERT_EQ(success->sub, kSubLogonSuccess);
    auto fixed = ParseLogonSuccess(success->payload);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(PackedText<sizeof fixed->fixed.szAccounts>(fixed->fixed.szAccounts), u"newcomer");
    EXPECT_EQ(+fixed->fixed.cbGender, 1);
    EXPECT_NE(+fixed->fixed.dwGameID, 0u);
    // Then the catalogue and the finished record, as after a logon.
    std::optional<ServicePacket> next;
    // Reads on until the logon-finish record. If the stream ends first, next is empty and the
    // assertion fails.
    do next = client.Next();
    while (next && !(next->main == kMainLogon && next->sub == kSubLogonFinish));
    ASSERT_TRUE(next);
  }
  struct Case {
    const char *account, *nickname, *text;
  };
  // Refused registrations: an account already registered above, a nickname already registered, an
  // account of 5 characters and a one-character nickname.
  const Case refused[] = {{"newcomer", "另一个新人", "此账号已被注册"},
                          {"another1", "新来的人", "此昵称已被注册"},
                          {"short", "另一个新人", "帐号不能小于 6 位"},
                          {"another1", "短", "昵称不能小于 6 位"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.account);
    ServicePacketClient client(s.server.Port());
    auto reply = client.Ask(kMainLogon, kSubRegisterAccounts, Registration(c.account, c.nickname, "x-pass"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->sub, kSubLogonFailure);
    EXPECT_EQ(reply->TextAt(4), c.text);
  }
  // Two seeded accounts plus newcomer: no refused registration added one.
  EXPECT_EQ(s.store->AccountCount(), 3u);
  ServicePacketClient logon(s.server.Port());
  auto again = logon.Ask(kMainLogon, kSubLogonAccounts, Logon("newcomer", "new-pass"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->sub, kSubLogonSuccess);
}

TEST(AccountServiceTest, RecoveryNeedsTheRightAnswers) {
  ServiceServer s;
  ServicePacketClient client(s.server.Port());
  // Setting questions needs the account's user id and logon password.
  auto set = client.Ask(kMainUserService, kSubSecurityQuestions,
                        Security("alice1", 7, Digest("alice-pass"), u"王芳"));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->sub, kSubServiceSuccess);

  auto wrong =
      client.Ask(kMainUserService, kSubRecoverPassword, Security("alice1", 0, Digest("reset-pass"), u"李娜"));
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->sub, kSubServiceFailure);
  EXPECT_EQ(wrong->TextAt(kCodeTextOffset), "密保问题或答案不正确，请查证后再次尝试！");
  EXPECT_TRUE(s.store->CheckLogon("alice1", Digest("alice-pass")));

  auto right =
      client.Ask(kMainUserService, kSubRecoverPassword, Security("alice1", 0, Digest("reset-pass"), u"王芳"));
  ASSERT_TRUE(right);
  EXPECT_EQ(right->sub, kSubServiceSuccess);
  EXPECT_FALSE(s.store->CheckLogon("alice1", Digest("alice-pass")));
  EXPECT_TRUE(s.store->CheckLogon("alice1", Digest("reset-pass")));

  // Security questions are set only with the account's password.
  auto stranger =
      client.Ask(kMainUserService, kSubSecurityQuestions, Security("bobbob", 8, Digest("guess"), u"某某"));
  ASSERT_TRUE(stranger);
  EXPECT_EQ(stranger->sub, kSubServiceFailure);
}

TEST(AccountServiceTest, BindingLocksTheLogonToTheMachineUntilUnlocked) {
  ServiceServer s;
  ServicePacketClient client(s.server.Port());
  ASSERT_EQ(
      client
          .Ask(kMainUserService, kSubSecurityQuestions, Security("alice1", 7, Digest("alice-pass"), u"王芳"))
          ->sub,
      kSubServiceSuccess);
  // Binding is checked against the logon password: first a wrong one, then the right one.
  tagBindMachine bind{};
  bind.cbBind = 1;
  bind.dwUserID = 7;
  Put(bind.szPassword, Digest("wrong"));
  Put(bind.szMachineID, kMachine);
  EXPECT_EQ(client.Ask(kMainUserService, kSubBindMachine, bind)->sub, kSubServiceFailure);
  Put(bind.szPassword, Digest("alice-pass"));
  EXPECT_EQ(client.Ask(kMainUserService, kSubBindMachine, bind)->sub, kSubServiceSuccess);
  EXPECT_TRUE(s.store->FindUser(7)->machineBound);

  ServicePacketClient elsewhere(s.server.Port());
  // A bound account refuses a logon from any other machine, with the locked message at offset 4.
  auto refused = elsewhere.Ask(kMainLogon, kSubLogonAccounts, Logon("alice1", "alice-pass", kOtherMachine));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->sub, kSubLogonFailure);
  EXPECT_EQ(refused->TextAt(4), kLogonMachineLockedMessage);

  // Unlocking needs the account, its password and all three security answers. The third is wrong
  // at first, so the binding must stay.
  tagReleaseLock unlock{};
  Put(unlock.szAccounts, u"alice1");
  Put(unlock.szPassword, Digest("alice-pass"));
  Put(unlock.szQuestion[0], u"您母亲的姓名是");
  Put(unlock.szQuestion[1], u"您的出生地是");
  Put(unlock.szQuestion[2], u"您的小学校名是");
  Put(unlock.szAnswer[0], u"王芳");
  Put(unlock.szAnswer[1], u"杭州");
  Put(unlock.szAnswer[2], u"第二小学");
  auto wrong = client.Ask(kMainUserService, kSubReleaseLock, unlock);
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->sub, kSubServiceFailure);
  EXPECT_TRUE(s.store->FindUser(7)->machineBound);
  Put(unlock.szAnswer[2], u"实验小学");
  auto right = client.Ask(kMainUserService, kSubReleaseLock, unlock);
  ASSERT_TRUE(right);
  EXPECT_EQ(right->sub, kSubServiceSuccess);
  EXPECT_FALSE(s.store->FindUser(7)->machineBound);
  ServicePacketClient freed(s.server.Port());
  EXPECT_EQ(freed.Ask(kMainLogon, kSubLogonAccounts, Logon("alice1", "alice-pass", kOtherMachine))->sub,
            kSubLogonSuccess);
}

TEST(AccountServiceTest, ProfileAndFaceChangesAreKept) {
  ServiceServer s;
  ServicePacketClient client(s.server.Port());
  // Builds the change-profile payload: the fixed record, then one entry each for nickname and QQ.
  // Each entry has a little-endian 2-byte size in bytes including the terminator, a 1-byte type
  // and a zero byte, then the UTF-16LE text with its null. For u"12345" the size is (5 + 1) × 2 =
  // 12.
  auto profileChange = [&](std::u16string_view nickname, std::u16string_view qq) {
    tagChangeProfile fixed{};
    fixed.cbGender = 0;
    fixed.dwUserID = 7;
    Put(fixed.szPassword, Digest("alice-pass"));
    test::Bytes payload(reinterpret_cast<const std::uint8_t*>(&fixed),
                        reinterpret_cast<const std::uint8_t*>(&fixed) + sizeof fixed);
    for (auto [type, text] : {std::pair{kProfileNickname, nickname}, std::pair{kProfileQQ, qq}}) {
      const auto size = static_cast<std::uint16_t>((text.size() + 1) * 2);
      payload.insert(payload.end(), {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                                     static_cast<std::uint8_t>(type), 0});
      for (char16_t c : std::u16string(text) + u'\0')
        payload.insert(payload.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
    }
    client.Send(kMainUserService, kSubChangeProfile, payload.data(), payload.size());
    return client.Next();
  };
  // bobbob's nickname is taken, so the whole change is refused.
  auto taken = profileChange(u"鲍勃鲍勃", u"12345");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->sub, kSubServiceFailure);
  EXPECT_EQ(taken->TextAt(4), "此昵称已被注册");
  auto changed = profileChange(u"新名字新名字", u"123456789");
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->sub, kSubServiceSuccess);
  const auto user = s.store->FindUser(7);
  EXPECT_EQ(user->nickname, "新名字新名字");
  EXPECT_EQ(user->qq, "123456789");
  EXPECT_EQ(+user->gender, 0);

  // A nickname the account already has passes even when it is shorter than the rule wants; a
  // new one must keep the rule.
  ASSERT_EQ(s.store->ChangeProfile(7, Digest("alice-pass"), {.gender = 0, .nickname = "短名"}),
            StoreResult::kOk);
  // The short name the store set directly is alice's current one, so resending it passes.
  auto kept = profileChange(u"短名", u"123456789");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->sub, kSubServiceSuccess);
  auto tooShort = profileChange(u"短短", u"123456789");
  ASSERT_TRUE(tooShort);
  EXPECT_EQ(tooShort->sub, kSubServiceFailure);
  EXPECT_EQ(tooShort->TextAt(4), "昵称不能小于 6 位");
  EXPECT_EQ(s.store->FindUser(7)->nickname, "短名");

  std::uint32_t id = 7;
  // The reply carries the user id as its code, then entries laid out as in the request. The first
  // entry's type is at byte 6 and its text at byte 8, here the QQ.
  auto profile = client.Ask(kMainUserService, kSubReadProfile, id);
  ASSERT_TRUE(profile);
  ASSERT_EQ(profile->sub, kSubProfileReply);
  EXPECT_EQ(profile->Code(), 7);
  ASSERT_GE(profile->payload.size(), 8u);
  EXPECT_EQ(profile->payload[6], kProfileQQ);
  EXPECT_EQ(profile->TextAt(8), "123456789");

  tagChangeFace face{};
  face.wFaceID = 11;
  face.dwUserID = 7;
  Put(face.szPassword, Digest("alice-pass"));
  Put(face.szMachineID, kMachine);
  auto faceChanged = client.Ask(kMainUserService, kSubChangeFace, face);
  ASSERT_TRUE(faceChanged);
  EXPECT_EQ(faceChanged->sub, kSubFaceChanged);
  ASSERT_EQ(faceChanged->payload.size(), kFaceChangedSize);
  // The face-changed reply starts with the new face id.
  EXPECT_EQ(faceChanged->payload[0], 11);
  EXPECT_EQ(+s.store->FindUser(7)->faceId, 11);
}

TEST(AccountServiceTest, RequestsOfTheWrongSizeAreRefused) {
  ServiceServer s;
  ServicePacketClient client(s.server.Port());
  for (std::uint16_t sub :
       {kSubAmountsQuery, kSubInsureDeposit, kSubInsureWithdraw, kSubInsureTransfer, kSubExchange,
        kSubChangePassword, kSubSecurityQuestions, kSubRecoverPassword, kSubReleaseLock, kSubBindMachine,
        kSubChangeFace, kSubSignInToday, kSubChangeProfile}) {
    SCOPED_TRACE(sub);
    // Three bytes are shorter than any of these requests, so each one must be refused as
    // malformed.
    const test::Bytes shortPayload(3, 0);
    client.Send(kMainUserService, sub, shortPayload.data(), shortPayload.size());
    auto reply = client.Next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->sub, kSubServiceFailure);
    EXPECT_EQ(reply->Code(), kMalformedRequest);
  }
  // None of the malformed requests moved beans.
  EXPECT_EQ(s.Of(7).score, 1000);
}

TEST(AccountServiceTest, InterleavedRequestsOfManyConnectionsKeepTheTotal) {
  ServiceServer s;
  // Everything moves between the two users' beans and safe boxes, so this total is the same
  // whichever requests succeed.
  auto total = [&] { return s.Of(7).score + s.Of(7).insureScore + s.Of(8).score + s.Of(8).insureScore; };
  const std::int64_t before = total();
  std::vector<std::unique_ptr<ServicePacketClient>> clients;
  for (int i = 0; i < 5; ++i) clients.push_back(std::make_unique<ServicePacketClient>(s.server.Port()));
  // 50 requests sent before any answer is read: deposits, withdrawals and gifts both ways.
  int sent = 0;
  for (int round = 0; round < 10; ++round) {
    for (std::size_t c = 0; c < clients.size(); ++c, ++sent) {
      // Even clients act for alice, odd ones for bob, each giving to the other's game id. (round +
      // c) % 3 rotates deposit, withdrawal and gift.
      const std::uint32_t user = c % 2 == 0 ? 7 : 8;
      const char* safe = user == 7 ? "alice-pass" : "bob-safe";
      const std::u16string other = user == 7 ? u"5002" : u"5001";
      switch ((round + c) % 3) {
        case 0:
          clients[c]->SendRecord(kMainUserService, kSubInsureDeposit, Deposit(user, 70 + round));
          break;
        case 1:
          clients[c]->SendRecord(kMainUserService, kSubInsureWithdraw, Withdraw(user, 40 + round, safe));
          break;
        default:
          clients[c]->SendRecord(kMainUserService, kSubInsureTransfer, Transfer(user, other, 90, safe));
          break;
      }
    }
  }
  int accepted = 0, refused = 0;
  for (auto& client : clients) {
    // Each client sent one request per round, so it must get exactly 10 replies.
    for (int i = 0; i < 10; ++i) {
      auto reply = client->Next();
      ASSERT_TRUE(reply);
      (reply->sub == kSubInsureSuccess ? accepted : refused) += 1;
    }
  }
  EXPECT_EQ(sent, 50);
  EXPECT_EQ(accepted + refused, 50);
  EXPECT_GT(accepted, 0);
  const std::int64_t after = total();
  std::cout << "50 requests: " << accepted << " accepted, " << refused << " refused; beans before " << before
            << ", after " << after << std::endl;
  EXPECT_EQ(after, before);
  for (std::uint32_t user : {7u, 8u}) {
    // No mix of accepted requests may drive a balance below zero.
    EXPECT_GE(s.Of(user).score, 0);
    EXPECT_GE(s.Of(user).insureScore, 0);
  }
}

// A room server sharing an in-memory store, to show that changes made in the store reach room
// logons.
TEST(AccountServiceTest, RoomsAdmitRegisteredAccountsAndChangedPasswords) {
  LoginWorld world = ServiceWorld();
  world.types = {{.id = 1, .name = "棋类游戏"}};
  world.kinds = {{.id = 10, .type = 1, .name = "中国象棋", .process = "ZenvoChess.exe"}};
  world.rooms = {{.id = 40, .kind = 10, .name = "象棋", .full = 100, .bots = 0}};
  auto store = AccountStore::InMemory(world);
  PacketServer rooms{PacketServerOptions{.keepAliveMs = 0}};
  rooms.AddHandler(std::make_shared<GameServer>(world, GameServerOptions{.accounts = store}));
  ASSERT_TRUE(rooms.Listen());
  // Each room logon uses its own connection and yields the reply's sub, or 0 when no reply came.
  auto roomLogon = [&](std::uint32_t userId, const char* password) {
    RoomLogonRecord logon{};
    logon.wServerID = 40;
    logon.dwHallVersion = kRoomHallVersion;
    logon.dwFrameVersion = kRoomFrameVersion;
    logon.dwUserID = userId;
    Put(logon.szPassword, Digest(password));
    ServicePacketClient client(rooms.Port());
    auto reply = client.Ask(room_cmd::kMainLogon, room_cmd::kSubLogonRequest, logon);
    return reply ? reply->sub : 0;
  };
  // Changed in the store directly: the room must refuse the old password at once.
  ASSERT_EQ(store->ChangePassword(7, Digest("alice-pass"), Digest("alice-new")), StoreResult::kOk);
  EXPECT_EQ(roomLogon(7, "alice-pass"), room_cmd::kSubLogonFailure);
  EXPECT_EQ(roomLogon(7, "alice-new"), room_cmd::kSubLogonSuccess);
  std::uint32_t newcomer = 0;
  // Register fills newcomer with the new user id that the room logon then uses.
  ASSERT_EQ(
      store->Register({.account = "newcomer", .nickname = "新来的人", .passwordDigest = Digest("new-pass")},
                      newcomer),
      StoreResult::kOk);
  EXPECT_EQ(roomLogon(newcomer, "new-pass"), room_cmd::kSubLogonSuccess);
}
