// Window handles, message parameters and the message numbers the system uses.
#pragma once

#include <cstdint>

namespace zenvo::platform {

// Opaque window handle: the owner process id in the high 32 bits, a per-process window
// number in the low 32 bits; 0 is "no window".
using WindowHandle = std::uint64_t;
using WParam = std::uint64_t;
using LParam = std::int64_t;
using LResult = std::int64_t;

inline constexpr std::uint32_t kWmNull = 0x0000;
inline constexpr std::uint32_t kWmDestroy = 0x0002;
// The client area changed size or the window was maximised, minimised or restored. wParam: a
// kSize* state; lParam: width in the low 16 bits, height in the next 16.
inline constexpr std::uint32_t kWmSize = 0x0005;
inline constexpr std::uint32_t kWmActivate = 0x0006;  // sent to bring a window to the front
inline constexpr std::uint32_t kWmClose = 0x0010;
inline constexpr std::uint32_t kWmQuit = 0x0012;
inline constexpr std::uint32_t kWmShowWindow = 0x0018;  // wParam: a kSw* show command
inline constexpr std::uint32_t kWmCopyData = 0x004A;    // wParam: sender, lParam: const CopyData*
inline constexpr std::uint32_t kWmSysCommand = 0x0112;  // wParam: a kSc* command
inline constexpr std::uint32_t kWmTimer = 0x0113;       // wParam: timer id
inline constexpr std::uint32_t kWmHotKey = 0x0312;
inline constexpr std::uint32_t kWmUser = 0x0400;

// Show commands carried by kWmShowWindow.
inline constexpr int kSwHide = 0;
inline constexpr int kSwShowNormal = 1;
inline constexpr int kSwShowMinimized = 2;
inline constexpr int kSwShow = 5;
inline constexpr int kSwRestore = 9;

// Window commands carried by kWmSysCommand (the low four bits are not part of the command).
inline constexpr std::uint32_t kScMinimize = 0xF020;
inline constexpr std::uint32_t kScMaximize = 0xF030;
inline constexpr std::uint32_t kScClose = 0xF060;
inline constexpr std::uint32_t kScRestore = 0xF120;

// Window states carried by kWmSize.
inline constexpr std::uint32_t kSizeRestored = 0;
inline constexpr std::uint32_t kSizeMinimized = 1;
inline constexpr std::uint32_t kSizeMaximized = 2;

// The record of a copy-data message: a 32-bit kind and a block of bytes. The block is only
// valid while the handler runs.
struct CopyData {
  std::uint32_t kind = 0;
  std::uint32_t size = 0;
  const void* data = nullptr;
};

// The largest copy-data block that crosses between processes.
inline constexpr std::uint32_t kMaxCopyDataSize = 4u * 1024u * 1024u;

inline std::uint32_t WindowProcessId(WindowHandle window) {
  return static_cast<std::uint32_t>(window >> 32);
}

}  // namespace zenvo::platform
