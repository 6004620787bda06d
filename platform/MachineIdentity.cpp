/*
 * Reads machine-identifying values from Linux system files. One is the hardware address of the
 * network interface with the lowest index. The other is a 32-bit serial for drive C, taken from
 * the machine id or else from the root file system id.
 */
#include "platform/MachineIdentity.h"

#include <sys/statfs.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zenvo::platform {

std::optional<std::array<std::uint8_t, 6>> FirstAdapterAddress() {
  namespace fs = std::filesystem;
  std::vector<std::pair<int, std::array<std::uint8_t, 6>>> adapters;
  std::error_code ec;
  for (auto& entry : fs::directory_iterator("/sys/class/net", ec)) {
    std::string name = entry.path().filename().string();
    if (name == "lo") continue;
    std::ifstream addrFile(entry.path() / "address");
    std::ifstream indexFile(entry.path() / "ifindex");
    std::string text;
    int index = 0;
    // Interfaces whose address or index cannot be read, or whose address is not six hex fields,
    // are skipped.
    if (!(addrFile >> text) || !(indexFile >> index)) continue;
    unsigned b[6];
    if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6)
      continue;
    std::array<std::uint8_t, 6> mac{};
    bool zero = true;
    for (int i = 0; i < 6; ++i) {
      mac[i] = static_cast<std::uint8_t>(b[i]);
      zero = zero && mac[i] == 0;
    }
    if (!zero) adapters.emplace_back(index, mac);
  }
  if (adapters.empty()) return std::nullopt;
  // Pairs sort by index first, so interfaces of index 3 and 2 give the address of index 2.
  std::sort(adapters.begin(), adapters.end());
  return adapters.front().second;
}

std::optional<std::uint32_t> VolumeSerial(char drive) {
  if (drive != 'C' && drive != 'c') return std::nullopt;
  // The machine id names this installation; the root file system id stands in when it is missing.
  std::ifstream id("/etc/machine-id");
  std::string text;
  if (id >> text && text.size() >= 8) {
    try {
      // The first eight hex digits give the serial; a text that does not start with a hex digit
      // throws, and the file system id is used instead.
      return static_cast<std::uint32_t>(std::stoul(text.substr(0, 8), nullptr, 16));
    } catch (...) {
    }
  }
  struct statfs st {};
  if (::statfs("/", &st) != 0) return std::nullopt;
  std::uint32_t parts[2];
  static_assert(sizeof(st.f_fsid) == sizeof(parts));
  std::memcpy(parts, &st.f_fsid, sizeof parts);
  // The two 32-bit halves of the file system id are combined by XOR.
  return parts[0] ^ parts[1];
}

}  // namespace zenvo::platform
