// The channel: finding channels, the record format and its limits, deferred and immediate
// records, both sending modes, the worker's shutdown while it is busy, the process a channel
// hears, and a game client built on libConduix.so alone talking to the hall both ways.
#include <elf.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "channel/IODlg.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "platform/Process.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo;
using namespace zenvo::channel;

namespace {

// A record as the notify received it: the type and a byte copy of the payload, with a defaulted ==
// for comparing whole vectors.
struct Record {
  std::int32_t type;
  std::string payload;
  bool operator==(const Record&) const = default;
};

class RecordingNotify : public IConduixNotify {
 public:
  std::vector<Record> records;
  // A null payload is stored as empty, whatever length comes with it.
  void OnChannelRecord(std::int32_t type, const void* payload, std::uint32_t length) override {
    records.push_back(
        {type, std::string(static_cast<const char*>(payload), payload != nullptr ? length : 0)});
  }
  // Records arrive through message handling, so this pumps messages until enough have come or the
  // timeout passes.
  bool WaitFor(std::size_t count, int timeoutMs = 10000) {
    return platform::PumpUntil([&] { return records.size() >= count; }, timeoutMs);
  }
  // Keeps only the given types, in their order of arrival.
  std::vector<Record> OfTypes(const std::set<std::int32_t>& types) const {
    std::vector<Record> out;
    for (const Record& r : records) {
      if (types.count(r.type) != 0) out.push_back(r);
    }
    return out;
  }
};

// The copy-data block of a record.
std::vector<std::uint8_t> RecordBytes(std::int32_t type, std::size_t payloadSize) {
  // Every byte starts as the fill value, and only the first four are then overwritten with the
  // type, so each payload byte of a record built here is that fill byte, the value the tests
  // expect back.
  std::vector<std::uint8_t> bytes(kRecordHeadSize + payloadSize, 0x5A);
  // The type is copied at offset 0 in host byte order.
  std::memcpy(bytes.data(), &type, sizeof type);
  return bytes;
}

void Pump(int ms = 50) {
  // The predicate is never true, so messages run for the whole ms.
  platform::PumpUntil([] { return false; }, ms);
}

// A channel id no other test process uses.
std::int32_t FreshId() {
  // The pid-based base keeps test processes apart and the counter keeps ids within one process
  // apart: for pid 123456, the third call gives 1000000000 + 23456 × 100 + 3 = 1002345603.
  static std::int32_t next = 0;
  return 1000000000 + (static_cast<std::int32_t>(::getpid()) % 100000) * 100 + ++next;
}

bool ProcessGone(int pid) {
  // Signal 0 only probes for the process; ESRCH means no such process exists.
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

TEST(ChannelTest, ChannelsAreFoundByTheirId) {
  RecordingNotify notify;
  const std::int32_t id = FreshId();
  auto channel = CreateChannel(&notify, id, kConduixDirect);
  ASSERT_NE(channel, nullptr);
  // The channel's window title is its id in decimal.
  EXPECT_EQ(platform::WindowTitle(channel->GetWindow()), std::to_string(id));
  EXPECT_EQ(channel->FindChannelById(id), channel->GetWindow());
  EXPECT_EQ(channel->FindChannelById(0), 0u);
  EXPECT_EQ(channel->FindChannelById(FreshId()), 0u);

  // By the title of a peer's top-level window: the channel is the window titled with that
  // window's handle.
  platform::MessageWindow main("GameMain", "视频斗地主-主窗口", [](auto, auto, auto) { return 0; });
  // The second window's title is the first window's handle in decimal, which is how the channel is
  // found from the first window's title.
  platform::MessageWindow named({}, std::to_string(static_cast<std::int64_t>(main.Handle())),
                                [](auto, auto, auto) { return 0; });
  EXPECT_EQ(channel->FindChannelByTitle("视频斗地主-主窗口"), named.Handle());
  EXPECT_EQ(channel->FindChannelByTitle("没有这个窗口"), 0u);
  EXPECT_EQ(channel->FindChannelByTitle(""), 0u);
  // Empty and null titles find nothing.
  EXPECT_EQ(channel->FindChannelByTitle(nullptr), 0u);
}

TEST(ChannelTest, RecordsAreCheckedBeforeAnythingIsTaken) {
  RecordingNotify notify;
  auto receiver = CreateChannel(&notify, FreshId(), kConduixDirect);
  ASSERT_NE(receiver, nullptr);
  platform::MessageWindow sender({}, {}, [](auto, auto, auto) { return 0; });
  struct Case {
    std::size_t size;  // copy-data bytes
    bool accepted;
  };
  // Blocks shorter than the four-byte type are refused; exactly four bytes are a type with an
  // empty payload; anything above kMaxRecord is refused.
  const Case cases[] = {{0, false},
                        {3, false},
                        {4, true},
                        {5, true},
                        {kMaxRecord, true},
                        {kMaxRecord + 1, false},
                        {kMaxRecord * 50, false}};
  std::size_t accepted = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // The buffer has at least four bytes, so copying the type stays in bounds for sizes 0 and 3;
    // only c.size bytes are sent.
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(c.size, 4), 0x33);
    // The type equals the block size, so each accepted record can be told apart: size 5 gives type
    // 5 with one payload byte.
    const std::int32_t type = static_cast<std::int32_t>(c.size);
    std::memcpy(bytes.data(), &type, sizeof type);
    const std::size_t refusedBefore = receiver->RefusedRecords();
    const platform::LResult result =
        platform::SendCopyData(receiver->GetWindow(), sender.Handle(), kRecordDeferred, bytes.data(),
                               static_cast<std::uint32_t>(c.size));
    EXPECT_EQ(result != 0, c.accepted);
    EXPECT_EQ(receiver->RefusedRecords(), refusedBefore + (c.accepted ? 0 : 1));
    accepted += c.accepted;
    // The queue grows by one for each accepted block only.
    EXPECT_EQ(receiver->QueuedInbound(), accepted) << "a refused block is not queued";
  }
  ASSERT_TRUE(notify.WaitFor(3));
  ASSERT_EQ(notify.records.size(), 3u);
  EXPECT_EQ(notify.records[0], (Record{4, ""}));  // exactly the type: an empty payload
  // The one payload byte is the fill byte of the test's buffer.
  EXPECT_EQ(notify.records[1], (Record{5, "3"}));
  // A block of kMaxRecord bytes carries kMaxRecordPayload bytes of payload once the head is
  // removed.
  EXPECT_EQ(notify.records[2].payload.size(), kMaxRecordPayload);
}

