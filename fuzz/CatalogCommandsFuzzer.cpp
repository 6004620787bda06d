// The login server's catalogue commands: a run of commands (sub command, length, payload)
// applied to one catalogue, as a connection delivers them.
#include <array>
#include <vector>

#include "catalog/CatalogCommands.h"
#include "fuzz/FuzzSupport.h"

using namespace zenvo;
using zenvo::fuzz::ByteReader;
using zenvo::fuzz::Require;

namespace {

// A catalogue sub command together with the byte size of one record of its list.
struct Sub {
  std::uint16_t id;
  std::size_t recordSize;  // 0: not a list of records
};
// The first byte of each step, taken modulo 9, picks one of these entries, so any byte value
// reaches some command.
constexpr std::array<Sub, 9> kSubs{{{kSubListType, sizeof(GameTypeRecord)},
                                    {kSubListKind, sizeof(GameKindRecord)},
                                    {kSubListNode, sizeof(GameNodeRecord)},
                                    {kSubListPage, sizeof(GamePageRecord)},
                                    {kSubListServer, sizeof(GameServerRecord)},
                                    {kSubListFinish, 0},
                                    {kSubServerFinish, 0},
                                    {kSubKindOnline, 0},
                                    {kSubServerOnline, 0}}};

// Counts every entry, orphans included, so records that are held but not yet attached still count
// toward the bound checked below.
std::size_t Total(const CServerListData& data) {
  return data.GetGameTypeCount() + data.GetGameKindCount() + data.GetGameNodeCount() + data.GetGamePageCount() +
         data.GetGameServerCount() + data.GetOrphanCount();
}

}  // namespace

// One catalogue lives through the whole input, and each step reads a sub-command byte, a 16-bit
// length and then that many payload bytes. Skip returns fewer when the input runs out: 100 wanted
// with 40 left gives a payload of 40.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CServerListData catalogue;
  ByteReader reader(data, size);
  while (reader.Left() > 0) {
    const Sub sub = kSubs[reader.U8() % kSubs.size()];
    const std::size_t wanted = reader.U16();
    const std::uint8_t* payload = reader.Here();
    const std::size_t length = reader.Skip(wanted);
    // The payload in its own buffer, so reading past it is seen.
    const std::vector<std::uint8_t> copy(payload, payload + length);
    const std::size_t before = Total(catalogue);
    std::vector<std::uint16_t> finished;
    const bool applied = ApplyCatalogCommand(catalogue, sub.id, copy.data(), copy.size(), &finished);
    // A list payload that is not a whole number of records must be refused and must leave every
    // count as it was.
    if (sub.recordSize != 0 && length % sub.recordSize != 0)
      Require(!applied && Total(catalogue) == before, "a broken record list is refused whole");
    // An accepted list adds no more entries than it holds records: 3 whole records can add at most
    // 3.
    if (sub.recordSize != 0 && applied)
      Require(Total(catalogue) <= before + length / sub.recordSize, "at most one entry per record");
  }
  return 0;
}
