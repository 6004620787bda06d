/*
 * Carries the user-centre requests, one kind per round. Each public call records what to send
 * (m_kind, the cut profile texts, the password digests) and starts a round, and the link callback
 * builds the packet for the recorded kind. A 900 or 901 reply applies an accepted change to the
 * global user info and reaches the sink. A pending security-question record takes the place of the
 * recorded kind on the next link and claims the next 900 or 901, while m_kind keeps its value for
 * later reports.
 */
#include "services/UserServiceProxy.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "services/MissionLogon.h"
#include "shell/FixedText.h"
#include "shell/GlobalUserInfo.h"
#include "shell/KQEncrypt.h"
#include "shell/KQRegKey.h"
#include "shell/ParameterGlobal.h"
#include "shell/PlatformEvent.h"

namespace zenvo {

namespace {

// The text the receiver gets as a failed result when the connection ends other than by request and
// no other server is left.
constexpr char16_t kConnectionError[] = u"与服务器的连接出错";

// Cuts at the first zero, then to width characters: Cut(u"abc", 2) gives u"ab".
std::u16string Cut(const std::u16string& text, std::size_t width) {
  const std::size_t end = std::min(text.find(u'\0'), text.size());
  return text.substr(0, std::min(end, width));
}

// The characters are overwritten with zeros before the clear, so they are not merely forgotten.
void Wipe(std::u16string& text) {
  std::fill(text.begin(), text.end(), u'\0');
  text.clear();
}

// Stores a profile text block into its field; the text is cut to the field's width.
template <std::size_t N>
void StoreBlockText(char16_t (&field)[N], std::span<const std::uint8_t> block) {
  SetFixedText(field, ReadTextAt(block.data(), block.size(), 0));
}

}  // namespace

bool CUserServiceProxy::ReadProfile() {
  m_kind = UserServiceRequest::ReadProfile;
  return Start();
}

bool CUserServiceProxy::ChangeProfile(const UserProfileChange& profile) {
  // The widths match UserProfileChange, and any nonzero gender becomes 1.
  m_profile.nickname = Cut(profile.nickname, 31);
  m_profile.qq = Cut(profile.qq, 15);
  m_profile.email = Cut(profile.email, 32);
  m_profile.gender = profile.gender != 0 ? 1 : 0;
  m_profile.fullName = Cut(profile.fullName, 15);
  m_profile.mobile = Cut(profile.mobile, 11);
  m_profile.landline = Cut(profile.landline, 32);
  m_profile.address = Cut(profile.address, 127);
  m_kind = UserServiceRequest::ChangeProfile;
  return Start();
}

bool CUserServiceProxy::ChangePassword(std::u16string_view oldPassword, std::u16string_view newPassword) {
  SetFixedText(m_oldDigest, CKQEncrypt::PasswordDigest(oldPassword));
  SetFixedText(m_newDigest, CKQEncrypt::PasswordDigest(newPassword));
  // A plain password left from an earlier request is wiped before the new one is kept, and it is
  // wiped again if no round can start.
  Wipe(m_newPassword);
  // Kept in plain only to be saved for a remembered user once the server accepted it.
  m_newPassword.assign(newPassword.substr(0, std::min(newPassword.find(u'\0'), newPassword.size())));
  m_kind = UserServiceRequest::ChangePassword;
  if (Start()) return true;
  Wipe(m_newPassword);
  return false;
}

bool CUserServiceProxy::ChangeSafePassword(std::u16string_view oldPassword, std::u16string_view newPassword) {
  SetFixedText(m_oldDigest, CKQEncrypt::PasswordDigest(oldPassword));
  SetFixedText(m_newDigest, CKQEncrypt::PasswordDigest(newPassword));
  // This kind never needs the plain password after the digests, so the buffer is left empty.
  Wipe(m_newPassword);
  m_kind = UserServiceRequest::ChangeSafePassword;
  return Start();
}

bool CUserServiceProxy::SendSecurityQuestions() {
  // Set before Start so the link callback sends the record instead of the recorded kind.
  m_securityPending = true;
  if (Start()) return true;
  m_securityPending = false;
  return false;
}

bool CUserServiceProxy::OnMissionLink(int errorCode) {
  if (errorCode != 0) {
    TryNextServer();  // otherwise the shut that follows reports it
    return true;
  }
  // This check comes before m_kind, which is left as it was, so a later shut or refusal is
  // reported with the kind of the request before.
  if (m_securityPending) {
    Send(kSubSecurityQuestions, &m_security, sizeof m_security);
    return true;
  }
  const CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  const std::uint32_t userId = user != nullptr ? user->userId : 0;
  switch (m_kind) {
    case UserServiceRequest::None:
      return true;
    case UserServiceRequest::ReadProfile:
      Send(kSubReadProfile, &userId, sizeof userId);
      return true;
    case UserServiceRequest::ChangeProfile: {
      tagChangeProfile fixed{};
      fixed.cbGender = m_profile.gender;
      fixed.dwUserID = userId;
      if (user != nullptr)
        SetPackedText<sizeof fixed.szPassword>(fixed.szPassword, FixedText(user->passwordDigest));
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(&fixed);
      std::vector<std::uint8_t> packet(bytes, bytes + sizeof fixed);
      // The packet is the fixed part plus at most kProfileBlocksMaxSize bytes of blocks. The loop
      // stops at the first block that would not fit, so later blocks are not sent, while an empty
      // text adds no block and the loop goes on.
      const std::size_t limit = sizeof fixed + kProfileBlocksMaxSize;
      const std::pair<std::uint16_t, const std::u16string*> blocks[] = {
          {kProfileNickname, &m_profile.nickname},
          {kProfileFullName, &m_profile.fullName},
          {kProfileLandline, &m_profile.landline},
          {kProfileMobile, &m_profile.mobile},
          {kProfileQQ, &m_profile.qq},
          {kProfileEmail, &m_profile.email},
          {kProfileAddress, &m_profile.address}};
      for (const auto& [type, text] : blocks) {
        if (!AppendTextBlock(packet, type, *text, limit)) break;
      }
      Send(kSubChangeProfile, packet.data(), packet.size());
      return true;
    }
    case UserServiceRequest::ChangePassword:
    case UserServiceRequest::ChangeSafePassword: {
      tagChangePassword request{};
      request.dwUserID = userId;
      // Both kinds use the same record; only the sub command differs, 101 or 102.
      SetPackedText<sizeof request.szNewPassword>(request.szNewPassword, FixedText(m_newDigest));
      SetPackedText<sizeof request.szOldPassword>(request.szOldPassword, FixedText(m_oldDigest));
      Send(m_kind == UserServiceRequest::ChangePassword ? kSubChangePassword : kSubChangeSafePassword,
           &request, sizeof request);
      return true;
    }
  }
  return true;
}

bool CUserServiceProxy::OnMissionShut(std::uint8_t shutReason) {
  // Until every server has been tried, a lost connection just moves on. After that, the plain
  // password and the security flag are dropped, and only a loss not asked for is reported.
  if (shutReason != ShutByRequest && TryNextServer()) return true;
  Wipe(m_newPassword);
  m_securityPending = false;
  if (shutReason != ShutByRequest && m_sink != nullptr)
    m_sink->OnServiceResult(kConnectionError, false, m_kind);
  return true;
}

bool CUserServiceProxy::OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) {
  if (command.mainCommand != kMainUserService) return true;
  switch (command.subCommand) {
    case kSubProfileReply:
      return OnProfileReply(data, dataSize);
    case kSubServiceSuccess:
    case kSubServiceFailure:
      break;
    default:
      return true;
  }
  // Checked before Conclude, so a short 900 or 901 leaves the connection open and is refused.
  if (data == nullptr || dataSize < kCodeAndTextMinSize) return false;
  Conclude();
  const std::u16string message = ReadTextAt(data, dataSize, kCodeTextOffset);
  const bool success = command.subCommand == kSubServiceSuccess;
  if (m_securityPending) {
    // The answer to the security questions, not to the request before them.
    m_securityPending = false;
    if (success) {
      if (m_sink != nullptr) m_sink->OnSecurityReply(message);
    } else if (!message.empty() && m_sink != nullptr) {
      m_sink->OnServiceResult(message, false, m_kind);
    }
    return true;
  }
  // Applied before the sink hears of it, so the receiver already sees the updated global user
  // info.
  if (success) ApplyChange();
  Wipe(m_newPassword);
  if (!message.empty() && m_sink != nullptr) m_sink->OnServiceResult(message, success, m_kind);
  return true;
}

