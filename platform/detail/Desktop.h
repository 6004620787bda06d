// Internal: what the window table asks of the desktop for windows of other processes, and the
// desktop socket's serving limits (its wire records are in DesktopRecords.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Messages.h"
#include "platform/detail/DesktopRecords.h"

namespace zenvo::platform::detail {

void EnsureDesktopServing();
bool RemoteIsWindow(WindowHandle window);
bool RemotePost(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
// For kWmCopyData, lParam carries the kind and `data`/`size` the block.
LResult RemoteSend(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam, const void* data,
                   std::uint32_t size);
std::pair<std::string, std::string> RemoteWindowInfo(WindowHandle window);
std::vector<WindowHandle> FindLocalWindows(std::string_view className, std::string_view title,
                                           bool matchClass, bool matchTitle);

// The socket file through which the process `pid` is served; empty without a runtime folder.
std::string DesktopSocketPath(std::uint32_t pid);

// How much the serving side grants its peers. Connections beyond maxConnections are hung up on
// at once; a connection that has not delivered its whole request within deliveryMs of being
// accepted, or not taken its whole answer within deliveryMs of it being ready, is dropped.
struct DesktopServerLimits {
  int maxConnections = 32;
  int deliveryMs = 5000;
};
// Sets the limits for connections accepted from now on; returns the previous ones.
DesktopServerLimits SetDesktopServerLimits(DesktopServerLimits limits);

}  // namespace zenvo::platform::detail
