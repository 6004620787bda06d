// The channel packets a game client sends the hall's channel window in copy-data messages:
// delivered immediately or through the receive queue, each reaches the sink whole or not at all.
#include <cstring>
#include <vector>

#include "bridge/ChannelRecords.h"
#include "bridge/ProcessControl.h"
#include "fuzz/FuzzSupport.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"

using namespace zenvo;
using zenvo::fuzz::Require;

namespace {

// One delivery to the sink, with its own copy of the payload bytes.
struct Heard {
  std::uint16_t mainId;
  std::uint16_t subId;
  std::vector<std::uint8_t> data;
};

// Records every packet the channel window delivers. Release does nothing because the object lives
// for the whole run, and QueryInterface answers only for the sink and its base interface.
class Sink final : public IProcessControlSink {
 public:
  void Release() override {}
  void* QueryInterface(const Guid& guid, std::uint32_t version) override {
    if (QueryMatches<IProcessControlSink>(guid, version)) return static_cast<IProcessControlSink*>(this);
    if (QueryMatches<IUnknownEx>(guid, version)) return static_cast<IUnknownEx*>(this);
    return nullptr;
  }
  bool OnControlData(std::uint16_t mainId, std::uint16_t subId, const void* data, std::uint16_t size,
                     platform::WindowHandle) override {
    Require(size == 0 || data != nullptr, "payload bytes are given with their size");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    heard.push_back({mainId, subId, std::vector<std::uint8_t>(bytes, bytes + size)});
    return true;
  }
  std::vector<Heard> heard;
};

// Created once in LLVMFuzzerInitialize and shared by every input; only the heard list is cleared
// between inputs.
Sink* g_sink;
CProcessControl* g_control;
platform::MessageWindow* g_sender;

}  // namespace

// The sink is set before the link opens. The sender window exists only to supply a sender handle
// and ignores every message.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  platform::InitApplication(*argc, *argv);
  g_sink = new Sink;
  g_control = new CProcessControl;
  Require(g_control->SetControlSink(g_sink) && g_control->OpenLink(), "channel window opens");
  g_sender = new platform::MessageWindow;
  g_sender->Create("FuzzSender", {}, [](std::uint32_t, platform::WParam, platform::LParam) -> platform::LResult {
    return 0;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The record after the kind byte is limited to 65535 bytes.
  if (size < 1 || size - 1 > 0xFFFF) return 0;
  // The first byte picks how the packet travels; the rest is the copy-data record.
  const std::uint32_t kinds[] = {kTransferImmediate, kTransferDeferred, 0x0301};
  // The third kind is one the channel must ignore, as the check further down requires.
  const std::uint32_t kind = kinds[data[0] % 3];
  const std::vector<std::uint8_t> packet(data + 1, data + size);
  g_sink->heard.clear();
  platform::SendCopyData(g_control->GetLinkWindow(), g_sender->Handle(), kind, packet.empty() ? nullptr : packet.data(),
                         static_cast<std::uint32_t>(packet.size()));
  // Pumping pending messages lets deferred packets leave the receive queue before the checks run.
  platform::ProcessPendingMessages();
  Require(g_control->QueuedPackets() == 0, "deferred packets are all handled");

  ChannelPacketHead head{};
  // The memcpy into head avoids an unaligned read and runs only once the length test has passed. A
  // packet counts as whole when it holds a full head, its version matches and its size field
  // equals the record's length.
  const bool whole = packet.size() >= kChannelHeadSize &&
                     (std::memcpy(&head, packet.data(), sizeof head), true) && head.wVersion == kChannelVersion &&
                     head.wPacketSize == packet.size();
  if (!whole || kind == 0x0301) {
    Require(g_sink->heard.empty(), "a broken or unknown packet reaches nobody");
    return 0;
  }
  // Any whole packet sent by either of the two known kinds must reach the sink exactly once, with
  // its commands and the payload after the head intact.
  Require(g_sink->heard.size() == 1, "a whole packet arrives once");
  const Heard& heard = g_sink->heard.front();
  Require(heard.mainId == head.wMainCmdID && heard.subId == head.wSubCmdID, "commands arrive as sent");
  Require(heard.data.size() == packet.size() - kChannelHeadSize &&
              std::equal(heard.data.begin(), heard.data.end(), packet.begin() + kChannelHeadSize),
          "payload arrives as sent");
  return 0;
}
