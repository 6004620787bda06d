// main() of test programs with windows: an isolated process with a widget application on the
// headless display (unless a display was chosen explicitly).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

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
  QApplication app(argc, argv);
  zenvo::platform::InitApplication(argc, argv);
  return RUN_ALL_TESTS();
}
