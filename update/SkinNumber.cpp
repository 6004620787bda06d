#include "update/SkinNumber.h"

#include <string>

#include "shell/KQRegKey.h"

namespace zenvo {
namespace {

constexpr std::size_t kKeyNameCapacity = 64;

// A sub key name read as a number: its leading decimal digits.
bool ReadsAs(const std::u16string& name, std::uint32_t number) {
  if (name.empty() || name.front() < u'0' || name.front() > u'9') return false;
  std::uint64_t value = 0;
  for (char16_t c : name) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - u'0');
    if (value > 0xFFFFFFFFull) return false;
  }
  return value == number;
}

// The key of the last signed-in user below "UserInfo", closed when there is none.
CKQRegKey LastUserKey() {
  CKQRegKey userInfo;
  if (!userInfo.OpenItem(u"UserInfo", false)) return {};
  constexpr std::uint32_t kMissing = 0xFFFFFFFFu;
  const std::uint32_t lastUser = userInfo.ReadDWORD(u"LastUserID", kMissing);
  if (lastUser == kMissing) return {};
  std::u16string name;
  for (std::size_t i = 0; userInfo.EnumSubKey(i, name, kKeyNameCapacity); ++i) {
    if (ReadsAs(name, lastUser)) return userInfo.OpenSubKey(name);
  }
  return {};
}

}  // namespace

std::uint32_t ReadSkinId() {
  CKQRegKey user = LastUserKey();
  return user ? user.ReadDWORD(u"SkinID", 0) : 0;
}

bool WriteSkinId(std::uint32_t skinId) {
  CKQRegKey user = LastUserKey();
  return user && user.WriteDWORD(u"SkinID", skinId);
}

}  // namespace zenvo
