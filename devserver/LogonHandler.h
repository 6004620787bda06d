// The stand-in login server's logon and catalogue: checks the account and the digest of its
// password, answers with the user's data, the catalogue and the finished record, tells the
// day's sign-in state and answers online-count requests with counts that move over time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "devserver/LoginWorld.h"
#include "devserver/PacketServer.h"

namespace zenvo::devserver {

// The failure code and message of an unknown account or a wrong password (one message for
// both, so that the answer does not tell which accounts exist).
inline constexpr std::int32_t kLogonRefused = 3;
inline constexpr const char* kLogonRefusedMessage = "帐号不存在或者密码输入有误，请查证后再次尝试登录！";
inline constexpr std::int32_t kSignInNever = 1;
inline constexpr const char* kSignInNeverMessage = "您还没有签到记录。";

class LogonHandler : public CommandHandler {
 public:
  explicit LogonHandler(LoginWorld world);

  bool OnCommand(PacketConnection& connection, PacketCommand command,
                 std::span<const std::uint8_t> payload) override;
  void OnClosed(PacketConnection& connection) override;

  const LoginWorld& World() const { return m_world; }
  // Online-count requests answered so far.
  int OnlineRequests() const { return m_onlineRequests; }
  // Each logon line and refusal ("logon ACCOUNT ok", "logon ACCOUNT refused", …).
  std::function<void(const std::string&)> log;

  // The catalogue packets (main 2) the server sends after a successful logon, in order.
  std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> CataloguePackets() const;
  // The online count a room reports at the given request number: its base count moved a little
  // each time, never above the room's capacity.
  static std::uint32_t OnlineAt(const WorldRoom& room, int request);

 private:
  bool OnLogon(PacketConnection& connection, std::span<const std::uint8_t> payload);
  bool OnSignInQuery(PacketConnection& connection, std::span<const std::uint8_t> payload);
  bool OnOnlineRequest(PacketConnection& connection, std::span<const std::uint8_t> payload);
  void SendFailure(PacketConnection& connection, std::uint16_t main, std::uint16_t sub, std::int32_t code,
                   const char* message);
  void Log(const std::string& line) const;

  LoginWorld m_world;
  std::map<int, std::uint32_t> m_signedIn;  // connection id → user id
  int m_onlineRequests = 0;
};

}  // namespace zenvo::devserver
