// The channel window: what it refuses, immediate versus deferred handling, and its sends.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bridge/ChannelRecords.h"
#include "bridge/ProcessControl.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "tests/bridge/BridgeFakes.h"

using namespace zenvo;
using namespace zenvo::platform;
using zenvo::test::ControlSink;

namespace {

// Builds a channel head followed by payloadSize bytes of fill, taking version and packetSize as
// given rather than from the real length, so the refusal cases can make the head disagree with the
// bytes that actually arrive.
std::vector<std::uint8_t> Packet(std::uint16_t version, std::uint16_t packetSize, std::uint16_t mainId,
                                 std::uint16_t subId, std::size_t payloadSize, std::uint8_t fill = 0x11) {
  std::vector<std::uint8_t> bytes(kChannelHeadSize + payloadSize, fill);
  const ChannelPacketHead head{version, packetSize, mainId, subId};
  std::memcpy(bytes.data(), &head, sizeof head);
  return bytes;
}

// Fills in a valid version and the true total size; with the 8-byte head the send test shows, a
// 4-byte payload gives packetSize 12.
std::vector<std::uint8_t> GoodPacket(std::uint16_t mainId, std::uint16_t subId, std::size_t payloadSize,
                                     std::uint8_t fill = 0x11) {
  return Packet(kChannelVersion, static_cast<std::uint16_t>(kChannelHeadSize + payloadSize), mainId, subId,
                payloadSize, fill);
}

// Each test starts with a sink set and the link open, because OpenLink fails without a sink, as
// the setup test below shows.
class ProcessControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_control.SetControlSink(&m_sink));
    ASSERT_TRUE(m_control.OpenLink());
    // The sender window answers 0 to everything; it exists only so copy-data carries a real sender
    // handle.
    m_sender.Create("Sender", {}, [](std::uint32_t, WParam, LParam) -> LResult { return 0; });
  }

  // Returns the link window's answer: 0 when a packet is refused, otherwise 1 or, for immediate
  // packets, the sink's own answer.
  LResult Deliver(std::uint32_t kind, const std::vector<std::uint8_t>& bytes) {
    return SendCopyData(m_control.GetLinkWindow(), m_sender.Handle(), kind, bytes.data(),
                        static_cast<std::uint32_t>(bytes.size()));
  }

  // Declared before m_control, so the sink is built first and destroyed last, after the control
  // that points at it.
  ControlSink m_sink;
  CProcessControl m_control;
  MessageWindow m_sender;
};

}  // namespace

TEST_F(ProcessControlTest, RefusedPacketsNeverReachTheSink) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // An empty good packet is exactly one head long; dropping a byte leaves a packet shorter than a
  // head.
  std::vector<std::uint8_t> seven = GoodPacket(1, 1, 0);
  seven.pop_back();
  // The two size cases carry 12 real bytes, so a declared 10 or 14 fails to match the byte count.
  const Case cases[] = {
      {"7 bytes", seven},
      {"version 2", Packet(2, 12, 1, 1, 4)},
      {"version 0", Packet(0, 8, 2, 1, 0)},
      {"size below the count", Packet(kChannelVersion, 10, 1, 1, 4)},
      {"size above the count", Packet(kChannelVersion, 14, 1, 1, 4)},
  };
  for (const auto& c : cases) {
    // Both transfer kinds must refuse each case, so deferred packets are checked before queueing;
    // the queue count below stays 0.
    for (std::uint32_t kind : {kTransferImmediate, kTransferDeferred}) {
      EXPECT_EQ(Deliver(kind, c.bytes), 0) << c.what << " kind " << kind;
    }
  }
  EXPECT_EQ(SendCopyData(m_control.GetLinkWindow(), m_sender.Handle(), kTransferImmediate, nullptr, 0), 0);
  EXPECT_EQ(m_control.QueuedPackets(), 0u);
  // The condition never holds, so the loop runs its full timeout, giving any wrongly queued packet
  // time to reach the sink.
  PumpUntil([] { return false; }, 100);
  EXPECT_TRUE(m_sink.packets.empty());
}

