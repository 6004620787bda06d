#include "toolkit/detail/TextDraw.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QTextOption>
#include <algorithm>

#include "toolkit/Control.h"
#include "toolkit/Manager.h"

namespace zenvo::toolkit::detail {

QFont MakeFont(const FontSpec& wanted) {
  QFont font;
  QStringList families;
  if (!wanted.name.empty()) families << QString::fromStdString(wanted.name);
  // Skins name Windows fonts; these stand in for them with full Chinese coverage.
  families << QStringLiteral("WenQuanYi Micro Hei") << QStringLiteral("Noto Sans CJK SC")
           << QStringLiteral("Droid Sans Fallback");
  font.setFamilies(families);
  font.setPixelSize(std::clamp(wanted.size, 6, 200));
  font.setBold(wanted.bold);
  font.setItalic(wanted.italic);
  font.setUnderline(wanted.underline);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

QFont ControlFont(const CControlUI& control) {
  const CManagerUI* manager = control.GetManager();
  if (!manager) return MakeFont(FontSpec{});
  return MakeFont(control.GetFont() >= 0 ? manager->GetFont(control.GetFont()) : manager->GetDefaultFont());
}

QColor TextColor(Color color) {
  return QColor::fromRgb((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF,
                         (color >> 24) == 0 ? 0xFF : (color >> 24));
}

QColor FillColor(Color color) {
  return QColor::fromRgb((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF, color >> 24);
}

int QtAlignment(unsigned flags) {
  int align = 0;
  if (flags & kAlignCenter) {
    align |= Qt::AlignHCenter;
  } else if (flags & kAlignRight) {
    align |= Qt::AlignRight;
  } else {
    align |= Qt::AlignLeft;
  }
  if (flags & kAlignTop) {
    align |= Qt::AlignTop;
  } else if (flags & kAlignBottom) {
    align |= Qt::AlignBottom;
  } else {
    align |= Qt::AlignVCenter;
  }
  return align;
}

std::string StripHtml(const std::string& text) {
  QString s = QString::fromStdString(text);
  static const QRegularExpression lineBreak(QStringLiteral("[<{]n[>}]"));
  static const QRegularExpression tag(QStringLiteral("[<{]/?(a|b|u|i|s|c|f|x|p|r|h|n)(\\s[^<>{}]*)?[>}]"));
  s.replace(lineBreak, QStringLiteral("\n"));
  s.remove(tag);
  return s.toStdString();
}

void PaintControlText(QPainter& painter, const QRect& rect, const std::string& text, const QFont& font,
                      const QColor& color, unsigned alignFlags, bool multiLine, bool endEllipsis) {
  if (text.empty() || rect.isEmpty()) return;
  painter.save();
  painter.setFont(font);
  painter.setPen(color);
  QString s = QString::fromStdString(text);
  int flags = QtAlignment(alignFlags);
  if (multiLine) {
    flags |= Qt::TextWordWrap;
  } else {
    flags |= Qt::TextSingleLine;
    if (endEllipsis) s = QFontMetrics(font).elidedText(s, Qt::ElideRight, rect.width());
  }
  painter.drawText(rect, flags, s);
  painter.restore();
}

}  // namespace zenvo::toolkit::detail
