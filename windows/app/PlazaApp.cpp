#include "windows/app/PlazaApp.h"

#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "platform/Random.h"
#include "shell/LauncherStartup.h"
#include "toolkit/Manager.h"
#include "update/LauncherUpdate.h"
#include "update/UpdateItem.h"
#include "windows/launcher/MainDlg.h"

namespace zenvo::windows {

CPlazaApp::CPlazaApp() = default;

CPlazaApp::~CPlazaApp() = default;

bool CPlazaApp::InitInstance() {
  const std::string programDirectory = platform::ProgramDirectory();
  if (programDirectory.empty()) return false;

  // Started with a command line: pass it on to the hall, or go on as a normal start when the
  // hall cannot be started.
  switch (HandOverArguments(Arguments())) {
    case LauncherStart::End:
    case LauncherStart::HandedOver:
      return false;
    case LauncherStart::NoArguments:
    case LauncherStart::Continue:
      break;
  }

  // One launcher at a time, and none while the hall runs.
  if (!m_instance.Claim()) return false;

  platform::SeedRandomFromTime();
  // The process-wide objects are those of the application object constructed first.
  CPlatformConfig* config = CPlatformConfig::Instance();
  if (!config || !config->Load()) return false;
  CGlobalUnits* units = CGlobalUnits::Instance();
  if (!units || !units->Share()) return false;
  CUpdateItem* plaza = units->FindItem(kPlazaItemName);
  if (!plaza) return false;

  platform::SetCurrentDirectory(programDirectory);
  toolkit::CManagerUI::SetResourceRoot(programDirectory);

  m_mainDlg = std::make_unique<CMainDlg>();
  if (!m_mainDlg->Create(0, kLauncherCaption, kLauncherStyle, 0, 0, 0, kLauncherWidth, kLauncherHeight)) {
    m_mainDlg.reset();
    return false;
  }
  m_mainDlg->CenterWindow();
  m_mainDlg->ShowWindow(true, true);

  StartLauncherUpdateThread(*units, *plaza, m_mainDlg->Handle());

  platform::RunMessageLoop();
  return true;
}

int CPlazaApp::ExitInstance() {
  m_mainDlg.reset();
  return 0;
}

}  // namespace zenvo::windows
