/*
 * Keeps the hall's game catalogue controls in step with the catalogue's insert, update and delete
 * news. The type options and the tile pages share one index: option N selects page N, and index 0
 * is all games. Kind items and room items are stored in control tags as raw pointers and read back
 * with ItemOfTag. The room tree has one top-level kind node, and m_roomNodes maps each shown room
 * to its row. Rows get their controls only when they first come into view. Bind must run before
 * any other call, since the handlers use the bound controls and m_icons.
 */
#include "windows/plaza/PlazaCatalogView.h"

#include <algorithm>
#include <vector>

#include "catalog/GameListItem.h"
#include "catalog/PlatformProxy.h"
#include "catalog/ServerListData.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "shell/FixedText.h"
#include "toolkit/ItemSkin.h"
#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/SkinBuilder.h"
#include "toolkit/TreeViewUI.h"
#include "toolkit/Window.h"
#include "windows/plaza/KindTiles.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {

// Attribute text for the all-games option, which always sits at index 0 of the type list.
constexpr char kAllGamesOption[] =
    "text=\"所有游戏\" font=\"0\" height=\"50\" bkimage=\"file='opn_1.png' source='0,0,174,50'\" "
    "textcolor=\"#00000000\" selectedtextcolor=\"#00FFFFFF\" disabledtextcolor=\"#FFA7A6AA\" "
    "align=\"center\" "
    "normalimage=\"file='opn_1.png' source='0,0,174,44'\" hotimage=\"file='opn_1.png' "
    "source='0,50,174,100'\" "
    "pushedimage=\"file='opn_1.png' source='0,50,174,100'\" selectedimage=\"file='opn_1.png' "
    "source='0,100,174,150'\"";
constexpr char kTypeOption[] =
    "font=\"0\" height=\"50\" bkimage=\"file='opn_1.png' source='0,0,174,50'\" textcolor=\"#00000000\" "
    "selectedtextcolor=\"#00FFFFFF\" disabledtextcolor=\"#FFA7A6AA\" align=\"center\" "
    "normalimage=\"file='opn_1.png' source='0,0,174,50'\" hotimage=\"file='opn_1.png' "
    "source='0,50,174,100'\" "
    "pushedimage=\"file='opn_1.png' source='0,50,158,100'\" selectedimage=\"file='opn_1.png' "
    "source='0,100,158,150'\"";
// Attribute text applied to every tile page, including the skin's own all-games layout.
constexpr char kTilePage[] = "inset=\"0,10,0,10\" columns=\"3\" itemsize=\"140,140\" vscrollbar=\"true\"";
// The largest uintptr_t can never equal a 16-bit type id, so PageOfType never matches the
// all-games page.
constexpr std::uintptr_t kAllGamesTag = static_cast<std::uintptr_t>(-1);

constexpr char kRootItemSkin[] = "MatchRootItem.xml";
constexpr char kRoomItemSkin[] = "MatchRoomItem.xml";

std::string Utf8(std::u16string_view text) {
  return platform::Utf16ToUtf8(text);
}

// Reads back a pointer stored by TagOfItem. A tag of 0, as on the all-games option, gives null.
CGameListItem* ItemOfTag(std::uintptr_t tag) {
  return reinterpret_cast<CGameListItem*>(tag);
}

std::uintptr_t TagOfItem(const CGameListItem* item) {
  return reinterpret_cast<std::uintptr_t>(item);
}

// Returns null when the element is null, when the name is not found, or when the control is not a
// T.
template <class T>
T* SubControl(CContainerUI* element, std::string_view name) {
  return element != nullptr ? dynamic_cast<T*>(element->FindSubControl(name)) : nullptr;
}

}  // namespace

// For example, 30 of 100 gives a ratio of 0.3 and "流畅", 50 of 100 gives "火爆", and 80 of 100 gives
// "爆满".
std::string CrowdWord(std::uint32_t onlineCount, std::uint32_t fullCount) {
  if (fullCount == 0) return "爆满";
  const float ratio = static_cast<float>(onlineCount) / static_cast<float>(fullCount);
  if (ratio < 0.33f) return "流畅";
  if (ratio > 0.33f && ratio < 0.75f) return "火爆";
  return "爆满";
}

