/*
 * Caches, for each game, whether the skin folder holds its own icon, and builds the image text for
 * a tile's three states. It also keeps one page's games in sort order for the tile layout. The
 * layout calls CreateTile to make an empty tile from the item skin, then BindTile to fill it for a
 * game index. BindTile needs a container whose first child is the button and whose second shows
 * the name.
 */
#include "windows/plaza/KindTiles.h"

#include <filesystem>
#include <system_error>

#include "catalog/GameListItem.h"
#include "platform/TextCodec.h"
#include "shell/FixedText.h"
#include "toolkit/ItemSkin.h"
#include "toolkit/Manager.h"

namespace zenvo::windows {

using namespace toolkit;

namespace {
constexpr char kGameItemSkin[] = "GameItem.xml";
constexpr int kIconWidth = 97;
constexpr int kIconHeight = 126;
}  // namespace

bool CKindIcons::HasOwnIcon(std::uint16_t kindId) {
  // A cached answer returns without touching the file system; a failed check yields false through
  // the error code and is cached as "no icon" too.
  if (const auto found = m_hasIcon.find(kindId); found != m_hasIcon.end()) return found->second;
  std::error_code error;
  const bool exists = std::filesystem::is_regular_file(
      std::filesystem::path(m_manager.GetSkinFolder()) / "ItemIcon" / ("item_" + std::to_string(kindId) + ".png"),
      error);
  m_hasIcon.emplace(kindId, exists);
  return exists;
}

std::string CKindIcons::Image(std::uint16_t kindId, int state) {
  const std::string file =
      HasOwnIcon(kindId) ? "ItemIcon\\item_" + std::to_string(kindId) + ".png" : "ItemIcon\\default.png";
  // Each state is one 97-pixel slice of a strip; state 2 (pushed) takes source '194,0,291,126'.
  const int left = state * kIconWidth;
  return "file='" + file + "' source='" + std::to_string(left) + ",0," + std::to_string(left + kIconWidth) + "," +
         std::to_string(kIconHeight) + "'";
}

void CKindTiles::Insert(CGameKindItem* kind) {
  const std::uint16_t sortId = kind->GetSortID();
  // With three games held, sort number 1 goes before the second, while sort number 7 is appended,
  // so the final order depends on the order of insertion.
  if (sortId < m_kinds.size()) {
    m_kinds.insert(m_kinds.begin() + sortId, kind);
  } else {
    m_kinds.push_back(kind);
  }
}

CControlUI* CKindTiles::CreateTile() {
  auto* tile = dynamic_cast<CContainerUI*>(CItemSkinCache::Build(kGameItemSkin, &m_manager));
  // A tile without the two children that BindTile uses is discarded and null is returned.
  if (tile == nullptr || tile->GetCount() < 2) {
    delete tile;
    return nullptr;
  }
  tile->GetItemAt(0)->SetName("BTN_GAMEITEM");
  return tile;
}

void CKindTiles::BindTile(CControlUI* tile, int index) {
  auto* container = dynamic_cast<CContainerUI*>(tile);
  if (container == nullptr || index < 0 || index >= GetTileCount() || container->GetCount() < 2) return;
  CGameKindItem* kind = m_kinds[static_cast<std::size_t>(index)];
  const GameKindRecord& record = kind->GetRecord();
  const std::string name = platform::Utf16ToUtf8(PackedText<sizeof record.name>(record.name));
  CControlUI* button = container->GetItemAt(0);
  // The button's tag holds the game item's address.
  button->SetTag(reinterpret_cast<std::uintptr_t>(kind));
  button->SetImage(ImageSlot::Normal, m_icons.Image(record.kindId, 0));
  button->SetImage(ImageSlot::Hot, m_icons.Image(record.kindId, 1));
  button->SetImage(ImageSlot::Pushed, m_icons.Image(record.kindId, 2));
  button->SetToolTip(name);
  container->GetItemAt(1)->SetText(name);
}

}  // namespace zenvo::windows
