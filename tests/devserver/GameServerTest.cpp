// The stand-in game server: room logon, the room a client is sent, seats, chat, bots, the
// operator's console and the bounds it keeps, driven in-process by small packet clients.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "devserver/AdminConsole.h"
#include "devserver/DemoWorld.h"
#include "devserver/GameServer.h"
#include "devserver/PacketServer.h"
#include "devserver/RoomBots.h"
#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "platform/Process.h"
#include "platform/TextCodec.h"
#include "room/RoomRecords.h"
#include "shell/KQEncrypt.h"
#include "shell/PlatformConfig.h"
#include "tests/support/TestEnvironment.h"
#include "transport/PacketCodec.h"

using namespace zenvo;
using namespace zenvo::devserver;
using namespace zenvo::room_cmd;
using Bytes = std::vector<std::uint8_t>;

namespace {

// One packet as received: main and sub command and the decoded payload bytes.
struct Packet {
  std::uint16_t main = 0, sub = 0;
  Bytes payload;

  // Reads the front of the payload as a record of type T.
  template <typename T>
  T As() const {
    // The record starts zeroed, so a payload shorter than T leaves the missing fields at zero
    // after the failure is recorded.
    T record{};
    EXPECT_GE(payload.size(), sizeof(T)) << main << "/" << sub;
    // Copies no more than the payload holds, even when the size check above fails.
    std::memcpy(&record, payload.data(), std::min(sizeof(T), payload.size()));
    return record;
  }
  bool Is(std::uint16_t m, std::uint16_t s) const { return main == m && sub == s; }
};

template <typename T>
Bytes BytesOf(const T& record) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
  return Bytes(p, p + sizeof(T));
}

std::u16string Text(std::u16string_view text) {
  // Turns a view into a string so that a terminating u'\0' can be appended to it, as the rule
  // request builder does.
  return std::u16string(text);
}

// The text after a 4-byte head (request and logon failures).
std::u16string FailureText(const Packet& packet) {
  if (packet.payload.size() < 4) return {};
  // The text is read as (size − 4) / 2 UTF-16 code units, so an odd trailing byte is ignored.
  return ReadWireText(packet.payload.data() + 4, (packet.payload.size() - 4) / 2);
}

std::u16string U16(const char* utf8) {
  return platform::Utf8ToUtf16(utf8);
}

// A room client: answers the handshake, speaks the codec and collects what the server sends.
class RoomClient {
 public:
  // Connects at once to the server on the loopback address; a failed connect is kept in
  // m_connected for Link to report.
  explicit RoomClient(std::uint16_t port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RoomClient() { Close(); }

  // Safe to call more than once: the descriptor is set to -1 after closing.
  void Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }
  bool Closed() const { return m_closed; }
  // All packets received so far, including those already taken by a wait.
  std::vector<Packet>& Received() { return m_packets; }

  // Encodes with this client's send codec; MSG_NOSIGNAL makes a send to a closed server fail with
  // an error instead of raising SIGPIPE in the test process. The send result is not checked.
  void Send(std::uint16_t main, std::uint16_t sub, const Bytes& payload = {}) {
    auto packet = m_sendCodec.Encode(main, sub, payload.data(), payload.size());
    ::send(m_fd, packet.data(), packet.size(), MSG_NOSIGNAL);
  }

  // Sends a room logon record without waiting for any answer, so tests can also watch for
  // refusals.
  void SendLogon(std::uint16_t roomId, std::uint32_t userId, std::u16string_view password) {
    RoomLogonRecord logon{};
    logon.wServerID = roomId;
    logon.dwHallVersion = kRoomHallVersion;
    logon.dwFrameVersion = kRoomFrameVersion;
    logon.dwUserID = userId;
    // The record carries the password's digest, not the password itself.
    SetPackedText<sizeof logon.szPassword>(logon.szPassword, CKQEncrypt::PasswordDigest(password));
    Send(kMainLogon, kSubLogonRequest, BytesOf(logon));
  }

  // Logs on and waits for the logon-finished packet; the packets before it stay in Received().
  bool LogOn(std::uint16_t roomId, std::uint32_t userId, std::u16string_view password) {
    // The handshake must be answered before the logon, since the server's packets are only decoded
    // after it.
    if (!Link()) return false;
    SendLogon(roomId, userId, password);
    return WaitFor(kMainLogon, kSubLogonFinished) != nullptr;
  }

  // Answers the server's handshake: waits for its first 264 bytes, builds the answer from the 256
  // bytes after the first 8, and sends it.
  bool Link() {
    if (!m_connected) return false;
    // The comma operator polls first and then tests the condition; the wait gives up after five
    // seconds.
    if (!platform::PumpUntil([&] { return Poll(), m_buffer.size() >= 264 || m_closed; }, 5000)) return false;
    // The wait also ends when the server closes, which may leave fewer than 264 bytes.
    if (m_buffer.size() < 264) return false;
    std::array<std::uint8_t, kHandshakeAnswerSize> answer;
    BuildHandshakeAnswer(m_buffer.data() + 8, 256, answer);
    // The handshake bytes are dropped, so the buffer starts at the first packet.
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + 264);
    ::send(m_fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    // From here on Poll decodes the buffered bytes as packets.
    m_linked = true;
    return true;
  }

  // Waits for the first packet matching `match` that arrives after those already taken, takes
  // it and everything before it; null when none comes.
  const Packet* WaitForPacket(const std::function<bool(const Packet&)>& match, int timeoutMs = 5000) {
    const Packet* found = nullptr;
    platform::PumpUntil(
        [&] {
          Poll();
          // Every packet examined is taken, whether or not it matches, so a later wait starts
          // after the match and never sees the skipped ones.
          for (; m_taken < m_packets.size(); ++m_taken) {
            if (match(m_packets[m_taken])) {
              // The post-increment also takes the matching packet itself.
              found = &m_packets[m_taken++];
              return true;
            }
          }
          return false;
        },
        timeoutMs);
    // Null when the wait timed out without a match.
    return found;
  }
  const Packet* WaitFor(std::uint16_t main, std::uint16_t sub, int timeoutMs = 5000) {
    return WaitForPacket([&](const Packet& p) { return p.Is(main, sub); }, timeoutMs);
  }
  const Packet* WaitForStatus(std::uint32_t userId, int timeoutMs = 5000) {
    return WaitForPacket(
        [&](const Packet& p) {
          // Matches a user status packet only for the given user id.
          return p.Is(kMainUser, kSubUserStatus) && p.As<UserStatusRecord>().dwUserID == userId;
        },
        timeoutMs);
  }
  // Lets the server run for a moment, then gives the packets that came since the last wait.
  std::vector<Packet> Settle(int ms = 100) {
    // The condition is always false, so this runs the loop for the whole `ms`.
    platform::PumpUntil([] { return false; }, ms);
    Poll();
    // Everything that arrived after the last taken packet, in arrival order.
    std::vector<Packet> fresh(m_packets.begin() + static_cast<std::ptrdiff_t>(m_taken), m_packets.end());
    // All those packets count as taken, so the next wait or Settle starts after them.
    m_taken = m_packets.size();
    return fresh;
  }
  bool WaitClosed() {
    // True once the server has closed the connection, within five seconds.
    return platform::PumpUntil([&] { return Poll(), m_closed; }, 5000);
  }

 private:
  // Moves every byte waiting on the socket into the buffer without blocking, then decodes each
  // complete packet in it.
  void Poll() {
    std::uint8_t buf[65536];
    for (;;) {
      const ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        m_buffer.insert(m_buffer.end(), buf, buf + n);
        continue;
      }
      // recv returning 0 is an orderly close; any error other than "would block" also counts as
      // closed. errno is read only after a failed recv.
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) m_closed = true;
      break;
    }
    // Before the handshake is answered, the bytes stay in the buffer for Link.
    if (!m_linked) return;
    while (m_buffer.size() >= kPacketHeaderSize) {
      // The packet's total size, header included, is a little-endian 16-bit value at offset 2.
      const std::size_t size = ReadU16LE(m_buffer.data() + 2);
      // A size smaller than a header would never shrink the buffer, so parsing stops; an
      // incomplete packet waits for more bytes.
      if (size < kPacketHeaderSize || m_buffer.size() < size) break;
      PacketCommand command;
      std::span<const std::uint8_t> payload;
      if (m_receiveCodec.Decode(m_buffer.data(), size, command, payload)) {
        // Packets with main command 0 are decoded but not recorded.
        if (command.mainCommand != 0) {
          m_packets.push_back(
              {command.mainCommand, command.subCommand, Bytes(payload.begin(), payload.end())});
        }
      } else {
        ADD_FAILURE() << "undecodable packet from the server";
      }
      // The packet's bytes are removed even when decoding failed, so parsing goes on with the next
      // packet.
      m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(size));
    }
  }

  int m_fd = -1;
  bool m_connected = false;
  bool m_linked = false;
  bool m_closed = false;
  Bytes m_buffer;
  // Each direction has its own codec instance, one for what this client sends and one for what it
  // receives.
  PacketCodec m_sendCodec, m_receiveCodec;
  std::vector<Packet> m_packets;
  // Index of the first packet in m_packets not yet taken by a wait or by Settle.
  std::size_t m_taken = 0;
};

