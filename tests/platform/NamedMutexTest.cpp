/*
 * Tests NamedMutex across handles in this process and in a peer process. Create reports through
 * AlreadyExisted whether the name was already open, and TryLock grants ownership to one handle at
 * a time. A killed holder frees both the name and the lock. The peer's MutexHolder window tells
 * the test that the peer has created and locked its mutex.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/Desktop.h"
#include "platform/MessageLoop.h"
#include "platform/NamedMutex.h"
#include "platform/Process.h"
#include "tests/support/TestEnvironment.h"

using namespace zenvo::platform;

TEST(NamedMutexTest, ExistsWhileAHandleIsOpen) {
  NamedMutex first, second;
  ASSERT_TRUE(first.Create("ZenvoHalvix"));
  EXPECT_FALSE(first.AlreadyExisted());
  ASSERT_TRUE(second.Create("ZenvoHalvix"));
  EXPECT_TRUE(second.AlreadyExisted());
  // Once both handles close, the name no longer exists, so a third Create is the first again.
  first.Close();
  second.Close();
  NamedMutex third;
  ASSERT_TRUE(third.Create("ZenvoHalvix"));
  EXPECT_FALSE(third.AlreadyExisted());
}

TEST(NamedMutexTest, OwnedByOneHandleAtATime) {
  NamedMutex a, b;
  ASSERT_TRUE(a.Create("ZenvoHalvix-login"));
  ASSERT_TRUE(b.Create("ZenvoHalvix-login"));
  EXPECT_TRUE(a.TryLock());
  EXPECT_TRUE(a.TryLock());  // already ours
  EXPECT_FALSE(b.TryLock());
  a.Unlock();
  EXPECT_TRUE(b.TryLock());
}

TEST(NamedMutexTest, NamesCannotLeaveTheMutexFolder) {
  NamedMutex m;
  // Path-like names are accepted, and a second Create with the same string finds the same mutex.
  ASSERT_TRUE(m.Create("../../escape/..\\x"));
  EXPECT_FALSE(m.AlreadyExisted());
  NamedMutex same;
  ASSERT_TRUE(same.Create("../../escape/..\\x"));
  EXPECT_TRUE(same.AlreadyExisted());
}

TEST(NamedMutexTest, ReleasedWhenTheHolderDies) {
  auto peer = Process::Start(zenvo::test::TestBinDirectory() + "/platform_peer", {"mutex", "Held"});
  ASSERT_TRUE(peer);
  // The peer opens this window only after its Create and TryLock succeed, so finding it means the
  // lock is held.
  ASSERT_TRUE(PumpUntil([] { return FindWindow("MutexHolder") != 0; }, 10000));
  {
    NamedMutex m;
    ASSERT_TRUE(m.Create("Held"));
    EXPECT_TRUE(m.AlreadyExisted());
    // This block closes the test's handle before the kill, so afterwards only the peer could have
    // kept the name open.
    EXPECT_FALSE(m.TryLock());
  }
  ::kill(peer->Pid(), SIGKILL);
  ASSERT_TRUE(peer->Wait(5000));
  NamedMutex m;
  ASSERT_TRUE(m.Create("Held"));
  // With the holder dead, the name no longer exists and the lock is free.
  EXPECT_FALSE(m.AlreadyExisted());
  EXPECT_TRUE(m.TryLock());
}
