// The tables of a room as tiles of "TILELAY_ROOMITEMS": one tile per table, built from the
// room's table skin, with the seated players' faces and names on the chairs, the table number,
// the normal or playing picture and, in the lock-icon room, the lock icon. A room of 300 chairs
// or more per table (a hundred-player room) shows one element of its own instead.
//
// A table skin for n chairs holds, by child index: 0..n-1 the chair buttons ("BTN_USER", tag =
// chair), n..2n-1 the chairs' name labels, 2n the table-number label and, in skins for tables of
// two chairs, 2n+1 (= n+3) the lock icon. A tile is named "table_<table + 1>", tagged with the
// table number, and its background is "table_Normal.png" or "table_Playing.png" of the skin's
// folder.
//
// Where the skin comes from: the game's own folder beside the skin folder
// ("..\<process base name>\Table_<n>.xml", "..\<base>\HunderdNN.xml") when the game ships one,
// else the hall's default table skin for that chair count ("table\<n>\Table_<n>.xml",
// "table\hundred\HunderdNN.xml"). The base name must be a plain file name; a process name with
// folder parts or ".." gets the default skin.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zenvo::toolkit {
class CContainerUI;
class CControlUI;
class CManagerUI;
class CTileLayoutUI;
class CWindowBase;
}  // namespace zenvo::toolkit

namespace zenvo::windows {

inline constexpr int kTableTileWidth = 320;
inline constexpr int kTableTileHeight = 340;
// Chairs per table from which a room is a hundred-player room.
inline constexpr std::uint16_t kHundredChairs = 300;
inline constexpr int kHundredTileSize = 1000;
inline constexpr char kHundredBackground[] = "black.png";
inline constexpr char kChairButtonName[] = "BTN_USER";

// Where a room's tables are drawn from.
struct TableSkin {
  std::string folder;  // relative to the skin folder, e.g. "..\ZenvoChess" or "table\2"
  std::string file;    // the skin file inside `folder`
  bool gameOwn = false;

  std::string Path() const { return folder + "\\" + file; }
  std::string NormalImage() const { return "file='" + folder + "\\table_Normal.png'"; }
  std::string PlayingImage() const { return "file='" + folder + "\\table_Playing.png'"; }
};

// The game's base name used in skin paths: the process name up to its first "."; empty when
// that is not a plain file name (folder separators, "..", a drive or nothing at all).
std::string TableSkinBaseName(std::u16string_view processName);
// The table skin of a room with `chairs` chairs per table: the game's own when it exists, else
// the hall's default; nothing when neither exists.
std::optional<TableSkin> FindTableSkin(const toolkit::CManagerUI& manager, std::u16string_view processName,
                                       std::uint16_t chairs);
// The picture of a seated user's face on a chair button.
std::string SeatFaceImage(std::uint16_t faceId);

class CRoomTableTiles {
 public:
  void Bind(toolkit::CWindowBase& window);

  // Empties the view (the tiles and the hundred-player element).
  void Clear();
  // Builds the tables of a room; false when no table skin was found (the view stays empty).
  // `lockIcons`: the room whose tables show their lock icon.
  bool Build(std::u16string_view processName, std::uint16_t tableCount, std::uint16_t chairCount,
             bool lockIcons);

  std::uint16_t GetChairCount() const { return m_chairs; }
  bool IsHundredRoom() const { return m_chairs >= kHundredChairs; }
  const std::optional<TableSkin>& GetSkin() const { return m_skin; }

  // The tile of a table ("table_<table + 1>"), or null.
  toolkit::CContainerUI* Tile(std::uint16_t table) const;
  toolkit::CControlUI* ChairButton(std::uint16_t table, std::uint16_t chair) const;
  toolkit::CControlUI* NameLabel(std::uint16_t table, std::uint16_t chair) const;
  toolkit::CControlUI* LockIcon(std::uint16_t table) const;

  // A user's face and name on a chair; false when the tile or chair does not exist.
  bool ShowSeat(std::uint16_t table, std::uint16_t chair, std::uint16_t faceId, const std::string& nickname);
  // An empty chair.
  bool ClearSeat(std::uint16_t table, std::uint16_t chair);
  // The playing or normal picture.
  void ShowPlaying(std::uint16_t table, bool playing);
  // The lock icon, in the lock-icon room only; a tile without the icon is left alone.
  void ShowLocked(std::uint16_t table, bool locked);

 private:
  toolkit::CControlUI* Child(std::uint16_t table, int index) const;

  toolkit::CWindowBase* m_window = nullptr;
  toolkit::CTileLayoutUI* m_tiles = nullptr;
  std::optional<TableSkin> m_skin;
  std::uint16_t m_chairs = 0;
  bool m_lockIcons = false;
};

}  // namespace zenvo::windows
