// The stand-in stream service with its demo world on loopback, against halls that speak the
// stream framing by hand: the login and its refusals, the room, seats, stand-ups and leaving,
// a hand with its table states and scores, relays within a table, keep-alives, and peers that
// break the rules.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devserver/DemoWorld.h"
#include "devserver/StreamServer.h"
#include "devserver/StreamService.h"
#include "devserver/StreamSignIns.h"
#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "room/proto/StreamMessages.h"
#include "services/LogonRecords.h"
#include "shell/FixedText.h"
#include "shell/KQEncrypt.h"
#include "transport/StreamFraming.h"

using namespace zenvo;
using namespace zenvo::devserver;

namespace {

// The demo world's stream room. Login sends the room id in the message head's value, not in the
// body.
constexpr std::uint32_t kStreamRoom = 15;
// The machine id recorded in the sign-in book in plain form. Login sends only its digest, which
// the book matches through SignedInFrom.
constexpr char16_t kMachine[] = u"0123456789ABCDEF0123456789ABCDEF";

// One message cut from the stream: the head's type and value, and the payload bytes as they
// arrived.
struct Message {
  std::uint16_t type;
  std::uint32_t value;
  std::string payload;
};

// A parse failure is recorded by EXPECT only; the default body is returned, so the test goes on
// and fails on the fields it checks.
template <typename Body>
Body Parse(const Message& message) {
  Body body;
  EXPECT_TRUE(stream::ParseStreamBody(body, message.payload.data(), message.payload.size()))
      << "message " << message.type;
  return body;
}

// A hall that speaks the stream framing by hand.
class TestHall {
 public:
  // answerTable false leaves the server's byte table unanswered, which the rule tests need to
  // provoke a handshake failure.
  explicit TestHall(std::uint16_t port, bool answerTable = true) : m_answerTable(answerTable) {
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { OnReadyRead(); });
    QObject::connect(&m_socket, &QTcpSocket::disconnected, [this] { closed = true; });
    m_socket.connectToHost(QHostAddress::LocalHost, port);
  }

  bool WaitLinked() {
    // Stops early on a close, and then returns false because linked was never set.
    return platform::PumpUntil([this] { return linked || closed; }, 10000) && linked;
  }
  bool WaitClosed() {
    return platform::PumpUntil([this] { return closed; }, 10000);
  }

  void SendRaw(const std::vector<std::uint8_t>& bytes) {
    m_socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    m_socket.flush();
  }
  void Send(std::uint16_t type, const std::string& payload = {}, std::uint32_t value = 0) {
    std::vector<std::uint8_t> bytes;
    // An ASSERT here only returns from Send; the failure is still recorded for the test.
    ASSERT_TRUE(AppendStreamMessage(bytes, value, type, payload.data(), payload.size()));
    SendRaw(bytes);
  }
  void SendBody(std::uint16_t type, const google::protobuf::Message& body, std::uint32_t value = 0) {
    std::string bytes;
    ASSERT_TRUE(stream::SerializeStreamBody(body, bytes));
    Send(type, bytes, value);
  }

  // The password and the machine id both travel as digests converted to ANSI text; room goes into
  // the head's value.
  void Login(const std::string& account, const std::u16string& password, std::uint32_t room = kStreamRoom,
             const std::u16string& machine = kMachine) {
    proto::LoginServerLoginReq request;
    request.set_dwplazaversion(1);
    request.set_szmachineid(platform::Utf16ToAnsi(CKQEncrypt::PasswordDigest(machine)));
    request.set_szpassword(platform::Utf16ToAnsi(CKQEncrypt::PasswordDigest(password)));
    request.set_szaccounts(account);
    SendBody(stream::kMsgLogin, request, room);
  }
  // Links and signs in; true once the room's information arrived.
  bool Enter(const std::string& account, const std::u16string& password) {
    if (!WaitLinked()) return false;
    Login(account, password);
    return WaitFor(stream::kMsgRoomInfo);
  }
  void Sit(std::int32_t table, std::int32_t chair) {
    proto::GameServerEnterRoomReq request;
    request.set_tableid(table);
    request.set_chairid(chair);
    SendBody(stream::kMsgSeat, request);
  }

