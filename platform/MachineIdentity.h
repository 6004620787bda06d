// Sources of the machine serial: the first network adapter's hardware address and the volume
// serial numbers of the system drives. Both stay the same for the same computer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace zenvo::platform {

// The hardware address of the first network adapter (by interface index, loopback and
// all-zero addresses skipped).
std::optional<std::array<std::uint8_t, 6>> FirstAdapterAddress();

// The serial number of a system drive: 'C' is the system volume (the root file system);
// other letters are drives this platform does not have (nothing).
std::optional<std::uint32_t> VolumeSerial(char drive);

}  // namespace zenvo::platform
