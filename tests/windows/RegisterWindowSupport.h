// What the registration window tests add to tests/services/RegisterTestSupport.h: a watcher that
// acts on a window (a message box, a dialog run modally) as soon as it is open.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "tests/services/RegisterTestSupport.h"
#include "toolkit/Window.h"

namespace zenvo::test::registration {

// Runs `action` on the first window of `className` once it is open (also inside a modal loop
// that opened it), then stops watching.
class WhenOpen {
 public:
  WhenOpen(std::string className, std::function<void(toolkit::CWindowBase&)> action)
      : m_className(std::move(className)), m_action(std::move(action)) {
    m_window.Create("ZenvoTestWhenOpen", "", [this](std::uint32_t message, platform::WParam, platform::LParam) {
      if (message != kPoll || done) return platform::LResult{0};
      const platform::WindowHandle handle = platform::FindWindow(m_className);
      toolkit::CWindowBase* window = handle != 0 ? toolkit::CWindowBase::FromHandle(handle) : nullptr;
      if (window != nullptr && window->IsWindowVisible()) {
        done = true;
        m_action(*window);
      } else {
        platform::PostMessage(m_window.Handle(), kPoll, 0, 0);
      }
      return platform::LResult{0};
    });
    platform::PostMessage(m_window.Handle(), kPoll, 0, 0);
  }
  bool done = false;

 private:
  static constexpr std::uint32_t kPoll = platform::kWmUser + 7;
  std::string m_className;
  std::function<void(toolkit::CWindowBase&)> m_action;
  platform::MessageWindow m_window;
};

// Answers the next message box and keeps its text.
class MessageBoxAnswer {
 public:
  MessageBoxAnswer()
      : m_watch("FrmMessageBoxWnd", [this](toolkit::CWindowBase& box) {
          if (toolkit::CControlUI* content = box.FindControl<toolkit::CControlUI>("TXT_CONTENT"))
            text = content->GetText();
          box.Close(0);
        }) {}
  std::string text;

 private:
  WhenOpen m_watch;
};

}  // namespace zenvo::test::registration
