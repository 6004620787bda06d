// The availability checks of a new account: while the player fills in the registration window,
// CRegisterProxy asks the login server whether the account name and the nickname are still
// free. It is a mission with a mission manager (and so a connection) of its own, as nobody has
// signed in yet; the registration window owns it and hears the answers through
// IUserRegisterSink. The mission stays active after an answer, so that the next check goes out
// on the same connection; the connection closes when the proxy goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "transport/MissionManager.h"

namespace zenvo {

// Availability requests and replies (main command 1).
inline constexpr std::uint16_t kSubCheckAccount = 4;     // client → server: 32-character account
inline constexpr std::uint16_t kSubCheckNickname = 5;    // client → server: 32-character nickname
inline constexpr std::uint16_t kSubAccountChecked = 104;   // 32-bit result, 0 = free
inline constexpr std::uint16_t kSubNicknameChecked = 105;  // 32-bit result, 0 = free

inline constexpr std::u16string_view kAccountFreeText = u"此账号可用";
inline constexpr std::u16string_view kAccountTakenText = u"此账号已被注册";
inline constexpr std::u16string_view kNicknameFreeText = u"此昵称可用";
inline constexpr std::u16string_view kNicknameTakenText = u"此昵称已被注册";
inline constexpr std::u16string_view kRegisterBusyText = u"当前服务器繁忙，注册失败，请稍后重试!";

// The receiver of the checks (the registration window), in slot order.
class IUserRegisterSink {
 public:
  // No login server could be reached for a check.
  virtual void OnRegisterBusy(std::u16string_view text) = 0;
  // "此账号可用" or "此账号已被注册".
  virtual void OnAccountChecked(std::u16string_view text) = 0;
  // "此昵称可用" or "此昵称已被注册".
  virtual void OnNicknameChecked(std::u16string_view text) = 0;

 protected:
  ~IUserRegisterSink() = default;
};

class CRegisterProxy final : public CMissionItem {
 public:
  enum class CheckKind : std::uint8_t { Account = 0, Nickname = 1 };

  CRegisterProxy();
  ~CRegisterProxy() override;

  void SetRegisterSink(IUserRegisterSink* sink) { m_sink = sink; }

  // Stores the text and checks it against the client's rule; when it keeps the rule, asks the
  // login server and returns true, else returns false with the rule's message (cut to
  // `capacity` characters) and sends nothing.
  bool CheckAccount(std::u16string_view account, std::u16string& message, std::size_t capacity = 127);
  bool CheckNickname(std::u16string_view nickname, std::u16string& message, std::size_t capacity = 127);

  CheckKind GetCheckKind() const { return m_kind; }
  CMissionManager& GetManager() { return m_manager; }

  // CMissionItem
  bool OnMissionLink(int errorCode) override;
  bool OnMissionShut(std::uint8_t shutReason) override;
  bool OnMissionRead(PacketCommand command, const void* data, std::uint16_t dataSize) override;

 private:
  bool Ask();
  // After a lost or failed connection: true when another login server is being tried.
  bool TryNextServer();

  IUserRegisterSink* m_sink = nullptr;
  CheckKind m_kind = CheckKind::Account;
  char16_t m_account[32] = {};
  char16_t m_nickname[32] = {};
  // Checks waiting for their answer (both may wait when the player moves on quickly), and
  // whether they went out on the current connection.
  bool m_accountPending = false;
  bool m_nicknamePending = false;
  bool m_accountSent = false;
  bool m_nicknameSent = false;
  std::size_t m_retries = 0;
  CMissionManager m_manager;
};

}  // namespace zenvo
