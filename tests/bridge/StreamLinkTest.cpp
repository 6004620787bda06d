// The stream-room link: the dispatcher, the link against a scripted stream service on loopback
// (byte table, login request, what is dispatched and what is not, link states, keep-alive in
// virtual time) and the routes to and from a real game client built on libConduix.so
// (conduix_peer), started and watched as the hall does.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QHostAddress>
#include <QTcpServer>
#include <cerrno>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bridge/ConduixData.h"
#include "bridge/DoData.h"
#include "bridge/StreamDispatcher.h"
#include "bridge/StreamGameClient.h"
#include "bridge/StreamRecords.h"
#include "devserver/StreamServer.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "platform/TextCodec.h"
#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"
#include "shell/KQEncrypt.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo;

namespace {

using Bytes = std::vector<std::uint8_t>;

// One record as a handler received it: its type and a copy of its payload bytes. Defaulted
// equality lets a test compare whole sequences of them.
struct Heard {
  std::uint32_t type;
  std::string payload;
  bool operator==(const Heard&) const = default;
};

// The frame's side of the dispatcher: one recording handler per type.
class RecordingFrame {
 public:
  // Records in the order their handlers ran.
  std::vector<Heard> heard;

  // Registers one recording handler per listed type, with this frame as the owner. Each lambda
  // captures this, so the frame must outlive any DispatchRecords run that can reach its handlers.
  RecordingFrame(CStreamDispatcher& dispatcher, std::initializer_list<std::uint32_t> types) {
    for (std::uint32_t type : types) {
      dispatcher.RegisterHandler(type, this, [this, type](const void* payload, std::uint32_t length) {
        // A null payload is recorded as empty, whatever length came with it.
        heard.push_back(
            {type, std::string(static_cast<const char*>(payload), payload != nullptr ? length : 0)});
      });
    }
  }
  // Only the types, in the order heard, for tests whose payloads do not matter.
  std::vector<std::uint32_t> Types() const {
    std::vector<std::uint32_t> types;
    for (const Heard& h : heard) types.push_back(h.type);
    return types;
  }
};

// Runs the message loop for the full ms, because the condition never holds. This lets late
// messages arrive, so a test can then check that nothing more came.
void Pump(int ms = 50) {
  platform::PumpUntil([] { return false; }, ms);
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// The dispatcher

TEST(StreamDispatcherTest, HandlersByTypeAndTheLastRegistrationWins) {
  CStreamDispatcher dispatcher;
  int owner = 0;
  std::vector<std::string> calls;
  // Two registrations for 8007 with the same owner: the second replaces the first, so only "second
  // 8007" runs.
  dispatcher.RegisterHandler(8007, &owner,
                             [&](const void*, std::uint32_t) { calls.push_back("first 8007"); });
  dispatcher.RegisterHandler(8007, &owner,
                             [&](const void*, std::uint32_t) { calls.push_back("second 8007"); });
  dispatcher.RegisterHandler(8005, &owner, [&](const void* p, std::uint32_t n) {
    calls.push_back("8005 " + std::string(static_cast<const char*>(p), n));
  });
  // With a null owner the registration does not count. HasHandler is false, and a 501 record is
  // accepted but dropped.
  dispatcher.RegisterHandler(501, nullptr, [&](const void*, std::uint32_t) { calls.push_back("ownerless"); });
  EXPECT_TRUE(dispatcher.HasHandler(8007));
  EXPECT_FALSE(dispatcher.HasHandler(501));

  // PostRecord accepts a record whether or not a handler exists. Dropping happens only at
  // dispatch.
  EXPECT_TRUE(dispatcher.PostRecord(8007, nullptr, 0));
  EXPECT_TRUE(dispatcher.PostRecord(9999, "x", 1));  // no handler: dropped
  EXPECT_TRUE(dispatcher.PostRecord(501, "y", 1));   // no owner: dropped
  EXPECT_TRUE(dispatcher.PostRecord(8005, "ab", 2));
  // The count is every record taken off the queue, the two dropped ones included, not the number
  // of handlers run.
  EXPECT_EQ(dispatcher.DispatchRecords(), 4u);
  EXPECT_EQ(calls, (std::vector<std::string>{"second 8007", "8005 ab"}));
  EXPECT_EQ(dispatcher.QueuedRecords(), 0u);

  // Removes every handler of this owner. The later 8005 record is taken off the queue but reaches
  // no one, so calls stays at two.
  dispatcher.UnregisterOwner(&owner);
  EXPECT_TRUE(dispatcher.PostRecord(8005, "c", 1));
  dispatcher.DispatchRecords();
  EXPECT_EQ(calls.size(), 2u);
}

TEST(StreamDispatcherTest, RecordsAreBoundedCopies) {
  CStreamDispatcher dispatcher;
  std::vector<Heard> heard;
  dispatcher.RegisterHandler(kRecordLinkState, &heard, [&](const void* p, std::uint32_t n) {
    heard.push_back({kRecordLinkState, std::string(static_cast<const char*>(p), n)});
  });
  // The payload is copied when it is posted: reassigning the string afterwards does not change
  // what the handler hears.
  std::string payload = "copied";
  EXPECT_TRUE(
      dispatcher.PostRecord(kRecordLinkState, payload.data(), static_cast<std::uint32_t>(payload.size())));
  payload = "changed";
  // A link-state record: its code as its length, zero bytes.
  EXPECT_TRUE(dispatcher.PostRecord(kRecordLinkState, nullptr, 111));
  // The size bound is inclusive: kMaxRecord + 1 is refused and kMaxRecord itself is accepted.
  EXPECT_FALSE(dispatcher.PostRecord(kRecordLinkState, nullptr, CStreamDispatcher::kMaxRecord + 1));
  EXPECT_TRUE(dispatcher.PostRecord(kRecordLinkState, nullptr, CStreamDispatcher::kMaxRecord));
  dispatcher.DispatchRecords();
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0].payload, "copied");
  // A null payload posted with length 111 arrives as 111 zero bytes, not as an empty payload.
  EXPECT_EQ(heard[1].payload, std::string(111, '\0'));
  EXPECT_EQ(heard[2].payload.size(), CStreamDispatcher::kMaxRecord);

