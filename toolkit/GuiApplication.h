// The application object of a program with windows: a widget application on the display the
// environment names, with the platform's message machinery on top. Programs call it first.
#pragma once

namespace zenvo::toolkit {

// Creates the widget application unless the process has one; `argc` and `argv` must outlive it.
void InitGuiApplication(int& argc, char** argv);

}  // namespace zenvo::toolkit
