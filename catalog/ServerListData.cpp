/*
 * Keeps the five catalogue levels in id-keyed maps that own their items, links each inserted
 * record to its parent and reports inserts, updates and deletions to one sink. All five levels go
 * through Insert: a level's BeforeInsert copies the record (kinds also read the installed version,
 * servers also adjust per-kind totals), ResolveParent finds the parent, and the item is then
 * indexed, kept aside as an orphan, or announced as updated. Server online and full counts are
 * mirrored into m_kindTotals on every indexed insert, count change and deletion, and a kind's
 * counts are taken from those sums. When the catalogue completes, each kind's update name goes to
 * the update starter.
 */
#include "catalog/ServerListData.h"

#include <algorithm>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/TextCodec.h"

namespace zenvo {
namespace {

// Stops at the first zero or at capacity, so a field filled to capacity without a terminator is
// never read past: capacity 32 and no zero gives 32 units.
std::u16string FixedText(const char16_t* text, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && text[n] != 0) ++n;
  return std::u16string(text, n);
}

}  // namespace

std::uint32_t ReadInstalledVersion(const char16_t* processName, std::size_t capacity) {
  std::string name = platform::Utf16ToUtf8(FixedText(processName, capacity));
  // The name comes from the server: never let it point into another folder.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) return 0;
  // Resolved against the current folder; an empty path means no such executable, reported as not
  // installed (0).
  std::string path = platform::ResolveExecutable(name, platform::CurrentDirectory());
  if (path.empty()) return 0;
  std::uint64_t v = platform::ReadFileVersion(path);
  return static_cast<std::uint32_t>(((v >> 48) & 0xFF) << 24 | ((v >> 32) & 0xFF) << 16 |
                                    ((v >> 16) & 0xFF) << 8 | (v & 0xFF));
}

std::string KindUpdateName(const GameKindRecord& record) {
  std::string ansi = platform::Utf16ToAnsi(FixedText(record.processName, 32));
  // A 32-unit name can need more than 32 bytes in ANSI, so the text is cut to 32 bytes before the
  // dot is looked for.
  if (ansi.size() > 32) ansi.resize(32);
  // "game.exe" gives "game"; with no dot, find returns npos and substr keeps the whole text.
  return ansi.substr(0, ansi.find('.'));
}

// A new item is built in `fresh` and moved into the map only after its parent check, so an orphan
// never enters the index or reaches the sink; overload resolution on Item picks BeforeInsert and
// ResolveParent for each level.
template <class Item, class Record>
bool CServerListData::Insert(std::map<std::uint16_t, std::unique_ptr<Item>>& map, std::uint16_t key,
                             const Record* record) {
  // The public wrappers pass key 0 for a null record; this returns before that key is used.
  if (!record) return false;
  auto found = map.find(key);
  const bool isNew = found == map.end();
  // For a known item `fresh` stays null and `item` refers into the map, so BeforeInsert overwrites
  // the indexed record in place.
  std::unique_ptr<Item> fresh = isNew ? std::make_unique<Item>() : nullptr;
  Item& item = isNew ? *fresh : *found->second;

  BeforeInsert(item, isNew, *record);
  CGameListItem* parent;
  bool required = true;
  if constexpr (std::is_same_v<Item, CGamePageItem>) {
    parent = ResolveParent(item, required);
  } else if constexpr (std::is_same_v<Item, CGameTypeItem>) {
    parent = ResolveParent(item);
    // A type with parentId 0 is top-level, so its null parent does not make it an orphan.
    required = item.GetRecord().parentId != 0;
  } else {
    parent = ResolveParent(item);
  }
  // Set before the orphan check, so a known item whose new parent is unknown keeps a null parent
  // in the index.
  item.SetParentListItem(parent);

  if (required && !parent) {
    // An orphan: a new one is kept aside, unindexed and unannounced, until the catalogue goes.
    // A known item stays where it is indexed (and owned); it is not announced.
    if (isNew) KeepOrphan(std::move(fresh), key);
    return true;
  }
  if (isNew) {
    Item* raw = fresh.get();
    // Servers are added to m_kindTotals only here, at indexing; an orphan server never is.
    if constexpr (std::is_same_v<Item, CGameServerItem>) CountServer(raw->GetRecord(), true);
    map.emplace(key, std::move(fresh));
    if (m_sink) m_sink->OnCatalogItemInserted(raw);
  } else {
    // A known item is announced as updated whether or not its record changed.
    Updated(&item);
  }
  return true;
}