  // The queue holds a bounded number of records.
  for (std::size_t i = 0; i < CStreamDispatcher::kMaxQueuedRecords; ++i)
    ASSERT_TRUE(dispatcher.PostRecord(1, "r", 1));
  // With kMaxQueuedRecords records waiting, the next post is refused. Type 1 has no handler here,
  // so only the queue's size matters, and Clear empties it so posting works again.
  EXPECT_FALSE(dispatcher.PostRecord(1, "r", 1));
  dispatcher.Clear();
  EXPECT_TRUE(dispatcher.PostRecord(1, "r", 1));
}

// A handler that only posts its own type again: each run hands on what was queued when it
// began, so a run ends and the re-posted record waits for the next one.
TEST(StreamDispatcherTest, AHandlerThatRepostsCannotKeepARunGoing) {
  CStreamDispatcher dispatcher;
  int calls = 0;
  dispatcher.RegisterHandler(77, &calls, [&](const void* p, std::uint32_t n) {
    ++calls;
    // Re-posts its own record from inside the run.
    dispatcher.PostRecord(77, p, n);
  });
  ASSERT_TRUE(dispatcher.PostRecord(77, "again", 5));
  ASSERT_TRUE(dispatcher.PostRecord(77, "again", 5));
  for (int run = 1; run <= 10; ++run) {
    // Each run returns 2, the records queued when it began, and leaves the two re-posts queued.
    // Over ten runs the queue neither grows nor drains, and calls reaches 2 × run.
    EXPECT_EQ(dispatcher.DispatchRecords(), 2u);
    EXPECT_EQ(calls, 2 * run);
    EXPECT_EQ(dispatcher.QueuedRecords(), 2u);
  }
}

