/*
 * Registers the room's two control kinds with the skin builder during static initialisation,
 * through the value of g_registered, so skins can name them. The tile layout places fixed-size
 * table tiles in a centred grid and returns the height the tiles take; the Escape layout turns the
 * Escape key into a notification for its window.
 */
#include "windows/plaza/RoomControls.h"

#include <algorithm>

#include "toolkit/SkinBuilder.h"
#include "toolkit/Window.h"
#include "windows/common/SkinFolder.h"

namespace zenvo::windows {

using toolkit::Rect;

namespace {

template <class T>
bool Kind() {
  // Because of &&, the second kind is registered only when the first registration returns true.
  return toolkit::CSkinBuilder::RegisterControlKind(T::kKind, [] { return new T; });
}
[[maybe_unused]] const bool g_registered = Kind<CRoomTileLayoutUI>() && Kind<CEscapeLayoutUI>();

}  // namespace

std::string OwnerSkinFolder(platform::WindowHandle owner) {
  // FromHandle gives null when the owner is not a toolkit window, and the hall's folder is used.
  if (const toolkit::CWindowBase* window = toolkit::CWindowBase::FromHandle(owner)) {
    return window->GetManager().GetSkinFolder();
  }
  return HallSkinFolder();
}

int CRoomTileLayoutUI::LayoutChildren(const Rect& client) {
  const toolkit::Size item = GetItemSize();
  // Without a positive item size the toolkit's own tile layout is used unchanged.
  if (item.cx <= 0 || item.cy <= 0) return CTileLayoutUI::LayoutChildren(client);
  // An item larger than the view (a hundred-player table) takes the view's size instead.
  const int width = std::max(1, std::min(item.cx, client.Width()));
  const int height = std::max(1, std::min(item.cy, client.Height()));
  const int gap = GetChildPadding();
  // With a view 1000 wide, tiles 320 wide and a gap of 10: (1010)/(330) = 3 columns, using 980, so
  // the grid starts 10 to the right of the view's left edge.
  const int columns = std::max(1, (client.Width() + gap) / (width + gap));
  const int used = columns * width + (columns - 1) * gap;
  const int left = client.left + std::max(0, (client.Width() - used) / 2);
  int column = 0;
  int y = client.top;
  bool rowOpen = false;
  for (auto& child : m_items) {
    if (!InFlow(child.get())) continue;
    const int x = left + column * (width + gap);
    child->SetPos(Rect{x, y, x + width, y + height});
    rowOpen = true;
    if (++column == columns) {
      column = 0;
      y += height + gap;
      rowOpen = false;
    }
  }
  // Seven tiles 340 high with a gap of 10 in 3 columns return 1040; six return 690; no tiles
  // return 0.
  if (!rowOpen && y > client.top) y -= gap;  // no gap after the last full row
  return (rowOpen ? y + height : y) - client.top;
}

bool CEscapeLayoutUI::OnKeyPress(int qtKey) {
  // Keys other than Escape go to the vertical layout as usual.
  if (qtKey != kToolkitKeyEscape) return CVerticalLayoutUI::OnKeyPress(qtKey);
  // Returning true marks the key as handled.
  SendNotify(kNotifyEscape);
  return true;
}

}  // namespace zenvo::windows
