// CControlUI: the base of every control of a skin. A control has a name, a text, a position
// in the window, a look (colours, images by state, font) and sends notifications to its window.
// Each control draws into a widget of its own; containers lay their children out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/Attributes.h"
#include "toolkit/Notify.h"

class QPainter;
class QWidget;

namespace zenvo::toolkit {

class CContainerUI;
class CManagerUI;
class CWindowBase;
namespace detail {
class ControlWidget;
class ImageTextCache;
}

// The pictures a control may carry (attribute names in brackets).
enum class ImageSlot {
  Background,   // bkimage
  Normal,       // normalimage
  Hot,          // hotimage
  Pushed,       // pushedimage
  Focused,      // focusedimage
  Disabled,     // disabledimage
  Selected,     // selectedimage
  SelectedHot,  // selectedhotimage
  Fore,         // foreimage
  Count
};

// Text alignment flags (the `align` and `valign` attributes).
inline constexpr unsigned kAlignLeft = 0x01;
inline constexpr unsigned kAlignCenter = 0x02;
inline constexpr unsigned kAlignRight = 0x04;
inline constexpr unsigned kAlignTop = 0x08;
inline constexpr unsigned kAlignVCenter = 0x10;
inline constexpr unsigned kAlignBottom = 0x20;

class CControlUI {
 public:
  static constexpr const char* kKind = "Control";

  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  // The element kind of the skin ("Control", "Button", …).
  virtual std::string GetClass() const { return kKind; }

  const std::string& GetName() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }
  virtual std::string GetText() const { return m_text; }
  virtual void SetText(std::string text);
  const std::string& GetToolTip() const { return m_toolTip; }
  void SetToolTip(std::string text);
  std::uintptr_t GetTag() const { return m_tag; }
  void SetTag(std::uintptr_t tag) { m_tag = tag; }
  const std::string& GetUserData() const { return m_userData; }
  void SetUserData(std::string data) { m_userData = std::move(data); }

  // Visible when neither the control nor its layout (a tab page not shown) hides it.
  bool IsVisible() const { return m_visible && m_internVisible; }
  virtual void SetVisible(bool visible);
  // Set by layouts that show one child of several.
  void SetInternVisible(bool visible);
  // Set by lists for rows scrolled out of their view: the control stays visible and keeps its
  // place, only its widget is not shown (many hidden widgets cost the window nothing).
  void SetOutOfView(bool outOfView);
  bool IsOutOfView() const { return m_outOfView; }
  bool IsEnabled() const { return m_enabled; }
  virtual void SetEnabled(bool enabled);
  bool IsMouseEnabled() const { return m_mouseEnabled; }
  void SetMouseEnabled(bool enabled);
  // menu="true": a right click sends "menu".
  bool IsContextMenuUsed() const { return m_menu; }
  void SetContextMenuUsed(bool used) { m_menu = used; }

  virtual void SetFocus();
  bool IsFocused() const;
  // Tab stops here: kinds that take the keyboard do (edits, buttons, options, combo boxes);
  // the skin's `tabstop` overrides it. Only shown, enabled controls are visited.
  bool IsTabStop() const { return m_tabStop.value_or(TakesKeyboard()); }
  void SetTabStop(bool on) { m_tabStop = on; }

  // Position in window client coordinates, set by the parent's layout (or by the window).
  // Layouts that are due are done first (CContainerUI::NeedLayout).
  const Rect& GetPos() const;
  virtual void SetPos(const Rect& rc);
  int GetWidth() const { return GetPos().Width(); }
  int GetHeight() const { return GetPos().Height(); }

  // Sizes a flowing layout honours; 0 means "stretch".
  int GetFixedWidth() const { return m_fixedSize.cx; }
  void SetFixedWidth(int cx);
  int GetFixedHeight() const { return m_fixedSize.cy; }
  void SetFixedHeight(int cy);
  int GetMinWidth() const { return m_minSize.cx; }
  void SetMinWidth(int cx);
  int GetMinHeight() const { return m_minSize.cy; }
  void SetMinHeight(int cy);
  int GetMaxWidth() const { return m_maxSize.cx; }
  void SetMaxWidth(int cx);
  int GetMaxHeight() const { return m_maxSize.cy; }
  void SetMaxHeight(int cy);
  // Outer margin inside a flowing layout.
  const Rect& GetPadding() const { return m_padding; }
  void SetPadding(const Rect& padding);
  // A floating control sits at its `pos`, relative to the parent's top-left corner.
  bool IsFloat() const { return m_float; }
  void SetFloat(bool isFloat);
  const Rect& GetFloatPos() const { return m_floatPos; }
  void SetFloatPos(const Rect& pos);

