// What the plaza frame does when the hall controller asks for a game to be downloaded,
// updated or repaired: the game is queued in the one download window, which is created over
// the frame first when it is not open.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Messages.h"

namespace zenvo::windows {

class CDownLoadWnd;

// `baseName`: the game's update item name; `processName`: its client executable. An open
// window is sent kWmQueueDownload with the kind item of `kindId`; otherwise the window is
// created ("游戏下载", 800 × 572, owned by `owner`), centred, shown and handed the game with
// the kind's name as caption. Returns the window, or null when it cannot be created.
CDownLoadWnd* OpenDownload(platform::WindowHandle owner, std::u16string_view baseName,
                           std::u16string_view processName, std::uint16_t kindId, std::uint16_t serverId);

}  // namespace zenvo::windows
