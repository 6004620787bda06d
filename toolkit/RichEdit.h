// CRichEditUI ("RichEdit"): a box of coloured text that grows at its end — chat lines, system
// notices — with a font, size and colour per piece, web addresses turned into links ("link"
// notification; GetClickedLink tells which), scrolling to the end and a bound on its lines.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/Control.h"

class QTextBrowser;

namespace zenvo::toolkit {

// How one appended piece of text looks. An empty font name or a size of 0 keeps the
// control's font; the colour is 0xAARRGGBB.
struct RichTextStyle {
  Color color = 0xFF000000u;
  std::string fontName;
  int fontSize = 0;  // pixels
  bool bold = false;
  bool underline = false;
};

class CRichEditUI : public CControlUI {
 public:
  static constexpr const char* kKind = "RichEdit";
  // Lines kept unless the skin says otherwise (maxlines); older lines go first.
  static constexpr int kDefaultMaxLines = 1000;
  static constexpr int kMaxLinesLimit = 100000;
  // Longest text taken by one append (bytes); the rest is dropped.
  static constexpr std::size_t kMaxAppend = 64 * 1024;

  CRichEditUI();
  ~CRichEditUI() override;
  std::string GetClass() const override { return kKind; }

  // The whole text, lines separated by '\n'. SetText replaces it (in the control's look).
  std::string GetText() const override;
  void SetText(std::string text) override;
  void Clear();

  // Appends `text` at the end ('\n' starts a new line) and scrolls to the end.
  void AppendText(std::string_view text, const RichTextStyle& style);
  void AppendText(std::string_view text);
  // 0x00BBGGRR, as colours of chat messages travel, to 0xFFRRGGBB.
  static Color ColorFromColorRef(std::uint32_t colorRef);

  // Web addresses (http://, https://, www.) in appended text become links.
  void SetAutoUrlDetect(bool on) { m_autoUrl = on; }
  bool GetAutoUrlDetect() const { return m_autoUrl; }
  // The address of the link clicked last (the "link" notification).
  const std::string& GetClickedLink() const { return m_clickedLink; }

  void SetReadOnly(bool on);
  bool IsReadOnly() const;
  void SetMaxLines(int lines);
  int GetMaxLines() const { return m_maxLines; }
  int GetLineCount() const;
  void ScrollToEnd();
  bool IsScrolledToEnd() const;

  // Besides the common ones: readonly, autourl, maxlines, linkcolor, vscrollbar, font, textcolor.
  void SetAttribute(std::string_view name, std::string_view value) override;
  void SetEnabled(bool enabled) override;
  bool IsClickable() const override { return true; }
  bool TakesKeyboard() const override { return !IsReadOnly(); }
  void OnWidgetResized() override;
  QTextBrowser* GetTextBrowser() const { return m_browser; }

 protected:
  void PaintText(QPainter&) override {}

 private:
  void OpenLink(const std::string& address);
  void InsertPiece(std::string_view text, const RichTextStyle& style, const std::string& link);

  QTextBrowser* m_browser = nullptr;
  bool m_autoUrl = false;
  int m_maxLines = kDefaultMaxLines;
  Color m_linkColor = 0xFF0000FFu;
  std::string m_clickedLink;
};

}  // namespace zenvo::toolkit
