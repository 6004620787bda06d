// Internal: what the window table asks of the desktop for windows of other processes, and the
// desktop socket's wire records and serving limits.
#pragma once

#include <cstdint>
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

// One request per connection: a request header and payloadSize bytes (at most
// kMaxCopyDataSize), answered by a response header and its payloadSize bytes.
inline constexpr std::uint32_t kDesktopMagic = 0x3144565A;  // "ZVD1"

enum DesktopOp : std::uint32_t { kOpFind = 1, kOpIsWindow = 2, kOpSend = 3, kOpPost = 4, kOpInfo = 5 };

struct DesktopRequest {
  std::uint32_t magic;
  std::uint32_t op;
  std::uint32_t localId;
  std::uint32_t message;
  std::uint64_t wParam;
  std::int64_t lParam;
  std::uint32_t payloadSize;
  std::uint32_t reserved;
};
static_assert(sizeof(DesktopRequest) == 40);

struct DesktopResponse {
  std::uint32_t magic;
  std::uint32_t payloadSize;
  std::int64_t result;
};
static_assert(sizeof(DesktopResponse) == 16);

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
