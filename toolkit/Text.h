// CTextUI ("Text"): a label whose text is always the HTML-like text (links, colours, fonts,
// pictures), wrapped by default. Clicking a link sends "link" with the link's index as wParam;
// GetLinkContent tells what it stands for.
#pragma once

#include <memory>

#include "toolkit/HtmlText.h"
#include "toolkit/Label.h"

class QObject;

namespace zenvo::toolkit {
namespace detail {
class TextLayout;
struct TextLook;
}  // namespace detail

class CTextUI : public CLabelUI {
 public:
  static constexpr const char* kKind = "Text";
  CTextUI();
  ~CTextUI() override;
  std::string GetClass() const override { return kKind; }

  void SetText(std::string text) override;
  // Links of the current text, in order; their content is the target of "<a target>" or else
  // the shown text.
  int GetLinkCount() const;
  std::string GetLinkContent(int index) const;
  // The link at a point of the control (its own coordinates, as painted last), or -1.
  int LinkAt(int x, int y) const;
  // The link drawn as under the mouse (-1: none).
  int GetHotLink() const { return m_hotLink; }

  // Besides the label's: linkcolor, linkhotcolor.
  void SetAttribute(std::string_view name, std::string_view value) override;
  bool IsClickable() const override { return true; }
  void OnMouseLeave() override;
  void OnMousePress(int x, int y) override;
  void OnMouseRelease(int x, int y, bool inside) override;
  // The mouse moved over the control (hot link and hand cursor).
  void OnMouseMove(int x, int y);

 protected:
  void PaintText(QPainter& painter) override;

 private:
  void SetHotLink(int link);
  detail::TextLook Look() const;
  // The text laid out in the control as it is painted now.
  detail::TextLayout Layout(const detail::TextLook& look) const;

  std::vector<HtmlLink> m_links;
  std::unique_ptr<QObject> m_moveFilter;
  std::optional<Color> m_linkColor;
  std::optional<Color> m_linkHotColor;
  int m_hotLink = -1;
  int m_pressedLink = -1;
};

}  // namespace zenvo::toolkit