// Demo accounts.
struct Account {
  // The user id the room logon names.
  std::uint32_t userId;
  // The password in clear text; SendLogon sends only its digest.
  const char16_t* password;
};
constexpr Account kZhangsan{1001, u"zs123456"};  // score 52000
constexpr Account kLisi{1002, u"ls123456"};      // score 800
constexpr Account kZhaoliu{1004, u"zl123456"};   // score 300
constexpr Account kSunqi{1005, u"sq123456"};     // score 9000000

// Demo rooms.
constexpr std::uint16_t kChessRoom = 1;     // 2 chairs, sitting from 100
constexpr std::uint16_t kMastersRoom = 2;   // sitting from 5000
constexpr std::uint16_t kGobangRoom = 4;    // 30 tables of 2, table 2 locked with "1234"
constexpr std::uint16_t kMatchRoom = 9;     // players enter with a match marker
constexpr std::uint16_t kHiddenRoom = 10;   // rule 0x40
constexpr std::uint16_t kHundredRoom = 16;  // one table of 300 chairs, rule 0x10

// The demo world the game server serves; a parse error is reported as a test failure and an empty
// world is returned.
LoginWorld DemoWorld() {
  std::string error;
  auto world = ParseWorld(DemoWorldText(), error);
  EXPECT_TRUE(world) << error;
  return world ? *world : LoginWorld{};
}

// Finds a room of the world by id, for tests that change a room before starting the server.
WorldRoom* RoomOf(LoginWorld& world, std::uint16_t id) {
  for (auto& room : world.rooms) {
    if (room.id == id) return &room;
  }
  ADD_FAILURE() << "no room " << id;
  // When the room is missing, the failure is recorded and the first room is returned so the caller
  // can go on.
  return &world.rooms.front();
}

// A game server on an ephemeral port with the demo world (or another), bots standing still
// unless asked otherwise, and a clock the test moves.
class GameServerTest : public ::testing::Test {
 protected:
  // Starts the game server with the given world behind a packet server on a port the clients read
  // with Port().
  void Start(LoginWorld world = DemoWorld(), GameServerOptions options = {}) {
    // When no bot interval is given, it is set to 0, which keeps the bots still.
    if (!options.botSeconds) options.botSeconds = 0;
    // The server's clock reads m_now, so only the test moves time, as the chat limit test does.
    options.clock = [this] { return m_now; };
    // Server log lines are collected in m_log instead of being printed.
    options.log = [this](const std::string& line) { m_log.push_back(line); };
    m_handler = std::make_shared<GameServer>(std::move(world), std::move(options));
    // The packet server runs with a keep-alive interval of 0.
    m_server = std::make_unique<PacketServer>(PacketServerOptions{.keepAliveMs = 0});
    m_server->AddHandler(m_handler);
    // The test stops here if the server cannot listen.
    ASSERT_TRUE(m_server->Listen());
  }

  // A new client that has linked and logged on; on failure it is still returned, after the failure
  // is recorded.
  std::unique_ptr<RoomClient> Enter(std::uint16_t roomId, const Account& account) {
    auto client = std::make_unique<RoomClient>(m_server->Port());
    EXPECT_TRUE(client->LogOn(roomId, account.userId, account.password)) << "room " << roomId;
    return client;
  }

  // A sit-down request for a table and chair, with an optional table password packed into the
  // record.
  static Bytes SitRequest(std::uint16_t table, std::uint16_t chair, std::u16string_view password = {}) {
    SitDownRequest request{};
    request.wTableID = table;
    request.wChairID = chair;
    SetPackedText<sizeof request.szPassword>(request.szPassword, password);
    return BytesOf(request);
  }

