/*
 * Parses, caps and echoes amounts typed by the player. ParseAmount is the single parser;
 * EchoAmount runs on each text change, CheckAmount runs before a request is sent, and both measure
 * the typed value against a held amount.
 */
#include "windows/account/AmountEcho.h"

#include "platform/TextCodec.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "update/AmountText.h"

namespace zenvo::windows {

namespace {
// Characters of the capital-numeral echo, with its terminating zero.
constexpr std::size_t kEchoCapacity = 128;
// 18 digits: the largest such number, 999,999,999,999,999,999, is below the int64 maximum, so
// value * 10 + digit cannot overflow.
constexpr std::size_t kMaxAmountDigits = 18;
}  // namespace

std::optional<std::int64_t> ParseAmount(std::string_view text) {
  if (text.empty() || text.size() > kMaxAmountDigits) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    // A sign, space or separator rejects the whole text, and leading zeros count toward the 18
    // digits.
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::int64_t AmountOfLabel(const toolkit::CLabelUI* label) {
  if (label == nullptr) return 0;
  const std::string text = label->GetText();
  if (!text.empty() && text.front() == '-') return 0;  // nothing to take from a negative amount
  return ParseAmount(text).value_or(0);
}

std::u16string CapitalText(std::int64_t value) {
  std::u16string text;
  // When CapitalAmount reports failure, the partial text is discarded.
  if (value <= 0 || !CapitalAmount(value, text, kEchoCapacity)) return {};
  return text;
}

void EchoAmount(toolkit::CEditUI* edit, const toolkit::CLabelUI* limit, toolkit::CLabelUI* echo) {
  if (edit == nullptr) return;
  const std::string text = edit->GetText();
  if (text.empty()) return;
  // Text that does not parse becomes 0 and is cleared below.
  std::int64_t value = ParseAmount(text).value_or(0);
  if (value > 0) {
    const std::int64_t held = AmountOfLabel(limit);
    // Typing 500 with a limit label of 300 makes the edit "300" and echoes 300; a missing limit
    // label holds 0, so the edit is emptied.
    if (value > held) {
      value = held;
      edit->SetText(held > 0 ? std::to_string(held) : std::string());
    }
  }
  if (value <= 0) edit->SetText(std::string());
  // The echo is always rewritten; for 0 it becomes empty.
  if (echo != nullptr) echo->SetText(platform::Utf16ToUtf8(CapitalText(value)));
}

AmountCheck CheckAmount(std::string_view text, std::int64_t held, std::int64_t& value) {
  const std::optional<std::int64_t> amount = ParseAmount(text);
  // value is written even on refusal: 0 for text that does not parse, the typed number for
  // TooLarge.
  value = amount.value_or(0);
  // An empty text, non-digits and 0 all count as Missing.
  if (!amount || *amount <= 0) return AmountCheck::Missing;
  if (*amount > held) return AmountCheck::TooLarge;
  return AmountCheck::Ok;
}

}  // namespace zenvo::windows