std::uint32_t CatalogSeconds() {
  // Anchored once to the wall clock, then carried on by the platform clock, so that the
  // 30-second rule follows virtual time and never jumps with the wall clock.
  static const std::int64_t unixAtStart = platform::UnixTime();
  // Both statics are set on the first call. If that call sees Unix time T, a call 45,900 ms later
  // returns T+45, because the millisecond difference is truncated to whole seconds.
  static const std::uint64_t msAtStart = platform::NowMs();
  return static_cast<std::uint32_t>(unixAtStart +
                                    static_cast<std::int64_t>((platform::NowMs() - msAtStart) / 1000));
}

// Defined here, where CKindIcons is a complete type, so that unique_ptr can destroy it.
CPlazaCatalogView::~CPlazaCatalogView() = default;

CPlazaCatalogView::CPlazaCatalogView() {
  // The default requester does nothing when no platform proxy instance exists.
  m_requester = [](std::uint16_t kindId) {
    if (CPlatformProxy* proxy = CPlatformProxy::Instance()) proxy->GetMissionList().UpdateServerInfo(kindId);
  };
}

void CPlazaCatalogView::Bind(CWindowBase& window) {
  m_window = &window;
  // Created before any tile page, because every CKindTiles source is built with a reference to it.
  m_icons = std::make_unique<CKindIcons>(window.GetManager());
  m_types = window.Require<CVerticalLayoutUI>("VLAY_GAMETYPES");
  m_pages = window.Require<CTabLayoutUI>("TAB_GAMEITEMS");
  m_allGames = window.Require<CTileLayoutUI>("TILELAY_GAMEITEMS");
  m_listOrRooms = window.Require<CTabLayoutUI>("TAB_SELECTGAME_ONE");
  m_rooms = window.Require<CTreeViewUI>("TREE_GAMEROOMS");
  m_back = window.Require<CButtonUI>("BTN_BACK");
  window.Require<CVerticalLayoutUI>("VLAY_GAMEROOMS");
  // A game may have thousands of rooms: a room row gets its controls when it first comes into view.
  if (m_rooms != nullptr) m_rooms->SetRowShownHandler([this](CControlUI* row) { OnRoomRowShown(row); });
}

// Returns early when Bind found no type list. Tab 1 of m_listOrRooms is the tiles and tab 0 is the
// room tree.
void CPlazaCatalogView::Reset() {
  if (m_types == nullptr) return;
  m_back->SetVisible(false);
  m_types->RemoveAll();
  m_pages->SelectItem(0);
  m_listOrRooms->SelectItem(1);
}

// A room is added only while a kind node is open and its tag equals the room's kind id. The room
// must also already hang under a parent item.
void CPlazaCatalogView::OnItemInserted(CGameListItem* item) {
  if (item == nullptr || m_types == nullptr) return;
  switch (item->GetItemGenre()) {
    case kItemType:
      InsertType(static_cast<CGameTypeItem*>(item));
      break;
    case kItemKind:
      InsertKind(static_cast<CGameKindItem*>(item));
      break;
    case kItemServer: {
      auto* room = static_cast<CGameServerItem*>(item);
      CTreeNodeUI* kindNode = KindNode();
      if (room->GetParentListItem() != nullptr && kindNode != nullptr &&
          kindNode->GetTag() == room->GetRecord().kindId) {
        AddOrUpdateRoom(room);
      }
      break;
    }
    default:
      break;
  }
}

void CPlazaCatalogView::OnItemUpdated(CGameListItem* item) {
  if (item == nullptr || item->GetItemGenre() != kItemServer) return;
  const auto* room = static_cast<const CGameServerItem*>(item);
  // Only rooms that have a row are queued. The set stores each room once, however many updates
  // arrive before the next online counts.
  if (m_roomNodes.count(room) != 0) m_changedRooms.insert(room);
}

void CPlazaCatalogView::OnItemDeleted(CGameListItem* item) {
  // The catalogue destroys the item next: its room node must not keep it.
  if (item == nullptr || item->GetItemGenre() != kItemServer) return;
  const auto* room = static_cast<const CGameServerItem*>(item);
  // Dropped from the pending set even when the room has no row, so OnOnlineCountsUpdated never
  // touches the destroyed item.
  m_changedRooms.erase(room);
  CTreeNodeUI* kindNode = KindNode();
  if (CTreeNodeUI* node = RoomNode(room); node != nullptr && kindNode != nullptr) {
    m_roomNodes.erase(room);
    kindNode->RemoveChildNode(node);
  }
}

