// The application object of a program with windows: a widget application on the display the
// environment names, with the platform's message machinery on top. Programs call it first.
#pragma once

#include <string_view>

namespace zenvo::toolkit {

// Creates the widget application unless the process has one; `argc` and `argv` must outlive it.
// The embedded web engine gets one renderer process for all of the program's pages.
// Unless the program runs verbose, the embedded web engine's start-up report and its routine
// complaints (a disabled sandbox, no graphics backend on a headless display) stay off the
// terminal, and its own processes log fatal errors only.
void InitGuiApplication(int& argc, char** argv);

// ZENVO_VERBOSE set to anything but "" or "0".
bool IsVerbose();

// ZENVO_TRACE_FRAMES set to anything but "" or "0": every window writes a line
// "frame shown: CLASSNAME" on standard error when its first frame is on the screen (start-up
// timing).
bool TracesFrames();

// Whether a message of the Qt logging category `category` is routine noise of the web engine or
// the headless display that a run that is not verbose keeps off the terminal.
bool IsRoutineNoise(std::string_view category, std::string_view message);

}  // namespace zenvo::toolkit