TEST(ChannelTest, DeferredRecordsComeOnePerPostedMessageAndImmediateOnesAtOnce) {
  RecordingNotify notify;
  auto receiver = CreateChannel(&notify, FreshId(), kConduixDirect);
  ASSERT_NE(receiver, nullptr);
  platform::MessageWindow sender({}, {}, [](auto, auto, auto) { return 0; });
  auto send = [&](std::uint32_t kind, std::int32_t type) {
    auto bytes = RecordBytes(type, 2);
    return platform::SendCopyData(receiver->GetWindow(), sender.Handle(), kind, bytes.data(),
                                  static_cast<std::uint32_t>(bytes.size()));
  };
  EXPECT_EQ(send(kRecordDeferred, 1), 1);
  EXPECT_EQ(send(kRecordDeferred, 2), 1);
  EXPECT_TRUE(notify.records.empty()) << "deferred records wait for their posted message";
  // A block of kind 0x0101 reaches the notify inside the send itself, ahead of the two queued
  // deferred records.
  EXPECT_EQ(send(0x0101, 3), 1);
  EXPECT_EQ(notify.records, (std::vector<Record>{{3, "ZZ"}})) << "an immediate record overtakes the queue";

  // Each 0x0469 message hands on exactly one record.
  EXPECT_EQ(receiver->QueuedInbound(), 2u);
  // A synchronous kWmChannelRecord hands on exactly one queued record, the oldest, before it
  // returns.
  platform::SendMessage(receiver->GetWindow(), kWmChannelRecord, receiver->GetWindow(), 6);
  EXPECT_EQ(receiver->QueuedInbound(), 1u);
  EXPECT_EQ(notify.records.back(), (Record{1, "ZZ"}));
  // Pumping lets the remaining posted message deliver record 2.
  Pump();
  EXPECT_EQ(notify.records, (std::vector<Record>{{3, "ZZ"}, {1, "ZZ"}, {2, "ZZ"}}));
  EXPECT_EQ(receiver->QueuedInbound(), 0u);
}

