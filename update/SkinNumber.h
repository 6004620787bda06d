// The skin number the last signed-in user chose, kept in that user's settings key
// ("UserInfo\<user id>", value "SkinID").
#pragma once

#include <cstdint>

namespace zenvo {

// The "SkinID" of the user named by "UserInfo"'s "LastUserID"; 0 when any part is missing.
std::uint32_t ReadSkinId();
// Stores `skinId` for that user; false when the user's key cannot be found or written.
bool WriteSkinId(std::uint32_t skinId);

}  // namespace zenvo
