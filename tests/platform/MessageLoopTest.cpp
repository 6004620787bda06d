/*
 * Exercises the message loop: timers under virtual and real time, posting and sending across
 * threads, dropping messages for destroyed windows, and how posted quits end RunMessageLoop and
 * ModalLoop. VirtualTime switches the clock to virtual time for one test's scope and back, so
 * AdvanceTime drives timers deterministically and NowMs reports the advanced time. Each test's
 * handler runs as the callback of a MessageWindow and sees each message delivered to it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "platform/MessageWindow.h"

using namespace zenvo::platform;

namespace {
// Scope guard: the destructor restores real time even when an ASSERT ends the test early.
struct VirtualTime {
  VirtualTime() { UseVirtualTime(true); }
  ~VirtualTime() { UseVirtualTime(false); }
};
}  // namespace

TEST(MessageLoopTest, TimersFireInOrderOfDueTime) {
  VirtualTime vt;
  std::vector<std::pair<std::uint64_t, WParam>> fired;
  MessageWindow w("T", "", [&](std::uint32_t m, WParam id, LParam) -> LResult {
    if (m == kWmTimer) fired.emplace_back(NowMs(), id);
    return 0;
  });
  const std::uint64_t start = NowMs();
  SetTimer(w.Handle(), 3, 30);
  SetTimer(w.Handle(), 1, 10);
  SetTimer(w.Handle(), 2, 20);
  // Over 35 ms, timer 1 fires at 10, 20 and 30, timer 2 at 20, and timer 3 at 30. Ties go to the
  // timer set first, so at 20 it is 1 then 2 and at 30 it is 3 then 1, giving {1, 1, 2, 3, 1}.
  AdvanceTime(35);
  std::vector<WParam> ids;
  for (auto& [when, id] : fired) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<WParam>{1, 1, 2, 3, 1}));  // equal due times: first set, first fired
  EXPECT_EQ(fired[0].first - start, 10u);
  EXPECT_EQ(fired[3].first - start, 30u);
  EXPECT_EQ(NowMs() - start, 35u);

  // Killing and resetting: a killed timer stays silent, a reset one starts over.
  fired.clear();
  KillTimer(w.Handle(), 1);
  // Setting timer 2 again with a new period restarts its countdown from now, so it next fires 100
  // ms later and not on its old 20 ms schedule.
  SetTimer(w.Handle(), 2, 100);
  KillTimer(w.Handle(), 3);
  EXPECT_FALSE(IsTimerSet(w.Handle(), 1));
  EXPECT_TRUE(IsTimerSet(w.Handle(), 2));
  EXPECT_FALSE(IsTimerSet(w.Handle(), 3));
  // After 99 ms nothing has fired: timers 1 and 3 were killed, and timer 2's new countdown is not
  // yet due.
  AdvanceTime(99);
  EXPECT_TRUE(fired.empty());
  AdvanceTime(1);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].second, 2u);
}

TEST(MessageLoopTest, LongTimerFiresWithoutSleeping) {
  VirtualTime vt;
  int count = 0;
  MessageWindow w("T", "", [&](std::uint32_t m, WParam, LParam) -> LResult {
    if (m == kWmTimer) ++count;
    return 0;
  });
  // Under virtual time the 100-second wait passes at once through AdvanceTime.
  SetTimer(w.Handle(), 7, 100000);  // a 100-second watchdog
  AdvanceTime(99999);
  EXPECT_EQ(count, 0);
  AdvanceTime(1);
  EXPECT_EQ(count, 1);
  DestroyWindow(w.Handle());
  AdvanceTime(200000);
  EXPECT_EQ(count, 1);  // a destroyed window's timers stop
}

TEST(MessageLoopTest, RealTimeTimerFires) {
  int count = 0;
  MessageWindow w("T", "", [&](std::uint32_t m, WParam, LParam) -> LResult {
    if (m == kWmTimer) ++count;
    return 0;
  });
  // This test uses the real clock; PumpUntil returns true once the predicate holds within 5000 ms.
  SetTimer(w.Handle(), 1, 5);
  EXPECT_TRUE(PumpUntil([&] { return count >= 3; }, 5000));
}

TEST(MessageLoopTest, TimersGoOnAfterAHandlerOutlastsThePeriod) {
  // A 5 ms timer whose first round takes 30 ms: it is overdue when the round ends and must fire
  // again at once, not stop every timer for good.
  int count = 0;
  MessageWindow w("T", "", [&](std::uint32_t m, WParam, LParam) -> LResult {
    // Only the first round sleeps, so later rounds show whether the overdue timer keeps firing.
    if (m == kWmTimer && ++count == 1) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return 0;
  });
  SetTimer(w.Handle(), 1, 5);
  EXPECT_TRUE(PumpUntil([&] { return count >= 3; }, 5000));
}

TEST(MessageLoopTest, PostedMessagesArriveInOrderFromAnyThread) {
  std::vector<WParam> got;
  MessageWindow w("T", "", [&](std::uint32_t m, WParam wp, LParam) -> LResult {
    if (m == kWmUser + 1) got.push_back(wp);
    return 0;
  });
  // Five posts come from this thread and one from another; joining before pumping fixes 99 as the
  // last one queued.
  for (WParam i = 0; i < 5; ++i) PostMessage(w.Handle(), kWmUser + 1, i, 0);
  std::thread t([&] { PostMessage(w.Handle(), kWmUser + 1, 99, 0); });
  t.join();
  // Posted messages are delivered only while this thread pumps.
  EXPECT_TRUE(PumpUntil([&] { return got.size() == 6; }, 5000));
  EXPECT_EQ(got, (std::vector<WParam>{0, 1, 2, 3, 4, 99}));
}

TEST(MessageLoopTest, SendFromAnotherThreadRunsOnMainThread) {
  const auto mainId = std::this_thread::get_id();
  MessageWindow w("T", "", [&](std::uint32_t, WParam wp, LParam) -> LResult {
    return std::this_thread::get_id() == mainId ? static_cast<LResult>(wp) + 1 : -1;
  });
  LResult result = 0;
  // The worker blocks in SendMessage until the main thread pumps and runs the handler, which
  // returns -1 if it runs on any other thread; result stays 0 until the reply arrives.
  std::thread t([&] { result = SendMessage(w.Handle(), kWmUser, 41, 0); });
  PumpUntil([&] { return result != 0; }, 5000);
  t.join();
  EXPECT_EQ(result, 42);
}

TEST(MessageLoopTest, MessagesToDestroyedWindowsAreDropped) {
  int got = 0;
  WindowHandle h = CreateMessageWindow("T", "", [&](std::uint32_t m, WParam, LParam) -> LResult {
    if (m == kWmUser) ++got;
    return 0;
  });
  EXPECT_TRUE(PostMessage(h, kWmUser, 0, 0));
  EXPECT_TRUE(DestroyWindow(h));
  // The message posted before the destroy is discarded, not delivered.
  ProcessPendingMessages();
  EXPECT_EQ(got, 0);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(PostMessage(h, kWmUser, 0, 0));
  // A send to a destroyed window returns 0 without running any handler.
  EXPECT_EQ(SendMessage(h, kWmUser, 0, 0), 0);
}

TEST(MessageLoopTest, QuitEndsTheLoopWithItsCode) {
  MessageWindow w("T", "", [](std::uint32_t m, WParam, LParam) -> LResult {
    if (m == kWmUser) PostQuit(3);
    return 0;
  });
  PostMessage(w.Handle(), kWmUser, 0, 0);
  // The loop runs until the handler posts the quit, then returns that quit's code.
  EXPECT_EQ(RunMessageLoop(), 3);
}

// Quits posted together end one loop each, in the order they were posted: a later quit never
// changes the code of a loop that is already ending.
TEST(MessageLoopTest, EachQuitEndsOneLoopInTheOrderPosted) {
  PostQuit(1);
  PostQuit(2);
  // Two quits are queued before any loop runs; this loop takes only code 1 and leaves 2 queued.
  EXPECT_EQ(RunMessageLoop(), 1);
  // Quit 3 is queued behind 2, so the second loop should end with 2 and leave 3 for a third loop.
  PostQuit(3);
  const int second = RunMessageLoop();
  EXPECT_EQ(second, 2);
  if (second == 2) {  // else the quits were merged and nothing is left to end a third loop
    EXPECT_EQ(RunMessageLoop(), 3);
  }
}

TEST(MessageLoopTest, ModalLoopPassesQuitOnToTheEnclosingLoop) {
  ModalLoop modal;
  bool modalEndedByQuit = false;
  std::int64_t modalResult = -1;
  MessageWindow w("T", "", [&](std::uint32_t m, WParam, LParam) -> LResult {
    if (m == kWmUser) {  // opens a "dialog" whose loop sees the quit
      // The quit has to come from a message handled inside the modal loop, so it is posted before
      // Run starts pumping.
      PostMessage(w.Handle(), kWmUser + 1, 0, 0);
      modalResult = modal.Run();
      modalEndedByQuit = modal.EndedByQuit();
    } else if (m == kWmUser + 1) {
      PostQuit(7);
    }
    return 0;
  });
  PostMessage(w.Handle(), kWmUser, 0, 0);
  // The modal loop ends with the quit's code 7 and passes the quit on, so the outer loop also
  // returns 7.
  EXPECT_EQ(RunMessageLoop(), 7);
  EXPECT_TRUE(modalEndedByQuit);
  EXPECT_EQ(modalResult, 7);
}

TEST(MessageLoopTest, ModalLoopReturnsItsResult) {
  ModalLoop modal;
  MessageWindow w("T", "", [&](std::uint32_t m, WParam wp, LParam) -> LResult {
    if (m == kWmUser) modal.End(static_cast<std::int64_t>(wp));
    return 0;
  });
  PostMessage(w.Handle(), kWmUser, 12, 0);
  // End called from inside the handler becomes Run's return value, and a loop ended this way
  // reports no quit.
  EXPECT_EQ(modal.Run(), 12);
  EXPECT_FALSE(modal.EndedByQuit());
}
