// A window as a player meets it: whether every control stays inside it, clicks that go in
// through the window (so Qt picks the widget under the mouse) and keys that go to the widget
// holding the keyboard.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "platform/MessageLoop.h"
#include "toolkit/Container.h"
#include "toolkit/Window.h"

namespace zenvo::test {

// "NAME l,t,r,b" of each shown, named control that is not wholly inside the window's client
// area (controls inside a scrolling layout are checked as that layout).
inline std::vector<std::string> ControlsOutside(const toolkit::CWindowBase& window) {
  std::vector<std::string> outside;
  const toolkit::Rect client = window.GetClientRect();
  std::function<void(toolkit::CControlUI*)> walk = [&](toolkit::CControlUI* control) {
    if (control == nullptr || !control->IsVisible()) return;
    const toolkit::Rect pos = control->GetPos();
    if (!control->GetName().empty() && pos.Width() > 0 && pos.Height() > 0 &&
        (pos.left < client.left || pos.top < client.top || pos.right > client.right ||
         pos.bottom > client.bottom)) {
      outside.push_back(control->GetName() + " " + std::to_string(pos.left) + "," + std::to_string(pos.top) +
                        "," + std::to_string(pos.right) + "," + std::to_string(pos.bottom));
    }
    auto* container = dynamic_cast<toolkit::CContainerUI*>(control);
    // The content of a scrolling layout may lie beyond the window; the layout may not.
    if (container == nullptr || container->IsVScrollBarEnabled()) return;
    for (int i = 0; i < container->GetCount(); ++i) walk(container->GetItemAt(i));
  };
  walk(window.GetRoot());
  return outside;
}

// Waits until the window's client area is `width` x `height` and its layout has followed.
inline bool WaitForClientSize(toolkit::CWindowBase& window, int width, int height) {
  const bool sized = platform::PumpUntil(
      [&] { return window.GetClientRect().Width() == width && window.GetClientRect().Height() == height; },
      3000);
  QApplication::processEvents();
  window.GetManager().UpdateLayout();
  return sized;
}

// A left click in the middle of `control`, delivered to the window at that point.
inline void ClickThroughWindow(toolkit::CWindowBase& window, const toolkit::CControlUI& control) {
  const toolkit::Rect pos = control.GetPos();
  QTest::mouseClick(window.GetHostWidget()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    QPoint((pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2));
}

// The widget that gets the window's typed keys: the one with its keyboard focus, else the window.
inline QWidget* KeyTarget(const toolkit::CWindowBase& window) {
  QWidget* focus = window.GetHostWidget()->focusWidget();
  return focus != nullptr ? focus : window.GetHostWidget();
}

// The name of the control with the focus ("<none>").
inline std::string FocusedName(const toolkit::CWindowBase& window) {
  const toolkit::CControlUI* focus = window.GetManager().GetFocus();
  return focus != nullptr ? focus->GetName() : std::string("<none>");
}

// The names of the controls Tab reaches from the one focused now, `count` presses.
inline std::vector<std::string> TabWalk(toolkit::CWindowBase& window, int count, bool backward = false) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    QTest::keyClick(KeyTarget(window), backward ? Qt::Key_Backtab : Qt::Key_Tab,
                    backward ? Qt::ShiftModifier : Qt::NoModifier);
    names.push_back(FocusedName(window));
  }
  return names;
}

// The size of the one screen of the headless test display.
inline constexpr int kTestScreenWidth = 1920;
inline constexpr int kTestScreenHeight = 1080;

}  // namespace zenvo::test
