// The product's gallery skin (skin/Gallery.xml) holds every kind of control in the theme's look
// and renders: state pictures reach buttons and combo boxes alike.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

#include "tests/support/TestEnvironment.h"
#include "toolkit/Button.h"
#include "toolkit/Combo.h"
#include "toolkit/Container.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/ListUI.h"
#include "toolkit/Manager.h"
#include "toolkit/Progress.h"
#include "toolkit/RichEdit.h"
#include "toolkit/Text.h"
#include "toolkit/TreeViewUI.h"
#include "toolkit/WebBrowser.h"
#include "toolkit/Window.h"

namespace zenvo::toolkit {
namespace {

class GalleryWindow : public CWindowBase {
 public:
  std::string GetWindowClassName() const override { return "FrmGallery"; }
  std::string GetSkinFile() override { return "Gallery.xml"; }
  std::string GetSkinFolder() override { return test::SourceDirectory() + "/skin"; }
  void InitWindow() override {
    Require<CTextUI>("TXT_LINKS");
    Require<CButtonUI>("BTN_OK");
    Require<CEditUI>("TXT_PWD");
    Require<COptionUI>("OPN_CHESS");
    Require<CCheckBoxUI>("CHK_REMEMBER");
    Require<CProgressUI>("PRO_TOTAL");
    Require<CComboUI>("CMB_SERVER");
    Require<CRichEditUI>("RE_CHAT");
    Require<CListUI>("LIST_ROOMS");
    Require<CTreeViewUI>("TREE_GAMES");
    Require<CTileLayoutUI>("TILE_GAMES");
    Require<CTabLayoutUI>("TAB_PAGES");
    Require<CWebBrowserUI>("WEB_NOTICE");
  }
};

TEST(GalleryTest, EveryKindBuildsFromTheThemeAndPaints) {
  CWebBrowserUI::SetEngineEnabled(false);
  CManagerUI::SetResourceRoot(test::SourceDirectory());
  GalleryWindow gallery;
  const bool created = gallery.Create(0, "控件一览");
  CWebBrowserUI::SetEngineEnabled(true);
  ASSERT_TRUE(created) << gallery.LastError();
  EXPECT_EQ(gallery.FindControl<CListUI>("LIST_ROOMS")->GetCount(), 4);
  EXPECT_EQ(gallery.FindControl<CTabLayoutUI>("TAB_PAGES")->GetCurSel(), 1);

  const std::string path = test::ScratchDirectory() + "/gallery.png";
  const bool saved = gallery.SaveToPng(path);
  CManagerUI::SetResourceRoot("");  // pictures are read while painting
  ASSERT_TRUE(saved);
  const QImage image(QString::fromStdString(path));
  ASSERT_EQ(image.size(), QSize(760, 560));
  // The combo box draws its frame picture: the drop-down arrow at its right end, where no text
  // goes, is darker than the window's background beside the box.
  const Rect combo = gallery.FindControl<CComboUI>("CMB_SERVER")->GetPos();
  const int middle = combo.top + combo.Height() / 2;
  int darkest = 255;
  for (int x = combo.right - 28; x < combo.right - 2; ++x) darkest = std::min(darkest, image.pixelColor(x, middle).lightness());
  EXPECT_LT(darkest, image.pixelColor(combo.left - 6, middle).lightness() - 40);
}

}  // namespace
}  // namespace zenvo::toolkit
