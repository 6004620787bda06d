// The hall's channel to the game client of a stream room: one instance, made on demand and
// destroyed when the game client is gone. Records from the game client go to the dispatcher
// (the frame's requests) or on to the service; service messages go to the game client through
// SendToGame. The channel hears only the game client process the hall started.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "channel/IODlg.h"

namespace zenvo {

class CConduixData final : public IConduixNotify {
 public:
  // The instance; null when there is none.
  static CConduixData* Get();
  // The instance, made with its channel (hall channel id, direct sending) when there is none;
  // null when the channel cannot be made.
  static CConduixData* GetOrCreate(std::int32_t hallChannelId);
  // Shuts the channel down and frees the instance (once the record being handled, if any, is
  // done).
  static void Destroy();

  // The target: the game client's channel, found by its process id.
  ConduixWindow SetTarget(std::int32_t gameProcessId);
  ConduixWindow GetTarget() const;
  // Sends to `target`, or to the stored target when 0; false when there is none or no channel.
  bool SendToGame(std::int32_t type, const void* payload, std::uint32_t length, ConduixWindow target = 0);
  // Records are accepted only from this process (the started game client); before one is
  // named, from no other process at all.
  void AcceptOnlyFrom(std::int32_t processId);

  channel::CIODlg* GetChannel() const { return m_channel.get(); }

  // IConduixNotify
  void OnChannelRecord(std::int32_t type, const void* payload, std::uint32_t length) override;

 private:
  CConduixData() = default;
  ~CConduixData();
  friend struct std::default_delete<CConduixData>;

  std::unique_ptr<channel::CIODlg> m_channel;
  ConduixWindow m_target = 0;
  mutable std::mutex m_lock;
};

}  // namespace zenvo
