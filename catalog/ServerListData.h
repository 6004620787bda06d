// The game catalogue: types, kinds, nodes, pages and servers (rooms) as the login server sends
// them, linked to their parents and announced to one listener, the hall's main window.
// One per process (the hall controller's); others reach it through Instance().
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "catalog/GameListItem.h"
#include "shell/ProcessWide.h"

namespace zenvo {

// The listener of the catalogue (the plaza frame).
class IServerListDataSink {
 public:
  virtual ~IServerListDataSink() = default;
  virtual void OnCatalogFinished() = 0;
  virtual void OnKindRoomsFinished(std::uint16_t kindId) = 0;
  virtual void OnOnlineCountsUpdated() = 0;
  virtual void OnCatalogItemInserted(CGameListItem* item) = 0;
  virtual void OnCatalogItemUpdated(CGameListItem* item) = 0;
  // Just before the item is destroyed: drop every reference to it.
  virtual void OnCatalogItemDeleted(CGameListItem* item) = 0;
};

// Reads the installed version of a game client from its executable name (relative to the
// current folder): 8 bits each of major, minor, build and revision; 0 when not installed.
// Only a plain file name is looked at: a name with a folder part reads as not installed.
std::uint32_t ReadInstalledVersion(const char16_t* processName, std::size_t capacity);

// The base name of a kind's executable as the update items name it: ANSI text up to the first ".".
std::string KindUpdateName(const GameKindRecord& record);

class CServerListData : public ProcessWide<CServerListData> {
 public:
  // Records whose parent is unknown are kept aside, one per level and id (a repeat replaces the
  // kept one), and at most this many in all: a login server cannot fill the memory with them.
  // A real catalogue has none or a few.
  static constexpr std::size_t kMaxOrphans = 20000;

  CServerListData() = default;

  void SetCatalogSink(IServerListDataSink* sink) { m_sink = sink; }

  // Insert or update; false only for a null record.
  bool InsertGameType(const GameTypeRecord* record);
  bool InsertGameKind(const GameKindRecord* record);
  bool InsertGameNode(const GameNodeRecord* record);
  bool InsertGamePage(const GamePageRecord* record);
  bool InsertGameServer(const GameServerRecord* record);

  void SetKindOnlineCount(std::uint16_t kindId, std::uint32_t count);
  void SetServerOnlineCount(std::uint16_t serverId, std::uint32_t count);
  void DeleteGameServer(std::uint16_t serverId);

  CGameTypeItem* FindGameType(std::uint16_t typeId) const;
  CGameKindItem* FindGameKind(std::uint16_t kindId) const;
  CGameNodeItem* FindGameNode(std::uint16_t nodeId) const;
  CGamePageItem* FindGamePage(std::uint16_t pageId) const;
  CGameServerItem* FindGameServer(std::uint16_t serverId) const;
  // Walks the servers: a zero position starts; the position is zero again after the last.
  CGameServerItem* EnumGameServer(std::uint32_t& position) const;

  void RefreshKindVersion(std::uint16_t kindId);
  void NotifyKindRoomsFinished(std::uint16_t kindId);
  void NotifyOnlineCountsUpdated();
  // The catalogue is complete: tells the listener, then hands every kind's update name to the
  // update starter (see SetKindUpdateStarter).
  void OnCatalogComplete();

  // Who starts the background update check of a kind when the catalogue is complete.
  using KindUpdateStarter = void (*)(const std::string& updateName);
  void SetKindUpdateStarter(KindUpdateStarter starter) { m_updateStarter = starter; }

  std::size_t GetGameTypeCount() const { return m_types.size(); }
  std::size_t GetGameKindCount() const { return m_kinds.size(); }
  std::size_t GetGameNodeCount() const { return m_nodes.size(); }
  std::size_t GetGamePageCount() const { return m_pages.size(); }
  std::size_t GetGameServerCount() const { return m_servers.size(); }
  std::size_t GetOrphanCount() const { return m_orphans.size(); }
  const std::map<std::uint16_t, std::unique_ptr<CGameKindItem>>& Kinds() const { return m_kinds; }
  const std::map<std::uint16_t, std::unique_ptr<CGameTypeItem>>& Types() const { return m_types; }

 private:
  template <class Item, class Record>
  bool Insert(std::map<std::uint16_t, std::unique_ptr<Item>>& map, std::uint16_t key, const Record* record);
  CGameListItem* ResolveParent(CGameTypeItem& item);
  CGameListItem* ResolveParent(CGameKindItem& item);
  CGameListItem* ResolveParent(CGameNodeItem& item);
  CGameListItem* ResolveParent(CGamePageItem& item, bool& required);
  CGameListItem* ResolveParent(CGameServerItem& item);
  void BeforeInsert(CGameKindItem& item, bool isNew, const GameKindRecord& record);
  void BeforeInsert(CGameServerItem& item, bool isNew, const GameServerRecord& record);
  template <class Item, class Record>
  void BeforeInsert(Item& item, bool, const Record& record) {
    item.GetRecord() = record;
  }
  void KeepOrphan(std::unique_ptr<CGameListItem> item, std::uint16_t key);
  void Updated(CGameListItem* item);

  // The online and full counts of the indexed servers, summed by kindId (wrapping like the
  // 32-bit counts they add up), so that a kind's totals never need a walk over every server.
  struct KindTotals {
    std::uint32_t online = 0;
    std::uint32_t full = 0;
  };
  void CountServer(const GameServerRecord& record, bool add);

  std::map<std::uint16_t, std::unique_ptr<CGameTypeItem>> m_types;
  std::map<std::uint16_t, std::unique_ptr<CGameKindItem>> m_kinds;
  std::map<std::uint16_t, std::unique_ptr<CGameNodeItem>> m_nodes;
  std::map<std::uint16_t, std::unique_ptr<CGamePageItem>> m_pages;
  std::map<std::uint16_t, std::unique_ptr<CGameServerItem>> m_servers;
  // Keyed by level (high 16 bits) and id.
  std::unordered_map<std::uint32_t, std::unique_ptr<CGameListItem>> m_orphans;
  bool m_orphansRefusedLogged = false;
  std::unordered_map<std::uint16_t, KindTotals> m_kindTotals;
  IServerListDataSink* m_sink = nullptr;
  KindUpdateStarter m_updateStarter = nullptr;
};

}  // namespace zenvo
