// Small builders of catalogue records and a listener that writes down what it hears.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "catalog/ServerListData.h"

namespace zenvo::test {

// Zero-fills all capacity characters, then copies at most capacity - 1, so the name is always
// terminated and longer text is cut.
inline void CopyName(char16_t* out, std::size_t capacity, std::u16string_view text) {
  std::memset(out, 0, capacity * sizeof(char16_t));
  std::memcpy(out, text.data(), std::min(text.size(), capacity - 1) * sizeof(char16_t));
}

// Type record with a fixed name; sort and parent default to 0.
inline GameTypeRecord Type(std::uint16_t id, std::uint16_t sort = 0, std::uint16_t parent = 0) {
  GameTypeRecord r{};
  r.typeId = id;
  r.sortId = sort;
  r.parentId = parent;
  CopyName(r.name, 32, u"棋牌游戏");
  return r;
}

// Kind record under the given type, with a fixed name and a process name that defaults to
// u"Chess.exe".
inline GameKindRecord Kind(std::uint16_t id, std::uint16_t type, std::u16string_view process = u"Chess.exe",
                           std::uint16_t parent = 0) {
  GameKindRecord r{};
  r.kindId = id;
  r.typeId = type;
  r.parentId = parent;
  CopyName(r.name, 32, u"中国象棋");
  CopyName(r.processName, 32, process);
  return r;
}

inline GameNodeRecord Node(std::uint16_t id, std::uint16_t kind, std::uint16_t parent = 0) {
  GameNodeRecord r{};
  r.nodeId = id;
  r.kindId = kind;
  r.parentId = parent;
  return r;
}

inline GamePageRecord Page(std::uint16_t id, std::uint16_t kind, std::uint16_t node) {
  GamePageRecord r{};
  r.pageId = id;
  r.kindId = kind;
  r.nodeId = node;
  return r;
}

// Server record of a kind. Online and full counts default to 0, and so does the node.
inline GameServerRecord Server(std::uint16_t id, std::uint16_t kind, std::uint32_t online = 0,
                               std::uint32_t full = 0, std::uint16_t node = 0) {
  GameServerRecord r{};
  r.serverId = id;
  r.kindId = kind;
  r.nodeId = node;
  r.onlineCount = online;
  r.fullCount = full;
  CopyName(r.serverName, 32, u"象棋");
  return r;
}

// Sink that writes each notice as a short string: "+", "~" or "-" for insert, update or delete,
// followed by the genre and id (as in "~kind3"), plus "finished", "rooms" with the kind id, and
// "counts".
struct RecordingSink : IServerListDataSink {
  std::vector<std::string> events;
  static std::string Describe(CGameListItem* item) {
    switch (item->GetItemGenre()) {
      case kItemType:
        return "type" + std::to_string(static_cast<CGameTypeItem*>(item)->GetRecord().typeId);
      case kItemKind:
        return "kind" + std::to_string(static_cast<CGameKindItem*>(item)->GetRecord().kindId);
      case kItemNode:
        return "node" + std::to_string(static_cast<CGameNodeItem*>(item)->GetRecord().nodeId);
      case kItemPage:
        return "page" + std::to_string(static_cast<CGamePageItem*>(item)->GetRecord().pageId);
      case kItemServer:
        return "server" + std::to_string(static_cast<CGameServerItem*>(item)->GetRecord().serverId);
    }
    // Returned for any genre not handled above.
    return "?";
  }
  void OnCatalogFinished() override { events.push_back("finished"); }
  void OnKindRoomsFinished(std::uint16_t kindId) override {
    events.push_back("rooms" + std::to_string(kindId));
  }
  void OnOnlineCountsUpdated() override { events.push_back("counts"); }
  void OnCatalogItemInserted(CGameListItem* item) override { events.push_back("+" + Describe(item)); }
  void OnCatalogItemUpdated(CGameListItem* item) override { events.push_back("~" + Describe(item)); }
  void OnCatalogItemDeleted(CGameListItem* item) override { events.push_back("-" + Describe(item)); }
};

// Lays the records' in-memory bytes end to end, sizeof(Record) each, to form a catalogue batch
// payload.
template <class Record>
std::string Bytes(const std::vector<Record>& records) {
  return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(Record));
}

}  // namespace zenvo::test
