// Runs that are not verbose keep the embedded web engine's routine reports off the terminal;
// everything else still reaches it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "toolkit/GuiApplication.h"

namespace zenvo::toolkit {
namespace {

// Each row pairs a log category and message with whether IsRoutineNoise should drop it, and a
// failure prints the row. The compositor row uses an arbitrary message, so that row turns on its
// category. The "default" rows show that message text decides under that category. The program's
// own message, an unrelated category and the empty pair must all pass through.
TEST(QuietRunTest, RoutineWebEngineReportsAreNoiseAndOtherMessagesAreNot) {
  struct Case {
    const char* category;
    const char* message;
    bool noise;
  };
  const Case cases[] = {
      {"qt.webenginecontext", "\n\nGL Type: disabled\nSurface Type: DefaultRenderableType", true},
      {"qt.webengine.compositor", "anything", true},
      {"default", "Sandboxing disabled by user.", true},
      {"default", "No suitable graphics backend found", true},
      {"default", "This plugin does not support raise()", true},
      {"default", "zenvo: cannot read Config.ini", false},
      {"qt.network.ssl", "certificate error", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRoutineNoise(c.category, c.message), c.noise) << c.category << ": " << c.message;
  }
}

TEST(QuietRunTest, SwitchesAreAnyValueButEmptyOrZero) {
  // Both switches run through the same table; each entry pairs the variable's name with the
  // function that reads it.
  for (const auto& [variable, isOn] : {std::pair{"ZENVO_VERBOSE", &IsVerbose}, {"ZENVO_TRACE_FRAMES", &TracesFrames}}) {
    const char* before = std::getenv(variable);
    // The old value is copied into a string before setenv runs, because later setenv calls may
    // change what the getenv pointer refers to.
    const std::string saved = before != nullptr ? before : "";
    for (const auto& [value, on] : {std::pair{"1", true}, {"yes", true}, {"0", false}, {"", false}}) {
      ::setenv(variable, value, 1);
      EXPECT_EQ(isOn(), on) << variable << "=" << value;
    }
    ::unsetenv(variable);
    // An unset variable counts as off, like an empty value or "0".
    EXPECT_FALSE(isOn()) << variable;
    // The variable is put back only if it was set before the test; otherwise it is left unset.
    if (before != nullptr) ::setenv(variable, saved.c_str(), 1);
  }
}

}  // namespace
}  // namespace zenvo::toolkit
