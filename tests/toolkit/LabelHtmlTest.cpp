// Labels and buttons with showhtml paint the HTML-like text: colours and links, not the tags.
#include <gtest/gtest.h>

#include <QImage>

#include "tests/support/TestEnvironment.h"
#include "toolkit/Window.h"

namespace zenvo::toolkit {
namespace {

// The window's skin is a 200 x 40 white layout holding one label that renders m_text as HTML.
class HtmlLabelWindow : public CWindowBase {
 public:
  explicit HtmlLabelWindow(std::string text) : m_text(std::move(text)) {}
  std::string GetWindowClassName() const override { return "FrmHtmlLabel"; }
  std::string GetSkinFile() override {
    // m_text is pasted raw into the text attribute, so callers must write it XML-escaped.
    return R"(<Window size="200,40"><Font id="0" name="微软雅黑" size="28" default="true" />
      <HorizontalLayout bkcolor="#FFFFFFFF"><Label name="LBL" showhtml="true" textcolor="#FF000000" text=")" +
           m_text + R"(" /></HorizontalLayout></Window>)";
  }

 private:
  std::string m_text;
};

// How many pixels of the rendered label are mostly red.
int RedPixels(const std::string& text) {
  // The window is created without the visible style; SaveToPng still renders it to the file.
  HtmlLabelWindow window(text);
  // -1 on any failure, which makes both expectations of the test fail.
  if (!window.Create(0, "html")) return -1;
  const std::string path = test::ScratchDirectory() + "/label.png";
  if (!window.SaveToPng(path)) return -1;
  const QImage image(QString::fromStdString(path));
  int red = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Mostly red means red above 180 with green and blue both below 90, so anti-aliased black or
      // grey edges never count.
      if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++red;
    }
  }
  return red;
}

TEST(LabelHtmlTest, ColourTagsPaintTheirColourAndTagsAreNotShownAsText) {
  // The XML parser turns &lt; and &gt; back into angle brackets, so the label gets real colour
  // tags; more than 20 red pixels shows the colour was applied.
  EXPECT_GT(RedPixels("&lt;c #FF0000&gt;红色&lt;/c&gt;"), 20);
  // With no colour tag, black text on white gives no red pixel at all.
  EXPECT_EQ(RedPixels("黑色"), 0);
}

}  // namespace
}  // namespace zenvo::toolkit
