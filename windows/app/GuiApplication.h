// The widget application every windowed program of the hall needs before its first window:
// created once, before the platform's message loop is set up.
#pragma once

namespace zenvo::windows {

// Creates the process's widget application (once) and sets up the platform message loop.
void InitGuiApplication(int& argc, char** argv);

}  // namespace zenvo::windows
