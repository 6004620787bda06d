/*
 * Hands a short secret between processes of one user through a file in the runtime folder, named
 * by a random hexadecimal key. PutHandOverSecret creates the file exclusively with mode 0600 and
 * returns the key. TakeHandOverSecret opens the file, unlinks it at once, then checks it before
 * reading. DropHandOverSecret only unlinks. Every path is built by HandOverSecretPath, which
 * refuses a malformed key, so a key can never add separators or leave the folder.
 */
#include "platform/HandOverSecret.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Desktop.h"

namespace zenvo::platform {
namespace {

constexpr char kFilePrefix[] = "/handover-";

// Exactly kHandOverKeyLength lowercase hex digits; uppercase letters or any other character refuse
// the key.
bool IsKey(std::string_view key) {
  if (key.size() != kHandOverKeyLength) return false;
  for (const char c : key) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string NewKey() {
  // Half as many random bytes as digits, each giving two digits, high nibble first.
  unsigned char bytes[kHandOverKeyLength / 2];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    // Without randomness the key is empty, which HandOverSecretPath refuses, so PutHandOverSecret
    // fails.
    if (n <= 0) return {};
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string key;
  for (const unsigned char b : bytes) {
    key.push_back(kDigits[b >> 4]);
    key.push_back(kDigits[b & 0x0F]);
  }
  return key;
}

bool WriteWhole(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// At most kHandOverSecretCapacity + 1 bytes, so that a longer file shows.
std::optional<std::string> ReadBounded(int fd) {
  std::string data;
  char buffer[kHandOverSecretCapacity + 1];
  // Each read asks only for what remains of capacity + 1 bytes, so one byte past the capacity is
  // enough to reveal an oversized file.
  while (data.size() <= kHandOverSecretCapacity) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer - data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  if (data.size() > kHandOverSecretCapacity) return std::nullopt;
  return data;
}

}  // namespace

std::string HandOverSecretPath(std::string_view key) {
  if (!IsKey(key)) return {};
  const std::string folder = RuntimeDirectory();
  return folder.empty() ? std::string() : folder + kFilePrefix + std::string(key);
}

std::string PutHandOverSecret(std::string_view secret) {
  if (secret.size() > kHandOverSecretCapacity) return {};
  const std::string key = NewKey();
  const std::string path = HandOverSecretPath(key);
  if (path.empty()) return {};
  // O_EXCL fails on any existing name, a link included, so an existing file is never written
  // through.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  // The mode is set whatever the umask, which can only have taken bits away.
  const bool written = ::fchmod(fd, 0600) == 0 && WriteWhole(fd, secret);
  // A failing close can mean lost data, so the file is removed then too, and no key is returned.
  if (::close(fd) != 0 || !written) {
    ::unlink(path.c_str());
    return {};
  }
  return key;
}

std::optional<std::string> TakeHandOverSecret(std::string_view key) {
  const std::string path = HandOverSecretPath(key);
  if (path.empty()) return std::nullopt;
  // O_NOFOLLOW refuses a link, O_NONBLOCK keeps a planted FIFO from holding us up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  ::unlink(path.c_str());  // one shot, read or refused
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> secret;
  // The size is checked before reading, and ReadBounded bounds the read again on its own.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
      (st.st_mode & 07777) == 0600 && st.st_size >= 0 &&
      static_cast<std::size_t>(st.st_size) <= kHandOverSecretCapacity) {
    secret = ReadBounded(fd);
  }
  ::close(fd);
  return secret;
}

void DropHandOverSecret(std::string_view key) {
  const std::string path = HandOverSecretPath(key);
  if (!path.empty()) ::unlink(path.c_str());
}

}  // namespace zenvo::platform
