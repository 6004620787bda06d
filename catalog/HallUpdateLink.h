// Where the hall controller reaches the update side: the background update check of a game
// kind once the catalogue is complete, and the platform web site's login cookies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zenvo {

struct HallUpdateLink {
  // Starts the update check of the item `updateName` on a detached thread.
  void (*startKindCheck)(const std::string& updateName) = nullptr;
  // Clears the web site's login cookies.
  bool (*clearWebLogin)() = nullptr;
  // Stores the web site's login cookies "UserID", "Accounts" and "Password".
  bool (*writeWebLogin)(std::uint32_t userId, std::u16string_view account,
                        std::u16string_view digest) = nullptr;
};

void SetHallUpdateLink(const HallUpdateLink& link);
const HallUpdateLink& GetHallUpdateLink();

}  // namespace zenvo
