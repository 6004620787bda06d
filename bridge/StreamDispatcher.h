// The message dispatcher of the stream rooms: one queue of typed records (from the stream link
// and from the game client's channel) and one handler per record type. Records may be posted
// from any thread; the hall frame drains the queue on the main thread every 20 ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "shell/ProcessWide.h"

namespace zenvo {

class CStreamDispatcher : public ProcessWide<CStreamDispatcher> {
 public:
  using Handler = std::function<void(const void* payload, std::uint32_t length)>;

  // The largest record; a posted record is a copy of at most this many bytes.
  static constexpr std::uint32_t kMaxRecord = 20480;
  // What the queue holds at most; a post beyond it is refused.
  static constexpr std::size_t kMaxQueuedRecords = 4096;
  static constexpr std::size_t kMaxQueuedBytes = 8 * 1024 * 1024;
  // Link-state records may go this many beyond the bounds.
  static constexpr std::size_t kLinkStateReserve = 16;

  CStreamDispatcher() = default;
  CStreamDispatcher(const CStreamDispatcher&) = delete;
  CStreamDispatcher& operator=(const CStreamDispatcher&) = delete;

  // Appends a copy of the record. A null payload stands for `length` zero bytes (a link-state
  // record carries its code as its length). False when over kMaxRecord or the queue is full
  // (link-state records have a small reserve beyond that).
  bool PostRecord(std::uint32_t type, const void* payload, std::uint32_t length);

  // One handler per type: registering a type again replaces its handler. Handlers without an
  // owner are never called.
  template <typename Owner>
  void RegisterHandler(std::uint32_t type, Owner* owner,
                       void (Owner::*operation)(const void*, std::uint32_t)) {
    RegisterHandler(
        type, owner,
        owner == nullptr ? Handler{} : Handler([owner, operation](const void* p, std::uint32_t n) {
          (owner->*operation)(p, n);
        }));
  }
  void RegisterHandler(std::uint32_t type, const void* owner, Handler handler);
  // Removes every handler of an owner that is going away.
  void UnregisterOwner(const void* owner);
  bool HasHandler(std::uint32_t type) const;

  // Hands the records that were queued when the run began to their handlers, oldest first;
  // records of types without a handler are dropped. Handlers run without the queue's lock
  // held, so they may post: what they post waits for the next run, so a handler that only
  // re-posts cannot keep a run going. Returns the records taken out.
  std::size_t DispatchRecords();

  std::size_t QueuedRecords() const;
  // Drops every queued record.
  void Clear();

 private:
  struct Record {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> payload;
  };
  struct Entry {
    const void* owner = nullptr;
    std::shared_ptr<Handler> handler;
  };

  mutable std::mutex m_lock;
  std::deque<Record> m_queue;
  std::size_t m_queuedBytes = 0;
  std::map<std::uint32_t, Entry> m_handlers;
};

}  // namespace zenvo
