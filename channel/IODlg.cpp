/*
 * Carries records between processes through hidden windows titled with the channel id: a record is
 * a type head, least-significant byte first, followed by its payload, sent with the desktop's
 * copy-data message. A send either delivers at once on the caller's thread, queues the record for
 * a worker thread behind m_outboundLock, or is discarded, by mode. A received record is handed to
 * the notify object inside the copy-data handler unless it is marked deferred; deferred ones are
 * queued behind m_inboundLock and replayed one per posted message on the window's thread. Shutdown
 * empties both queues and stops the worker, and the destructor calls it before destroying the
 * window.
 */
#include "channel/IODlg.h"

#include <chrono>
#include <cstring>

#include "platform/Desktop.h"
#include "platform/Log.h"
#include "platform/MessageLoop.h"

namespace zenvo::channel {
namespace {

// Programs without a window toolkit of their own get a plain application object.
void EnsureApplication() {
  // Static storage keeps the argument array valid for the rest of the process, whatever
  // InitApplication keeps of it.
  static int argc = 1;
  static char name[] = "conduix";
  static char* argv[] = {name, nullptr};
  platform::InitApplication(argc, argv);
}

}  // namespace

std::unique_ptr<CIODlg> CreateChannel(IConduixNotify* notify, std::int32_t channelId, int mode) {
  auto channel = std::make_unique<CIODlg>(notify, channelId, mode);
  // When the window cannot be created the channel is destroyed here; no worker has been started,
  // so Shutdown has nothing to join.
  if (!channel->Create()) return nullptr;
  return channel;
}

CIODlg::CIODlg(IConduixNotify* notify, std::int32_t channelId, int mode)
    : m_notify(notify), m_channelId(channelId), m_mode(mode) {}

CIODlg::~CIODlg() {
  Shutdown();
  m_window.Destroy();
}

bool CIODlg::Create() {
  EnsureApplication();
  // The creating thread is the owner: only it pumps messages in Shutdown and RunMessages.
  m_ownerThread = std::this_thread::get_id();
  if (!m_window.Create(kChannelWindowClass, std::to_string(m_channelId),
                       [this](std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
                         return OnMessage(message, wParam, lParam);
                       })) {
    return false;
  }
  if (m_mode == kConduixThreaded) {
    // m_running is set under the lock Send and Shutdown take, before the worker starts, so a Send
    // right after Create queues its record.
    std::lock_guard lock(m_outboundLock);
    m_running = true;
    m_workerDone = false;
    m_worker = std::thread([this] { WorkerLoop(); });
  }
  return true;
}

ConduixWindow CIODlg::FindChannelByTitle(const char* title) {
  // Two lookups: the title finds a window, and that window's handle in decimal is the title of the
  // channel window returned; handle 4660 leads to the window titled "4660".
  if (title == nullptr || *title == '\0') return 0;
  const platform::WindowHandle window = platform::FindWindow({}, title);
  if (window == 0) return 0;
  return platform::FindWindow({}, std::to_string(static_cast<std::int64_t>(window)));
}

ConduixWindow CIODlg::FindChannelById(std::int32_t id) {
  // Channel windows are titled with their id in decimal, as Create names them: id 12 looks for
  // "12"; 0 finds nothing.
  if (id == 0) return 0;
  return platform::FindWindow({}, std::to_string(id));
}

bool CIODlg::SendRecord(std::int32_t type, const void* payload, std::uint32_t length, ConduixWindow target) {
  return Send(type, payload, length, target, false);
}

bool CIODlg::SendRecordAny(std::int32_t type, const void* payload, std::uint32_t length,
                           ConduixWindow target) {
  return Send(type, payload, length, target, true);
}

bool CIODlg::Send(std::int32_t type, const void* payload, std::uint32_t length, ConduixWindow target,
                  bool anyMode) {
  // A null payload with a non-zero length sends an empty record instead of reading from null.
  if (payload == nullptr) length = 0;
  if (length > kMaxRecordPayload) {
    platform::LogLine("channel: a record of " + std::to_string(length) + " payload bytes is over the " +
                      std::to_string(kMaxRecordPayload) + "-byte limit; not sent");
    return false;
  }
  // Checked at send time only: a queued record's target can still vanish before the worker
  // delivers it.
  if (!platform::IsWindow(target)) return false;
  if (m_mode == kConduixThreaded) {
    Record record{type, target, {}};
    if (length > 0) {
      const auto* bytes = static_cast<const std::uint8_t*>(payload);
      record.payload.assign(bytes, bytes + length);
    }
    {
      std::lock_guard lock(m_outboundLock);
      // After Shutdown the record is dropped and the caller still sees success.
      if (!m_running) return true;  // shut down: the sending side takes nothing more
      if (m_outbound.size() >= kMaxQueuedRecords) {
        platform::LogLine("channel: " + std::to_string(kMaxQueuedRecords) +
                          " records wait for delivery already; a record was not queued");
        return false;
      }
      m_outbound.push_back(std::move(record));
    }
    m_wake.notify_one();
    return true;
  }
  // In any other mode a Send is accepted and discarded; only SendRecordAny delivers there, on the
  // caller's thread.
  if (m_mode == kConduixDirect || anyMode) Deliver(type, payload, length, target);
  return true;
}

void CIODlg::Deliver(std::int32_t type, const void* payload, std::uint32_t length, ConduixWindow target) {
  std::vector<std::uint8_t> record(kRecordHeadSize + length);
  const std::uint32_t raw = static_cast<std::uint32_t>(type);
  for (std::uint32_t i = 0; i < kRecordHeadSize; ++i) record[i] = static_cast<std::uint8_t>(raw >> (8 * i));
  if (length > 0) std::memcpy(record.data() + kRecordHeadSize, payload, length);
  // Every record is marked deferred, so a receiving channel of this kind queues it and hands it
  // over from its own message loop rather than inside the copy-data handler.
  platform::SendCopyData(target, m_window.Handle(), kRecordDeferred, record.data(),
                         static_cast<std::uint32_t>(record.size()));
}

void CIODlg::WorkerLoop() {
  std::unique_lock lock(m_outboundLock);
  while (m_running) {
    if (m_outbound.empty()) {
      // An idle worker looks again every millisecond, and at once when a record is queued.
      m_wake.wait_for(lock, std::chrono::milliseconds(1));
      continue;
    }
    // Taken from the front, so records leave in the order Send queued them.
    Record record = std::move(m_outbound.front());
    m_outbound.pop_front();
    // The send waits for the receiver; the queue stays open to callers and to Shutdown.
    lock.unlock();
    Deliver(record.type, record.payload.data(), static_cast<std::uint32_t>(record.payload.size()),
            record.target);
    lock.lock();
  }
  m_workerDone = true;
}

bool CIODlg::Shutdown() {
  {
    std::lock_guard lock(m_outboundLock);
    // Records still waiting are discarded, not delivered.
    m_outbound.clear();
    m_running = false;
  }
  m_wake.notify_all();
  {
    std::lock_guard lock(m_inboundLock);
    // A posted kWmChannelRecord arriving after this finds the queue empty and does nothing.
    m_inbound.clear();
  }
  if (m_worker.joinable()) {
    // The worker is asked to end, never killed: it may be inside a send that waits for this
    // thread (a window of this process) or for a peer that is sending to us, so the owner
    // keeps serving messages until the worker has finished its send.
    if (std::this_thread::get_id() == m_ownerThread && platform::IsMainThread()) {
      while (!m_workerDone) platform::PumpUntil([this] { return m_workerDone.load(); }, 50);
    }
    m_worker.join();
  }
  // A second call finds no joinable worker and only clears empty queues.
  return true;
}

bool CIODlg::AcceptOnlyFrom(std::int32_t processId) {
  // OnCopyData reads this once into a local, so each record is judged against one value.
  m_acceptFrom = processId;
  return true;
}

bool CIODlg::RunMessages(std::int32_t milliseconds) {
  if (std::this_thread::get_id() != m_ownerThread || !platform::IsMainThread()) return false;
  // The predicate is never true, so messages are pumped for the whole time; a negative time counts
  // as 0.
  platform::PumpUntil([] { return false; }, milliseconds < 0 ? 0 : milliseconds);
  return true;
}

std::size_t CIODlg::QueuedInbound() const {
  std::lock_guard lock(m_inboundLock);
  return m_inbound.size();
}

std::size_t CIODlg::QueuedOutbound() const {
  std::lock_guard lock(m_outboundLock);
  return m_outbound.size();
}

platform::LResult CIODlg::OnMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  if (message == platform::kWmCopyData) {
    const auto* data = reinterpret_cast<const platform::CopyData*>(lParam);
    if (data == nullptr) return 0;
    // wParam carries the sender's window; 1 tells the sender the record was accepted, 0 that it
    // was refused.
    return OnCopyData(static_cast<platform::WindowHandle>(wParam), *data) ? 1 : 0;
  }
  if (message == kWmChannelRecord) {
    OnQueuedRecord();
    return 1;
  }
  return 0;
}

