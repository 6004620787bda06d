/*
 * Builds and updates the table tiles of a room view. FindTableSkin chooses the game's own table
 * skin or the hall's default and accepts a skin only when its file resolves to an existing regular
 * file. Build first clears, then records the chair count and skin that every later lookup depends
 * on, and creates one tile per table, or one element for a hundred-player room. The lookups find
 * children by index from the chair count and give null for an unknown table, chair or index, so
 * the Show and Clear methods can be called with any numbers. After Clear, all lookups give null
 * until the next Build.
 */
#include "windows/plaza/RoomTableTiles.h"

#include <filesystem>

#include "platform/TextCodec.h"
#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/ItemSkin.h"
#include "toolkit/Manager.h"
#include "toolkit/Window.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {

constexpr char kDefaultTableFolder[] = "table";
constexpr char kHundredSkin[] = "HunderdNN.xml";
constexpr char kHundredFolder[] = "hundred";
// Faces are kept as 13 pictures, 0 drawn as the default face.
constexpr std::uint16_t kFaceCount = 13;

std::string TableSkinFile(std::uint16_t chairs) {
  // Four chairs give "Table_4.xml"; 300 chairs or more give the hundred-player file.
  return chairs >= kHundredChairs ? std::string(kHundredSkin) : "Table_" + std::to_string(chairs) + ".xml";
}

bool Exists(const CManagerUI& manager, const std::string& relative) {
  // A path the manager cannot resolve counts as missing; the error_code overload makes a failed
  // file query return false instead of throwing.
  const std::optional<std::string> path = manager.ResolvePath(relative);
  std::error_code error;
  return path && std::filesystem::is_regular_file(*path, error);
}

}  // namespace

std::string TableSkinBaseName(std::u16string_view processName) {
  // Without a "." the whole name is kept; u"ZenvoChess.exe" gives "ZenvoChess", while ".." or
  // ".exe" give an empty base and so no game folder.
  const std::u16string_view base = processName.substr(0, processName.find(u'.'));
  if (base.empty() || base.size() > 31) return {};
  for (char16_t c : base) {
    // A plain name: no folder parts, no drive, nothing a path would read specially.
    if (c == u'/' || c == u'\\' || c == u':' || c < 0x20 || c == u'*' || c == u'?' || c == u'"' ||
        c == u'<' || c == u'>' || c == u'|') {
      return {};
    }
  }
  return platform::Utf16ToUtf8(base);
}

std::optional<TableSkin> FindTableSkin(const CManagerUI& manager, std::u16string_view processName,
                                       std::uint16_t chairs) {
  if (chairs == 0) return std::nullopt;
  const std::string file = TableSkinFile(chairs);
  if (const std::string base = TableSkinBaseName(processName); !base.empty()) {
    // "..\\" puts the game's folder beside the skin folder, not inside it.
    TableSkin own{"..\\" + base, file, true};
    if (Exists(manager, own.Path())) return own;
  }
  const std::string folder =
      std::string(kDefaultTableFolder) + "\\" +
      (chairs >= kHundredChairs ? std::string(kHundredFolder) : std::to_string(chairs));
  TableSkin hall{folder, file, false};
  if (Exists(manager, hall.Path())) return hall;
  return std::nullopt;
}

std::string SeatFaceImage(std::uint16_t faceId) {
  // Face 14 gives "face\\1.png"; faces 0 and 13 give the default picture.
  const std::uint16_t face = faceId % kFaceCount;
  const std::string file =
      face == 0 ? std::string("face\\default.png") : "face\\" + std::to_string(face) + ".png";
  return "file='" + file + "' dest='2,2,60,58'";
}

void CRoomTableTiles::Bind(CWindowBase& window) {
  m_window = &window;
  m_tiles = window.Require<CTileLayoutUI>("TILELAY_ROOMITEMS");
}

void CRoomTableTiles::Clear() {
  // Resetting the chair count makes Tile return null until a new Build.
  m_skin.reset();
  m_chairs = 0;
  m_lockIcons = false;
  if (m_tiles == nullptr) return;
  m_tiles->RemoveAll();
  // The next room's tables start at the top of the view.
  m_tiles->SetScrollPos(0);
}

