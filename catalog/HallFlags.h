// The two process-wide flags that switching account sets and the hall's exit reads: start the
// launcher again, and clear automatic sign-in for every remembered account first.
#pragma once

namespace zenvo {

void SetRestartLauncher(bool restart);
bool IsRestartLauncher();
void SetClearAutoLogon(bool clear);
bool IsClearAutoLogon();

}  // namespace zenvo
