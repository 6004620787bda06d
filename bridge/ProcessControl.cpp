/*
 * Implements the channel window. Send puts a ChannelPacketHead in front of the payload and
 * delivers the packet as a copy-data message whose kind is the transfer kind. OnMessage passes
 * incoming copy-data to OnCopyData, which hands immediate packets straight to the sink. For
 * deferred packets it stores the sender, the ids and the payload in m_queue and posts
 * kWmChannelDeferred to its own window, and each posted message later lets OnDeferredData take one
 * record out for the sink. A sink must be set before OpenLink creates the window.
 */
#include "bridge/ProcessControl.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bridge/ChannelRecords.h"

namespace zenvo {
namespace {

// A queued deferred packet: who sent it and its ids; the payload follows, its length being the
// rest of the queue record.
#pragma pack(push, 1)
struct DeferredRecordHead {
  // The sending window's handle, taken from the copy-data message's wParam and given back to the
  // sink as the sender.
  std::uint64_t sender;
  // The sub id comes before the main id here, unlike the call order; both ends use the named
  // fields, so the order only fixes the byte layout.
  std::uint16_t wSubCmdID;
  std::uint16_t wMainCmdID;
};
#pragma pack(pop)
// Packed: 8 + 2 + 2 bytes.
static_assert(sizeof(DeferredRecordHead) == 12);
// Ties the take buffer to the largest record, so kMaxChannelPayload is 10244 - 12 = 10232, and any
// deferred packet that passed the size checks fits the take buffer whole.
static_assert(CProcessControl::kTakeBufferSize == sizeof(DeferredRecordHead) + kMaxChannelPayload);

}  // namespace

CProcessControl::~CProcessControl() {
  // Destroying the window first stops messages from reaching OnMessage while the queue and sink go
  // away.
  m_window.Destroy();
}

void* CProcessControl::QueryInterface(const Guid& guid, std::uint32_t version) {
  if (QueryMatches<IProcessControl>(guid, version)) return static_cast<IProcessControl*>(this);
  if (QueryMatches<IUnknownEx>(guid, version)) return static_cast<IUnknownEx*>(this);
  return nullptr;
}

// Null detaches the sink and succeeds. A failed query also leaves m_sink null, so a sink set
// earlier is dropped.
bool CProcessControl::SetControlSink(IUnknownEx* sink) {
  if (sink == nullptr) {
    m_sink = nullptr;
    return true;
  }
  m_sink = QueryInterfaceOf<IProcessControlSink>(sink);
  return m_sink != nullptr;
}

bool CProcessControl::OpenLink() {
  // Without a sink, every received packet would be refused, so no window is made.
  if (m_sink == nullptr) return false;
  // A second call keeps the existing window.
  if (m_window) return true;
  return m_window.Create({}, {},
                         [this](std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
                           return OnMessage(message, wParam, lParam);
                         });
}

bool CProcessControl::CloseLink() {
  // Queued deferred records are discarded, and their posted messages go with the destroyed window.
  m_queue.RemoveData(false);
  m_window.Destroy();
  return true;
}

bool CProcessControl::SendData(platform::WindowHandle target, std::uint16_t mainId, std::uint16_t subId,
                               const void* data, std::uint16_t dataSize) {
  return Send(kTransferDeferred, target, mainId, subId, data, dataSize);
}

bool CProcessControl::SendData(platform::WindowHandle target, std::uint16_t mainId, std::uint16_t subId) {
  return Send(kTransferDeferred, target, mainId, subId, nullptr, 0);
}

bool CProcessControl::SendImmediate(platform::WindowHandle target, std::uint16_t mainId, std::uint16_t subId,
                                    const void* data, std::uint16_t dataSize) {
  return Send(kTransferImmediate, target, mainId, subId, data, dataSize);
}

bool CProcessControl::Send(std::uint32_t kind, platform::WindowHandle target, std::uint16_t mainId,
                           std::uint16_t subId, const void* data, std::uint16_t dataSize) {
  // A null payload forces size 0, so the packet is the head alone.
  if (data == nullptr) dataSize = 0;
  // Checked before the windows, so an oversized packet is reported even when no link exists.
  if (dataSize > kMaxChannelPayload) {
    std::fprintf(stderr,
                 "zenvo: channel packet (%u, %u) with %u payload bytes is over the %u-byte limit; not sent\n",
                 mainId, subId, dataSize, kMaxChannelPayload);
    return false;
  }
  if (!m_window || !platform::IsWindow(m_window.Handle()) || !platform::IsWindow(target)) return false;

  std::array<std::uint8_t, kMaxChannelPacket> packet;
  // wPacketSize counts the head, e.g. a 100-byte payload after the 8-byte head gives 108.
  const ChannelPacketHead head{kChannelVersion, static_cast<std::uint16_t>(kChannelHeadSize + dataSize),
                               mainId, subId};
  std::memcpy(packet.data(), &head, sizeof head);
  if (dataSize > 0) std::memcpy(packet.data() + sizeof head, data, dataSize);
  // The kind is what OnCopyData branches on at the receiver. True only means the packet was handed
  // over, not that the receiver accepted it.
  platform::SendCopyData(target, m_window.Handle(), kind, packet.data(), head.wPacketSize);
  return true;
}

platform::LResult CProcessControl::OnMessage(std::uint32_t message, platform::WParam wParam,
                                             platform::LParam lParam) {
  if (message == platform::kWmCopyData) {
    // The copy-data record arrives by pointer in lParam and the sender's handle in wParam.
    const auto* record = reinterpret_cast<const platform::CopyData*>(lParam);
    if (record == nullptr) return 0;
    return OnCopyData(static_cast<platform::WindowHandle>(wParam), *record) ? 1 : 0;
  }
  if (message == kWmChannelDeferred) return OnDeferredData() ? 1 : 0;
  return 0;
}

bool CProcessControl::OnCopyData(platform::WindowHandle sender, const platform::CopyData& record) {
  if (m_sink == nullptr || record.size < kChannelHeadSize || record.data == nullptr) return false;
  ChannelPacketHead head;
  std::memcpy(&head, record.data, sizeof head);
  // The declared size must equal the delivered size, so the payload length derived below never
  // reaches past the data.
  if (head.wVersion != kChannelVersion || head.wPacketSize != record.size) return false;

  const auto* payload = static_cast<const std::uint8_t*>(record.data) + kChannelHeadSize;
  const auto payloadSize = static_cast<std::uint16_t>(head.wPacketSize - kChannelHeadSize);

  // For immediate packets, the sink's answer becomes the copy-data result.
  if (record.kind == kTransferImmediate) {
    return m_sink->OnControlData(head.wMainCmdID, head.wSubCmdID, payloadSize > 0 ? payload : nullptr,
                                 payloadSize, sender);
  }
  if (record.kind == kTransferDeferred) {
    // The payload is copied, because it is handled only when the posted message comes.
    std::vector<std::uint8_t> queued(sizeof(DeferredRecordHead) + payloadSize);
    const DeferredRecordHead recordHead{sender, head.wSubCmdID, head.wMainCmdID};
    std::memcpy(queued.data(), &recordHead, sizeof recordHead);
    if (payloadSize > 0) std::memcpy(queued.data() + sizeof recordHead, payload, payloadSize);
    // When the queue cannot take it, the packet is refused and nothing is posted.
    if (!m_queue.InsertData(kTransferDeferred, queued.data(), sizeof recordHead + payloadSize)) return false;
    // One posted message per queued record. OnMessage does not read this message's parameters.
    platform::PostMessage(m_window.Handle(), kWmChannelDeferred, sender, head.wPacketSize);
    return true;
  }
  return true;  // other transfer kinds are accepted and ignored
}

bool CProcessControl::OnDeferredData() {
  // A local buffer: the sink may run a nested loop that takes further packets meanwhile.
  std::array<std::uint8_t, kTakeBufferSize> buffer;
  tagDataHead head{};
  // False when the queue is empty, e.g. after CloseLink emptied it.
  if (!m_queue.DistillData(head, buffer.data(), buffer.size())) return false;
  // The record has already been removed, so without a sink it is lost.
  if (m_sink == nullptr) return false;
  if (head.wDataSize < sizeof(DeferredRecordHead)) {
    // Too large for the take buffer: it was dropped, and the sink hears an empty packet.
    std::fprintf(stderr, "zenvo: a queued channel packet was larger than %zu bytes and lost its payload\n",
                 kTakeBufferSize);
    return m_sink->OnControlData(0, 0, nullptr, 0, 0);
  }
  DeferredRecordHead recordHead;
  std::memcpy(&recordHead, buffer.data(), sizeof recordHead);
  const auto payloadSize = static_cast<std::uint16_t>(head.wDataSize - sizeof recordHead);
  return m_sink->OnControlData(recordHead.wMainCmdID, recordHead.wSubCmdID,
                               payloadSize > 0 ? buffer.data() + sizeof recordHead : nullptr, payloadSize,
                               recordHead.sender);
}

}  // namespace zenvo
