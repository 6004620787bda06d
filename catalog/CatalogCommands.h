// The login server's catalogue commands (main command 2) applied to the catalogue. A payload
// that is not a whole number of records, or whose count does not match its length, is refused
// as a whole: nothing of it is applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "catalog/ServerListData.h"

namespace zenvo {

inline constexpr std::uint16_t kMainServerList = 2;
inline constexpr std::uint16_t kSubGetOnline = 3;  // client → server: online counts of rooms
inline constexpr std::uint16_t kSubListType = 100;
inline constexpr std::uint16_t kSubListKind = 101;
inline constexpr std::uint16_t kSubListNode = 102;
inline constexpr std::uint16_t kSubListPage = 103;
inline constexpr std::uint16_t kSubListServer = 104;
inline constexpr std::uint16_t kSubListFinish = 200;
inline constexpr std::uint16_t kSubServerFinish = 201;
inline constexpr std::uint16_t kSubKindOnline = 300;
inline constexpr std::uint16_t kSubServerOnline = 301;

// Applies one command. `finishedKinds`, when given, receives the kind ids of sub 201.
// Unknown sub commands are refused.
bool ApplyCatalogCommand(CServerListData& data, std::uint16_t sub, const void* payload, std::size_t size,
                         std::vector<std::uint16_t>* finishedKinds = nullptr);

}  // namespace zenvo
