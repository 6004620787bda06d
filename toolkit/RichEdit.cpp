/*
 * Wraps a read-only QTextBrowser, sized inside the control's widget, and adds styled pieces of
 * text at the end of its document. AppendText cuts the input to kMaxAppend bytes and, when auto
 * URL detection is on, splits it around the web addresses it finds. InsertPiece then writes each
 * piece with a character format built from the control font and the piece's style, and AppendText
 * scrolls to the end. A click on an anchor goes through OpenLink, which records the address and
 * sends the link notification. The line bound is the document's maximum block count, so the oldest
 * blocks are dropped first.
 */
#include "toolkit/RichEdit.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>

#include "toolkit/detail/ControlWidget.h"
#include "toolkit/detail/TextDraw.h"

namespace zenvo::toolkit {
namespace {

// Web addresses as people write them in chat; trailing punctuation is not part of them.
const QRegularExpression& AddressPattern() {
  // Built once, on the first call. The character class includes ')', '.', ',' and similar, so a
  // match can swallow punctuation that ends a sentence. AppendText therefore passes every match
  // through TrimAddress.
  static const QRegularExpression pattern(
      QStringLiteral(R"((?:https?://|www\.)[A-Za-z0-9\-._~:/?#\[\]@!$&'()*+,;=%]+)"),
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

QString TrimAddress(QString address) {
  while (!address.isEmpty() && QStringLiteral(".,;:!?)'").contains(address.back())) address.chop(1);
  return address;
}

// Cuts `text` to at most `limit` bytes without splitting a UTF-8 character.
std::string_view Bounded(std::string_view text, std::size_t limit) {
  // Here text.size() > limit, so text[end] is a valid index on the first test.
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

CRichEditUI::CRichEditUI() : m_browser(new QTextBrowser(GetWidget())) {
  // Links are not followed by the browser itself; the anchorClicked connection below routes them
  // to OpenLink instead.
  m_browser->setOpenLinks(false);
  m_browser->setOpenExternalLinks(false);
  m_browser->setReadOnly(true);
  m_browser->setFrameShape(QFrame::NoFrame);
  m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_browser->setUndoRedoEnabled(false);
  // The control's own background (bkcolor, bkimage) shows through.
  QPalette palette = m_browser->palette();
  // Together with the viewport not filling its background, this makes the browser paint no
  // background of its own.
  palette.setColor(QPalette::Base, Qt::transparent);
  m_browser->setPalette(palette);
  m_browser->viewport()->setAutoFillBackground(false);
  m_browser->document()->setMaximumBlockCount(m_maxLines);
  m_browser->document()->setDocumentMargin(2);
  // The browser is the connection's context object, so the lambda's capture of this is only
  // reached while the browser exists.
  QObject::connect(m_browser, &QTextBrowser::anchorClicked, m_browser,
                   [this](const QUrl& url) { OpenLink(url.toString().toStdString()); });
}

CRichEditUI::~CRichEditUI() {
  // A window may drop this control while the box handles a click.
  QObject::disconnect(m_browser, nullptr, nullptr, nullptr);
  // Every signal of the browser is cut first, so no anchorClicked can reach this control while it
  // is being torn down.
  detail::ControlWidget::Dispose(m_browser);
}

std::string CRichEditUI::GetText() const {
  return m_browser->document()->toPlainText().toStdString();
}

void CRichEditUI::SetText(std::string text) {
  // Goes through the one-argument AppendText, so the new text takes the current text colour, gets
  // address detection when it is on, and scrolls to the end.
  Clear();
  AppendText(text);
}

void CRichEditUI::Clear() {
  m_browser->clear();
  // Sets the line bound on the document again after clearing.
  m_browser->document()->setMaximumBlockCount(m_maxLines);
}

// Reorders the bytes from BBGGRR to RRGGBB and forces full opacity; the input's high byte is
// ignored. For example, 0x00336699 (red 0x99, green 0x66, blue 0x33) becomes 0xFF996633.
Color CRichEditUI::ColorFromColorRef(std::uint32_t colorRef) {
  const Color red = colorRef & 0xFF;
  const Color green = (colorRef >> 8) & 0xFF;
  const Color blue = (colorRef >> 16) & 0xFF;
  return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

void CRichEditUI::AppendText(std::string_view text) {
  RichTextStyle style;
  style.color = CurrentTextColor();
  AppendText(text, style);
}

void CRichEditUI::AppendText(std::string_view text, const RichTextStyle& style) {
  text = Bounded(text, kMaxAppend);
  if (!m_autoUrl) {
    InsertPiece(text, style, {});
  } else {
    const QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // An index into the UTF-16 string `all` marking the end of what has been inserted so far.
    qsizetype done = 0;
    auto matches = AddressPattern().globalMatch(all);
    while (matches.hasNext()) {
      const QRegularExpressionMatch match = matches.next();
      const QString address = TrimAddress(match.captured(0));
      // A skipped match does not advance `done`, so its text goes out later as part of the next
      // plain piece.
      if (address.size() <= 4) continue;  // "www." alone is no address
      const qsizetype start = match.capturedStart(0);
      InsertPiece(all.mid(done, start - done).toStdString(), style, {});
      const QString target =
          address.startsWith(QStringLiteral("www."), Qt::CaseInsensitive) ? "http://" + address : address;
      InsertPiece(address.toStdString(), style, target.toStdString());
      done = start + address.size();
    }
    InsertPiece(all.mid(done).toStdString(), style, {});
  }
  ScrollToEnd();
}

void CRichEditUI::InsertPiece(std::string_view text, const RichTextStyle& style, const std::string& link) {
  // Empty pieces, such as the gap between two adjacent addresses, insert nothing.
  if (text.empty()) return;
  QFont font = detail::ControlFont(*this);
  // The style's family comes first and the control font's family is kept as the fallback.
  if (!style.fontName.empty()) font.setFamilies({QString::fromStdString(style.fontName), font.family()});
  if (style.fontSize > 0) font.setPixelSize(std::min(style.fontSize, 200));
  if (style.bold) font.setBold(true);
  if (style.underline) font.setUnderline(true);
  QTextCharFormat format;
  format.setFont(font);
  format.setForeground(detail::TextColor(style.color));
  // A link overrides the style's colour with m_linkColor and is always underlined, whatever the
  // style says.
  if (!link.empty()) {
    format.setAnchor(true);
    format.setAnchorHref(QString::fromStdString(link));
    format.setFontUnderline(true);
    format.setForeground(detail::TextColor(m_linkColor));
  }
  // A fresh cursor at the document end is used, so the text is appended even if the user has
  // placed the caret or a selection elsewhere.
  QTextCursor cursor(m_browser->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), format);
}

void CRichEditUI::OpenLink(const std::string& address) {
  // Stored before the notification so that handlers can read it through GetClickedLink.
  m_clickedLink = address;
  const detail::EventScope scope;  // the box outlives a window that closes on the link
  SendNotify(kNotifyLink);
}

void CRichEditUI::SetReadOnly(bool on) {
  m_browser->setReadOnly(on);
}

bool CRichEditUI::IsReadOnly() const {
  return m_browser->isReadOnly();
}

void CRichEditUI::SetMaxLines(int lines) {
  // For example, 0 becomes 1 and 500000 becomes kMaxLinesLimit.
  m_maxLines = std::clamp(lines, 1, kMaxLinesLimit);
  m_browser->document()->setMaximumBlockCount(m_maxLines);
}

int CRichEditUI::GetLineCount() const {
  const QTextDocument* document = m_browser->document();
  // A QTextDocument always holds at least one block, so an empty document would count as 1 line
  // without this test. "a\nb" gives 2.
  return document->isEmpty() ? 0 : document->blockCount();
}

void CRichEditUI::ScrollToEnd() {
  QScrollBar* bar = m_browser->verticalScrollBar();
  bar->setValue(bar->maximum());
}

bool CRichEditUI::IsScrolledToEnd() const {
  const QScrollBar* bar = m_browser->verticalScrollBar();
  // When there is nothing to scroll, value and maximum are both 0, so this counts as being at the
  // end.
  return bar->value() == bar->maximum();
}

void CRichEditUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "readonly") {
    SetReadOnly(ParseBool(value, true));
  } else if (name == "autourl" || name == "autourldetect") {
    SetAutoUrlDetect(ParseBool(value));
  } else if (name == "maxlines") {
    if (auto lines = ParseNumber(value))
      SetMaxLines(static_cast<int>(std::clamp<long long>(*lines, 1, kMaxLinesLimit)));
  } else if (name == "linkcolor") {
    if (auto color = ParseColor(value)) m_linkColor = *color;
  } else if (name == "vscrollbar") {
    m_browser->setVerticalScrollBarPolicy(ParseBool(value, true) ? Qt::ScrollBarAsNeeded
                                                                 : Qt::ScrollBarAlwaysOff);
  } else if (name == "text") {
    SetText(std::string(value));
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void CRichEditUI::SetEnabled(bool enabled) {
  CControlUI::SetEnabled(enabled);
  // Also disables the browser, which is what takes the mouse input inside the control.
  m_browser->setEnabled(enabled);
}

void CRichEditUI::OnWidgetResized() {
  const Rect& padding = GetTextPadding();
  const QWidget* widget = GetWidget();
  // Insets the browser by the text padding and floors its width and height at 0. The view then
  // jumps to the end on every resize.
  m_browser->setGeometry(padding.left, padding.top,
                         std::max(0, widget->width() - padding.left - padding.right),
                         std::max(0, widget->height() - padding.top - padding.bottom));
  ScrollToEnd();
}

}  // namespace zenvo::toolkit
