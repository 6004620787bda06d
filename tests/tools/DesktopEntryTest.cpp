// "./zenvo desktop-entry" puts the client into the desktop's application menu: a desktop entry
// that starts the demo from the checkout, with the product's icon, and "--remove" takes both
// away again.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TestEnvironment.h"

namespace zenvo::test {
namespace {

namespace fs = std::filesystem;

// XDG_DATA_HOME points the script at the test's own directory, so the entry and icon are written
// there instead of the user's data home. Output is discarded; the result is the exit status, or -1
// when the shell did not exit normally.
int RunEntryScript(const std::string& dataHome, const std::string& argument) {
  const std::string command = "XDG_DATA_HOME=" + ShellQuote(dataHome) + " bash " +
                              ShellQuote(SourceDirectory() + "/zenvo") + " desktop-entry " + argument +
                              " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DesktopEntryTest, TheMenuEntryStartsTheDemoWithTheProductsIcon) {
  const std::string data = FreshDirectory("data home");
  ASSERT_EQ(RunEntryScript(data, ""), 0);
  const std::string entry = data + "/applications/zenvo-game-centre.desktop";
  const std::string icon = data + "/icons/hicolor/128x128/apps/zenvo-game-centre.png";
  const std::string text = FileText(entry);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
  for (const std::string& line :
       {std::string("Type=Application"), std::string("Name=Zenvo游戏中心"),
        std::string("Icon=zenvo-game-centre"), "Exec=\"" + SourceDirectory() + "/zenvo\" demo",
        std::string("Categories=Game;BoardGame;CardGame;")}) {
    // Wrapping each expected line in newlines demands a whole line, so a longer value that merely
    // starts with the expected text does not match.
    EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line;
  }
  const QImage picture(QString::fromStdString(icon));
  EXPECT_EQ(picture.width(), 128);
  EXPECT_EQ(picture.height(), 128);

  EXPECT_EQ(RunEntryScript(data, "--remove"), 0);
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(fs::exists(icon));
  // An unknown option is a usage error with exit code 2.
  EXPECT_EQ(RunEntryScript(data, "--bogus"), 2);
}

}  // namespace
}  // namespace zenvo::test
