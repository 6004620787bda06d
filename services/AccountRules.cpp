/*
 * Checks account names, nicknames and passwords against fixed length rules, and reports a refusal
 * as a Chinese message in the caller's string. Each Check builds its message with NumberMessage
 * from the limit constants and cuts it to the capacity through Refuse. On success, Keep clears the
 * string instead.
 */
#include "services/AccountRules.h"

#include <algorithm>
#include <string>

namespace zenvo {
namespace {

bool HasWideCharacter(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 127; });
}

// `head` + the number + `tail`, as the rule messages read ("帐号不能小于 6 位").
std::u16string NumberMessage(std::u16string_view head, std::size_t number, std::u16string_view tail) {
  std::u16string message(head);
  // The digits of the number are ASCII, so each widens to char16_t unchanged; 6 becomes `6`.
  for (const char digit : std::to_string(number)) message.push_back(static_cast<char16_t>(digit));
  message.append(tail);
  return message;
}

bool Refuse(std::u16string text, std::u16string& message, std::size_t capacity) {
  // Example: with capacity 4, a longer message keeps only its first four characters.
  if (text.size() > capacity) text.resize(capacity);
  message = std::move(text);
  return false;
}

bool Keep(std::u16string& message) {
  message.clear();
  return true;
}

}  // namespace

std::size_t WeightedLength(std::u16string_view text) {
  std::size_t length = 0;
  // Example: `ab` followed by one Chinese character weighs 1 + 1 + 2 = 4.
  for (const char16_t c : text) length += c > 127 ? 2 : 1;
  return length;
}

bool CheckAccountRule(std::u16string_view account, std::u16string& message, std::size_t capacity) {
  // Checked before the length, so an account with any character above 127 gets this message
  // whatever its length.
  if (HasWideCharacter(account)) return Refuse(u"帐号不能含有汉字", message, capacity);
  if (WeightedLength(account) < kAccountMinLength)
    return Refuse(NumberMessage(u"帐号不能小于 ", kAccountMinLength, u" 位"), message, capacity);
  return Keep(message);
}

bool CheckNicknameRule(std::u16string_view nickname, std::u16string& message, std::size_t capacity) {
  const std::size_t length = WeightedLength(nickname);
  if (length < kNicknameMinLength)
    return Refuse(NumberMessage(u"昵称不能小于 ", kNicknameMinLength, u" 位"), message, capacity);
  if (length > kNicknameMaxLength)
    return Refuse(NumberMessage(u"昵称不能大于 ", kNicknameMaxLength, u" 位"), message, capacity);
  return Keep(message);
}

bool CheckPasswordRule(std::u16string_view password, std::u16string& message, std::size_t capacity) {
  // Unlike the other rules, the password counts plain UTF-16 units, not the weighted length.
  if (password.size() < kPasswordMinLength)
    return Refuse(NumberMessage(u"密码不能小于 ", kPasswordMinLength, u" 位"), message, capacity);
  return Keep(message);
}

}  // namespace zenvo
