// The game client's end of the channel to the hall, written against the public Conduix header
// only: it makes the client's channel (titled with its own process id), finds the hall's
// channel by the id on the command line, hears records only from the hall's process and
// announces itself with record type 0. Records from the hall arrive on the Qt thread.
#pragma once

#include <Conduix.h>

#include <cstdint>
#include <functional>
#include <span>

namespace zenvo::games::landlord {

class LandlordChannel final : public IConduixNotify {
 public:
  using Receiver = std::function<void(std::int32_t type, std::span<const std::uint8_t> payload)>;

  explicit LandlordChannel(Receiver receiver) : m_receiver(std::move(receiver)) {}

  // The hall's channel id from the command line (its only argument); 0 when there is none.
  static std::int32_t HallIdFromArguments(int argc, char** argv);

  // Makes the channel and finds the hall's; false when either cannot be had.
  bool Connect(std::int32_t hallId);
  // Sends a record to the hall; false when there is no channel or the payload is too long.
  bool Send(std::int32_t type, std::span<const std::uint8_t> payload = {});
  // Stops sending (before the process ends).
  void Shutdown();

  // IConduixNotify
  void OnChannelRecord(std::int32_t type, const void* payload, std::uint32_t length) override;

 private:
  Receiver m_receiver;
  IConduix* m_channel = nullptr;
  ConduixWindow m_hall = 0;
};

}  // namespace zenvo::games::landlord