TEST_F(ProcessControlTest, ImmediatePacketsAreHandledAtOnceDeferredOnesLater) {
  // For immediate packets the window's answer is the sink's answer: false comes back as 0, true as
  // 1.
  m_sink.answer = false;
  EXPECT_EQ(Deliver(kTransferImmediate, GoodPacket(4, 105, 4, 0x21)), 0);  // the sink's answer
  ASSERT_EQ(m_sink.packets.size(), 1u);
  m_sink.answer = true;
  EXPECT_EQ(Deliver(kTransferImmediate, GoodPacket(2, 1, 0)), 1);
  ASSERT_EQ(m_sink.packets.size(), 2u);
  EXPECT_FALSE(m_sink.packets[1].hadData);  // no payload: no pointer

  // Deferred: accepted and queued; the sink hears them after the sender is released.
  EXPECT_EQ(Deliver(kTransferDeferred, GoodPacket(1, 1, kMaxChannelPayload, 0x33)), 1);
  EXPECT_EQ(Deliver(kTransferDeferred, GoodPacket(3, 104, 0)), 1);
  EXPECT_EQ(m_sink.packets.size(), 2u);
  EXPECT_EQ(m_control.QueuedPackets(), 2u);
  // The queued packets are handled only while the loop pumps, after the two immediate ones, so
  // they land at indexes 2 and 3.
  ASSERT_TRUE(PumpUntil([&] { return m_sink.packets.size() == 4; }, 5000));
  EXPECT_EQ(m_control.QueuedPackets(), 0u);

  const auto& first = m_sink.packets[0];
  EXPECT_EQ(first.mainId, 4);
  EXPECT_EQ(first.subId, 105);
  EXPECT_EQ(first.data, std::vector<std::uint8_t>(4, 0x21));
  EXPECT_EQ(first.sender, m_sender.Handle());
  const auto& full = m_sink.packets[2];
  EXPECT_EQ(full.mainId, 1);
  EXPECT_EQ(full.subId, 1);
  EXPECT_EQ(full.data, std::vector<std::uint8_t>(kMaxChannelPayload, 0x33));  // fits the take buffer
  EXPECT_EQ(full.sender, m_sender.Handle());
  EXPECT_EQ(m_sink.packets[3].mainId, 3);
  EXPECT_EQ(m_sink.packets[3].subId, 104);
  EXPECT_TRUE(m_sink.packets[3].data.empty());
}

TEST_F(ProcessControlTest, ADeferredPacketBeyondTheTakeBufferArrivesEmpty) {
  // 20000 bytes exceed the buffer used to take records from the queue; like a queue record too
  // large for the caller, it comes out with its head but no payload, and the sender reads as 0.
  EXPECT_EQ(Deliver(kTransferDeferred, GoodPacket(1, 1, 20000)), 1);
  ASSERT_TRUE(PumpUntil([&] { return !m_sink.packets.empty(); }, 5000));
  EXPECT_TRUE(m_sink.packets[0].data.empty());
  EXPECT_EQ(m_sink.packets[0].sender, 0u);
  // Immediate packets are not limited by the take buffer.
  EXPECT_EQ(Deliver(kTransferImmediate, GoodPacket(1, 1, 20000)), 1);
  ASSERT_EQ(m_sink.packets.size(), 2u);
  EXPECT_EQ(m_sink.packets[1].data.size(), 20000u);
}

TEST_F(ProcessControlTest, OtherTransferKindsAreAcceptedAndIgnored) {
  // 0x0301 is neither transfer kind: it is answered 1, yet nothing is queued or handed to the
  // sink.
  EXPECT_EQ(Deliver(0x0301, GoodPacket(1, 1, 4)), 1);
  PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(m_sink.packets.empty());
}

TEST_F(ProcessControlTest, ClosingTheLinkDropsQueuedPackets) {
  EXPECT_EQ(Deliver(kTransferDeferred, GoodPacket(1, 1, 4)), 1);
  const WindowHandle old = m_control.GetLinkWindow();
  // Closing destroys the link window and empties the queue, so the pumping below delivers nothing.
  EXPECT_TRUE(m_control.CloseLink());
  EXPECT_EQ(m_control.GetLinkWindow(), 0u);
  EXPECT_FALSE(IsWindow(old));
  EXPECT_EQ(m_control.QueuedPackets(), 0u);
  PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(m_sink.packets.empty());

  // Opened again, it works with a new window.
  ASSERT_TRUE(m_control.OpenLink());
  // Reopening creates a fresh window instead of reusing the old handle.
  EXPECT_NE(m_control.GetLinkWindow(), old);
  EXPECT_EQ(Deliver(kTransferImmediate, GoodPacket(2, 2, 0)), 1);
  EXPECT_EQ(m_sink.packets.size(), 1u);
}

