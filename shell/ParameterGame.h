// The seating limits the player set for one game kind, kept under "ServerOption" below the
// game's own product name (its executable name without the extension).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zenvo {

class CParameterGame {
 public:
  // The game's product name holds at most 15 characters.
  static constexpr std::size_t kProductNameLength = 15;
  static constexpr std::u16string_view kItem = u"ServerOption";

  // `processName` is the kind's game-client executable ("LandLord.exe"); the product name is
  // its part before the first "." cut to 15 characters.
  explicit CParameterGame(std::u16string_view processName);

  // The product name derived from an executable name; empty when the name cannot name a key
  // of its own (nothing before the ".", or a path separator in it).
  static std::u16string ProductNameOf(std::u16string_view processName);
  const std::u16string& ProductName() const { return m_productName; }

  // Reads the seven values with the current fields as defaults; a missing key changes nothing.
  void Load();
  // Writes the seven values, creating the key when needed.
  bool Save() const;

  std::uint16_t minWinRate = 0;
  bool limitWinRate = false;
  std::uint16_t maxFleeRate = 5000;
  bool limitFleeRate = false;
  std::int32_t maxGameScore = 2147483647;
  // One above the smallest 32-bit number, as the game servers expect.
  std::int32_t minGameScore = -2147483646;
  bool limitGameScore = false;

 private:
  std::u16string m_productName;
};

}  // namespace zenvo
