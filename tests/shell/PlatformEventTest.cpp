/*
 * Checks that CPlatformEvent delivers kWmPlatformEvent to its registered windows in registration
 * order, with the event id as WParam and the argument as LParam. Each Listener window appends
 * "name:id:arg" to one shared log, so order and payload can be compared as strings. The test also
 * covers duplicate and zero handles, destroyed windows, unregistering, and a posted event that
 * waits for the message loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"
#include "shell/PlatformEvent.h"

using namespace zenvo;
using namespace zenvo::platform;

namespace {
struct Listener {
  std::vector<std::string>* log;
  std::string name;
  MessageWindow window;
  Listener(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {
    window.Create("Listener", name, [this](std::uint32_t m, WParam id, LParam arg) -> LResult {
      if (m == kWmPlatformEvent) log->push_back(name + ":" + std::to_string(id) + ":" + std::to_string(arg));
      return 0;
    });
  }
};
}  // namespace

TEST(PlatformEventTest, SendsToLiveRegisteredWindowsInOrder) {
  CPlatformEvent events;
  EXPECT_EQ(CPlatformEvent::Instance(), &events);
  std::vector<std::string> log;
  Listener a(&log, "a"), b(&log, "b"), c(&log, "c");
  EXPECT_TRUE(events.RegisterEventWnd(b.window.Handle()));
  EXPECT_TRUE(events.RegisterEventWnd(a.window.Handle()));
  // Registering b a second time still returns true but adds no second entry: the log below shows b
  // once, and first.
  EXPECT_TRUE(events.RegisterEventWnd(b.window.Handle()));  // no duplicate
  EXPECT_TRUE(events.RegisterEventWnd(c.window.Handle()));
  EXPECT_FALSE(events.RegisterEventWnd(0));
  events.SendPlatformEvent(kEventLogonComplete, 77);
  EXPECT_EQ(log, (std::vector<std::string>{"b:1:77", "a:1:77", "c:1:77"}));

  // A destroyed window is skipped; unregistering it is ignored, so its stale handle stays.
  const WindowHandle stale = a.window.Handle();
  a.window.Destroy();
  EXPECT_FALSE(events.UnRegisterEventWnd(stale));
  // The three left are b, the stale handle of a, and c.
  EXPECT_EQ(events.Windows().size(), 3u);
  EXPECT_TRUE(events.UnRegisterEventWnd(c.window.Handle()));
  log.clear();
  events.SendPlatformEvent(kEventLogout, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"b:2:0"}));

  log.clear();
  // (5 << 16) | 3 is 327683, which arrives unchanged as the LParam.
  events.PostPlatformEvent(kEventHallNotice, (5 << 16) | 3);
  EXPECT_TRUE(log.empty());  // posted: arrives with the message loop
  PumpUntil([&] { return !log.empty(); }, 5000);
  EXPECT_EQ(log, (std::vector<std::string>{"b:20:327683"}));
}