bool CUserServiceProxy::OnProfileReply(const void* data, std::uint16_t dataSize) {
  if (data == nullptr || dataSize < kCodeAndTextMinSize) return false;
  Conclude();
  if (CGlobalUserInfo* user = CGlobalUserInfo::Instance()) {
    // The reply is the whole profile: a text it leaves out is empty now.
    tagUserExtendedProfile profile{};
    // The first four bytes are kept as dwProfileValue, and the blocks start right after them.
    std::memcpy(&profile.dwProfileValue, data, sizeof profile.dwProfileValue);
    const std::span<const std::uint8_t> blocks(static_cast<const std::uint8_t*>(data) + kCodeTextOffset,
                                               dataSize - kCodeTextOffset);
    WalkExtensionBlocks(blocks, [&profile](std::uint16_t type, std::span<const std::uint8_t> block) {
      switch (type) {
        case kProfileText:
          StoreBlockText(profile.szProfileText, block);
          break;
        case kProfileFullName:
          StoreBlockText(profile.szFullName, block);
          break;
        case kProfileLandline:
          StoreBlockText(profile.szLandline, block);
          break;
        case kProfileMobile:
          StoreBlockText(profile.szMobile, block);
          break;
        case kProfileQQ:
          StoreBlockText(profile.szQQ, block);
          break;
        case kProfileEmail:
          StoreBlockText(profile.szEmail, block);
          break;
        case kProfileAddress:
          StoreBlockText(profile.szAddress, block);
          break;
        default:
          break;  // unknown types are skipped
      }
    });
    user->extendedProfile = profile;
  }
  // A profile read reports success with an empty text and the kind ReadProfile, whatever m_kind
  // holds.
  if (m_sink != nullptr) m_sink->OnServiceResult(u"", true, UserServiceRequest::ReadProfile);
  return true;
}