void CServerListData::KeepOrphan(std::unique_ptr<CGameListItem> item, std::uint16_t key) {
  // The genre in the high 16 bits keeps levels apart: genre 2 with id 5 gives 0x00020005, distinct
  // from id 5 at any other level.
  const std::uint32_t slot = static_cast<std::uint32_t>(item->GetItemGenre()) << 16 | key;
  auto found = m_orphans.find(slot);
  // A repeat replaces and destroys the kept item, even when the limit has been reached.
  if (found != m_orphans.end()) {
    found->second = std::move(item);
    return;
  }
  // The limit refuses only new slots; the log line is written once per catalogue, and the refused
  // item is destroyed on return.
  if (m_orphans.size() >= kMaxOrphans) {
    if (!m_orphansRefusedLogged) {
      m_orphansRefusedLogged = true;
      platform::LogLine("catalogue: too many records without a known parent; further ones are dropped");
    }
    return;
  }
  m_orphans.emplace(slot, std::move(item));
}

void CServerListData::CountServer(const GameServerRecord& record, bool add) {
  // operator[] creates a zero total on a kind id's first use, even when that kind is not indexed.
  KindTotals& totals = m_kindTotals[record.kindId];
  const std::uint32_t online = record.onlineCount, full = record.fullCount;
  if (add) {
    totals.online += online;
    totals.full += full;
  } else {
    totals.online -= online;
    totals.full -= full;
  }
}

void CServerListData::BeforeInsert(CGameKindItem& item, bool isNew, const GameKindRecord& record) {
  // Read only when the kind is first seen; later updates keep the version until RefreshKindVersion
  // reads it again.
  if (isNew) item.m_installedVersion = ReadInstalledVersion(record.processName, 32);
  item.GetRecord() = record;
}

void CServerListData::BeforeInsert(CGameServerItem& item, bool isNew, const GameServerRecord& record) {
  // An indexed server keeps counting in its kind's totals with its new record.
  if (!isNew) CountServer(item.GetRecord(), false);
  item.GetRecord() = record;
  if (!isNew) CountServer(item.GetRecord(), true);
  item.m_kind = FindGameKind(record.kindId);
  if (isNew && item.m_kind) {
    // The new server counts before it is indexed (and also when it turns out an orphan).
    const KindTotals others = m_kindTotals[record.kindId];
    item.m_kind->GetRecord().onlineCount = others.online + record.onlineCount;
    item.m_kind->GetRecord().fullCount = others.full + record.fullCount;
    Updated(item.m_kind);
  }
}

CGameListItem* CServerListData::ResolveParent(CGameTypeItem& item) {
  auto& r = item.GetRecord();
  return r.parentId != 0 ? FindGameType(r.parentId) : nullptr;
}

CGameListItem* CServerListData::ResolveParent(CGameKindItem& item) {
  auto& r = item.GetRecord();
  // A non-zero parentId makes the parent kind the only candidate: the typeId is then not looked
  // at, even when the parent kind is unknown.
  return r.parentId != 0 ? static_cast<CGameListItem*>(FindGameKind(r.parentId)) : FindGameType(r.typeId);
}

CGameListItem* CServerListData::ResolveParent(CGameNodeItem& item) {
  auto& r = item.GetRecord();
  return r.parentId != 0 ? static_cast<CGameListItem*>(FindGameNode(r.parentId)) : FindGameKind(r.kindId);
}

CGameListItem* CServerListData::ResolveParent(CGamePageItem& item, bool& required) {
  auto& r = item.GetRecord();
  required = r.nodeId != 0 || r.kindId != 0;
  if (r.nodeId != 0) return FindGameNode(r.nodeId);
  if (r.kindId != 0) return FindGameKind(r.kindId);
  return nullptr;
}

CGameListItem* CServerListData::ResolveParent(CGameServerItem& item) {
  auto& r = item.GetRecord();
  return r.nodeId != 0 ? static_cast<CGameListItem*>(FindGameNode(r.nodeId)) : FindGameKind(r.kindId);
}

