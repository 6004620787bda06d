// Internal: what the window table asks of the desktop for windows of other processes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Messages.h"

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

}  // namespace zenvo::platform::detail
