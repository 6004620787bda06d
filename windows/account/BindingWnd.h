// CBindingWnd: locking the account to this machine or releasing it ("Binding.xml", class
// "FrmBandingWnd", title "锁定本机" or "解锁本机", run modally from the hall frame). The result
// is 0 after a binding, 1 after a release and -1 when cancelled. It owns its machine-lock
// request and is its receiver.
//
// | Control    | Kind   | Required | Use                                  |
// |------------|--------|----------|--------------------------------------|
// | "TXT_PWD"  | Edit   | yes      | safe-box password                    |
// | "BTN_BD"   | Button | yes      | bind (shown while not locked)        |
// | "BTN_JB"   | Button | yes      | release (shown while locked)         |
// Clicked: BTN_BD, BTN_JB, BTN_CLOSE, BTN_CANCEL.
#pragma once

#include <cstdint>
#include <string>

#include "services/LockMachineProxy.h"
#include "windows/account/AccountWnd.h"

namespace zenvo::windows {

inline constexpr char kBindingWndClass[] = "FrmBandingWnd";
inline constexpr char kBindingWndSkin[] = "Binding.xml";
inline constexpr char kBindTitle[] = "锁定本机";
inline constexpr char kReleaseTitle[] = "解锁本机";
inline constexpr int kBindingCreateWidth = 800;
inline constexpr int kBindingCreateHeight = 572;
inline constexpr int kBound = 0;
inline constexpr int kReleased = 1;
inline constexpr int kBindingCancelled = -1;
inline constexpr int kBindingPasswordMax = 32;

class CBindingWnd : public CAccountWnd, public ILockMachineProxySink {
 public:
  CBindingWnd();
  ~CBindingWnd() override;

  static CBindingWnd* Find();
  CLockMachineProxy& GetProxy() { return m_proxy; }

  std::string GetWindowClassName() const override { return kBindingWndClass; }
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;

  // ILockMachineProxySink
  void OnLockLink(int errorCode) override;
  void OnLockShut(std::uint8_t shutReason) override;
  void OnLockFailure(const void* data, std::uint16_t size) override;
  void OnLockSuccess(const void* data, std::uint16_t size) override;

 protected:
  std::string SkinName() override { return kBindingWndSkin; }

 private:
  void Start();

  CLockMachineProxy m_proxy;
  bool m_done = false;
};

// Runs the binding window modally over `owner` with `title`: its result.
int RunBinding(platform::WindowHandle owner, const std::string& title, IPlazaDialogs* dialogs);

}  // namespace zenvo::windows
