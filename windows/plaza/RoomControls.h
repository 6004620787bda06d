// Element kinds of the room view's skins, beside the toolkit's own:
//   "RoomTileLayout"  the tables of a room: a tile layout whose grid is centred in the view and
//                     whose items never get larger than the view, so no table is cut off;
//   "EscapeLayout"    a vertical layout that tells its window about the Escape key ("escape"
//                     notification), for the room's dialog and menu.
// Both kinds join the skin vocabulary when the program starts.
#pragma once

#include <string>

#include "platform/Messages.h"
#include "toolkit/Container.h"

namespace zenvo::windows {

// Sent by an "EscapeLayout" when Escape reaches it (the sender is the layout): the toolkit's
// own "escape", which a window without the layout hears from the key too.
using toolkit::kNotifyEscape;
// The toolkit's key codes (OnKeyPress) of the keys the room view listens to.
inline constexpr int kToolkitKeyEscape = 0x01000000;

// The skin folder of the room's windows: the one of their owner (the hall frame) when it is a
// skin window, else the hall's.
std::string OwnerSkinFolder(platform::WindowHandle owner);

class CRoomTileLayoutUI : public toolkit::CTileLayoutUI {
 public:
  static constexpr const char* kKind = "RoomTileLayout";
  std::string GetClass() const override { return kKind; }

 protected:
  int LayoutChildren(const toolkit::Rect& client) override;
};

class CEscapeLayoutUI : public toolkit::CVerticalLayoutUI {
 public:
  static constexpr const char* kKind = "EscapeLayout";
  std::string GetClass() const override { return kKind; }
  bool OnKeyPress(int qtKey) override;
};

}  // namespace zenvo::windows