TEST_F(ProcessControlTest, SendsPacketsWithTheirHeadAndKind) {
  struct Seen {
    std::uint32_t kind;
    std::vector<std::uint8_t> bytes;
    WindowHandle sender;
  };
  std::vector<Seen> seen;
  // The target records each copy-data; wParam carries the sending window, which should be the
  // control's link window.
  MessageWindow target({}, {}, [&](std::uint32_t message, WParam wParam, LParam lParam) -> LResult {
    if (message != kWmCopyData) return 0;
    const auto* record = reinterpret_cast<const CopyData*>(lParam);
    const auto* bytes = static_cast<const std::uint8_t*>(record->data);
    seen.push_back({record->kind, {bytes, bytes + record->size}, static_cast<WindowHandle>(wParam)});
    return 1;
  });
  const std::uint8_t payload[3] = {1, 2, 3};
  EXPECT_TRUE(m_control.SendData(target.Handle(), 3, 102, payload, sizeof payload));
  EXPECT_TRUE(m_control.SendData(target.Handle(), 2, 101));
  // A null payload sends just the head, so packetSize is 8 and the 500 is never read.
  EXPECT_TRUE(m_control.SendData(target.Handle(), 4, 100, nullptr, 500));  // no payload: length ignored
  EXPECT_TRUE(m_control.SendImmediate(target.Handle(), 2, 100, nullptr, 0));
  std::vector<std::uint8_t> full(kMaxChannelPayload, 0x44);
  EXPECT_TRUE(m_control.SendData(target.Handle(), 1, 2, full.data(), kMaxChannelPayload));
  ASSERT_EQ(seen.size(), 5u);

  EXPECT_EQ(seen[0].kind, kTransferDeferred);
  // Four little-endian 16-bit head fields come first: version 1, packetSize 11 (8 + 3), main 3,
  // sub 102, then the three payload bytes.
  EXPECT_EQ(seen[0].bytes, (std::vector<std::uint8_t>{1, 0, 11, 0, 3, 0, 102, 0, 1, 2, 3}));
  EXPECT_EQ(seen[0].sender, m_control.GetLinkWindow());
  EXPECT_EQ(seen[1].bytes, (std::vector<std::uint8_t>{1, 0, 8, 0, 2, 0, 101, 0}));
  EXPECT_EQ(seen[2].bytes, (std::vector<std::uint8_t>{1, 0, 8, 0, 4, 0, 100, 0}));
  EXPECT_EQ(seen[3].kind, kTransferImmediate);
  EXPECT_EQ(seen[3].bytes, (std::vector<std::uint8_t>{1, 0, 8, 0, 2, 0, 100, 0}));
  // A full payload yields kMaxChannelPacket bytes, the head plus kMaxChannelPayload.
  EXPECT_EQ(seen[4].bytes.size(), kMaxChannelPacket);

  // Too large, or a window that is not one: nothing goes out.
  std::vector<std::uint8_t> over(kMaxChannelPayload + 1, 0x55);
  // One byte past the maximum payload is refused by both send kinds before anything goes out.
  EXPECT_FALSE(
      m_control.SendData(target.Handle(), 1, 2, over.data(), static_cast<std::uint16_t>(over.size())));
  EXPECT_FALSE(
      m_control.SendImmediate(target.Handle(), 1, 2, over.data(), static_cast<std::uint16_t>(over.size())));
  EXPECT_FALSE(m_control.SendData(0, 2, 101));
  const WindowHandle gone = target.Handle();
  target.Destroy();
  // A handle whose window was destroyed is refused like handle 0, and seen stays at five.
  EXPECT_FALSE(m_control.SendData(gone, 2, 101));
  EXPECT_EQ(seen.size(), 5u);
}

TEST(ProcessControlSetupTest, NeedsASinkToOpenAndSendsNothingBeforeIt) {
  CProcessControlHelper helper;
  ASSERT_TRUE(helper.CreateInstance());
  IProcessControl* control = helper.GetInterface();
  EXPECT_EQ(control->GetLinkWindow(), 0u);
  // Without a sink, OpenLink fails and no link window exists.
  EXPECT_FALSE(control->OpenLink());

  // An object without the sink interface is not taken.
  zenvo::test::FakeLevels notASink(0);
  // FakeLevels does not answer the sink interface, so SetControlSink returns false.
  EXPECT_FALSE(control->SetControlSink(&notASink));
  EXPECT_FALSE(control->OpenLink());

  MessageWindow target({}, {}, [](std::uint32_t, WParam, LParam) -> LResult { return 1; });
  // Sending needs the control's own window as the sender, so it fails before OpenLink succeeds.
  EXPECT_FALSE(control->SendData(target.Handle(), 2, 101));  // no window of its own yet

  ControlSink sink;
  EXPECT_TRUE(control->SetControlSink(&sink));
  EXPECT_TRUE(control->OpenLink());
  const WindowHandle window = control->GetLinkWindow();
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(control->OpenLink());  // already open: the same window
  EXPECT_EQ(control->GetLinkWindow(), window);
  EXPECT_TRUE(control->SendData(target.Handle(), 2, 101));
  // Clearing the sink is accepted, but the still-open window then answers 0 to every packet of
  // either kind.
  EXPECT_TRUE(control->SetControlSink(nullptr));

  // Without a sink every packet is refused.
  const auto bytes = GoodPacket(2, 1, 0);
  EXPECT_EQ(SendCopyData(window, target.Handle(), kTransferImmediate, bytes.data(), 8), 0);
  EXPECT_EQ(SendCopyData(window, target.Handle(), kTransferDeferred, bytes.data(), 8), 0);
  EXPECT_TRUE(sink.packets.empty());

  helper.CloseInstance();
  // CloseInstance destroys the link window that the control opened.
  EXPECT_FALSE(IsWindow(window));
}
