/*
 * Implements the base control. Each control owns a ControlWidget that it paints into. Setters
 * store state and then do one of two things: a look change only repaints (Invalidate), while a
 * size or flow change asks the parent container to lay out again (NeedParentUpdate). SetAttribute
 * maps the skin's attribute names onto those setters. DoPaint stacks the paint hooks that kinds
 * override. Positions are kept in window client coordinates and turned into parent-relative widget
 * geometry in SetPos. Reading a position first runs any layouts that are pending.
 */
#include "toolkit/Control.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "toolkit/Container.h"
#include "toolkit/Manager.h"
#include "toolkit/detail/ControlWidget.h"
#include "toolkit/detail/ImageText.h"
#include "toolkit/detail/TextDraw.h"

namespace zenvo::toolkit {

namespace {
// Upper bound for sizes taken from skins; ClampExtent also turns a negative size into 0.
constexpr int kMaxExtent = 100000;

int ClampExtent(int v) {
  return std::clamp(v, 0, kMaxExtent);
}
}  // namespace

// Words are found by substring search anywhere in the text, and on each axis the later check wins.
// So "left right" gives right, "center" beats both left and right, and "vcenter" beats top and
// bottom.
unsigned ParseAlign(std::string_view text, unsigned current) {
  unsigned flags = current;
  auto has = [&](std::string_view word) { return text.find(word) != std::string_view::npos; };
  const unsigned horizontal = kAlignLeft | kAlignCenter | kAlignRight;
  const unsigned vertical = kAlignTop | kAlignVCenter | kAlignBottom;
  if (has("left")) flags = (flags & ~horizontal) | kAlignLeft;
  if (has("right")) flags = (flags & ~horizontal) | kAlignRight;
  // "center" alone centres horizontally; "vcenter" centres vertically.
  std::string_view rest = text;
  bool hcenter = false;
  // Every occurrence is examined, because "vcenter" itself contains "center". For "vcenter" the
  // match at 1 follows a 'v' and is skipped. For "center vcenter" the match at 0 sets hcenter.
  for (std::size_t at = rest.find("center"); at != std::string_view::npos; at = rest.find("center", at + 1)) {
    if (at == 0 || rest[at - 1] != 'v') hcenter = true;
  }
  if (hcenter) flags = (flags & ~horizontal) | kAlignCenter;
  if (has("top")) flags = (flags & ~vertical) | kAlignTop;
  if (has("bottom")) flags = (flags & ~vertical) | kAlignBottom;
  if (has("vcenter")) flags = (flags & ~vertical) | kAlignVCenter;
  return flags;
}

// The widget gets a back pointer to this control, so its paint and mouse events reach the virtual
// hooks below.
CControlUI::CControlUI() : m_widget(new detail::ControlWidget(this)) {}

// The alive token is cleared first, so code holding AliveToken sees the destruction. The manager
// then drops its pointer, and the widget is cut loose from the control before it is disposed.
CControlUI::~CControlUI() {
  *m_alive = false;
  if (m_manager) m_manager->ForgetControl(this);
  m_widget->Orphan();
  detail::ControlWidget::Dispose(m_widget);
}

QWidget* CControlUI::GetWidget() const {
  return m_widget;
}

CWindowBase* CControlUI::GetWindow() const {
  return m_manager ? m_manager->GetWindow() : nullptr;
}

void CControlUI::SetText(std::string text) {
  if (m_text == text) return;
  m_text = std::move(text);
  Invalidate();
}

void CControlUI::SetToolTip(std::string text) {
  m_toolTip = std::move(text);
  m_widget->setToolTip(QString::fromStdString(m_toolTip));
}

void CControlUI::UpdateWidgetVisibility() {
  // A widget without a parent would become a window of its own when shown.
  if (!m_widget->parentWidget()) return;
  // The widget is shown only when both visibility flags are on and lists have not marked the
  // control out of view.
  m_widget->setVisible(IsVisible() && !m_outOfView);
}

void CControlUI::SetOutOfView(bool outOfView) {
  if (m_outOfView == outOfView) return;
  m_outOfView = outOfView;
  UpdateWidgetVisibility();
}

// Hiding a focused control clears the window's focus. A visibility change alters the parent's
// flow, so the parent is asked to lay out again.
void CControlUI::SetVisible(bool visible) {
  if (m_visible == visible) return;
  m_visible = visible;
  UpdateWidgetVisibility();
  if (!visible && IsFocused() && m_manager) m_manager->SetFocus(nullptr);
  NeedParentUpdate();
}

// Unlike SetVisible, this neither requests a layout nor touches focus.
void CControlUI::SetInternVisible(bool visible) {
  if (m_internVisible == visible) return;
  m_internVisible = visible;
  UpdateWidgetVisibility();
}

void CControlUI::SetEnabled(bool enabled) {
  if (m_enabled == enabled) return;
  // Disabling or enabling drops hot and pushed, so a stale state colour or image is not painted.
  // Mouse transparency is reapplied because the focus policy depends on the enabled flag.
  m_enabled = enabled;
  m_hot = m_pushed = false;
  ApplyMouseTransparency();
  Invalidate();
}

void CControlUI::SetMouseEnabled(bool enabled) {
  m_mouseEnabled = enabled;
  ApplyMouseTransparency();
}

void CControlUI::ApplyMouseTransparency() {
  // Mouse events pass through only when the mouse is off and the kind has no children, so a
  // container with mouse="false" still delivers events to its children. Clickable kinds take click
  // focus only while enabled.
  m_widget->setAttribute(Qt::WA_TransparentForMouseEvents, !m_mouseEnabled && !HasChildControls());
  if (IsClickable()) m_widget->setFocusPolicy(m_enabled ? Qt::ClickFocus : Qt::NoFocus);
}

void CControlUI::SetFocus() {
  if (!m_manager || !m_enabled) return;
  m_manager->SetFocus(this);
}

bool CControlUI::IsFocused() const {
  return m_manager && m_manager->GetFocus() == this;
}

const Rect& CControlUI::GetPos() const {
  // Runs due layouts first (unless a layout is running), so the rectangle returned is current.
  CContainerUI::LayOutPendingWhenIdle();
  return m_rcItem;
}

void CControlUI::SetPos(const Rect& rc) {
  // m_rcItem stays in window coordinates, and the widget is placed relative to the parent's
  // position. For example, a parent at left 100, top 50 and an rc at left 110, top 60, 100 by 30
  // give widget geometry (10, 10, 100, 30). A negative width or height becomes 0.
  m_rcItem = rc;
  Rect origin;
  if (m_parent) origin = m_parent->GetPos();
  const QRect geometry(rc.left - origin.left, rc.top - origin.top, std::max(0, rc.Width()),
                       std::max(0, rc.Height()));
  // Geometry is set only when it changes, but the widget is always repainted.
  if (m_widget->geometry() != geometry) m_widget->setGeometry(geometry);
  m_widget->update();
}

// Size setters clamp to 0..kMaxExtent and then request a layout from the parent (or the manager
// for a top-level control).
void CControlUI::SetFixedWidth(int cx) {
  m_fixedSize.cx = ClampExtent(cx);
  NeedParentUpdate();
}
void CControlUI::SetFixedHeight(int cy) {
  m_fixedSize.cy = ClampExtent(cy);
  NeedParentUpdate();
}
void CControlUI::SetMinWidth(int cx) {
  m_minSize.cx = ClampExtent(cx);
  NeedParentUpdate();
}
void CControlUI::SetMinHeight(int cy) {
  m_minSize.cy = ClampExtent(cy);
  NeedParentUpdate();
}
void CControlUI::SetMaxWidth(int cx) {
  m_maxSize.cx = ClampExtent(cx);
  NeedParentUpdate();
}
void CControlUI::SetMaxHeight(int cy) {
  m_maxSize.cy = ClampExtent(cy);
  NeedParentUpdate();
}
void CControlUI::SetPadding(const Rect& padding) {
  m_padding = padding;
  NeedParentUpdate();
}
void CControlUI::SetFloat(bool isFloat) {
  m_float = isFloat;
  NeedParentUpdate();
}
void CControlUI::SetFloatPos(const Rect& pos) {
  m_floatPos = pos;
  NeedParentUpdate();
}

// Look setters only repaint, since the size is unchanged.
void CControlUI::SetBkColor(Color color) {
  m_bkColor = color;
  Invalidate();
}
void CControlUI::SetBkColor2(Color color) {
  m_bkColor2 = color;
  Invalidate();
}
void CControlUI::SetBorderColor(Color color) {
  m_borderColor = color;
  Invalidate();
}
void CControlUI::SetBorderSize(int size) {
  // Border width is kept between 0 and 100 pixels.
  m_borderSize = std::clamp(size, 0, 100);
  Invalidate();
}
void CControlUI::SetBorderRound(Size round) {
  m_borderRound = round;
  Invalidate();
}
void CControlUI::SetImage(ImageSlot slot, std::string imageText) {
  m_images[static_cast<std::size_t>(slot)] = std::move(imageText);
  Invalidate();
}
void CControlUI::SetFont(int id) {
  m_font = id;
  Invalidate();
}
void CControlUI::SetTextColor(Color color) {
  m_textColor = color;
  Invalidate();
}
void CControlUI::SetDisabledTextColor(Color color) {
  m_disabledTextColor = color;
  Invalidate();
}
void CControlUI::SetHotTextColor(Color color) {
  m_hotTextColor = color;
  Invalidate();
}
void CControlUI::SetPushedTextColor(Color color) {
  m_pushedTextColor = color;
  Invalidate();
}
void CControlUI::SetSelectedTextColor(Color color) {
  m_selectedTextColor = color;
  Invalidate();
}
void CControlUI::SetTextStyle(unsigned alignFlags) {
  m_textStyle = alignFlags;
  Invalidate();
}
void CControlUI::SetTextPadding(const Rect& padding) {
  m_textPadding = padding;
  // Text padding can move child widgets of a kind, so those are repositioned as after a resize.
  OnWidgetResized();
  Invalidate();
}
void CControlUI::SetShowHtml(bool html) {
  m_showHtml = html;
  Invalidate();
}
void CControlUI::SetMultiLine(bool multiLine) {
  m_multiLine = multiLine;
  Invalidate();
}
void CControlUI::SetEndEllipsis(bool ellipsis) {
  m_endEllipsis = ellipsis;
  Invalidate();
}

void CControlUI::SetAttribute(std::string_view name, std::string_view value) {
  // Each helper calls its setter only when the value parses, so a malformed value leaves the
  // attribute as it was.
  auto rect = [&](auto setter) {
    if (auto rc = ParseRect(value)) setter(*rc);
  };
  auto number = [&](auto setter) {
    if (auto n = ParseNumber(value))
      setter(static_cast<int>(std::clamp<long long>(*n, -kMaxExtent, kMaxExtent)));
  };
  auto color = [&](auto setter) {
    if (auto c = ParseColor(value)) setter(*c);
  };
  if (name == "name") {
    SetName(std::string(value));
  } else if (name == "text") {
    SetText(std::string(value));
  } else if (name == "tooltip") {
    SetToolTip(std::string(value));
  } else if (name == "userdata") {
    SetUserData(std::string(value));
  } else if (name == "tag") {
    if (auto n = ParseNumber(value)) SetTag(static_cast<std::uintptr_t>(*n));
  } else if (name == "visible") {
    SetVisible(ParseBool(value, true));
  } else if (name == "enabled") {
    SetEnabled(ParseBool(value, true));
  } else if (name == "mouse") {
    SetMouseEnabled(ParseBool(value, true));
  } else if (name == "menu") {
    SetContextMenuUsed(ParseBool(value));
  } else if (name == "tabstop") {
    SetTabStop(ParseBool(value, true));
  } else if (name == "float") {
    SetFloat(ParseBool(value));
  } else if (name == "pos") {
    rect([&](const Rect& rc) {
      // pos also fills fixed width and height when they are still 0. A pos 120 wide and 30 high on
      // a control with no width or height gives a fixed size of 120 by 30. A later width attribute
      // overrides it, while an earlier one is kept.
      SetFloatPos(rc);
      if (rc.Width() > 0 && m_fixedSize.cx == 0) m_fixedSize.cx = rc.Width();
      if (rc.Height() > 0 && m_fixedSize.cy == 0) m_fixedSize.cy = rc.Height();
    });
  } else if (name == "width") {
    number([&](int v) { SetFixedWidth(v); });
  } else if (name == "height") {
    number([&](int v) { SetFixedHeight(v); });
  } else if (name == "minwidth") {
    number([&](int v) { SetMinWidth(v); });
  } else if (name == "minheight") {
    number([&](int v) { SetMinHeight(v); });
  } else if (name == "maxwidth") {
    number([&](int v) { SetMaxWidth(v); });
  } else if (name == "maxheight") {
    number([&](int v) { SetMaxHeight(v); });
  } else if (name == "padding") {
    rect([&](const Rect& rc) { SetPadding(rc); });
  } else if (name == "bkcolor" || name == "bkcolor1") {
    color([&](Color c) { SetBkColor(c); });
  } else if (name == "bkcolor2") {
    color([&](Color c) { SetBkColor2(c); });
  } else if (name == "bordercolor") {
    color([&](Color c) { SetBorderColor(c); });
  } else if (name == "bordersize") {
    number([&](int v) { SetBorderSize(v); });
  } else if (name == "borderround") {
    if (auto sz = ParseSize(value)) SetBorderRound(*sz);
  } else if (name == "hotbkcolor") {
    // State colours are stored without a repaint; they are read when painting.
    color([&](Color c) { m_hotBkColor = c; });
  } else if (name == "pushedbkcolor") {
    color([&](Color c) { m_pushedBkColor = c; });
  } else if (name == "disabledbkcolor") {
    color([&](Color c) { m_disabledBkColor = c; });
  } else if (name == "selectedbkcolor") {
    color([&](Color c) { m_selectedBkColor = c; });
  } else if (name == "focusbordercolor") {
    color([&](Color c) { m_focusBorderColor = c; });
  } else if (name == "bkimage") {
    SetImage(ImageSlot::Background, std::string(value));
  } else if (name == "normalimage") {
    SetImage(ImageSlot::Normal, std::string(value));
  } else if (name == "hotimage") {
    SetImage(ImageSlot::Hot, std::string(value));
  } else if (name == "pushedimage") {
    SetImage(ImageSlot::Pushed, std::string(value));
  } else if (name == "focusedimage") {
    SetImage(ImageSlot::Focused, std::string(value));
  } else if (name == "disabledimage") {
    SetImage(ImageSlot::Disabled, std::string(value));
  } else if (name == "selectedimage") {
    SetImage(ImageSlot::Selected, std::string(value));
  } else if (name == "selectedhotimage") {
    SetImage(ImageSlot::SelectedHot, std::string(value));
  } else if (name == "foreimage") {
    SetImage(ImageSlot::Fore, std::string(value));
  } else if (name == "font") {
    number([&](int v) { SetFont(v); });
  } else if (name == "textcolor") {
    color([&](Color c) { SetTextColor(c); });
  } else if (name == "disabledtextcolor") {
    color([&](Color c) { SetDisabledTextColor(c); });
  } else if (name == "hottextcolor") {
    color([&](Color c) { SetHotTextColor(c); });
  } else if (name == "pushedtextcolor") {
    color([&](Color c) { SetPushedTextColor(c); });
  } else if (name == "selectedtextcolor") {
    color([&](Color c) { SetSelectedTextColor(c); });
  } else if (name == "align" || name == "valign") {
    // align and valign share one parser, and each keeps the other axis from the current style.
    SetTextStyle(ParseAlign(value, m_textStyle));
  } else if (name == "textpadding") {
    rect([&](const Rect& rc) { SetTextPadding(rc); });
  } else if (name == "showhtml") {
    SetShowHtml(ParseBool(value));
  } else if (name == "multiline") {
    SetMultiLine(ParseBool(value));
  } else if (name == "endellipsis") {
    SetEndEllipsis(ParseBool(value));
  }
}

void CControlUI::ApplyAttributeList(std::string_view list) {
  // Attributes apply in list order, so a repeated name ends with its last value.
  for (const auto& [name, value] : ParseAttributeList(list)) SetAttribute(name, value);
}

CControlUI* CControlUI::FindControl(std::string_view name) {
  return m_name == name ? this : nullptr;
}

void CControlUI::Invalidate() {
  m_widget->update();
}

// A control with no parent is top-level, and its window's manager is asked to update instead.
void CControlUI::NeedParentUpdate() {
  if (m_parent) {
    m_parent->NeedLayout();
  } else if (m_manager) {
    m_manager->NeedUpdate();
  }
}

void CControlUI::SendNotify(std::string_view type, std::intptr_t wParam, std::intptr_t lParam) {
  if (m_manager) m_manager->SendNotify(this, type, wParam, lParam);
}

void CControlUI::SetManager(CManagerUI* manager, CContainerUI* parent) {
  // When moving to another manager, the old one forgets this control. The widget is reparented
  // under the parent's widget, or under the window's host widget for a root control; with neither,
  // its widget parent is left as it was. Visibility is reapplied last, since it needs a parent
  // widget.
  if (m_manager && m_manager != manager) m_manager->ForgetControl(this);
  m_manager = manager;
  m_parent = parent;
  QWidget* parentWidget = parent ? parent->GetWidget() : (manager ? manager->GetHostWidget() : nullptr);
  if (parentWidget && m_widget->parentWidget() != parentWidget) m_widget->setParent(parentWidget);
  ApplyMouseTransparency();
  UpdateWidgetVisibility();
}

// Order matters: each step paints over the previous one, so the border and the focus ring end up
// on top of the images and text.
void CControlUI::DoPaint(QPainter& painter) {
  PaintBkColor(painter);
  PaintBkImage(painter);
  PaintStatusImage(painter);
  PaintText(painter);
  PaintBorder(painter);
  PaintKeyboardFocus(painter);
}

void CControlUI::PaintBkColor(QPainter& painter) {
  // A state colour is used only when its alpha byte (the top 8 bits) is non-zero, and it replaces
  // the gradient. Disabled comes first, then pushed, then hot. When pushed and hot with a
  // transparent pushed colour and an opaque hot colour, use() for pushed returns false, so the hot
  // colour is painted.
  Color color = m_bkColor;
  Color color2 = m_bkColor2;
  auto use = [&](Color stateColor) {
    if ((stateColor >> 24) == 0) return false;
    color = stateColor;
    color2 = 0;
    return true;
  };
  if (!m_enabled) {
    use(m_disabledBkColor);
  } else if (!(m_pushed && use(m_pushedBkColor)) && m_hot) {
    use(m_hotBkColor);
  }
  FillBackground(painter, color, color2);
}

void CControlUI::FillBackground(QPainter& painter, Color color, Color color2) {
  // Nothing is filled when both colours are fully transparent. The gradient runs top to bottom
  // whenever color2 is non-zero. The corner radii are half of borderround, so a borderround of 8,8
  // gives 4-pixel corners.
  if ((color >> 24) == 0 && (color2 >> 24) == 0) return;
  const QRectF area(0, 0, GetWidth(), GetHeight());
  QBrush brush(detail::FillColor(color));
  if (color2 != 0) {
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, detail::FillColor(color));
    gradient.setColorAt(1, detail::FillColor(color2));
    brush = QBrush(gradient);
  }
  if (m_borderRound.cx > 0 || m_borderRound.cy > 0) {
    QPainterPath path;
    path.addRoundedRect(area, m_borderRound.cx / 2.0, m_borderRound.cy / 2.0);
    painter.fillPath(path, brush);
  } else {
    painter.fillRect(area, brush);
  }
}

