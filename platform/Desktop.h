// The desktop shared by the processes of one user: finding windows of any of them by class
// and/or title. Sending to a found window goes through MessageWindow.h as for local windows.
// Processes meet in a private runtime folder (mode 0700); peers of another user are refused.
// Each process with windows serves them through a socket there: a thread of its own reads the
// requests, so a slow or silent peer never holds up the main thread, which only answers whole
// requests. The socket file goes when the process ends, also by SIGTERM, SIGINT or SIGHUP; one
// left by a killed process is removed by the next process that finds it dead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Messages.h"

namespace zenvo::platform {

// The per-user runtime folder: $ZENVO_RUNTIME_DIR, else $XDG_RUNTIME_DIR/zenvo, else
// /tmp/zenvo-<uid>; created with mode 0700 and refused (empty result) when another user owns it.
std::string RuntimeDirectory();

// The first live window whose class and title match; an empty argument matches anything.
// This process's windows come first, then other processes'. 0 when there is none.
WindowHandle FindWindow(std::string_view className, std::string_view title = {});
std::vector<WindowHandle> FindWindows(std::string_view className, std::string_view title = {});

}  // namespace zenvo::platform
