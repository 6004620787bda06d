// The command line on which the launcher hands an account to the hall: one space and a compact
// JSON object with the keys "a" (sign in automatically), "c" (a downloaded update folder under
// "__download"), "k" (the key of the private hand-over that holds the password, see
// platform/HandOverSecret.h), "m" (remember the password) and "n" (the account), in that order,
// ending with a line feed. Command lines are UTF-8 on this platform. Every local user can read a
// running program's command line, so the password never goes there: a line with "p" (the
// password scrambled) in place of "k" is still read, but this program never writes one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zenvo {

inline constexpr std::size_t kHallCommandLineCapacity = 512;  // bytes, with the terminating zero

struct HallCommandLine {
  std::string updateFolder;            // "c"; empty when there is none
  std::optional<std::string> account;  // "n"; missing or empty: the receiving program ends
  std::string secretKey;               // "k"
  std::string scrambledPassword;       // "p", of a line written by another program
  bool remember = false;               // "m"
  bool automatic = false;              // "a"
};

// The longest password a hand-over carries, in characters.
inline constexpr std::size_t kHandOverPasswordLength = 33;

// The hand-over for a sign-in: the password goes into a new private hand-over named by "k".
// `updateFolder` non-empty adds "c". Empty when the hand-over cannot be written or the line
// would not fit the 512-byte command line (no hand-over is left then). A line that is never
// given to the program it was built for is dropped with DropHandOver.
std::string BuildHallCommandLine(std::u16string_view account, std::u16string_view password, bool remember,
                                 bool automatic, std::string_view updateFolder);
// Deletes the private hand-over that a built line names, unread.
void DropHandOver(std::string_view commandLine);
// The hand-over that only names a downloaded update folder ({"c":"plaza"}).
std::string BuildUpdateOnlyCommandLine(std::string_view updateFolder);

// Reads a command line (at most 512 bytes are looked at); nothing when it is not a JSON object.
std::optional<HallCommandLine> ParseHallCommandLine(std::string_view text);

// The password a read line hands over, at most 33 characters: the private hand-over of "k",
// which is gone afterwards, else "p" unscrambled. Empty when "k" names no hand-over the
// platform accepts (and then "p" is not looked at), or "p" does not unscramble.
std::u16string TakeHandOverPassword(const HallCommandLine& line);

// The unscrambled "p" of an older hand-over, at most 33 characters (empty when it does not
// unscramble).
std::u16string UnscrambleHandOverPassword(const std::string& scrambled);

}  // namespace zenvo
