// zenvo-tool reg dump [KEY]: the settings store below KEY, one value a line. Passwords and
// every value kept scrambled are shown scrambled only, never in the clear.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/Random.h"
#include "platform/SettingsStore.h"
#include "platform/TextCodec.h"
#include "shell/KQEncrypt.h"
#include "tools/zenvo-tool/Subcommand.h"

namespace zenvo::tool {
namespace {

constexpr const char* kUsage = "Usage: zenvo-tool reg dump [KEY]";

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Values that hold a password or its digest (names are case-insensitive, as in the store).
bool IsSecretName(std::string_view name) {
  for (const char* secret : {"UserPassword", "Password", "UserPassToken"}) {
    if (EqualsIgnoringCase(name, secret)) return true;
  }
  return false;
}

// Control characters would break the one-line format; they are shown as \xNN.
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}

// A text value as the dump shows it: a value kept scrambled as it is stored (it is never
// unscrambled here), a password kept in the clear scrambled now, anything else as it is.
std::string ShowText(const platform::SettingsValue& value) {
  const std::u16string text = platform::Utf8ToUtf16(value.data);
  std::u16string clear;
  if (CKQEncrypt::Unscramble(text, clear, 0x10000)) return "scrambled:" + Printable(value.data);
  if (IsSecretName(value.name)) {
    std::u16string scrambled;
    if (!CKQEncrypt::Scramble(text, scrambled, 0x10000 * 8 + 1)) return "scrambled:";
    return "scrambled:" + platform::Utf16ToUtf8(scrambled);
  }
  return "string:" + Printable(value.data);
}

std::string Show(const platform::SettingsValue& value) {
  switch (value.type) {
    case platform::ValueType::Number:
      if (IsSecretName(value.name)) return "dword:(hidden)";
      return "dword:" + std::to_string(value.number);
    case platform::ValueType::Text:
      return ShowText(value);
    case platform::ValueType::Bytes:
      if (IsSecretName(value.name)) return "binary:(hidden)";
      return "binary:" + Hex(value.data);
  }
  return "unknown:";
}

int Dump(platform::SettingsStore& store, const std::string& root) {
  if (!store.IsOpen()) return Fail("reg", "cannot open the settings store " + store.Path());
  if (!root.empty() && !store.KeyExists(root)) return Fail("reg", "no such key: " + root);
  // Depth first, sub keys in creation order, without recursion.
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    const std::string key = std::move(pending.back());
    pending.pop_back();
    for (const auto& value : store.Values(key)) {
      std::cout << Printable(key) << "\\" << Printable(value.name) << " = " << Show(value) << "\n";
    }
    const auto children = store.SubKeys(key);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      pending.push_back(key.empty() ? *it : key + "\\" + *it);
    }
  }
  return 0;
}

int Reg(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::cout << "Usage: zenvo-tool reg dump [KEY]\n\n"
                 "Lists the settings store (the client's registry) below KEY, or all of it, one value a\n"
                 "line as  KEY\\NAME = TYPE:VALUE  with TYPE dword, string, binary (hexadecimal) or\n"
                 "scrambled. Passwords (\"UserPassword\", \"Password\", \"UserPassToken\") and every value\n"
                 "kept scrambled are only ever shown scrambled. KEY uses \"\\\" between its parts, e.g.\n"
                 "  zenvo-tool reg dump 'Software\\ZenvoGame\\Halvix\\Option'\n"
                 "The store is $ZENVO_SETTINGS_DB, else $XDG_CONFIG_HOME/zenvo/registry.db\n"
                 "(~/.config/zenvo/registry.db when XDG_CONFIG_HOME is not set). Where the desktop's\n"
                 "secret service keeps the remembered \"UserPassword\" and \"UserPassToken\", the store\n"
                 "has no copy of them.\n";
    return 0;
  }
  if (args.empty() || args[0] != "dump" || args.size() > 2) return UsageError("reg", kUsage);
  // Passwords scrambled for the listing get keys of their own in every run.
  platform::SeedRandom(std::random_device{}());
  return Dump(platform::SettingsStore::Instance(), args.size() == 2 ? args[1] : std::string());
}

const bool kRegistered = RegisterSubcommand(
    {"reg", "dump [KEY]", "list the settings store below KEY (passwords only ever scrambled)", Reg});

}  // namespace
}  // namespace zenvo::tool