  std::vector<Message> OfType(std::uint16_t type) const {
    std::vector<Message> out;
    for (const Message& m : messages) {
      if (m.type == type) out.push_back(m);
    }
    return out;
  }
  bool WaitFor(std::uint16_t type, std::size_t count = 1) {
    // Stops early when the connection closes, then counts again, so a close before enough messages
    // have arrived returns false.
    return platform::PumpUntil([&] { return OfType(type).size() >= count || closed; }, 10000) &&
           OfType(type).size() >= count;
  }
  // Lets a test wait for new messages without matching ones received earlier.
  void Clear() { messages.clear(); }

  std::vector<Message> messages;
  bool linked = false;
  bool closed = false;

 private:
  // Complete messages are cut from the front of m_buffer one after another; a partial message
  // stays at the front until more bytes arrive, and the consumed bytes are erased once, at the
  // end.
  void OnReadyRead() {
    const QByteArray data = m_socket.readAll();
    m_buffer.insert(m_buffer.end(), data.begin(), data.end());
    std::size_t offset = 0;
    for (;;) {
      StreamMessageView view;
      if (CutStreamMessage(std::span<const std::uint8_t>(m_buffer).subspan(offset), view) !=
          StreamCut::kMessage)
        break;
      offset += view.head.totalLength;
      // Only the first type-0 message with a 256-byte payload counts as the byte table. It is not
      // stored, and it is answered with its inverse: if the table holds 9 at index 5, the answer
      // holds 5 at index 9.
      if (!linked && view.head.type == 0 && view.payload.size() == 256) {
        linked = true;
        if (m_answerTable) {
          std::string inverse(256, '\0');
          for (int i = 0; i < 256; ++i)
            inverse[view.payload[static_cast<std::size_t>(i)]] = static_cast<char>(i);
          Send(0, inverse);
        }
        continue;
      }
      messages.push_back(
          {view.head.type, view.head.value, std::string(view.payload.begin(), view.payload.end())});
    }
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(offset));
  }

  QTcpSocket m_socket;
  std::vector<std::uint8_t> m_buffer;
  bool m_answerTable;
};

// The service with the demo world, still bots and short hands; zhangsan, lisi and sunqi signed
// in at the login server from kMachine.
class StreamServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }

  // botSeconds 0 keeps the bots still, and handSeconds 0.2 makes hands short. The three accounts
  // are recorded as signed in from kMachine before the service is built, so their logins pass the
  // sign-in check.
  void Start(StreamServerOptions serverOptions = {}, std::size_t messagesPerSecond = 100) {
    std::string error;
    auto world = ParseWorld(DemoWorldText(), error);
    ASSERT_TRUE(world.has_value()) << error;
    for (const char* account : {"zhangsan", "lisi", "sunqi"}) signIns.Record(account, kMachine);
    service = std::make_shared<StreamService>(
        *world, signIns,
        StreamServiceOptions{.botSeconds = 0,
                             .handSeconds = 0.2,
                             .landlord = std::nullopt,  // room 15 plays the timed hands here
                             .messagesPerSecond = messagesPerSecond,
                             .log = [this](const std::string& line) { log.push_back(line); }});
    // The service is the server's handler, so the server's connections feed it messages and the
    // service's ClientCount tracks them.
    server = std::make_unique<StreamServer>(serverOptions);
    server->SetHandler(service);
    ASSERT_TRUE(server->Listen());
  }

  std::unique_ptr<TestHall> Hall() { return std::make_unique<TestHall>(server->Port()); }
  std::unique_ptr<TestHall> Entered(const std::string& account, const std::u16string& password) {
    auto hall = Hall();
    // EXPECT rather than ASSERT, so the hall is returned even when entering failed and the test
    // fails later at its own checks.
    EXPECT_TRUE(hall->Enter(account, password)) << account;
    return hall;
  }

  SignInBook signIns;
  std::shared_ptr<StreamService> service;
  std::unique_ptr<StreamServer> server;
  std::vector<std::string> log;
};

