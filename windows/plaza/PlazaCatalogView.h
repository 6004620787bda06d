// The game catalogue as the hall frame shows it: the game types as options at the left, one page
// of game tiles per type (page 0: all games), and the room tree of the game the user opened.
// It follows the catalogue's insertions and count updates and asks the login server for a
// game's rooms at most every 30 seconds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zenvo {
class CGameKindItem;
class CGameListItem;
class CGameServerItem;
class CGameTypeItem;
}  // namespace zenvo

namespace zenvo::toolkit {
class CButtonUI;
class CContainerUI;
class CControlUI;
class COptionUI;
class CTabLayoutUI;
class CTileLayoutUI;
class CTreeNodeUI;
class CTreeViewUI;
class CVerticalLayoutUI;
class CWindowBase;
}  // namespace zenvo::toolkit

namespace zenvo::windows {

class CKindIcons;

inline constexpr char kGameTypesGroup[] = "GAME_TYPES";
// A game's rooms are asked for again only when the last request is this old.
inline constexpr std::uint32_t kKindRoomsRetrySeconds = 30;
inline constexpr int kRoomNodeHeight = 28;

// How busy a room is: "流畅", "火爆" or "爆满" (also for a room without capacity).
std::string CrowdWord(std::uint32_t onlineCount, std::uint32_t fullCount);
// Seconds since 1970 that follow the platform clock (virtual time in tests).
std::uint32_t CatalogSeconds();

class CPlazaCatalogView {
 public:
  // Asks the login server for the rooms of a game.
  using KindRoomsRequester = std::function<void(std::uint16_t kindId)>;

  CPlazaCatalogView();
  ~CPlazaCatalogView();

  void Bind(toolkit::CWindowBase& window);
  // Empty type list, the all-games page, the tiles shown.
  void Reset();
  // Default: the hall controller's catalogue mission.
  void SetKindRoomsRequester(KindRoomsRequester requester) { m_requester = std::move(requester); }

  // The catalogue's news.
  void OnItemInserted(CGameListItem* item);
  // A shown room whose record or counts changed is redrawn with the next online counts.
  void OnItemUpdated(CGameListItem* item);
  void OnItemDeleted(CGameListItem* item);
  void OnOnlineCountsUpdated();

  // A game-type option was selected.
  void OnTypeSelected(toolkit::COptionUI* option);
  // A game tile was clicked: its room tree (only for game kinds).
  void OpenKind(CGameListItem* item);
  // Back from the room tree to the tiles.
  void BackToTiles();

  // The games of tile page `index` (0: all games) in the order shown, or null for no such page.
  const std::vector<CGameKindItem*>* KindsOnPage(int index) const;
  // The kind node at the top of the room tree, or null.
  toolkit::CTreeNodeUI* KindNode() const;
  // The room's node under the kind node, or null.
  toolkit::CTreeNodeUI* RoomNode(const CGameServerItem* room) const;

 private:
  void InsertType(CGameTypeItem* type);
  void InsertKind(CGameKindItem* kind);
  void AddTile(toolkit::CTileLayoutUI* page, CGameKindItem* kind);
  void AddOrUpdateRoom(CGameServerItem* room);
  // A room row came into view: it gets its controls the first time.
  void OnRoomRowShown(toolkit::CControlUI* row);
  void FillRoom(toolkit::CContainerUI* element, CGameServerItem* room);
  void AskKindRooms(CGameKindItem* kind);
  // Empties the room tree.
  void ClearRooms();
  toolkit::CTileLayoutUI* NewTilePage(std::uintptr_t tag);
  toolkit::CTileLayoutUI* PageOfType(std::uint16_t typeId) const;

  toolkit::CWindowBase* m_window = nullptr;
  toolkit::CVerticalLayoutUI* m_types = nullptr;
  toolkit::CTabLayoutUI* m_pages = nullptr;
  toolkit::CTileLayoutUI* m_allGames = nullptr;
  toolkit::CTabLayoutUI* m_listOrRooms = nullptr;
  toolkit::CTreeViewUI* m_rooms = nullptr;
  toolkit::CButtonUI* m_back = nullptr;
  KindRoomsRequester m_requester;
  std::unique_ptr<CKindIcons> m_icons;
  // The room nodes under the kind node, by room, and the shown rooms that changed since the
  // last online counts: a new room or a count update touches only its own node.
  std::unordered_map<const CGameServerItem*, toolkit::CTreeNodeUI*> m_roomNodes;
  std::unordered_set<const CGameServerItem*> m_changedRooms;
};

}  // namespace zenvo::windows
