// The game server's room records read by free functions: the system message (1000, 1) and the
// user record with its score block and nickname.
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "room/RoomRecords.h"
#include "room/ServerItemProxy.h"

using namespace zenvo;
using zenvo::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFF) return 0;
  // The payload in a buffer of its own size, so reading past it is seen.
  const std::vector<std::uint8_t> payload(data, data + size);
  const auto length = static_cast<std::uint16_t>(size);
  const std::u16string text = SystemMessageText(payload.data(), length);
  const std::uint16_t flags = SystemMessageFlags(payload.data(), length);
  const bool whole = size >= 5 && size == 4 + 2u * static_cast<std::size_t>(payload[2] | (payload[3] << 8));
  Require(whole || (text.empty() && flags == 0), "a message breaking the size rule reads as nothing");
  Require(text.size() <= (size < 4 ? 0 : (size - 4) / 2), "text within the message");
  Require(text.find(u'\0') == std::u16string::npos, "text ends at its first zero");

  if (size >= sizeof(UserRecord)) {
    UserRecord record;
    std::memcpy(&record, payload.data(), sizeof record);
    Require(NickName(record).size() <= sizeof record.szNickName / 2, "nickname within its field");
    UserRecord copy = record;
    SetScoreBlock(copy, GetScoreBlock(record));
    Require(std::memcmp(&copy, &record, sizeof record) == 0, "a score block written back changes nothing");
  }
  return 0;
}
