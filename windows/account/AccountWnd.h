// CAccountWnd: what the hall's account windows share — the hall's skin folder and caption (a
// CDialogWnd), the dialogs they talk to the player through (replaceable, so a test answers them
// without a modal loop), the hall frame they ask to redraw the user panel, and typed access to
// the texts of their controls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Desktop.h"
#include "windows/dialogs/DialogWnd.h"
#include "windows/plaza/PlazaDialogs.h"

namespace zenvo {
class IPlazaProxySink;
}

namespace zenvo::windows {

class CAccountWnd : public CDialogWnd {
 public:
  // null: the hall's common dialogs.
  void SetDialogs(IPlazaDialogs* dialogs) {
    m_dialogs = dialogs != nullptr ? dialogs : &CommonPlazaDialogs();
  }
  IPlazaDialogs& Dialogs() const { return *m_dialogs; }
  // The hall frame (not owned; null: none), asked to redraw its user panel after a change.
  void SetFrame(IPlazaProxySink* frame) { m_frame = frame; }
  IPlazaProxySink* Frame() const { return m_frame; }

  // Opens the window over `owner`, centred, and shows it (not modal). False on a broken skin.
  bool OpenShown(platform::WindowHandle owner, std::string title);

  // The text of a named control as UTF-16 (empty when it is missing), and setting it.
  std::u16string TextOf(std::string_view name) const;
  void SetTextOf(std::string_view name, std::u16string_view text);
  void SetTextOf(std::string_view name, const std::string& text);
  void FocusControl(std::string_view name);

 protected:
  void Say(std::u16string_view text, bool modal);
  // 1 when the player agrees.
  int Ask(std::u16string_view text);
  void RefreshFramePanel();

 private:
  IPlazaDialogs* m_dialogs = &CommonPlazaDialogs();
  IPlazaProxySink* m_frame = nullptr;
};

// The open window of this process of class `className` and type T, or null.
template <class T>
T* FindOpenWindow(std::string_view className) {
  for (const platform::WindowHandle handle : platform::FindWindows(className)) {
    if (auto* window = dynamic_cast<T*>(toolkit::CWindowBase::FromHandle(handle))) return window;
  }
  return nullptr;
}

// The platform's web site without a trailing "/", for addresses written "%s/…".
std::string SiteBaseAddress();

}  // namespace zenvo::windows
