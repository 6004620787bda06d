#include "toolkit/detail/Snapshots.h"

#include <QDir>
#include <QTimer>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/Files.h"
#include "toolkit/Window.h"

namespace zenvo::toolkit::detail {
namespace {

// Later pictures of a window replace its first one; the settle delays cover a server's answer.
constexpr int kSettleDelaysMs[] = {0, 1500, 4000};

const char* SnapshotFolder() {
  const char* folder = std::getenv("ZENVO_SNAPSHOT_DIR");
  return folder && *folder ? folder : nullptr;
}

std::string PictureName(const std::string& className) {
  // One number per window class, in the order the classes were first shown.
  static std::map<std::string, int> numbers;
  const auto [it, added] = numbers.emplace(className, static_cast<int>(numbers.size()) + 1);
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%02d-", it->second);
  const auto safe = [](const std::string& text) {
    std::string out;
    for (char c : text) out += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') ? c : '_';
    return out;
  };
  // The program's name first: the launcher and the hall picture into the same folder.
  return safe(platform::ProgramName()) + "-" + prefix + safe(className) + ".png";
}

}  // namespace

void ScheduleSnapshots(CWindowBase& window) {
  const char* folder = SnapshotFolder();
  if (!folder) return;
  QDir().mkpath(QString::fromLocal8Bit(folder));
  const std::string path = std::string(folder) + "/" + PictureName(window.GetWindowClassName());
  const platform::WindowHandle handle = window.Handle();
  for (int delay : kSettleDelaysMs) {
    QTimer::singleShot(delay, [handle, path] {
      // The window may be gone or hidden by then: only a live, visible window is pictured.
      CWindowBase* live = CWindowBase::FromHandle(handle);
      if (live && live->IsWindowVisible()) live->SaveToPng(path);
    });
  }
}

}  // namespace zenvo::toolkit::detail
