// The hall's settings: options of the plaza, the rooms and whispers, the hot keys and the
// proxy, kept below the hall's product key ("Option\Interface", "Option\Golbal",
// "Option\ProxyServer"); plus the per-game and per-room parameters, created on first use.
// One process-wide instance, owned by the hall application object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "shell/ParameterGame.h"
#include "shell/ParameterServer.h"
#include "shell/ProcessWide.h"

namespace zenvo {

// The proxy description handed to every packet socket.
#pragma pack(push, 1)
struct tagProxyServerInfo {
  std::uint16_t wProxyPort;
  char16_t szUserName[32];
  char16_t szPassword[32];
  char16_t szProxyServer[32];
};
#pragma pack(pop)
static_assert(sizeof(tagProxyServerInfo) == 194);
static_assert(offsetof(tagProxyServerInfo, szUserName) == 2);
static_assert(offsetof(tagProxyServerInfo, szPassword) == 66);
static_assert(offsetof(tagProxyServerInfo, szProxyServer) == 130);

// Hot-key values: the low byte is the virtual-key code, bits 8–10 the modifiers.
inline constexpr std::uint16_t kHotKeyShift = 0x0100;
inline constexpr std::uint16_t kHotKeyControl = 0x0200;
inline constexpr std::uint16_t kHotKeyAlt = 0x0400;
// The system's modifier flags for registering a hot key.
inline constexpr std::uint32_t kModAlt = 1;
inline constexpr std::uint32_t kModControl = 2;
inline constexpr std::uint32_t kModShift = 4;

constexpr std::uint32_t HotKeyVirtualKey(std::uint16_t hotKey) {
  return hotKey & 0xFFu;
}
constexpr std::uint32_t HotKeyModifiers(std::uint16_t hotKey) {
  return ((hotKey & kHotKeyShift) ? kModShift : 0u) | ((hotKey & kHotKeyControl) ? kModControl : 0u) |
         ((hotKey & kHotKeyAlt) ? kModAlt : 0u);
}

class CParameterGlobal : public ProcessWide<CParameterGlobal> {
 public:
  CParameterGlobal();
  ~CParameterGlobal();

  // At hall start-up: reads the three option keys; keys that do not exist keep the defaults.
  void Load();
  // At hall exit: writes the three option keys and every game's parameters.
  bool Save() const;

  // The parameters of a game kind: found by `kindId`, or created, named after `processName`,
  // loaded and kept. Null only when memory runs out.
  CParameterGame* GetKindParameters(std::uint16_t kindId, std::u16string_view processName);
  // The parameters of a room: found by `serverId`, or created zeroed and kept.
  CParameterServer* GetServerParameters(std::uint16_t serverId);

  bool autoLogon = false;  // "LogonAuto"; copied from the logon
  bool writeCookie = true;
  bool rememberPassword = false;  // copied from the logon, not stored here
  std::uint8_t inviteMode = 0;
  std::uint8_t messageMode = 0;
  std::uint8_t actionHitAutoJoin = 3;
  std::uint8_t actionLeftDoubleList = 1;
  std::uint16_t idleHoldTime = 0;  // seconds, from the logon-finished reply
  std::uint16_t logonParam2 = 0;   // from the logon-finished reply
  bool limitDetest = false;
  bool limitSameIP = false;
  bool notifyUserInOut = true;
  bool notifyFriendCome = true;
  bool salienceTable = true;
  bool fullScreenBrowse = false;
  bool allowSound = true;
  bool allowBackMusic = true;
  bool autoSitDown = true;
  bool autoShowWhisper = false;
  bool saveWhisperChat = true;
  bool sendWhisperByEnter = true;
  std::uint16_t bossHotKey = kHotKeyControl | 0x7B;  // Ctrl + F12
  std::uint16_t whisperHotKey = 0x7A;                // F11
  std::uint32_t chatTX = 0;                          // kept and saved as it is
  std::uint32_t whisperTX = 0;
  std::uint8_t proxyKind = 0;  // "ProxyType"
  alignas(4) tagProxyServerInfo proxyInfo{};  // aligned so that its texts can be read in place

 private:
  std::map<std::uint16_t, std::unique_ptr<CParameterGame>> m_kindParameters;
  std::map<std::uint16_t, std::unique_ptr<CParameterServer>> m_serverParameters;

 public:
  std::uint8_t logonFlag = 0;  // byte 248 of the logon success reply
};

}  // namespace zenvo
