// Laying out and painting control texts: link hit tests, wrapping, alignment, ellipsis,
// pictures and the colours that reach the pixels.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "toolkit/detail/TextPainter.h"

namespace zenvo::toolkit::detail {
namespace {

// Every measurement uses this font at 14 pixels, so the expected widths come from the same metrics
// the layout uses.
QFont TestFont() {
  QFont font("WenQuanYi Micro Hei");
  font.setPixelSize(14);
  return font;
}

TextLook Look() {
  TextLook look;
  look.font = TestFont();
  look.color = Qt::black;
  return look;
}

// Expected positions come from this font's advance widths rather than fixed numbers, so they match
// whatever glyph widths the installed font has.
int Advance(const QString& text) {
  return QFontMetrics(TestFont()).horizontalAdvance(text);
}

// The background is opaque white, so CountNear finds only painted pixels.
QImage Canvas(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::white);
  return image;
}

// Pixels whose colour is close to `color` (anti-aliased edges are left out).
int CountNear(const QImage& image, QColor color, const QRect& within = QRect()) {
  // A null `within` means the whole image; any other area is clipped to the image.
  const QRect area = within.isNull() ? image.rect() : within.intersected(image.rect());
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // Each channel must lie within 40 of the target, so anti-aliased edge pixels that blend into
      // the white are not counted.
      if (std::abs(pixel.red() - color.red()) < 40 && std::abs(pixel.green() - color.green()) < 40 &&
          std::abs(pixel.blue() - color.blue()) < 40)
        ++count;
    }
  }
  return count;
}

TEST(TextPainter, LinkHitTestOnOneLine) {
  const QRect area(10, 5, 400, 30);
  TextFormat format;
  format.align = Qt::AlignLeft | Qt::AlignVCenter;
  const TextLayout layout =
      LayoutHtmlText(ParseHtmlText("前往{a}官网{/a}和<a http://x/pay>充值</a>"), area, Look(), format);
  ASSERT_EQ(layout.Links().size(), 2u);
  EXPECT_EQ(layout.Links()[1].Content(), "http://x/pay");

  const std::vector<QRect> first = layout.LinkRects(0);
  ASSERT_EQ(first.size(), 1u);
  // The first link starts right after "前往", offset by the area's left edge of 10.
  EXPECT_EQ(first[0].left(), area.left() + Advance("前往"));
  EXPECT_EQ(first[0].width(), Advance("官网"));
  EXPECT_EQ(layout.LinkAt(first[0].center()), 0);
  EXPECT_EQ(layout.LinkAt(layout.LinkRects(1)[0].center()), 1);
  // A point over the plain text, or at the area's top above the vertically centred line, hits no
  // link.
  EXPECT_EQ(layout.LinkAt(QPoint(area.left() + 2, first[0].center().y())), -1);  // over "前往"
  EXPECT_EQ(layout.LinkAt(QPoint(first[0].center().x(), area.top())), -1);       // above the line
  EXPECT_EQ(layout.LineCount(), 1);
}

TEST(TextPainter, WrapsAtWordsAndCjkCharactersAndKeepsLinksHittable) {
  // A width one pixel short of "hello world" forces a line break.
  const int width = Advance("hello world") - 1;  // "hello world" does not fit on one line
  TextFormat format;
  format.singleLine = false;
  format.align = Qt::AlignLeft | Qt::AlignTop;
  const QRect area(0, 0, width, 200);
  const TextLayout layout =
      LayoutHtmlText(ParseHtmlText("hello world {a}链接文字{/a}"), area, Look(), format);
  ASSERT_GE(layout.LineCount(), 2);
  // "world" starts the second line: no word is cut
  bool worldStartsLine = false;
  for (const TextFragment& fragment : layout.Fragments()) {
    if (fragment.text.startsWith("world"))
      worldStartsLine = fragment.rect.left() == 0 && fragment.rect.top() > 0;
    // right() is the last pixel column, so right()+1 is the area's end, and no fragment may pass
    // it.
    EXPECT_LE(fragment.rect.right(), area.right() + 1) << fragment.text.toStdString();
  }
  EXPECT_TRUE(worldStartsLine);
  const std::vector<QRect> rects = layout.LinkRects(0);
  ASSERT_FALSE(rects.empty());
  // The link may be split over lines, but its last rectangle still maps back to index 0.
  EXPECT_EQ(layout.LinkAt(rects.back().center()), 0);

  // Chinese text breaks between characters
  const TextLayout cjk = LayoutHtmlText(ParseHtmlText("欢迎来到游戏中心欢迎来到游戏中心"),
                                        QRect(0, 0, Advance("欢迎来到"), 200), Look(), format);
  // Sixteen characters in a box four characters wide give 4 lines, which proves the breaks fall
  // between CJK characters.
  EXPECT_EQ(cjk.LineCount(), 4);
}

