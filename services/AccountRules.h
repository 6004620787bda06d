// The client's rules for account names, nicknames and passwords. The weighted length counts
// every character above code 127 twice.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zenvo {

inline constexpr std::size_t kAccountMinLength = 6;
inline constexpr std::size_t kNicknameMinLength = 6;
inline constexpr std::size_t kNicknameMaxLength = 16;
inline constexpr std::size_t kPasswordMinLength = 6;

std::size_t WeightedLength(std::u16string_view text);

// Each returns true when the text keeps the rule, else false with the message in `message`
// ("帐号不能含有汉字", "帐号不能小于 6 位", "昵称不能小于 6 位", "昵称不能大于 16 位",
// "密码不能小于 6 位"), cut to `capacity` characters.
bool CheckAccountRule(std::u16string_view account, std::u16string& message, std::size_t capacity = 127);
bool CheckNicknameRule(std::u16string_view nickname, std::u16string& message, std::size_t capacity = 127);
bool CheckPasswordRule(std::u16string_view password, std::u16string& message, std::size_t capacity = 127);

}  // namespace zenvo
