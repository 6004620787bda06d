// CPlazaApp: the launcher. It hands a command line on to the hall, keeps to one launcher per
// user (and none while the hall runs), shows the launcher window and checks the hall's own
// files for updates in the background.
#pragma once

#include <memory>

#include "shell/Application.h"
#include "shell/GlobalUserInfo.h"
#include "shell/PlatformConfig.h"
#include "shell/SingleInstance.h"
#include "update/GlobalUnits.h"

namespace zenvo::windows {

class CMainDlg;

class CPlazaApp : public CApplication {
 public:
  CPlazaApp();
  ~CPlazaApp() override;

  // The launcher's start-up; runs the message loop. False ends the process quietly.
  bool InitInstance() override;
  int ExitInstance() override;

  // The launcher window while the message loop runs.
  CMainDlg* GetMainDlg() const { return m_mainDlg.get(); }

 private:
  // Process-wide objects, constructed in this order.
  CPlatformConfig m_platformConfig;
  CGlobalUnits m_globalUnits;
  CGlobalUserInfo m_globalUserInfo;

  // "ZenvoHalvix-login" and the probe of "ZenvoHalvix", held for the life of the process.
  CLauncherInstance m_instance;
  std::unique_ptr<CMainDlg> m_mainDlg;
};

}  // namespace zenvo::windows
