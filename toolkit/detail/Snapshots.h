// Pictures of every window a program shows, for headless demonstrations and reviews: when the
// environment variable ZENVO_SNAPSHOT_DIR names a folder, each window is saved there as
// "<program>-NN-<class name>.png" when it is shown and again a moment later, once it has settled.
#pragma once

namespace zenvo::toolkit {
class CWindowBase;
}

namespace zenvo::toolkit::detail {

void ScheduleSnapshots(CWindowBase& window);

}  // namespace zenvo::toolkit::detail
