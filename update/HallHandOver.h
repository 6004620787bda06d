// The launcher's hand-over to the hall: the account goes to "Halvix.exe" on its command line, the
// password in a private hand-over that the line names (shell/HallCommandLine.h), and an update the launcher downloaded for itself is named
// there ("c" = "plaza") so that the hall moves it into place. When the hall cannot be started
// the launcher leaves "log.dat" with the reason and stays open.
#pragma once

#include <string>
#include <string_view>

namespace zenvo {

inline constexpr char kHallExecutable[] = "Halvix.exe";
inline constexpr char kHandOverLogFile[] = "log.dat";
inline constexpr char kHandOverLogPrefix[] = "CreateProcess error: ";

class CHallHandOver {
 public:
  // The process's hand-over flag: set once the launcher's own update has been downloaded;
  // every hall start carries "c" = "plaza" while it is set. The launcher window clears it
  // when it is constructed. Used on the UI thread only.
  static void SetUpdatePending(bool pending);
  static bool IsUpdatePending();

  // An account or password as typed, without any space (the edits keep what was typed).
  static std::u16string RemoveSpaces(std::u16string_view text);

  // The hall's command line for a sign-in: one space, the compact JSON object ("a", "c" while
  // the flag is set, "k", "m", "n") and a line feed; the password is in the private hand-over
  // of "k". Empty when it would not fit 512 bytes.
  static std::string SignInCommandLine(std::u16string_view account, std::u16string_view password,
                                       bool remember, bool automatic);

  // StartHall: starts "Halvix.exe" (in the program directory, which is the current folder)
  // with the sign-in command line. Started: the flag is cleared and true is returned (the
  // launcher window closes). Not started: the private hand-over is deleted, "log.dat" in the
  // current folder holds "CreateProcess error: " and the error code, and false is returned.
  static bool StartHall(std::u16string_view account, std::u16string_view password, bool remember,
                        bool automatic);

  // The launcher closes with a downloaded update: the hall is started with {"c":"plaza"}
  // only, moves the files into place and ends. False when the flag is not set or the start
  // failed (which is not reported further).
  static bool StartHallForUpdate();

  // The content of "log.dat" for a failed start with `error`.
  static std::string LogText(int error);
};

}  // namespace zenvo
