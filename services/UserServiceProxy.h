// The user-service request: reads and changes the profile, changes the logon password and the
// safe-box password, and sends the security-question record its window prepared.
#pragma once

#include <cstdint>
#include <string_view>

#include "services/ServiceRecords.h"
#include "services/ServiceProxy.h"

namespace zenvo {

enum class UserServiceRequest : std::uint8_t {
  None = 0,
  ReadProfile = 1,
  ChangeProfile = 2,
  ChangePassword = 3,
  ChangeSafePassword = 4,
};

// The receiver of the user-service request (the user centre), in slot order.
class IUserServiceSink {
 public:
  // The result of a request: the server's text (empty for a profile read), success, kind.
  virtual void OnServiceResult(std::u16string_view message, bool success, UserServiceRequest kind) = 0;
  // The security questions were accepted: the server's text.
  virtual void OnSecurityReply(std::u16string_view message) = 0;

 protected:
  ~IUserServiceSink() = default;
};

// The profile fields a change sends, each cut to its width.
struct UserProfileChange {
  std::u16string nickname;  // 31
  std::u16string qq;        // 15
  std::u16string email;     // 32
  std::uint8_t gender = 0;  // 1 male, 0 female, as the logon records carry it
  std::u16string fullName;  // 15
  std::u16string mobile;    // 11
  std::u16string landline;  // 32
  std::u16string address;   // 127
};

class CUserServiceProxy final : public CServiceProxy {
 public:
  void SetSink(IUserServiceSink* sink) { m_sink = sink; }

  bool ReadProfile();
  bool ChangeProfile(const UserProfileChange& profile);
  // Both digested; the new one is kept in plain only until it is saved for a remembered user.
  bool ChangePassword(std::u16string_view oldPassword, std::u16string_view newPassword);
  bool ChangeSafePassword(std::u16string_view oldPassword, std::u16string_view newPassword);
  // The window fills the record first.
  tagSecurityQuestions& SecurityRecord() { return m_security; }
  bool SendSecurityQuestions();

  UserServiceRequest PendingRequest() const { return m_kind; }
  bool IsSecurityPending() const { return m_securityPending; }

  bool OnMissionLink(int errorCode) override;
  bool OnMissionShut(std::uint8_t shutReason) override;
  bool OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) override;

 private:
  bool OnProfileReply(const void* data, std::uint16_t dataSize);
  // After a 900: what the accepted change means for the signed-in user's record.
  void ApplyChange();

  IUserServiceSink* m_sink = nullptr;
  UserServiceRequest m_kind = UserServiceRequest::None;
  bool m_securityPending = false;
  UserProfileChange m_profile;
  char16_t m_oldDigest[33] = {};
  char16_t m_newDigest[33] = {};
  std::u16string m_newPassword;  // wiped once the reply is handled
  tagSecurityQuestions m_security{};
};

}  // namespace zenvo
