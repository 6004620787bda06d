// The hall application ("Halvix"): one hall at a time; it creates the hall controller, the
// hidden plaza frame and the login window, checks the hall's own files in the background and
// either shows the login window or signs in at once with the account the launcher handed over.
// After the message loop it hands back to the launcher when the player switched account.
#pragma once

#include <memory>
#include <mutex>

#include "room/UserOrderParser.h"
#include "shell/Application.h"
#include "shell/GlobalUserInfo.h"
#include "shell/ParameterGlobal.h"
#include "shell/PlatformConfig.h"
#include "shell/PlatformEvent.h"
#include "shell/SingleInstance.h"
#include "update/GlobalUnits.h"

namespace zenvo {
class CPlatformProxy;
class ILogonProxySink;
}  // namespace zenvo

namespace zenvo::windows {

class CDuiLoginWnd;
class CDuiPlazaFrame;
class CPlazaDemoPilot;

inline constexpr char kHallCaption[] = "Zenvo游戏中心";

class CHalvixApp : public CApplication {
 public:
  CHalvixApp();
  ~CHalvixApp() override;

  bool InitInstance() override;
  int ExitInstance() override;

  // While the hall runs (null before and after).
  CPlatformProxy* GetProxy() const { return m_proxy.get(); }
  CDuiLoginWnd* GetLoginWindow() const { return m_login.get(); }
  CDuiPlazaFrame* GetPlazaFrame() const { return m_frame.get(); }

 private:
  // The hall's windows; false when one cannot be created.
  bool CreateWindows();
  void DestroyWindows();
  // Checks "plaza" on a background thread and tells the login window how it ended.
  void StartUpdateCheck();

  // Owned in this order (and destroyed in reverse).
  CPlatformConfig m_config;
  CGlobalUnits m_units;
  CGlobalUserInfo m_userInfo;
  CPlatformEvent m_platformEvent;
  CParameterGlobal m_parameters;
  CUserOrderParserHelper m_userOrderParser;

  CHallInstance m_instance;
  std::unique_ptr<CPlatformProxy> m_proxy;
  std::unique_ptr<CDuiPlazaFrame> m_frame;
  std::unique_ptr<CDuiLoginWnd> m_login;
  std::unique_ptr<CPlazaDemoPilot> m_demoPilot;  // only with ZENVO_DEMO_ROOM
  bool m_started = false;

  // The background check reaches the login window only while it exists.
  struct CheckTarget {
    std::mutex lock;
    ILogonProxySink* sink = nullptr;
  };
  std::shared_ptr<CheckTarget> m_checkTarget = std::make_shared<CheckTarget>();
};

}  // namespace zenvo::windows