void CControlUI::PaintBkImage(QPainter& painter) {
  DrawImage(painter, GetImage(ImageSlot::Background));
}

// The base kind draws no state picture; kinds that have one call PaintStateImages here.
void CControlUI::PaintStatusImage(QPainter&) {}

void CControlUI::PaintStateImages(QPainter& painter) {
  // The most specific picture of the state that the skin gives, else the normal one.
  bool drawn = false;
  // Focused applies only when the control is neither pushed nor hot. The fore picture is drawn in
  // every state.
  if (!IsEnabled()) {
    drawn = DrawImage(painter, GetImage(ImageSlot::Disabled));
  } else if (IsPushed()) {
    drawn = DrawImage(painter, GetImage(ImageSlot::Pushed));
  } else if (IsHot()) {
    drawn = DrawImage(painter, GetImage(ImageSlot::Hot));
  } else if (IsFocused()) {
    drawn = DrawImage(painter, GetImage(ImageSlot::Focused));
  }
  if (!drawn) DrawImage(painter, GetImage(ImageSlot::Normal));
  DrawImage(painter, GetImage(ImageSlot::Fore));
}

void CControlUI::PaintText(QPainter&) {}

void CControlUI::PaintBorder(QPainter& painter) {
  // While focused, an opaque focus border colour replaces the normal one.
  const Color borderColor =
      IsFocused() && (m_focusBorderColor >> 24) != 0 ? m_focusBorderColor : m_borderColor;
  if (m_borderSize <= 0 || (borderColor >> 24) == 0) return;
  QPen pen(detail::FillColor(borderColor));
  pen.setWidth(m_borderSize);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // The pen is centred on the path, so the rectangle is inset by half the width to keep the whole
  // stroke inside. A size of 4 on a 100 by 30 control gives a rectangle at (2, 2) that is 96 by
  // 26.
  const qreal half = m_borderSize / 2.0;
  const QRectF area(half, half, GetWidth() - m_borderSize, GetHeight() - m_borderSize);
  if (m_borderRound.cx > 0 || m_borderRound.cy > 0) {
    painter.drawRoundedRect(area, m_borderRound.cx / 2.0, m_borderRound.cy / 2.0);
  } else {
    painter.drawRect(area);
  }
}

