// The hall's start-up and exit steps that do not draw: the install path in the settings store,
// the update items it registers, its reading of the launcher's command line, the background
// check of its own item and, at exit, the hand-back to the launcher after an account switch.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zenvo {

class CGlobalUnits;
class CPlatformConfig;
class ILogonProxySink;

inline constexpr char kLauncherExecutable[] = "Dired.exe";
// The item whose check runs at once when the hall starts.
inline constexpr char kTestItemName[] = "test";
// What the hall waits before it moves a downloaded update into place (the launcher ends first).
inline constexpr unsigned kHandOverWaitMs = 300;
// Bounds of what the command line may hand over.
inline constexpr std::size_t kHandOverAccountLength = 128;

// Writes "InstallPath" = the program directory into the program's own key (created when
// missing).
bool WriteInstallPath();

// Checks "test" at once, registers "plaza" and one item per game of "UserSet.ini"'s "games".
void RegisterHallUpdateItems(CGlobalUnits& units, const CPlatformConfig& config);

// The account the launcher handed over.
struct tagHallSignIn {
  std::u16string account;   // "n", at most 128 characters
  std::u16string password;  // from the hand-over of "k" (or "p" unscrambled), at most 33 characters
  bool remember = false;    // "m"
  bool automatic = false;   // "a"
};

enum class HallStart {
  ShowLogin,  // no arguments, or not a JSON object: check for updates and show the login window
  End,        // no account: the hall ends (after moving a downloaded update into place)
  SignIn,     // hide the login window, check for updates and sign in with the account at once
};

// Reads the hall's arguments (joined by spaces, at most 512 bytes). A parsed line's private
// hand-over is taken (and so deleted) first. With a non-empty "c" it waits kHandOverWaitMs and
// moves "__download/<c>" over the program directory.
HallStart ReadHallArguments(const std::vector<std::string>& arguments, tagHallSignIn& signIn);

// The "plaza" check on a background thread; `done` runs on that thread with true when the
// check ended with an update needed. False when no thread could be started.
bool StartHallUpdateCheck(CGlobalUnits& units, std::function<void(bool updateNeeded)> done);
// Hands a check's outcome to the login window: a one-byte record, 1 when an update is needed.
void NotifyUpdateCheckResult(ILogonProxySink* sink, bool updateNeeded);

// The hall's last step after its mutex is released: after an account switch, "LogonAuto" is
// cleared for every remembered account when asked, and the launcher is started without
// arguments. True when the launcher was started.
bool RunHallExit();

}  // namespace zenvo
