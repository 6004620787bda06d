/*
 * PostRecord copies records from any thread into one mutex-guarded deque and keeps a running byte
 * total beside it. DispatchRecords, on the main thread, pops records one at a time under the lock,
 * looks up the handler for the record's type, and calls it only after the lock is released.
 * Handlers are held by shared_ptr, and each run copies the pointer, so a handler that is replaced
 * or unregistered while it runs stays alive for that call. PostRecord, DispatchRecords and Clear
 * all keep the byte total in step with the queue.
 */
#include "bridge/StreamDispatcher.h"

#include <cstring>

#include "bridge/StreamRecords.h"
#include "platform/Log.h"

namespace zenvo {

bool CStreamDispatcher::PostRecord(std::uint32_t type, const void* payload, std::uint32_t length) {
  if (length > kMaxRecord) {
    platform::LogLine("stream dispatcher: a record of type " + std::to_string(type) + " with " +
                      std::to_string(length) + " bytes is over the " + std::to_string(kMaxRecord) +
                      "-byte limit; dropped");
    return false;
  }
  Record record{type, std::vector<std::uint8_t>(length)};
  if (payload != nullptr && length > 0) std::memcpy(record.payload.data(), payload, length);
  // Link states have room of their own: the frame must hear that the link went, also when the
  // link went because the queue was full.
  const std::size_t reserve = type == kRecordLinkState ? kLinkStateReserve : 0;
  std::lock_guard lock(m_lock);
  // A link-state record may still be queued while up to 4112 records or 8716288 bytes are held (8
  // MiB plus 16 × 20480); any other type is refused at 4096 records or 8388608 bytes.
  if (m_queue.size() >= kMaxQueuedRecords + reserve ||
      m_queuedBytes + length > kMaxQueuedBytes + reserve * kMaxRecord) {
    platform::LogLine("stream dispatcher: the queue is full; a record of type " + std::to_string(type) +
                      " was dropped");
    return false;
  }
  m_queuedBytes += length;
  m_queue.push_back(std::move(record));
  return true;
}

void CStreamDispatcher::RegisterHandler(std::uint32_t type, const void* owner, Handler handler) {
  std::lock_guard lock(m_lock);
  // An empty handler is stored as null, so HasHandler and DispatchRecords treat the type as having
  // no handler.
  m_handlers[type] = Entry{owner, handler ? std::make_shared<Handler>(std::move(handler)) : nullptr};
}

void CStreamDispatcher::UnregisterOwner(const void* owner) {
  std::lock_guard lock(m_lock);
  // Queued records of the removed types stay in the queue and are dropped when they are
  // dispatched.
  std::erase_if(m_handlers, [owner](const auto& entry) { return entry.second.owner == owner; });
}

bool CStreamDispatcher::HasHandler(std::uint32_t type) const {
  std::lock_guard lock(m_lock);
  auto it = m_handlers.find(type);
  return it != m_handlers.end() && it->second.owner != nullptr && it->second.handler != nullptr;
}

std::size_t CStreamDispatcher::DispatchRecords() {
  std::size_t budget;
  {
    std::lock_guard lock(m_lock);
    // Fixing the budget here keeps records posted during this run, including ones posted by
    // handlers, for the next run.
    budget = m_queue.size();
  }
  std::size_t taken = 0;
  // One record at a time from the front: a nested run (a handler pumping messages) takes the
  // older records first, so the order holds.
  for (; taken < budget; ++taken) {
    Record record;
    std::shared_ptr<Handler> handler;
    {
      std::lock_guard lock(m_lock);
      // A nested run or a Clear may already have emptied the queue; the count returned then covers
      // only what this run popped.
      if (m_queue.empty()) break;
      record = std::move(m_queue.front());
      m_queue.pop_front();
      m_queuedBytes -= record.payload.size();
      auto it = m_handlers.find(record.type);
      // The handler is copied under the lock, and a handler with a null owner is never called.
      if (it != m_handlers.end() && it->second.owner != nullptr) handler = it->second.handler;
    }
    if (handler && *handler) {
      (*handler)(record.payload.empty() ? nullptr : record.payload.data(),
                 static_cast<std::uint32_t>(record.payload.size()));
    }
  }
  return taken;
}

std::size_t CStreamDispatcher::QueuedRecords() const {
  std::lock_guard lock(m_lock);
  return m_queue.size();
}

void CStreamDispatcher::Clear() {
  std::lock_guard lock(m_lock);
  m_queue.clear();
  m_queuedBytes = 0;
}

}  // namespace zenvo