  // The hall's chat request: the length counts the terminating zero.
  static Bytes Chat(std::uint32_t userField, std::u16string_view text) {
    // 0x00FF00 is the colour field; the last field is whatever user id the caller puts there.
    ChatRequestHead head{static_cast<std::uint16_t>(text.size() + 1), 0x00FF00, userField};
    Bytes out = BytesOf(head);
    for (char16_t c : text) {
      out.push_back(static_cast<std::uint8_t>(c & 0xFF));
      out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    out.insert(out.end(), {0, 0});
    return out;
  }

  // The chat text after the head, read as wChatLength code units.
  static std::u16string ChatText(const Packet& packet) {
    const auto head = packet.As<ChatHead>();
    return ReadWireText(packet.payload.data() + sizeof(ChatHead), head.wChatLength);
  }

  // The test clock starts at 1000 and moves only when a test adds to it.
  std::uint64_t m_now = 1000;
  // Lines the server logs through options.log.
  std::vector<std::string> m_log;
  // The game server; tests reach its rooms and users directly through FindRoom and ClientCount.
  std::shared_ptr<GameServer> m_handler;
  // The listener that carries the game server's packets.
  std::unique_ptr<PacketServer> m_server;
};

// The user-enter record and its texts (by extension type).
struct Entered {
  // The fixed part of the user-enter packet.
  UserEnterRecord record;
  // Each extension's text keyed by its data type; a type that appears twice keeps the last text.
  std::map<std::uint16_t, std::u16string> texts;
};

// Reads the fixed record, then the extensions after it, each a head followed by wDataSize bytes of
// UTF-16 text.
Entered ReadEnter(const Packet& packet) {
  Entered e{};
  e.record = packet.As<UserEnterRecord>();
  std::size_t at = sizeof(UserEnterRecord);
  // The walk stops when fewer bytes than a head remain.
  while (at + sizeof(ExtensionHead) <= packet.payload.size()) {
    ExtensionHead head;
    std::memcpy(&head, packet.payload.data() + at, sizeof head);
    at += sizeof head;
    // The unary plus turns the field into a plain integer for gtest.
    EXPECT_LE(at + +head.wDataSize, packet.payload.size());
    // An extension that runs past the payload ends the walk after the failure is recorded.
    if (at + head.wDataSize > packet.payload.size()) break;
    const std::u16string text = ReadWireText(packet.payload.data() + at, head.wDataSize / 2);
    EXPECT_EQ((text.size() + 1) * 2, +head.wDataSize) << "the size counts the terminating zero";
    // The data type keys the text: 10 holds the nickname and 12 a further text; 11 appears only
    // when there is a group.
    e.texts[head.wDataType] = text;
    at += head.wDataSize;
  }
  // The extensions must use up the payload exactly, with no trailing bytes.
  EXPECT_EQ(at, packet.payload.size());
  return e;
}

TEST_F(GameServerTest, LogonSendsTheRoomInOrder) {
  Start();
  RoomClient client(m_server->Port());
  ASSERT_TRUE(client.LogOn(kGobangRoom, kZhangsan.userId, kZhangsan.password));
  const auto& got = client.Received();
  const std::size_t users = 4 + 1;  // the room's bots and the user himself
  // 5 head packets, 5 user entries, the table states and logon finished: 12 packets in all.
  ASSERT_EQ(got.size(), 5 + users + 2);
  // The head packets in order: 1/100 first, then 2/100 to 2/103.
  const std::pair<std::uint16_t, std::uint16_t> head[] = {{1, 100}, {2, 100}, {2, 101}, {2, 102}, {2, 103}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(got[i].Is(head[i].first, head[i].second)) << i << ": " << got[i].main << "/" << got[i].sub;
  }
  // Then one 3/100 user-enter packet for each user in the room.
  for (std::size_t i = 5; i < 5 + users; ++i) EXPECT_TRUE(got[i].Is(3, 100)) << i;
  // The table states come after the users, and the logon-finished packet comes last.
  EXPECT_TRUE(got[5 + users].Is(4, 100));
  EXPECT_TRUE(got.back().Is(1, 102));

  // 26 zero bytes.
  EXPECT_EQ(got[0].payload, Bytes(26, 0));  // no rights of any kind
  EXPECT_EQ(got[1].payload, Bytes{0});      // no columns
  // The room configuration record is 10 bytes.
  ASSERT_EQ(got[2].payload.size(), 10u);
  const auto config = got[2].As<RoomConfigRecord>();
  EXPECT_EQ(+config.wTableCount, 30);
  EXPECT_EQ(+config.wChairCount, 2);
  EXPECT_EQ(+config.wServerType, 2);  // levels from the game's own GameLevel.ini
  EXPECT_EQ(+config.dwServerRule, 0u);
  EXPECT_EQ(got[3].payload, Bytes{0});  // no properties

  std::set<std::uint32_t> ids;
  for (std::size_t i = 5; i < 5 + users; ++i) {
    const Entered e = ReadEnter(got[i]);
    ids.insert(e.record.dwUserID);
    EXPECT_EQ(+e.record.cbUserStatus, kUserStatusFree);
    EXPECT_EQ(+e.record.wTableID, kInvalidTable);
    EXPECT_EQ(+e.record.wChairID, kInvalidChair);
    // Every user, bot or not, has a non-empty nickname text.
    EXPECT_FALSE(e.texts.at(10).empty());
    EXPECT_EQ(e.texts.count(11), 0u);  // no group: no group name
    EXPECT_EQ(e.texts.count(12), 1u);
    if (e.record.dwUserID == kZhangsan.userId) {
      EXPECT_EQ(+e.record.dwGameID, 800001u);
      EXPECT_EQ(+e.record.wFaceID, 3);
      EXPECT_EQ(+e.record.cbMemberOrder, 2);
      EXPECT_EQ(+e.record.score.lScore, 52000);
      EXPECT_EQ(+e.record.score.lInsure, 100000);
      EXPECT_EQ(+e.record.score.lMoney, 20);  // the account's vouchers
      EXPECT_EQ(e.texts.at(10), U16("张三"));
      EXPECT_EQ(e.texts.at(12), U16("象棋爱好者，以棋会友"));
      EXPECT_EQ(+e.record.score.lLoveLiness, 0);  // not a match room
    } else {
      // Bot ids for a room start at the base plus the room id times the ids per room.
      EXPECT_GE(+e.record.dwUserID, kBotUserIdBase + kGobangRoom * kBotIdsPerRoom);
      EXPECT_LE(+e.record.wFaceID, 12);
    }
  }
  EXPECT_EQ(ids.size(), users);
  EXPECT_EQ(ids.count(kZhangsan.userId), 1u);

  const Packet& tables = got[5 + users];
  // A 16-bit table count followed by 6 bytes per table: 2 + 180 = 182 bytes for 30 tables.
  ASSERT_EQ(tables.payload.size(), 2u + 6 * 30);
  EXPECT_EQ(ReadU16LE(tables.payload.data()), 30);
  for (std::size_t t = 0; t < 30; ++t) {
    // Table t's lock byte is at offset 2 + 6t, its playing byte right after; only table 2, at
    // offset 14, is locked.
    EXPECT_EQ(tables.payload[2 + 6 * t], t == 2 ? 1 : 0) << "lock of table " << t;
    EXPECT_EQ(tables.payload[3 + 6 * t], 0) << "playing byte of table " << t;
  }
}

TEST_F(GameServerTest, RoomConfigurationFollowsTheWorld) {
  Start();
  struct Case {
    std::uint16_t room;
    std::uint16_t tables, chairs, type;
    std::uint32_t rule;
    bool matchMarker;
  };
  // Each case names a room and the configuration, rule and match marker its clients must receive.
  const Case cases[] = {
      {kChessRoom, 20, 2, 1, 0, false},
      {kMatchRoom, 20, 4, 2, 0, true},
      {kHiddenRoom, 20, 4, 2, kRuleHideUsers, false},
      {kHundredRoom, 1, 300, 1, kRuleJoinPlaying, false},
      {6, 20, 3, 1, 0, false},  // 斗地主: three chairs
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("room " + std::to_string(c.room));
    RoomClient client(m_server->Port());
    // One account with a very high score enters every room.
    ASSERT_TRUE(client.LogOn(c.room, kSunqi.userId, kSunqi.password));
    const Packet* config = nullptr;
    const Packet* self = nullptr;
    // All packets before logon-finished are searched, since they arrive in a fixed order.
    for (const Packet& p : client.Received()) {
      if (p.Is(2, 101)) config = &p;
      if (p.Is(3, 100) && p.As<UserEnterRecord>().dwUserID == kSunqi.userId) self = &p;
    }
    ASSERT_TRUE(config && self);
    const auto record = config->As<RoomConfigRecord>();
    EXPECT_EQ(+record.wTableCount, c.tables);
    EXPECT_EQ(+record.wChairCount, c.chairs);
    EXPECT_EQ(+record.wServerType, c.type);
    EXPECT_EQ(+record.dwServerRule, c.rule);
    // Only the match room gives the entering user a non-zero lLoveLiness.
    EXPECT_EQ(self->As<UserEnterRecord>().score.lLoveLiness != 0, c.matchMarker);
  }
}

TEST_F(GameServerTest, RefusedLogonsSayWhy) {
  LoginWorld world = DemoWorld();
  // Room 3 is closed before the server starts, to get the closed-room refusal.
  RoomOf(world, 3)->closed = true;
  Start(std::move(world));
  struct Case {
    const char* name;
    std::uint16_t room;
    std::uint32_t userId;
    const char16_t* password;
    std::int32_t code;
    const char* text;
  };
  // A wrong password, an unknown user and an unknown room all get the same code and text; only the
  // closed room differs.
  const Case cases[] = {
      {"wrong password", kChessRoom, kZhangsan.userId, u"zs1234567", kRoomLogonRefused,
       "房间登录失败，帐号或者密码有误！"},
      {"unknown user", kChessRoom, 4242, u"zs123456", kRoomLogonRefused, "房间登录失败，帐号或者密码有误！"},
      {"unknown room", 99, kZhangsan.userId, u"zs123456", kRoomLogonRefused,
       "房间登录失败，帐号或者密码有误！"},
      {"closed room", 3, kZhangsan.userId, u"zs123456", kRoomClosed, "此游戏房间已经关闭，请选择其他房间！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RoomClient client(m_server->Port());
    // Link only: LogOn would wait for a logon-finished packet that a refusal never sends.
    ASSERT_TRUE(client.Link());
    client.SendLogon(c.room, c.userId, c.password);
    // 1/101 is the logon failure, a head with an error code followed by the text.
    const Packet* failure = client.WaitFor(1, 101);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->As<RoomFailureHead>().lErrorCode, c.code);
    EXPECT_EQ(FailureText(*failure), U16(c.text));
    EXPECT_TRUE(client.Settle().empty());  // nothing else: no room for him
  }
  // A logon record of the wrong size is refused the same way.
  RoomClient shortLogon(m_server->Port());
  ASSERT_TRUE(shortLogon.Link());
  // A 151-byte logon payload, the wrong size for a logon record.
  shortLogon.Send(1, 1, Bytes(151, 0));
  const Packet* failure = shortLogon.WaitFor(1, 101);
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->As<RoomFailureHead>().lErrorCode, kRoomLogonRefused);
  // No refused connection counts as a client: the loop's clients are already closed and this one
  // was never served.
  EXPECT_EQ(m_handler->ClientCount(), 0u);
}

TEST_F(GameServerTest, OtherClientsSeeAUserEnterAndLeave) {
  Start();
  auto zhangsan = Enter(kChessRoom, kZhangsan);
  auto lisi = Enter(kChessRoom, kLisi);
  // The second user's entry reaches the user already in the room.
  const Packet* entered = zhangsan->WaitForPacket(
      [](const Packet& p) { return p.Is(3, 100) && p.As<UserEnterRecord>().dwUserID == kLisi.userId; });
  ASSERT_NE(entered, nullptr);
  EXPECT_EQ(ReadEnter(*entered).texts.at(10), U16("李四"));
  EXPECT_TRUE(lisi->Settle().empty());  // his own entry came once, in his room list

  // Closing the socket is the way out here; no leave request is sent.
  lisi->Close();
  const Packet* left = zhangsan->WaitForStatus(kLisi.userId);
  ASSERT_NE(left, nullptr);
  const auto status = left->As<UserStatusRecord>();
  // The others see the user who left with status none and no table.
  EXPECT_EQ(+status.cbUserStatus, kUserStatusNone);
  EXPECT_EQ(+status.wTableID, kInvalidTable);
  // The room no longer holds the user once his connection is gone.
  EXPECT_EQ(m_handler->FindRoom(kChessRoom)->FindUser(kLisi.userId), nullptr);
}

TEST_F(GameServerTest, EnteringTwiceSendsTheEarlierConnectionAway) {
  Start();
  auto first = Enter(kChessRoom, kZhangsan);
  auto lisi = Enter(kChessRoom, kLisi);
  // The same user logs on again from a third connection while the first is still open.
  auto second = Enter(kChessRoom, kZhangsan);
  // 1000/1 is the system message; the earlier connection is told to close its room.
  const Packet* away = first->WaitFor(1000, 1);
  ASSERT_NE(away, nullptr);
  EXPECT_EQ(away->As<SystemMessageHead>().wType, kSystemMessageBox | kSystemCloseRoom);
  // The server then closes the earlier connection.
  EXPECT_TRUE(first->WaitClosed());
  // The others saw him leave and come back.
  ASSERT_NE(lisi->WaitForStatus(kZhangsan.userId), nullptr);
  ASSERT_NE(lisi->WaitForPacket([](const Packet& p) {
    return p.Is(3, 100) && p.As<UserEnterRecord>().dwUserID == kZhangsan.userId;
  }),
            nullptr);
  // Two clients remain: the other user and the new connection.
  EXPECT_EQ(m_handler->ClientCount(), 2u);
  // The new connection is the one served.
  second->Send(3, 3, SitRequest(0, 0));
  const Packet* sat = second->WaitForStatus(kZhangsan.userId);
  ASSERT_NE(sat, nullptr);
  EXPECT_EQ(sat->As<UserStatusRecord>().cbUserStatus, kUserStatusSit);
}

