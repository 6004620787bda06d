// The parameters of one room: whether the room session sends a room password with its rules,
// and that password. Zero when created, never stored.
#pragma once

#include <cstdint>
#include <string_view>

#include "shell/FixedText.h"

namespace zenvo {

class CParameterServer {
 public:
  static constexpr std::size_t kPasswordCapacity = 33;

  // Sets the password (at most 32 characters) and keeps it terminated.
  void SetPassword(std::u16string_view text) { SetFixedText(password, text); }
  std::u16string_view Password() const { return FixedText(password); }

  std::uint16_t usePassword = 0;
  char16_t password[kPasswordCapacity] = {};
};

}  // namespace zenvo
