// Image texts: parsing, paths kept inside the program directory, and drawing with source
// rectangles, destinations and refused paths.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>

#include "tests/support/TestEnvironment.h"
#include "toolkit/Manager.h"
#include "toolkit/Window.h"
#include "toolkit/detail/ImageText.h"

namespace zenvo::toolkit {
namespace {

using detail::ImageTextParts;

struct ParseCase {
  const char* text;
  bool ok;
  ImageTextParts expected;
};

TEST(ImageTextTest, ParsesBareNamesAndAttributeForms) {
  const ParseCase cases[] = {
      {"bg.png", true, {"bg.png"}},
      {"  face\\default.png ", true, {"face\\default.png"}},
      {"file='opn_1.png' source='0,0,174,50'", true, {"opn_1.png", Rect{0, 0, 174, 50}}},
      {"file='activity\\btn-1.png' dest='0,5,54,76' source='0,0,54,71'",
       true,
       {"activity\\btn-1.png", Rect{0, 0, 54, 71}, Rect{0, 5, 54, 76}}},
      {"file='1\\bkg.jpg' corner='1010,710,1,1' fade='128' xtiled='true' ytiled='1'",
       true,
       {"1\\bkg.jpg", std::nullopt, std::nullopt, Rect{1010, 710, 1, 1}, 128, true, true}},
      {"file='x.png' source='a,b'", false, {}},
      {"file='x.png' fade='300'", false, {}},
      {"source='0,0,1,1'", false, {}},
      {"", false, {}},
  };
  for (const ParseCase& c : cases) {
    ImageTextParts parts;
    EXPECT_EQ(detail::ParseImageText(c.text, parts), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(parts.file, c.expected.file) << c.text;
    EXPECT_EQ(parts.source, c.expected.source) << c.text;
    EXPECT_EQ(parts.dest, c.expected.dest) << c.text;
    EXPECT_EQ(parts.corner, c.expected.corner) << c.text;
    EXPECT_EQ(parts.fade, c.expected.fade) << c.text;
    EXPECT_EQ(parts.xtiled, c.expected.xtiled) << c.text;
    EXPECT_EQ(parts.ytiled, c.expected.ytiled) << c.text;
  }
}

TEST(ImageTextTest, PathsStayInsideTheProgramDirectory) {
  namespace fs = std::filesystem;
  const std::string root = test::ScratchDirectory() + "/prog";
  const std::string skin = root + "/skin";
  fs::create_directories(skin);
  std::error_code ec;
  fs::create_symlink("/etc", skin + "/outside", ec);
  struct Case {
    const char* relative;
    std::optional<std::string> expected;
  } cases[] = {
      {"bg.png", skin + "/bg.png"},
      {"ItemIcon\\item_1.png", skin + "/ItemIcon/item_1.png"},
      {"..\\gomoku\\table_Normal.png", root + "/gomoku/table_Normal.png"},
      {"a/../b.png", skin + "/b.png"},
      {"..\\..\\etc\\passwd", std::nullopt},
      {"../../prog2/x.png", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"\\\\server\\share\\x.png", std::nullopt},
      {"C:\\Windows\\x.png", std::nullopt},
      {"", std::nullopt},
      {"outside/passwd", std::nullopt},  // a link that leads out
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::ResolveResourcePath(skin, root, c.relative), c.expected) << c.relative;
  }
  EXPECT_EQ(detail::ResolveResourcePath(skin, root, std::string(2000, 'a')), std::nullopt);
}

// The per-control cache gives what resolving every time gives, and keeps refusing what leaves
// the root: through a link that appears after a first paint, under another root or folder.
TEST(ImageTextTest, CachedResolutionMatchesResolvingEveryTime) {
  namespace fs = std::filesystem;
  const std::string root = test::ScratchDirectory() + "/cached";
  const std::string skin = root + "/skin";
  const std::string outside = test::ScratchDirectory() + "/cached-outside";
  fs::create_directories(skin + "/ItemIcon");
  fs::create_directories(root + "/gomoku");
  fs::create_directories(outside);
  for (const std::string& file : {skin + "/bg.png", skin + "/ItemIcon/item_1.png", root + "/gomoku/t.png",
                                  outside + "/x.png"}) {
    test::PutFile(file, "png");
  }
  std::error_code ec;
  fs::create_symlink(outside, skin + "/outside", ec);
  ASSERT_FALSE(ec);

  detail::ImageTextCache cache;
  const char* relatives[] = {"bg.png", "ItemIcon\\item_1.png", "..\\gomoku\\t.png", "a/../bg.png",
                             "missing.png", "..\\..\\cached-outside\\x.png", "/etc/passwd",
                             "C:\\x.png", "outside/x.png"};
  for (int round = 0; round < 2; ++round) {  // the second round answers from the cache
    for (const char* relative : relatives) {
      const std::string text = std::string("file='") + relative + "' fade='200'";
      const detail::ResolvedImage* image = cache.Resolve(skin, root, text);
      const auto expected = detail::ResolveResourcePath(skin, root, relative);
      ASSERT_EQ(image != nullptr, expected.has_value()) << relative;
      if (image) {
        EXPECT_EQ(image->path, *expected) << relative;
        EXPECT_EQ(image->parts.fade, 200) << relative;
      }
    }
  }
  EXPECT_EQ(cache.Resolve(skin, root, "file='bg.png' source='x'"), nullptr);  // malformed

  // The inline pictures of a control's HTML text go through the control's cache alike.
  const std::string rootBefore = CManagerUI::GetResourceRoot();
  CManagerUI::SetResourceRoot(root);
  {
    CManagerUI manager;
    manager.SetSkinFolder(skin);
    CControlUI control;
    control.SetManager(&manager, nullptr);
    for (int round = 0; round < 2; ++round) {
      for (const char* relative : relatives) {
        EXPECT_EQ(control.ResolvePicturePath(relative), detail::ResolveResourcePath(skin, root, relative)) << relative;
      }
    }
    // Names an image text cannot quote are resolved each time, with the same checks.
    for (const char* quoted : {"it's.png", "..\\..\\cached-outside\\it's.png"}) {
      EXPECT_EQ(control.ResolvePicturePath(quoted), detail::ResolveResourcePath(skin, root, quoted)) << quoted;
    }
    EXPECT_EQ(control.ResolvePicturePath("..\\..\\cached-outside\\it's.png"), std::nullopt);
    control.SetManager(nullptr, nullptr);
  }
  CManagerUI::SetResourceRoot(rootBefore);

  // A path that names nothing yet, painted once, then made a link that leads out.
  const std::string late = "file='late/x.png'";
  ASSERT_NE(cache.Resolve(skin, root, late), nullptr);
  fs::create_symlink(outside, skin + "/late", ec);
  ASSERT_FALSE(ec);
  EXPECT_EQ(cache.Resolve(skin, root, late), nullptr);
  EXPECT_EQ(detail::ResolveResourcePath(skin, root, "late/x.png"), std::nullopt);

  // The same text under a narrower root, or from another folder.
  const std::string up = "file='../gomoku/t.png'";
  ASSERT_NE(cache.Resolve(skin, root, up), nullptr);
  EXPECT_EQ(cache.Resolve(skin, skin, up), nullptr);
  const detail::ResolvedImage* fromIcons = cache.Resolve(skin + "/ItemIcon", root, up);
  ASSERT_NE(fromIcons, nullptr);
  EXPECT_EQ(fromIcons->path, skin + "/gomoku/t.png");

  // A file swapped for a link after it was resolved is refused once the caches start over.
  const std::string swap = "file='swap.png'";
  test::PutFile(skin + "/swap.png", "png");
  ASSERT_NE(cache.Resolve(skin, root, swap), nullptr);
  fs::remove(skin + "/swap.png");
  fs::create_symlink(outside + "/x.png", skin + "/swap.png", ec);
  ASSERT_FALSE(ec);
  detail::ForgetResolvedImages();
  EXPECT_EQ(cache.Resolve(skin, root, swap), nullptr);
}

class PictureWindow : public CWindowBase {
 public:
  explicit PictureWindow(std::string skin) : m_skin(std::move(skin)) {}
  std::string GetWindowClassName() const override { return "FrmPictureTest"; }
  std::string GetSkinFile() override { return m_skin; }
  std::string GetSkinFolder() override { return test::ScratchDirectory() + "/pics/skin"; }

