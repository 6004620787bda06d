/*
 * Checks the process-wide user record and its registration. ResetUserInfo must zero every user
 * field set here while leaving thirdBlock as it was, and tagUserExtendedProfile must keep fixed
 * byte offsets. The first CGlobalUserInfo or CParameterGlobal alive becomes what Instance returns
 * until that object itself is destroyed. The AllZero helpers compare raw bytes, so unused text
 * cells and padding count as well as the named fields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"
#include "shell/ParameterGlobal.h"

using namespace zenvo;

namespace {

// Works on anything with std::begin and std::end, such as a std::array or a fixed char16_t array,
// and compares each element with zero.
template <typename Bytes>
bool AllZero(const Bytes& bytes) {
  return std::all_of(std::begin(bytes), std::end(bytes), [](auto b) { return b == 0; });
}

// Copies the whole object representation into a byte array first, so every byte of the profile
// must be zero, including padding and the unused cells of each text.
bool AllZero(const tagUserExtendedProfile& profile) {
  unsigned char raw[sizeof profile];
  std::memcpy(raw, &profile, sizeof profile);
  return AllZero(raw);
}

}  // namespace

// Every field gets a non-zero value first, so any field the reset skipped would show up below;
// thirdBlock's 0x5A pattern must come through unchanged.
TEST(GlobalUserInfoTest, ResetClearsTheUserButKeepsTheThirdBlock) {
  CGlobalUserInfo info;
  info.userId = 1001;
  info.gameId = 88001;
  SetFixedText(info.account, u"player1");
  SetFixedText(info.nickname, u"玩家一号");
  SetFixedText(info.passwordDigest, u"D495655882F9D46F63A4F23FEACB0C09");
  info.score = -5;
  info.displayScore = 1LL << 40;
  info.machineBound = 1;
  info.memberInfo.fill(7);
  info.faceId = 12;
  info.customFaceId = 3;
  info.customFace.fill(0xAB);
  info.extendedProfile.dwProfileValue = 9;
  SetFixedText(info.extendedProfile.szEmail, u"player1@example.com");
  SetFixedText(info.extendedProfile.szAddress, u"北京");
  info.thirdBlock.fill(0x5A);

  info.ResetUserInfo();

  EXPECT_EQ(info.userId, 0u);
  EXPECT_EQ(info.gameId, 0u);
  EXPECT_TRUE(FixedText(info.account).empty());
  EXPECT_TRUE(FixedText(info.nickname).empty());
  EXPECT_TRUE(AllZero(info.passwordDigest));
  EXPECT_EQ(info.score, 0);
  EXPECT_EQ(info.displayScore, 0);
  EXPECT_EQ(info.machineBound, 0);
  EXPECT_TRUE(AllZero(info.memberInfo));
  EXPECT_EQ(info.faceId, 0);
  EXPECT_EQ(info.customFaceId, 0u);
  EXPECT_TRUE(AllZero(info.customFace));
  EXPECT_TRUE(AllZero(info.extendedProfile));
  EXPECT_TRUE(std::all_of(info.thirdBlock.begin(), info.thirdBlock.end(), [](auto b) { return b == 0x5A; }));
}

// Each offset is 4 bytes for dwProfileValue plus two bytes for each char16_t cell before the
// field. For example, szFullName starts after the 256 cells of szProfileText, at 4 + 512 = 516,
// and szLandline at 272 cells shows that szFullName holds 16.
TEST(GlobalUserInfoTest, ExtendedProfileHasTheRepliesLayout) {
  EXPECT_EQ(offsetof(tagUserExtendedProfile, szProfileText), 4u);
  EXPECT_EQ(offsetof(tagUserExtendedProfile, szFullName), 4u + 2 * 256);
  EXPECT_EQ(offsetof(tagUserExtendedProfile, szLandline), 4u + 2 * 272);
  EXPECT_EQ(offsetof(tagUserExtendedProfile, szMobile), 4u + 2 * 305);
  EXPECT_EQ(offsetof(tagUserExtendedProfile, szQQ), 4u + 2 * 317);
  EXPECT_EQ(offsetof(tagUserExtendedProfile, szEmail), 4u + 2 * 333);
  EXPECT_EQ(offsetof(tagUserExtendedProfile, szAddress), 4u + 2 * 366);
}

// The first object of a kind is the process-wide one; later ones never replace it, and only
// the registered one clears the registration.
TEST(ProcessWideTest, FirstObjectRegistersAndClearsOnlyItself) {
  // Both registrations must be empty here, so no object of either kind may still be alive from
  // earlier in the process.
  EXPECT_EQ(CGlobalUserInfo::Instance(), nullptr);
  EXPECT_EQ(CParameterGlobal::Instance(), nullptr);
  {
    auto first = std::make_unique<CGlobalUserInfo>();
    EXPECT_EQ(CGlobalUserInfo::Instance(), first.get());
    EXPECT_TRUE(first->IsInstance());
    EXPECT_EQ(CParameterGlobal::Instance(), nullptr);  // each kind has its own registration

    auto second = std::make_unique<CGlobalUserInfo>();
    EXPECT_EQ(CGlobalUserInfo::Instance(), first.get());
    EXPECT_FALSE(second->IsInstance());
    // Destroying an object that never registered must leave the registration pointing at first.
    second.reset();
    EXPECT_EQ(CGlobalUserInfo::Instance(), first.get());

    CParameterGlobal parameters;
    EXPECT_EQ(CParameterGlobal::Instance(), &parameters);
    // Destroying the registered object empties its registration, and the next object constructed,
    // third, registers in its place.
    first.reset();
    EXPECT_EQ(CGlobalUserInfo::Instance(), nullptr);
    CGlobalUserInfo third;
    EXPECT_EQ(CGlobalUserInfo::Instance(), &third);
  }
  // Leaving the scope destroys third and parameters, and each one clears only its own kind's
  // registration.
  EXPECT_EQ(CGlobalUserInfo::Instance(), nullptr);
  EXPECT_EQ(CParameterGlobal::Instance(), nullptr);
}
