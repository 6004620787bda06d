/*
 * Loads and saves the hall options through tables that pair each stored value name with a member
 * pointer, and keeps per-game and per-room parameters in maps keyed by id. LoadOptions and
 * SaveOptions walk a table with std::visit, so every field is stored as a 32-bit value whatever
 * its width. Load and Save go through the interface, global and proxy keys in turn with one
 * CKQRegKey that each OpenItem reopens.
 */
#include "shell/ParameterGlobal.h"

#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

#include "shell/FixedText.h"
#include "shell/KQRegKey.h"

namespace zenvo {
namespace {

constexpr std::u16string_view kInterfaceItem = u"Option\\Interface";
constexpr std::u16string_view kGlobalItem = u"Option\\Golbal";
constexpr std::u16string_view kProxyItem = u"Option\\ProxyServer";

using Field = std::variant<bool CParameterGlobal::*, std::uint8_t CParameterGlobal::*,
                           std::uint16_t CParameterGlobal::*, std::uint32_t CParameterGlobal::*>;

// One stored option: its value name, its field, and for the mode fields the rule that brings
// a loaded value back into range.
struct Option {
  std::u16string_view name;
  Field field;
  std::uint32_t (*check)(std::uint32_t) = nullptr;
};

// Invite modes 1 and 2 stay; any other value, such as 5, becomes 0.
std::uint32_t CheckInviteMode(std::uint32_t v) {
  return v == 1 || v == 2 ? v : 0;
}
// Message modes 0 and 2 stay; any other value becomes 1.
std::uint32_t CheckMessageMode(std::uint32_t v) {
  return v == 0 || v == 2 ? v : 1;
}
// Only 4 stays; 0 or 7 becomes 3, the field's default.
std::uint32_t CheckActionHitAutoJoin(std::uint32_t v) {
  return v == 4 ? v : 3;
}
std::uint32_t CheckActionLeftDoubleList(std::uint32_t v) {
  return v == 0 || v == 2 ? v : 1;
}

using P = CParameterGlobal;

const Option kInterfaceOptions[] = {
    {u"SalienceTable", &P::salienceTable},
    {u"FullScreenBrowse", &P::fullScreenBrowse},
};

const Option kGlobalOptions[] = {
    {u"LogonAuto", &P::autoLogon},
    {u"WriteCookie", &P::writeCookie},
    {u"InviteMode", &P::inviteMode, CheckInviteMode},
    {u"MessageMode", &P::messageMode, CheckMessageMode},
    {u"ActionHitAutoJoin", &P::actionHitAutoJoin, CheckActionHitAutoJoin},
    {u"ActionLeftDoubleList", &P::actionLeftDoubleList, CheckActionLeftDoubleList},
    {u"LimitDetest", &P::limitDetest},
    {u"LimitSameIP", &P::limitSameIP},
    {u"NotifyUserInOut", &P::notifyUserInOut},
    {u"NotifyFriendCome", &P::notifyFriendCome},
    {u"AllowSound", &P::allowSound},
    {u"AllowBackMusic", &P::allowBackMusic},
    {u"AutoSitDown", &P::autoSitDown},
    {u"AutoShowWhisper", &P::autoShowWhisper},
    {u"SaveWhisperChat", &P::saveWhisperChat},
    {u"SendWhisperByEnter", &P::sendWhisperByEnter},
    {u"BossHotKey", &P::bossHotKey},
    {u"WhisperHotKey", &P::whisperHotKey},
    {u"ChatTX", &P::chatTX},
    {u"WhisperTX", &P::whisperTX},
};
// Keeps the table at twenty entries, so adding or removing an option must change this count too.
static_assert(std::size(kGlobalOptions) == 20);

void LoadOptions(const CKQRegKey& key, CParameterGlobal& parameters, std::span<const Option> options) {
  for (const Option& option : options) {
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(parameters.*member)>;
          // The field's current value is the default, so a missing value leaves the field
          // unchanged; the check then clamps whatever was read, the default included.
          std::uint32_t value = key.ReadDWORD(option.name, static_cast<std::uint32_t>(parameters.*member));
          if (option.check) value = option.check(value);
          if constexpr (std::is_same_v<T, bool>) {
            // Any non-zero stored value reads as true; narrower fields keep only the low bits of
            // what was stored.
            parameters.*member = value != 0;
          } else {
            parameters.*member = static_cast<T>(value);
          }
        },
        option.field);
  }
}

