// The launcher program "Dired": both application objects are defined here, the hall's first
// and the launcher's last, so the launcher is the one that runs.
#include <cstdio>
#include <cstring>

#include "shell/Application.h"
#include "toolkit/GuiApplication.h"
#include "windows/app/HalvixApp.h"
#include "windows/app/PlazaApp.h"

namespace {

// Constructed in this order: the hall's object first (it owns the process-wide objects), the
// launcher's last (the running application).
zenvo::windows::CHalvixApp g_hallApp;
zenvo::windows::CPlazaApp g_plazaApp;

constexpr const char* kUsage =
    "Usage: Dired [' {JSON}']\n"
    "The launcher of the Zenvo game centre: brings the hall's files up to date, takes the account\n"
    "and starts the hall (Halvix).\n"
    "\n"
    "  (no argument)  show the launcher window\n"
    "  ' {JSON}'      hand a sign-in over to the hall: a space and a JSON object with \"n\" (account),\n"
    "                 \"p\" (scrambled password), \"m\", \"a\" (booleans) and \"c\" (a downloaded update\n"
    "                 folder under __download to move into place first)\n"
    "  --help         this text\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  zenvo::toolkit::InitGuiApplication(argc, argv);
  return zenvo::CApplication::Current()->Run(argc, argv);
}