TEST_F(GameServerTest, SittingDownIsBroadcastAndATakenSeatRefused) {
  Start();
  auto zhangsan = Enter(kGobangRoom, kZhangsan);
  auto lisi = Enter(kGobangRoom, kLisi);
  // Chair 1 of table 5.
  zhangsan->Send(3, 3, SitRequest(5, 1));
  // The seat is broadcast to both the sitter and the other user in the room.
  for (RoomClient* client : {zhangsan.get(), lisi.get()}) {
    const Packet* sat = client->WaitForStatus(kZhangsan.userId);
    ASSERT_NE(sat, nullptr);
    const auto status = sat->As<UserStatusRecord>();
    EXPECT_EQ(+status.wTableID, 5);
    EXPECT_EQ(+status.wChairID, 1);
    EXPECT_EQ(+status.cbUserStatus, kUserStatusSit);
  }
  lisi->Send(3, 3, SitRequest(5, 1));
  // 3/103 is the request failure, a 4-byte head followed by the text.
  const Packet* refused = lisi->WaitFor(3, 103);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(FailureText(*refused), U16("此位置已经有人了，请选择其他位置！"));
  EXPECT_TRUE(zhangsan->Settle().empty());  // a refusal goes to the asker only

  // Standing up frees the chair for everyone to see.
  StandUpRequest stand{5, 1, 0};
  // The stand-up names the table and chair just taken.
  zhangsan->Send(3, 4, BytesOf(stand));
  const Packet* stood = lisi->WaitForStatus(kZhangsan.userId);
  ASSERT_NE(stood, nullptr);
  // Standing up returns the user to the free status with no table.
  EXPECT_EQ(stood->As<UserStatusRecord>().cbUserStatus, kUserStatusFree);
  EXPECT_EQ(stood->As<UserStatusRecord>().wTableID, kInvalidTable);
  // The freed chair can now be taken by the other user.
  lisi->Send(3, 3, SitRequest(5, 1));
  ASSERT_NE(lisi->WaitForStatus(kLisi.userId), nullptr);
}

TEST_F(GameServerTest, SeatRequestsAreRefusedWithTheirReason) {
  Start();
  struct Case {
    const char* name;
    std::uint16_t room;
    Account account;
    std::uint16_t table, chair;
    const char16_t* password;
    const char* text;
  };
  // Room 4 has 30 tables of 2 chairs, so table 30 and chair 2 are each one past the last valid
  // number.
  const Case cases[] = {
      {"table out of range", kGobangRoom, kZhangsan, 30, 0, u"", "桌子号码错误，请重新选择！"},
      {"chair out of range", kGobangRoom, kZhangsan, 0, 2, u"", "桌子号码错误，请重新选择！"},
      {"any chair outside a hundred-player room", kGobangRoom, kZhangsan, 0, kAnyChair, u"",
       "桌子号码错误，请重新选择！"},
      {"score below the room's minimum", kMastersRoom, kLisi, 0, 0, u"",
       "您的游戏积分低于此房间的最低入座积分，不能入座！"},
      {"locked table, wrong password", kGobangRoom, kZhangsan, 2, 0, u"4321", "桌子密码错误，请重新输入！"},
      {"locked table, no password", kGobangRoom, kZhangsan, 2, 1, u"", "桌子密码错误，请重新输入！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new client for each case; it closes at the end of the iteration.
    auto client = Enter(c.room, c.account);
    client->Send(3, 3, SitRequest(c.table, c.chair, c.password));
    const Packet* refused = client->WaitFor(3, 103);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(FailureText(*refused), U16(c.text));
    // A refused request leaves the user free in the room.
    EXPECT_EQ(m_handler->FindRoom(c.room)->FindUser(c.account.userId)->status, kUserStatusFree);
  }
  // The right password opens the locked table.
  auto client = Enter(kGobangRoom, kSunqi);
  client->Send(3, 3, SitRequest(2, 0, u"1234"));
  const Packet* sat = client->WaitForStatus(kSunqi.userId);
  ASSERT_NE(sat, nullptr);
  EXPECT_EQ(sat->As<UserStatusRecord>().wTableID, 2);
}

// A game that records what the room tells it and answers a game command to its sender.
struct RecordingGame : TableGame {
  // Host, table and event list are references that must outlive the game; the test owns the event
  // list.
  TableGameHost& host;
  std::uint16_t table;
  std::vector<std::string>& events;
  // Keeps the host, the table number and the event list the test reads.
  RecordingGame(TableGameHost& h, std::uint16_t t, std::vector<std::string>& e)
      : host(h), table(t), events(e) {}
  void Start() override { events.push_back("start " + std::to_string(table)); }
  void Stop() override { events.push_back("stop " + std::to_string(table)); }
  // Records each command with its chair and whether the sender only looks on.
  void OnPlayerCommand(std::uint16_t chair, bool lookOn, PacketCommand command,
                       std::span<const std::uint8_t> payload) override {
    events.push_back("command " + std::to_string(command.mainCommand) + "/" +
                     std::to_string(command.subCommand) + " chair " + std::to_string(chair) +
                     (lookOn ? " looking on" : ""));
    // Sub command 7 changes both chairs' scores instead of answering.
    if (command.subCommand == kEndWithScores) {
      // The sender wins 25; the other chair loses 900.
      host.ChangeScore(table, chair, 25, TableGameHost::Outcome::kWin);
      // 1 − chair picks the other chair of a two-chair table: 0 gives 1 and 1 gives 0.
      host.ChangeScore(table, static_cast<std::uint16_t>(1 - chair), -900, TableGameHost::Outcome::kLoss);
      return;
    }
    // Any other command is echoed back to the sender's chair as 200/99 with the same payload.
    host.SendToChair(table, chair, 200, 99, payload);
  }
  static constexpr std::uint16_t kEndWithScores = 7;
};

TEST_F(GameServerTest, AGamesScoreChangesStayWithTheAccounts) {
  std::vector<std::string> events;
  GameServerOptions options;
  // An in-memory account store built from the demo world; the test reads scores from it after the
  // game.
  options.accounts = AccountStore::InMemory(DemoWorld());
  // The factory is keyed by the game kind of room 4, so full tables there start a RecordingGame.
  options.games[103] = [&](TableGameHost& host, std::uint16_t table) {
    return std::make_unique<RecordingGame>(host, table, events);
  };
  Start(DemoWorld(), options);
  auto zhangsan = Enter(kGobangRoom, kZhangsan);
  auto lisi = Enter(kGobangRoom, kLisi);
  zhangsan->Send(3, 3, SitRequest(7, 0));
  ASSERT_NE(lisi->WaitForStatus(kZhangsan.userId), nullptr);
  lisi->Send(3, 3, SitRequest(7, 1));
  // 4/101 is the table status; the second player sitting starts the game at table 7.
  ASSERT_NE(zhangsan->WaitFor(4, 101), nullptr);
  // Chair 0 sends the score-ending command: 52000 + 25 for it and 800 − 900 for chair 1.
  zhangsan->Send(200, RecordingGame::kEndWithScores, Bytes{1});
  // Waits up to five seconds for the second account's score to change in the store.
  ASSERT_TRUE(platform::PumpUntil([&] { return options.accounts->AmountsOf(kLisi.userId)->score != 800; }, 5000));
  EXPECT_EQ(options.accounts->AmountsOf(kZhangsan.userId)->score, 52025);
  EXPECT_EQ(options.accounts->AmountsOf(kLisi.userId)->score, 0);  // a loss never takes it below zero
}

TEST_F(GameServerTest, AFullTablePlaysTheGameOfItsKind) {
  std::vector<std::string> events;
  GameServerOptions options;
  options.games[103] = [&](TableGameHost& host, std::uint16_t table) {
    return std::make_unique<RecordingGame>(host, table, events);
  };
  Start(DemoWorld(), options);
  auto zhangsan = Enter(kGobangRoom, kZhangsan);
  auto lisi = Enter(kGobangRoom, kLisi);
  auto sunqi = Enter(kGobangRoom, kSunqi);
  zhangsan->Send(3, 3, SitRequest(7, 0));
  ASSERT_NE(lisi->WaitForStatus(kZhangsan.userId), nullptr);
  // One player at a two-chair table starts no game.
  EXPECT_TRUE(events.empty());  // one player: nothing starts
  lisi->Send(3, 3, SitRequest(7, 1));
  // The third user, not seated, sees the table's status change too.
  const Packet* playing = sunqi->WaitFor(4, 101);
  ASSERT_NE(playing, nullptr);
  EXPECT_EQ(playing->As<TableStatusRecord>().wTableID, 7);
  // Play status 1 marks table 7 as playing.
  EXPECT_EQ(playing->As<TableStatusRecord>().cbPlayStatus, 1);
  EXPECT_EQ(events, std::vector<std::string>{"start 7"});
  // Starting the game moves the seated players to the playing status.
  EXPECT_EQ(m_handler->FindRoom(kGobangRoom)->FindUser(kLisi.userId)->status, kUserStatusPlaying);

  // Game commands of the players reach the game.
  zhangsan->Send(200, 1, Bytes{1, 2, 3});
  const Packet* answer = zhangsan->WaitFor(200, 99);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->payload, (Bytes{1, 2, 3}));
  EXPECT_EQ(events.back(), "command 200/1 chair 0");

  // A playing user cannot move; the table cannot be joined; a looker-on can watch.
  lisi->Send(3, 3, SitRequest(8, 0));
  const Packet* busy = lisi->WaitFor(3, 103);
  ASSERT_NE(busy, nullptr);
  EXPECT_EQ(FailureText(*busy), U16("您正在游戏中，暂时不能离开！"));
  // A look-on request for table 7, chair 1.
  sunqi->Send(3, 2, BytesOf(LookOnRequest{7, 1}));
  const Packet* watching = sunqi->WaitForStatus(kSunqi.userId);
  ASSERT_NE(watching, nullptr);
  EXPECT_EQ(watching->As<UserStatusRecord>().cbUserStatus, kUserStatusLookOn);
  EXPECT_EQ(watching->As<UserStatusRecord>().wTableID, 7);
  // The looker-on's command reaches the game with its chair and the looking-on flag.
  sunqi->Send(100, 5, Bytes{9});
  // Waits up to five seconds for the command to show as the last game event.
  ASSERT_TRUE(platform::PumpUntil([&] { return events.back() == "command 100/5 chair 1 looking on"; }, 5000));

  // A player leaving ends the game.
  zhangsan->Send(3, 4, BytesOf(StandUpRequest{7, 0, 1}));
  const Packet* stopped = sunqi->WaitFor(4, 101);
  ASSERT_NE(stopped, nullptr);
  // Play status 0: the table stopped playing and the game's Stop ran.
  EXPECT_EQ(stopped->As<TableStatusRecord>().cbPlayStatus, 0);
  EXPECT_EQ(events.back(), "stop 7");
  // The remaining player returns to the seated status, still at the table.
  const Packet* lisiAgain = sunqi->WaitForStatus(kLisi.userId);
  ASSERT_NE(lisiAgain, nullptr);
  EXPECT_EQ(lisiAgain->As<UserStatusRecord>().cbUserStatus, kUserStatusSit);
}

