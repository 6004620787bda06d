/*
 * Derives a game's product name from its executable name and keeps the seven seating limits as
 * 32-bit values in that product's "ServerOption" key. Load and Save do nothing when the derived
 * name is empty.
 */
#include "shell/ParameterGame.h"

#include "shell/KQRegKey.h"

namespace zenvo {

CParameterGame::CParameterGame(std::u16string_view processName) : m_productName(ProductNameOf(processName)) {}

std::u16string CParameterGame::ProductNameOf(std::u16string_view processName) {
  // Anything after an embedded zero is dropped first, then everything from the first ".";
  // "LandLord.exe" gives "LandLord", while ".exe" gives an empty name.
  std::u16string_view name = processName.substr(0, processName.find(u'\0'));
  name = name.substr(0, name.find(u'.'));
  name = name.substr(0, kProductNameLength);
  // The name comes from the server's catalogue: it must not reach into another product's keys.
  if (name.find_first_of(u"\\/") != std::u16string_view::npos) return {};
  return std::u16string(name);
}

void CParameterGame::Load() {
  if (m_productName.empty()) return;
  CKQRegKey key;
  if (!key.OpenProductItem(m_productName, kItem, false)) return;
  // Each read falls back to the field's current value, so a missing value keeps the default; the
  // 16-bit fields keep only the low 16 bits of a larger stored value.
  minWinRate = static_cast<std::uint16_t>(key.ReadDWORD(u"MinWinRate", minWinRate));
  limitWinRate = key.ReadDWORD(u"LimitWinRate", limitWinRate) != 0;
  maxFleeRate = static_cast<std::uint16_t>(key.ReadDWORD(u"MaxFleeRate", maxFleeRate));
  limitFleeRate = key.ReadDWORD(u"LimitFleeRate", limitFleeRate) != 0;
  maxGameScore =
      static_cast<std::int32_t>(key.ReadDWORD(u"MaxGameScore", static_cast<std::uint32_t>(maxGameScore)));
  minGameScore =
      static_cast<std::int32_t>(key.ReadDWORD(u"MinGameScore", static_cast<std::uint32_t>(minGameScore)));
  limitGameScore = key.ReadDWORD(u"LimitGameScore", limitGameScore) != 0;
}

bool CParameterGame::Save() const {
  if (m_productName.empty()) return false;
  CKQRegKey key;
  if (!key.OpenProductItem(m_productName, kItem, true)) return false;
  bool ok = key.WriteDWORD(u"MinWinRate", minWinRate);
  // The write comes before && ok, so every value is still written after one write fails.
  ok = key.WriteDWORD(u"LimitWinRate", limitWinRate) && ok;
  ok = key.WriteDWORD(u"MaxFleeRate", maxFleeRate) && ok;
  ok = key.WriteDWORD(u"LimitFleeRate", limitFleeRate) && ok;
  ok = key.WriteDWORD(u"MaxGameScore", static_cast<std::uint32_t>(maxGameScore)) && ok;
  ok = key.WriteDWORD(u"MinGameScore", static_cast<std::uint32_t>(minGameScore)) && ok;
  ok = key.WriteDWORD(u"LimitGameScore", limitGameScore) && ok;
  return ok;
}

}  // namespace zenvo
