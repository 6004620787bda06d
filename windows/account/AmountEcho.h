// Amounts typed by the player: the edits hold plain digits; a label beside each echoes the
// amount in Chinese capital numerals, and an amount above what the player holds is cut to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zenvo::toolkit {
class CEditUI;
class CLabelUI;
}  // namespace zenvo::toolkit

namespace zenvo::windows {

// The value of a text of decimal digits (at most 18, so it fits a 64-bit amount); nullopt for
// an empty text, anything else than digits or a longer number.
std::optional<std::int64_t> ParseAmount(std::string_view text);
// The amount a label shows ("%I64d"); 0 when it shows none.
std::int64_t AmountOfLabel(const toolkit::CLabelUI* label);
// `value` in capital numerals ("叁仟"), empty for 0 and what cannot be written.
std::u16string CapitalText(std::int64_t value);

// After the player changed `edit`: an empty edit changes nothing; a value above 0 is cut to the
// amount of `limit` (the edit then takes the limit label's text) and echoed in `echo`; 0 (or a
// text that is no amount) empties the edit and the echo.
void EchoAmount(toolkit::CEditUI* edit, const toolkit::CLabelUI* limit, toolkit::CLabelUI* echo);

// Why an amount may not be sent: nothing typed (or 0), or more than the player holds.
enum class AmountCheck { Ok, Missing, TooLarge };
AmountCheck CheckAmount(std::string_view text, std::int64_t held, std::int64_t& value);

}  // namespace zenvo::windows