TEST(TextPainter, AlignsHorizontallyAndVertically) {
  const QRect area(0, 0, 300, 100);
  const int textWidth = Advance("居中");
  struct Case {
    Qt::Alignment align;
    int left;
    bool top, bottom, middle;
  };
  // The cases are left/top at 0, centred at (300 - w)/2, and right/bottom at 300 - w. The bottom
  // is 99 because QRect::bottom is the height less one, and the middle is allowed 1 pixel for
  // rounding.
  for (const Case& c : {Case{Qt::AlignLeft | Qt::AlignTop, 0, true, false, false},
                        Case{Qt::AlignHCenter | Qt::AlignVCenter, (300 - textWidth) / 2, false, false, true},
                        Case{Qt::AlignRight | Qt::AlignBottom, 300 - textWidth, false, true, false}}) {
    TextFormat format;
    format.align = c.align;
    const TextLayout layout = LayoutHtmlText(ParseHtmlText("居中"), area, Look(), format);
    const QRect bounds = layout.Bounds();
    EXPECT_EQ(bounds.left(), c.left);
    if (c.top) {
      EXPECT_EQ(bounds.top(), 0);
    }
    if (c.bottom) {
      EXPECT_EQ(bounds.bottom(), 99);
    }
    if (c.middle) {
      EXPECT_LE(std::abs(bounds.center().y() - 50), 1);
    }
  }
}

TEST(TextPainter, EndEllipsisCutsTheText) {
  TextFormat format;
  format.endEllipsis = true;
  // The area is four characters wide, so eight characters do not fit. The tail is replaced by "…"
  // as its own final fragment, and the shortened text must still fit.
  const QRect area(0, 0, Advance("一二三四"), 20);
  const TextLayout layout = LayoutHtmlText(ParseHtmlText("一二三四五六七八"), area, Look(), format);
  ASSERT_FALSE(layout.Fragments().empty());
  EXPECT_EQ(layout.Fragments().back().text, QString(QChar(0x2026)));
  EXPECT_LE(layout.Bounds().right(), area.right());
  QString shown;
  for (const TextFragment& fragment : layout.Fragments()) shown += fragment.text;
  // The "…" takes room, so at least "一二" must remain in front of it.
  EXPECT_TRUE(shown.startsWith(QString::fromUtf8("一二"))) << shown.toStdString();

  // a text that fits is left alone
  const TextLayout fits = LayoutHtmlText(ParseHtmlText("一二"), area, Look(), format);
  EXPECT_EQ(fits.Fragments().back().text, QString::fromUtf8("一二"));

  // wrapped text that runs out of height ends its last shown line with "…"
  format.singleLine = false;
  format.align = Qt::AlignLeft | Qt::AlignTop;
  const int lineHeight = QFontMetrics(TestFont()).height();
  // Ten characters at four per line need three lines, but the area is two lines tall. Only two are
  // shown, and the second ends with "…".
  const TextLayout tall = LayoutHtmlText(ParseHtmlText("一二三四五六七八九十"),
                                         QRect(0, 0, Advance("一二三四"), 2 * lineHeight), Look(), format);
  EXPECT_EQ(tall.LineCount(), 2);
  EXPECT_EQ(tall.Fragments().back().text, QString(QChar(0x2026)));
}

TEST(TextPainter, ColouredSpanReachesThePixels) {
  QImage image = Canvas(200, 30);
  {
    QPainter painter(&image);
    TextFormat format;
    DrawHtmlText(painter, image.rect(), "<c #FF0000>红红红</c><c #0000FF>蓝蓝蓝</c>", Look(), format);
  }
  // The red run ends at its advance width, so red must appear only before that split and blue only
  // after it.
  const int split = Advance("红红红");
  EXPECT_GT(CountNear(image, Qt::red, QRect(0, 0, split, 30)), 20);
  EXPECT_EQ(CountNear(image, Qt::blue, QRect(0, 0, split, 30)), 0);
  EXPECT_GT(CountNear(image, Qt::blue, QRect(split, 0, 200 - split, 30)), 20);
  EXPECT_EQ(CountNear(image, Qt::red, QRect(split, 0, 200 - split, 30)), 0);
}

