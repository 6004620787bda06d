// main() of test programs with windows: an isolated process with a widget application on the
// headless display (unless a display was chosen explicitly), whose one screen is 1920 x 1080.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/MessageLoop.h"
#include "tests/support/TestEnvironment.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  zenvo::test::IsolateProcess();
  const std::string xdg = zenvo::test::ScratchDirectory() + "/xdg";
  std::filesystem::create_directories(xdg);
  ::chmod(xdg.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (std::string_view(std::getenv("QT_QPA_PLATFORM")) == "offscreen") {
    // A desktop-sized screen (the headless display's own is 800 x 800, smaller than the hall),
    // so that maximising a window makes it larger, as on a player's desktop.
    const std::string screens = zenvo::test::ScratchDirectory() + "/screens.json";
    zenvo::test::PutFile(screens,
                         R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                         R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).c_str(), 1);
  }
  QApplication app(argc, argv);
  zenvo::platform::InitApplication(argc, argv);
  return RUN_ALL_TESTS();
}