TEST_F(GameServerTest, APlayingTableCannotBeJoinedUnlessTheRoomAllowsIt) {
  Start();
  auto zhangsan = Enter(kChessRoom, kZhangsan);
  zhangsan->Send(3, 3, SitRequest(4, 0));
  ASSERT_NE(zhangsan->WaitForStatus(kZhangsan.userId), nullptr);
  // The game is started on the room directly, with only one player seated.
  m_handler->FindRoom(kChessRoom)->StartGame(4);
  auto lisi = Enter(kChessRoom, kLisi);
  lisi->Send(3, 3, SitRequest(4, 1));
  const Packet* refused = lisi->WaitFor(3, 103);
  ASSERT_NE(refused, nullptr);
  // A new player is refused a chair at the playing table.
  EXPECT_EQ(FailureText(*refused), U16("此游戏桌已经开始游戏了，不能加入！"));

  // Rule 0x10: the hundred-player table is joined while it plays.
  m_handler->FindRoom(kHundredRoom)->StartGame(0);
  auto sunqi = Enter(kHundredRoom, kSunqi);
  // With rule 0x10 the playing table still takes a player at chair 5.
  sunqi->Send(3, 3, SitRequest(0, 5));
  const Packet* sat = sunqi->WaitForStatus(kSunqi.userId);
  ASSERT_NE(sat, nullptr);
  EXPECT_EQ(sat->As<UserStatusRecord>().wChairID, 5);
}

TEST_F(GameServerTest, AnyChairOfAHundredPlayerTableIsChosenByTheServer) {
  Start();
  auto zhangsan = Enter(kHundredRoom, kZhangsan);
  auto lisi = Enter(kHundredRoom, kLisi);
  // The first user takes chair 0 of the only table.
  zhangsan->Send(3, 3, SitRequest(0, 0));
  ASSERT_NE(lisi->WaitForStatus(kZhangsan.userId), nullptr);
  // kAnyChair leaves the choice of chair to the server.
  lisi->Send(3, 3, SitRequest(0, kAnyChair));
  const Packet* sat = zhangsan->WaitForStatus(kLisi.userId);
  ASSERT_NE(sat, nullptr);
  const auto status = sat->As<UserStatusRecord>();
  EXPECT_EQ(+status.wTableID, 0);
  // Chair 0 is taken, so the first free chair is 1.
  EXPECT_EQ(+status.wChairID, 1);  // the first free chair; never the virtual one
  EXPECT_EQ(+status.cbUserStatus, kUserStatusSit);
}

TEST_F(GameServerTest, AHiddenRoomSeatsItsPlayersItself) {
  Start();
  auto zhangsan = Enter(kHiddenRoom, kZhangsan);
  auto lisi = Enter(kHiddenRoom, kLisi);
  // An invalid table and chair ask the hidden room to pick a seat.
  zhangsan->Send(3, 3, SitRequest(kInvalidTable, kInvalidChair));
  const Packet* first = lisi->WaitForStatus(kZhangsan.userId);
  ASSERT_NE(first, nullptr);
  lisi->Send(3, 3, SitRequest(kInvalidTable, kInvalidChair));
  // The second player's seat is read from the other player's packets.
  const Packet* second = zhangsan->WaitForStatus(kLisi.userId);
  ASSERT_NE(second, nullptr);
  // The second player is seated with the one already waiting.
  EXPECT_EQ(second->As<UserStatusRecord>().wTableID, first->As<UserStatusRecord>().wTableID);
  EXPECT_NE(second->As<UserStatusRecord>().wChairID, first->As<UserStatusRecord>().wChairID);
}

TEST_F(GameServerTest, ARuleRequestLocksAndUnlocksTheTableOfItsSender) {
  Start();
  auto zhangsan = Enter(kGobangRoom, kZhangsan);
  auto lisi = Enter(kGobangRoom, kLisi);
  zhangsan->Send(3, 3, SitRequest(9, 0));
  ASSERT_NE(lisi->WaitForStatus(kZhangsan.userId), nullptr);
  // A rule request record, followed for a non-empty password by one extension of type 1: size (n +
  // 1) × 2, so "abc" gives 8 bytes.
  auto rule = [](std::u16string_view password) {
    Bytes out = BytesOf(RuleRequestRecord{});
    if (!password.empty()) {
      Bytes ext = BytesOf(ExtensionHead{static_cast<std::uint16_t>((password.size() + 1) * 2), 1});
      out.insert(out.end(), ext.begin(), ext.end());
      // Text makes a string that the terminating zero can be appended to before encoding.
      for (char16_t c : Text(password) + u'\0') {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
      }
    }
    return out;
  };
  // Sets password "abc" on the sender's table 9, which locks it.
  zhangsan->Send(3, 1, rule(u"abc"));
  const Packet* locked = lisi->WaitFor(4, 101);
  ASSERT_NE(locked, nullptr);
  EXPECT_EQ(locked->As<TableStatusRecord>().wTableID, 9);
  EXPECT_EQ(locked->As<TableStatusRecord>().cbTableLock, 1);
  // A near-miss password is refused with a request failure.
  lisi->Send(3, 3, SitRequest(9, 1, u"abd"));
  ASSERT_NE(lisi->WaitFor(3, 103), nullptr);
  lisi->Send(3, 3, SitRequest(9, 1, u"abc"));
  ASSERT_NE(lisi->WaitForStatus(kLisi.userId), nullptr);

  // A rule request with no extension unlocks the table.
  zhangsan->Send(3, 1, rule(u""));
  const Packet* open = lisi->WaitFor(4, 101);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->As<TableStatusRecord>().cbTableLock, 0);

  // An extension that runs past the payload is not applied.
  Bytes broken = rule(u"xyz");
  // Dropping the last byte leaves 7 bytes where the extension claims 8.
  broken.pop_back();
  zhangsan->Send(3, 1, broken);
  // No table status is broadcast for the broken request.
  EXPECT_TRUE(lisi->Settle().empty());
  // Table 9 stays unlocked, as the step above left it.
  EXPECT_FALSE(m_handler->FindRoom(kGobangRoom)->IsLocked(9));
}

