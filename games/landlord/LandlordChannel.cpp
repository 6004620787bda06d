/*
 * Links the game client to the hall over a Conduix channel. The hall id parsed from the command
 * line feeds Connect, which makes the client's channel, restricts it to the hall, finds the hall's
 * channel and announces the client. Send then addresses every record to that hall channel, and
 * OnChannelRecord passes incoming records to the receiver as byte spans. Connect must succeed
 * before Send can.
 */
#include "games/landlord/LandlordChannel.h"

#include <QCoreApplication>
#include <charconv>
#include <cstring>

namespace zenvo::games::landlord {

namespace {
// The record a game client sends when it is up.
constexpr std::int32_t kRecordGameUp = 0;
}  // namespace

std::int32_t LandlordChannel::HallIdFromArguments(int argc, char** argv) {
  if (argc < 2 || argv[1] == nullptr) return 0;
  const char* text = argv[1];
  const std::size_t size = std::strlen(text);
  std::int32_t id = 0;
  const auto [end, error] = std::from_chars(text, text + size, id);
  // The whole argument must be a positive decimal number: "12a", "-3" and "0" all give 0.
  if (error != std::errc{} || end != text + size || id <= 0) return 0;
  return id;
}

bool LandlordChannel::Connect(std::int32_t hallId) {
  if (hallId <= 0) return false;
  const auto ownId = static_cast<int>(QCoreApplication::applicationPid());
  m_channel = CreateConduix(this, ownId, kConduixDirect);
  if (m_channel == nullptr) return false;
  // Only the hall that started us may speak to us.
  m_channel->AcceptOnlyFrom(hallId);
  m_hall = m_channel->FindChannelById(hallId);
  if (m_hall == 0) return false;
  return Send(kRecordGameUp);
}

bool LandlordChannel::Send(std::int32_t type, std::span<const std::uint8_t> payload) {
  if (m_channel == nullptr || m_hall == 0 || payload.size() > kConduixMaxPayload) return false;
  return m_channel->SendRecord(type, payload.data(), static_cast<std::uint32_t>(payload.size()), m_hall);
}

void LandlordChannel::Shutdown() {
  if (m_channel != nullptr) m_channel->Shutdown();
}

void LandlordChannel::OnChannelRecord(std::int32_t type, const void* payload, std::uint32_t length) {
  // A null payload is accepted only with length 0, which becomes an empty span.
  if (!m_receiver || length > kConduixMaxPayload || (payload == nullptr && length != 0)) return;
  m_receiver(type, std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(payload), length));
}

}  // namespace zenvo::games::landlord
