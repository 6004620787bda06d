/*
 * Shows HTML text in a label whose links react to the mouse. SetText resets the link state and
 * parses the text's links. Painting and hit tests both lay the text out again through Layout with
 * the current Look, so the link drawn as hot and the link found under the mouse come from the same
 * layout. A MoveFilter on the widget forwards mouse moves so that the hot link and the cursor
 * follow the mouse. Press records the link under the mouse, and release notifies only when that
 * same link is still under it.
 */
#include "toolkit/Text.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "toolkit/detail/HtmlControlText.h"
#include "toolkit/detail/TextDraw.h"

namespace zenvo::toolkit {
namespace {

// Hands mouse moves over a Text control's widget to the control (hot link, cursor).
class MoveFilter : public QObject {
 public:
  explicit MoveFilter(CTextUI* owner) : m_owner(owner) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseMove) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      m_owner->OnMouseMove(at.x(), at.y());
    }
    // Returning false lets the widget still receive every event.
    return false;
  }

 private:
  CTextUI* m_owner;
};

}  // namespace

CTextUI::CTextUI() {
  SetShowHtml(true);
  SetMultiLine(true);
  SetTextStyle(kAlignLeft | kAlignTop);
  m_moveFilter = std::make_unique<MoveFilter>(this);
  // Mouse tracking makes move events arrive even with no button held.
  GetWidget()->setMouseTracking(true);
  GetWidget()->installEventFilter(m_moveFilter.get());
}

CTextUI::~CTextUI() {
  // The filter is taken off the widget before m_moveFilter destroys it. A null widget is skipped.
  if (QWidget* widget = GetWidget()) widget->removeEventFilter(m_moveFilter.get());
}

void CTextUI::SetText(std::string text) {
  // A pressed or hot index from the old text would point at the wrong link, so both are cleared
  // before the new links are parsed.
  m_pressedLink = -1;
  SetHotLink(-1);
  m_links = ParseHtmlText(text).links;
  CLabelUI::SetText(std::move(text));
}

int CTextUI::GetLinkCount() const {
  return static_cast<int>(m_links.size());
}

std::string CTextUI::GetLinkContent(int index) const {
  // An out-of-range index gives an empty string.
  if (index < 0 || index >= GetLinkCount()) return {};
  return m_links[static_cast<std::size_t>(index)].Content();
}

int CTextUI::LinkAt(int x, int y) const {
  return Layout(Look()).LinkAt(QPoint(x, y));
}

detail::TextLook CTextUI::Look() const {
  detail::TextLook look = detail::ControlTextLook(*this, detail::TextColor(CurrentTextColor()));
  // The optional link colours override the look's own only when the skin set them.
  if (m_linkColor) look.linkColor = detail::TextColor(*m_linkColor);
  if (m_linkHotColor) look.linkHotColor = detail::TextColor(*m_linkHotColor);
  look.hotLink = m_hotLink;
  return look;
}

detail::TextLayout CTextUI::Layout(const detail::TextLook& look) const {
  const Rect& padding = GetTextPadding();
  // The area is not clamped, so padding larger than the control gives a negative width or height.
  const QRect area(padding.left, padding.top, GetWidth() - padding.left - padding.right,
                   GetHeight() - padding.top - padding.bottom);
  return detail::LayoutHtmlText(ParseHtmlText(GetText()), area, look,
                                detail::ControlTextFormat(GetTextStyle(), IsMultiLine(), IsEndEllipsis()));
}

void CTextUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "linkcolor") {
    if (auto color = ParseColor(value)) m_linkColor = *color;
  } else if (name == "linkhotcolor") {
    if (auto color = ParseColor(value)) m_linkHotColor = *color;
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

void CTextUI::SetHotLink(int link) {
  // An unchanged index does nothing, so repeated moves over the same link neither reset the cursor
  // nor repaint.
  if (link == m_hotLink) return;
  m_hotLink = link;
  GetWidget()->setCursor(link >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  Invalidate();
}

void CTextUI::OnMouseMove(int x, int y) {
  // A disabled control never shows a hot link.
  SetHotLink(IsEnabled() ? LinkAt(x, y) : -1);
}

void CTextUI::OnMouseLeave() {
  SetHotLink(-1);
  CLabelUI::OnMouseLeave();
}

void CTextUI::OnMousePress(int x, int y) {
  m_pressedLink = IsEnabled() ? LinkAt(x, y) : -1;
  CLabelUI::OnMousePress(x, y);
}

void CTextUI::OnMouseRelease(int x, int y, bool inside) {
  // The pressed index is taken and cleared before the base handler runs. The alive token then
  // guards every later use of this, in case that handler destroyed the control.
  const int pressed = m_pressedLink;
  m_pressedLink = -1;
  const auto alive = AliveToken();
  CLabelUI::OnMouseRelease(x, y, inside);
  if (!*alive) return;
  // Notifies only when press and release hit the same link, the release is inside the control, and
  // the control is enabled. The link's index goes with the notification.
  if (pressed >= 0 && inside && IsEnabled() && LinkAt(x, y) == pressed) SendNotify(kNotifyLink, pressed);
}

void CTextUI::PaintText(QPainter& painter) {
  const detail::TextLook look = Look();
  detail::PaintTextLayout(painter, Layout(look), look);
}

}  // namespace zenvo::toolkit
