// The channel object behind IConduix: a hidden window titled with the channel id that takes
// records as copy-data messages and sends them to other channels, directly or through a
// worker thread. libConduix.so exports it through CreateConduix; the hall builds the same code
// into itself (CreateChannel), since the desktop's windows live in the one copy of the
// platform layer a process has.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel/include/Conduix.h"
#include "platform/MessageWindow.h"

namespace zenvo::channel {

// The copy-data kind of a record the receiver queues and hands on after the send returned;
// records of any other kind are handed on inside the send.
inline constexpr std::uint32_t kRecordDeferred = 0x0201;
// The message a channel posts to itself for each queued record.
inline constexpr std::uint32_t kWmChannelRecord = 0x0469;
inline constexpr std::uint32_t kRecordHeadSize = 4;
inline constexpr std::uint32_t kMaxRecord = kConduixMaxRecord;
inline constexpr std::uint32_t kMaxRecordPayload = kConduixMaxPayload;
// Records a channel holds at most, each way; more are refused.
inline constexpr std::size_t kMaxQueuedRecords = 1024;
// AcceptOnlyFrom values besides a process id.
inline constexpr std::int32_t kFromAnyProcess = 0;
inline constexpr std::int32_t kFromNoProcess = -1;
// The class of channel windows (their title is what peers look for).
inline constexpr char kChannelWindowClass[] = "ConduixChannel";

class CIODlg final : public IConduix {
 public:
  CIODlg(IConduixNotify* notify, std::int32_t channelId, int mode);
  // Shuts the sending side down and destroys the window.
  ~CIODlg();
  CIODlg(const CIODlg&) = delete;
  CIODlg& operator=(const CIODlg&) = delete;

  // Creates the window (and in threaded mode the worker); false when the window cannot be made.
  bool Create();

  ConduixWindow FindChannelByTitle(const char* title) override;
  ConduixWindow FindChannelById(std::int32_t id) override;
  bool SendRecord(std::int32_t type, const void* payload, std::uint32_t length,
                  ConduixWindow target) override;
  bool SendRecordAny(std::int32_t type, const void* payload, std::uint32_t length,
                     ConduixWindow target) override;
  bool Shutdown() override;
  bool AcceptOnlyFrom(std::int32_t processId) override;
  bool RunMessages(std::int32_t milliseconds) override;

  platform::WindowHandle GetWindow() const { return m_window.Handle(); }
  std::int32_t GetChannelId() const { return m_channelId; }
  int GetMode() const { return m_mode; }
  std::size_t QueuedInbound() const;
  std::size_t QueuedOutbound() const;
  bool IsWorkerRunning() const { return m_worker.joinable() && !m_workerDone; }
  // Records refused so far (too short, too long, from another process, queue full).
  std::size_t RefusedRecords() const { return m_refused; }

 private:
  struct Record {
    std::int32_t type = 0;
    ConduixWindow target = 0;
    std::vector<std::uint8_t> payload;
  };

  platform::LResult OnMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam);
  bool OnCopyData(platform::WindowHandle sender, const platform::CopyData& data);
  void OnQueuedRecord();
  bool Send(std::int32_t type, const void* payload, std::uint32_t length, ConduixWindow target, bool anyMode);
  void Deliver(std::int32_t type, const void* payload, std::uint32_t length, ConduixWindow target);
  void WorkerLoop();
  bool Refuse(const std::string& why);

  IConduixNotify* m_notify;
  std::int32_t m_channelId;
  int m_mode;
  platform::MessageWindow m_window;
  std::atomic<std::int32_t> m_acceptFrom{kFromAnyProcess};
  std::size_t m_refused = 0;

  mutable std::mutex m_inboundLock;
  std::deque<Record> m_inbound;

  mutable std::mutex m_outboundLock;  // the outbound queue and the running flag
  std::condition_variable m_wake;
  std::deque<Record> m_outbound;
  bool m_running = false;
  std::atomic<bool> m_workerDone{true};
  std::thread m_worker;
  std::thread::id m_ownerThread;
};

// A channel made as CreateConduix makes it; null when its window cannot be made.
std::unique_ptr<CIODlg> CreateChannel(IConduixNotify* notify, std::int32_t channelId, int mode);

}  // namespace zenvo::channel
