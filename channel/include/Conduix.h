// Conduix: the message channel between the hall and the game client of a stream room, for
// game makers. Each channel is a hidden window on the desktop whose title is its channel id
// (in practice the id of the process that made it); a process finds a peer's channel by the
// peer's id and sends it typed records, and hears the records sent to its own channel
// through IConduixNotify. Link against libConduix.so; this header needs nothing else.
//
// A record is a signed 32-bit type and at most kConduixMaxPayload payload bytes. Records reach
// IConduixNotify on the thread that created the channel, while that thread runs messages:
// either its own Qt event loop (create the Qt application object before CreateConduix) or
// IConduix::RunMessages.
//
// The hall gives its game client its own channel id as the only command-line argument; the
// game client makes its channel with its own process id and announces itself to the hall
// with record type 0.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define CONDUIX_API __declspec(dllimport)
#else
#define CONDUIX_API __attribute__((visibility("default")))
#endif

// A window on the desktop; 0 is none.
typedef std::uint64_t ConduixWindow;

// The largest record: the 4-byte type and the payload.
inline constexpr std::uint32_t kConduixMaxRecord = 20480;
inline constexpr std::uint32_t kConduixMaxPayload = kConduixMaxRecord - 4;

// Sending modes of CreateConduix.
inline constexpr int kConduixThreaded = 1;  // a worker thread delivers queued records in order
inline constexpr int kConduixDirect = 2;    // records are delivered at once on the caller's thread

// Implemented by the user of a channel.
class IConduixNotify {
 public:
  // A record arrived. The payload is valid only during the call.
  virtual void OnChannelRecord(std::int32_t type, const void* payload, std::uint32_t length) = 0;

 protected:
  ~IConduixNotify() = default;
};

class IConduix {
 public:
  // The channel of a peer that named its channel after its own top-level window: finds the
  // window titled `title`, then the channel titled with that window's handle. 0 when none.
  virtual ConduixWindow FindChannelByTitle(const char* title) = 0;
  // The channel titled with `id` in decimal; 0 for id 0 and when there is none.
  virtual ConduixWindow FindChannelById(std::int32_t id) = 0;
  // Sends a record to a channel: queued for the worker in threaded mode, delivered at once in
  // direct mode. False when `target` is not a window or the payload is over
  // kConduixMaxPayload; whether the receiver took it is not reported.
  virtual bool SendRecord(std::int32_t type, const void* payload, std::uint32_t length,
                          ConduixWindow target) = 0;
  // As SendRecord, but delivered at once in every mode except threaded.
  virtual bool SendRecordAny(std::int32_t type, const void* payload, std::uint32_t length,
                             ConduixWindow target) = 0;
  // Stops the sending side: queued records are discarded and the worker thread is asked to
  // end and waited for. The channel still receives. Call it before the process ends.
  virtual bool Shutdown() = 0;

  // Records are accepted only from channels of process `processId` (0: from any process of
  // the same user, the default). A game client names the hall here.
  virtual bool AcceptOnlyFrom(std::int32_t processId) = 0;
  // Runs the calling thread's messages for `milliseconds` (records are delivered meanwhile),
  // for programs without a message loop of their own. False when called on another thread
  // than the channel's.
  virtual bool RunMessages(std::int32_t milliseconds) = 0;

 protected:
  ~IConduix() = default;
};

// Creates a channel titled `channelId` in decimal, reporting to `notify` (not owned; null drops
// every record). `mode` is kConduixThreaded or kConduixDirect. Call it on the thread that runs
// messages. The channel lives until the process ends.
extern "C" CONDUIX_API IConduix* CreateConduix(IConduixNotify* notify, int channelId, int mode);
