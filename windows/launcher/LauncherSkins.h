// The launcher's skins, held in the program rather than in the skin folder: the window
// (resource 111) and one entry of its account list (resource 118). Their pictures come from the
// skin folder ("launcher/<resource number>.png").
#pragma once

namespace zenvo::windows {

// Resource 111: the launcher window, 595 × 409.
extern const char* const kLauncherWindowSkin;
// Resource 118: an entry of "LIST_USERLIST", 250 × 30: the account and its "BTN_CLEAR" link.
extern const char* const kLauncherUserItemSkin;

}  // namespace zenvo::windows
