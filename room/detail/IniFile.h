// A small, strict reader for the INI data files of the program directory (the game level
// files): UTF-8 with or without a byte-order mark, GBK when the bytes are not UTF-8; section
// and key names compared without case. Malformed or oversized files are refused as a whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenvo::detail {

class IniFile {
 public:
  // Larger files are refused: a level file is a few hundred bytes.
  static constexpr std::size_t kMaxFileSize = 64 * 1024;

  // Reads a file; false (and no values) when it is missing, unreadable, too large or malformed.
  bool Load(const std::string& path);
  // Parses the bytes of a file; false (and no values) when they are too many or malformed.
  bool Parse(std::string_view bytes);

  // The value of `key` in `section` (the first one when a key repeats), or nothing.
  std::optional<std::u16string> Value(std::string_view section, std::string_view key) const;

 private:
  struct Entry {
    std::u16string section;
    std::u16string key;
    std::u16string value;
  };
  std::vector<Entry> m_entries;
};

}  // namespace zenvo::detail
