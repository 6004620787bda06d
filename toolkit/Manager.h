// CManagerUI: what the controls of one window share — the skin folder, fonts, default
// attributes, the root control, focus, layout and the notification receivers.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Attributes.h"
#include "toolkit/Notify.h"

class QWidget;

namespace zenvo::toolkit {

class CControlUI;
class CWindowBase;

// A skin font. `size` is in pixels.
struct FontSpec {
  std::string name;
  int size = 12;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

class CManagerUI {
 public:
  CManagerUI();
  ~CManagerUI();
  CManagerUI(const CManagerUI&) = delete;
  CManagerUI& operator=(const CManagerUI&) = delete;

  // The skin folder of every window unless it names its own: "<program directory>/skin" until set.
  static void SetDefaultSkinFolder(std::string folder);
  static std::string GetDefaultSkinFolder();
  // The folder no skin or picture path may leave: the program directory unless set.
  static void SetResourceRoot(std::string folder);
  static std::string GetResourceRoot();

  // This window's skin folder (relative folders are taken from the program directory).
  void SetSkinFolder(std::string folder);
  const std::string& GetSkinFolder() const { return m_skinFolder; }
  // A file of the skin folder as a full path; nullopt when the name is empty, absolute or
  // leads outside the resource root.
  std::optional<std::string> ResolvePath(std::string_view relative) const;

  // Window attributes of the skin.
  Size GetInitSize() const { return m_initSize; }
  void SetInitSize(Size size) { m_initSize = size; }
  const Rect& GetCaptionRect() const { return m_caption; }
  void SetCaptionRect(const Rect& rc) { m_caption = rc; }
  Size GetRoundCorner() const { return m_roundCorner; }
  void SetRoundCorner(Size size) { m_roundCorner = size; }
  const Rect& GetSizeBox() const { return m_sizeBox; }
  void SetSizeBox(const Rect& rc) { m_sizeBox = rc; }
  Size GetMinInfo() const { return m_minInfo; }
  void SetMinInfo(Size size) { m_minInfo = size; }
  Size GetMaxInfo() const { return m_maxInfo; }
  void SetMaxInfo(Size size) { m_maxInfo = size; }
  int GetAlpha() const { return m_alpha; }
  void SetAlpha(int alpha) { m_alpha = alpha; }
  bool IsTransparent() const { return m_transparent; }
  void SetTransparent(bool on) { m_transparent = on; }

  // Fonts by id; the default font serves controls without one (and unknown ids).
  void AddFont(int id, FontSpec font, bool isDefault = false);
  bool HasFont(int id) const { return m_fonts.count(id) != 0; }
  const FontSpec& GetFont(int id) const;
  const FontSpec& GetDefaultFont() const { return m_defaultFont; }

  // Attribute lists applied to every element of a kind before its own attributes.
  void SetDefaultAttributeList(std::string kind, std::string list);
  const std::string* GetDefaultAttributeList(std::string_view kind) const;

  Color GetDefaultTextColor() const { return m_defaultTextColor; }
  void SetDefaultTextColor(Color color) { m_defaultTextColor = color; }
  Color GetDefaultDisabledColor() const { return m_defaultDisabledColor; }
  void SetDefaultDisabledColor(Color color) { m_defaultDisabledColor = color; }

  // The root control (owned) and the widget it draws into.
  bool AttachRoot(CControlUI* root);
  CControlUI* GetRoot() const { return m_root.get(); }
  void DestroyRoot();
  void SetHostWidget(QWidget* host);
  QWidget* GetHostWidget() const { return m_host; }
  void SetWindow(CWindowBase* window) { m_window = window; }
  CWindowBase* GetWindow() const { return m_window; }

  CControlUI* FindControl(std::string_view name) const;

  // Layout: sizes changed somewhere; the tree is laid out again soon (or now with UpdateLayout).
  void NeedUpdate();
  void UpdateLayout();

  // Notifications go to every receiver, in the order they were added.
  void AddNotifier(INotifyUI* notifier);
  void RemoveNotifier(INotifyUI* notifier);
  void SendNotify(CControlUI* sender, std::string_view type, std::intptr_t wParam = 0,
                  std::intptr_t lParam = 0);

  // The control with the keyboard focus; moving it sends "killfocus" and "setfocus".
  CControlUI* GetFocus() const { return m_focus; }
  void SetFocus(CControlUI* control);
  // The focus came with Tab or Shift+Tab (the control shows its focus ring then).
  bool IsFocusFromKeyboard() const { return m_focusFromKeyboard; }
  // The controls Tab visits, in the order of the skin: shown, enabled controls that take the
  // keyboard (edits, buttons, options, …; see CControlUI::IsTabStop).
  std::vector<CControlUI*> GetTabStops() const;
  // Tab (forward) and Shift+Tab: the focus goes to the next (previous) tab stop, round the
  // window. False when the window has none.
  bool MoveFocus(bool forward);

  // The buttons Enter and Escape press (the skin's `defaultbutton` and `cancelbutton`; empty:
  // none). Looked up by name when the key arrives.
  void SetDefaultButton(std::string name) { m_defaultButton = std::move(name); }
  const std::string& GetDefaultButton() const { return m_defaultButton; }
  void SetCancelButton(std::string name) { m_cancelButton = std::move(name); }
  const std::string& GetCancelButton() const { return m_cancelButton; }
  // Enter and Escape that no focused control took: "return" / "escape" goes to the window from
  // `sender` (the focused control or the root), then the default / cancel button is pressed
  // when the skin names one that is shown and enabled.
  void OnReturnKey(CControlUI* sender);
  void OnEscapeKey(CControlUI* sender);
  // A control leaves the window (removed or destroyed).
  void ForgetControl(CControlUI* control);

 private:
  std::string m_skinFolder;
  Size m_initSize;
  Rect m_caption;
  Size m_roundCorner;
  Rect m_sizeBox;
  Size m_minInfo;
  Size m_maxInfo;
  int m_alpha = 255;
  bool m_transparent = false;
  std::map<int, FontSpec> m_fonts;
  FontSpec m_defaultFont;
  std::map<std::string, std::string, std::less<>> m_defaults;
  Color m_defaultTextColor = 0xFF000000u;
  Color m_defaultDisabledColor = 0xFFA7A6AAu;
  std::unique_ptr<CControlUI> m_root;
  QWidget* m_host = nullptr;
  CWindowBase* m_window = nullptr;
  std::vector<INotifyUI*> m_notifiers;
  CControlUI* m_focus = nullptr;
  bool m_focusFromKeyboard = false;
  bool m_focusByTab = false;
  std::string m_defaultButton;
  std::string m_cancelButton;
  bool m_layoutPending = false;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace zenvo::toolkit