 private:
  std::string m_skin;
};

TEST(ImageTextTest, PicturesDrawWithSourceDestAndRefusedPathsDrawNothing) {
  namespace fs = std::filesystem;
  const std::string root = test::ScratchDirectory() + "/pics";
  fs::create_directories(root + "/skin/parts");
  // A strip of two states: red on the left, green on the right.
  QImage strip(20, 10, QImage::Format_ARGB32);
  strip.fill(Qt::red);
  QPainter(&strip).fillRect(10, 0, 10, 10, Qt::green);
  ASSERT_TRUE(strip.save(QString::fromStdString(root + "/skin/parts/strip.png")));
  ASSERT_TRUE(strip.save(QString::fromStdString(test::ScratchDirectory() + "/secret.png")));
  CManagerUI::SetResourceRoot(root);

  PictureWindow window(R"(<Window size="90,30"><HorizontalLayout bkcolor="#FF0000FF">
      <Control name="CUT" width="30" bkimage="file='parts\strip.png' source='10,0,20,10'"/>
      <Control name="DEST" width="30" bkimage="file='parts/strip.png' source='0,0,10,10' dest='10,10,20,20'"/>
      <Control name="OUT" width="30" bkimage="..\..\secret.png"/>
    </HorizontalLayout></Window>)");
  ASSERT_TRUE(window.Create(0, "图片")) << window.LastError();
  const std::string png = test::ScratchDirectory() + "/pictures.png";
  ASSERT_TRUE(window.SaveToPng(png));
  QImage image(QString::fromStdString(png));
  ASSERT_EQ(image.size(), QSize(90, 30));
  EXPECT_EQ(image.pixel(15, 15), qRgb(0, 255, 0));  // the right half of the strip, stretched
  EXPECT_EQ(image.pixel(45, 15), qRgb(255, 0, 0));  // inside dest
  EXPECT_EQ(image.pixel(33, 3), qRgb(0, 0, 255));   // outside dest: the background
  EXPECT_EQ(image.pixel(75, 15), qRgb(0, 0, 255));  // refused path: nothing drawn
  CManagerUI::SetResourceRoot("");
}

}  // namespace
}  // namespace zenvo::toolkit