TEST(ChannelTest, WithoutANotifyRecordsAreAcceptedAndDropped) {
  auto receiver = CreateChannel(nullptr, FreshId(), kConduixDirect);
  ASSERT_NE(receiver, nullptr);
  platform::MessageWindow sender({}, {}, [](auto, auto, auto) { return 0; });
  auto bytes = RecordBytes(9, 10);
  // With no notify, both kinds of block are accepted, nothing is queued and nothing is refused.
  for (std::uint32_t kind : {kRecordDeferred, 0x0101u}) {
    EXPECT_EQ(platform::SendCopyData(receiver->GetWindow(), sender.Handle(), kind, bytes.data(),
                                     static_cast<std::uint32_t>(bytes.size())),
              1);
  }
  EXPECT_EQ(receiver->QueuedInbound(), 0u);
  EXPECT_EQ(receiver->RefusedRecords(), 0u);
}

TEST(ChannelTest, SendingByMode) {
  RecordingNotify notify;
  auto receiver = CreateChannel(&notify, FreshId(), kConduixDirect);
  ASSERT_NE(receiver, nullptr);
  const std::string largest(kMaxRecordPayload, 'x');
  const std::string tooLarge(kMaxRecordPayload + 1, 'x');

  auto direct = CreateChannel(nullptr, FreshId(), kConduixDirect);
  // A target of 0 and a made-up handle value that names no window both fail.
  EXPECT_FALSE(direct->SendRecord(1, "a", 1, 0));
  EXPECT_FALSE(direct->SendRecord(1, "a", 1, (static_cast<std::uint64_t>(::getpid()) << 32) | 0xFFFFFF));
  // One byte over kMaxRecordPayload is refused before sending.
  EXPECT_FALSE(direct->SendRecord(1, tooLarge.data(), static_cast<std::uint32_t>(tooLarge.size()),
                                  receiver->GetWindow()));
  EXPECT_TRUE(direct->SendRecord(2, largest.data(), static_cast<std::uint32_t>(largest.size()),
                                 receiver->GetWindow()));
  // A negative type and a null, empty payload are allowed.
  EXPECT_TRUE(direct->SendRecord(-3, nullptr, 0, receiver->GetWindow()));

  // Any other mode sends nothing, except through SendRecordAny.
  auto other = CreateChannel(nullptr, FreshId(), 3);
  EXPECT_TRUE(other->SendRecord(4, "b", 1, receiver->GetWindow()));
  EXPECT_TRUE(other->SendRecordAny(5, "c", 1, receiver->GetWindow()));

  // Threaded: the worker delivers in order.
  auto threaded = CreateChannel(nullptr, FreshId(), kConduixThreaded);
  // The threaded mode has its worker running as soon as the channel is created.
  EXPECT_TRUE(threaded->IsWorkerRunning());
  for (int i = 0; i < 40; ++i) {
    const std::string payload = std::to_string(i);
    EXPECT_TRUE(threaded->SendRecord(100 + i, payload.data(), static_cast<std::uint32_t>(payload.size()),
                                     receiver->GetWindow()));
  }
  // 43 = the largest record, the -3 record and "c", plus the 40 threaded ones.
  ASSERT_TRUE(notify.WaitFor(3 + 40));
  ASSERT_EQ(notify.records.size(), 43u);
  EXPECT_EQ(notify.records[0].type, 2);
  EXPECT_EQ(notify.records[0].payload, largest);
  EXPECT_EQ(notify.records[1], (Record{-3, ""}));
  EXPECT_EQ(notify.records[2], (Record{5, "c"}));
  for (int i = 0; i < 40; ++i) EXPECT_EQ(notify.records[3 + i], (Record{100 + i, std::to_string(i)}));
  EXPECT_EQ(threaded->QueuedOutbound(), 0u);
}

