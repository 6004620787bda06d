// The command line on which the launcher hands an account to the hall: one space and a compact
// JSON object with the keys "a" (sign in automatically), "c" (a downloaded update folder under
// "__download"), "m" (remember the password), "n" (the account) and "p" (the scrambled
// password), in that order, ending with a line feed. Command lines are UTF-8 on this platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zenvo {

inline constexpr std::size_t kHallCommandLineCapacity = 512;  // bytes, with the terminating zero

struct HallCommandLine {
  std::string updateFolder;            // "c"; empty when there is none
  std::optional<std::string> account;  // "n"; missing or empty: the receiving program ends
  std::string scrambledPassword;       // "p"
  bool remember = false;               // "m"
  bool automatic = false;              // "a"
};

// The hand-over for a sign-in: the password is scrambled here. `updateFolder` non-empty adds
// "c". Empty when the result would not fit the 512-byte command line.
std::string BuildHallCommandLine(std::u16string_view account, std::u16string_view password, bool remember,
                                 bool automatic, std::string_view updateFolder);
// The hand-over that only names a downloaded update folder ({"c":"plaza"}).
std::string BuildUpdateOnlyCommandLine(std::string_view updateFolder);

// Reads a command line (at most 512 bytes are looked at); nothing when it is not a JSON object.
std::optional<HallCommandLine> ParseHallCommandLine(std::string_view text);

// The password of a hand-over: the unscrambled "p", at most 33 characters (empty when it does
// not unscramble).
std::u16string UnscrambleHandOverPassword(const std::string& scrambled);

}  // namespace zenvo