TEST(TextPainter, LinkColoursAndHotLink) {
  TextLook look = Look();
  look.linkColor = QColor(0, 0, 255);
  look.linkHotColor = QColor(255, 0, 0);
  TextFormat format;
  // hotLink selects the link to paint in the hot colour: -1 means none, 0 means the first link.
  auto paint = [&](int hot) {
    QImage image = Canvas(200, 30);
    QPainter painter(&image);
    look.hotLink = hot;
    DrawHtmlText(painter, image.rect(), "{a}链接{/a}", look, format);
    return image;
  };
  const QImage normal = paint(-1);
  EXPECT_GT(CountNear(normal, Qt::blue), 20);
  EXPECT_EQ(CountNear(normal, Qt::red), 0);
  const QImage hot = paint(0);
  EXPECT_GT(CountNear(hot, Qt::red), 20);
  EXPECT_EQ(CountNear(hot, Qt::blue), 0);
}

TEST(TextPainter, PicturePartsAreCutFromTheStrip) {
  // a strip of 4 parts, 10 x 12 each: red, green, blue, black
  QPixmap strip(40, 12);
  {
    QPainter painter(&strip);
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::black};
    // Each part is 10 × 12 pixels.
    for (int i = 0; i < 4; ++i) painter.fillRect(i * 10, 0, 10, 12, colors[i]);
  }
  TextLook look = Look();
  std::string asked;
  // The picture callback records which file was asked for and hands back the strip.
  look.picture = [&](const std::string& file) {
    asked = file;
    return strip;
  };
  QImage image = Canvas(100, 30);
  TextFormat format;
  format.align = Qt::AlignLeft | Qt::AlignTop;
  TextLayout layout;
  {
    QPainter painter(&image);
    // The numbers 4 and 2 cut the 40-pixel strip into parts 10 wide and pick part 2, which covers
    // x 20–29 in blue, so exactly 10 × 12 = 120 blue pixels are painted.
    layout = DrawHtmlText(painter, image.rect(), "<i vip.png 4 2>", look, format);
  }
  EXPECT_EQ(asked, "vip.png");
  ASSERT_EQ(layout.Fragments().size(), 1u);
  EXPECT_EQ(layout.Fragments()[0].rect.size(), QSize(10, 12));
  EXPECT_EQ(CountNear(image, Qt::blue), 120);
  EXPECT_EQ(CountNear(image, Qt::red) + CountNear(image, Qt::green), 0);
  // a missing picture takes no room
  look.picture = [](const std::string&) { return QPixmap(); };
  // An empty pixmap takes no width, so the character after it starts at x 0.
  const TextLayout missing = LayoutHtmlText(ParseHtmlText("<i none.png 2 1>字"), image.rect(), look, format);
  EXPECT_EQ(missing.Fragments().back().rect.left(), 0);
}

TEST(TextPainter, PlainTextIsNotParsedAndIsAligned) {
  QImage image = Canvas(200, 40);
  TextFormat format;
  format.align = Qt::AlignRight | Qt::AlignVCenter;
  {
    QPainter painter(&image);
    // DrawPlainText draws the tags as literal characters, right-aligned in the canvas.
    DrawPlainText(painter, image.rect(), "<b>x</b>", TestFont(), Qt::black, format);
  }
  const int width = Advance("<b>x</b>");
  // All black falls inside the last `width` columns. The region left of them, less one boundary
  // column, stays white.
  EXPECT_GT(CountNear(image, Qt::black, QRect(200 - width, 0, width, 40)), 10);
  EXPECT_EQ(CountNear(image, Qt::black, QRect(0, 0, 200 - width - 1, 40)), 0);
  EXPECT_EQ(MeasurePlainText("<b>x</b>", 0, TestFont(), format).width(), width);
  // tags take no room when measured as HTML
  EXPECT_EQ(MeasureHtmlText("<b>x</b>", 0, Look(), format).width(), [] {
    QFont bold = TestFont();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance("x");
  }());
  // line feeds break plain text
  format.singleLine = false;
  // With singleLine off, the line feed gives two lines, each one font height tall.
  EXPECT_EQ(MeasurePlainText("一\n二", 100, TestFont(), format).height(),
            2 * QFontMetrics(TestFont()).height());
}

}  // namespace
}  // namespace zenvo::toolkit::detail