// The worker is inside a send to a window of this process, which waits for this very thread,
// when the owner shuts the channel down: the worker is asked and waited for (the owner serves
// messages meanwhile), the in-flight record arrives, the queued ones never do.
TEST(ChannelTest, ShutdownWaitsForABusyWorkerAndDiscardsTheQueue) {
  std::vector<std::int32_t> delivered;
  // This window belongs to the test's thread, so its handler runs only while this thread processes
  // messages, and a send from the worker blocks until then.
  platform::MessageWindow target({}, {},
                                 [&](std::uint32_t message, platform::WParam, platform::LParam lParam) {
                                   if (message == platform::kWmCopyData) {
                                     const auto* data = reinterpret_cast<const platform::CopyData*>(lParam);
                                     std::int32_t type;
                                     std::memcpy(&type, data->data, sizeof type);
                                     delivered.push_back(type);
                                     return 1;
                                   }
                                   return 0;
                                 });
  auto channel = CreateChannel(nullptr, FreshId(), kConduixThreaded);
  ASSERT_NE(channel, nullptr);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(channel->SendRecord(i, "z", 1, target.Handle()));
  // No messages run here, so once the worker has taken a record it waits inside its send.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Sleeps instead of pumping, so the worker's first send cannot finish; waits until the worker
  // has taken one record (49 left) or 10 seconds pass.
  while (channel->QueuedOutbound() == 50 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(channel->QueuedOutbound(), 49u);
  EXPECT_TRUE(delivered.empty());

  // While the owner waits for the worker it serves messages, so the record in flight (type 0) is
  // delivered and the other 49 are discarded.
  EXPECT_TRUE(channel->Shutdown());
  EXPECT_FALSE(channel->IsWorkerRunning());
  EXPECT_EQ(channel->QueuedOutbound(), 0u);
  EXPECT_EQ(delivered, std::vector<std::int32_t>{0});
  // The sending side stays shut; the window is still there.
  EXPECT_TRUE(channel->SendRecord(99, "z", 1, target.Handle()));
  Pump(100);
  EXPECT_EQ(delivered, std::vector<std::int32_t>{0});
  EXPECT_TRUE(platform::IsWindow(channel->GetWindow()));
  EXPECT_TRUE(channel->Shutdown());  // twice is fine
}

TEST(ChannelTest, AChannelBoundToAProcessHearsNobodyElse) {
  RecordingNotify notify;
  auto receiver = CreateChannel(&notify, FreshId(), kConduixDirect);
  ASSERT_NE(receiver, nullptr);
  platform::MessageWindow sender({}, {}, [](auto, auto, auto) { return 0; });
  auto bytes = RecordBytes(1, 0);
  auto send = [&](platform::WindowHandle from) {
    return platform::SendCopyData(receiver->GetWindow(), from, 0x0101, bytes.data(),
                                  static_cast<std::uint32_t>(bytes.size()));
  };
  struct Case {
    std::int32_t acceptFrom;
    platform::WindowHandle from;
    bool heard;
  };
  const std::int32_t self = static_cast<std::int32_t>(::getpid());
  // Any process hears even a sender handle of 0; a process filter needs the sender's window to
  // belong to that process, so 0 is refused, as are another pid and kFromNoProcess.
  const Case cases[] = {{kFromAnyProcess, sender.Handle(), true},
                        {kFromAnyProcess, 0, true},
                        {self, sender.Handle(), true},
                        {self, 0, false},
                        {self + 1, sender.Handle(), false},
                        {kFromNoProcess, sender.Handle(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.acceptFrom) + " " + std::to_string(c.from));
    // The filter changes case by case on the same channel.
    receiver->AcceptOnlyFrom(c.acceptFrom);
    const std::size_t before = notify.records.size();
    EXPECT_EQ(send(c.from) != 0, c.heard);
    EXPECT_EQ(notify.records.size(), before + (c.heard ? 1 : 0));
  }
}

class ConduixPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hall channel's id is this process's pid, which each peer gets as its first argument.
    hall = CreateChannel(&notify, static_cast<std::int32_t>(::getpid()), kConduixDirect);
    ASSERT_NE(hall, nullptr);
    // The hall hears no one until a test names the peer's process.
    hall->AcceptOnlyFrom(kFromNoProcess);
  }
  void TearDown() override {
    // Each peer started is terminated with a 100 ms allowance.
    for (auto& p : peers) p->Terminate(100);
  }

  platform::Process* StartPeer(std::vector<std::string> args) {
    auto process = platform::Process::Start(zenvo::test::TestBinDirectory() + "/conduix_peer", args);
    // On failure the helper records a failure and returns null, which callers then stop on.
    EXPECT_NE(process, nullptr);
    if (!process) return nullptr;
    peers.push_back(std::move(process));
    return peers.back().get();
  }

  void Send(std::int32_t type, const std::string& payload, ConduixWindow target) {
    ASSERT_TRUE(hall->SendRecord(type, payload.data(), static_cast<std::uint32_t>(payload.size()), target));
  }

  RecordingNotify notify;
  std::unique_ptr<CIODlg> hall;
  std::vector<std::unique_ptr<platform::Process>> peers;
};

