// Halvix: the hall. Both application objects live in every program; the one defined last runs.
#include <cstdio>
#include <cstring>

#include "shell/Application.h"
#include "toolkit/GuiApplication.h"
#include "windows/app/HalvixApp.h"
#include "windows/app/PlazaApp.h"

namespace {

// Constructed in this order: the launcher's object first (it owns the process-wide objects),
// the hall's last (the running application).
zenvo::windows::CPlazaApp g_plazaApp;
zenvo::windows::CHalvixApp g_hallApp;

void PrintHelp() {
  std::printf(
      "Usage: Halvix [' {\"n\":ACCOUNT,\"p\":SCRAMBLED,\"m\":BOOL,\"a\":BOOL,\"c\":FOLDER}']\n\n"
      "The Zenvo游戏中心 hall: signs in at the login server, shows the game catalogue and runs the\n"
      "games. Only one hall runs at a time; starting another brings the running one forward.\n\n"
      "Without arguments the login window opens. The launcher (Dired) starts the hall with one\n"
      "argument: a space and a JSON object naming the account (\"n\"), the scrambled password\n"
      "(\"p\"), whether to remember the password (\"m\") and to sign in automatically next time\n"
      "(\"a\"), and a downloaded update folder below \"__download\" to move into place (\"c\").\n"
      "The hall then signs in at once; without \"n\" it only moves the update and ends.\n\n"
      "Options:\n"
      "  --help   this text\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    PrintHelp();
    return 0;
  }
  zenvo::toolkit::InitGuiApplication(argc, argv);
  return zenvo::CApplication::Current()->Run(argc, argv);
}
