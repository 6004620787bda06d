// One page of game tiles (all games, or the games of one type): the games in the order the
// hall shows them, and how a tile shows a game (its icon in three states, its name, the tool
// tip). The page's tile layout makes tiles only for the games in view and binds them here.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/Container.h"

namespace zenvo {
class CGameKindItem;
}

namespace zenvo::toolkit {
class CManagerUI;
}

namespace zenvo::windows {

// Whether the skin has a game's own icon ("ItemIcon/item_<kind>.png"), asked of the file system
// once per game.
class CKindIcons {
 public:
  explicit CKindIcons(const toolkit::CManagerUI& manager) : m_manager(manager) {}
  bool HasOwnIcon(std::uint16_t kindId);
  // The icon's image text for a state: 0 normal, 1 hot, 2 pushed.
  std::string Image(std::uint16_t kindId, int state);

 private:
  const toolkit::CManagerUI& m_manager;
  std::unordered_map<std::uint16_t, bool> m_hasIcon;
};

class CKindTiles : public toolkit::ITileSource {
 public:
  CKindTiles(toolkit::CManagerUI& manager, CKindIcons& icons) : m_manager(manager), m_icons(icons) {}

  // A game goes to the place its sort number names while the page has that many games, else
  // after the others.
  void Insert(CGameKindItem* kind);
  const std::vector<CGameKindItem*>& Kinds() const { return m_kinds; }

  int GetTileCount() const override { return static_cast<int>(m_kinds.size()); }
  toolkit::CControlUI* CreateTile() override;
  void BindTile(toolkit::CControlUI* tile, int index) override;

 private:
  toolkit::CManagerUI& m_manager;
  CKindIcons& m_icons;
  std::vector<CGameKindItem*> m_kinds;
};

}  // namespace zenvo::windows