bool CServerListData::InsertGameType(const GameTypeRecord* record) {
  return Insert(m_types, record ? record->typeId : 0, record);
}
bool CServerListData::InsertGameKind(const GameKindRecord* record) {
  return Insert(m_kinds, record ? record->kindId : 0, record);
}
bool CServerListData::InsertGameNode(const GameNodeRecord* record) {
  return Insert(m_nodes, record ? record->nodeId : 0, record);
}
bool CServerListData::InsertGamePage(const GamePageRecord* record) {
  return Insert(m_pages, record ? record->pageId : 0, record);
}
bool CServerListData::InsertGameServer(const GameServerRecord* record) {
  return Insert(m_servers, record ? record->serverId : 0, record);
}

void CServerListData::Updated(CGameListItem* item) {
  if (m_sink) m_sink->OnCatalogItemUpdated(item);
}

void CServerListData::SetKindOnlineCount(std::uint16_t kindId, std::uint32_t count) {
  CGameKindItem* kind = FindGameKind(kindId);
  if (!kind) return;
  // Overwritten directly; the next SetServerOnlineCount for a server of this kind replaces it with
  // the summed totals.
  kind->GetRecord().onlineCount = count;
  Updated(kind);
}

void CServerListData::SetServerOnlineCount(std::uint16_t serverId, std::uint32_t count) {
  CGameServerItem* server = FindGameServer(serverId);
  if (!server) return;
  CountServer(server->GetRecord(), false);
  server->GetRecord().onlineCount = count;
  CountServer(server->GetRecord(), true);
  Updated(server);
  const std::uint16_t kindId = server->GetRecord().kindId;
  CGameKindItem* kind = FindGameKind(kindId);
  if (!kind) return;
  // Only the online count is taken from the totals; the kind's full count is left as it is.
  kind->GetRecord().onlineCount = m_kindTotals[kindId].online;
  Updated(kind);
}

void CServerListData::DeleteGameServer(std::uint16_t serverId) {
  auto it = m_servers.find(serverId);
  if (it == m_servers.end()) return;
  // The sink hears before the counts are removed and the item is destroyed; orphans are never
  // looked at.
  if (m_sink) m_sink->OnCatalogItemDeleted(it->second.get());
  CountServer(it->second->GetRecord(), false);
  m_servers.erase(it);
}

template <class Map>
static auto FindIn(const Map& map, std::uint16_t id) -> decltype(map.begin()->second.get()) {
  auto it = map.find(id);
  return it == map.end() ? nullptr : it->second.get();
}

CGameTypeItem* CServerListData::FindGameType(std::uint16_t id) const {
  return FindIn(m_types, id);
}
CGameKindItem* CServerListData::FindGameKind(std::uint16_t id) const {
  return FindIn(m_kinds, id);
}
CGameNodeItem* CServerListData::FindGameNode(std::uint16_t id) const {
  return FindIn(m_nodes, id);
}
CGamePageItem* CServerListData::FindGamePage(std::uint16_t id) const {
  return FindIn(m_pages, id);
}
CGameServerItem* CServerListData::FindGameServer(std::uint16_t id) const {
  return FindIn(m_servers, id);
}

CGameServerItem* CServerListData::EnumGameServer(std::uint32_t& position) const {
  // The position is one past the key last returned, so removals between calls are harmless.
  auto it = position == 0 ? m_servers.begin() : m_servers.lower_bound(static_cast<std::uint16_t>(position));
  // A position above 0xFFFF would be truncated by the cast above, so it ends the walk instead.
  if (position > 0xFFFF || it == m_servers.end()) {
    position = 0;
    return nullptr;
  }
  CGameServerItem* item = it->second.get();
  position = (std::next(it) == m_servers.end()) ? 0 : static_cast<std::uint32_t>(it->first) + 1;
  return item;
}

void CServerListData::RefreshKindVersion(std::uint16_t kindId) {
  CGameKindItem* kind = FindGameKind(kindId);
  if (!kind) return;
  kind->m_installedVersion = ReadInstalledVersion(kind->GetRecord().processName, 32);
  Updated(kind);
}

void CServerListData::NotifyKindRoomsFinished(std::uint16_t kindId) {
  if (m_sink) m_sink->OnKindRoomsFinished(kindId);
}

void CServerListData::NotifyOnlineCountsUpdated() {
  if (m_sink) m_sink->OnOnlineCountsUpdated();
}

void CServerListData::OnCatalogComplete() {
  if (m_sink) m_sink->OnCatalogFinished();
  if (!m_updateStarter) return;
  // Every indexed kind in id order, orphans excluded; the sink has already been told.
  for (auto& [id, kind] : m_kinds) m_updateStarter(KindUpdateName(kind->GetRecord()));
}

}  // namespace zenvo