void CUserServiceProxy::ApplyChange() {
  CGlobalUserInfo* user = CGlobalUserInfo::Instance();
  if (user == nullptr) return;
  if (m_kind == UserServiceRequest::ChangeProfile) {
    // Empty fields were sent as no block but are cleared here, except the nickname.
    user->gender = m_profile.gender;
    // A change without a nickname sent no nickname block: the name stays.
    if (!m_profile.nickname.empty()) SetFixedText(user->nickname, m_profile.nickname);
    tagUserExtendedProfile& profile = user->extendedProfile;
    SetFixedText(profile.szFullName, m_profile.fullName);
    SetFixedText(profile.szLandline, m_profile.landline);
    SetFixedText(profile.szMobile, m_profile.mobile);
    SetFixedText(profile.szQQ, m_profile.qq);
    SetFixedText(profile.szEmail, m_profile.email);
    SetFixedText(profile.szAddress, m_profile.address);
    if (CPlatformEvent* events = CPlatformEvent::Instance())
      events->SendPlatformEvent(kEventUserInfoChanged, 0);
  } else if (m_kind == UserServiceRequest::ChangePassword) {
    // The new digest replaces the signed-in one, which later requests, such as a profile change,
    // send as the password.
    SetFixedText(user->passwordDigest, FixedText(m_newDigest));
    const CParameterGlobal* parameters = CParameterGlobal::Instance();
    if (parameters == nullptr || !parameters->rememberPassword) return;
    // The remembered user's password follows the change.
    CKQRegKey userInfo;
    // If a key cannot be opened or created, nothing is saved.
    if (!userInfo.OpenItem(u"UserInfo", true)) return;
    CKQRegKey key = userInfo.CreateSubKey(UserKeyName(user->userId));
    if (!key) return;
    std::u16string scrambled;
    // The scrambled password is written only when the scramble succeeds within the key's capacity;
    // the token digest is written either way.
    if (CKQEncrypt::Scramble(m_newPassword, scrambled, CKQRegKey::kScrambledCapacity))
      key.WriteSecretString(u"UserPassword", scrambled);
    key.WriteSecretString(u"UserPassToken", FixedText(m_newDigest));
  }
}

}  // namespace zenvo
