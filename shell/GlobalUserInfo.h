// The record of the signed-in user: filled by the logon and the account service replies,
// read by every window that shows the user. One process-wide instance per application object.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "shell/ProcessWide.h"

namespace zenvo {

// The user's extended profile as the user-service replies carry it.
#pragma pack(push, 1)
struct tagUserExtendedProfile {
  std::uint32_t dwProfileValue;
  char16_t szProfileText[256];  // reply only
  char16_t szFullName[16];
  char16_t szLandline[33];
  char16_t szMobile[12];
  char16_t szQQ[16];
  char16_t szEmail[33];
  char16_t szAddress[128];
};
#pragma pack(pop)
static_assert(sizeof(tagUserExtendedProfile) == 992);

// Everything a sign-out clears, in declaration order.
struct tagGlobalUserData {
  std::uint32_t userId = 0;
  std::uint32_t gameId = 0;
  std::uint32_t experience = 0;
  std::uint32_t logonValueB = 0;
  char16_t account[32] = {};
  char16_t nickname[32] = {};
  char16_t passwordDigest[33] = {};  // the digest sent in the logon request
  std::int64_t score = 0;
  std::int64_t insureScore = 0;
  std::int64_t panelScore = 0;
  std::uint32_t logonValueA = 0;
  std::int64_t displayScore = 0;
  std::uint8_t gender = 0;
  std::uint8_t machineBound = 0;
  char16_t signature[32] = {};
  std::uint8_t memberOrder = 0;
  std::uint8_t memberRight = 0;
  std::array<std::uint8_t, 16> memberInfo{};
  std::uint16_t faceId = 0;
  std::uint32_t customFaceId = 0;  // 0: no custom face
  std::array<std::uint8_t, 9220> customFace{};
  tagUserExtendedProfile extendedProfile{};
};

class CGlobalUserInfo : public ProcessWide<CGlobalUserInfo>, public tagGlobalUserData {
 public:
  static constexpr std::size_t kThirdBlockSize = 1020;

  // Sign-out: zeroes every field up to and including the extended profile; the third block
  // stays.
  void ResetUserInfo();

  // Kept across sign-outs.
  std::array<std::uint8_t, kThirdBlockSize> thirdBlock{};
};

}  // namespace zenvo
