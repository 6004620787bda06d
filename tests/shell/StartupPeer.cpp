// A second process for the start-up tests. Copied as "Halvix.exe" or "Dired.exe" it records
// how it was started in a file beside itself; otherwise it plays a running launcher or hall
// and, when closed, exits with the requests its window received (1: show-hall request,
// 2: brought to the front, 4: shown normally).
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "shell/SingleInstance.h"

using namespace zenvo;
using namespace zenvo::platform;

namespace {

int g_seen = 0;

LResult Record(std::uint32_t message, WParam wParam, LParam) {
  if (message == kWmShowHallRequest) g_seen |= 1;
  if (message == kWmActivate) g_seen |= 2;
  if (message == kWmShowWindow && wParam == static_cast<WParam>(kSwShowNormal)) g_seen |= 4;
  if (message == kWmClose) PostQuit(g_seen);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  InitApplication(argc, argv);
  const std::string program = ProgramName();
  if (program == "Halvix" || program == "Dired") {
    // Written beside and renamed into place, so that a test never reads half a record.
    const std::string record = ProgramDirectory() + "/" + program + ".started";
    {
      std::ofstream out(record + ".part", std::ios::binary | std::ios::trunc);
      out << argc - 1 << "\n";
      for (int i = 1; i < argc; ++i) out << argv[i];
    }
    return std::rename((record + ".part").c_str(), record.c_str()) == 0 ? 0 : 3;
  }
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  if (mode == "launcher") {
    CLauncherInstance instance;
    if (!instance.Claim()) return 5;
    MessageWindow window(kLauncherWindowClass, "Zenvo游戏中心", Record);
    return RunMessageLoop();
  }
  if (mode == "hall" || mode == "hall-starting") {
    CHallInstance instance;
    if (!instance.Claim()) return 5;
    // A hall that is still starting holds the mutex but has no hall window yet.
    MessageWindow window(mode == "hall" ? kHallInstanceName : "HallStarting", "Zenvo游戏中心", Record);
    return RunMessageLoop();
  }
  return 2;
}