void CPlazaCatalogView::OnOnlineCountsUpdated() {
  // The shown rooms of the open kind whose counts came in; the others keep what they show.
  std::unordered_set<const CGameServerItem*> changed;
  // The swap empties the pending set before the early return, so entries never outlive a closed
  // room tree.
  changed.swap(m_changedRooms);
  if (KindNode() == nullptr) return;
  for (const CGameServerItem* room : changed) {
    if (CTreeNodeUI* node = RoomNode(room)) {
      // A row that never came into view has no controls yet (OnRoomRowShown adds them). FillRoom
      // does nothing for a null element.
      FillRoom(dynamic_cast<CContainerUI*>(node->GetItemAt(0)), const_cast<CGameServerItem*>(room));
    }
  }
}

void CPlazaCatalogView::InsertType(CGameTypeItem* type) {
  // The first type also sets up the all-games option and page at index 0. This keeps option and
  // page indexes aligned for OnTypeSelected.
  if (m_types->GetCount() == 0) {
    // The skin's tile layout is the all-games page.
    m_allGames->ApplyAttributeList(kTilePage);
    m_allGames->SetTag(kAllGamesTag);
    m_allGames->SetTileSource(std::make_unique<CKindTiles>(m_window->GetManager(), *m_icons));
    if (m_pages->GetItemIndex(m_allGames) != 0) {
      m_pages->AddAt(NewTilePage(kAllGamesTag), 0);
    }
    auto* all = new COptionUI;
    all->ApplyAttributeList(kAllGamesOption);
    all->SetGroup(kGameTypesGroup);
    // Tag 0 makes ItemOfTag give null for this option. The sort loop below starts at index 1 in
    // any case.
    all->SetTag(0);
    m_types->Add(all);
    all->Selected(true, false);
  }
  auto* option = new COptionUI;
  option->ApplyAttributeList(kTypeOption);
  option->SetText(Utf8(PackedText<sizeof type->GetRecord().name>(type->GetRecord().name)));
  option->SetGroup(kGameTypesGroup);
  option->SetTag(TagOfItem(type));
  // Tagged with the type id so PageOfType can find it when the type's kinds arrive.
  CTileLayoutUI* page = NewTilePage(type->GetRecord().typeId);
  // Types in ascending sort order; an equal key goes after the ones already there.
  const std::uint16_t sortId = type->GetSortID();
  // For example, with sort ids [all, 10, 20], inserting 15 stops at index 2 and lands between 10
  // and 20. Inserting a second 20 finds no larger key and is appended. The option and its page go
  // to the same index.
  for (int index = 1; index < m_types->GetCount(); ++index) {
    const auto* other = ItemOfTag(m_types->GetItemAt(index)->GetTag());
    if (other != nullptr && other->GetSortID() > sortId) {
      m_types->AddAt(option, index);
      m_pages->AddAt(page, index);
      return;
    }
  }
  m_types->Add(option);
  m_pages->Add(page);
}

CTileLayoutUI* CPlazaCatalogView::NewTilePage(std::uintptr_t tag) {
  auto* page = new CTileLayoutUI;
  page->ApplyAttributeList(kTilePage);
  page->SetTag(tag);
  // Each page gets its own tile source, and all of them share m_icons.
  page->SetTileSource(std::make_unique<CKindTiles>(m_window->GetManager(), *m_icons));
  return page;
}

CTileLayoutUI* CPlazaCatalogView::PageOfType(std::uint16_t typeId) const {
  for (int index = 0; index < m_pages->GetCount(); ++index) {
    auto* page = dynamic_cast<CTileLayoutUI*>(m_pages->GetItemAt(index));
    if (page != nullptr && page->GetTag() == typeId) return page;
  }
  return nullptr;
}

// Resolves to null when there is no tile layout at the index or when its source is not a
// CKindTiles.
const std::vector<CGameKindItem*>* CPlazaCatalogView::KindsOnPage(int index) const {
  auto* page = m_pages != nullptr ? dynamic_cast<CTileLayoutUI*>(m_pages->GetItemAt(index)) : nullptr;
  auto* tiles = page != nullptr ? dynamic_cast<CKindTiles*>(page->GetTileSource()) : nullptr;
  return tiles != nullptr ? &tiles->Kinds() : nullptr;
}

void CPlazaCatalogView::InsertKind(CGameKindItem* kind) {
  // Each kind goes on page 0. It also goes on its type's page if that type was inserted first;
  // otherwise it appears only under all games.
  if (m_pages->GetCount() > 0) {
    if (auto* all = dynamic_cast<CTileLayoutUI*>(m_pages->GetItemAt(0))) AddTile(all, kind);
  }
  if (CTileLayoutUI* page = PageOfType(kind->GetRecord().typeId)) AddTile(page, kind);
  // The flag makes insertion ask for the kind's rooms once. Later requests come from OpenKind's
  // 30-second rule.
  if (!kind->m_roomsRequested) AskKindRooms(kind);
}

