// The e-mail address check of the registration and profile forms.
#pragma once

#include <string_view>

namespace zenvo {

// True when `text` passes the client's address check: in the ANSI code page (at most 260
// bytes) it has no space, one "@" that is neither first nor four bytes from the end, and one
// to three "." that are not second, not doubled and not among the last two bytes.
bool IsEmailAddress(std::u16string_view text);

}  // namespace zenvo
