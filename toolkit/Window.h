// CWindowBase: a top-level window built from a skin. It owns a platform message window with
// its class name and title, so platform::FindWindow finds it (also from other processes) and
// show / bring-to-front requests, timers and user messages reach it.
//
// A window states the controls its skin must have in a table at the top of its header and
// looks them up in InitWindow with Require<T>(name); a missing or wrong control makes Create()
// fail with a clear LastError().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Messages.h"
#include "toolkit/Container.h"
#include "toolkit/Manager.h"
#include "toolkit/Notify.h"

class QWidget;

namespace zenvo::platform {
class ModalLoop;
}

namespace zenvo::toolkit {

namespace detail {
class HostWidget;
}

// Window styles that matter here (the values the system uses).
inline constexpr std::uint32_t kStyleVisible = 0x10000000u;
inline constexpr std::uint32_t kStyleDisabled = 0x08000000u;
// The window may be maximised: a double click on its caption maximises and restores it.
inline constexpr std::uint32_t kStyleMaximizeBox = 0x00010000u;

class CWindowBase : public INotifyUI {
 public:
  CWindowBase();
  ~CWindowBase() override;
  CWindowBase(const CWindowBase&) = delete;
  CWindowBase& operator=(const CWindowBase&) = delete;

  // --- What a window says about itself ------------------------------------------------------
  virtual std::string GetWindowClassName() const = 0;
  // A file name in the skin folder, or the skin text itself (starting with '<').
  virtual std::string GetSkinFile() = 0;
  // Default: CManagerUI::GetDefaultSkinFolder().
  virtual std::string GetSkinFolder();
  // Element kinds of this window's own (null: not one of them).
  virtual CControlUI* CreateControl(std::string_view kind);
  // The skin is loaded and laid out: look controls up here.
  virtual void InitWindow() {}
  void Notify(TNotifyUI& msg) override;
  // Every message of the window's platform handle: timers, user messages, kWmClose (wParam is
  // the result), show requests, kWmSize after every change of size or state, kWmSysCommand
  // (minimise, maximise, restore, close; a double click on the caption sends one). Set
  // `handled` to stop the default handling.
  virtual platform::LResult HandleMessage(std::uint32_t message, platform::WParam wParam,
                                          platform::LParam lParam, bool& handled);
  // Called last when the window is gone; a window that owns itself may delete itself here.
  virtual void OnFinalMessage() {}

  // --- Life ------------------------------------------------------------------------------------
  // Creates the window over `owner` (0 = none). The skin's size replaces cx/cy when it has one.
  // kStyleVisible shows it at once. False (and LastError) on a broken skin or missing control.
  bool Create(platform::WindowHandle owner, std::string title, std::uint32_t style = 0,
              std::uint32_t exStyle = 0, int x = 0, int y = 0, int cx = 0, int cy = 0);
  const std::string& LastError() const { return m_lastError; }
  platform::WindowHandle Handle() const { return m_handle; }
  platform::WindowHandle GetOwner() const { return m_owner; }
  bool IsWindow() const { return m_handle != 0; }
  static CWindowBase* FromHandle(platform::WindowHandle handle);

  void ShowWindow(bool show = true, bool takeFocus = true);
  bool IsWindowVisible() const;
  // Asks the window to close with `result` (posted kWmClose).
  void Close(int result = 0);
  // Shows the window, disables the owner and runs a modal loop until the window is closed;
  // returns the close result. A quit ends it too, closes the window and is passed on to the
  // enclosing loop; the quit code is returned then. -1 when the window does not exist.
  std::int64_t ShowModal();
  // Centres the window over its owner (or the screen), kept within the work area.
  void CenterWindow();
  void BringToFront();
  void Minimize();
  // Only a window created with kStyleMaximizeBox is maximised.
  void Maximize();
  void Restore();
  bool IsMinimized() const;
  bool IsMaximized() const;
  // Created with kStyleMaximizeBox.
  bool CanMaximize() const { return (m_style & kStyleMaximizeBox) != 0; }
  void EnableWindow(bool enable);
  bool IsWindowEnabled() const;

  // Geometry: the window on the screen, and its client area (origin 0,0).
  Rect GetWindowRect() const;
  Rect GetClientRect() const;
  void MoveWindow(int x, int y, int cx, int cy);
  void ResizeClient(int cx, int cy);
  const std::string& GetTitle() const { return m_title; }
  void SetTitle(std::string title);

  // Timers by id: kWmTimer with the id arrives in HandleMessage.
  bool SetTimer(std::uint32_t id, std::uint32_t elapseMs);
  bool KillTimer(std::uint32_t id);
  platform::LResult SendMessage(std::uint32_t message, platform::WParam wParam = 0,
                                platform::LParam lParam = 0);
  bool PostMessage(std::uint32_t message, platform::WParam wParam = 0, platform::LParam lParam = 0);

  // --- Controls --------------------------------------------------------------------------------
  CManagerUI& GetManager() { return m_manager; }
  const CManagerUI& GetManager() const { return m_manager; }
  CControlUI* GetRoot() const { return m_manager.GetRoot(); }
  template <class T>
  T* FindControl(std::string_view name) const {
    return dynamic_cast<T*>(m_manager.FindControl(name));
  }
  // Like FindControl, but a missing control (or one of another kind) is remembered and makes
  // the skin load fail.
  template <class T>
  T* Require(std::string_view name) {
    CControlUI* control = m_manager.FindControl(name);
    T* typed = dynamic_cast<T*>(control);
    if (!typed) NoteMissing(name, KindName<T>(), control);
    return typed;
  }
  // The controls Require() did not find, as "NAME (Kind)".
  const std::vector<std::string>& MissingControls() const { return m_missing; }

  // --- Desktop ----------------------------------------------------------------------------------
  static void SetClipboardText(const std::string& text);
  static std::string GetClipboardText();
  // Lays the window out and writes it as a PNG picture (works headless).
  bool SaveToPng(const std::string& path);
  QWidget* GetHostWidget() const;

 private:
  template <class T>
  static std::string KindName() {
    if constexpr (requires { T::kKind; }) {
      return T::kKind;
    } else {
      return "control";
    }
  }
  void NoteMissing(std::string_view name, const std::string& kind, CControlUI* found);
  platform::LResult OnPlatformMessage(std::uint32_t message, platform::WParam wParam,
                                      platform::LParam lParam);
  void FinishClose(std::int64_t result);
  void Teardown();

  CManagerUI m_manager;
  detail::HostWidget* m_host = nullptr;
  platform::WindowHandle m_handle = 0;
  platform::WindowHandle m_owner = 0;
  std::string m_title;
  std::uint32_t m_style = 0;
  std::string m_lastError;
  std::vector<std::string> m_missing;
  platform::ModalLoop* m_modalLoop = nullptr;
  bool m_closing = false;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace zenvo::toolkit