void CPlazaCatalogView::AddTile(CTileLayoutUI* page, CGameKindItem* kind) {
  auto* tiles = dynamic_cast<CKindTiles*>(page->GetTileSource());
  if (tiles == nullptr) return;
  tiles->Insert(kind);
  // The page is told after each insert so its layout takes the new tile.
  page->TilesChanged();
}

void CPlazaCatalogView::AskKindRooms(CGameKindItem* kind) {
  kind->m_roomsRequested = true;
  // The request time is stamped before the call. OpenKind compares it with CatalogSeconds to
  // decide whether to ask again.
  kind->m_requestTime = CatalogSeconds();
  if (m_requester) m_requester(kind->GetRecord().kindId);
}

void CPlazaCatalogView::ClearRooms() {
  // The maps are cleared together with the tree. Afterwards KindNode gives null, and queued
  // updates are gone.
  m_roomNodes.clear();
  m_changedRooms.clear();
  m_rooms->RemoveAll();
}

void CPlazaCatalogView::OnTypeSelected(COptionUI* option) {
  // Ignores options of other groups and the deselect notification that a group sends.
  if (option == nullptr || option->GetGroup() != kGameTypesGroup || !option->IsSelected()) return;
  ClearRooms();
  m_back->SetVisible(false);
  const CContainerUI* parent = option->GetParent();
  // The option's place in the type list is its page index, because InsertType inserts both at the
  // same position.
  const int index = parent != nullptr ? parent->GetItemIndex(option) : -1;
  if (index >= 0 && index < m_pages->GetCount()) {
    m_pages->SelectItem(index);
    m_listOrRooms->SelectItem(1);
  }
}

void CPlazaCatalogView::BackToTiles() {
  m_back->SetVisible(false);
  m_listOrRooms->SelectItem(1);
  ClearRooms();
}

void CPlazaCatalogView::OpenKind(CGameListItem* item) {
  if (item == nullptr || item->GetItemGenre() != kItemKind || m_rooms == nullptr) return;
  auto* kind = static_cast<CGameKindItem*>(item);
  const std::uint16_t kindId = kind->GetRecord().kindId;
  // Any earlier kind's tree is dropped first, so row 0 is always this kind's node.
  ClearRooms();
  m_listOrRooms->SelectItem(0);
  m_back->SetVisible(true);

  auto* node = new CTreeNodeUI;
  // The kind id in this tag is what OnItemInserted compares against incoming rooms.
  node->SetTag(kindId);
  node->SetFixedHeight(kRoomNodeHeight);
  if (auto* element =
          dynamic_cast<CContainerUI*>(CItemSkinCache::Build(kRootItemSkin, &m_window->GetManager()))) {
    node->Add(element);
    if (auto* name = SubControl<CControlUI>(element, "RoomName")) {
      name->SetText(Utf8(PackedText<sizeof kind->GetRecord().name>(kind->GetRecord().name)));
    }
    if (auto* back = SubControl<CButtonUI>(element, "BTN_RETURN_GLIST"))
      back->SetTag(reinterpret_cast<std::uintptr_t>(node));
  }
  m_rooms->Add(node);
  m_rooms->SelectItem(0);

  // Unsigned seconds: if the request was made at 1000 and the kind is opened at 1020, the
  // difference is 20 and nothing is sent. If it is opened at 1031, the rooms are asked for again.
  if (!kind->m_roomsRequested || CatalogSeconds() - kind->m_requestTime >= kKindRoomsRetrySeconds) {
    AskKindRooms(kind);
  }

  std::vector<CGameServerItem*> rooms;
  if (const CServerListData* catalogue = CServerListData::Instance()) {
    std::uint32_t position = 0;
    // The loop ends when the enumeration returns null or leaves the cursor back at 0.
    while (CGameServerItem* room = catalogue->EnumGameServer(position)) {
      if (room->GetRecord().kindId == kindId) rooms.push_back(room);
      if (position == 0) break;
    }
  }
  // A stable sort keeps catalogue order among rooms with equal sort ids. Each room then falls at
  // the end of the children in AddOrUpdateRoom.
  std::stable_sort(rooms.begin(), rooms.end(), [](const CGameServerItem* a, const CGameServerItem* b) {
    return a->GetSortID() < b->GetSortID();
  });
  for (CGameServerItem* room : rooms) AddOrUpdateRoom(room);
}

