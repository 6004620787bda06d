#include "windows/app/HalvixApp.h"

#include "catalog/PlatformProxy.h"
#include "platform/Files.h"
#include "platform/MessageLoop.h"
#include "platform/Random.h"
#include "room/ServerItemProxy.h"
#include "shell/HallCommandLine.h"
#include "shell/HallStartup.h"
#include "shell/LauncherStartup.h"
#include "toolkit/Manager.h"
#include "windows/login/LoginWnd.h"
#include "windows/plaza/PlazaDemoPilot.h"
#include "windows/plaza/PlazaFrame.h"

namespace zenvo::windows {

CHalvixApp::CHalvixApp() = default;

CHalvixApp::~CHalvixApp() {
  DestroyWindows();
}

bool CHalvixApp::InitInstance() {
  // The password's private hand-over goes with this start, also when the hall gives up before
  // reading its command line (by then it has taken the hand-over and this finds nothing).
  const struct DropOnReturn {
    std::string line;
    ~DropOnReturn() { DropHandOver(line); }
  } handOver{HandOverCommandLine(Arguments())};

  // One hall at a time: a running hall is brought forward instead.
  if (!m_instance.Claim()) return false;

  platform::SeedRandomFromTime();
  // The process-wide objects are those of the application object constructed first, which in
  // the hall program is the launcher's: they are reached through Instance(), never as members.
  CPlatformConfig* config = CPlatformConfig::Instance();
  CGlobalUnits* units = CGlobalUnits::Instance();
  CParameterGlobal* parameters = CParameterGlobal::Instance();
  if (!config || !units || !parameters || !config->Load() || !units->Share()) return false;

  const std::string programDirectory = platform::ProgramDirectory();
  WriteInstallPath();
  parameters->Load();
  platform::SetCurrentDirectory(programDirectory);

  if (!m_userOrderParser.CreateInstance()) return false;

  toolkit::CManagerUI::SetDefaultSkinFolder(programDirectory + "/" + config->GetSkinName());
  if (!CreateWindows()) return false;

  RegisterHallUpdateItems(*units, *config);

  tagHallSignIn signIn;
  switch (ReadHallArguments(Arguments(), signIn)) {
    case HallStart::ShowLogin:
      StartUpdateCheck();
      m_login->ShowWindow(true);
      break;
    case HallStart::End:
      return false;
    case HallStart::SignIn:
      m_login->ShowWindow(false);
      StartUpdateCheck();
      m_login->LogonWith(signIn.account, signIn.password, signIn.remember, signIn.automatic);
      break;
  }
  m_started = true;

  platform::RunMessageLoop();

  DestroyWindows();
  m_instance.Release();
  RunHallExit();
  return true;
}

int CHalvixApp::ExitInstance() {
  DestroyWindows();
  if (CParameterGlobal* parameters = CParameterGlobal::Instance(); m_started && parameters)
    parameters->Save();
  return 0;
}

bool CHalvixApp::CreateWindows() {
  // The controller, the hall frame as its view, then the controller's own window.
  m_proxy = std::make_unique<CPlatformProxy>();
  m_frame = std::make_unique<CDuiPlazaFrame>();
  m_proxy->SetPlazaSink(m_frame->GetPlazaSink());
  m_proxy->SetRoomSessionFactory(&CServerItemProxy::Create);
  if (!m_proxy->CreateProxyWindow()) return false;
  // The frame's window exists from now on, hidden until the sign-in has finished.
  if (!m_frame->CreateFrame()) return false;
  m_frame->ShowWindow(false);

  if (const auto demoRoom = CPlazaDemoPilot::RoomFromEnvironment()) {
    m_demoPilot = std::make_unique<CPlazaDemoPilot>(*demoRoom, *m_proxy, *m_frame->GetPlazaSink(), *m_frame);
    m_demoPilot->Start();
  }

  m_login = std::make_unique<CDuiLoginWnd>();
  m_proxy->SetLoginSink(m_login.get());
  m_frame->SetLoginWindow(m_login.get());
  if (!m_login->Create(0, kLoginWindowTitle, kLoginWindowStyle, 0, 0, 0, kLoginWindowWidth,
                       kLoginWindowHeight))
    return false;
  m_login->CenterWindow();
  std::lock_guard<std::mutex> guard(m_checkTarget->lock);
  m_checkTarget->sink = m_login.get();
  return true;
}

void CHalvixApp::DestroyWindows() {
  m_demoPilot.reset();
  {
    std::lock_guard<std::mutex> guard(m_checkTarget->lock);
    m_checkTarget->sink = nullptr;
  }
  if (m_frame) m_frame->SetLoginWindow(nullptr);
  if (m_proxy) m_proxy->SetLoginSink(nullptr);
  m_frame.reset();
  m_login.reset();
  m_proxy.reset();
}

void CHalvixApp::StartUpdateCheck() {
  CGlobalUnits* units = CGlobalUnits::Instance();
  if (!units) return;
  std::shared_ptr<CheckTarget> target = m_checkTarget;
  StartHallUpdateCheck(*units, [units, target](bool updateNeeded) {
    if (updateNeeded) {
      // Only files whose MD5 differs are fetched; with none the hall counts as current.
      updateNeeded = units->PrepareItem(units->FindItem(kPlazaItemName), false) == kSyncFiles;
    }
    std::lock_guard<std::mutex> guard(target->lock);
    NotifyUpdateCheckResult(target->sink, updateNeeded);
  });
}

}  // namespace zenvo::windows
