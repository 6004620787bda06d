// ZENVO_SNAPSHOT_DIR: every window shown is pictured into that folder, named by its class.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "tests/support/TestEnvironment.h"
#include "toolkit/Window.h"

namespace zenvo::toolkit {
namespace {

class PicturedWindow : public CWindowBase {
 public:
  std::string GetWindowClassName() const override { return "FrmPictured"; }
  std::string GetSkinFile() override {
    return R"(<Window size="120,80"><VerticalLayout bkcolor="#FF2080C0" /></Window>)";
  }
};

TEST(SnapshotTest, AShownWindowIsPicturedAndAHiddenOneIsNot) {
  const std::string folder = test::ScratchDirectory() + "/snapshots";
  ::setenv("ZENVO_SNAPSHOT_DIR", folder.c_str(), 1);
  // This window is created but never shown, so it must produce no picture.
  PicturedWindow hidden;
  ASSERT_TRUE(hidden.Create(0, "hidden")) << hidden.LastError();
  PicturedWindow shown;
  ASSERT_TRUE(shown.Create(0, "shown")) << shown.LastError();
  shown.ShowWindow(true);
  // The name is built from the program name, a two-digit sequence number and the window class. The
  // shown window's picture is expected as number 01.
  const std::string picture = folder + "/" + platform::ProgramName() + "-01-FrmPictured.png";
  // The picture may only appear once events are processed, so messages are pumped until the file
  // exists, up to the 5000 limit.
  EXPECT_TRUE(platform::PumpUntil([&] { return std::filesystem::exists(picture); }, 5000));
  ::unsetenv("ZENVO_SNAPSHOT_DIR");

  // The picture has the window's size, and its centre pixel is the skin's bkcolor without the
  // alpha byte.
  const QImage image(QString::fromStdString(picture));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(120, 80));
  EXPECT_EQ(image.pixelColor(60, 40), QColor(0x20, 0x80, 0xC0));
  // Only the shown window was pictured.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace zenvo::toolkit