CTreeNodeUI* CPlazaCatalogView::KindNode() const {
  if (m_rooms == nullptr || m_rooms->GetCount() == 0) return nullptr;
  auto* node = dynamic_cast<CTreeNodeUI*>(m_rooms->GetItemAt(0));
  // Only a top-level node in row 0 counts. Anything else means no kind is open.
  return node != nullptr && node->GetParentNode() == nullptr ? node : nullptr;
}

CTreeNodeUI* CPlazaCatalogView::RoomNode(const CGameServerItem* room) const {
  const auto found = m_roomNodes.find(room);
  // Map entries are ignored while no kind node exists.
  return found != m_roomNodes.end() && KindNode() != nullptr ? found->second : nullptr;
}

void CPlazaCatalogView::AddOrUpdateRoom(CGameServerItem* room) {
  CTreeNodeUI* kindNode = KindNode();
  if (kindNode == nullptr) return;
  CTreeNodeUI* node = RoomNode(room);
  if (node == nullptr) {
    node = new CTreeNodeUI;
    node->SetFixedHeight(kRoomNodeHeight);
    node->SetTag(TagOfItem(room));
    // After the last room whose sort key is not larger; first when there is none. Looked for
    // from the end: rooms mostly come in sort order, and then the place is found at once.
    int position = kindNode->GetCountChild();
    // For example, with children sort ids [1,3,3,5] and a new room with id 3: 5 is skipped, the
    // loop stops at position 3, and the room goes after both 3s. With no children, position 0 is
    // used.
    for (; position > 0; --position) {
      const CGameListItem* other = ItemOfTag(kindNode->GetChildNode(position - 1)->GetTag());
      if (other != nullptr && other->GetSortID() <= room->GetSortID()) break;
    }
    // A refused insert deletes the node and leaves m_roomNodes untouched.
    if (!kindNode->AddChildNodeAt(node, position)) {
      delete node;
      return;
    }
    m_roomNodes[room] = node;
  }
  // A new node has no element yet, so this only redraws rows that already have their controls.
  FillRoom(dynamic_cast<CContainerUI*>(node->GetItemAt(0)), room);
}

void CPlazaCatalogView::OnRoomRowShown(CControlUI* row) {
  auto* node = dynamic_cast<CTreeNodeUI*>(row);
  // Skips the kind node (no parent) and rows that already have their controls.
  if (node == nullptr || node->GetParentNode() == nullptr || node->GetCount() > 0) return;
  auto* room = static_cast<CGameServerItem*>(ItemOfTag(node->GetTag()));
  // The map lookup does not dereference the tag. A row whose room is gone from m_roomNodes is
  // therefore dropped before the pointer is used.
  if (RoomNode(room) != node) return;
  auto* element = dynamic_cast<CContainerUI*>(CItemSkinCache::Build(kRoomItemSkin, &m_window->GetManager()));
  if (element == nullptr) return;
  node->Add(element);
  FillRoom(element, room);
}

// The name is set for every room. The sit score, crowd word and enter button are filled only for
// rooms of kServerTypeShowsSitScore.
void CPlazaCatalogView::FillRoom(CContainerUI* element, CGameServerItem* room) {
  if (element == nullptr) return;
  const GameServerRecord& record = room->GetRecord();
  if (auto* name = SubControl<CControlUI>(element, "RoomName")) name->SetText(Utf8(GameServerName(record)));
  // Unary + reads each record field as a promoted arithmetic value before it is compared or
  // printed.
  if (+record.serverType != kServerTypeShowsSitScore) return;
  if (auto* start = SubControl<CControlUI>(element, "StartInfo")) {
    start->SetText(std::to_string(+record.minSitScore) + "豆入座");
  }
  if (auto* crowd = SubControl<CControlUI>(element, "SignUpNum")) {
    crowd->SetText(CrowdWord(+record.onlineCount, +record.fullCount));
    // The crowd label's tag keeps the room's full count.
    crowd->SetTag(+record.fullCount);
  }
  if (auto* online = SubControl<CControlUI>(element, "OnlineNum")) online->SetText(std::string());
  if (auto* enter = SubControl<CControlUI>(element, "bt_enterroom")) {
    // The enter button carries the room pointer so a click can find the room.
    enter->SetTag(TagOfItem(room));
    enter->SetVisible(true);
  }
}

}  // namespace zenvo::windows