void CControlUI::PaintKeyboardFocus(QPainter& painter) {
  // The ring shows only when focus came from the keyboard, not from a click.
  if (!IsFocused() || !m_manager || !m_manager->IsFocusFromKeyboard()) return;
  if ((m_focusBorderColor >> 24) == 0 || m_borderSize > 0) return;  // PaintBorder drew it
  QPen pen(detail::FillColor(m_focusBorderColor));
  pen.setWidth(1);
  pen.setStyle(Qt::DotLine);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // The 1-pixel dotted line sits 1.5 pixels in from each edge. Without borderround it still gets
  // 3-pixel corners.
  const QRectF area(1.5, 1.5, GetWidth() - 3.0, GetHeight() - 3.0);
  if (m_borderRound.cx > 0 || m_borderRound.cy > 0) {
    painter.drawRoundedRect(area, m_borderRound.cx / 2.0, m_borderRound.cy / 2.0);
  } else {
    painter.drawRoundedRect(area, 3, 3);
  }
}

std::optional<std::string> CControlUI::ResolvePicturePath(const std::string& file) const {
  if (!m_manager) return std::nullopt;
  // A name an image text cannot quote is resolved each time.
  if (file.find('\'') != std::string::npos) return m_manager->ResolvePath(file);
  // The cache is created on first use; it is mutable so that this const lookup can fill it.
  if (!m_imageTexts) m_imageTexts = std::make_unique<detail::ImageTextCache>();
  const detail::ResolvedImage* image =
      m_imageTexts->Resolve(m_manager->GetSkinFolder(), CManagerUI::GetResourceRoot(), "file='" + file + "'");
  if (!image) return std::nullopt;
  return image->path;
}