TEST_F(GameServerTest, OnlyATablemateMayExpelAndLookersOnNeedAPlayer) {
  Start();
  auto zhangsan = Enter(kGobangRoom, kZhangsan);
  auto lisi = Enter(kGobangRoom, kLisi);
  auto sunqi = Enter(kGobangRoom, kSunqi);
  zhangsan->Send(3, 3, SitRequest(3, 0));
  lisi->Send(3, 3, SitRequest(3, 1));
  ASSERT_NE(sunqi->WaitForStatus(kZhangsan.userId), nullptr);
  ASSERT_NE(sunqi->WaitForStatus(kLisi.userId), nullptr);

  // Table 4 has nobody seated to watch.
  sunqi->Send(3, 2, BytesOf(LookOnRequest{4, 0}));  // nobody at table 4
  const Packet* refused = sunqi->WaitFor(3, 103);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(FailureText(*refused), U16("此位置还没有玩家，不能旁观！"));

  // Sunqi is not at table 3: his expel is ignored.
  zhangsan->Settle();
  // The expel comes from a user who is not at table 3.
  sunqi->Send(3, 7, BytesOf(ExpelRequest{3, 1, kSunqi.userId, kLisi.userId}));
  EXPECT_TRUE(zhangsan->Settle().empty());
  // The same expel from the tablemate at chair 0 frees the second player.
  zhangsan->Send(3, 7, BytesOf(ExpelRequest{3, 1, kZhangsan.userId, kLisi.userId}));
  const Packet* expelled = sunqi->WaitForStatus(kLisi.userId);
  ASSERT_NE(expelled, nullptr);
  EXPECT_EQ(expelled->As<UserStatusRecord>().cbUserStatus, kUserStatusFree);
}

TEST_F(GameServerTest, ChatReachesEveryoneWithTheRealSender) {
  Start();
  auto zhangsan = Enter(kChessRoom, kZhangsan);
  auto lisi = Enter(kChessRoom, kLisi);
  zhangsan->Send(3, 201, Chat(kLisi.userId, u"大家好"));  // a user field naming lisi changes nothing
  for (RoomClient* client : {zhangsan.get(), lisi.get()}) {
    const Packet* line = client->WaitFor(3, 201);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->As<ChatHead>().dwSendUserID, kZhangsan.userId);
    // The chat colour is passed on as sent.
    EXPECT_EQ(line->As<ChatHead>().dwChatColor, 0x00FF00u);
    EXPECT_EQ(ChatText(*line), u"大家好");
  }

  // Malformed lines are dropped without an answer.
  Bytes wrongLength = Chat(0, u"你好");
  // One extra byte makes the payload disagree with the declared length.
  wrongLength.push_back(0);
  // 128 characters is too long a chat line.
  Bytes tooLong = Chat(0, std::u16string(128, u'长'));
  // Along with a bare 9-byte payload and an empty line, all four are dropped.
  for (const Bytes& bad : {wrongLength, tooLong, Bytes(9, 0), Chat(0, u"")}) {
    zhangsan->Send(3, 201, bad);
  }
  zhangsan->Send(3, 201, Chat(0, u"再见"));
  // The first line the other user gets is the valid one, so all four bad lines were dropped.
  const Packet* next = lisi->WaitFor(3, 201);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(ChatText(*next), u"再见");
  // Nothing else followed, not even a refusal.
  EXPECT_TRUE(lisi->Settle().empty());
}

TEST_F(GameServerTest, ChatIsLimitedToFiveLinesASecond) {
  Start();
  auto zhangsan = Enter(kChessRoom, kZhangsan);
  auto lisi = Enter(kChessRoom, kLisi);
  // Six lines in one instant of the test clock: the first five pass and the sixth is refused.
  for (int i = 0; i < 6; ++i) zhangsan->Send(3, 201, Chat(0, u"刷屏"));
  const Packet* tooFast = zhangsan->WaitFor(3, 103);
  ASSERT_NE(tooFast, nullptr);
  EXPECT_EQ(FailureText(*tooFast), U16("您说话太快了，请稍后再说！"));
  const auto lines = [](const std::vector<Packet>& packets) {
    return std::count_if(packets.begin(), packets.end(), [](const Packet& p) { return p.Is(3, 201); });
  };
  // Exactly five lines reach the listener within 200 ms.
  EXPECT_EQ(lines(lisi->Settle(200)), 5);
  m_now += 1000;  // a second later he may talk again
  zhangsan->Send(3, 201, Chat(0, u"好了"));
  ASSERT_NE(lisi->WaitFor(3, 201), nullptr);
}

TEST_F(GameServerTest, MalformedSeatRequestsGetAnEmptyFailure) {
  Start();
  auto zhangsan = Enter(kChessRoom, kZhangsan);
  // Sub 3 is the sit request with 69 or 71 bytes, sub 2 the look-on with 3 bytes and sub 4 the
  // stand-up with 4 bytes.
  const std::pair<std::uint16_t, Bytes> requests[] = {
      {3, Bytes(69, 0)}, {3, Bytes(71, 0)}, {2, Bytes(3, 0)}, {4, Bytes(4, 0)}};
  for (const auto& [sub, payload] : requests) {
    SCOPED_TRACE(sub);
    zhangsan->Send(3, sub, payload);
    const Packet* failure = zhangsan->WaitFor(3, 103);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->As<RoomFailureHead>().lErrorCode, kRequestMalformed);
    EXPECT_EQ(failure->payload.size(), 6u);  // the code and an empty text
  }
  // Before a room logon, commands are ignored.
  RoomClient stranger(m_server->Port());
  ASSERT_TRUE(stranger.Link());
  stranger.Send(3, 3, SitRequest(0, 0));
  // Its sit request gets no answer and the connection stays open.
  EXPECT_TRUE(stranger.Settle().empty());
  EXPECT_FALSE(stranger.Closed());
}

TEST_F(GameServerTest, FullRoomsRefuseMoreClients) {
  // At most 1 client per room and 2 served clients in all.
  Start(DemoWorld(), {.maxRoomClients = 1, .maxClients = 2});
  std::vector<std::unique_ptr<RoomClient>> clients;
  clients.push_back(Enter(kChessRoom, kZhangsan));
  struct Case {
    std::uint16_t room;
    Account account;
    bool served;
  };
  // The chess room is full with one; the gobang room takes the second served client; the hidden
  // room would be a third in all and is refused.
  const Case cases[] = {{kChessRoom, kLisi, false}, {kGobangRoom, kLisi, true}, {kHiddenRoom, kSunqi, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("room " + std::to_string(c.room));
    auto client = std::make_unique<RoomClient>(m_server->Port());
    ASSERT_TRUE(client->Link());
    client->SendLogon(c.room, c.account.userId, c.account.password);
    // Either answer ends the wait: failure 1/101 or logon finished 1/102.
    const Packet* answer =
        client->WaitForPacket([](const Packet& p) { return p.Is(1, 101) || p.Is(1, 102); });
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->Is(1, 102), c.served);
    if (!c.served) {
      EXPECT_EQ(answer->As<RoomFailureHead>().lErrorCode, kRoomLogonFull);
    }
    // Each client stays open until the test ends; the refused chess client is still connected when
    // the gobang client is served, so refused connections do not count against the overall limit.
    clients.push_back(std::move(client));
  }
}

TEST_F(GameServerTest, BotsMoveOnTheirTimer) {
  // A 10 ms bot interval, so a move comes soon after entering.
  Start(DemoWorld(), {.botSeconds = 0.01});
  auto zhangsan = Enter(kGobangRoom, kZhangsan);
  // Room 4's first bot id; its 4 bots have the next 4 ids.
  const std::uint32_t firstBot = kBotUserIdBase + kGobangRoom * kBotIdsPerRoom;
  const Packet* move = zhangsan->WaitForPacket([&](const Packet& p) {
    // 3/102 user status from one of room 4's bots is a bot move.
    return (p.Is(3, 102) && p.As<UserStatusRecord>().dwUserID >= firstBot &&
            p.As<UserStatusRecord>().dwUserID < firstBot + 4);
  });
  ASSERT_NE(move, nullptr);
}

