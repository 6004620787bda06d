#include "shell/Application.h"

#include <gtest/gtest.h>

#include "shell/GlobalUserInfo.h"

using namespace zenvo;

namespace {
// Two application classes that each own a process-wide user record, as the launcher and the
// hall do.
struct Launcher : CApplication {
  CGlobalUserInfo user;
  bool InitInstance() override { return true; }
  int ExitInstance() override { return 3; }
};
struct Hall : CApplication {
  CGlobalUserInfo user;
  bool initialised = false;
  bool InitInstance() override {
    initialised = true;
    return false;  // a start-up failure
  }
};
}  // namespace

TEST(ApplicationTest, LastConstructedRunsFirstConstructedOwnsTheProcessWideObjects) {
  Hall hall;
  Launcher launcher;
  EXPECT_EQ(CApplication::Current(), &launcher);
  EXPECT_EQ(CGlobalUserInfo::Instance(), &hall.user);

  char name[] = "Dired", arg[] = " {\"n\":\"x\"}";
  char* argv[] = {name, arg};
  EXPECT_EQ(CApplication::Current()->Run(2, argv), 3);
  EXPECT_EQ(launcher.Arguments(), (std::vector<std::string>{arg}));
  EXPECT_EQ(hall.Run(1, argv), 1);  // InitInstance false: a non-zero exit
  EXPECT_TRUE(hall.initialised);
}