  // Look.
  Color GetBkColor() const { return m_bkColor; }
  void SetBkColor(Color color);
  Color GetBkColor2() const { return m_bkColor2; }
  void SetBkColor2(Color color);
  Color GetBorderColor() const { return m_borderColor; }
  void SetBorderColor(Color color);
  int GetBorderSize() const { return m_borderSize; }
  void SetBorderSize(int size);
  Size GetBorderRound() const { return m_borderRound; }
  void SetBorderRound(Size round);
  const std::string& GetImage(ImageSlot slot) const { return m_images[static_cast<std::size_t>(slot)]; }
  void SetImage(ImageSlot slot, std::string imageText);
  const std::string& GetBkImage() const { return GetImage(ImageSlot::Background); }
  void SetBkImage(std::string text) { SetImage(ImageSlot::Background, std::move(text)); }
  void SetNormalImage(std::string text) { SetImage(ImageSlot::Normal, std::move(text)); }
  void SetHotImage(std::string text) { SetImage(ImageSlot::Hot, std::move(text)); }
  void SetPushedImage(std::string text) { SetImage(ImageSlot::Pushed, std::move(text)); }
  void SetDisabledImage(std::string text) { SetImage(ImageSlot::Disabled, std::move(text)); }
  void SetForeImage(std::string text) { SetImage(ImageSlot::Fore, std::move(text)); }

  // Text look. A font id of -1 uses the window's default font. Unset colours use the
  // window's default text colours.
  int GetFont() const { return m_font; }
  void SetFont(int id);
  std::optional<Color> GetTextColor() const { return m_textColor; }
  void SetTextColor(Color color);
  void SetDisabledTextColor(Color color);
  void SetHotTextColor(Color color);
  void SetPushedTextColor(Color color);
  void SetSelectedTextColor(Color color);
  unsigned GetTextStyle() const { return m_textStyle; }
  void SetTextStyle(unsigned alignFlags);
  const Rect& GetTextPadding() const { return m_textPadding; }
  void SetTextPadding(const Rect& padding);
  bool IsShowHtml() const { return m_showHtml; }
  void SetShowHtml(bool html);
  bool IsMultiLine() const { return m_multiLine; }
  void SetMultiLine(bool multiLine);
  bool IsEndEllipsis() const { return m_endEllipsis; }
  void SetEndEllipsis(bool ellipsis);

  // One attribute of the skin vocabulary; each kind extends the list. Unknown names are ignored.
  virtual void SetAttribute(std::string_view name, std::string_view value);
  // `name="value" name2="value2"`, applied in order.
  void ApplyAttributeList(std::string_view list);

  CContainerUI* GetParent() const { return m_parent; }
  CManagerUI* GetManager() const { return m_manager; }
  CManagerUI* Manager() const { return m_manager; }
  CWindowBase* GetWindow() const;
  // This control or a descendant with that name.
  virtual CControlUI* FindControl(std::string_view name);

  // Repaint / lay the parent out again after a size change.
  void Invalidate();
  void NeedParentUpdate();

  // Sends a notification from this control to its window.
  void SendNotify(std::string_view type, std::intptr_t wParam = 0, std::intptr_t lParam = 0);

  // --- Used by the toolkit's own machinery -------------------------------------------------
  // Joins a window: containers pass it on to their children.
  virtual void SetManager(CManagerUI* manager, CContainerUI* parent);
  QWidget* GetWidget() const;
  // The full path of a picture file of the skin (an inline picture of an HTML text), resolved
  // once per file like the control's image texts; nullopt when it is refused.
  std::optional<std::string> ResolvePicturePath(const std::string& file) const;
  // Paints the control into its widget (local coordinates 0,0 .. width,height).
  virtual void DoPaint(QPainter& painter);
  // True for kinds that take mouse presses themselves; presses on other kinds go to the parent
  // (so a label inside the caption still drags the window).
  virtual bool IsClickable() const { return false; }
  // A kind that does something with keys of its own (see IsTabStop).
  virtual bool TakesKeyboard() const { return false; }
  // mouse="false" on a kind with children leaves them the mouse: only the control itself
  // ignores it (presses pass to its parent).
  virtual bool HasChildControls() const { return false; }
  virtual void OnMouseEnter();
  virtual void OnMouseLeave();
  virtual void OnMousePress(int x, int y);
  virtual void OnMouseRelease(int x, int y, bool inside);
  virtual void OnContextMenu(int x, int y);
  virtual bool OnKeyPress(int qtKey);
  virtual void OnFocusChanged(bool focused);
  // A click by mouse or keyboard; false when the control cannot be clicked now.
  virtual bool Activate();
  // The widget became this size; child widgets of a kind follow here.
  virtual void OnWidgetResized() {}
  // Colour of the text in the current state.
  virtual Color CurrentTextColor() const;