class ConduixPeerModeTest : public ConduixPeerTest, public ::testing::WithParamInterface<int> {};

TEST_P(ConduixPeerModeTest, AGameClientOnTheLibraryAloneTalksToTheHallBothWays) {
  const int mode = GetParam();
  // The peer gets the hall's pid and the sending mode under test.
  platform::Process* peer = StartPeer({std::to_string(::getpid()), std::to_string(mode)});
  ASSERT_NE(peer, nullptr);
  // The filter is set before waiting, so the peer's first record is heard.
  hall->AcceptOnlyFrom(peer->Pid());
  ASSERT_TRUE(notify.WaitFor(1)) << "the game client never announced itself";
  EXPECT_EQ(notify.records[0], (Record{0, "up"}));
  // The peer's channel is found under its pid and must belong to that process.
  const ConduixWindow target = hall->FindChannelById(peer->Pid());
  ASSERT_NE(target, 0u);
  EXPECT_EQ(platform::WindowProcessId(target), static_cast<std::uint32_t>(peer->Pid()));

  // The test expects a "game:N" reply for each number sent with type 100, a run of 30 records
  // typed 1000 + i for type 101, and the type 9000 payload back as type 9001: 1 + 3 + 30 + 1 = 35
  // records in all.
  Send(100, "5 9 9100", target);
  Send(101, "30", target);
  Send(9000, "转发", target);
  ASSERT_TRUE(notify.WaitFor(1 + 3 + 30 + 1));
  EXPECT_EQ(notify.OfTypes({5, 9, 9001, 9100}),
            (std::vector<Record>{{5, "game:5"}, {9, "game:9"}, {9100, "game:9100"}, {9001, "转发"}}));
  std::set<std::int32_t> burstTypes;
  for (int i = 0; i < 30; ++i) burstTypes.insert(1000 + i);
  const auto burst = notify.OfTypes(burstTypes);
  ASSERT_EQ(burst.size(), 30u);
  // The burst must arrive in sending order in both modes.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(burst[i], (Record{1000 + i, std::to_string(i)})) << "in order";
  Send(102, "", target);
  ASSERT_TRUE(notify.WaitFor(1 + 3 + 30 + 1 + 1));
  // Type 102 brings back one more record, with type 102 and payload "4".
  EXPECT_EQ(notify.records.back(), (Record{102, "4"}));

  // Type 199 makes the peer exit, with exit code 0 expected.
  Send(199, "", target);
  ASSERT_TRUE(platform::PumpUntil([&] { return !peer->IsRunning(); }, 10000));
  EXPECT_EQ(peer->ExitCode(), 0);
  EXPECT_EQ(hall->RefusedRecords(), 0u);
}

