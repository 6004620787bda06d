// Text transformations around accounts: the MD5 digest that stands for a password on the
// wire, the reversible scrambling of passwords and server lists kept on disk, in the settings
// store or on the command line, the machine serial and the file digest of the update check.
// All operations are stateless.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zenvo {

class CKQEncrypt {
 public:
  // A password digest: 32 uppercase hexadecimal characters (33 with the terminating zero).
  static constexpr std::size_t kDigestLength = 32;
  static constexpr std::size_t kDigestCapacity = kDigestLength + 1;
  // One scrambled cell: "%04X%04X" of a 16-bit key and a 16-bit value.
  static constexpr std::size_t kCellLength = 8;
  // Cells come in groups of eight; the smallest scrambled text is one group.
  static constexpr std::size_t kCellsPerGroup = 8;
  static constexpr std::size_t kMinScrambledLength = kCellLength * kCellsPerGroup;

  // The password digest of `text` (taken up to its first zero unit): the text in the protocol's
  // ANSI code page, MD5 over those bytes, 32 uppercase hexadecimal characters. Always true.
  static bool PasswordDigest(std::u16string_view text, std::u16string& digest);
  static std::u16string PasswordDigest(std::u16string_view text);

  // Scrambles `text` (taken up to its first zero unit) into `output`. `capacity` counts
  // characters with the terminating zero, as a caller's buffer would: it must hold 8 × N + 1
  // where N is the text length rounded up to a multiple of 8. Fails, leaving `output` as it
  // was, when the capacity is too small or the text is too long for its length cell.
  static bool Scramble(std::u16string_view text, std::u16string& output, std::size_t capacity);

  // Reverses Scramble into `output`, which holds at most `capacity` − 1 characters. Fails with
  // an empty `output` for a text shorter than one group, a length that does not match the
  // first cell, a cell that is not hexadecimal, or a too small capacity.
  static bool Unscramble(std::u16string_view text, std::u16string& output, std::size_t capacity);

  // The machine serial: 32 uppercase hexadecimal characters that stay the same on the same
  // computer. Always true.
  static bool MachineSerial(std::u16string& serial);
  static std::u16string MachineSerial();

  // MD5 of a file's content as 32 lowercase hexadecimal characters; empty when the file
  // cannot be read. `path` is UTF-8.
  static std::string FileDigest(const std::string& path);
};

}  // namespace zenvo