bool CControlUI::DrawImage(QPainter& painter, const std::string& imageText) {
  // Fails on an empty text or without a manager. Parsing and path resolution are cached per image
  // text, and the picture is loaded by path. A false result lets PaintStateImages fall back to the
  // normal picture.
  if (imageText.empty() || !m_manager) return false;
  if (!m_imageTexts) m_imageTexts = std::make_unique<detail::ImageTextCache>();
  const detail::ResolvedImage* image =
      m_imageTexts->Resolve(m_manager->GetSkinFolder(), CManagerUI::GetResourceRoot(), imageText);
  if (!image) return false;
  const QPixmap* picture = detail::LoadPicture(image->path);
  if (!picture) return false;
  // The picture fills the whole widget, split according to the parts of its image text.
  detail::DrawPicture(painter, QRect(0, 0, GetWidth(), GetHeight()), *picture, image->parts);
  return true;
}

Color CControlUI::CurrentTextColor() const {
  // Priority: while disabled, the disabled colour, else the window's default disabled colour.
  // While enabled, the pushed colour and then the hot colour, each only when set, then the
  // control's own text colour, then the window's default. Without a manager, fixed constants stand
  // in for the window's defaults.
  const Color fallback = m_manager ? m_manager->GetDefaultTextColor() : 0xFF000000u;
  if (!m_enabled) {
    if (m_disabledTextColor) return *m_disabledTextColor;
    return m_manager ? m_manager->GetDefaultDisabledColor() : 0xFFA7A6AAu;
  }
  if (m_pushed && m_pushedTextColor) return *m_pushedTextColor;
  if (m_hot && m_hotTextColor) return *m_hotTextColor;
  return m_textColor.value_or(fallback);
}