 protected:
  bool IsHot() const { return m_hot; }
  bool IsPushed() const { return m_pushed; }
  // Becomes false when the control is destroyed; checked after notifying, since a window may
  // remove the sender while handling a notification.
  std::shared_ptr<bool> AliveToken() const { return m_alive; }
  void UpdateWidgetVisibility();
  void ApplyMouseTransparency();

  virtual void PaintBkColor(QPainter& painter);
  virtual void PaintBkImage(QPainter& painter);
  virtual void PaintStatusImage(QPainter& painter);
  // The normal, hot, pushed, focused or disabled picture of the current state, then the fore one.
  void PaintStateImages(QPainter& painter);
  virtual void PaintText(QPainter& painter);
  virtual void PaintBorder(QPainter& painter);
  // The focus ring of a control that Tab reached: `focusbordercolor`, one pixel inside the
  // control when it has no border of its own.
  void PaintKeyboardFocus(QPainter& painter);
  // Fills the control's background (rounded by borderround) with `color`, and `color2` below
  // in a vertical gradient when it is set.
  void FillBackground(QPainter& painter, Color color, Color color2 = 0);
  // Draws an image text into the control; false when the picture is missing or refused.
  bool DrawImage(QPainter& painter, const std::string& imageText);

  std::optional<Color> m_disabledTextColor;
  std::optional<Color> m_hotTextColor;
  std::optional<Color> m_pushedTextColor;
  std::optional<Color> m_selectedTextColor;
  // Background colours by state (skins without pictures): hotbkcolor, pushedbkcolor,
  // disabledbkcolor, selectedbkcolor; focusbordercolor for the border while focused.
  Color m_hotBkColor = 0;
  Color m_pushedBkColor = 0;
  Color m_disabledBkColor = 0;
  Color m_selectedBkColor = 0;
  Color m_focusBorderColor = 0;

 private:
  friend class CContainerUI;
  friend class detail::ControlWidget;

  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  detail::ControlWidget* m_widget = nullptr;
  // The image texts this control has drawn, parsed and resolved.
  mutable std::unique_ptr<detail::ImageTextCache> m_imageTexts;
  CManagerUI* m_manager = nullptr;
  CContainerUI* m_parent = nullptr;

  std::string m_name;
  std::string m_text;
  std::string m_toolTip;
  std::string m_userData;
  std::uintptr_t m_tag = 0;
  bool m_visible = true;
  bool m_internVisible = true;
  bool m_outOfView = false;
  bool m_enabled = true;
  bool m_mouseEnabled = true;
  bool m_menu = false;
  std::optional<bool> m_tabStop;
  bool m_hot = false;
  bool m_pushed = false;

  Rect m_rcItem;
  Size m_fixedSize;
  Size m_minSize;
  Size m_maxSize{0, 0};
  Rect m_padding;
  bool m_float = false;
  Rect m_floatPos;

  Color m_bkColor = 0;
  Color m_bkColor2 = 0;
  Color m_borderColor = 0;
  int m_borderSize = 0;
  Size m_borderRound;
  std::array<std::string, static_cast<std::size_t>(ImageSlot::Count)> m_images;

  int m_font = -1;
  std::optional<Color> m_textColor;
  unsigned m_textStyle = kAlignLeft | kAlignVCenter;
  Rect m_textPadding;
  bool m_showHtml = false;
  bool m_multiLine = false;
  bool m_endEllipsis = false;
};

// Parses `align`/`valign` words ("left", "center", "vcenter", …) into alignment flags,
// keeping the flags of the other axis from `current`.
unsigned ParseAlign(std::string_view text, unsigned current);

}  // namespace zenvo::toolkit