void ExpectError(const Message& message, proto::ErrorCode code, const char* text, std::int32_t command) {
  // The ASSERT returns from this helper only; the calling test records the failure and continues.
  ASSERT_EQ(message.type, stream::kMsgError);
  const auto error = Parse<proto::ErrorMsg>(message);
  EXPECT_EQ(error.errorcode(), code);
  EXPECT_EQ(error.msg(), text);
  EXPECT_EQ(error.cmd(), command);
}

}  // namespace

TEST_F(StreamServiceTest, TheLoginBringsTheRoomAndEveryoneInIt) {
  auto zhang = Entered("zhangsan", u"zs123456");
  // Five user-list messages: the room's four bots and zhangsan himself.
  ASSERT_TRUE(zhang->WaitFor(stream::kMsgUserList, 5));
  ASSERT_GE(zhang->messages.size(), 7u);
  // Order matters here: the login reply comes first, then the room information, and only then the
  // list.
  EXPECT_EQ(zhang->messages[0].type, stream::kMsgLogin);
  EXPECT_EQ(zhang->messages[1].type, stream::kMsgRoomInfo);

  const auto login = Parse<proto::LoginServerLoginResp>(zhang->messages[0]);
  // The reply's value echoes the room id that the login carried.
  EXPECT_EQ(zhang->messages[0].value, kStreamRoom);
  EXPECT_EQ(login.dwuserid(), 1001);
  EXPECT_EQ(login.dwgameid(), 800001);
  EXPECT_EQ(login.sznickname(), "张三");
  EXPECT_EQ(login.szaccounts(), "zhangsan");
  EXPECT_EQ(login.luserscore(), 52000);
  EXPECT_EQ(login.luserinsure(), 100000);
  EXPECT_EQ(login.isreceived(), 1);

  const auto room = Parse<proto::GameServerRoomInfoResp>(zhang->messages[1]);
  EXPECT_EQ(room.serverid(), 15);
  EXPECT_EQ(room.roomname(), "视频斗地主");
  EXPECT_EQ(room.tablecount(), 20);
  EXPECT_EQ(room.maxdistributeuser(), 3);
  EXPECT_EQ(room.maxplayer(), 1000);

  // The list: the room's four bots and himself, nobody seated.
  std::vector<std::int32_t> users;
  for (const Message& m : zhang->OfType(stream::kMsgUserList)) {
    const auto user = Parse<proto::GameServerUserInfoResp>(m).gameserveruserinfo();
    users.push_back(user.dwuserid());
    EXPECT_EQ(user.wtableid(), -1);
    EXPECT_EQ(user.wkindid(), 7001);
    EXPECT_EQ(user.wserverid(), 15);
  }
  // The list starts with the newcomer himself and then the bots in id order.
  EXPECT_EQ(users, (std::vector<std::int32_t>{1001, 901500, 901501, 901502, 901503}));
  EXPECT_TRUE(zhang->OfType(stream::kMsgUserSeat).empty());

  // The next one to come is announced to him.
  auto li = Entered("lisi", u"ls123456");
  // Each later arrival is announced to those already in the room, but not to the newcomer himself.
  ASSERT_TRUE(zhang->WaitFor(stream::kMsgUserArrive));
  const auto arrived = Parse<proto::GameServerUserInfoResp>(zhang->OfType(stream::kMsgUserArrive)[0]);
  EXPECT_EQ(arrived.gameserveruserinfo().dwuserid(), 1002);
  EXPECT_EQ(arrived.gameserveruserinfo().sznickname(), "李四");
  EXPECT_TRUE(li->OfType(stream::kMsgUserArrive).empty());
}