TEST(RoomBotsTest, BotsDoEverythingButTakeTheChairAPlayerWaitsBeside) {
  LoginWorld world = DemoWorld();
  WorldRoom& settings = *RoomOf(world, kGobangRoom);
  // Three tables without passwords and five bots keep the room small enough for every bot action
  // to be seen.
  settings.tables = 3;
  settings.tablePasswords.clear();
  settings.bots = 5;

  struct Recorder : RoomEvents {
    std::set<int> statuses;
    int entered = 0, playing = 0;
    // Counts every entry, bots and players alike.
    void OnUserEntered(GameRoom&, const RoomUser&) override { ++entered; }
    void OnUserStatus(GameRoom&, const RoomUser& user) override {
      // Only bots' statuses are collected.
      if (user.bot) statuses.insert(user.status);
    }
    void OnTableStatus(GameRoom& room, std::uint16_t table) override {
      // Counts table status events that find the table playing.
      playing += room.IsPlaying(table) ? 1 : 0;
    }
    // Packets to users are dropped; the test watches room events only.
    void SendToUser(GameRoom&, std::uint32_t, std::uint16_t, std::uint16_t,
                    std::span<const std::uint8_t>) override {}
  } recorder;
  GameRoom room(settings, recorder);
  // The bots are built with seed 7 and enter the room on construction.
  RoomBots bots(room, 7);
  EXPECT_EQ(recorder.entered, 5);
  RoomUser player;
  player.userId = kZhangsan.userId;
  player.score.lScore = 100;
  ASSERT_TRUE(room.Enter(player));
  // The player waits alone at chair 0 of table 1.
  ASSERT_TRUE(room.SitDown(player.userId, 1, 0, {}).Granted());

  // 400 bot actions, each checked as it happens.
  for (int i = 0; i < 400; ++i) {
    ASSERT_TRUE(bots.Act());
    // ChairUser gives 0 for an empty chair; chair 1 of table 1 must stay empty.
    ASSERT_EQ(room.ChairUser(1, 1), 0u) << "a bot took the chair beside the waiting player";
    for (std::uint16_t t = 0; t < room.TableCount(); ++t) {
      if (room.IsPlaying(t)) {
        // A table that plays has PlayerCount zero.
        EXPECT_EQ(room.PlayerCount(t), 0);
      }
    }
  }
  // Over the run bots left, were free, sat and played.
  EXPECT_EQ(recorder.statuses,
            (std::set<int>{kUserStatusNone, kUserStatusFree, kUserStatusSit, kUserStatusPlaying}));
  // 5 bots and the player make 6 entries, so more than 6 means bots entered again after leaving.
  EXPECT_GT(recorder.entered, 6);  // bots came back
  EXPECT_GT(recorder.playing, 0);  // a table of bots played
}

TEST(RoomBotsTest, BotsAreMadeFromTheRoom) {
  // Room 7, kind 201, sitting from 1000, with 50 bots.
  WorldRoom room{.id = 7, .kind = 201, .name = "r", .minSitScore = 1000, .bots = 50};
  const auto bots = RoomBots::MakeBots(room, 3);
  ASSERT_EQ(bots.size(), 50u);
  std::set<std::u16string> names;
  int members = 0;
  for (std::uint16_t i = 0; i < bots.size(); ++i) {
    // Bot ids are 900000 + room id × 100 + index: 900700 for the first bot of room 7.
    EXPECT_EQ(bots[i].userId, 900000u + 7 * 100 + i);
    EXPECT_TRUE(bots[i].bot);
    EXPECT_LE(bots[i].faceId, 12);
    // Each bot's score meets the room's minimum for sitting.
    EXPECT_GE(+bots[i].score.lScore, 1000);
    names.insert(bots[i].nickname);
    members += bots[i].memberOrder != 0 ? 1 : 0;
  }
  EXPECT_EQ(names.size(), 50u);  // unique nicknames even beyond the list
  EXPECT_EQ(names.count(u"棋乐无穷"), 1u);
  // Some bots are members, but fewer than half of the 50.
  EXPECT_GT(members, 0);
  EXPECT_LT(members, 25);
  EXPECT_EQ(+RoomBots::MakeBots(room, 3)[9].score.lScore, +bots[9].score.lScore);  // the seed decides
}

TEST_F(GameServerTest, OperatorCommandsReachTheRoom) {
  Start();
  auto zhangsan = Enter(kGobangRoom, kZhangsan);
  auto lisi = Enter(kGobangRoom, kLisi);
  auto other = Enter(kChessRoom, kSunqi);
  std::vector<std::string> answers;
  // Console answers to the operator go to `answers`.
  AdminConsole console(*m_handler, [&](const std::string& line) { answers.push_back(line); });

  // Room 4, flags 0x0101 and the rest of the line as text, its inner spaces kept and the final
  // newline not included.
  EXPECT_EQ(console.HandleLine("system 4 0x0101 服务器将于 十分钟后 维护\n"), "ok: system to room 4");
  for (RoomClient* client : {zhangsan.get(), lisi.get()}) {
    const Packet* message = client->WaitFor(1000, 1);
    ASSERT_NE(message, nullptr);
    const auto head = message->As<SystemMessageHead>();
    EXPECT_EQ(+head.wType, 0x0101);
    // A 4-byte head, then wLength UTF-16 code units.
    EXPECT_EQ(message->payload.size(), 4u + 2 * +head.wLength);
    EXPECT_EQ(ReadWireText(message->payload.data() + 4, +head.wLength), U16("服务器将于 十分钟后 维护"));
  }
  // The user in the chess room gets no packet.
  EXPECT_TRUE(other->Settle().empty());  // another room hears nothing

  // A room message goes out as 3/202.
  EXPECT_EQ(console.HandleLine("message 4 欢迎光临"), "ok: message to room 4");
  const Packet* message = lisi->WaitFor(3, 202);
  ASSERT_NE(message, nullptr);
  ASSERT_EQ(message->payload.size(), sizeof(RoomMessageRecord));
  EXPECT_EQ(message->As<RoomMessageRecord>().wMessageKind, 1);
  // The message text starts at offset 6 and holds up to 256 code units.
  EXPECT_EQ(ReadWireText(message->payload.data() + 6, 256), U16("欢迎光临"));

  struct Horn {
    const char* line;
    std::uint32_t kind;
  };
  // "horn" sends kHornKindSmall and "bighorn" sends kind 1, with the same name and text.
  for (const Horn& h :
       {Horn{"horn 4 管理员 今晚有比赛", kHornKindSmall}, Horn{"bighorn 4 管理员 今晚有比赛", 1}}) {
    EXPECT_EQ(console.HandleLine(h.line).rfind("ok:", 0), 0u) << h.line;
    const Packet* horn = lisi->WaitFor(3, 303);
    ASSERT_NE(horn, nullptr);
    ASSERT_EQ(horn->payload.size(), sizeof(HornRecord));
    EXPECT_EQ(horn->As<HornRecord>().dwHornKind, h.kind);
    // The sender name starts at offset 10 and holds up to 32 code units; the text follows at 10 +
    // 64 = 74 and holds up to 128.
    EXPECT_EQ(ReadWireText(horn->payload.data() + 10, 32), U16("管理员"));
    EXPECT_EQ(ReadWireText(horn->payload.data() + 74, 128), U16("今晚有比赛"));
  }

  // Kicking user 1002 from room 4 answers with the user and room.
  EXPECT_EQ(console.HandleLine("kick 4 1002"), "ok: kick 1002 from room 4");
  const Packet* kicked = lisi->WaitFor(1000, 1);
  ASSERT_NE(kicked, nullptr);
  // 0x0102 is the system message type the kicked user is sent before the close.
  EXPECT_EQ(kicked->As<SystemMessageHead>().wType, 0x0102);
  EXPECT_EQ(ReadWireText(kicked->payload.data() + 4, kicked->As<SystemMessageHead>().wLength),
            U16("您已被管理员请出房间"));
  EXPECT_TRUE(lisi->WaitClosed());
  const Packet* gone = zhangsan->WaitForStatus(kLisi.userId);
  ASSERT_NE(gone, nullptr);
  // The kicked user leaves the room with status none, as the others see.
  EXPECT_EQ(gone->As<UserStatusRecord>().cbUserStatus, kUserStatusNone);

  // Each faulty line and the start of the error it must get; 70000 does not fit the 16-bit flags,
  // and user 1002 is already gone after the kick above.
  const std::pair<const char*, const char*> faulty[] = {
      {"system 99 1 hello", "error: no room 99"},
      {"system 4 0xZZ hello", "error: system needs flags"},
      {"system 4 70000 hello", "error: system needs flags"},
      {"message 4", "error: message needs a text"},
      {"message", "error: message needs a room id"},
      {"horn 4 管理员", "error: horn needs a name and a text"},
      {"kick 4 1002", "error: user 1002 is not connected to room 4"},
      {"kick 4 lisi", "error: kick needs a user id"},
      {"shout 4 hi", "error: unknown command shout"},
  };
  for (const auto& [line, answer] : faulty) {
    // Only the start of each answer is compared; the message calls HandleLine again to show the
    // whole answer.
    EXPECT_EQ(console.HandleLine(line).rfind(answer, 0), 0u) << line << " → " << console.HandleLine(line);
  }
  // A line of spaces gets an empty answer.
  EXPECT_EQ(console.HandleLine("   "), "");
}

