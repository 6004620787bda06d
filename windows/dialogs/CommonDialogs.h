// The hall's common dialogs: the process-wide loading window, the message box, the confirm
// question and the quit dialog of the plaza frame. UI thread only.
#pragma once

#include <string_view>

#include "platform/Messages.h"

namespace zenvo::windows {

// Shows `text` in the hall's loading window. A loading window opened for no owner only changes
// its text when asked again without an owner; otherwise the current one is closed and a new one
// is opened over `owner` (0: none), centred. Long texts widen it.
void ShowLoading(platform::WindowHandle owner, std::u16string_view text);
// Closes the loading window if there is one. Harmless without one.
void HideLoading();
// Shows a message box with `text`, modally when `modal` is set (0 when it is closed; -1 when it
// cannot be created). While a message box is open, it is brought to the front instead and the
// new text is dropped.
int ShowMessageBox(platform::WindowHandle owner, std::u16string_view text, bool modal);
// Asks `text` modally: 1 ok, 0 cancel (or closed), -1 when the dialog cannot be created.
int ShowConfirm(platform::WindowHandle owner, std::u16string_view text);
// The plaza frame's quit question, modal: -1 stay, 0 quit (also after a change of account).
int ShowQuitDialog(platform::WindowHandle owner);

}  // namespace zenvo::windows