TEST_F(StreamServiceTest, RefusedLoginsSayWhyAndClose) {
  struct Case {
    const char* name;
    std::string account;
    std::u16string password;
    std::uint32_t room;
    std::u16string machine;
    proto::ErrorCode code;
    const char* text;
  };
  // Each case is a refused login that gets one error and is then closed. 0x1000F has 15 in its low
  // 16 bits, yet it is still refused, so the whole 32-bit value of the room id is checked.
  const Case cases[] = {
      {"wrong password", "zhangsan", u"wrong", kStreamRoom, kMachine, proto::LOGIN_ACCOUNT_PASSWORD_ERROR,
       kStreamLoginRefusedText},
      {"unknown account", "nobody", u"zs123456", kStreamRoom, kMachine, proto::LOGIN_ACCOUNT_PASSWORD_ERROR,
       kStreamLoginRefusedText},
      {"never signed in at the login server", "wangwu", u"ww123456", kStreamRoom, kMachine,
       proto::SYS_SESSION_EXPIRY, kStreamSessionExpiredText},
      {"signed in from another machine", "zhangsan", u"zs123456", kStreamRoom, u"ANOTHER-MACHINE",
       proto::SYS_SESSION_EXPIRY, kStreamSessionExpiredText},
      {"a packet room", "zhangsan", u"zs123456", 1, kMachine, proto::GAME_SERVER_LOGON, kStreamNoRoomText},
      {"no such room", "zhangsan", u"zs123456", 99, kMachine, proto::GAME_SERVER_LOGON, kStreamNoRoomText},
      {"a room id beyond 16 bits", "zhangsan", u"zs123456", 0x1000F, kMachine, proto::GAME_SERVER_LOGON,
       kStreamNoRoomText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hall = Hall();
    ASSERT_TRUE(hall->WaitLinked());
    hall->Login(c.account, c.password, c.room, c.machine);
    ASSERT_TRUE(hall->WaitClosed());
    // Exactly one message: the error arrives in place of a login reply, and nothing follows it
    // before the close.
    ASSERT_EQ(hall->messages.size(), 1u);
    ExpectError(hall->messages[0], c.code, c.text, stream::kMsgLogin);
  }
  // Refused logins leave no client behind in the service.
  EXPECT_EQ(service->ClientCount(), 0u);
}

TEST_F(StreamServiceTest, SeatsStandUpsAndLeaving) {
  auto zhang = Entered("zhangsan", u"zs123456");
  auto li = Entered("lisi", u"ls123456");
  zhang->Clear();
  li->Clear();

  zhang->Sit(0, 0);
  ASSERT_TRUE(zhang->WaitFor(stream::kMsgSeat));
  const auto own =
      Parse<proto::GameServerUserInfoResp>(zhang->OfType(stream::kMsgSeat)[0]).gameserveruserinfo();
  EXPECT_EQ(own.dwuserid(), 1001);
  EXPECT_EQ(own.wtableid(), 0);
  EXPECT_EQ(own.wchairid(), 0);
  EXPECT_EQ(own.cbuserstatus(), proto::USERSITDOWN);
  ASSERT_TRUE(li->WaitFor(stream::kMsgUserSeat));
  EXPECT_EQ(Parse<proto::GameServerUserInfoResp>(li->OfType(stream::kMsgUserSeat)[0])
                .gameserveruserinfo()
                .dwuserid(),
            1001);
  EXPECT_TRUE(zhang->OfType(stream::kMsgUserSeat).empty()) << "his own seat comes as his reply";

  // Refused seats.
  struct Refusal {
    std::int32_t table, chair;
    const char* text;
  };
  // A taken seat, tables outside the room's 20 (999 and -1), and a chair far out of range. Every
  // refusal except the taken seat uses the table-number text.
  const Refusal refusals[] = {{0, 0, "此位置已经有人了，请选择其他位置！"},
                              {999, 0, "桌子号码错误，请重新选择！"},
                              {-1, 1, "桌子号码错误，请重新选择！"},
                              {1, 70000, "桌子号码错误，请重新选择！"}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(std::to_string(r.table) + "/" + std::to_string(r.chair));
    li->Clear();
    li->Sit(r.table, r.chair);
    ASSERT_TRUE(li->WaitFor(stream::kMsgError));
    ExpectError(li->OfType(stream::kMsgError)[0], proto::GAME_SERVER_ENTERROOM, r.text, stream::kMsgSeat);
    // A refusal sends only the error; no seat reply comes with it.
    EXPECT_TRUE(li->OfType(stream::kMsgSeat).empty());
  }

  // The leave notice stands him up: the others hear which seat was left.
  zhang->Send(stream::kMsgLeave);
  ASSERT_TRUE(li->WaitFor(stream::kMsgStandUp));
  auto standUp = Parse<proto::GameServerStandUpResp>(li->OfType(stream::kMsgStandUp)[0]);
  EXPECT_EQ(standUp.userid(), 1001);
  EXPECT_EQ(standUp.tableid(), 0);
  EXPECT_EQ(standUp.chairid(), 0);
  EXPECT_EQ(standUp.score(), 52000);
  EXPECT_EQ(standUp.userstate(), proto::USERFREE);

  // Leaving the room from a seat: the others hear that seat with 8007.
  zhang->Sit(1, 1);
  ASSERT_TRUE(zhang->WaitFor(stream::kMsgSeat, 2));
  // Closing the connection while he is seated makes the others hear the seat he left, through
  // kMsgStandUpOther.
  zhang.reset();
  ASSERT_TRUE(li->WaitFor(stream::kMsgStandUpOther));
  standUp = Parse<proto::GameServerStandUpResp>(li->OfType(stream::kMsgStandUpOther)[0]);
  EXPECT_EQ(standUp.userid(), 1001);
  EXPECT_EQ(standUp.tableid(), 1);
  EXPECT_EQ(standUp.chairid(), 1);
  // A count of 1 means only lisi is left, and the room no longer lists zhangsan.
  ASSERT_TRUE(platform::PumpUntil([&] { return service->ClientCount() == 1; }, 10000));
  EXPECT_EQ(service->FindRoom(15)->FindUser(1001), nullptr);
}

TEST_F(StreamServiceTest, AFullTablePlaysAHandAndTheScoresMove) {
  auto zhang = Entered("zhangsan", u"zs123456");
  auto li = Entered("lisi", u"ls123456");
  auto sun = Entered("sunqi", u"sq123456");
  // The three starting scores, 52000 for zhangsan, 800 for lisi and 9000000 for sunqi, sum to
  // 9052800. The hand moves score only between these players, so the sum must not change.
  const std::int64_t before = 52000 + 800 + 9000000;
  zhang->Sit(2, 0);
  li->Sit(2, 1);
  sun->Sit(2, 2);
  // A full table sends two state messages: playing when the hand starts and free when it ends.
  ASSERT_TRUE(zhang->WaitFor(stream::kMsgTableState, 2));
  const auto states = zhang->OfType(stream::kMsgTableState);
  const auto playing = Parse<proto::GameServerTableStateResp>(states[0]);
  const auto free = Parse<proto::GameServerTableStateResp>(states[1]);
  EXPECT_EQ(playing.tableid(), 2);
  EXPECT_EQ(playing.tablestate(), proto::TABLEPLAYING);
  EXPECT_EQ(free.tableid(), 2);
  EXPECT_EQ(free.tablestate(), proto::TABLEFREE);

  // One winner takes the room's win score (20) from each of the two others.
  ASSERT_TRUE(zhang->WaitFor(stream::kMsgLeave, 3));
  std::int64_t after = 0;
  std::vector<std::int64_t> changes;
  for (const Message& m : zhang->OfType(stream::kMsgLeave)) {
    const auto user = Parse<proto::GameServerUserInfo>(m);
    after += user.lscore();
    // Works out each player's starting score from his user id.
    const std::int64_t start = user.dwuserid() == 1001 ? 52000 : user.dwuserid() == 1002 ? 800 : 9000000;
    changes.push_back(user.lscore() - start);
  }
  std::sort(changes.begin(), changes.end());
  // Sorted, the changes read -20, -20 and 40: the winner takes 20 from each of the other two, and
  // the changes sum to 0.
  EXPECT_EQ(changes, (std::vector<std::int64_t>{-20, -20, 40}));
  EXPECT_EQ(after, before);
  // The other players get all three updates as well.
  ASSERT_TRUE(sun->WaitFor(stream::kMsgLeave, 3));
}

TEST_F(StreamServiceTest, GameMessagesAreRelayedWithinATableOnly) {
  auto zhang = Entered("zhangsan", u"zs123456");
  auto li = Entered("lisi", u"ls123456");
  auto sun = Entered("sunqi", u"sq123456");
  zhang->Sit(3, 0);
  li->Sit(3, 1);
  sun->Sit(4, 0);
  // Waits until sunqi is seated and zhangsan has heard both other seats, so that no seat message
  // arrives after the Clear below.
  ASSERT_TRUE(sun->WaitFor(stream::kMsgSeat));
  ASSERT_TRUE(zhang->WaitFor(stream::kMsgUserSeat, 2));
  for (auto* hall : {zhang.get(), li.get(), sun.get()}) hall->Clear();

  zhang->Send(9100, "出牌", 1001);
  // A type-9 message with an empty payload is relayed like any type outside the service's own.
  zhang->Send(9, "", 1001);
  zhang->Send(stream::kMsgError, "冒充", 1001);  // the service's own type: never relayed
  zhang->Send(stream::kMsgKeepAlive, "", 1001);  // the last one, to know the others were handled
  ASSERT_TRUE(zhang->WaitFor(stream::kMsgKeepAlive));
  ASSERT_TRUE(li->WaitFor(9));
  const auto relayed = li->messages;
  // Only the two game messages arrive: the faked error type and the keep-alive are not relayed.
  ASSERT_EQ(relayed.size(), 2u);
  EXPECT_EQ(relayed[0].type, 9100);
  EXPECT_EQ(relayed[0].value, 1001u) << "the sender";
  EXPECT_EQ(relayed[0].payload, "出牌");
  EXPECT_EQ(relayed[1].type, 9);
  // sunqi sits at another table, so he gets nothing from table 3.
  EXPECT_TRUE(sun->messages.empty());
  // The sender gets no copy of his own message.
  EXPECT_TRUE(zhang->OfType(9100).empty());

  // The keep-alive's answer carries the user's id.
  EXPECT_EQ(zhang->OfType(stream::kMsgKeepAlive)[0].value, 1001u);
  // The keep-alive answer has an empty payload, and its value carries the user id.
  EXPECT_TRUE(zhang->OfType(stream::kMsgKeepAlive)[0].payload.empty());
}

TEST_F(StreamServiceTest, TheSameAccountAgainSendsTheEarlierConnectionAway) {
  auto first = Entered("zhangsan", u"zs123456");
  auto li = Entered("lisi", u"ls123456");
  li->Clear();
  auto second = Entered("zhangsan", u"zs123456");
  // A second login on the same account closes the first connection with an other-login error.
  ASSERT_TRUE(first->WaitClosed());
  ASSERT_FALSE(first->OfType(stream::kMsgError).empty());
  ExpectError(first->OfType(stream::kMsgError)[0], proto::PLAYER_IS_OTHER_LOGIN, kStreamOtherLoginText,
              stream::kMsgLogin);
  // lisi hears zhangsan leave his first connection through kMsgStandUpOther, and then arrive
  // again.
  ASSERT_TRUE(li->WaitFor(stream::kMsgUserArrive));
  ASSERT_FALSE(li->OfType(stream::kMsgStandUpOther).empty());
  EXPECT_FALSE(second->closed);
  // Two clients remain: lisi and the second zhangsan.
  EXPECT_EQ(service->ClientCount(), 2u);
}

TEST(StreamServiceRulesTest, PeersThatBreakTheRulesAreDisconnected) {
  std::string error;
  auto world = ParseWorld(DemoWorldText(), error);
  ASSERT_TRUE(world.has_value()) << error;
  SignInBook signIns;
  signIns.Record("zhangsan", kMachine);
  std::vector<std::string> log;
  // Its own service and server, with 20 messages per second, a 2-second sign-in deadline and a
  // 2.5-second idle limit, so each rule can be broken within the hall's 10-second wait.
  auto service = std::make_shared<StreamService>(
      *world, signIns,
      StreamServiceOptions{.botSeconds = 0, .messagesPerSecond = 20, .log = [&](const std::string& line) {
                             log.push_back(line);
                           }});
  std::vector<std::string> closes;
  StreamServer server(
      StreamServerOptions{.signInDeadlineMs = 2000, .idleMs = 2500, .log = [&](const std::string& line) {
                            if (line.find(" closed: ") != std::string::npos) closes.push_back(line);
                          }});
  server.SetHandler(service);
  ASSERT_TRUE(server.Listen());

  // A bare head with no payload behind it; the length field is what the two head cases break.
  auto head = [](std::uint16_t length) {
    std::vector<std::uint8_t> bytes(kStreamHeadSize);
    WriteStreamHead(bytes.data(), {length, 1, 0});
    return bytes;
  };
  struct Case {
    const char* name;
    bool answerTable;
    bool login;
    std::function<void(TestHall&)> act;  // none: say nothing
    const char* why;                     // what the server's log says
  };
  const Case cases[] = {
      {"a wrong byte-table answer", false, false, [](TestHall& h) { h.Send(0, std::string(256, '\0')); },
       "wrong byte-table answer"},
      {"no byte-table answer", false, false, [](TestHall& h) { h.Send(200, "x"); }, "no byte-table answer"},
      {"a sit request before the login", true, false, [](TestHall& h) { h.Sit(0, 0); },
       "broke the rules with message 8000"},
      {"a login that does not parse", true, false, [](TestHall& h) { h.Send(200, "\x0A\xFF"); },
       "broke the rules with message 200"},
      {"a head over the size limit", true, true, [&](TestHall& h) { h.SendRaw(head(20481)); },
       "oversized message (20481 bytes)"},
      {"a head shorter than itself", true, true, [&](TestHall& h) { h.SendRaw(head(7)); },
       "message shorter than its head"},
      {"a sit request that does not parse", true, true, [](TestHall& h) { h.Send(8000, "\x08"); },
       "broke the rules with message 8000"},
      {"a flood", true, true,
       [](TestHall& h) {
         // 40 keep-alives sent at once, twice the allowed 20 per second.
         for (int i = 0; i < 40; ++i) h.Send(stream::kMsgKeepAlive);
       },
       "broke the rules with message 3000"},
      {"no login before the deadline", true, false, nullptr, "not signed in within 2000 ms"},
      {"silence after the login", true, true, nullptr, "silent for 2500 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHall hall(server.Port(), c.answerTable);
    ASSERT_TRUE(hall.WaitLinked());
    if (c.login) {
      hall.Login("zhangsan", u"zs123456");
      ASSERT_TRUE(hall.WaitFor(stream::kMsgRoomInfo));
    }
    if (c.act) c.act(hall);
    ASSERT_TRUE(hall.WaitClosed()) << "still connected";
    // Unlike refused logins, broken rules end the connection without any error message.
    EXPECT_TRUE(hall.OfType(stream::kMsgError).empty()) << "broken rules are not answered";
    ASSERT_FALSE(closes.empty());
    EXPECT_NE(closes.back().find(c.why), std::string::npos) << closes.back();
  }
  // After every case has closed, no connection remains and user 1001 has left room 15.
  ASSERT_TRUE(platform::PumpUntil([&] { return server.Connections().empty(); }, 10000));
  EXPECT_EQ(service->ClientCount(), 0u);
  EXPECT_EQ(service->FindRoom(15)->FindUser(1001), nullptr);

  // The service still serves a hall that keeps the rules.
  TestHall good(server.Port());
  // The rule cases leave the service usable for a hall that keeps the rules.
  ASSERT_TRUE(good.Enter("zhangsan", u"zs123456"));
}

TEST(StreamSignInTest, TheLoginServersAcceptedLogonsAreNoted) {
  std::string error;
  auto world = ParseWorld(DemoWorldText(), error);
  ASSERT_TRUE(world.has_value()) << error;
  SignInBook book;
  // The recorder notes accepted account logons from the login server's packets into the book.
  SignInRecorder recorder(*world, book);
  auto logon = [&](const char16_t* account, const char16_t* password, const char16_t* machine) {
    tagLogonAccounts request{};
    request.dwPlazaVersion = kPlazaVersion;
    SetFixedText(request.szAccounts, account);
    SetFixedText(request.szPassword, CKQEncrypt::PasswordDigest(password));
    SetFixedText(request.szMachineID, machine);
    request.cbLogonKind = kLogonKindAccount;
    std::vector<std::uint8_t> bytes(sizeof request);
    std::memcpy(bytes.data(), &request, sizeof request);
    return bytes;
  };
  struct Case {
    const char16_t* account;
    const char16_t* password;
    PacketCommand command;
    std::size_t cut;
    bool noted;
  };
  // Only zhangsan's case is noted: a wrong password, an unknown account, a request one byte short
  // and a register command are all ignored.
  const Case cases[] = {{u"zhangsan", u"zs123456", {kMainLogon, kSubLogonAccounts}, 0, true},
                        {u"lisi", u"wrong", {kMainLogon, kSubLogonAccounts}, 0, false},
                        {u"nobody", u"x", {kMainLogon, kSubLogonAccounts}, 0, false},
                        {u"sunqi", u"sq123456", {kMainLogon, kSubLogonAccounts}, 1, false},
                        {u"wangwu", u"ww123456", {kMainLogon, kSubRegisterAccounts}, 0, false}};
  for (const Case& c : cases) {
    auto bytes = logon(c.account, c.password, u"SERIAL-A");
    // cut shortens the request by that many bytes, so it is smaller than the full record.
    bytes.resize(bytes.size() - c.cut);
    EXPECT_EQ(recorder.Note(c.command, bytes), c.noted) << platform::Utf16ToUtf8(c.account);
  }
  // The book keeps the machine id as it was sent.
  EXPECT_EQ(book.MachineOf("zhangsan"), std::u16string(u"SERIAL-A"));
  EXPECT_FALSE(book.MachineOf("lisi").has_value());
  EXPECT_FALSE(book.MachineOf("nobody").has_value());
  EXPECT_FALSE(book.MachineOf("sunqi").has_value()) << "a short request";
  EXPECT_FALSE(book.MachineOf("wangwu").has_value()) << "not a logon";
  // SignedInFrom takes the digest of a machine id and matches it against the recorded machine.
  EXPECT_TRUE(book.SignedInFrom("zhangsan", CKQEncrypt::PasswordDigest(u"SERIAL-A")));
  EXPECT_FALSE(book.SignedInFrom("zhangsan", CKQEncrypt::PasswordDigest(u"SERIAL-B")));
}

TEST(StreamServiceTypesTest, TheServicesOwnTypesAreNeverRelayed) {
  // Every type the service handles itself, including each of 8000 to 8007.
  for (std::uint16_t type :
       {0, 2, 4, 5, 6, 7, 200, 201, 500, 501, 3000, 5000, 8000, 8001, 8002, 8003, 8004, 8005, 8006, 8007}) {
    EXPECT_TRUE(IsStreamServiceType(type)) << type;
  }
  // The neighbours of those ranges, such as 199, 202, 2999, 3001, 7999 and 8008, count as game
  // types and are relayed.
  for (std::uint16_t type : {1, 3, 8, 9, 199, 202, 2999, 3001, 7999, 8008, 9100, 65535}) {
    EXPECT_FALSE(IsStreamServiceType(type)) << type;
  }
}
