// A secret one of the user's processes hands to a program it starts (the launcher's password
// for the hall): a one-shot file of mode 0600 in the private runtime folder (RuntimeDirectory,
// mode 0700), named by a random key. Only the key goes on the command line, and it tells
// nothing of the secret; the receiver deletes the file as it reads it, also when it refuses it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zenvo::platform {

// The most a hand-over holds and a receiver reads, in bytes.
inline constexpr std::size_t kHandOverSecretCapacity = 256;
// A key: this many lowercase hexadecimal digits (128 random bits).
inline constexpr std::size_t kHandOverKeyLength = 32;

// Writes `secret` into a new file; its key, or empty when the secret is too long or the file
// cannot be written (nothing is left behind then).
std::string PutHandOverSecret(std::string_view secret);

// Reads the file of `key` and deletes it. Nothing when the key is not one PutHandOverSecret
// makes, or the file is missing, a symbolic link, not a regular file, not the user's own, not
// of mode 0600 or larger than kHandOverSecretCapacity; the file is deleted all the same.
std::optional<std::string> TakeHandOverSecret(std::string_view key);

// Deletes the file of `key` unread (its receiver was never started).
void DropHandOverSecret(std::string_view key);

// Where the file of `key` is; empty for a malformed key or without a runtime folder.
std::string HandOverSecretPath(std::string_view key);

}  // namespace zenvo::platform