void CControlUI::OnMouseEnter() {
  // A disabled control never becomes hot.
  if (!m_enabled) return;
  m_hot = true;
  Invalidate();
}

void CControlUI::OnMouseLeave() {
  m_hot = false;
  Invalidate();
}

void CControlUI::OnMousePress(int, int) {
  if (!m_enabled) return;
  m_pushed = true;
  Invalidate();
}

void CControlUI::OnMouseRelease(int, int, bool inside) {
  // A click fires only when the press began on this control, the release is inside it and it is
  // still enabled. Pushed is cleared in every case.
  const bool wasPushed = m_pushed;
  m_pushed = false;
  Invalidate();
  if (wasPushed && inside && m_enabled) Activate();
}

void CControlUI::OnContextMenu(int x, int y) {
  // The menu notification carries window coordinates: the local point plus the control's top-left
  // corner.
  if (m_menu && m_enabled) SendNotify(kNotifyMenu, m_rcItem.left + x, m_rcItem.top + y);
}

bool CControlUI::OnKeyPress(int) {
  return false;
}

void CControlUI::OnFocusChanged(bool focused) {
  if (!m_manager) return;
  // Gaining focus tells the manager; losing focus only repaints, since the manager has already
  // moved the focus.
  if (focused) {
    m_manager->SetFocus(this);
  }
  Invalidate();
}

bool CControlUI::Activate() {
  // The base kind does nothing on a click and only reports whether one could happen now; kinds
  // override it to act.
  return m_enabled && IsVisible();
}

}  // namespace zenvo::toolkit
