/*
 * Decodes catalog sub-commands into CServerListData. ApplyCatalogCommand switches on the sub id.
 * It handles fixed-size record lists inserted one at a time, finish markers, and little-endian
 * tables of online counts. Every case checks the payload size before touching the data, so a
 * malformed payload changes nothing. A size mismatch or an unknown sub returns false.
 */
#include "catalog/CatalogCommands.h"

#include <cstring>

namespace zenvo {
namespace {

template <class Record, class Insert>
bool ApplyRecords(const std::uint8_t* bytes, std::size_t size, Insert insert) {
  // A size that is not a whole multiple of the record size rejects the payload before any insert.
  // Size 0 inserts nothing and returns true.
  if (size % sizeof(Record) != 0) return false;
  for (std::size_t offset = 0; offset < size; offset += sizeof(Record)) {
    Record record;  // copied out: records in a payload are not aligned
    std::memcpy(&record, bytes + offset, sizeof record);
    insert(&record);
  }
  return true;
}

std::uint16_t Read16(const std::uint8_t* p) {
  // The value is little-endian: the bytes 0x34, 0x12 give 0x1234.
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Read32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A count c followed by c pairs of (16-bit id, 32-bit count): exactly 2 + 6c bytes.
template <class Apply>
bool ApplyCounts(const std::uint8_t* bytes, std::size_t size, Apply apply) {
  if (size < 2) return false;
  const std::size_t count = Read16(bytes);
  // A count of 2 needs exactly 14 bytes, 2 for the count and 6 per pair; any other size is
  // rejected before apply runs.
  if (size != 2 + 6 * count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* pair = bytes + 2 + 6 * i;
    apply(Read16(pair), Read32(pair + 2));
  }
  return true;
}

}  // namespace

bool ApplyCatalogCommand(CServerListData& data, std::uint16_t sub, const void* payload, std::size_t size,
                         std::vector<std::uint16_t>* finishedKinds) {
  const auto* bytes = static_cast<const std::uint8_t*>(payload);
  // A null payload is accepted only with size 0. The list cases then insert nothing, server-finish
  // notifies nothing, and the count tables fail their 2-byte minimum.
  if (size > 0 && !bytes) return false;
  switch (sub) {
    case kSubListType:
      return ApplyRecords<GameTypeRecord>(bytes, size, [&](auto* r) { data.InsertGameType(r); });
    case kSubListKind:
      return ApplyRecords<GameKindRecord>(bytes, size, [&](auto* r) { data.InsertGameKind(r); });
    case kSubListNode:
      return ApplyRecords<GameNodeRecord>(bytes, size, [&](auto* r) { data.InsertGameNode(r); });
    case kSubListPage:
      return ApplyRecords<GamePageRecord>(bytes, size, [&](auto* r) { data.InsertGamePage(r); });
    case kSubListServer:
      return ApplyRecords<GameServerRecord>(bytes, size, [&](auto* r) { data.InsertGameServer(r); });
    case kSubListFinish:
      data.OnCatalogComplete();
      return true;
    case kSubServerFinish:
      // Each kind id takes two bytes, so a 6-byte payload finishes three kinds. Each kind is
      // recorded in finishedKinds when it is given, then notified.
      if (size % 2 != 0) return false;
      for (std::size_t i = 0; i < size; i += 2) {
        const std::uint16_t kindId = Read16(bytes + i);
        if (finishedKinds) finishedKinds->push_back(kindId);
        data.NotifyKindRoomsFinished(kindId);
      }
      return true;
    case kSubKindOnline:
      return ApplyCounts(bytes, size,
                         [&](std::uint16_t id, std::uint32_t n) { data.SetKindOnlineCount(id, n); });
    case kSubServerOnline:
      if (!ApplyCounts(bytes, size,
                       [&](std::uint16_t id, std::uint32_t n) { data.SetServerOnlineCount(id, n); }))
        return false;
      // This notification follows only a fully applied table, once per command.
      data.NotifyOnlineCountsUpdated();
      return true;
    default:
      // An unknown sub leaves the data untouched.
      return false;
  }
}

}  // namespace zenvo
