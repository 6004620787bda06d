/*
 * Sign-out reset: assigns a default tagGlobalUserData over the base part only, so thirdBlock is
 * kept.
 */
#include "shell/GlobalUserInfo.h"

namespace zenvo {

void CGlobalUserInfo::ResetUserInfo() {
  static_cast<tagGlobalUserData&>(*this) = tagGlobalUserData{};
}

}  // namespace zenvo
