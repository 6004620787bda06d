// Diagnostic lines for operators: one line on standard error, prefixed with the program's
// name. Never used for anything secret.
#pragma once

#include <string_view>

namespace zenvo::platform {

void LogLine(std::string_view text);

}  // namespace zenvo::platform
