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

#include "devserver/AccountStore.h"
#include "devserver/LoginWorld.h"
#include "devserver/PacketServer.h"

namespace zenvo::devserver {

// The failure code and message of an unknown account or a wrong password (one message for
// both, so that the answer does not tell which accounts exist).
inline constexpr std::int32_t kLogonRefused = 3;
inline constexpr const char* kLogonRefusedMessage = "帐号不存在或者密码输入有误，请查证后再次尝试登录！";
inline constexpr std::int32_t kLogonMachineLocked = 4;
inline constexpr const char* kLogonMachineLockedMessage = "您的帐号已绑定其他机器，不能在本机登录！";
inline constexpr std::int32_t kRegisterRefused = 5;

// The logon (1, 2), the registration (1, 3) that signs the new account in with the same
// replies, the account and nickname availability checks (1, 4 and 1, 5: 0 free, 1 taken) and
// the day's sign-in state (3, 506), against the account store.
class LogonHandler : public CommandHandler {
 public:
  // Without a store the accounts of the world are kept in memory.
  explicit LogonHandler(LoginWorld world, std::shared_ptr<AccountStore> store = nullptr);

  bool OnCommand(PacketConnection& connection, PacketCommand command,
                 std::span<const std::uint8_t> payload) override;

  const LoginWorld& World() const { return m_world; }
  // Online-count requests answered so far.
  int OnlineRequests() const { return m_onlineRequests; }
  // Each logon line and refusal ("logon ACCOUNT ok", "logon ACCOUNT refused", …).
  std::function<void(const std::string&)> log;

  // The catalogue packets (main 2) the server sends after a successful logon, in order: built
  // once from the world, the same for every logon.
  using CataloguePacketList = std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>;
  const CataloguePacketList& CataloguePackets() const { return m_catalogue; }
  // The online count a room reports at the given request number: its base count moved a little
  // each time, never above the room's capacity.
  static std::uint32_t OnlineAt(const WorldRoom& room, int request);

 private:
  bool OnLogon(PacketConnection& connection, std::span<const std::uint8_t> payload);
  bool OnRegister(PacketConnection& connection, std::span<const std::uint8_t> payload);
  bool OnAvailability(PacketConnection& connection, std::uint16_t sub, std::span<const std::uint8_t> payload);
  // The logon replies: the user's data, the catalogue and the finished record.
  void SendSignedIn(PacketConnection& connection, const StoredAccount& user);
  bool OnSignInQuery(PacketConnection& connection, std::span<const std::uint8_t> payload);
  bool OnOnlineRequest(PacketConnection& connection, std::span<const std::uint8_t> payload);
  void SendFailure(PacketConnection& connection, std::uint16_t main, std::uint16_t sub, std::int32_t code,
                   const char* message);
  void Log(const std::string& line) const;

  static CataloguePacketList BuildCatalogue(const LoginWorld& world);

  LoginWorld m_world;
  CataloguePacketList m_catalogue;
  std::shared_ptr<AccountStore> m_store;
  int m_onlineRequests = 0;
};

}  // namespace zenvo::devserver
