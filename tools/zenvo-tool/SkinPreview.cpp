// zenvo-tool skin-preview SKIN.xml OUT.png: renders a skin at its window size, with the
// pictures of the skin file's folder, into a PNG picture (also without a display).
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "platform/MessageLoop.h"
#include "toolkit/Window.h"
#include "tools/zenvo-tool/Subcommand.h"

namespace zenvo::tool {
namespace {

// A window whose skin file and skin folder come from the command line; the toolkit base class
// builds and renders it.
class PreviewWindow : public toolkit::CWindowBase {
 public:
  // The folder and file name are kept apart because the base class asks for each one separately.
  PreviewWindow(std::string folder, std::string file)
      : m_folder(std::move(folder)), m_file(std::move(file)) {}
  std::string GetWindowClassName() const override { return "ZenvoSkinPreview"; }
  std::string GetSkinFile() override { return m_file; }
  std::string GetSkinFolder() override { return m_folder; }

 private:
  std::string m_folder;
  std::string m_file;
};

int Run(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::cout << "Usage: zenvo-tool skin-preview SKIN.xml OUT.png\n\n"
                 "Renders the skin SKIN.xml at its window size into the PNG picture OUT.png, with the\n"
                 "pictures of the skin's folder and its sibling folders, also without a display. Set\n"
                 "ZENVO_NO_WEBENGINE=1 to leave web pages out. Exits 1 when the skin does not build.\n";
    return 0;
  }
  if (args.size() != 2) return UsageError("skin-preview", "Usage: zenvo-tool skin-preview SKIN.xml OUT.png");
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path skin = fs::absolute(args[0], ec);
  if (ec || !fs::is_regular_file(skin, ec)) return Fail("skin-preview", "no skin file " + args[0]);
  // Without an X11 or Wayland display, Qt is told to use its offscreen platform. Because the last
  // argument of setenv is 0, a QT_QPA_PLATFORM value the user already set is left as it is.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // These are static because QApplication holds on to argc and argv for as long as it exists.
  static int argc = 1;
  static char name[] = "zenvo-tool";
  static char* argv[] = {name, nullptr};
  // A process may hold only one Qt application object, so one is made only when none exists yet.
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
  platform::InitApplication(argc, argv);
  // Pictures may come from the skin's folder and its sibling folders.
  const fs::path folder = skin.parent_path();
  // The resource root is the parent of the skin's folder, so pictures in sibling folders can be
  // found too. For example, /a/skins/blue/main.xml gives the folder /a/skins/blue and the root
  // /a/skins.
  toolkit::CManagerUI::SetResourceRoot(folder.parent_path().string());
  PreviewWindow window(folder.string(), skin.filename().string());
  if (!window.Create(0, "skin-preview", 0, 0, 0, 0, 800, 600))
    return Fail("skin-preview", window.LastError());
  window.ShowWindow(true, false);
  // Runs the messages queued by Create and ShowWindow before the window is saved.
  platform::ProcessPendingMessages();
  if (!window.SaveToPng(args[1])) return Fail("skin-preview", "could not write " + args[1]);
  // The size is read after showing the window, so the line reports the rendered client area and
  // not the 800x600 passed to Create.
  const toolkit::Rect size = window.GetClientRect();
  std::printf("%s %dx%d\n", args[1].c_str(), size.Width(), size.Height());
  return 0;
}

// Registration runs during static initialisation, before main, so the subcommand can be looked up
// by name.
const bool kRegistered = RegisterSubcommand(
    {"skin-preview", "SKIN.xml OUT.png", "render a skin at its window size into a PNG picture", Run});

}  // namespace
}  // namespace zenvo::tool