bool CIODlg::Refuse(const std::string& why) {
  ++m_refused;
  platform::LogLine("channel " + std::to_string(m_channelId) + ": refused a record " + why);
  return false;
}

bool CIODlg::OnCopyData(platform::WindowHandle sender, const platform::CopyData& data) {
  if (data.size < kRecordHeadSize || data.data == nullptr) return Refuse("shorter than its type");
  // Checked before anything is copied: a peer never decides how much this channel takes.
  if (data.size > kMaxRecord) {
    return Refuse("of " + std::to_string(data.size) + " bytes (at most " + std::to_string(kMaxRecord) + ")");
  }
  // The desktop vouches that the sender window belongs to the sending process; a channel bound
  // to one process hears nobody else, and nobody who does not name a window of his own.
  const std::int32_t acceptFrom = m_acceptFrom;
  // Any process passes with kFromAnyProcess; kFromNoProcess refuses everyone; otherwise a zero
  // sender or one whose window belongs to another process is refused.
  if (acceptFrom != kFromAnyProcess &&
      (sender == 0 || acceptFrom == kFromNoProcess ||
       platform::WindowProcessId(sender) != static_cast<std::uint32_t>(acceptFrom))) {
    return Refuse("from process " + std::to_string(platform::WindowProcessId(sender)));
  }

  const auto* bytes = static_cast<const std::uint8_t*>(data.data);
  std::uint32_t raw = 0;
  for (std::uint32_t i = 0; i < kRecordHeadSize; ++i) raw |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  const auto type = static_cast<std::int32_t>(raw);
  const std::uint32_t length = data.size - kRecordHeadSize;

  // Delivered inside the sender's send: the payload pointer is valid only for the duration of the
  // call.
  if (data.kind != kRecordDeferred) {
    if (m_notify != nullptr)
      m_notify->OnChannelRecord(type, length > 0 ? bytes + kRecordHeadSize : nullptr, length);
    return true;
  }
  if (m_notify == nullptr) return true;  // accepted and dropped
  {
    std::lock_guard lock(m_inboundLock);
    if (m_inbound.size() >= kMaxQueuedRecords)
      return Refuse("beyond the " + std::to_string(kMaxQueuedRecords) + " queued");
    // The payload is copied because the copy-data buffer is only valid during this call.
    m_inbound.push_back(
        Record{type, sender, std::vector<std::uint8_t>(bytes + kRecordHeadSize, bytes + data.size)});
  }
  // One posted message per queued record, each taking one from the front, so records keep their
  // order.
  platform::PostMessage(m_window.Handle(), kWmChannelRecord, m_window.Handle(), data.size);
  return true;
}

void CIODlg::OnQueuedRecord() {
  Record record;
  {
    std::lock_guard lock(m_inboundLock);
    if (m_inbound.empty()) return;
    record = std::move(m_inbound.front());
    m_inbound.pop_front();
  }
  // Called outside the lock, so the notify object can send or receive without blocking on
  // m_inboundLock.
  if (m_notify != nullptr) {
    m_notify->OnChannelRecord(record.type, record.payload.empty() ? nullptr : record.payload.data(),
                              static_cast<std::uint32_t>(record.payload.size()));
  }
}

}  // namespace zenvo::channel
