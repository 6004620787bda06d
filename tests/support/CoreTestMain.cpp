// main() of the core test programs: an isolated process with a plain application object.
#include <gtest/gtest.h>

#include "platform/MessageLoop.h"
#include "tests/support/TestEnvironment.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  zenvo::test::IsolateProcess();
  zenvo::platform::InitApplication(argc, argv);
  return RUN_ALL_TESTS();
}
