// A headless window for list and tree tests: built from skin text, with item skins written to a
// scratch skin folder, recording every notification it receives.
#pragma once

#include <QApplication>
#include <QImage>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"
#include "toolkit/Manager.h"
#include "toolkit/Window.h"

namespace zenvo::toolkit::test {

struct Noted {
  std::string type;
  CControlUI* sender;
  std::intptr_t wParam;
  std::intptr_t lParam;
};

class SkinWindow : public CWindowBase {
 public:
  SkinWindow(std::string skin, std::string folder) : m_skin(std::move(skin)), m_folder(std::move(folder)) {}
  std::string GetWindowClassName() const override { return "ListTestWnd"; }
  std::string GetSkinFile() override { return m_skin; }
  std::string GetSkinFolder() override { return m_folder; }
  void Notify(TNotifyUI& msg) override { notes.push_back({msg.sType, msg.pSender, msg.wParam, msg.lParam}); }

  // Notifications of one type, in order.
  std::vector<Noted> Of(const std::string& type) const {
    std::vector<Noted> out;
    for (const auto& n : notes) {
      if (n.type == type) out.push_back(n);
    }
    return out;
  }

  std::vector<Noted> notes;

 private:
  std::string m_skin;
  std::string m_folder;
};

// A scratch skin folder with the given item skins; the folder is the resource root.
inline std::string MakeSkinFolder(const std::string& name,
                                  const std::vector<std::pair<std::string, std::string>>& files) {
  const std::filesystem::path folder = std::filesystem::path(zenvo::test::ScratchDirectory()) / name;
  std::filesystem::create_directories(folder);
  for (const auto& [file, text] : files) std::ofstream(folder / file) << text;
  CManagerUI::SetResourceRoot(zenvo::test::ScratchDirectory());
  return folder.string();
}

// Puts the resource root back to the program directory when a test ends.
struct ResourceRootReset {
  ~ResourceRootReset() { CManagerUI::SetResourceRoot(""); }
};

// Clicks (or double-clicks) the middle of a control through the window, as the mouse would.
inline void ClickControl(CControlUI* control, bool twice = false) {
  QWidget* widget = control->GetWidget();
  const QPoint middle(control->GetWidth() / 2, control->GetHeight() / 2);
  if (twice) {
    QTest::mouseDClick(widget, Qt::LeftButton, {}, middle);
  } else {
    QTest::mouseClick(widget, Qt::LeftButton, {}, middle);
  }
  QApplication::processEvents();
}

// The window rendered to a picture through its PNG file.
inline QImage Render(CWindowBase& window, const std::string& name) {
  const std::string path = zenvo::test::ScratchDirectory() + "/" + name + ".png";
  if (!window.SaveToPng(path)) return {};
  return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

}  // namespace zenvo::toolkit::test