TEST(RoomWorldTest, RoomLayoutsAreReadWithTheirDefaults) {
  std::string error;
  // Room 1 sets a server type, room 2 sets only its kind and name, and room 3 sets every field.
  const auto world = ParseWorld(R"({
    "botSeconds": 0.5,
    "types": [{"id": 1, "name": "t"}],
    "kinds": [{"id": 101, "type": 1, "name": "象棋", "process": "a.exe"},
              {"id": 201, "type": 1, "name": "斗地主", "process": "b.exe"},
              {"id": 204, "type": 1, "name": "十三张", "process": "c.exe"}],
    "rooms": [{"id": 1, "kind": 101, "name": "a", "serverType": 1},
              {"id": 2, "kind": 201, "name": "b"},
              {"id": 3, "kind": 204, "name": "c", "serverType": 1, "roomType": 4, "tables": 7, "chairs": 6,
               "rule": 1048592, "columns": 3, "properties": 2, "tablePasswords": {"0": "pw", "6": "密码"},
               "bots": 0, "closed": true, "match": true}]})",
                                error);
  ASSERT_TRUE(world) << error;
  EXPECT_EQ(world->botSeconds, 0.5);
  struct Case {
    std::uint16_t tables, chairs, type;
    std::uint32_t rule;
    std::uint8_t columns, properties;
    std::size_t passwords;
    std::uint16_t bots;
    bool closed, match;
  };
  // Rooms that leave them out get 20 tables and 4 bots; kind 201 has 3 chairs; without a
  // serverType the config type is 0; rule 1048592 is 0x100010.
  const Case expected[] = {{20, 2, 1, 0, 0, 0, 0, 4, false, false},
                           {20, 3, 0, 0, 0, 0, 0, 4, false, false},
                           {7, 6, 4, 0x100010, 3, 2, 2, 0, true, true}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const WorldRoom& r = world->rooms[i];
    const Case& c = expected[i];
    EXPECT_EQ(r.tables, c.tables);
    EXPECT_EQ(RoomChairs(r), c.chairs);
    EXPECT_EQ(RoomConfigType(r), c.type);
    EXPECT_EQ(r.rule, c.rule);
    EXPECT_EQ(r.columns, c.columns);
    EXPECT_EQ(r.properties, c.properties);
    EXPECT_EQ(r.tablePasswords.size(), c.passwords);
    EXPECT_EQ(r.bots, c.bots);
    EXPECT_EQ(r.closed, c.closed);
    EXPECT_EQ(r.match, c.match);
  }
  EXPECT_EQ(world->rooms[2].tablePasswords.at(6), "密码");
  EXPECT_EQ(world->rooms[0].serverType, 1);  // the catalogue keeps its own type
}

TEST(RoomWorldTest, FaultyRoomLayoutsAreRefusedWithTheReason) {
  // The types and kinds every case shares; each case adds its own rest.
  const std::string head = R"({"types": [{"id": 1, "name": "t"}],
    "kinds": [{"id": 5, "type": 1, "name": "k", "process": "k.exe"}],)";
  struct Case {
    const char* rest;
    const char* reason;
  };
  // Each faulty input with part of the reason the error must contain; the last case uses id 900301
  // = 900000 + 3 × 100 + 1, the second bot of room 3.
  const Case cases[] = {
      {R"("rooms": [{"id": 3, "kind": 5, "name": "r", "tables": 0}]})",
       "\"tables\" must be a whole number from 1 to 1024"},
      {R"("rooms": [{"id": 3, "kind": 5, "name": "r", "tables": 1025}]})", "\"tables\""},
      {R"("rooms": [{"id": 3, "kind": 5, "name": "r", "chairs": 301}]})",
       "\"chairs\" must be a whole number from 1 to 300"},
      {R"("rooms": [{"id": 3, "kind": 5, "name": "r", "columns": 33}]})", "\"columns\""},
      {R"("rooms": [{"id": 3, "kind": 5, "name": "r", "properties": 129}]})", "\"properties\""},
      {R"("rooms": [{"id": 3, "kind": 5, "name": "r", "bots": 51}]})", "\"bots\""},
      {R"("rooms": [{"id": 3, "kind": 5, "name": "r", "closed": 1}]})", "\"closed\" must be true or false"},
      {R"("rooms": [{"id": 3, "kind": 5, "name": "r", "rule": -1}]})", "\"rule\""},
      {R"("rooms": [{"id": 3, "kind": 5, "name": "r", "tablePasswords": ["1"]}]})", "must be an object"},
      {R"("rooms": [{"id": 3, "kind": 5, "name": "r", "tablePasswords": {"one": "1"}}]})",
       "names table \"one\""},
      {R"("rooms": [{"id": 3, "kind": 5, "name": "r", "tablePasswords": {"1": ""}}]})",
       "needs a text of 1 to 32"},
      {R"("rooms": [{"id": 3, "kind": 5, "name": "r", "tables": 2, "tablePasswords": {"2": "x"}}]})",
       "room 3 locks table 2, which it does not have"},
      {R"("botSeconds": "fast", "rooms": []})", "\"botSeconds\" must be a number"},
      {R"("accounts": [{"account": "a", "password": "p", "userId": 900301, "nickname": "n"}],
          "rooms": [{"id": 3, "kind": 5, "name": "r"}]})",
       "has the user id of a bot of room 3"},
  };
  for (const auto& c : cases) {
    std::string error;
    // Every faulty input is refused and its error names the reason.
    EXPECT_FALSE(ParseWorld(head + c.rest, error)) << c.rest;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(RoomWorldTest, TheDemoWorldHasTheRoomsTheHallIsShownWith) {
  LoginWorld world = DemoWorld();
  for (const WorldRoom& room : world.rooms) {
    const std::uint16_t type = RoomConfigType(room);
    // A config type of 1, or one with any of the bits 0x2, 0x4 or 0x8 set, is required for a room
    // to load levels.
    EXPECT_TRUE(type == 1 || (type & 0xE) != 0) << "room " << room.id << " would load no levels";
  }
  const WorldRoom& hundred = *RoomOf(world, kHundredRoom);
  EXPECT_EQ(hundred.name, "斗地主百人场");
  EXPECT_EQ(hundred.kind, 201);
  EXPECT_EQ(RoomChairs(hundred), 300);
  EXPECT_EQ(hundred.bots, 30);
  EXPECT_EQ(RoomOf(world, kGobangRoom)->tablePasswords.at(2), "1234");
  EXPECT_EQ(RoomOf(world, kHiddenRoom)->rule, kRuleHideUsers);
  EXPECT_TRUE(RoomOf(world, kMatchRoom)->match);
  ASSERT_NE(world.FindUser(kZhaoliu.userId), nullptr);
  EXPECT_EQ(world.FindUser(kZhaoliu.userId)->account, "zhaoliu");
  EXPECT_EQ(world.FindUser(kSunqi.userId)->score, 9000000);
  // The stored password digest matches the digest of the right password and not of a shortened
  // one.
  EXPECT_TRUE(MatchesPasswordDigest(*world.FindUser(kSunqi.userId), CKQEncrypt::PasswordDigest(u"sq123456")));
  EXPECT_FALSE(MatchesPasswordDigest(*world.FindUser(kSunqi.userId), CKQEncrypt::PasswordDigest(u"sq12345")));
}

// zenvo-devserver as a process: its game port, the client configuration that names it, and a
// console whose input has ended.
TEST(GameServerProcessTest, TheGamePortIsPrintedAndWrittenForTheClient) {
  const std::string dir = test::FreshDirectory("game-config");
  const std::string out = dir + "/out.txt";
  // Standard input from /dev/null, so the console's input has ended before the first read;
  // standard error is discarded.
  const std::string command = "exec " + test::ShellQuote(test::ProgramBinDirectory() + "/zenvo-devserver") +
                              " --port 0 --keepalive-ms 0 --bot-seconds 0 --write-config " +
                              test::ShellQuote(dir) + " >" + test::ShellQuote(out) +
                              " 2>/dev/null </dev/null";
  auto process = platform::Process::Start("/bin/sh", {"-c", command});
  ASSERT_TRUE(process);
  std::string text;
  // Polls up to 500 times, 10 ms apart, until the "config " line appears in the output.
  for (int i = 0; i < 500 && text.find("config ") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    text = test::FileText(out);
  }
  const std::size_t at = text.find("game 127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << text;
  const auto port = static_cast<std::uint16_t>(std::stoi(text.substr(at + 15)));
  EXPECT_NE(text.find("login 127.0.0.1:"), std::string::npos);
  EXPECT_NE(port, kDefaultGamePort);  // --port 0 makes it ephemeral too

  // Points the configuration loader at the directory the server wrote its client configuration
  // into.
  platform::SetProgramDirectory(dir);
  CPlatformConfig config;
  ASSERT_TRUE(config.Load());
  // The configuration written for the client names the game port the server printed.
  EXPECT_EQ(config.GetGamePort(), port);

  RoomClient client(port);
  // The server still serves room logons after its console input has ended.
  EXPECT_TRUE(client.LogOn(kChessRoom, kZhaoliu.userId, kZhaoliu.password));
  process->Terminate();
}

}  // namespace