bool SaveOptions(CKQRegKey& key, const CParameterGlobal& parameters, std::span<const Option> options) {
  bool ok = true;
  for (const Option& option : options) {
    std::visit(
        [&](auto member) {
          // Bools are stored as 0 or 1; the write comes first, so one failure does not skip the
          // rest.
          ok = key.WriteDWORD(option.name, static_cast<std::uint32_t>(parameters.*member)) && ok;
        },
        option.field);
  }
  return ok;
}

}  // namespace

CParameterGlobal::CParameterGlobal() = default;
CParameterGlobal::~CParameterGlobal() = default;

void CParameterGlobal::Load() {
  CKQRegKey key;
  // Each OpenItem closes the previous key; a missing key is skipped and its fields keep their
  // defaults.
  if (key.OpenItem(kInterfaceItem, false)) LoadOptions(key, *this, kInterfaceOptions);
  if (key.OpenItem(kGlobalItem, false)) LoadOptions(key, *this, kGlobalOptions);
  if (key.OpenItem(kProxyItem, false)) {
    // The three texts are cleared first, so a value that is missing or too long for its field
    // leaves the field empty rather than keeping an older text.
    SetFixedText(proxyInfo.szUserName, u"");
    SetFixedText(proxyInfo.szPassword, u"");
    SetFixedText(proxyInfo.szProxyServer, u"");
    const std::uint32_t kind = key.ReadDWORD(u"ProxyType", 0);
    proxyKind = static_cast<std::uint8_t>(kind > 3 ? 0 : kind);
    proxyInfo.wProxyPort = static_cast<std::uint16_t>(key.ReadDWORD(u"ProxyPort", 0));
    std::u16string text;
    // The field size, counted with its terminating zero, is the capacity, so a user name longer
    // than 31 characters reads as missing.
    if (key.ReadString(u"UserName", text, std::size(proxyInfo.szUserName)))
      SetFixedText(proxyInfo.szUserName, text);
    // The proxy password is kept scrambled, never in the clear.
    if (key.ReadScrambledString(u"Password", text, std::size(proxyInfo.szPassword)))
      SetFixedText(proxyInfo.szPassword, text);
    if (key.ReadString(u"ProxyServer", text, std::size(proxyInfo.szProxyServer)))
      SetFixedText(proxyInfo.szProxyServer, text);
  }
}

bool CParameterGlobal::Save() const {
  bool ok = true;
  CKQRegKey key;
  // When a key cannot be opened its options are not written and the result is false; the later
  // keys are still tried.
  ok = key.OpenItem(kInterfaceItem, true) && SaveOptions(key, *this, kInterfaceOptions) && ok;
  ok = key.OpenItem(kGlobalItem, true) && SaveOptions(key, *this, kGlobalOptions) && ok;
  if (key.OpenItem(kProxyItem, true)) {
    ok = key.WriteDWORD(u"ProxyType", proxyKind) && ok;
    ok = key.WriteDWORD(u"ProxyPort", proxyInfo.wProxyPort) && ok;
    ok = key.WriteString(u"UserName", FixedText(proxyInfo.szUserName)) && ok;
    ok = key.WriteScrambledString(u"Password", FixedText(proxyInfo.szPassword)) && ok;
    ok = key.WriteString(u"ProxyServer", FixedText(proxyInfo.szProxyServer)) && ok;
  } else {
    ok = false;
  }
  // A game whose name cannot name a key has nothing stored and nothing to save.
  for (const auto& [kindId, game] : m_kindParameters) {
    // Only games fetched through GetKindParameters since start-up are in the map and saved.
    if (!game->ProductName().empty()) ok = game->Save() && ok;
  }
  return ok;
}

CParameterGame* CParameterGlobal::GetKindParameters(std::uint16_t kindId, std::u16string_view processName) {
  // Only the first call for a kind derives the product name; a later call with another processName
  // gets the kept parameters unchanged.
  if (auto found = m_kindParameters.find(kindId); found != m_kindParameters.end()) return found->second.get();
  try {
    // A new game's values are loaded from its own product key before it is kept.
    auto game = std::make_unique<CParameterGame>(processName);
    game->Load();
    return m_kindParameters.emplace(kindId, std::move(game)).first->second.get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CParameterServer* CParameterGlobal::GetServerParameters(std::uint16_t serverId) {
  if (auto found = m_serverParameters.find(serverId); found != m_serverParameters.end())
    return found->second.get();
  try {
    return m_serverParameters.emplace(serverId, std::make_unique<CParameterServer>()).first->second.get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace zenvo