bool CRoomTableTiles::Build(std::u16string_view processName, std::uint16_t tableCount,
                            std::uint16_t chairCount, bool lockIcons) {
  Clear();
  if (m_tiles == nullptr || m_window == nullptr) return false;
  m_chairs = chairCount;
  m_lockIcons = lockIcons;
  m_skin = FindTableSkin(m_window->GetManager(), processName, chairCount);
  if (!m_skin) return false;
  CManagerUI* manager = &m_window->GetManager();

  // A hundred-player room gets one large element; Tile returns null for such rooms, so the
  // per-seat methods leave it alone.
  if (chairCount >= kHundredChairs) {
    m_tiles->SetItemSize(Size{kHundredTileSize, kHundredTileSize});
    m_tiles->SetBkImage(kHundredBackground);
    // One element for the whole room; its chair buttons sit at table 0 (the tag of their parent).
    auto* element = dynamic_cast<CContainerUI*>(CItemSkinCache::Build(m_skin->Path(), manager, m_tiles));
    if (element == nullptr) return false;
    element->SetTag(0);
    return true;
  }

  m_tiles->SetItemSize(Size{kTableTileWidth, kTableTileHeight});
  m_tiles->SetBkImage(std::string());
  const std::string normal = m_skin->NormalImage();
  for (std::uint16_t table = 0; table < tableCount; ++table) {
    // If a tile cannot be built the method returns false with the tiles built so far still in the
    // view.
    auto* tile = dynamic_cast<CContainerUI*>(CItemSkinCache::Build(m_skin->Path(), manager, m_tiles));
    if (tile == nullptr) return false;
    tile->SetName("table_" + std::to_string(table + 1));
    tile->SetTag(table);
    tile->SetBkImage(normal);
    // With four chairs the number label is child 8; table 2 shows "-3-".
    if (CControlUI* number = tile->GetItemAt(2 * chairCount))
      number->SetText("-" + std::to_string(table + 1) + "-");
    for (std::uint16_t chair = 0; chair < chairCount; ++chair) {
      if (CControlUI* button = tile->GetItemAt(chair)) button->SetTag(chair);
    }
    // Every lock icon starts hidden; ShowLocked shows it only in a lock-icon room.
    if (CControlUI* lock = LockIcon(table)) lock->SetVisible(false);
  }
  return true;
}

CContainerUI* CRoomTableTiles::Tile(std::uint16_t table) const {
  if (m_tiles == nullptr || m_chairs == 0 || m_chairs >= kHundredChairs) return nullptr;
  // Tiles are appended in table order; the name is checked so that a stray element never counts.
  auto* tile = dynamic_cast<CContainerUI*>(m_tiles->GetItemAt(table));
  // Table 0 must be named "table_1", as Build named it.
  if (tile == nullptr || tile->GetName() != "table_" + std::to_string(table + 1)) return nullptr;
  return tile;
}

CControlUI* CRoomTableTiles::Child(std::uint16_t table, int index) const {
  CContainerUI* tile = Tile(table);
  return tile != nullptr ? tile->GetItemAt(index) : nullptr;
}

CControlUI* CRoomTableTiles::ChairButton(std::uint16_t table, std::uint16_t chair) const {
  // A chair at or past the chair count is refused here, so it cannot reach a name label by index.
  return chair < m_chairs ? Child(table, chair) : nullptr;
}

CControlUI* CRoomTableTiles::NameLabel(std::uint16_t table, std::uint16_t chair) const {
  return chair < m_chairs ? Child(table, m_chairs + chair) : nullptr;
}

CControlUI* CRoomTableTiles::LockIcon(std::uint16_t table) const {
  // The icon follows the table number (n + 3 = 2n + 1 in tables of two chairs); in larger
  // tables that index is a name label, which is never taken for the icon.
  const int index = m_chairs + 3;
  // Two chairs give index 5, past the number label at 4; four chairs give 7, which is not above 8,
  // so no icon.
  if (index <= 2 * m_chairs) return nullptr;
  return Child(table, index);
}

bool CRoomTableTiles::ShowSeat(std::uint16_t table, std::uint16_t chair, std::uint16_t faceId,
                               const std::string& nickname) {
  CControlUI* button = ChairButton(table, chair);
  CControlUI* name = NameLabel(table, chair);
  // Without a chair button nothing changes; a missing name label only skips the name.
  if (button == nullptr) return false;
  button->SetBkImage(SeatFaceImage(faceId));
  button->SetToolTip(nickname);
  if (name != nullptr) {
    name->SetText(nickname);
    name->SetToolTip(nickname);
  }
  return true;
}

bool CRoomTableTiles::ClearSeat(std::uint16_t table, std::uint16_t chair) {
  CControlUI* button = ChairButton(table, chair);
  CControlUI* name = NameLabel(table, chair);
  if (button == nullptr) return false;
  // Empty strings take the face picture and tooltips off the chair.
  button->SetBkImage(std::string());
  button->SetToolTip(std::string());
  if (name != nullptr) {
    name->SetText(std::string());
    name->SetToolTip(std::string());
  }
  return true;
}

void CRoomTableTiles::ShowPlaying(std::uint16_t table, bool playing) {
  CContainerUI* tile = Tile(table);
  // Without a skin there are no pictures to switch between.
  if (tile == nullptr || !m_skin) return;
  tile->SetBkImage(playing ? m_skin->PlayingImage() : m_skin->NormalImage());
}

void CRoomTableTiles::ShowLocked(std::uint16_t table, bool locked) {
  if (!m_lockIcons) return;
  if (CControlUI* lock = LockIcon(table)) lock->SetVisible(locked);
}

}  // namespace zenvo::windows