INSTANTIATE_TEST_SUITE_P(BothModes, ConduixPeerModeTest, ::testing::Values(kConduixThreaded, kConduixDirect),
                         [](const auto& info) {
                           // Names each instance after its mode.
                           return info.param == kConduixThreaded ? "Threaded" : "Direct";
                         });

TEST_F(ConduixPeerTest, AnotherProcessThatFindsTheTitleIsNotHeard) {
  platform::Process* game = StartPeer({std::to_string(::getpid()), "2"});
  ASSERT_NE(game, nullptr);
  hall->AcceptOnlyFrom(game->Pid());
  ASSERT_TRUE(notify.WaitFor(1));
  const ConduixWindow target = hall->FindChannelById(game->Pid());

  // A second process started with "foreign" and the hall's pid; its exit code 0 means it found the
  // hall's channel and sent to it.
  platform::Process* intruder = StartPeer({"foreign", std::to_string(::getpid())});
  ASSERT_NE(intruder, nullptr);
  ASSERT_TRUE(platform::PumpUntil([&] { return !intruder->IsRunning(); }, 10000));
  EXPECT_EQ(intruder->ExitCode(), 0) << "it found the hall's channel and sent to it";
  Pump(100);
  // Both of its records were refused, and nothing but the game's "up" was recorded.
  EXPECT_EQ(hall->RefusedRecords(), 2u);
  EXPECT_EQ(notify.records, (std::vector<Record>{{0, "up"}}));

  // The game client is still heard.
  Send(100, "9", target);
  ASSERT_TRUE(notify.WaitFor(2));
  EXPECT_EQ(notify.records.back(), (Record{9, "game:9"}));
  Send(199, "", target);
  // The game either no longer exists or is no longer running.
  ASSERT_TRUE(platform::PumpUntil([&] { return ProcessGone(game->Pid()) || !game->IsRunning(); }, 10000));
}

// libConduix.so exports the factory by name and nothing else.
TEST(ConduixLibraryTest, ExportsOnlyTheFactory) {
  // The whole library is read into memory and parsed by hand as a 64-bit ELF image.
  std::ifstream file(zenvo::test::ProgramBinDirectory() + "/libConduix.so", std::ios::binary);
  ASSERT_TRUE(file) << "libConduix.so not found beside the programs";
  const std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GE(image.size(), sizeof(Elf64_Ehdr));
  Elf64_Ehdr header;
  std::memcpy(&header, image.data(), sizeof header);
  ASSERT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
  ASSERT_EQ(header.e_ident[EI_CLASS], ELFCLASS64);
  // The section header table must lie within the image before any section is read.
  ASSERT_LE(header.e_shoff + std::size_t{header.e_shnum} * sizeof(Elf64_Shdr), image.size());
  auto section = [&](std::size_t index) {
    Elf64_Shdr s;
    std::memcpy(&s, image.data() + header.e_shoff + index * sizeof(Elf64_Shdr), sizeof s);
    return s;
  };
  std::set<std::string> exported;
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    // Only dynamic symbol tables are read; each names its string table through sh_link.
    if (symbols.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr strings = section(symbols.sh_link);
    ASSERT_LE(symbols.sh_offset + symbols.sh_size, image.size());
    ASSERT_LE(strings.sh_offset + strings.sh_size, image.size());
    for (std::size_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, image.data() + symbols.sh_offset + at, sizeof symbol);
      const int binding = ELF64_ST_BIND(symbol.st_info);
      // Undefined symbols are imports, and local ones are not exported; only defined global or
      // weak symbols count.
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      // The name offset must lie inside the string table.
      ASSERT_LT(symbol.st_name, strings.sh_size);
      exported.insert(std::string(image.data() + strings.sh_offset + symbol.st_name));
    }
  }
  // Exactly one exported name is expected.
  EXPECT_EQ(exported, std::set<std::string>{"CreateConduix"});
}