// A handler waits for another thread that posts: with the queue's lock held this would never end.
TEST(StreamDispatcherTest, HandlersRunWithoutTheQueueLock) {
  CStreamDispatcher dispatcher;
  std::vector<std::string> heard;
  dispatcher.RegisterHandler(1, &heard, [&](const void*, std::uint32_t) {
    heard.push_back("1");
    // Posts from another thread while this handler is still running. std::async with launch::async
    // puts the post on a separate thread.
    auto posted = std::async(std::launch::async, [&] { return dispatcher.PostRecord(2, "t", 1); });
    // The ten-second bound turns a post that never finishes into a failure message.
    ASSERT_EQ(posted.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the post was blocked";
    EXPECT_TRUE(posted.get());
    // Registers a handler from inside a handler. Record 3 was queued before the run, and it still
    // reaches this new handler in the same run, so handlers are looked up as each record is handed
    // on.
    dispatcher.RegisterHandler(3, &heard, [&](const void*, std::uint32_t) { heard.push_back("3"); });
  });
  dispatcher.RegisterHandler(2, &heard, [&](const void*, std::uint32_t) { heard.push_back("2"); });
  ASSERT_TRUE(dispatcher.PostRecord(1, nullptr, 0));
  ASSERT_TRUE(dispatcher.PostRecord(3, nullptr, 0));
  // The first run hands on 1 and 3, which were queued when it began. Record 2, posted during the
  // run, waits for the second run.
  EXPECT_EQ(dispatcher.DispatchRecords(), 2u);
  EXPECT_EQ(heard, (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(dispatcher.DispatchRecords(), 1u);
  EXPECT_EQ(heard, (std::vector<std::string>{"1", "3", "2"}));
}

// ----------------------------------------------------------------------------------------------
// The link against a scripted service

namespace {

// One message the scripted service received: its 16-bit type, its 32-bit value word and its
// payload bytes.
struct ServiceMessage {
  std::uint16_t type;
  std::uint32_t value;
  std::string payload;
};

// Handler for the development StreamServer. It records every message, marks the connection signed
// in when a login arrives, and lets tests send on the connection that linked last.
class ScriptedService : public devserver::StreamHandler {
 public:
  std::vector<ServiceMessage> received;
  // The latest linked connection. A close clears it only if it is that same connection, so the
  // close of an older one leaves a newer one in place.
  devserver::StreamConnection* connection = nullptr;

  void OnLinked(devserver::StreamConnection& c) override { connection = &c; }
  bool OnMessage(devserver::StreamConnection& c, std::uint16_t type, std::uint32_t value,
                 std::span<const std::uint8_t> payload) override {
    received.push_back({type, value, std::string(payload.begin(), payload.end())});
    // Marks the connection signed in on the login type alone, without reading the body.
    if (type == stream::kMsgLogin) c.SetSignedIn();
    return true;
  }
  void OnClosed(devserver::StreamConnection& c) override {
    if (connection == &c) connection = nullptr;
  }
  std::vector<ServiceMessage> OfType(std::uint16_t type) const {
    std::vector<ServiceMessage> out;
    for (const auto& m : received) {
      if (m.type == type) out.push_back(m);
    }
    return out;
  }
  // Sends on the current connection. ASSERT_NE in a helper only returns from the helper, so the
  // calling test goes on after a failure here.
  void Send(std::uint16_t type, const std::string& payload, std::uint32_t value = 0) {
    ASSERT_NE(connection, nullptr);
    connection->Send(type, value, payload);
  }
};

// Each test gets a user with account, password digest and id 1001; a development stream server
// listening on loopback; and a link feeding the fixture's dispatcher.
class StreamLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFixedText(user.account, u"zhangsan");
    // The login request must carry this digest, as the byte-table test checks.
    SetFixedText(user.passwordDigest, CKQEncrypt::PasswordDigest(u"zs123456"));
    user.userId = 1001;
    service = std::make_shared<ScriptedService>();
    server = std::make_unique<devserver::StreamServer>(
        devserver::StreamServerOptions{.signInDeadlineMs = 0, .idleMs = 0});
    server->SetHandler(service);
    ASSERT_TRUE(server->Listen());
    // The link's network is created before any Connect.
    ASSERT_TRUE(link.CreateNetwork());
  }
  void TearDown() override {
    game.reset();
    CConduixData::Destroy();
    // Turns virtual time off even when a test fails while it is on, so the next test runs in real
    // time.
    platform::UseVirtualTime(false);
  }

  // Connects to the room and waits for the login request.
  void SignIn(std::uint32_t roomTag = 15) {
    // Counts the logins already received, so a second SignIn in the same test waits for a new
    // login rather than finding the old one.
    const std::size_t before = service->OfType(stream::kMsgLogin).size();
    // Connect only starts the connection. Its outcome arrives through the message loop, which
    // PumpUntil drives.
    ASSERT_EQ(link.Connect("127.0.0.1", server->Port(), roomTag), kStreamConnectUnderWay);
    ASSERT_TRUE(
        platform::PumpUntil([&] { return service->OfType(stream::kMsgLogin).size() > before; }, 10000));
  }

  // Members are built in declaration order. The user info and the dispatcher therefore exist
  // before the link, which takes the dispatcher by reference, and the link is destroyed before
  // them.
  CGlobalUserInfo user;
  CStreamDispatcher dispatcher;
  CDoData link{dispatcher};
  std::shared_ptr<ScriptedService> service;
  std::unique_ptr<devserver::StreamServer> server;
  std::unique_ptr<CStreamGameClient> game;
};

}  // namespace

TEST_F(StreamLinkTest, TheByteTableIsAnsweredAndTheLoginRequestFollows) {
  // The user tag stays 0 until the link has signed in.
  EXPECT_EQ(link.GetUserTag(), 0u);
  ASSERT_NO_FATAL_FAILURE(SignIn(15));
  ASSERT_NE(service->connection, nullptr) << "the service found its byte table inverted";
  // The byte table's answer is not passed to OnMessage, so the login is the first and only message
  // the service received.
  ASSERT_EQ(service->received.size(), 1u);
  const ServiceMessage& login = service->received[0];
  EXPECT_EQ(login.type, stream::kMsgLogin);
  // The message's value word carries the room tag.
  EXPECT_EQ(login.value, 15u) << "the room tag";
  proto::LoginServerLoginReq request;
  ASSERT_TRUE(stream::ParseStreamBody(request, login.payload.data(), login.payload.size()));
  EXPECT_EQ(request.dwplazaversion(), 1);
  // The machine id is the 32-character password digest of the machine serial, in ANSI.
  EXPECT_EQ(request.szmachineid(),
            platform::Utf16ToAnsi(CKQEncrypt::PasswordDigest(CKQEncrypt::MachineSerial())));
  EXPECT_EQ(request.szmachineid().size(), 32u);
  EXPECT_EQ(request.szpassword(), platform::Utf16ToAnsi(CKQEncrypt::PasswordDigest(u"zs123456")));
  EXPECT_EQ(request.szaccounts(), "zhangsan");
  // After sign-in, the link has taken the user's id 1001 as its user tag and keeps room tag 15.
  EXPECT_EQ(link.GetUserTag(), 1001u);
  EXPECT_EQ(link.GetRoomTag(), 15u);
  EXPECT_NE(link.GetConnection(), 0u);
  EXPECT_EQ(link.GetConnectsSucceeded(), 1u);
  // The link handles the byte table itself and queues nothing for the dispatcher.
  EXPECT_EQ(dispatcher.QueuedRecords(), 0u) << "the byte table is the link's own";
}

TEST(StreamLoginRequestTest, TextsGoInTheProtocolsCodePage) {
  // Calls the request builder directly, with the account, the password digest text and the machine
  // serial.
  const std::string bytes = BuildStreamLoginRequest(u"张三", u"0123456789ABCDEF0123456789ABCDEF", u"SERIAL");
  proto::LoginServerLoginReq request;
  ASSERT_TRUE(stream::ParseStreamBody(request, bytes.data(), bytes.size()));
  EXPECT_EQ(request.szaccounts(), "\xD5\xC5\xC8\xFD");  // 张三 in GBK
  // The password digest text goes out unchanged.
  EXPECT_EQ(request.szpassword(), "0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(request.szmachineid(), platform::Utf16ToAnsi(CKQEncrypt::PasswordDigest(u"SERIAL")));
  // The builder never sets the optional connection field.
  EXPECT_FALSE(request.has_isconnection());
}

TEST_F(StreamLinkTest, ServiceMessagesGoToTheDispatcherExceptTheLinksOwn) {
  // The frame listens for 0, 2, 8001 and 9100. Only type 2 is expected to be missing from what it
  // hears.
  RecordingFrame frame(dispatcher, {0, 2, 8001, 9100});
  ASSERT_NO_FATAL_FAILURE(SignIn());
  // Two type 0 messages of 255 and 257 bytes. Neither size makes a byte table, so both are
  // dispatched.
  service->Send(0, std::string(255, 'a'));
  service->Send(0, std::string(257, 'b'));
  // A type 2 from the service is held back by the link and never reaches the frame.
  service->Send(2, "fake link state");
  service->Send(8001, "state");
  service->Send(9100, "");
  // Waits for the four records expected, then pumps some more, so that a fifth record (the type 2)
  // would show up if the link passed it on.
  ASSERT_TRUE(platform::PumpUntil([&] { return dispatcher.QueuedRecords() >= 4; }, 10000));
  Pump();
  dispatcher.DispatchRecords();
  EXPECT_EQ(frame.heard,
            (std::vector<Heard>{
                {0, std::string(255, 'a')}, {0, std::string(257, 'b')}, {8001, "state"}, {9100, ""}}));
  EXPECT_EQ(service->received.size(), 1u) << "a type 0 of another size is not a byte table: nothing answered";
}

TEST_F(StreamLinkTest, AServiceMessageBeforeAnyGameMakesTheChannelButGoesNowhere) {
  // The hall channel id, here this process's pid, becomes the title of the channel window.
  link.SetHallChannelId(static_cast<std::int32_t>(::getpid()));
  ASSERT_NO_FATAL_FAILURE(SignIn());
  // Signing in alone does not create the game channel.
  EXPECT_EQ(CConduixData::Get(), nullptr);
  service->Send(8002, "seat");
  ASSERT_TRUE(platform::PumpUntil([&] { return dispatcher.QueuedRecords() == 1; }, 10000));
  ASSERT_NE(CConduixData::Get(), nullptr);
  EXPECT_EQ(CConduixData::Get()->GetTarget(), 0u);
  // The first service message creates the channel, but no target is set yet: GetTarget is 0 and
  // sending to the game fails.
  EXPECT_FALSE(CConduixData::Get()->SendToGame(1, "x", 1));
  EXPECT_EQ(platform::WindowTitle(CConduixData::Get()->GetChannel()->GetWindow()),
            std::to_string(::getpid()));
}

TEST_F(StreamLinkTest, LinkStatesReachTheDispatcher) {
  RecordingFrame frame(dispatcher, {kRecordLinkState});
  // The service closes: reason 2, and the connection and room tag are forgotten.
  ASSERT_NO_FATAL_FAILURE(SignIn(15));
  // The service closes the connection. The frame hears reason 2 as two zero bytes, and the link
  // forgets both its connection and its room tag.
  service->connection->Drop("test");
  ASSERT_TRUE(platform::PumpUntil([&] { return link.GetConnection() == 0; }, 10000));
  dispatcher.DispatchRecords();
  EXPECT_EQ(frame.heard, (std::vector<Heard>{{kRecordLinkState, std::string(2, '\0')}}));
  EXPECT_EQ(link.GetRoomTag(), 0u);
  // Without a connection, Send fails.
  EXPECT_FALSE(link.Send(9, "x", 1, 0));

  // Closed by request: reason 1.
  frame.heard.clear();
  ASSERT_NO_FATAL_FAILURE(SignIn(15));
  // A Connect while already connected still answers kStreamConnectUnderWay, and it takes the new
  // room tag 16.
  EXPECT_EQ(link.Connect("127.0.0.1", server->Port(), 16), kStreamConnectUnderWay) << "connected already";
  EXPECT_EQ(link.GetRoomTag(), 16u);
  // Close queues its reason-1 record at once, so dispatching right after, with no pumping, already
  // hears it.
  link.Close();
  dispatcher.DispatchRecords();
  EXPECT_EQ(frame.heard, (std::vector<Heard>{{kRecordLinkState, std::string(1, '\0')}}));

  // A refused connect: the close reason 3, then the socket error.
  frame.heard.clear();
  std::uint16_t closedPort;
  {
    // Listens on an OS-chosen port and closes at the end of the block. The port just had a
    // listener and now has none, so a connect to it is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  // (A refused loopback connect is reported by the socket, not by the connect call.)
  ASSERT_EQ(link.Connect("127.0.0.1", closedPort, 15), kStreamConnectUnderWay);
  EXPECT_TRUE(link.IsConnecting());
  // The refusal produces two records, so the test waits for both.
  ASSERT_TRUE(platform::PumpUntil([&] { return dispatcher.QueuedRecords() == 2; }, 10000));
  dispatcher.DispatchRecords();
  // Reason 3 first, then the errno value ECONNREFUSED, both carried as lengths of zero bytes.
  EXPECT_EQ(frame.heard, (std::vector<Heard>{{kRecordLinkState, std::string(3, '\0')},
                                             {kRecordLinkState, std::string(ECONNREFUSED, '\0')}}));
  EXPECT_FALSE(link.IsConnecting());
  EXPECT_EQ(link.GetConnection(), 0u);
}

// A service that sends faster than the hall drains its dispatcher is cut off, and the frame
// still hears that the link went.
TEST_F(StreamLinkTest, AServiceThatFillsTheQueueIsCutOff) {
  RecordingFrame frame(dispatcher, {kRecordLinkState, 9100});
  ASSERT_NO_FATAL_FAILURE(SignIn());
  // Sends more records than the queue holds, and never dispatches while the link reads them.
  for (std::size_t i = 0; i < CStreamDispatcher::kMaxQueuedRecords + 100; ++i) service->Send(9100, "x");
  ASSERT_TRUE(platform::PumpUntil([&] { return link.GetConnection() == 0; }, 10000));
  Pump();
  dispatcher.DispatchRecords();
  // The frame hears kMaxQueuedRecords records of type 9100, then one link-state record. That last
  // record is delivered even though the queue was full, and it carries reason 1, the same as a
  // close by request.
  ASSERT_EQ(frame.heard.size(), CStreamDispatcher::kMaxQueuedRecords + 1);
  EXPECT_EQ(frame.heard.back(), (Heard{kRecordLinkState, std::string(1, '\0')}));
  EXPECT_EQ(frame.heard[CStreamDispatcher::kMaxQueuedRecords - 1], (Heard{9100, "x"}));
}

TEST_F(StreamLinkTest, TheKeepAliveGoesOutAtMostEveryTwentySecondsOnceEnabled) {
  ASSERT_NO_FATAL_FAILURE(SignIn());
  platform::UseVirtualTime(true);
  struct Step {
    std::uint64_t advanceMs;
    bool enabled;
    bool sent;
  };
  // Every tick more than 20 s after the last check renews it, whether it sends or not.
  const Step steps[] = {
      {20001, true, true},  {0, true, false}, {19999, true, false},  {1, true, false},   {1, false, false},
      {20000, true, false}, {1, true, true},  {20001, false, false}, {100, true, false}, {19901, true, true}};
  // Traces the table. 20001 ms sends. The next ticks at 0, 19999 and 20000 ms are not past 20 s.
  // The disabled tick at 20001 ms still renews the check, so the tick 20000 ms after it does not
  // send and the tick 1 ms later does. The disabled 20001 renews again, and 100 + 19901 = 20001
  // sends the third, for 3 in all.
  std::size_t expected = 0;
  for (const Step& step : steps) {
    platform::AdvanceTime(step.advanceMs);
    EXPECT_EQ(link.KeepAliveTick(step.enabled), step.sent) << "after " << step.advanceMs;
    expected += step.sent;
  }
  // Real time comes back so the socket can deliver the queued keep-alives.
  platform::UseVirtualTime(false);
  ASSERT_TRUE(
      platform::PumpUntil([&] { return service->OfType(stream::kMsgKeepAlive).size() >= expected; }, 10000));
  Pump();
  const auto keepAlives = service->OfType(stream::kMsgKeepAlive);
  ASSERT_EQ(keepAlives.size(), 3u);
  for (const auto& k : keepAlives) {
    // The value word of each keep-alive is the user tag 1001, and its payload is empty.
    EXPECT_EQ(k.value, 1001u) << "the user tag";
    EXPECT_TRUE(k.payload.empty());
  }
  // Without a connection nothing goes out.
  link.Close();
  platform::UseVirtualTime(true);
  platform::AdvanceTime(20001);
  EXPECT_FALSE(link.KeepAliveTick(true));
}

// ----------------------------------------------------------------------------------------------
// The game client of a stream room

namespace {

// Plain program name of the peer client. It is looked up in the test binary directory that SetUp
// installs.
constexpr char kPeer[] = "conduix_peer";

// Adds a game client to the link fixture. The program directory points at the test binaries, and
// the hall channel id is this process's pid.
class StreamGameTest : public StreamLinkTest {
 protected:
  void SetUp() override {
    StreamLinkTest::SetUp();
    // Saved so TearDown can restore it after the base TearDown has ended the game and the channel.
    m_programDirectory = platform::ProgramDirectory();
    platform::SetProgramDirectory(zenvo::test::TestBinDirectory());
    link.SetHallChannelId(static_cast<std::int32_t>(::getpid()));
    game = std::make_unique<CStreamGameClient>();
  }
  void TearDown() override {
    StreamLinkTest::TearDown();
    platform::SetProgramDirectory(m_programDirectory);
  }

  // Starts the client and does what the frame does when it announces itself.
  void StartAnnounced(RecordingFrame& frame) {
    // Starts the peer and hands it the hall channel id.
    ASSERT_TRUE(game->Start(kPeer, static_cast<std::int32_t>(::getpid())));
    // Dispatches while pumping until the first record the frame heard is kRecordGameUp. The frame
    // passed in must be registered for that type.
    ASSERT_TRUE(platform::PumpUntil(
        [&] {
          dispatcher.DispatchRecords();
          return !frame.heard.empty() && frame.heard.front().type == kRecordGameUp;
        },
        10000));
    ASSERT_NE(CConduixData::Get(), nullptr);
    // SetTarget looks up the client's window by its process id and must find one before the game
    // counts as running.
    ASSERT_NE(CConduixData::Get()->SetTarget(game->GetProcessId()), 0u);
    game->SetGameRunning(true);
  }

  // False when no channel exists, as well as when the send fails.
  bool SendToGame(std::int32_t type, const std::string& payload) {
    return CConduixData::Get() != nullptr &&
           CConduixData::Get()->SendToGame(type, payload.data(), static_cast<std::uint32_t>(payload.size()));
  }

  std::string m_programDirectory;
};

bool ProcessGone(int pid) {
  // Signal 0 only checks that the process exists, and ESRCH means it does not. A pid of 0 or below
  // is never reported gone, because kill with such a pid addresses a process group.
  return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

TEST_F(StreamGameTest, GameRecordsGoToTheFrameOrToTheServiceWithTheUserTag) {
  // Types 9 and 3000 are left unregistered; the expectations below show those go to the service
  // instead of the frame.
  RecordingFrame frame(dispatcher, {0, 4, 5, 6, 7, 8004, 9});
  ASSERT_NO_FATAL_FAILURE(SignIn());
  ASSERT_NO_FATAL_FAILURE(StartAnnounced(frame));
  frame.heard.clear();
  // The checks below show the split this payload causes: 5, 4, 7, 8004, 6 and 0 reach the frame in
  // that order, while 9 and 3000 reach the service carrying the user tag.
  ASSERT_TRUE(SendToGame(100, "5 9 4 7 8004 6 0 3000"));
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        dispatcher.DispatchRecords();
        return frame.heard.size() >= 6 && !service->OfType(3000).empty();
      },
      10000));
  // Pumps a while longer so any record that went the wrong way would show up.
  Pump(100);
  dispatcher.DispatchRecords();
  EXPECT_EQ(frame.Types(), (std::vector<std::uint32_t>{5, 4, 7, 8004, 6, 0}));
  const auto nine = service->OfType(9);
  ASSERT_EQ(nine.size(), 1u);
  EXPECT_EQ(nine[0].value, 1001u);
  EXPECT_EQ(nine[0].payload, "game:9");
  // None of the types that go to the frame also reach the service.
  for (std::uint16_t hallOnly : {4, 5, 6, 7, 8004})
    EXPECT_TRUE(service->OfType(hallOnly).empty()) << hallOnly;
  EXPECT_EQ(service->OfType(3000).front().value, 1001u);

  // A service message reaches the dispatcher and the game client, whose answer goes back.
  service->Send(9100, "牌局");
  ASSERT_TRUE(platform::PumpUntil([&] { return !service->OfType(9101).empty(); }, 10000));
  EXPECT_EQ(service->OfType(9101).front().payload, "牌局");
  EXPECT_EQ(service->OfType(9101).front().value, 1001u);
}

TEST_F(StreamGameTest, AGameWhoseWindowIsGoneIsToldToTheServiceOnceAndItsChannelGoes) {
  RecordingFrame frame(dispatcher, {0});
  ASSERT_NO_FATAL_FAILURE(SignIn());
  ASSERT_NO_FATAL_FAILURE(StartAnnounced(frame));
  const int pid = game->GetProcessId();
  // Watch reports nothing while the client's window still exists.
  EXPECT_FALSE(game->Watch()) << "its window is there";
  // Type 199 is sent to the game; Watch is then expected to report the client gone.
  ASSERT_TRUE(SendToGame(199, ""));
  ASSERT_TRUE(platform::PumpUntil([&] { return game->Watch(); }, 10000));
  // The process has either exited or its id has already been cleared.
  EXPECT_TRUE(ProcessGone(pid) || game->GetProcessId() == 0);
  EXPECT_EQ(game->GetProcessId(), 0);
  EXPECT_FALSE(game->IsGameRunning());
  EXPECT_EQ(CConduixData::Get(), nullptr);
  // The loss is reported only once: a second Watch returns false.
  EXPECT_FALSE(game->Watch());
  ASSERT_TRUE(platform::PumpUntil([&] { return !service->OfType(8004).empty(); }, 10000));
  Pump(200);
  const auto gone = service->OfType(8004);
  // Exactly one type 8004 message reaches the service, with an empty payload and the user tag.
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_TRUE(gone[0].payload.empty());
  EXPECT_EQ(gone[0].value, 1001u);
}

TEST_F(StreamGameTest, ASecondStartEndsTheRunningClientFirst) {
  RecordingFrame frame(dispatcher, {0});
  ASSERT_NO_FATAL_FAILURE(StartAnnounced(frame));
  const int first = game->GetProcessId();
  // A second Start while the first client runs gives a new process and ends the old one.
  ASSERT_TRUE(game->Start(kPeer, static_cast<std::int32_t>(::getpid())));
  const int second = game->GetProcessId();
  EXPECT_NE(second, first);
  EXPECT_TRUE(platform::PumpUntil([&] { return ProcessGone(first); }, 10000))
      << "the first client still runs";
  EXPECT_TRUE(game->IsProcessRunning());
  // Starting again clears the game-running flag until the frame sets it again.
  EXPECT_FALSE(game->IsGameRunning());
  // The new channel hears the second client only.
  ASSERT_TRUE(platform::PumpUntil(
      [&] {
        dispatcher.DispatchRecords();
        // heard still holds the first client's announcement, so a size of 2 means the second
        // client announced exactly once.
        return frame.heard.size() == 2;
      },
      10000));
  const ConduixWindow target = CConduixData::Get()->SetTarget(second);
  ASSERT_NE(target, 0u);
  // The target window belongs to the second process.
  EXPECT_EQ(platform::WindowProcessId(target), static_cast<std::uint32_t>(second));

  // Terminating the client also destroys the channel.
  game->Terminate();
  EXPECT_TRUE(platform::PumpUntil([&] { return ProcessGone(second); }, 10000));
  EXPECT_EQ(CConduixData::Get(), nullptr);
}

TEST_F(StreamGameTest, OnlyAPlainProgramNameInsideTheProgramDirectoryIsStarted) {
  // Refused: an empty name, relative paths with either separator, an absolute path, a trailing
  // newline and a name that does not exist. In each case the process id stays 0.
  for (const char* name : {"", "../conduix_peer", "tests/conduix_peer", "..\\conduix_peer", "/bin/true",
                           "conduix_peer\n", "no_such_game.exe"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(game->Start(name, static_cast<std::int32_t>(::getpid())));
    EXPECT_EQ(game->GetProcessId(), 0);
  }
  // Even a valid name is refused when the hall channel id is 0.
  EXPECT_FALSE(game->Start(kPeer, 0)) << "no hall channel to hand over";
}

TEST_F(StreamGameTest, TheHallsChannelHearsOnlyTheClientItStarted) {
  RecordingFrame frame(dispatcher, {0, 9});
  ASSERT_NO_FATAL_FAILURE(StartAnnounced(frame));
  // A window of this process titled with the client's id does not pass for its channel.
  platform::MessageWindow decoy({}, std::to_string(game->GetProcessId()), [](auto, auto, auto) { return 0; });
  const ConduixWindow target = CConduixData::Get()->SetTarget(game->GetProcessId());
  // SetTarget checks which process owns a window, so the decoy is not chosen.
  EXPECT_NE(target, decoy.Handle());
  EXPECT_EQ(platform::WindowProcessId(target), static_cast<std::uint32_t>(game->GetProcessId()));

  // Another process that finds the hall's channel by its title is refused.
  auto intruder = platform::Process::Start(zenvo::test::TestBinDirectory() + "/conduix_peer",
                                           {"foreign", std::to_string(::getpid())});
  ASSERT_NE(intruder, nullptr);
  ASSERT_TRUE(platform::PumpUntil([&] { return !intruder->IsRunning(); }, 10000));
  // The intruder exits with 0. Going by the checks below, its records are refused rather than
  // heard.
  EXPECT_EQ(intruder->ExitCode(), 0);
  Pump(100);
  dispatcher.DispatchRecords();
  EXPECT_EQ(frame.Types(), std::vector<std::uint32_t>{0}) << "only the client's own announcement";
  // The channel counts two refused records, and the frame heard only the client's own
  // announcement.
  EXPECT_EQ(CConduixData::Get()->GetChannel()->RefusedRecords(), 2u);
}
