// A window-level Include of a theme (fonts and defaults only) shapes the controls after it; an
// include that holds controls adds them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TestEnvironment.h"
#include "toolkit/Button.h"
#include "toolkit/Label.h"
#include "toolkit/Manager.h"
#include "toolkit/Window.h"

namespace zenvo::toolkit {
namespace {

class ThemedWindow : public CWindowBase {
 public:
  // The folder is where the Include sources are looked up; the skin is the window's own text.
  ThemedWindow(std::string folder, std::string skin) : m_folder(std::move(folder)), m_skin(std::move(skin)) {}
  std::string GetWindowClassName() const override { return "FrmThemed"; }
  std::string GetSkinFile() override { return m_skin; }
  std::string GetSkinFolder() override { return m_folder; }

 private:
  std::string m_folder;
  std::string m_skin;
};

class SkinIncludeTest : public ::testing::Test {
 protected:
  // theme.xml holds only a font and a Button default, which is the theme form, while row.xml holds
  // a control.
  void SetUp() override {
    m_folder = test::ScratchDirectory() + "/skin";
    std::filesystem::create_directories(m_folder);
    test::PutFile(m_folder + "/theme.xml", R"(<Window>
  <Font id="3" name="微软雅黑" size="13" bold="true" />
  <Default name="Button" value="height=&quot;34&quot; font=&quot;3&quot;" />
</Window>)");
    test::PutFile(m_folder + "/row.xml", R"(<Window><Label name="LBL_ROW" height="20" /></Window>)");
    // The resource root is the scratch directory, so the "skin" folder under it is found.
    CManagerUI::SetResourceRoot(test::ScratchDirectory());
  }
  // The root goes back to the default so that later tests do not read the scratch skins.
  void TearDown() override { CManagerUI::SetResourceRoot(""); }
  std::string m_folder;
};

TEST_F(SkinIncludeTest, ThemeFontsAndDefaultsApplyToTheControlsAfterIt) {
  // The theme is included at window level before the layout, so the Button takes height 34 and
  // font 3 from the Default, and the manager gains font 3. row.xml's Label is added where its
  // Include stands.
  ThemedWindow window(m_folder, R"(<Window size="200,100"><Include source="theme.xml" />
  <VerticalLayout><Button name="BTN_OK" text="确定" /><Include source="row.xml" /></VerticalLayout></Window>)");
  ASSERT_TRUE(window.Create(0, "themed")) << window.LastError();
  auto* ok = window.FindControl<CButtonUI>("BTN_OK");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->GetFixedHeight(), 34);
  EXPECT_EQ(ok->GetFont(), 3);
  EXPECT_TRUE(window.GetManager().HasFont(3));
  EXPECT_NE(window.FindControl<CLabelUI>("LBL_ROW"), nullptr);
}

TEST_F(SkinIncludeTest, MissingThemeAndThemeMixedWithControlsFailClearly) {
  ThemedWindow missing(m_folder, R"(<Window size="200,100"><Include source="nothere.xml" /><Label /></Window>)");
  // An include that is missing makes Create fail, and the error names the file.
  EXPECT_FALSE(missing.Create(0, "missing"));
  EXPECT_NE(missing.LastError().find("nothere.xml"), std::string::npos) << missing.LastError();

  // outer.xml has only an Include and a Font at its top, so it looks like a theme, yet its include
  // brings in row.xml's Label.
  test::PutFile(m_folder + "/outer.xml", R"(<Window><Include source="row.xml" /><Font id="1" size="12" /></Window>)");
  ThemedWindow mixed(m_folder, R"(<Window size="200,100"><Include source="theme.xml" /><Include source="outer.xml" />
  <Label name="LBL" /></Window>)");
  // outer.xml looks like a theme but reaches a control through its own include.
  EXPECT_FALSE(mixed.Create(0, "mixed"));
  // The error names the file that mixes the two forms.
  EXPECT_NE(mixed.LastError().find("outer.xml mixes a theme with controls"), std::string::npos) << mixed.LastError();
}

}  // namespace
}  // namespace zenvo::toolkit
